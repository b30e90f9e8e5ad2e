#pragma once

#include "core/base/DataClasses.h"
#include "editing/details/DBImageViewList.h"

#include <functional>

class QAction;
class TCardMapObject;

// The strip grid of a card ("gdAllImages"): one column of 207 x 156 cells with a vertical
// scroll bar.
TDrawGrid* CreatePhotoStripGrid(QWidget* parent);

// The larger pictures of a record beside its card, fitted into the grid's cells, with
// "Сохранить в папку" in the grid's popup menu.
class TPhotoViewList : public TDBImageViewList {
    Q_OBJECT
public:
    TPhotoViewList(QWidget* cardWindow, int photoType, qint64 objectId, ::DataClass dataClass, TDrawGrid* grid,
                   fb::Transaction& tr);

    ::DataClass DataClass;
    qint64 ObjectId;
    int PhotoType; // one kind, or 0 for several

    // A picture larger than the cell less 2 pixels is shrunk in proportion to fit it.
    void AddImage(QImage thumbnail, qint64 id) override;
    void InsertImage(int index, QImage thumbnail, qint64 id) override;
    // Saves the record's photos of the strip's kinds into a folder the user chooses.
    virtual void SaveToFolder();

    QAction* SaveToFolderAction() const { return m_saveAction; }

protected:
    // The kinds SaveToFolder saves, as a ","-list.
    virtual QString SavedPhotoTypes() const { return QString::number(PhotoType); }

private:
    QImage fitted(const QImage& picture) const;
    QAction* m_saveAction;
};

// A strip whose first cell may be the static map of the record's location.
class TPhotoViewListWithMap : public TPhotoViewList {
    Q_OBJECT
public:
    using TPhotoViewList::TPhotoViewList;

    TCardMapObject* Map = nullptr; // the card's, not owned
    std::function<void(int)> OnMapClick;

    // The map line of the card goes into the strip; its picture arrives by AddMapPicture.
    void SetMap(TCardMapObject* map, std::function<void(int)> mapClick);
    // Starts fetching the map picture (in the background).
    void LoadMap();
    // The map's picture becomes the first cell (id 0).
    void AddMapPicture(TCardMapObject* map);
    // The map cell runs OnMapClick; any other opens its photo.
    void OpenSelected() override;
};

// The strip of estate offers: the photos, plans and maps of the record unless the card says.
class TObjectPhotoViewListWithMap : public TPhotoViewListWithMap {
    Q_OBJECT
public:
    TObjectPhotoViewListWithMap(QWidget* cardWindow, const QString& photoTypes, int photoType, qint64 objectId,
                                ::DataClass dataClass, TDrawGrid* grid, fb::Transaction& tr);

    QString PhotoTypes;

    void BuildListSql(fb::Query& query) override;
    void BuildViewSql(fb::Query& query) override;
    // The card's photo viewer on the photo of the index.
    void ShowImage(int index) override;

protected:
    QString SavedPhotoTypes() const override { return PhotoTypes; }
};
