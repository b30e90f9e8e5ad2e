#pragma once

#include "editing/estate/EditFormKind.h"

class TDrawGrid;
class TfrObjectFinancial;
class TfrObjectIntermediary;
class TfrObjectLaw;
class TfrObjectLocation;
class TfrObjectLocationSmall;
class TfrObjectNote;
class TfrObjectOptions;
class TfrObjectPhoto;

// The skeleton of the offer editors of flats, houses, garages and land: the frames of an offer
// made at their Frame rows (location, full or small by the simplified address mode, financial,
// intermediary, law, photo with the strip of first photos "gdFirstImages" beside the note, note,
// options), the currency label of the intermediary frame, the validation in the order location,
// financial (its answer decides), law, and the price question of the financial frame. The rest of
// the life cycle (the offer type check, the load that stops at a frame's load error, the new
// record's ID and CODE from TDM::GenObjectId, the stamps, the clients, the archive question, the
// sale, rent and archive boxes) is the estate window's.
//
// A kind puts LocationRow() among its rows where its location group goes and ends its rows with
// WithOfferFrames; it may add its own flag rules before the frames validate (KindValidate).
class TEditFormOffer : public TEditFormKind {
    Q_OBJECT
public:
    // The frames; a kind's rows decide which exist.
    TEditFrameEstate* Location = nullptr;
    TfrObjectLocation* FullLocation = nullptr;
    TfrObjectLocationSmall* SmallLocation = nullptr;
    TfrObjectFinancial* Financial = nullptr;
    TfrObjectIntermediary* Intermediary = nullptr;
    TfrObjectLaw* Law = nullptr;
    TfrObjectPhoto* Photo = nullptr;
    TfrObjectNote* Note = nullptr;
    TfrObjectOptions* Options = nullptr;
    TDrawGrid* gdFirstImages = nullptr;

    // The frame rows of an offer, named as the skeleton makes them.
    static TKindRow LocationRow();
    // The rows followed by the groups of the financial, intermediary, law, photo, note and options
    // frames.
    static std::vector<TKindRow> WithOfferFrames(std::vector<TKindRow> rows);

    // The fields of MatchRelevantFields, then the map point of the full location frame.
    bool IsMatchRelevantChanged() override;
    // For a Run rule: the frames' UpdateControls but the location frame's.
    void RefreshOfferFrames();

protected:
    using TEditFormKind::TEditFormKind;

    TEditFrame* MakeFrame(const TKindRow& row) override;
    void KindFormMade() override;
    bool ValidateFrames(bool publishToMultiListing) override;
    bool CheckFrameValues() override;
    // The kind's own flag rules, before the frames validate; false stops the save.
    virtual bool KindValidate(bool publishToMultiListing) {
        Q_UNUSED(publishToMultiListing);
        return true;
    }
};
