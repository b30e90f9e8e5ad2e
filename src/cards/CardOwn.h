#pragma once

// The card of a private advert: its lines, photos and map, the adverts offered in exchange and
// the records made from it, the marks the agent reports to the central server and the offer or
// demand made from it.

#include "cards/CardForm.h"
#include "cards/CardObjectDetail.h"
#include "cards/CardPhoto.h"
#include "cards/PhotoStrip.h"

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class TCardMapObject;
class TEditFormBase;

// Adverts: the data kind of the deal; every field is visible.
class TCardDataOwn : public TCardData {
public:
    using TCardData::TCardData;
    // The base load (the title), the advert's city key, and the data kind: 1 for an offer
    // (OPERATION_ID 1, 3 or 4), else 2.
    void Load() override;
    // "Объявление " + ID.
    void MakeTitle() override;
    bool GetTitleInDocument() const override { return false; }
};

// The photo line of documents over OWN_PHOTO.
class TCardOwnPhotoObject : public TCardPhotoObject {
public:
    using TCardPhotoObject::TCardPhotoObject;
    void Load() override;
    bool SavePhoto(const QString& fileName, qint64 photoId) override;
    void ShowGallery(qint64 photoId) override;
};

// The advert's photo strip with its map in the first cell.
class TOwnPhotoViewListWithMap : public TPhotoViewListWithMap {
    Q_OBJECT
public:
    using TPhotoViewListWithMap::TPhotoViewListWithMap;
    void BuildListSql(fb::Query& query) override;
    void BuildViewSql(fb::Query& query) override;
    void ShowImage(int index) override;
};

// The records the agency made from the advert (not those only taken into work); a double
// click opens the record's editor, or its card.
class TCardObjectFromOwn : public TCardObjectDetail {
public:
    using TCardObjectDetail::TCardObjectDetail;
    TIdList DataClasses{false};
    void Load() override;
    void DblClick(QTreeView* tree, const QPoint& point, const QRect& cell) override;
    void OpenLine(QWidget* owner, int index);

protected:
    void ClearLists() override { DataClasses.Clear(); }
};

// The adverts offered in exchange; a double click opens that advert's card.
class TCardOwnExchange : public TCardObjectDetail {
public:
    using TCardObjectDetail::TCardObjectDetail;
    TIdList DataClasses{false};
    void Load() override;
    void DblClick(QTreeView* tree, const QPoint& point, const QRect& cell) override;
    void OpenLine(int index);
    // The hot line highlighted; every other blue on light yellow.
    TCardLineColors LineColors(const QPalette& palette, bool focused, int index) const override;

protected:
    void ClearLists() override { DataClasses.Clear(); }
};

// 21 "Коммерческая недвижимость", 23 "Квартира", 25 "Дом, коттедж", 27 "Гараж, парковка",
// 29 "Земля, дача", anything else empty.
QString GetOwnKindCaption(int dataClass);

class TfmCardOwn : public TCardForm {
    Q_OBJECT
public:
    TfmCardOwn(TFormManager* manager, QWidget* owner, bool forPdf, qint64 objectId, DataClass dataClass,
               const TCardDataMaker& makeData);
    ~TfmCardOwn() override;

    QString MapLocationText;
    QString StreetAddressText;
    QString MapCoordinates;
    QString MapAddress;
    quint8 MapZoom = 0;
    bool Changed = false; // a mark was sent or a record made: the list is refreshed at close
    bool IsDacha = false;
    int MarkColor = -1;
    QAction* MessagesAction = nullptr;
    QAction* MarkAction = nullptr;

    QWidget* PhotoGrid() const;
    TOwnPhotoViewListWithMap* PhotoStrip() const { return m_photoStrip.get(); }
    TCardMapObject* MapItem() const { return m_map; }
    QPushButton* CreateObjectButton() const { return m_btCreateObject; }
    // The advert is an offer (data kind 1).
    bool IsOffer() const;

    void SetCaption() override;
    void BuildItems() override;
    void GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) override;

    void AddMapItems();
    int GetMapZoom() const;
    void ShowAdvertOnMap();
    void ShowStreetView();
    void LoadMissingPhotos();
    void MakeMissingPhotoCards();
    void ShowComments();
    void ChooseMarkColor();

    void btMarkSoldClick();
    void btMarkAgencyClick();
    void btMarkExclusiveClick();
    void btMarkRealPhoneClick();
    void btCreateObjectClick();
    void miSaveInFolderClick();

    // The new record's data class for the advert's class and deal; 0 for none.
    static int NewRecordDataClass(int advertDataClass, bool offer, bool dacha);

    // The quick new-client dialog of a new editor (status, phone text); tests answer it.
    using TNewContactAdder = std::function<void(TEditFormBase* editor, qint64 statusId, const QString& phones)>;
    static void SetNewContactAdder(TNewContactAdder adder);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void sendMark(int markType, const QString& text);
    std::unique_ptr<TCardItemObject> makeObject(const QString& key);
    qint64 intField(const QString& name) const;
    QString textField(const QString& name) const;

    TDrawGrid* m_grid = nullptr;
    QWidget* m_bottom = nullptr;
    QPushButton* m_btCreateObject = nullptr;
    std::unique_ptr<TCardMapObject> m_mapOnScreen;
    TCardMapObject* m_map = nullptr;
    // Goes before the map it points at.
    std::unique_ptr<TOwnPhotoViewListWithMap> m_photoStrip;
};

// Registers the advert card and its card model with the card factory.
void RegisterOwnCard();
