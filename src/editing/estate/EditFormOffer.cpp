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

const QString kLocation = QStringLiteral("gbLocation");
const QString kFinancial = QStringLiteral("gbFinancial");
const QString kIntermediary = QStringLiteral("gbIntermediary");
const QString kLaw = QStringLiteral("gbLaw");
const QString kPhoto = QStringLiteral("gbPhoto");
const QString kNotes = QStringLiteral("gbNotes");
const QString kOptions = QStringLiteral("gbOptions");

// The first photos shown beside the note.
constexpr int kFirstImages = 5;

} // namespace

TKindRow TEditFormOffer::LocationRow() {
    return {.Kind = TRowKind::Frame, .Name = kLocation, .Caption = QStringLiteral("Местоположение")};
}

std::vector<TKindRow> TEditFormOffer::WithOfferFrames(std::vector<TKindRow> rows) {
    rows.push_back({.Kind = TRowKind::Frame, .Name = kFinancial, .Caption = QStringLiteral("Финансовые условия")});
    rows.push_back({.Kind = TRowKind::Frame,
                    .Name = kIntermediary,
                    .Caption = QStringLiteral("Раздел комиссии"),
                    .Flags = KF::BoxNode});
    rows.push_back({.Kind = TRowKind::Frame, .Name = kLaw, .Caption = QStringLiteral("Правовые аспекты")});
    rows.push_back({.Kind = TRowKind::Frame,
                    .Name = kPhoto,
                    .Caption = QStringLiteral("Фото, изображения, файлы, ссылки "),
                    .Flags = KF::BoxNode});
    rows.push_back({.Kind = TRowKind::Frame, .Name = kNotes, .Caption = QStringLiteral("Комментарии")});
    rows.push_back({.Kind = TRowKind::Frame, .Name = kOptions, .Caption = QStringLiteral("Настройки")});
    return rows;
}

TEditFrame* TEditFormOffer::MakeFrame(const TKindRow& row) {
    if (row.Name == kLocation) {
        if (ProgramSettings().SimplifiedAddressMode)
            Location = SmallLocation = AddFrame<TfrObjectLocationSmall>(row.Name, row.Caption);
        else
            Location = FullLocation = AddFrame<TfrObjectLocation>(row.Name, row.Caption);
        return Location;
    }
    if (row.Name == kFinancial)
        return Financial = AddFrame<TfrObjectFinancial>(row.Name, row.Caption);
    if (row.Name == kIntermediary) {
        Intermediary = AddFrame<TfrObjectIntermediary>(row.Name, row.Caption);
        SetCurrencyLabel(Intermediary->CurrencyLabel());
        return Intermediary;
    }
    if (row.Name == kLaw)
        return Law = AddFrame<TfrObjectLaw>(row.Name, row.Caption);
    if (row.Name == kPhoto)
        return Photo = AddFrame<TfrObjectPhoto>(row.Name, row.Caption);
    if (row.Name == kNotes)
        return Note = AddFrame<TfrObjectNote>(row.Name, row.Caption);
    if (row.Name == kOptions)
        return Options = AddFrame<TfrObjectOptions>(row.Name, row.Caption);
    return nullptr;
}

void TEditFormOffer::KindFormMade() {
    if (!Photo || !Photo->Photos)
        return;
    // The strip of the first photos goes beside the note, above the data area.
    auto* body = qobject_cast<QVBoxLayout*>(Body()->layout());
    if (!body)
        return;
    auto* pnNote = new QWidget(Body());
    pnNote->setObjectName(QStringLiteral("pnNote"));
    auto* row = new QHBoxLayout(pnNote);
    row->setContentsMargins(0, 0, 0, 0);
    body->removeWidget(laNote);
    row->addWidget(laNote, 1);
    gdFirstImages = new TDrawGrid(pnNote);
    gdFirstImages->setObjectName(QStringLiteral("gdFirstImages"));
    gdFirstImages->SetCounts(1, kFirstImages);
    gdFirstImages->setFixedSize(kFirstImages * gdFirstImages->DefaultColumnWidth() + 2 * gdFirstImages->frameWidth(),
                                gdFirstImages->DefaultRowHeight() + 2 * gdFirstImages->frameWidth());
    gdFirstImages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gdFirstImages->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    row->addWidget(gdFirstImages, 0, Qt::AlignRight | Qt::AlignTop);
    body->insertWidget(0, pnNote);
    Photo->Photos->SetMirrorGrid(gdFirstImages);
}

bool TEditFormOffer::ValidateFrames(bool publish) {
    if (!KindValidate(publish))
        return false;
    if (Location)
        Location->Validate(publish, dcfWarnIfEmpty);
    const bool valid = !Financial || Financial->Validate(publish, dcfWarnIfEmpty);
    if (valid && Law)
        Law->Validate(publish, dcfWarnIfEmpty);
    return valid;
}

bool TEditFormOffer::CheckFrameValues() {
    return !Financial || Financial->CheckValues();
}

bool TEditFormOffer::IsMatchRelevantChanged() {
    if (TEditFormKind::IsMatchRelevantChanged())
        return true;
    // A point chosen on the map moves the offer as an address does.
    return FullLocation && FullLocation->IsModified();
}

void TEditFormOffer::RefreshOfferFrames() {
    for (TEditFrame* f : Frames())
        if (f != Location)
            f->UpdateControls();
}
