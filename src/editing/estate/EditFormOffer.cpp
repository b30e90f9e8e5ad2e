/*
 * Makes the offer frames at the Frame rows a kind lists, hangs the strip of first images off the
 * photo frame, and chains validation, value checks and the match-change test through those frames.
 * LocationRow and WithOfferFrames produce the very names MakeFrame compares against, so a kind's
 * rows and this code agree on which frame each group gets. A frame pointer stays null when its row
 * is absent, and every later method checks for that before use. KindFormMade reads Photo, so it
 * depends on MakeFrame having run for every Frame row first.
 */
#include "editing/estate/EditFormOffer.h"

#include "core/data/ProgramSettings.h"
#include "editing/base/EditDataObject.h"
#include "editing/details/DBImageViewList.h"
#include "editing/details/ObjectPhoto.h"
#include "editing/frames/FinancialFrames.h"
#include "editing/frames/LawFrames.h"
#include "editing/frames/LocationSmallFrame.h"
#include "editing/frames/MediaFrames.h"
#include "editing/frames/ObjectLocation.h"
#include "editing/frames/ObjectOptions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Local to this file: only WithOfferFrames adds this group and only MakeFrame matches it.
const QString kPhoto = QStringLiteral("gbPhoto");

} // namespace

TKindRow TEditFormOffer::LocationRow() {
    return {.Kind = TRowKind::Frame, .Name = kLocationBox, .Caption = QStringLiteral("Местоположение")};
}

std::vector<TKindRow> TEditFormOffer::WithOfferFrames(std::vector<TKindRow> rows) {
    rows.push_back({.Kind = TRowKind::Frame, .Name = kFinancialBox, .Caption = QStringLiteral("Финансовые условия")});
    rows.push_back({.Kind = TRowKind::Frame,
                    .Name = kIntermediaryBox,
                    .Caption = QStringLiteral("Раздел комиссии"),
                    .Flags = KF::BoxNode});
    rows.push_back({.Kind = TRowKind::Frame, .Name = kLawBox, .Caption = QStringLiteral("Правовые аспекты")});
    rows.push_back({.Kind = TRowKind::Frame,
                    .Name = kPhoto,
                    .Caption = QStringLiteral("Фото, изображения, файлы, ссылки "),
                    .Flags = KF::BoxNode});
    rows.push_back({.Kind = TRowKind::Frame, .Name = kNotesBox, .Caption = QStringLiteral("Комментарии")});
    rows.push_back({.Kind = TRowKind::Frame, .Name = kOptionsBox, .Caption = QStringLiteral("Настройки")});
    return rows;
}

TEditFrame* TEditFormOffer::MakeFrame(const TKindRow& row) {
    if (row.Name == kLocationBox) {
        // The address mode is read once, when the frame is made, so Location aliases exactly one
        // of the two typed pointers and the other stays null.
        if (ProgramSettings().SimplifiedAddressMode)
            Location = SmallLocation = AddFrame<TfrObjectLocationSmall>(row.Name, row.Caption);
        else
            Location = FullLocation = AddFrame<TfrObjectLocation>(row.Name, row.Caption);
        return Location;
    }
    if (row.Name == kFinancialBox)
        return Financial = AddFrame<TfrObjectFinancial>(row.Name, row.Caption);
    if (row.Name == kIntermediaryBox) {
        // The window gets the intermediary frame's currency label as soon as the frame exists.
        Intermediary = AddFrame<TfrObjectIntermediary>(row.Name, row.Caption);
        SetCurrencyLabel(Intermediary->CurrencyLabel());
        return Intermediary;
    }
    if (row.Name == kLawBox)
        return Law = AddFrame<TfrObjectLaw>(row.Name, row.Caption);
    if (row.Name == kPhoto)
        return Photo = AddFrame<TfrObjectPhoto>(row.Name, row.Caption);
    if (row.Name == kNotesBox)
        return Note = AddFrame<TfrObjectNote>(row.Name, row.Caption);
    if (row.Name == kOptionsBox)
        return Options = AddFrame<TfrObjectOptions>(row.Name, row.Caption);
    // An unknown name returns none, which leaves that group out of the form.
    return nullptr;
}

void TEditFormOffer::KindFormMade() {
    if (Photo && Photo->Photos)
        gdFirstImages = AddFirstImagesStrip(Photo->Photos);
}

bool TEditFormOffer::ValidateFrames(bool publish) {
    // A false answer from the kind stops here, before any frame is checked.
    if (!KindValidate(publish))
        return false;
    if (Location)
        Location->Validate(publish, dcfWarnIfEmpty);
    // Only the financial answer is returned: location and law results are ignored, and law is
    // checked only when financial passed or is absent.
    const bool valid = !Financial || Financial->Validate(publish, dcfWarnIfEmpty);
    if (valid && Law)
        Law->Validate(publish, dcfWarnIfEmpty);
    return valid;
}

bool TEditFormOffer::CheckFrameValues() {
    // With no financial frame there is nothing to check, so the answer is true.
    return !Financial || Financial->CheckValues();
}

bool TEditFormOffer::IsMatchRelevantChanged() {
    if (TEditFormKind::IsMatchRelevantChanged())
        return true;
    // A point chosen on the map moves the offer as an address does.
    return FullLocation && FullLocation->IsModified();
}

void TEditFormOffer::RefreshOfferFrames() {
    // Location is skipped; a kind updates it with its own Run rule, as the garage rules do before
    // the electro rule.
    for (TEditFrame* f : Frames())
        if (f != Location)
            f->UpdateControls();
}
