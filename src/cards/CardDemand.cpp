/*
 * Builds the five demand cards from tables of lines: each kind's BuildItems passes its table to
 * BuildLines, and every K("...") key in a table comes back through RunLineBlock, which either
 * expands one of the shared tables or hands the key to the base. Field texts are resolved in three
 * steps: HEADER_STR is built by KindFieldText, other names are looked up in the kind's table of
 * formatters, then in the table shared by all demands, and anything still unmatched goes to the
 * estate base. The MapItems block reads the wanted area and sets GeoText, MapZoom and
 * MapLocationText, which ShowAreaOnMap later reads, so the map can only be opened after a build.
 * RegisterDemandCards makes each card known to the factory under its class name.
 */
#include "cards/CardDemand.h"

#include "cards/CardDataObject.h"
#include "cards/CardFormFactory.h"
#include "cards/CardMap.h"
#include "cards/CardObjectDetail.h"
#include "cards/CardOffer.h"
#include "cards/maps/MapPage.h"
#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/ReferenceIds.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldRow.h"
#include "core/fieldtexts/FieldTexts.h"
#include "firebird/DataSet.h"

#include <QTreeView>

#include <cmath>

namespace {

using namespace CardRows;

// Bit masks for the five demand kinds. They are OR-ed together inside only(...) so that a line of
// a shared table appears only on the cards of those kinds, as in the location block.
constexpr quint32 kDemandC = CardKind(DC_COMMERCE_DEMAND);
constexpr quint32 kDemandF = CardKind(DC_FLAT_DEMAND);
constexpr quint32 kDemandH = CardKind(DC_HOUSE_DEMAND);
constexpr quint32 kDemandG = CardKind(DC_GARAGE_DEMAND);
constexpr quint32 kDemandL = CardKind(DC_LAND_DEMAND);

// --- The blocks of the demand base ---

const TCardLine kDemandLocationLines[] = {
    K("MapItems"),
    when(kFull, R("SUBREGION_IDS", "Район региона:", RefKind::Subregions)),
    when(kFull, R("LOCATION_IDS", "Населенный пункт:", RefKind::Localities)),
    when(kFull, R("DISTRICT_IDS", "Район:", RefKind::Districts)),
    when(kFull, R("STREET_IDS", "Предпочтительные улицы:", RefKind::Streets)),
    when(kFull, only(kDemandC | kDemandF, F("BUILDING_NUM_STR", "Номер дома:"))),
    // Location lines of every kind, as their offer counterparts are; an empty one vanishes.
    when(kFull, R("MICRO_DISTRICT_IDS", "Микрорайон:", RefKind::MicroDistricts)),
    when(kFull, R("LIVE_COMPLEX_IDS", "Жилой комплекс:", RefKind::LiveComplexes)),
    when(kFull, only(kDemandC, R("TRADE_OFFICE_CENTER_IDS", "Коммерческий комплекс:", RefKind::TradeOfficeCenters))),
    when(kFull, only(kDemandG, R("COOPERATIVE_IDS", "Гаражный кооператив:", RefKind::GarageCooperatives))),
    when(kFull, only(kDemandL, R("COOPERATIVE_IDS", "Дачный кооператив:", RefKind::LandCooperatives))),
    only(kDemandC, R("FIRST_LINE_WANT_ID", "Первая линия:", refkind::Requirement)),
    // Garages stop here.
    when(kBC, only(kDemandC | kDemandF | kDemandH | kDemandL, R("FIRST_COAST_LINE_WANT_ID", "Первая береговая линия:", refkind::Requirement))),
    when(kBC, only(kDemandC, R("SEASCAPE_WANT_ID", "Вид на море:", refkind::Requirement))),
    when(kFull, only(kDemandC | kDemandF | kDemandH, F("AVAILABLE_STEP_STR", "Шаговая доступность не более:"))),
    when(kFull, only(kDemandC | kDemandF | kDemandH, F("AVAILABLE_BUS_TO_METRO", "Транспортом до метро не более:", "мин."))),
    when(kFull, only(kDemandL, F("AVAILABLE_BUS", "От остановки не более:", "мин."))),
    when(kFull, only(kDemandC, R("ZONE_IDS", "Территориальная зона:", refkind::Zone))),
    when(kBC, only(kDemandC | kDemandF | kDemandH | kDemandL, F("AVAILABLE_RESORT_STR", "Шаговая доступность:"))),
    when(kBC, only(kDemandC | kDemandF | kDemandH | kDemandL, F("AVAILABLE_CAR_RESORT_STR", "Транспортная доступность (на автомобиле):"))),
};

// Expanded for the "DealItems" key.
const TCardLine kDealLines[] = {
    R("PAYMENT_SOURCE_IDS", "Источник оплаты:", refkind::PaymentSource),
    F("DEAL_DEADLINE_STR", "Сроки сделки:"),
};

// Expanded for the "FileItems" key.
const TCardLine kFileLines[] = {
    when(clwNotPdf, K("FilesLine")),
    when(clwNotPdf, K("WebLinksLine")),
};

// The end of every demand kind's list but the commercial one.
const TCardLine kDemandTail[] = {
    when(kScreen, K("DealItems")), when(kScreen, K("SellerAgentShare")), when(kScreen, K("AgreementItems")),
    K("FileItems"),                K("ClosingLines"),
};

// --- The kinds ---

const TCardLine kDemandCommerceLines[] = {
    F("HEADER_STR"),
    when(kScreen, F("DT_STR")),
    big(F("LOCATION_STR")),
    inl(R("METRO_IDS", "Метро:", RefKind::Metro)),
    inl(F("SQUARE_HOUSE_STR", "Площадь помещений", "кв.м.")),
    inl(F("SQUARE_GROUND_STR", "Площадь земельного участка:")),
    big(F("PRICE_STR")),
    big(F("RENT_STR")),
    F("PURPOSE_STR", "Назначение:"),
    R("GROUND_CATEGORY_IDS", "Категория земельного участка:", refkind::LandCategory),
    R("GROUND_PURPOSE_IDS", "Функциональное назначение земельного участка:", refkind::PermittedUse),
    F("GROUND_USE_ALLOW", "Разрешенный вид использования земельного участка:"),
    F("USE_PLAN", "Предполагаемое использование объекта:"),
    F("CLASS_STR", "Класс объекта:"),
    K("LocationItems"),
    F("HEIGHT_STR", "Высота помещений:"),
    F("GATE_COUNT", "Количество ворот не менее:"),
    F("GATE_SIZE_STR", "Максимальный размер ворот не менее:"),
    F("DOOR_COUNT", "Количество входов:"),
    F("LOAD_WINDOW_COUNT", "Количество загрузочных окон:"),
    F("OBJECT_FLOOR_STR", "Этаж:"),
    F("PLACING_FEATURES_STR", "Особенности размещения:"),
    F("PHONE_COUNT", "Телефонных линий не менее:"),
    R("INTERNET_WANT_ID", "Интернет:", refkind::Requirement),
    F("ELECTRO_STR", "Электроснабжение:"),
    F("HEAT_STR", "Теплоснабжение:"),
    F("WATER_STR", "Водоснабжение:"),
    F("SEWERAGE_STR", "Канализация:"),
    F("GAS_STR", "Газоснабжение:"),
    F("PILLAR_STEP", "Минимальный шаг колонн:", "м"),
    R("PAUL_COATING_IDS", "Покрытие полов:", refkind::FloorCovering),
    F("PAUL_BIAS", "Уклон полов:"),
    F("PAUL_LOADING", "Нагрузка на пол не менее:", "кг/кв.м."),
    R("STATE_ID", "Состояние не менее чем:", refkind::Condition),
    F("REFRIGERATOR_STR", "Холодильное оборудование:"),
    F("CARGO_EQUIPMENT_STR", "Грузоподъемные устройства:"),
    R("TOILET_WANT_ID", "Санузел:", refkind::Requirement),
    R("REALROAD_WANT_ID", "Ж/д пути, тупик:", refkind::Requirement),
    F("REALROAD_LENGTH", "Протяженность ж/д путей:", "м"),
    F("REALROAD_LOAD_LENGTH", "Фронт выгрузки:", "м"),
    R("PANDUS_WANT_ID", "Пандус:", refkind::Requirement),
    R("ROAD_ID", "Подъезд, разворот автотрансп.:", refkind::AccessRoad),
    R("PARKING_IDS", "Парковка:", refkind::Parking),
    R("TRANSPORT_STREAM_ID", "Интенсивность трансп. потока:", refkind::Traffic),
    R("PEOPLE_STREAM_ID", "Интенсивность пешех. потока:", refkind::Traffic),
    F("PRICE_RECOMEND_STR", "Рекомендуемая цена:"),
    F("RENT_RECOMEND_STR", "Рекомендуемая арендная ставка:"),
    // No formatter: a column of the name when the table has one.
    F("NDS_STR", "НДС:"),
    F("PAY_FORM_STR", "Форма расчета:"),
    F("CASH_PART", "Доля наличными:"),
    when(kScreen, F("COMMISSION_STR", "Комиссия агентства:")),
    when(kScreen, F("PLAN_PROFIT_STR", "Прогнозный доход агентства:")),
    when(kScreen, K("DealItems")),
    when(kScreen, K("SellerAgentShare")),
    when(kScreen, F("INTERMEDIARY_NAME", "Посредник:")),
    when(kScreen, R("INT_CONDITIONS_ID", "Условия работы:", refkind::IntermediaryTerms)),
    when(kScreen, O("INT_DOG_FILES", "IntFiles", "Файлы договора:")),
    when(kScreen, F("COMMISSION_INT_STR", "Комиссия посредника:")),
    when(kScreen, F("INT_NOTE", "Комментарий:")),
    when(kScreen, K("AgreementItems")),
    when(kScreen, F("DEAL_STR", "Вид сделки:")),
    K("FileItems"),
    K("ClosingLines"),
};

// The flat, house, garage and land tables all end with the "DemandTail" key. The commercial table
// instead spells out the same keys itself, because its intermediary lines and DEAL_STR must sit
// between SellerAgentShare, AgreementItems and FileItems.
const TCardLine kDemandFlatLines[] = {
    F("HEADER_STR"),
    when(kScreen, F("DT_STR")),
    big(F("ROOM_COUNT_STR", "", "комн.")),
    B("IN_COMMUNAL", "", "Только комнаты в коммуналке"),
    B("NOT_IN_COMMUNAL", "", "Кроме комнат в коммуналках"),
    big(F("LOCATION_STR")),
    inl(R("METRO_IDS", "Метро:", RefKind::Metro)),
    inl(F("SQUARE_HOUSE_STR", "Площадь общая:", "кв.м.")),
    inl(bc("Комнат:", F("SQUARE_LIVING_STR", "Жилая:", "кв.м."))),
    inl(bc("Гостиной:", F("SQUARE_KITCHEN_STR", "Кухни:", "кв.м."))),
    inl(F("FLOOR_STR", "Этаж:")),
    inl(F("BUILDING_FLOOR_STR", "Этажность здания:")),
    big(F("PRICE_FULL_STR")),
    big(F("RENT_FULL_STR")),
    F("DELIVERY_STR", "Срок сдачи не позднее:"),
    B("TOGETHER", "", "Рассматривать варианты совместной продажи нескольких квартир на одной площадке"),
    when(kBC, F("SLEEPS_STR", "Число спальных мест:")),
    K("LocationItems"),
    R("FLAT_TYPE_IDS", "Тип квартиры:", refkind::FlatType),
    R("PLANNING_IDS", "Планировка:", refkind::Layout),
    R("BUILDING_MATERIAL_IDS", "Материал строения:", refkind::HouseMaterial),
    F("HEIGHT_STR", "Высота потолков:"),
    R("BALCONY_WANT_ID", "Балкон/Лоджия:", refkind::Requirement),
    R("PHONE_WANT_ID", "Телефон:", refkind::Requirement),
    R("STOVE_IDS", "Кухонная плита:", refkind::Stove),
    R("CABLE_TV_WANT_ID", "Кабельное ТВ:", refkind::Requirement),
    R("SATELLITE_TV_WANT_ID", "Спутниковое ТВ:", refkind::Requirement),
    R("INTERNET_WANT_ID", "Интернет:", refkind::Requirement),
    R("DOOR_PHONE_WANT_ID", "Домофон:", refkind::Requirement),
    R("GAS_WANT_ID", "Газопровод:", refkind::Requirement),
    R("SIGNALIZING_WANT_ID", "Охранная сигнализация:", refkind::Requirement),
    R("FIRE_PREVENTION_WANT_ID", "Противопожарная сигнализация:", refkind::Requirement),
    R("STATE_ID", "Состояние не менее чем:", refkind::Condition),
    when(kBC, R("SEASCAPE_WANT_ID", "Вид на море:", refkind::Requirement)),
    R("WITH_FURNITURE_WANT_ID", "Наличие мебели:", refkind::Requirement),
    R("LIFT_CARGO_WANT_ID", "Грузовой лифт:", refkind::Requirement),
    R("PARKING_IDS", "Парковка:", refkind::LivingParking),
    R("SALE_WITH_PARKING_WANT_ID", "Квартира совместно с гаражом или паркоместом:", refkind::Requirement),
    K("DemandTail"),
};

// Unlike the flat card, the house card shows ROOM_COUNT_STR as a plain line in the body rather
// than as a big line next to the header.
const TCardLine kDemandHouseLines[] = {
    F("HEADER_STR"),
    when(kScreen, F("DT_STR")),
    big(F("LOCATION_STR")),
    inl(R("METRO_IDS", "Метро:", RefKind::Metro)),
    inl(F("SQUARE_HOUSE_STR", "Площадь общая:", "кв.м.")),
    inl(bc("Комнат:", F("SQUARE_LIVING_STR", "Жилая:", "кв.м."))),
    // No formatter: a column of the name when the table has one.
    inl(bc("Гостиной:", F("SQUARE_KITCHEN_STR", "Кухни:", "кв.м."))),
    inl(F("SQUARE_GROUND_STR", "Площадь земельного участка")),
    big(F("PRICE_FULL_STR")),
    big(F("RENT_FULL_STR")),
    K("LocationItems"),
    bc("Число спален:", F("ROOM_COUNT_STR", "Число комнат:")),
    when(kBC, F("SLEEPS_STR", "Число спальных мест:")),
    R("BATH_HOUSE_WANT_ID", "Баня:", refkind::Requirement),
    R("SWIMMING_POOL_WANT_ID", "Бассейн:", refkind::Requirement),
    R("GARAGE_WANT_ID", "Гараж:", refkind::Requirement),
    F("CAR_PARK_COUNT", "Количество мест под автомобили не менее:"),
    R("TERRACE_WANT_ID", "Наличие террасы:", refkind::Requirement),
    R("PHONE_WANT_ID", "Телефон:", refkind::Requirement),
    R("STOVE_IDS", "Кухонная плита:", refkind::Stove),
    R("CABLE_TV_WANT_ID", "Кабельное ТВ:", refkind::Requirement),
    R("SATELLITE_TV_WANT_ID", "Спутниковое ТВ:", refkind::Requirement),
    R("INTERNET_WANT_ID", "Интернет:", refkind::Requirement),
    R("GAS_WANT_ID", "Газопровод:", refkind::Requirement),
    R("SIGNALIZING_WANT_ID", "Охранная сигнализация:", refkind::Requirement),
    R("FIRE_PREVENTION_WANT_ID", "Противопожарная сигнализация:", refkind::Requirement),
    R("TOILET_WANT_ID", "Санузел в доме:", refkind::Requirement),
    F("ELECTRO_STR", "Электроснабжение:"),
    R("HEAT_IDS", "Теплоснабжение:", refkind::HouseHeating),
    R("WATER_IDS", "Водоснабжение:", refkind::Water),
    R("SEWERAGE_IDS", "Канализация:", refkind::HouseSewerage),
    R("STATE_ID", "Состояние:", refkind::Condition),
    when(kBC, R("SEASCAPE_WANT_ID", "Вид на море:", refkind::Requirement)),
    K("DemandTail"),
};

// The garage card shows SQUARE directly, with no formatter of its own in the garage text table.
const TCardLine kDemandGarageLines[] = {
    F("HEADER_STR"),
    when(kScreen, F("DT_STR")),
    big(F("LOCATION_STR")),
    inl(R("METRO_IDS", "Метро:", RefKind::Metro)),
    inl(prefixed("от", F("SQUARE", "Площадь:", "кв.м."))),
    big(F("PRICE_FULL_STR")),
    big(F("RENT_FULL_STR")),
    R("GARAGE_TYPE_IDS", "Вид гаража:", refkind::GarageType),
    R("PLACING_TYPE_IDS", "Вид размещения:", refkind::GaragePlacement),
    K("LocationItems"),
    F("SIZE_STR", "Размеры, не менее (д/ш/в):"),
    F("GATE_SIZE_STR", "Размер ворот не менее:"),
    F("CAR_COUNT_STR", "Количество машиномест:"),
    R("CELLAR_WANT_ID", "Погреб:", refkind::Requirement),
    R("REPAIR_PIT_WANT_ID", "Индивидуальная смотровая яма:", refkind::Requirement),
    F("ELECTRO_STR", "Электроснабжение:"),
    R("HEAT_WANT_ID", "Теплоснабжение:", refkind::Requirement),
    R("VENTILATION_WANT_ID", "Вентиляция:", refkind::Requirement),
    R("SIGNALIZING_WANT_ID", "Охранная сигнализация:", refkind::Requirement),
    R("VIDEO_TRACKING_WANT_ID", "Видеонаблюдение:", refkind::Requirement),
    R("FIRE_SIGNALIZING_WANT_ID", "Противопожарная сигнализация:", refkind::Requirement),
    R("FIRE_PREVENTION_WANT_ID", "Система пожаротушения:", refkind::Requirement),
    R("STATE_ID", "Состояние не менее чем:", refkind::Condition),
    R("TERRITORY_SECURITY_WANT_ID", "Охрана территории:", refkind::Requirement),
    R("PUBLIC_REPAIR_PIT_WANT_ID", "Общая смотровая яма:", refkind::Requirement),
    R("AUTO_SERVICE_WANT_ID", "Автосервис в кооперативе:", refkind::Requirement),
    R("AUTO_WASHING_WANT_ID", "Автомойка в кооперативе:", refkind::Requirement),
    K("DemandTail"),
};

// The land card shows only the ground area. Its SERVICE_BUILDING_STR has a land-specific
// formatter, while ELECTRO_STR shares the demand formatter.
const TCardLine kDemandLandLines[] = {
    F("HEADER_STR"),
    when(kScreen, F("DT_STR")),
    big(F("LOCATION_STR")),
    inl(R("METRO_IDS", "Метро:", RefKind::Metro)),
    inl(F("SQUARE_GROUND_STR", "Площадь участка:")),
    big(F("PRICE_FULL_STR")),
    big(F("RENT_FULL_STR")),
    K("LocationItems"),
    R("LIVING_BUILDING_IDS", "Жилые постройки:", refkind::PlotBuilding),
    R("HEAT_WANT_ID", "Отопление:", refkind::Requirement),
    R("STATE_ID", "Состояние не менее чем:", refkind::Condition),
    F("SERVICE_BUILDING_STR", "Хозяйственные постройки:"),
    F("ELECTRO_STR", "Электроснабжение:"),
    R("WATER_WANT_ID", "Водоснабжение:", refkind::Requirement),
    when(kBC, R("SEASCAPE_WANT_ID", "Вид на море:", refkind::Requirement)),
    F("REMOTE_HIGHWAY", "Удаленность участка от автотрассы не более:", "м"),
    R("ROAD_COVERING_IDS", "Покрытие подъездной дороги:", refkind::RoadSurface),
    R("ROAD_WINTER_WANT_ID", "Возможность проезда зимой:", refkind::Requirement),
    R("SETTLEMENT_TYPE_IDS", "Вид территории поселения:", refkind::SettlementType),
    K("DemandTail"),
};

// The one id of a "|"-list, 0 for an empty list or more than one id.
qint64 singleId(const QString& ids) {
    // Surrounding blanks are ignored, so " 17 " gives 17.
    const QString text = ids.trimmed();
    // A "|" anywhere means a list, even a one-id list such as "17|", so the result is 0 and the
    // caller treats it as "no single place". For example, "17|18" gives 0.
    if (text.isEmpty() || text.contains(u'|'))
        return 0;
    // Text that is not a number, such as "abc", also gives 0 instead of a failure.
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok ? id : 0;
}

} // namespace

// --- TCardFormEstateDemand -----------------------------------------------------------------------

TCardFormEstateDemand::TCardFormEstateDemand(TFormManager* manager, QWidget* owner, bool forPdf, qint64 objectId,
                                             DataClass dataClass, const TCardDataMaker& makeData)
    : TCardFormEstate(manager, owner, forPdf, objectId, dataClass, makeData) {
    // No picture grid: the tree takes the whole window, its value column the rest of it.
    Tree()->setColumnWidth(1, int(std::lround(502 * ScaleFactor())));
    // The window size is scaled by the same factor as the column width, so the tree keeps its
    // proportions on high-DPI screens.
    resize(int(std::lround(704 * ScaleFactor())), int(std::lround(569 * ScaleFactor())));
    SetWindowSizeKey(QStringLiteral("CARD_DEMAND"));
}

// Defined here rather than in the header because the header only forward-declares TCardMapObject,
// and std::unique_ptr needs the complete type where the destructor is generated.
TCardFormEstateDemand::~TCardFormEstateDemand() = default;

void TCardFormEstateDemand::SetSelectSql() {
    // The table name is substituted into the FROM clause and into the name of the GET_<table>_NOTE
    // procedure, so each data class needs both a table and a matching procedure.
    const QString t = DataClassToTableName(GetDataClass());
    // Every join is a LEFT JOIN, so the record row still comes back when it has no note, comment,
    // mark or view count. The "ON 1=1" attaches each procedure's output to the single record row.
    // :ID, :DBUSER_ID and :DATA_CLASS are bound before the query runs, not here.
    DataSet()->setSql(QStringLiteral("SELECT m.*, n.note_str, n.location_str, cmnt.have have_comment, u.LOCAL_ACCESS, "
                                     "om.MARK_COLOR, ovc.total_count FROM ") +
                      t + QStringLiteral(" m ") + QStringLiteral("LEFT JOIN GET_") + t +
                      QStringLiteral("_NOTE(m.id, :DBUSER_ID) n ON 1=1 "
                                     "LEFT JOIN HAVE_OBJECT_COMMENT(:DATA_CLASS, m.id) cmnt ON 1=1 "
                                     "LEFT JOIN DBUSER u ON u.ID=m.AGENT_ID "
                                     "LEFT JOIN V_OBJECT_MARK om ON om.DBUSER_ID=:DBUSER_ID and "
                                     "om.DATA_CLASS=:DATA_CLASS and om.OBJECT_ID=m.ID "
                                     "LEFT JOIN OBJECT_VIEW_COUNT ovc ON ovc.data_class=:DATA_CLASS and "
                                     "ovc.object_id=m.id "
                                     "WHERE m.ID = :ID"));
}

// The zoom narrows with the precision of the place. A single locality gives 12 and a city gives
// 10; otherwise the view is the region's, at 7. A list of several localities counts as none, so a
// demand with CITY_ID set and "3|5" in LOCATION_IDS gets 10.
int TCardFormEstateDemand::GetMapZoom() const {
    if (singleId(textField(QStringLiteral("LOCATION_IDS"))) != 0)
        return 12;
    if (intField(QStringLiteral("CITY_ID")) != 0)
        return 10;
    return 7;
}

QString TCardFormEstateDemand::GetMapLocationText() const {
    // The address books keep their entries by region; a lookup falls back to the general book.
    const qint64 region = intField(QStringLiteral("REGION_ID"));
    // The region id serves as the key of the subregion, city and locality books; the region name
    // itself is looked up with key 0.
    const int key = int(region);
    QString text = GetRefName(0, RefKind::Regions, region);
    // Empty names are skipped, so no stray ", " appears. If the region name is empty, the first
    // name that is found starts the text.
    auto join = [&text](const QString& part) {
        if (part.isEmpty())
            return;
        text = text.isEmpty() ? part : text + QStringLiteral(", ") + part;
    };
    // A subregion is added only when exactly one is chosen.
    if (const qint64 subregion = singleId(textField(QStringLiteral("SUBREGION_IDS"))))
        join(GetRefName(key, RefKind::Subregions, subregion));
    // A city takes precedence over a locality: with both CITY_ID and a single LOCATION_IDS, only
    // the city is added, giving for example "Region, Subregion, City".
    if (const qint64 city = intField(QStringLiteral("CITY_ID")))
        join(GetRefName(key, RefKind::Cities, city));
    else if (const qint64 locality = singleId(textField(QStringLiteral("LOCATION_IDS"))))
        join(GetRefName(key, RefKind::Localities, locality));
    return text;
}

void TCardFormEstateDemand::AddMapItems() {
    TCardData& data = *CardData();
    // Reset first so that, after a rebuild where the area is missing or hidden, MapItem() returns
    // null instead of the previous map.
    m_map = nullptr;
    // A level that hides GEO_COORDINATES leaves GeoText empty, and the method then adds no map
    // line at all.
    GeoText = data.IsFieldVisible(QStringLiteral("GEO_COORDINATES"))
                  ? textField(QStringLiteral("GEO_COORDINATES")).trimmed()
                  : QString();
    if (GeoText.isEmpty())
        return;
    MapZoom = quint8(GetMapZoom());
    // The same 2 is passed when the area is parsed in ShowAreaOnMap.
    auto map = std::make_unique<TCardMapObject>(GetDataClass(), MapZoom, QString(), GeoText, 2, GetObjectId());
    if (DocumentMode()) {
        // In document mode the new map is moved into AddDocumentMap, and m_map keeps only the raw
        // pointer it returns.
        m_map = AddDocumentMap(std::move(map));
        return;
    }
    // No strip shows the picture: it is fetched at once, in the background, for the documents.
    if (!m_mapOnScreen || m_mapOnScreen->GeoText != GeoText || m_mapOnScreen->Zoom != MapZoom) {
        m_mapOnScreen = std::move(map);
        // The strip flag is set before Load so that the loading sees it.
        m_mapOnScreen->InStrip = true;
        m_mapOnScreen->Load();
    }
    m_map = m_mapOnScreen.get();
    // Computed only on screen, since only the screen line can open the map.
    MapLocationText = GetMapLocationText();
    // The line's click handler captures this form, so the line must not outlive the form. A click
    // opens the area using the fields set above.
    data.AddField(QStringLiteral("SHOW_ON_MAP"), QStringLiteral(" "), [this](QTreeView*) { ShowAreaOnMap(); }, {}, {},
                  true);
}

void TCardFormEstateDemand::ShowAreaOnMap() {
    // Reads GeoText, MapZoom and MapLocationText as the last AddMapItems left them.
    TMapRequest request;
    request.Owner = this;
    request.Caption = QStringLiteral("Область на карте");
    request.Location = MapLocationText;
    // An area that does not parse opens the map without objects.
    request.GeoText = ParseGeoText(GeoText, 2) ? GeoText : QString();
    // The same mode 2 that the map object and ParseGeoText use for the area.
    request.Mode = 2;
    request.Zoom = MapZoom;
    TCardFormEstateObject::ShowMap(request);
}

void TCardFormEstateDemand::AddLocationItems() {
    BuildLines(kDemandLocationLines);
}

void TCardFormEstateDemand::AddDealItems() {
    BuildLines(kDealLines);
}

void TCardFormEstateDemand::AddSellerAgentShare() {
    AddCommissionLine(QStringLiteral("Доля агента продавца:"));
}

void TCardFormEstateDemand::AddAgreementItems() {
    AddAgreementLines();
}

void TCardFormEstateDemand::AddFileItems() {
    BuildLines(kFileLines);
}

void TCardFormEstateDemand::RunLineBlock(const QString& key) {
    // Keys not listed here go on to TCardFormEstate::RunLineBlock, which handles keys such as
    // "ClosingLines". The tables expanded here may themselves contain keys, which come back
    // through this method.
    if (key == QLatin1String("MapItems"))
        AddMapItems();
    else if (key == QLatin1String("LocationItems"))
        AddLocationItems();
    else if (key == QLatin1String("DealItems"))
        AddDealItems();
    else if (key == QLatin1String("SellerAgentShare"))
        AddSellerAgentShare();
    else if (key == QLatin1String("AgreementItems"))
        AddAgreementItems();
    else if (key == QLatin1String("FileItems"))
        AddFileItems();
    else if (key == QLatin1String("DemandTail"))
        BuildLines(kDemandTail);
    else
        TCardFormEstate::RunLineBlock(key);
}

void TCardFormEstateDemand::GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) {
    // Names formatted the same way on every demand kind. The tables are static, so each is built
    // once, on the first call.
    static const TKindText texts[] = {
        {"BUILDING_NUM_STR", GetBuildingNumFieldStr},
        {"HEIGHT_STR", GetHeightStr},
        {"DEAL_DEADLINE_STR", GetDealDeadlineStr},
    };
    // KindTableText reports whether the name was in the table. Only unmatched names fall through
    // to the estate base.
    if (!KindTableText(dataSet, fieldName, text, texts))
        TCardFormEstate::GetFieldText(dataSet, fieldName, text);
}

// Shared by every kind's GetFieldText override, which supplies its display name, its demand-type
// formatter and its own table.
void TCardFormEstateDemand::KindFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text,
                                          const char* kind, QString (*demandType)(const TFieldRow& row),
                                          std::span<const TKindText> texts) {
    if (fieldName == QLatin1String("HEADER_STR")) {
        // For example, a flat demand gives "Заявка " + its code + ", Квартира, " + the flat demand
        // type. SafeFieldText wraps the type formatter.
        text = QStringLiteral("Заявка ") + RecordCode(dataSet) + QStringLiteral(", ") + QString::fromUtf8(kind) +
               QStringLiteral(", ") + SafeFieldText(demandType, dataSet);
        return;
    }
    // The call below is qualified on purpose. The kinds' GetFieldText overrides call this method,
    // so a virtual call here would come back into the override and recurse without end.
    if (!KindTableText(dataSet, fieldName, text, texts))
        TCardFormEstateDemand::GetFieldText(dataSet, fieldName, text);
}

// --- The kinds -----------------------------------------------------------------------------------

void TfmCardCommerceDemand::BuildItems() {
    BuildLines(kDemandCommerceLines);
}

// "IntFiles" is the detail key the commercial table gives to INT_DOG_FILES. Every other key goes
// to the base.
std::unique_ptr<TCardItemObject> TfmCardCommerceDemand::MakeDetailObject(const QString& key) {
    if (key == QLatin1String("IntFiles"))
        return std::make_unique<TCardObjectFileObject>(&DataSet()->transaction(), 3, GetObjectId(), GetDataClass());
    return TCardFormEstateDemand::MakeDetailObject(key);
}

// The kind's names are matched first, then the demand-wide names (BUILDING_NUM_STR, HEIGHT_STR,
// DEAL_DEADLINE_STR), then the estate base.
void TfmCardCommerceDemand::GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) {
    static const TKindText texts[] = {
        {"SQUARE_HOUSE_STR", GetCommerceDemandSquareHouseStr},
        {"SQUARE_GROUND_STR", GetDemandSquareGroundStr},
        {"PRICE_STR", GetCommerceDemandPriceStr},
        {"RENT_STR", GetCommerceDemandRentStr},
        {"PURPOSE_STR", GetCommerceDemandPurposeStr},
        {"CLASS_STR", GetCommerceDemandClassStr},
        {"GATE_SIZE_STR", GetGateSizeStr},
        {"OBJECT_FLOOR_STR", GetCommerceDemandObjectFloorStr},
        {"PLACING_FEATURES_STR", GetCommerceDemandPlacingFeaturesStr},
        {"ELECTRO_STR", GetDemandElectroStr},
        {"HEAT_STR", GetCommerceDemandHeatStr},
        {"WATER_STR", GetCommerceDemandWaterStr},
        {"SEWERAGE_STR", GetSewerageStr},
        {"GAS_STR", GetGasStr},
        {"REFRIGERATOR_STR", GetCommerceDemandRefrigeratorStr},
        {"CARGO_EQUIPMENT_STR", GetCargoEquipmentStr},
        {"PRICE_RECOMEND_STR", GetCommerceDemandPriceRecomendStr},
        {"RENT_RECOMEND_STR", GetCommerceDemandRentRecomendStr},
        {"COMMISSION_STR", GetCommissionStr},
        {"PLAN_PROFIT_STR", GetPlanProfitStr},
        {"COMMISSION_INT_STR", GetCommissionIntStr},
        {"DEAL_STR", GetDealStr},
    };
    // The Russian kind name becomes the second part of HEADER_STR.
    KindFieldText(dataSet, fieldName, text, "Коммерческая недвижимость", GetCommerceDemandTypeStr, texts);
}

void TfmCardFlatDemand::BuildItems() {
    BuildLines(kDemandFlatLines);
}

void TfmCardFlatDemand::GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) {
    // ROOM_COUNT_STR gets the flat's room-choice formatter. The house table uses a room-count
    // formatter for the same name.
    static const TKindText texts[] = {
        {"ROOM_COUNT_STR", GetFlatDemandRoomChoiceStr},
        {"SQUARE_HOUSE_STR", GetDemandSquareHouseStr},
        {"SQUARE_LIVING_STR", GetDemandSquareLivingStr},
        {"SQUARE_KITCHEN_STR", GetDemandSquareKitchenStr},
        {"FLOOR_STR", GetFlatDemandFloorStr},
        {"BUILDING_FLOOR_STR", GetFlatDemandBuildingFloorStr},
        {"PRICE_FULL_STR", GetDemandPriceFullStr},
        {"RENT_FULL_STR", GetLivingDemandRentFullStr},
        {"DELIVERY_STR", GetDeliveryStr},
        {"SLEEPS_STR", GetSleepsStr},
    };
    KindFieldText(dataSet, fieldName, text, "Квартира", GetFlatDemandTypeStr, texts);
}

void TfmCardHouseDemand::BuildItems() {
    BuildLines(kDemandHouseLines);
}

void TfmCardHouseDemand::GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) {
    // Residential rent: the house card uses GetLivingDemandRentFullStr, like the flat card, while
    // the garage and land cards use GetDemandRentFullStr.
    static const TKindText texts[] = {
        {"SQUARE_HOUSE_STR", GetDemandSquareHouseStr},
        {"SQUARE_LIVING_STR", GetDemandSquareLivingStr},
        {"SQUARE_GROUND_STR", GetDemandSquareGroundStr},
        {"PRICE_FULL_STR", GetDemandPriceFullStr},
        {"RENT_FULL_STR", GetLivingDemandRentFullStr},
        {"ROOM_COUNT_STR", GetHouseDemandRoomCountStr},
        {"SLEEPS_STR", GetSleepsStr},
        {"ELECTRO_STR", GetDemandElectroStr},
    };
    KindFieldText(dataSet, fieldName, text, "Дом, коттедж", GetHouseDemandTypeStr, texts);
}

void TfmCardGarageDemand::BuildItems() {
    BuildLines(kDemandGarageLines);
}

void TfmCardGarageDemand::GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) {
    // GATE_SIZE_STR shares the commercial formatter, and ELECTRO_STR shares the formatter used by
    // every kind except flats.
    static const TKindText texts[] = {
        {"PRICE_FULL_STR", GetDemandPriceFullStr}, {"RENT_FULL_STR", GetDemandRentFullStr},
        {"SIZE_STR", GetSizeStr},                  {"GATE_SIZE_STR", GetGateSizeStr},
        {"CAR_COUNT_STR", GetCarCountStr},         {"ELECTRO_STR", GetDemandElectroStr},
    };
    KindFieldText(dataSet, fieldName, text, "Гараж, парковка", GetGarageDemandTypeStr, texts);
}

void TfmCardLandDemand::BuildItems() {
    BuildLines(kDemandLandLines);
}

void TfmCardLandDemand::GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) {
    static const TKindText texts[] = {
        {"SQUARE_GROUND_STR", GetDemandSquareGroundStr},
        {"PRICE_FULL_STR", GetDemandPriceFullStr},
        {"RENT_FULL_STR", GetDemandRentFullStr},
        {"SERVICE_BUILDING_STR", GetLandDemandServiceBuildingStr},
        {"ELECTRO_STR", GetDemandElectroStr},
    };
    KindFieldText(dataSet, fieldName, text, "Земля, дача", GetLandDemandTypeStr, texts);
}

// The factory creates cards from these strings, so each string must stay identical to the name the
// card is requested under.
void RegisterDemandCards() {
    TCardFormFactory::RegisterForm(QStringLiteral("TfmCardCommerceDemand"), CardFormCreator<TfmCardCommerceDemand>());
    TCardFormFactory::RegisterForm(QStringLiteral("TfmCardFlatDemand"), CardFormCreator<TfmCardFlatDemand>());
    TCardFormFactory::RegisterForm(QStringLiteral("TfmCardHouseDemand"), CardFormCreator<TfmCardHouseDemand>());
    TCardFormFactory::RegisterForm(QStringLiteral("TfmCardGarageDemand"), CardFormCreator<TfmCardGarageDemand>());
    TCardFormFactory::RegisterForm(QStringLiteral("TfmCardLandDemand"), CardFormCreator<TfmCardLandDemand>());
}
