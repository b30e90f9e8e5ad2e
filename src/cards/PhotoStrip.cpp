/*
 * Builds a card's photo strip: a one-column grid, plus the list types that fill it and react to
 * clicks. TPhotoViewList shrinks every image it is given to fit a cell before passing it to the
 * base list, and adds a save-to-folder action to the grid's popup menu. TPhotoViewListWithMap lets
 * the card's map object push its picture into cell 0 with id 0, and sends a click on that cell to
 * OnMapClick instead of the base handler. TObjectPhotoViewListWithMap supplies the SQL for the
 * list and for the view-size picture, and opens the gallery on the chosen photo. SetMap must come
 * before LoadMap, because only SetMap stores the map and hooks its picture callback.
 */
#include "cards/PhotoStrip.h"

#include "cards/CardMap.h"
#include "cards/CardPhoto.h"
#include "core/data/Data.h"
#include "core/data/Pictures.h"
#include "core/ui/ProgramLook.h"
#include "firebird/Query.h"

#include <QAction>
#include <QFile>
#include <QScrollBar>

TDrawGrid* CreatePhotoStripGrid(QWidget* parent) {
    auto* grid = new TDrawGrid(parent);
    grid->setObjectName(QStringLiteral("gdAllImages"));
    grid->SetDefaultCellSize(207, 156);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The minimum width is one 207-pixel column plus the always-shown vertical scroll bar and the
    // frame on both sides, so the whole column stays visible.
    grid->setMinimumWidth(207 + grid->verticalScrollBar()->sizeHint().width() + 2 * grid->frameWidth());
    return grid;
}

// --- TPhotoViewList -------------------------------------------------------------------------

TPhotoViewList::TPhotoViewList(QWidget* cardWindow, int photoType, qint64 objectId, ::DataClass dataClass,
                               TDrawGrid* grid, fb::Transaction& tr)
    : TDBImageViewList(cardWindow, grid, tr), DataClass(dataClass), ObjectId(objectId), PhotoType(photoType) {
    // The action's parent is the grid, so the grid frees it. With ActionsContextMenu, the grid's
    // right-click menu lists the grid's actions, this one included.
    m_saveAction = new QAction(QStringLiteral("Сохранить в папку"), grid);
    m_saveAction->setObjectName(QStringLiteral("miSaveToFolder"));
    SetCommandPicture(m_saveAction, 21);
    // Because this is the connection's context object, the lambda is disconnected if the list is
    // destroyed before the action.
    connect(m_saveAction, &QAction::triggered, this, [this] { SaveToFolder(); });
    grid->addAction(m_saveAction);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
}

QImage TPhotoViewList::fitted(const QImage& picture) const {
    // The box is the cell less 2 pixels. A 207 x 156 cell gives 205 x 154, so a 410 x 200 picture
    // is fitted into that box. A null picture, or one already inside the box, is returned
    // unchanged, so small pictures are never enlarged.
    const int maxWidth = Grid()->DefaultColumnWidth() - 2, maxHeight = Grid()->DefaultRowHeight() - 2;
    if (picture.isNull() || (picture.width() <= maxWidth && picture.height() <= maxHeight))
        return picture;
    return ResizeBitmapToFit(picture, maxWidth, maxHeight);
}

void TPhotoViewList::AddImage(QImage thumbnail, qint64 id) {
    // Both add paths go through fitted, so every image the base list receives is cell-sized,
    // including the map picture inserted at index 0.
    TDBImageViewList::AddImage(fitted(thumbnail), id);
}

void TPhotoViewList::InsertImage(int index, QImage thumbnail, qint64 id) {
    TDBImageViewList::InsertImage(index, fitted(thumbnail), id);
}

void TPhotoViewList::SaveToFolder() {
    TDM* dm = TDM::instance();
    // HasError is set when there is no data module or when saving fails. SavedPhotoTypes is
    // virtual: the object strip saves its whole kind list, while this class saves only PhotoType.
    HasError = !dm || !dm->SavePhotosToFolder(Owner(), Transaction(), int(DataClass), ObjectId, SavedPhotoTypes());
}

// --- TPhotoViewListWithMap ------------------------------------------------------------------

void TPhotoViewListWithMap::SetMap(TCardMapObject* map, std::function<void(int)> mapClick) {
    Map = map;
    if (map) {
        // The callback captures this, so the map's picture goes into this strip once it is ready.
        map->InStrip = true;
        map->OnPictureReady = [this](TCardMapObject* item) { AddMapPicture(item); };
    }
    OnMapClick = std::move(mapClick);
}

void TPhotoViewListWithMap::LoadMap() {
    if (Map)
        Map->Load();
}

void TPhotoViewListWithMap::AddMapPicture(TCardMapObject* map) {
    // Nothing is added while there is no map, the map is empty, or its picture file is not yet on
    // disk.
    if (!map || map->IsEmpty || !QFile::exists(map->FileName))
        return;
    try {
        const QImage picture = LoadPictureFile(map->FileName);
        if (picture.isNull())
            return;
        // Id 0 marks the map cell; OpenSelected relies on it. UpdateLayout follows because every
        // photo shifts one cell on.
        InsertImage(0, picture, 0);
        UpdateLayout();
    } catch (const std::exception&) {
        // The card shows its photos without the map.
    }
}

void TPhotoViewListWithMap::OpenSelected() {
    const int index = CellToIndex(Grid()->Row(), Grid()->Col());
    // Cell 0 is treated as the map only while the map has a picture and that cell has id 0.
    // Otherwise it is an ordinary photo and goes to the base handler, which the map cell never
    // reaches.
    if (Map && !Map->IsEmpty && index == 0 && Count() > 0 && Items(0).Id == 0) {
        if (OnMapClick)
            OnMapClick(index);
        m_doubleClick = true;
        return;
    }
    TPhotoViewList::OpenSelected();
}

// --- TObjectPhotoViewListWithMap ------------------------------------------------------------

TObjectPhotoViewListWithMap::TObjectPhotoViewListWithMap(QWidget* cardWindow, const QString& photoTypes,
                                                         int photoType, qint64 objectId, ::DataClass dataClass,
                                                         TDrawGrid* grid, fb::Transaction& tr)
    : TPhotoViewListWithMap(cardWindow, photoType, objectId, dataClass, grid, tr) {
    // Precedence: the card's list first, then the single kind, then "1,2,3". For example, an empty
    // list with photoType 2 gives "2".
    if (!photoTypes.isEmpty())
        PhotoTypes = photoTypes;
    else if (photoType != 0)
        PhotoTypes = QString::number(photoType);
    else
        PhotoTypes = QStringLiteral("1,2,3");
}

void TObjectPhotoViewListWithMap::BuildListSql(fb::Query& query) {
    // The kinds are the card's own list; only its numbers reach the statement.
    QStringList kinds;
    // Each piece is trimmed and parsed as an integer, then written anew, so " 2 ,x, 3" becomes
    // "2,3".
    for (const QString& kind : PhotoTypes.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int k = kind.trimmed().toInt(&ok);
        if (ok)
            kinds << QString::number(k);
    }
    // When no piece is a number, "0" keeps the IN list well-formed.
    if (kinds.isEmpty())
        kinds << QStringLiteral("0");
    // Rows come grouped by kind, then in NPP order. The list reads PHOTO_CARD as IMAGE.
    query.setSql(QStringLiteral("SELECT ID, NPP, PHOTO_CARD IMAGE FROM OBJECT_PHOTO WHERE (OBJECT_ID=%1) and "
                                "(PHOTO_TYPE IN (%2)) and (DATA_CLASS=%3) ORDER BY PHOTO_TYPE, NPP")
                     .arg(ObjectId)
                     .arg(kinds.join(u','))
                     .arg(int(DataClass)));
}

void TObjectPhotoViewListWithMap::BuildViewSql(fb::Query& query) {
    // The view query reads the larger PHOTO_VIEW of a single row, selected by the :ID parameter.
    query.setSql(QStringLiteral("SELECT PHOTO_VIEW IMAGE FROM OBJECT_PHOTO WHERE (ID = :ID)"));
}

void TObjectPhotoViewListWithMap::ShowImage(int index) {
    // An index outside the list is ignored.
    if (index < 0 || index >= Count())
        return;
    // The gallery gets the strip's kind list, so the viewer walks the same kinds as the strip.
    OpenCardPhotoGallery(Owner(), DataClass, Transaction(), Items(index).Id, ObjectId, PhotoTypes);
}
