#pragma once

#include "editing/estate/EditFormKind.h"

class TfrDemandFile;
class TfrDemandFinancial;
class TfrDemandLaw;
class TfrDemandLocation;
class TfrObjectIntermediary;
class TfrObjectNote;
class TfrObjectOptions;

// The edit window of a demand for flats, houses, garages or land: the kind's groups of wishes
// with the demand location frame (the small one in the simplified address mode) among them, then
// the demand financial, intermediary, demand law, file, note and options frames. The kind gives
// its rows, rules and matching-relevant fields (TEditFormKind); this window makes the frames and
// runs what all demands share: the kind's own flags (ValidateWishes), then the location frame's
// validation and the financial frame's, which decides; the financial frame's check after the
// archive question; and the matching-relevance test, in which the wished map area counts while the
// full location frame is in use. A demand with neither sale nor rent is saved archived
// (StampRecord).
class TEditFormDemand : public TEditFormKind {
    Q_OBJECT
public:
    // The select of a demand of the class with its note for the user, its messages flag and the
    // user's mark.
    static TRecordSource DemandSource(DataClass dataClass);

    bool IsMatchRelevantChanged() override;

    // The location frame (full or small), the full one (none in the simplified address mode),
    // and the other frames; none before the form is made.
    TEditFrameEstate* Location() const;
    TfrDemandLocation* FullLocation() const;
    TfrDemandFinancial* Financial() const;
    TfrObjectIntermediary* Intermediary() const;
    TfrDemandLaw* Law() const;
    TfrDemandFile* File() const;
    TfrObjectNote* Note() const;
    TfrObjectOptions* Options() const;

protected:
    TEditFormDemand(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id, qint64 cloneSourceId,
                    DataClass dataClass);

    // The rows every demand starts with: "Тип заявки" with sale and rent and their urgency.
    static std::vector<TKindRow> DealRows();
    // The location frame's group (at its place among the groups); bindHere: it binds its fields
    // there too, else at its LocationFields row.
    static TKindRow LocationRow(bool bindHere);
    static TKindRow LocationFields();
    // The rows with the financial, intermediary, law, file, note and options frames after them.
    static std::vector<TKindRow> WithDemandFrames(std::vector<TKindRow> rows);
    // The rules every demand starts with: the urgency boxes follow their deals, "Снять заявку"
    // needs a deal.
    static std::vector<TControlRule> DealRules();
    // Rules that run the location frame's UpdateControls and the other frames'.
    static TControlRule UpdateLocation();
    static TControlRule UpdateOtherFrames();

    // The flags that the kind's wishes set before the frames validate (the rooms asked about,
    // the unit of an area required).
    virtual void ValidateWishes() {}
    // The flag set on the binding of the named control when on, taken away when not.
    void SetBindingFlag(const QString& name, quint8 flag, bool on) const;
    // None of the named controls holds a value.
    bool AllEmpty(const QStringList& names) const;

    TEditFrame* MakeFrame(const TKindRow& row) override;
    bool ValidateFrames(bool publishToMultiListing) override;
    bool CheckFrameValues() override;
};
