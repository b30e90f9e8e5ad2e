/*
 * Implements the window shared by all demand kinds. Static helpers give the kind subclasses the
 * rows and rules that every demand starts and ends with. MakeFrame turns frame rows into concrete
 * frames, and typed accessors find those frames again by their group-box name. Validation runs the
 * kind's ValidateWishes first so its flags are set, then checks only the location and financial
 * frames. The match-relevance test adds the full location frame's own modified state to the base
 * test.
 */
#include "editing/estate/EditFormDemand.h"

#include "core/data/ProgramSettings.h"
#include "editing/frames/DemandLocation.h"
#include "editing/frames/FinancialFrames.h"
#include "editing/frames/LawFrames.h"
#include "editing/frames/MediaFrames.h"
#include "editing/frames/ObjectOptions.h"

namespace {

// Name of the file frame's group box, used both as its row name in WithDemandFrames and as the key
// in File() and MakeFrame.
const QString kFile = QStringLiteral("gbFile");

} // namespace

// Example: a class whose table name is T gives the note procedure GET_T_NOTE, and T is passed
// again as the last argument.
TEditFormDemand::TRecordSource TEditFormDemand::DemandSource(DataClass dataClass) {
    // The table and its note procedure come from the program's own list of classes.
    const QString table = DataClassToTableName(dataClass);
    return KindSource(table, QStringLiteral("GET_%1_NOTE").arg(table), table);
}

// The source is computed from the class before the base is built, so the kind never supplies its
// own select.
TEditFormDemand::TEditFormDemand(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id,
                                 qint64 cloneSourceId, DataClass dataClass)
    : TEditFormKind(manager, takeOver, sourceByte, id, cloneSourceId, dataClass, DemandSource(dataClass)) {}

// qobject_cast to the common base accepts both the full and the small location frame, and yields
// null before the frame exists.
TEditFrameEstate* TEditFormDemand::Location() const {
    return qobject_cast<TEditFrameEstate*>(FrameAt(kLocationBox));
}
// Null in the simplified address mode, since the small frame fails this cast; callers must check
// it.
TfrDemandLocation* TEditFormDemand::FullLocation() const {
    return qobject_cast<TfrDemandLocation*>(FrameAt(kLocationBox));
}
TfrDemandFinancial* TEditFormDemand::Financial() const {
    return qobject_cast<TfrDemandFinancial*>(FrameAt(kFinancialBox));
}
TfrObjectIntermediary* TEditFormDemand::Intermediary() const {
    return qobject_cast<TfrObjectIntermediary*>(FrameAt(kIntermediaryBox));
}
TfrDemandLaw* TEditFormDemand::Law() const {
    return qobject_cast<TfrDemandLaw*>(FrameAt(kLawBox));
}
TfrDemandFile* TEditFormDemand::File() const {
    return qobject_cast<TfrDemandFile*>(FrameAt(kFile));
}
TfrObjectNote* TEditFormDemand::Note() const {
    return qobject_cast<TfrObjectNote*>(FrameAt(kNotesBox));
}
TfrObjectOptions* TEditFormDemand::Options() const {
    return qobject_cast<TfrObjectOptions*>(FrameAt(kOptionsBox));
}

// --- Rows and rules all demands share --------------------------------------------------------

std::vector<TKindRow> TEditFormDemand::DealRows() {
    using K = TRowKind;
    // Each urgency box beside its deal.
    return {
        {.Kind = K::Group, .Name = "gbOfferType", .Caption = "Тип заявки"},
        {.Kind = K::Check,
         .Name = "ckActive_Sale",
         .Field = "ACTIVE_SALE",
         .Caption = "Купить",
         .Flags = KF::Shown},
        {.Kind = K::Check,
         .Name = "ckUrgent_Sale",
         .Field = "URGENT_SALE",
         .Caption = "Срочная",
         .Flags = KF::Shown | KF::SameLine},
        {.Kind = K::Check,
         .Name = "ckActive_Rent",
         .Field = "ACTIVE_RENT",
         .Caption = "Арендовать",
         .Flags = KF::Shown},
        {.Kind = K::Check,
         .Name = "ckUrgent_Rent",
         .Field = "URGENT_RENT",
         .Caption = "Срочная",
         .Flags = KF::Shown | KF::SameLine},
    };
}

// With bindHere false, Flags is 0, so the frame's fields bind at the separate LocationFields row
// instead.
TKindRow TEditFormDemand::LocationRow(bool bindHere) {
    return {.Kind = TRowKind::Frame,
            .Name = kLocationBox,
            .Caption = "Местоположение",
            .Flags = quint16(bindHere ? KF::BindHere : 0)};
}

TKindRow TEditFormDemand::LocationFields() {
    return {.Kind = TRowKind::FrameFields, .Name = kLocationBox};
}

// Appended after the kind's rows, so these frames are always the last groups on the form and in
// the navigator, in this order.
std::vector<TKindRow> TEditFormDemand::WithDemandFrames(std::vector<TKindRow> rows) {
    using K = TRowKind;
    // The intermediary and file frames name no nodes of their own: their group boxes are the nodes.
    rows.insert(
        rows.end(),
        {
            {.Kind = K::Frame, .Name = kFinancialBox, .Caption = "Финансовые условия"},
            {.Kind = K::Frame, .Name = kIntermediaryBox, .Caption = "Раздел комиссии", .Flags = KF::BoxNode},
            {.Kind = K::Frame, .Name = kLawBox, .Caption = "Правовые аспекты (сл)"},
            {.Kind = K::Frame, .Name = kFile, .Caption = "Файлы, ссылки ", .Flags = KF::BoxNode},
            {.Kind = K::Frame, .Name = kNotesBox, .Caption = "Комментарии"},
            {.Kind = K::Frame, .Name = kOptionsBox, .Caption = "Настройки"},
        });
    return rows;
}

// acWithdraw is the toolbar action TEditFormEstate names that way; with neither deal ticked there
// is nothing to withdraw, so it is disabled.
std::vector<TControlRule> TEditFormDemand::DealRules() {
    using namespace when;
    return {
        {.Controls = {"ckUrgent_Sale"}, .When = Ticked("ckActive_Sale")},
        {.Controls = {"ckUrgent_Rent"}, .When = Ticked("ckActive_Rent")},
        {.Controls = {"acWithdraw"}, .When = Ticked("ckActive_Sale") || Ticked("ckActive_Rent")},
    };
}

// The rule has no Controls and only runs code. The downcast assumes the rule runs on a
// TEditFormDemand, and a null Location (no frame yet) is skipped.
TControlRule TEditFormDemand::UpdateLocation() {
    return {.Effect = TRuleEffect::Run, .Run = [](TEditFormKind& form) {
                if (TEditFrame* f = static_cast<TEditFormDemand&>(form).Location())
                    f->UpdateControls();
            }};
}

// Skips the location frame, which UpdateLocation refreshes at its own place in the rule list, so
// it is not updated twice.
TControlRule TEditFormDemand::UpdateOtherFrames() {
    return {.Effect = TRuleEffect::Run, .Run = [](TEditFormKind& form) {
                for (TEditFrame* f : form.Frames())
                    if (f != static_cast<TEditFormDemand&>(form).Location())
                        f->UpdateControls();
            }};
}

// --- Frames and validation ----------------------------------------------------------------------

TEditFrame* TEditFormDemand::MakeFrame(const TKindRow& row) {
    // The address-mode setting is read when the frame is made, so changing it affects only windows
    // opened afterwards. Rows with unknown names yield nullptr.
    if (row.Name == kLocationBox) {
        if (ProgramSettings().SimplifiedAddressMode)
            return AddFrame<TfrDemandLocationSmall>(row.Name, row.Caption);
        return AddFrame<TfrDemandLocation>(row.Name, row.Caption);
    }
    if (row.Name == kFinancialBox)
        return AddFrame<TfrDemandFinancial>(row.Name, row.Caption);
    // The intermediary frame's currency label is handed to the window, which is the only frame
    // here wired that way.
    if (row.Name == kIntermediaryBox) {
        auto* frame = AddFrame<TfrObjectIntermediary>(row.Name, row.Caption);
        SetCurrencyLabel(frame->CurrencyLabel());
        return frame;
    }
    if (row.Name == kLawBox)
        return AddFrame<TfrDemandLaw>(row.Name, row.Caption);
    if (row.Name == kFile)
        return AddFrame<TfrDemandFile>(row.Name, row.Caption);
    if (row.Name == kNotesBox)
        return AddFrame<TfrObjectNote>(row.Name, row.Caption);
    if (row.Name == kOptionsBox)
        return AddFrame<TfrObjectOptions>(row.Name, row.Caption);
    return nullptr;
}

// Replaces the base loop over every frame: only the location and financial frames validate, and
// the financial result decides. ValidateWishes runs first so that flags such as the room warning
// are in place when the frames read them.
bool TEditFormDemand::ValidateFrames(bool publishToMultiListing) {
    ValidateWishes();
    if (!Location()->Validate(publishToMultiListing, dcfWarnIfEmpty))
        return false;
    return Financial()->Validate(publishToMultiListing, dcfWarnIfEmpty);
}

// A name with no binding is ignored.
void TEditFormDemand::SetBindingFlag(const QString& name, quint8 flag, bool on) const {
    TDVControl* c = Binding(name);
    if (!c)
        return;
    if (on)
        c->IncludeFlags(flag);
    else
        c->ExcludeFlags(flag);
}

// Returns true for an empty list; stops at the first control holding a value.
bool TEditFormDemand::AllEmpty(const QStringList& names) const {
    for (const QString& name : names)
        if (!IsControlEmpty(Control(name)))
            return false;
    return true;
}

// Only the financial frame's values are checked, replacing the base loop over all frames.
bool TEditFormDemand::CheckFrameValues() {
    return Financial()->CheckValues();
}

bool TEditFormDemand::IsMatchRelevantChanged() {
    // A listed field that no wrapper binds (the small location frame's region, city and streets)
    // counts as unchanged.
    if (TEditFormKind::IsMatchRelevantChanged())
        return true;
    // The full frame's IsModified covers the wished map area, which no field binding tracks.
    const TfrDemandLocation* full = FullLocation();
    return full && full->IsModified();
}
