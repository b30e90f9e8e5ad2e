/*
 * Shows one owner's advert as a card window, and marks or turns that advert into an agency record.
 * The card's data (TCardDataOwn) loads the advert row and classes it as an offer or a demand.
 * TfmCardOwn::SetCaption then sets the dacha flag, the address texts, the mark colour, the button
 * caption and the photo strip. BuildItems walks the kOwnLines table: object rows come from
 * makeObject and the MapItems block from AddMapItems, which hands its first map to the strip. The
 * bottom buttons send marks through ObjectListServices or open a new edit form. Any of these
 * actions sets Changed, so closing the card refreshes the list view.
 */
#include "cards/CardOwn.h"

#include "cards/CardFormFactory.h"
#include "cards/CardFormObject.h"
#include "cards/CardLines.h"
#include "cards/CardMap.h"
#include "cards/CardOffer.h"
#include "cards/PhotoGallery.h"
#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/ReferenceIds.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/Pictures.h"
#include "core/data/ProgramSettings.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldRow.h"
#include "core/fieldtexts/FieldTexts.h"
#include "core/ui/MainServices.h"
#include "core/ui/MessageDialog.h"
#include "core/ui/ProgramLook.h"
#include "editing/estate/EditFormEstate.h"
#include "firebird/DataSet.h"
#include "firebird/Query.h"
#include "framework/adverts/ViewOwn.h"
#include "framework/choice/DefaultStringEdit.h"
#include "framework/filter/ViewFieldOptions.h"
#include "framework/itemlist/WebLink.h"
#include "framework/list/ToolbarItems.h"
#include "framework/objects/ObjectServices.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using namespace CardRows;

// Each constant is the CardKind mask of one advert class; an only() row given an OR of masks, such
// as kOwnH | kOwnL for the plot area, appears for any of those kinds.
constexpr quint32 kOwnC = CardKind(DC_OWN_COMMERCE);
constexpr quint32 kOwnF = CardKind(DC_OWN_FLAT);
constexpr quint32 kOwnH = CardKind(DC_OWN_HOUSE);
constexpr quint32 kOwnG = CardKind(DC_OWN_GARAGE);
constexpr quint32 kOwnL = CardKind(DC_OWN_LAND);

// Client statuses of the new record's client: the owner of an offer, the buyer of a demand.
constexpr qint64 kOwnerStatus = refid::ClientSeller;
constexpr qint64 kBuyerStatus = refid::ClientBuyer;

// Builds a group heading row that carries only a caption; it opens the messages section on screen
// and the contacts section in a PDF.
constexpr TCardLine G(const char* caption) {
    return {.Adder = TCardLineAdder::Group, .Caption = caption};
}
// A rich line with a name of its own: its value is the text of that name.
constexpr TCardLine N(const char* name, const char* key, const char* caption) {
    return {.Adder = TCardLineAdder::Object, .Name = name, .Caption = caption, .ObjectName = name, .ObjectKey = key};
}

// Rows in display order; only() limits a row to advert kinds and when() to output modes. Some
// names repeat for different kinds (ROOM_COUNT, DACHA, OTHER_BUILDING), and EMPTY_STR serves as a
// spacer. The MapItems key is run by RunBlock in BuildItems, and the keys Phones, Exchange,
// Photos, CreatedObjects and Comments are the ones makeObject builds.
constexpr TCardLine kOwnLines[] = {
    // The header.
    F("HEADER_STR"),
    when(clwScreenOnly, F("DT_STR")),
    // The kinds.
    only(kOwnF, big(F("ROOM_COUNT", "", "комн."))),
    only(kOwnF, B("IN_COMMUNAL", "", "Комнаты в коммуналке")),
    big(F("LOCATION_STR")),
    inl(R("METRO_ID", "Метро:", RefKind::Metro)),
    only(kOwnC, inl(F("SQUARE_HOUSE", "Площадь помещений", "кв.м."))),
    only(kOwnF, inl(F("SQUARE_STR", "Площадь:", "кв.м."))),
    only(kOwnF, inl(F("FLOOR_STR", "Этаж:"))),
    only(kOwnH, inl(F("SQUARE_HOUSE_STR", "Площадь дома:", "кв.м."))),
    only(kOwnH | kOwnL, inl(F("SQUARE_GROUND", "Площадь участка:", "сот."))),
    only(kOwnC | kOwnF, big(F("PRICE_STR"))),
    only(kOwnH | kOwnG | kOwnL, big(F("PRICE", "", "р."))),
    big(F("RENT_STR")),
    K("MapItems"),
    only(kOwnC, R("PURPOSE_IDS", "Назначение:", refkind::Purpose)),
    only(kOwnF, B("NEW_BUILDING", " ", "Новостройка")),
    only(kOwnF, F("ROOM_COUNT_TOTAL", "Всего комнат в квартире:")),
    only(kOwnF, R("FLAT_TYPE_ID", "Тип квартиры:", refkind::FlatType)),
    only(kOwnF, B("WITH_FURNITURE", " ", "Мебель")),
    only(kOwnF, B("WITH_HOUSEHOLD_TECHNIQUE", " ", "Бытовая техника")),
    only(kOwnH, F("ROOM_COUNT", "Число комнат:")),
    only(kOwnH, B("DACHA", " ", "Дача")),
    only(kOwnH, B("COTTAGE", " ", "Коттедж")),
    only(kOwnH, B("GARAGE", " ", "Гараж")),
    only(kOwnH, B("BATH_HOUSE", " ", "Баня")),
    only(kOwnH, B("OTHER_BUILDING", " ", "Постройки")),
    only(kOwnL, B("DACHA", "", "Дача")),
    only(kOwnL, B("OTHER_BUILDING", "", "Постройки")),
    only(kOwnL, B("WATER", "", "Вода")),
    only(kOwnL, B("ELECTRICITY", "", "Электричество")),
    // The advert's contact: never in a presentation.
    when(clwNotPdf, F("EMPTY_STR", " ")),
    when(clwNotPdf, F("CONTACT_NAME", "Имя:")),
    when(clwNotPdf, N("PHONES_STR", "Phones", "Телефон:")),
    when(clwNotPdf, F("EMPTY_STR", " ")),
    O("EXCHANGE", "Exchange", ""),
    when(clwDocumentOnly, O("IMG_PHOTO", "Photos", "")),
    when(clwPdfOnly, F("ANNOUNCE_ERASE_PHONES_STR")),
    when(clwNotPdf, F("ANNOUNCE")),
    when(clwNotPdf, link(F("EXTERNAL_URL", "Ссылка на объявление:"))),
    when(clwScreenOnly, F("STAGE_STR", "Отметка оператора:")),
    when(clwScreenOnly, O("OBJECT_FROM_OWN", "CreatedObjects", "Созданный объект:")),
    when(clwScreenOnly, F("MEDIA_STR", "Источник:")),
    when(clwScreenOnly, G("Сообщения")),
    when(clwScreenOnly, O("COMMENTS", "Comments", "")),
    // A presentation carries the contacts of the agent who makes it.
    when(clwPdfOnly, G("Контакты")),
    when(clwPdfOnly, F("CUR_USER_NAME_STR")),
    when(clwPdfOnly, F("CUR_USER_PHONE_STR")),
    when(clwPdfOnly, F("CUR_USER_MAIL_STR")),
};

// The adder is a function-local static, created on first use and replaceable through
// SetNewContactAdder. The default adds the contact only when the editor is a TEditFormEstate; any
// other editor gets nothing.
TfmCardOwn::TNewContactAdder& newContactAdder() {
    static TfmCardOwn::TNewContactAdder adder = [](TEditFormBase* editor, qint64 statusId, const QString& phones) {
        if (auto* estate = dynamic_cast<TEditFormEstate*>(editor))
            estate->AddNewContactToObject(statusId, phones);
    };
    return adder;
}

// Gives empty text unless the data set exists, is open, has a row and has the column, so callers
// need no checks of their own.
QString dataSetText(fb::DataSet* ds, const QString& name) {
    return ds && ds->isOpen() && !ds->isEmpty() && ds->hasColumn(name) ? ds->field(name).asString() : QString();
}

// A missing data set, row or column and a null field all give 0, so a caller cannot tell a stored
// 0 from an absent value.
qint64 dataSetInt(fb::DataSet* ds, const QString& name) {
    return ds && ds->isOpen() && !ds->isEmpty() && ds->hasColumn(name) && !ds->field(name).isNull()
               ? ds->field(name).asInt64()
               : 0;
}

} // namespace

// Any other class gives an empty caption, which leaves an empty segment between the commas of the
// card header.
QString GetOwnKindCaption(int dataClass) {
    switch (dataClass) {
    case DC_OWN_COMMERCE:
        return QStringLiteral("Коммерческая недвижимость");
    case DC_OWN_FLAT:
        return QStringLiteral("Квартира");
    case DC_OWN_HOUSE:
        return QStringLiteral("Дом, коттедж");
    case DC_OWN_GARAGE:
        return QStringLiteral("Гараж, парковка");
    case DC_OWN_LAND:
        return QStringLiteral("Земля, дача");
    default:
        return {};
    }
}

// --- TCardDataOwn ----------------------------------------------------------------------------------

void TCardDataOwn::Load() {
    // The base load runs first so that the data set is filled before it gets its city tag and
    // before OPERATION_ID is read.
    TCardData::Load();
    if (TDM* dm = TDM::instance())
        dm->SetDataSetCityTag(*DataSet);
    const qint64 operation = dataSetInt(DataSet, QStringLiteral("OPERATION_ID"));
    // Operations 1, 3 and 4 give DataKind 1, which IsOffer treats as an offer. Every other value,
    // including 0 for a missing row, gives 2; for example, OPERATION_ID 2 gives 2.
    DataKind = operation == 1 || operation == 3 || operation == 4 ? 1 : 2;
}

void TCardDataOwn::MakeTitle() {
    // Without a row the ID text is empty, and the title is the bare prefix.
    Title = QStringLiteral("Объявление ") + dataSetText(DataSet, QStringLiteral("ID"));
}

// --- TCardOwnPhotoObject ---------------------------------------------------------------------------

void TCardOwnPhotoObject::Load() {
    // Both lists and the error flag are reset before the query, so a failed reload leaves no stale
    // photos, and IsEmpty then becomes true.
    Bitmaps.clear();
    PhotoIds.clear();
    LoadError = false;
    try {
        // Both numbers are the card's own.
        fb::Query q(*Transaction, QStringLiteral("SELECT ID, PHOTO_THUMB from OWN_PHOTO where own_id=%1 and photo_type=%2")
                                      .arg(ObjectId)
                                      .arg(PhotoType));
        q.open();
        while (q.next()) {
            // Ids and pictures are appended in step, so index i of PhotoIds and of Bitmaps is the
            // same photo.
            PhotoIds << q.field(QStringLiteral("ID")).asInt64();
            Bitmaps << PictureFromBytes(q.field(QStringLiteral("PHOTO_THUMB")).asBytes());
        }
    } catch (const std::exception& e) {
        // The error is logged and not rethrown; the rows read before the failure stay in the
        // lists.
        LoadError = true;
        WriteErrorLog(e);
    }
    IsEmpty = PhotoIds.isEmpty();
}

bool TCardOwnPhotoObject::SavePhoto(const QString& fileName, qint64 photoId) {
    TDM* dm = TDM::instance();
    try {
        // Returns false when there is no data module; an exception is logged and also gives false.
        return dm && dm->SaveOwnPhotoToFile(*Transaction, fileName, photoId);
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        return false;
    }
}

void TCardOwnPhotoObject::ShowGallery(qint64 photoId) {
    ShowOwnPhotoGallery(Owner, PhotoDataClass, *Transaction, photoId, ObjectId);
}

// --- TOwnPhotoViewListWithMap ----------------------------------------------------------------------

void TOwnPhotoViewListWithMap::BuildListSql(fb::Query& query) {
    // With ObjectId 5 and PhotoType 1 this gives "WHERE (OWN_ID=5) AND (PHOTO_TYPE=1)". With
    // PhotoType 0 the closing parenthesis comes straight after the id: "WHERE (OWN_ID=5)".
    QString sql = QStringLiteral("SELECT ID, PHOTO_CARD IMAGE FROM OWN_PHOTO WHERE (OWN_ID=%1").arg(ObjectId);
    if (PhotoType != 0)
        sql += QStringLiteral(") AND (PHOTO_TYPE=%1").arg(PhotoType);
    query.setSql(sql + u')');
}

void TOwnPhotoViewListWithMap::BuildViewSql(fb::Query& query) {
    // Both queries alias their picture column as IMAGE, so the list and the single view read the
    // same column name.
    query.setSql(QStringLiteral("SELECT PHOTO_VIEW IMAGE FROM OWN_PHOTO WHERE (ID = :ID)"));
}

void TOwnPhotoViewListWithMap::ShowImage(int index) {
    // An index out of range is ignored instead of reaching Items().
    if (index < 0 || index >= Count())
        return;
    ShowOwnPhotoGallery(Owner(), DataClass, Transaction(), Items(index).Id, ObjectId);
}

// --- TCardObjectFromOwn ----------------------------------------------------------------------------

void TCardObjectFromOwn::Load() {
    LoadLines([this] {
        // Rows with OBJECT_ID 0 are left out. DataClasses, Ids and Lines are appended together, so
        // index i in each refers to the same created object.
        fb::Query q(*Transaction,
                    QStringLiteral("SELECT ofo.data_class, ofo.object_id, n.note_str FROM OBJECT_FROM_OWN ofo LEFT "
                                   "JOIN GET_OBJECT_NOTE(ofo.data_class, ofo.object_id, :DBUSER_ID) n ON 1=1 WHERE "
                                   "ofo.own_id=:OWN_ID and ofo.OBJECT_ID<>0"));
        q.setParam(QStringLiteral("OWN_ID"), ObjectId);
        q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
        q.open();
        while (q.next()) {
            DataClasses.Add(q.field(QStringLiteral("DATA_CLASS")).asInt64());
            Ids.Add(q.field(QStringLiteral("OBJECT_ID")).asInt64());
            Lines << q.field(QStringLiteral("NOTE_STR")).asString();
        }
    });
}

void TCardObjectFromOwn::OpenLine(QWidget* owner, int index) {
    if (index < 0 || index >= Ids.count())
        return;
    // This opens the object's edit form, while the exchange list below opens a card instead.
    if (TFormManager* manager = TFormManager::instance())
        manager->OpenEditForm(owner, ::DataClass(DataClasses.GetId(index)), Ids.GetId(index), false);
}

void TCardObjectFromOwn::DblClick(QTreeView* tree, const QPoint&, const QRect&) {
    // The tree only supplies the owner window; the line opened is the hot one, not the one under
    // the point.
    OpenLine(OwnerOf(tree), HotIndex);
}

// --- TCardOwnExchange ------------------------------------------------------------------------------

void TCardOwnExchange::Load() {
    LoadLines([this] {
        // The table comes from the card's own data class.
        const QString table = DataClassToTableName(DataClass);
        // The exchange targets are looked up through the advert table's exchange_id, limited to
        // the listed data classes. Each line is prefixed with an exchange header and a line break.
        fb::Query q(*Transaction,
                    QStringLiteral("SELECT o.data_class, o.object_id, n.note_str FROM ") + table +
                        QStringLiteral(" m JOIN OBJECT o ON o.object_id=m.exchange_id and o.data_class in "
                                       "(21,23,25,27,29) LEFT JOIN GET_OBJECT_NOTE(o.data_class, o.object_id, "
                                       ":DBUSER_ID) n ON 1=1 WHERE m.id=:OWN_ID"));
        q.setParam(QStringLiteral("OWN_ID"), ObjectId);
        q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
        q.open();
        while (q.next()) {
            DataClasses.Add(q.field(QStringLiteral("DATA_CLASS")).asInt64());
            Ids.Add(q.field(QStringLiteral("OBJECT_ID")).asInt64());
            Lines << QStringLiteral("ОБМЕН:\n") + q.field(QStringLiteral("NOTE_STR")).asString();
        }
    });
}

void TCardOwnExchange::OpenLine(int index) {
    if (index < 0 || index >= Ids.count())
        return;
    if (TFormManager* manager = TFormManager::instance())
        manager->OpenCard(nullptr, ::DataClass(DataClasses.GetId(index)), Ids.GetId(index));
}

void TCardOwnExchange::DblClick(QTreeView*, const QPoint&, const QRect&) {
    OpenLine(HotIndex);
}

TCardLineColors TCardOwnExchange::LineColors(const QPalette& palette, bool focused, int index) const {
    // Only the hot line of a focused list takes the palette highlight; every other line is blue on
    // light yellow, whatever the focus.
    if (focused && index == HotIndex)
        return {palette.color(QPalette::HighlightedText), palette.color(QPalette::Highlight), false};
    return {kCardLineBlue, kCardLineLightYellow, false};
}

// --- TfmCardOwn --------------------------------------------------------------------------------------

TfmCardOwn::TfmCardOwn(TFormManager* manager, QWidget* owner, bool forPdf, qint64 objectId, DataClass dataClass,
                       const TCardDataMaker& makeData)
    : TCardForm(manager, owner, forPdf, objectId, dataClass, makeData) {
    const QString table = DataClassToTableName(dataClass);
    // For a table named T, the note comes from GET_T_NOTE. The query also adds the current user's
    // mark colour and the comment flag, and :DBUSER_ID and :DATA_CLASS are each used twice.
    DataSet()->setSql(QStringLiteral("SELECT m.*, n.location_str, om.MARK_COLOR, cmnt.have have_comment FROM ") +
                      table + QStringLiteral(" m LEFT JOIN GET_") + table +
                      QStringLiteral("_NOTE(m.id, :DBUSER_ID) n ON 1=1 LEFT JOIN V_OBJECT_MARK om ON "
                                     "om.DBUSER_ID=:DBUSER_ID and om.DATA_CLASS=:DATA_CLASS and om.OBJECT_ID=m.ID "
                                     "LEFT JOIN HAVE_OBJECT_COMMENT(:DATA_CLASS, m.id) cmnt ON 1=1 WHERE m.ID = :ID"));
    const double scale = ScaleFactor();
    // Converts design pixels to screen pixels; at a scale of 1.25, px(228) is 285.
    auto px = [scale](int value) { return int(std::lround(value * scale)); };

    MessagesAction = AddToolbarItem(Toolbar(), -1, QStringLiteral("Сообщения"), 6, [this] { ShowComments(); });
    MarkAction =
        AddToolbarItem(Toolbar(), -1, QStringLiteral("Выделить цветом"), 39, [this] { ChooseMarkColor(); }, 65);

    // The tree is moved into a horizontal row that goes back in at the tree's old index with
    // stretch 1, so the rest of the vertical layout keeps its order.
    auto* box = qobject_cast<QVBoxLayout*>(layout());
    // The picture grid right of the tree, the tree takes the rest.
    const int at = box->indexOf(Tree());
    box->removeWidget(Tree());
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(Tree(), 1);
    m_grid = CreatePhotoStripGrid(this);
    m_grid->setObjectName(QStringLiteral("gdFirstImages"));
    // Takes the larger of the scaled design width and the grid's own minimum width, so the grid is
    // never squeezed below what it needs.
    m_grid->setFixedWidth(std::max(px(228), m_grid->minimumWidth()));
    m_grid->setVisible(false); // until the advert shows to be an offer
    row->addWidget(m_grid);
    box->insertLayout(at, row, 1);

    // The bottom panel: what each mark means, and the buttons.
    m_bottom = new QWidget(this);
    m_bottom->setObjectName(QStringLiteral("pnBottom"));
    m_bottom->setMinimumHeight(px(121));
    auto* panel = new QVBoxLayout(m_bottom);
    panel->setContentsMargins(px(8), px(2), px(8), px(6));
    panel->setSpacing(px(2));
    for (const char* text :
         {"Если объект, описанный в объявлении уже продан, нажмите на кнопку [Уже продано].",
          "Если объявление размещено агентством, нажмите на кнопку [Это агентство].",
          "Получите бонус за реальный номер телефона собственника - нажмите на [Поделиться номером собственника].",
          "Если вы заключили эксклюзив с собственником, нажмите кнопку [Эксклюзив]."}) {
        auto* label = new QLabel(QString::fromUtf8(text), m_bottom);
        label->setWordWrap(true);
        panel->addWidget(label);
    }
    panel->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(px(7));
    // Each button's minimum width is the larger of the scaled design width and its size hint, so
    // long captions are not clipped. The helper returns the button so that the create button can
    // be renamed later.
    auto button = [this, buttons](const char* name, const char* caption, int width, auto handler) {
        auto* b = new QPushButton(QString::fromUtf8(caption), m_bottom);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(std::max(int(std::lround(width * ScaleFactor())), b->sizeHint().width()));
        b->setMinimumHeight(int(std::lround(25 * ScaleFactor())));
        connect(b, &QPushButton::clicked, this, handler);
        buttons->addWidget(b);
        return b;
    };
    button("btMarkSold", "Уже продано", 89, [this] { btMarkSoldClick(); });
    button("btMarkAgency", "Это агентство", 89, [this] { btMarkAgencyClick(); });
    button("btMarkExclusive", "Эксклюзив", 81, [this] { btMarkExclusiveClick(); });
    button("btMarkRealPhone", "Поделиться номером собственника", 201, [this] { btMarkRealPhoneClick(); });
    // The stretch pushes the create button to the right, away from the four mark buttons.
    buttons->addStretch(1);
    m_btCreateObject = button("btCreateObject", "Создать объект", 97, [this] { btCreateObjectClick(); });
    panel->addLayout(buttons);
    box->addWidget(m_bottom);

    // The default size is set before the size key, so it applies only when no size is stored under
    // that key.
    resize(px(704), px(569));
    SetWindowSizeKey(QStringLiteral("CARD_OWN"));
}

TfmCardOwn::~TfmCardOwn() {
    // The strip lets go of the map before the map goes.
    m_photoStrip.reset();
    m_mapOnScreen.reset();
}

void TfmCardOwn::SetNewContactAdder(TNewContactAdder adder) {
    // The first call copies the adder before any assignment, so standard always holds the default
    // one. Passing an empty adder restores that default.
    static const TNewContactAdder standard = newContactAdder();
    newContactAdder() = adder ? std::move(adder) : standard;
}

QWidget* TfmCardOwn::PhotoGrid() const {
    return m_grid;
}

qint64 TfmCardOwn::intField(const QString& name) const {
    return dataSetInt(DataSet(), name);
}

QString TfmCardOwn::textField(const QString& name) const {
    return dataSetText(DataSet(), name);
}

bool TfmCardOwn::IsOffer() const {
    // DataKind comes from TCardDataOwn::Load, so this is only meaningful after the data has
    // loaded.
    return CardData()->DataKind == 1;
}

// A house flagged as a dacha maps to the land classes; for example, DC_OWN_HOUSE as a demand with
// dacha set gives DC_LAND_DEMAND. An unknown class gives 0, and btCreateObjectClick then does
// nothing.
int TfmCardOwn::NewRecordDataClass(int advertDataClass, bool offer, bool dacha) {
    switch (advertDataClass) {
    case DC_OWN_COMMERCE:
        return offer ? DC_COMMERCE : DC_COMMERCE_DEMAND;
    case DC_OWN_FLAT:
        return offer ? DC_FLAT : DC_FLAT_DEMAND;
    case DC_OWN_HOUSE:
        if (dacha)
            return offer ? DC_LAND : DC_LAND_DEMAND;
        return offer ? DC_HOUSE : DC_HOUSE_DEMAND;
    case DC_OWN_GARAGE:
        return offer ? DC_GARAGE : DC_GARAGE_DEMAND;
    case DC_OWN_LAND:
        return offer ? DC_LAND : DC_LAND_DEMAND;
    default:
        return 0;
    }
}

void TfmCardOwn::SetCaption() {
    TCardForm::SetCaption();
    fb::DataSet* ds = DataSet();
    // Classes without a DACHA column never count as a dacha.
    IsDacha = ds->hasColumn(QStringLiteral("DACHA")) && intField(QStringLiteral("DACHA")) != 0;
    try {
        const TDataSetFieldRow row(*ds);
        MapLocationText = GetOwnCityStr(row);
        StreetAddressText = GetOwnAddressStr(row);
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
    const DataClass dc = GetDataClass();
    const qint64 id = GetObjectId();
    TDM* dm = TDM::instance();
    if (ds->hasColumn(QStringLiteral("MARK_COLOR")) && !ds->isEmpty() &&
        !ds->field(QStringLiteral("MARK_COLOR")).isNull()) {
        MarkColor = ds->field(QStringLiteral("MARK_COLOR")).asInt();
    } else {
        // The first opening marks the advert as seen; a failure is silent.
        MarkColor = QColorToStoredColor(QColor(192, 192, 192));
        if (dm && dm->SetObjectMarkColor(dc, MarkColor, id))
            if (TFormManager* manager = TFormManager::instance())
                manager->RefreshView(dc, false, id);
    }
    // Picture 40 is used when the advert has comments, and 6 otherwise.
    SetCommandPicture(MessagesAction, intField(QStringLiteral("HAVE_COMMENT")) == 1 ? 40 : 6);
    // A document stops here: it needs none of the button, photo or strip work below.
    if (DocumentMode())
        return;
    m_btCreateObject->setText(QStringLiteral("Создать ") + (IsOffer() ? QStringLiteral("объект") : QStringLiteral("заявку")));
    LoadMissingPhotos();
    MakeMissingPhotoCards();
    m_grid->setVisible(IsOffer());
    // The strip is created only once, so a repeated SetCaption reuses it. It shows photo type 1,
    // and a failed load is only logged.
    if (IsOffer() && !m_photoStrip) {
        m_photoStrip = std::make_unique<TOwnPhotoViewListWithMap>(this, 1, id, dc, m_grid, ds->transaction());
        if (!m_photoStrip->Load())
            WriteErrorLog(QStringLiteral("The photo strip of the advert %1 was not read").arg(id));
    }
}

void TfmCardOwn::LoadMissingPhotos() {
    // Does nothing without the data module or the photo-loading service. A refresh follows only
    // when there were photos without a view to load.
    TDM* dm = TDM::instance();
    const auto& load = ObjectListServices().RunLoadObjectPhotos;
    if (!dm || !load)
        return;
    try {
        const QString ids = dm->GetOwnPhotoIdsWithoutView(DataSet()->transaction(), GetObjectId());
        if (ids.isEmpty())
            return;
        load(this, QStringLiteral("OWN_PHOTO"), ids, false);
        if (TFormManager* manager = TFormManager::instance())
            manager->RefreshView(GetDataClass(), false, GetObjectId());
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
}

void TfmCardOwn::MakeMissingPhotoCards() {
    // Any error is logged, so the card still opens when the photo cards cannot be made.
    TDM* dm = TDM::instance();
    if (!dm)
        return;
    try {
        dm->MakeMissingPhotoCards(GetDataClass(), GetObjectId());
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
}

// Each call builds a new object that shares the card's transaction. Photos use photo type 1, as
// the strip does, and an unknown key gives nullptr.
std::unique_ptr<TCardItemObject> TfmCardOwn::makeObject(const QString& key) {
    fb::Transaction* tr = &DataSet()->transaction();
    const qint64 id = GetObjectId();
    const DataClass dc = GetDataClass();
    if (key == QLatin1String("Phones"))
        return std::make_unique<TCardObjectPhones>();
    if (key == QLatin1String("Exchange"))
        return std::make_unique<TCardOwnExchange>(tr, id, dc);
    if (key == QLatin1String("Photos"))
        return std::make_unique<TCardOwnPhotoObject>(this, 1, id, dc, tr);
    if (key == QLatin1String("CreatedObjects"))
        return std::make_unique<TCardObjectFromOwn>(tr, id, dc);
    if (key == QLatin1String("Comments"))
        return std::make_unique<TCardObjectCommentObject>(tr, id, dc);
    return nullptr;
}

void TfmCardOwn::BuildItems() {
    // The pointer is reset because AddMapItems sets it again only when it adds a map; with no
    // street text it stays null.
    m_map = nullptr;
    TCardLineContext c;
    c.DocumentMode = DocumentMode();
    c.ForPdf = CardData()->ForPdf;
    c.DataClass = GetDataClass();
    c.MakeObject = [this](const QString& key) { return makeObject(key); };
    c.RunBlock = [this](const QString& key) {
        if (key == QLatin1String("MapItems"))
            AddMapItems();
    };
    BuildCardLines(*CardData(), c, kOwnLines);
    // The advert's address is the server's text: it opens only as a web page.
    if (TCardItem* url = CardData()->FindItem(QStringLiteral("EXTERNAL_URL")))
        url->OnClick = [this, url](QTreeView*) { OpenWebLink(this, url->Value.trimmed()); };
}

int TfmCardOwn::GetMapZoom() const {
    // Coordinates or a building number give 16, a street gives 14, no city (CITY_ID below 1) gives
    // 7, and a city alone gives 10. For example, with no coordinates, BUILDING_NUM 0, STREET_ID 0
    // and CITY_ID 3, the zoom is 10.
    if (!MapCoordinates.isEmpty())
        return 16;
    if (intField(QStringLiteral("BUILDING_NUM")) >= 1)
        return 16;
    if (intField(QStringLiteral("STREET_ID")) > 0)
        return 14;
    if (intField(QStringLiteral("CITY_ID")) < 1)
        return 7;
    return 10;
}

void TfmCardOwn::AddMapItems() {
    // Relies on StreetAddressText filled by SetCaption; while it is empty, no map rows are added.
    if (StreetAddressText.isEmpty())
        return;
    TCardData& data = *CardData();
    try {
        const TDataSetFieldRow row(*DataSet());
        MapCoordinates = GetOwnCoordinatesStr(row);
        MapAddress = GetOwnMapAddressStr(row);
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
    // The coordinates are read just above, so the zoom already takes them into account.
    MapZoom = quint8(GetMapZoom());
    auto map = std::make_unique<TCardMapObject>(GetDataClass(), MapZoom, MapAddress, MapCoordinates, 1, GetObjectId());
    if (DocumentMode()) {
        // A document takes the picture the card on screen fetched, or none.
        map->SkipLoad = true;
        // The map counts as empty when the picture file is missing, so the document shows no map
        // in that case.
        map->IsEmpty = !QFile::exists(map->FileName);
        TCardMapObject* raw = map.get();
        const int index = data.AddObject(QString(), QStringLiteral("SHOW_ON_MAP"), std::move(map), QString());
        // m_map points to the map only if AddObject accepted it and the added item holds this very
        // object; otherwise it stays null.
        m_map = index >= 0 && data.GetItem(index)->ItemObject.get() == raw ? raw : nullptr;
        return;
    }
    // On screen the map is reached through rows: show on map, street view only when there is a
    // street name, then a spacer.
    data.AddField(QStringLiteral("SHOW_ON_MAP"), QStringLiteral(" "), [this](QTreeView*) { ShowAdvertOnMap(); }, {}, {},
                  true);
    if (!textField(QStringLiteral("STREET_NAME")).isEmpty())
        data.AddField(QStringLiteral("SHOW_STREET_VIEW"), QStringLiteral(" "), [this](QTreeView*) { ShowStreetView(); },
                      {}, {}, true);
    data.AddField(QStringLiteral("EMPTY_STR"), QStringLiteral(" "));
    // The strip keeps the first map: its picture is already on its way into the first cell.
    if (!m_mapOnScreen) {
        // Only the first map is kept. On later rebuilds the new map is destroyed at the end of
        // this function, and m_map still points to the kept one.
        m_mapOnScreen = std::move(map);
        if (IsOffer() && m_photoStrip) {
            // The strip holds a raw pointer to the kept map, which is why the destructor releases
            // the strip first. A click on the map cell opens the map view whatever the index.
            m_photoStrip->SetMap(m_mapOnScreen.get(), [this](int) { ShowAdvertOnMap(); });
            m_photoStrip->LoadMap();
        }
    }
    m_map = m_mapOnScreen.get();
}

void TfmCardOwn::ShowAdvertOnMap() {
    TCardFormEstateObject::ShowPlaceOnMap(this, QStringLiteral("Объявление на карте"), MapLocationText,
                                          MapCoordinates, MapZoom, StreetAddressText);
}

void TfmCardOwn::ShowStreetView() {
    TCardFormEstateObject::OpenStreetView(this, MapLocationText, StreetAddressText);
}

void TfmCardOwn::GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) {
    text.clear();
    try {
        const TDataSetFieldRow row(dataSet);
        // The header reads, for example, "Объявление 123, Квартира, " followed by the offer kind
        // text for OPERATION_ID.
        if (fieldName == QLatin1String("HEADER_STR")) {
            text = QStringLiteral("Объявление ") + row.Text(QStringLiteral("ID")) + QStringLiteral(", ") +
                   GetOwnKindCaption(GetDataClass()) + QStringLiteral(", ") +
                   GetOfferKindText(int(row.Int(QStringLiteral("OPERATION_ID"))));
            return;
        }
        text = GetOwnCalcFieldText(row, fieldName, GetDataClass(), CALC_MODE_CARD);
    } catch (const std::exception& e) {
        // An error leaves the text empty, so the row shows blank rather than half-built text.
        WriteErrorLog(e);
        text.clear();
    }
}

void TfmCardOwn::ShowComments() {
    // Does nothing when the comments service is not set.
    if (MainServices().ShowObjectComments)
        MainServices().ShowObjectComments(this, GetDataClass(), GetObjectId());
}

void TfmCardOwn::ChooseMarkColor() {
    // A MarkColor of -1 means no colour, and the chooser then gets an invalid QColor.
    QColor color = MarkColor != -1 ? StoredColorToQColor(MarkColor) : QColor();
    if (!TCardFormObject::ChooseColor(this, color))
        return;
    // The local colour changes even when saving it fails; only the error message tells the user.
    MarkColor = QColorToStoredColor(color);
    TDM* dm = TDM::instance();
    if (dm && dm->SetObjectMarkColor(GetDataClass(), MarkColor, GetObjectId())) {
        if (TFormManager* manager = TFormManager::instance())
            manager->RefreshView(GetDataClass(), false, GetObjectId());
    } else {
        ShowErrorMessage(this);
    }
}

void TfmCardOwn::sendMark(int markType, const QString& text) {
    // Stops when the service is missing or reports failure, so the card stays open and unchanged.
    const auto& send = ObjectListServices().RunSendOwnAdvertMark;
    if (!send || !send(this, GetDataClass(), markType, GetObjectId(), text))
        return;
    // Mark 5, the shared real phone number, keeps the card open and does not take the advert into
    // work.
    if (markType == 5)
        return;
    // The advert is taken into work here; the row goes up with the next upload of changes.
    if (TDM* dm = TDM::instance())
        dm->AddObjectFromOwn(GetObjectId());
    // Changed makes closeEvent refresh the view after close().
    Changed = true;
    close();
}

void TfmCardOwn::btMarkSoldClick() {
    // Marks 1, 2 and 4 take no text; mark 2 carries the agency name.
    sendMark(1, QString());
}

void TfmCardOwn::btMarkAgencyClick() {
    QStringList values{QString()};
    if (!AskFieldValues(this, QStringLiteral("Наименование агентства"),
                        QStringLiteral("Введите наименование агентства, чей телефон указан в объявлении."), {}, {}, {},
                        {dfkEdit}, values, {QStringLiteral("Агентство")}))
        return;
    // A cancelled dialog sends nothing; an empty name is still sent as entered.
    sendMark(2, values.value(0));
}

void TfmCardOwn::btMarkExclusiveClick() {
    sendMark(4, QString());
}

void TfmCardOwn::btMarkRealPhoneClick() {
    QStringList values{QString()};
    if (!AskFieldValues(this, QStringLiteral("Поделиться номером собственника"),
                        QStringLiteral("Если вы знаете реальный номер телефона собственника, а в объявлении указан "
                                       "подменный, вы можете поделиться с коллегами этим номером и получить на баланс "
                                       "20 рублей."),
                        {}, {}, {}, {dfkEdit}, values, {QStringLiteral("Реальный номер")}))
        return;
    // The entered number goes with mark 5; value(0) gives empty text if the list is empty.
    sendMark(5, values.value(0));
}

void TfmCardOwn::btCreateObjectClick() {
    // The phones come from the displayed phones row; that row is left out of a PDF, and then the
    // text is empty.
    const TCardItem* phonesLine = CardData()->FindItem(QStringLiteral("PHONES_STR"));
    const QString phones = phonesLine ? phonesLine->Value : QString();
    const bool offer = IsOffer();
    const int dataClass = NewRecordDataClass(GetDataClass(), offer, IsDacha);
    TFormManager* manager = TFormManager::instance();
    if (dataClass == 0 || !manager)
        return;
    // The new record's contact is the seller for an offer and the buyer for a demand.
    if (TEditFormBase* editor = manager->OpenNewEditForm(this, DataClass(dataClass), GetObjectId(), GetDataClass()))
        newContactAdder()(editor, offer ? kOwnerStatus : kBuyerStatus, phones);
    // Changed is set even if no editor opened, once a class and a form manager exist.
    Changed = true;
}

void TfmCardOwn::miSaveInFolderClick() {
    // Without a strip, as in a document or for a demand, there is nothing to save.
    if (m_photoStrip)
        m_photoStrip->SaveToFolder();
}

void TfmCardOwn::closeEvent(QCloseEvent* event) {
    TCardForm::closeEvent(event);
    // The view refreshes only when the close is accepted and the card changed something.
    if (event->isAccepted() && Changed)
        if (TFormManager* manager = TFormManager::instance())
            manager->RefreshView(GetDataClass(), true, GetObjectId());
}

void RegisterOwnCard() {
    // Registers the form and its data under the names the factory looks up; the data maker builds
    // a TCardDataOwn over the given data set.
    TCardFormFactory::RegisterForm(QStringLiteral("TfmCardOwn"), CardFormCreator<TfmCardOwn>());
    TCardFormFactory::RegisterData(QStringLiteral("TCardDataOwn"),
                                   [](QWidget* owner, bool forPdf, qint64 id, DataClass dc, QTreeView* tree,
                                      fb::DataSet* ds) -> std::unique_ptr<TCardData> {
                                       return std::make_unique<TCardDataOwn>(owner, forPdf, id, dc, tree, ds);
                                   });
}
