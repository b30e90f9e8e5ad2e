/*
 * Builds the screen and document cards of the five offer kinds (commercial, flat, house, garage
 * and land) from tables of line descriptions, and registers their forms with the card factory.
 * Each kind's BuildItems passes its table to BuildLines; keyed block lines come back through
 * RunLineBlock, which expands the shared tables or builds the map, and object lines come back
 * through MakeDetailObject. A field text is looked up in a fixed order: HEADER_STR first, then the
 * kind's table, then offerBaseTexts, then the estate base. The form shares its map object and
 * picture grid with the photo strip, so the strip must be released before the map.
 */
#include "cards/CardOffer.h"

#include "cards/CardDataObject.h"
#include "cards/CardFormFactory.h"
#include "cards/CardMap.h"
#include "cards/CardPhoto.h"
#include "cards/PhotoStrip.h"
#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/ReferenceIds.h"
#include "core/base/TextUtils.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldRow.h"
#include "core/fieldtexts/FieldTexts.h"
#include "firebird/DataSet.h"
#include "firebird/Query.h"
#include "framework/itemlist/WebLink.h"
#include "framework/list/ToolbarItems.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The kinds a line is for.
constexpr quint32 kOfferC = CardKind(DC_COMMERCE);
// The kind values are combined with | into the masks that only() takes, so one line description
// can serve several kinds, as in kOfferC | kOfferF | kOfferH.
constexpr quint32 kOfferF = CardKind(DC_FLAT);
constexpr quint32 kOfferH = CardKind(DC_HOUSE);
constexpr quint32 kOfferG = CardKind(DC_GARAGE);
constexpr quint32 kOfferL = CardKind(DC_LAND);

using namespace CardRows;

// --- The blocks of the offer base ---

const TCardLine kOfferLocationLines[] = {
    K("MapItems"),
    when(kFull, only(kOfferF, F("FLAT_NUM_STR", "Номер квартиры:"))),
    when(kFull, R("MICRO_DISTRICT_ID", "Микрорайон:", RefKind::MicroDistricts)),
    when(kFull, R("LIVE_COMPLEX_ID", "Жилой комплекс:", RefKind::LiveComplexes)),
    when(kFull, only(kOfferC, R("TRADE_OFFICE_CENTER_ID", "Коммерческий комплекс:", RefKind::TradeOfficeCenters))),
    when(kFull, only(kOfferG, R("COOPERATIVE_ID", "Гаражный кооператив:", RefKind::GarageCooperatives))),
    when(kFull, only(kOfferL, R("COOPERATIVE_ID", "Дачный кооператив:", RefKind::LandCooperatives))),
    only(kOfferC, B("FIRST_LINE", "", "Первая линия")),
    F("REMOTENESS_FROM_CITY", "Удаленность от города:", "км"),
    // Garages stop here.
    when(kBC, only(kOfferC | kOfferF | kOfferH | kOfferL, B("FIRST_COAST_LINE", "", "Первая береговая линия"))),
    when(kBC, only(kOfferC, B("SEASCAPE", "", "Вид на море"))),
    when(kFull, only(kOfferC | kOfferF | kOfferH, F("AVAILABLE_STEP_STR", "Шаговая доступность:"))),
    when(kFull, only(kOfferC | kOfferF | kOfferH, F("AVAILABLE_BUS_TO_METRO", "Транспортом до метро:", "мин."))),
    when(kFull, only(kOfferL, F("AVAILABLE_BUS", "От остановки:", "мин."))),
    when(kFull, only(kOfferC, R("ZONE_ID", "Территориальная зона:", refkind::Zone))),
    when(kBC, only(kOfferC | kOfferF | kOfferH | kOfferL, F("AVAILABLE_RESORT_STR", "Шаговая доступность:"))),
    when(kBC, only(kOfferC | kOfferF | kOfferH | kOfferL, F("AVAILABLE_CAR_RESORT_STR", "Транспортная доступность (на автомобиле):"))),
};

// AddRentItems expands this table, and it is reached only through kOfferTail. So flat, house,
// garage and land cards get it, but the commercial card lists its own rent lines inline. The
// only() masks leave garages the four payment terms and the agent's commission, without the
// communal payment lines.
const TCardLine kRentLines[] = {
    F("RENT_PAY_PERIOD", "Период оплаты:", " мес."),
    F("RENT_TERM", "Минимальный срок аренды:", " мес."),
    F("RENT_DEPOSIT_STR", "Залог:"),
    F("RENT_PREPAY_MONTH", "Предоплата:", " мес."),
    only(kOfferF | kOfferH | kOfferL,
         R("RENT_COMMUNAL_PAYMENT_ID", "Коммунальные платежи (Отопление, кап.ремонт, вывоз мусора и др.):", refkind::UtilityPayments)),
    only(kOfferF | kOfferH | kOfferL, R("RENT_COMMUNAL_METERS_ID", "Оплата по счетчикам:", refkind::Meters)),
    only(kOfferF | kOfferH | kOfferL, F("RENT_COMMUNAL_AMOUNT_STR", "Сумма коммунальных платежей:")),
    F("COMMISSION_RENT_PROCENT", "Комиссия агента:", "%"),
};

// Only the "Auction" key inside kLawLines builds these lines, and RunLineBlock builds them only
// when the realization way is an auction or bidding. The three *_STR prices come from
// offerBaseTexts.
const TCardLine kAuctionLines[] = {
    F("AUCTION_INITIAL_PRICE_STR", "Начальная цена:"),
    F("AUCTION_ADVANCE_STR", "Сумма задатка:"),
    F("AUCTION_STEP_STR", "Шаг аукциона:"),
    F("AUCTION_TYPE", "Тип аукциона:"),
    F("AUCTION_DTTM", "Дата, время проведения:"),
    F("AUCTION_LOCATION", "Место проведения:"),
    F("AUCTION_FILING_START", "Дата начала подачи заявок:"),
    F("AUCTION_FILING_FINISH", "Дата окончания подачи заявок:"),
};

// OWNER_TYPE_ID, GROUND_STATE_ID and BURDEN_ID each appear twice, with disjoint masks that
// together cover all five kinds. The commercial card reads the commercial reference list and the
// other kinds read the general one, so each kind gets exactly one line per field. LAW_DOC_HAVE and
// LAW_DOC_NEED are the aliased columns of SetSelectSql.
const TCardLine kLawLines[] = {
    only(kOfferF, link(F("PROJECT_DECLARATION_LINK", "Ссылка на проектную декларацию:"))),
    R("REALIZATION_WAY_ID", "Способ реализации:", refkind::SaleMethod),
    K("Auction"),
    K("AgreementLines"),
    F("CADASTRAL_NUMBER", "Кадастровый номер:"),
    only(kOfferH, F("CADASTRAL_NUMBER_LAND", "Кадастровый номер земельного участка:")),
    only(kOfferL, F("CADASTRAL_NUMBER_HOUSE", "Кадастровый номер дома:")),
    only(kOfferC, F("DEAL_STR", "Вид сделки:")),
    only(kOfferC, R("OWNER_TYPE_ID", "Вид собственности на объект:", refkind::CommerceOwner)),
    only(kOfferF | kOfferH | kOfferG | kOfferL, R("OWNER_TYPE_ID", "Вид собственности на объект:", refkind::Owner)),
    only(kOfferF | kOfferH | kOfferL, F("OWNER_PART", "Доля в общей собственности:")),
    only(kOfferC, R("GROUND_STATE_ID", "Статус земельного участка:", refkind::CommerceLandStatus)),
    only(kOfferF | kOfferH | kOfferG | kOfferL, R("GROUND_STATE_ID", "Статус земельного участка:", refkind::LandStatus)),
    only(kOfferC, F("GROUND_USE_ALLOW", "Разрешенный вид использования земельного участка:")),
    only(kOfferC, F("GROUND_USE_FACT", "Фактическое использование земельного участка:")),
    only(kOfferH | kOfferG | kOfferL, F("GROUND_RENT_PERIOD", "Срок аренды:")),
    only(kOfferF, R("REPLANNING_ID", "Перепланировка:", refkind::Replanning)),
    only(kOfferH, R("RECONSTRUCTION_ID", "Реконструкция дома:", refkind::Reconstruction)),
    only(kOfferG, R("BUILDING_PERMISSION_ID", "Наличие разрешения на установку:", refkind::BuildingPermit)),
    only(kOfferL, R("LAND_CONTRACT_ID", "Подряд на участок:", refkind::LandAgreement)),
    only(kOfferL, F("USE_LIMITATION", "Ограничения в использовании:")),
    only(kOfferL, F("BUILDING_PERMISSION", "Разрешение на строительство:")),
    only(kOfferC, R("BURDEN_ID", "Наличие обременения:", refkind::CommerceEncumbrance)),
    only(kOfferF | kOfferH | kOfferG | kOfferL, R("BURDEN_ID", "Наличие обременения:", refkind::Encumbrance)),
    only(kOfferF | kOfferH | kOfferL, R("PENSIONER_REGISTER_ID", "Прописанные лица пенсионного возраста:", refkind::PensionerRegistration)),
    only(kOfferF | kOfferH, R("EXCHANGE_FOUND_ID", "Вариант обмена:", refkind::ExchangeReason)),
    prefixed("с ", F("OWNED_SINCE_DT", "Срок владения объектом:")),
    R("CADASTRAL_PASSPORT_ID", "Кадастровый паспорт:", refkind::CadastralPassport),
    R("CADASTRAL_PASSPORT_TYPE_ID", "Тип паспорта:", refkind::TypeOfPassport),
    R("TECHNICAL_PASSPORT_ID", "Технический паспорт:", refkind::TechnicalPassport),
    only(kOfferF | kOfferH | kOfferL, R("CHILD_OWNER_ID", "Несовершеннолетние собственники:", refkind::MinorOwners)),
    only(kOfferF | kOfferH | kOfferL, F("CHILD_OWNER_STR", "Возраст детей-собственников:")),
    only(kOfferF | kOfferH | kOfferL, F("CHILD_REGISTER_STR", "Возраст прописанных детей:")),
    only(kOfferF | kOfferH | kOfferL, R("GUARDIANSHIP_ORDER_ID", "Распоряжение органов опеки:", refkind::GuardianshipPermit)),
    F("LAW_DOC_HAVE", "Имеются документы на объект:"),
    F("LAW_DOC_NEED", "Подготовить и оформить:"),
    O("LAW_DOC_FILES", "LawFiles", "Файлы документов:"),
    F("LAW_DOCUMENTS", "Наличие прочих документов:"),
};

// MakeDetailObject turns the O() keys Photos, Plans and PrivatePhotos into photo objects with type
// codes 1, 2 and 4. These are the same codes GetPhotoTypes gives the strip for the same three
// fields. FilesLine and WebLinksLine are not handled here, so they fall through RunLineBlock to
// the estate base.
const TCardLine kMediaLines[] = {
    when(clwDocumentOnly, O("IMG_PHOTO", "Photos", "Фотосессия объекта")),
    F("VIDEO_WEBLINK", "Код вставки видеоролика или 3D-панорамы:"),
    when(clwDocumentOnly, O("IMG_PLAN", "Plans", "Планы помещений")),
    when(clwDocumentOnly, O("IMG_PRIVATE", "PrivatePhotos", "Фотографии (сл)")),
    when(clwNotPdf, K("FilesLine")),
    when(clwNotPdf, K("WebLinksLine")),
    F("OTHER_DOCUMENTS", "Наличие прочих документов:"),
};

// The end of every offer kind's list but the commercial one.
const TCardLine kOfferTail[] = {
    K("RentItems"), when(kScreen, K("BuyerAgentShare")), when(kScreen, K("LawItems")), K("MediaItems"),
    K("ClosingLines"),
};

// --- The kinds ---

const TCardLine kOfferCommerceLines[] = {
    F("HEADER_STR"),
    when(kScreen, F("DT_STR")),
    big(F("LOCATION_STR")),
    inl(R("METRO_ID", "Метро:", RefKind::Metro)),
    inl(F("SQUARE_HOUSE_STR", "Площадь помещений", "кв.м.")),
    inl(F("SQUARE_GROUND_STR", "Площадь земельного участка:")),
    big(F("PRICE_STR")),
    big(F("RENT_STR")),
    F("STATUS_STR", "Статус:"),
    F("BUSINESS_TYPE", "Вид бизнеса:"),
    F("PURPOSE_STR", "Назначение:"),
    R("GROUND_CATEGORY_ID", "Категория земельного участка:", refkind::LandCategory),
    R("GROUND_PURPOSE_IDS", "Функциональное назначение земельного участка:", refkind::PermittedUse),
    R("CLASS_ID", "Класс объекта:", refkind::ObjectClass),
    F("CURRENT_USE", "Текущее использование:"),
    F("DEMAND_WANT", "Желательные заявки:"),
    F("DEMAND_UNWANT", "Нежелательные заявки :"),
    K("LocationItems"),
    B("OFFER_PARTS", " ", "Предлагать частями"),
    F("HEIGHT_STR", "Высота помещений:"),
    F("GATE_COUNT", "Количество ворот:"),
    F("GATE_SIZE_STR", "Максимальный размер ворот:"),
    F("DOOR_COUNT", "Количество входов:"),
    F("LOAD_WINDOW_COUNT", "Количество загрузочных окон:"),
    F("OBJECT_FLOOR_STR", "Этаж объекта:"),
    F("BUILDING_FLOOR_STR", "Этажность здания:"),
    F("PLACING_FEATURES_STR", "Особенности размещения:"),
    R("PHONE_ID", "Телефон:", refkind::CommercePhone),
    F("PHONE_COUNT", "Телефонных линий:"),
    F("INTERNET_COUNT", "Интернет-провайдеров:"),
    F("ELECTRO_STR", "Электроснабжение:"),
    F("HEAT_STR", "Теплоснабжение:"),
    F("WATER_STR", "Водоснабжение:"),
    R("SEWERAGE_ID", "Канализация:", refkind::Sewerage),
    R("VENTILATION_ID", "Вентиляция:", refkind::Ventilation),
    R("GAS_ID", "Газоснабжение:", refkind::Gas),
    R("MATERIAL_WALL_ID", "Материал наружных стен:", refkind::WallMaterial),
    R("MATERIAL_CEILING_ID", "Материал перекрытий:", refkind::FloorSlabs),
    R("MATERIAL_CARRYING_ID", "Материал несущих конструкций:", refkind::BearingStructures),
    F("PILLAR_STEP", "Минимальный шаг колонн:", "м"),
    R("PAUL_COATING_ID", "Покрытие полов:", refkind::FloorCovering),
    F("PAUL_BIAS", "Уклон полов:"),
    F("PAUL_LOADING", "Нагрузка на пол:", "кг/кв.м."),
    F("BUILD_YEAR", "Год постройки:"),
    F("WEAROUT", "Процент износа:", "%"),
    R("STATE_ID", "Состояние:", refkind::Condition),
    F("REFRIGERATOR_STR", "Холодильное оборудование:"),
    F("CARGO_EQUIPMENT_STR", "Грузоподъемные устройства:"),
    R("SECURITY_ID", "Охрана:", refkind::Security),
    R("SIGNALIZING_ID", "Сигнализация:", refkind::Alarm),
    R("FIRE_PREVENTION_ID", "Автом. система пожаротушения:", refkind::FireExtinguishing),
    R("DINNING_ID", "Столовая:", refkind::Catering),
    F("TOILET_COUNT", "Санузлов:"),
    F("TECHNICAL_NOTE", "Технические особенности:"),
    F("REALROAD_EXT_STR", "Ж/д пути, тупик:"),
    R("ROAD_ID", "Подъезд, разворот автотрансп.:", refkind::AccessRoad),
    F("PARKING_STR", "Парковка:"),
    R("TRANSPORT_STREAM_ID", "Интенсивность трансп. потока:", refkind::Traffic),
    R("PEOPLE_STREAM_ID", "Интенсивность пешех. потока:", refkind::Traffic),
    R("ROAD_COVERING_ID", "Покрытие дорог:", refkind::RoadSurface),
    R("ROAD_STATE_ID", "Состояния покрытия дорог:", refkind::RoadCondition),
    F("TRAFFIC_CAPACITY_STR", "Пропускная способность:"),
    F("REMOTE_HIGHWAY", "Удаленность от автотрассы:", "м"),
    F("REMOTE_REALROAD", "Удаленность от ж/д узла", "м"),
    F("RELIEF", "Рельеф"),
    F("FOREST", "Наличие леса"),
    F("OBJECTS", "Объекты на участке"),
    F("TERRITORY", "Непосредственное окружение"),
    F("PRICE_RECOMEND_STR", "Рекомендуемая цена:"),
    F("PRICE_WITH_BUSINESS_STR", "Цена с бизнесом:"),
    F("RENT_PAY_PERIOD", "Период оплаты:", " мес."),
    F("RENT_TERM", "Минимальный срок аренды:", " мес."),
    F("RENT_DEPOSIT_STR", "Залог:"),
    F("RENT_PREPAY_MONTH", "Предоплата:", " мес."),
    R("RENT_COMMUNAL_PAYMENT_ID", "Коммунальные платежи (Отопление, кап.ремонт, вывоз мусора и др.):", refkind::UtilityPayments),
    R("RENT_COMMUNAL_METERS_ID", "Оплата по счетчикам:", refkind::Meters),
    F("RENT_RECOMEND_STR", "Рекомендуемая арендная ставка:"),
    R("NDS_ID", "НДС:", refkind::Vat),
    R("PAY_FORM_ID", "Форма расчета:", refkind::PaymentForm),
    F("CASH_PART", "Доля наличными:"),
    when(kScreen, F("COMMISSION_STR", "Комиссия агентства:")),
    when(kScreen, F("PLAN_PROFIT_STR", "Прогнозный доход агентства:")),
    when(kScreen, K("BuyerAgentShare")),
    when(kScreen, F("INTERMEDIARY_NAME", "Посредник:")),
    when(kScreen, R("INT_CONDITIONS_ID", "Условия работы:", refkind::IntermediaryTerms)),
    when(kScreen, O("INT_DOG_FILES", "IntFiles", "Файлы договора:")),
    when(kScreen, F("COMMISSION_INT_STR", "Комиссия посредника:")),
    when(kScreen, F("INT_NOTE", "Комментарий:")),
    when(kScreen, K("LawItems")),
    K("MediaItems"),
    K("ClosingLines"),
};

// Ends with the OfferTail block, as house, garage and land do, whereas the commercial table writes
// out its rent, commission, intermediary, law and media lines itself. Together becomes a
// TCardObjectTogether through the flat's MakeDetailObject. The FLAT_NUM_STR line of the location
// block takes its text from the flat's kind table.
const TCardLine kOfferFlatLines[] = {
    F("HEADER_STR"),
    when(kScreen, F("DT_STR")),
    big(F("ROOM_COUNT", "", "комн.")),
    B("IN_COMMUNAL", "", "Комнаты в коммуналке"),
    big(F("LOCATION_STR")),
    inl(R("METRO_ID", "Метро:", RefKind::Metro)),
    inl(F("SQUARE_STR", "Площадь:")),
    inl(F("FLOOR_STR", "Этаж:")),
    big(F("PRICE_FULL_STR")),
    big(F("RENT_FULL_STR")),
    F("DELIVERY_STR", "Срок сдачи:"),
    F("STATUS_STR", "Статус:"),
    R("DEVELOPER_ID", "Застройщик:", RefKind::Developers),
    bc("Всего спален в квартире:", F("ROOM_COUNT_TOTAL", "Всего комнат в квартире:")),
    B("IN_POCKET", "", "Есть тамбур (карман)"),
    when(kBC, F("SLEEPS", "Число спальных мест:")),
    O("TOGETHER", "Together", "Совместно с квартирой на одной площадке:"),
    K("LocationItems"),
    R("FLAT_TYPE_ID", "Тип квартиры:", refkind::FlatType),
    R("PLANNING_ID", "Планировка:", refkind::Layout),
    R("BUILDING_MATERIAL_ID", "Материал строения:", refkind::HouseMaterial),
    F("HEIGHT", "Высота потолков:", "м"),
    F("FLOOR_COUNT", "Количество уровней:"),
    F("SQUARE_BALCONY", "Площадь балконов:", "кв.м."),
    F("SQUARE_LOGGIA", "Площадь лоджий:", "кв.м."),
    F("SQUARE_POCKET", "Площадь тамбура (кармана):", "кв.м."),
    F("BALCONY_STR", "Балкон, лоджия:"),
    F("COMMUNICATIONS_STR", "Коммуникации:"),
    F("PHONE_STR", "Телефон:"),
    R("STOVE_IDS", "Кухонная плита:", refkind::Stove),
    F("TOILET_STR", "Санузел:"),
    F("SANTECH_YEAR", "Сантехника (год замены, установки):"),
    R("SANTECH_MATERIAL_IDS", "Сантех. трубы:", refkind::Plumbing),
    R("SEWERAGE_MATERIAL_IDS", "Трубы канализации:", refkind::SewerPipes),
    R("HEAT_BATTERY_IDS", "Батареи отопления:", refkind::Radiators),
    R("MATERIAL_WALL_ID", "Материал наружных стен:", refkind::WallMaterial),
    R("MATERIAL_CEILING_ID", "Материал перекрытий:", refkind::FloorSlabs),
    R("MATERIAL_CARRYING_ID", "Материал несущих конструкций:", refkind::BearingStructures),
    R("WINDOW_MATERIAL_IDS", "Материал рам:", refkind::Windows),
    R("WINDOW_GLASING_IDS", "Тип остекления:", refkind::Glazing),
    R("WINDOW_OPENING_IDS", "Тип открывания окон:", refkind::WindowOpening),
    R("DOOR_ROOM_IDS", "Двери межкомнатные:", refkind::InteriorDoors),
    F("DOOR_FRONT_STR", "Входная дверь:"),
    R("DOOR_POCKET_MATERIAL_IDS", "Дверь в тамбур (карман):", refkind::DoorMaterial),
    R("FINISH_CEILING_IDS", "Потолки:", refkind::Ceilings),
    R("FINISH_PAUL_IDS", "Полы:", refkind::Floors),
    R("FINISH_PARTITION_IDS", "Перегородки:", refkind::Partitions),
    F("BUILD_YEAR", "Год постройки:"),
    F("WEAROUT", "Процент износа:", "%"),
    R("STATE_ID", "Состояние:", refkind::Condition),
    R("FURNITURE_IDS", "Мебель:", refkind::Furniture),
    R("HOUSEHOLD_TECHNIQUE_IDS", "Бытовая техника:", refkind::Appliances),
    B("IN_CORNER", " ", "Угловая квартира"),
    F("WINDOW_TO_STR", "Расположение окон:"),
    when(kBC, B("SEASCAPE", " ", "Вид на море")),
    F("LIFT_STR", "Количество лифтов:"),
    B("GARBAGE_CHUTE", " ", "Мусоропровод"),
    R("SECURITY_IDS", "Охрана:", refkind::LivingSecurity),
    R("PARKING_IDS", "Парковка:", refkind::LivingParking),
    B("SALE_WITH_PARKING", " ", "Возможна продажа квартиры совместно с гаражом или паркоместом"),
    F("GUEST_COUNT_STR", "Максимум гостей:"),
    B("ALLOWED_CHILDREN", " ", "Можно с детьми"),
    B("ALLOWED_PETS", " ", "Можно с животными"),
    B("ALLOWED_SMOKING", " ", "Разрешено курить"),
    K("OfferTail"),
};

// PLACING_STR, SIZE_HOUSE_STR and SIZE_GROUND_STR are computed by the house kind table in
// TfmCardHouse::GetFieldText. A name found in neither that table nor offerBaseTexts goes to
// TCardFormEstate::GetFieldText.
const TCardLine kOfferHouseLines[] = {
    F("HEADER_STR"),
    when(kScreen, F("DT_STR")),
    big(F("LOCATION_STR")),
    inl(R("METRO_ID", "Метро:", RefKind::Metro)),
    inl(F("SQUARE_HOUSE", "Площадь общая:", "кв.м.")),
    inl(bc("Комнат:", F("SQUARE_LIVING", "Жилая:", "кв.м."))),
    inl(bc("Гостиной:", F("SQUARE_KITCHEN", "Кухни:", "кв.м."))),
    inl(F("SQUARE_GROUND_STR", "Площадь земельного участка")),
    big(F("PRICE_FULL_STR")),
    big(F("RENT_FULL_STR")),
    F("STATUS_STR", "Статус:"),
    K("LocationItems"),
    bc("Число спален:", F("ROOM_COUNT", "Число жилых комнат:")),
    when(kBC, F("SLEEPS", "Число спальных мест:")),
    F("FLOOR_STR", "Этажей в доме:"),
    F("SQUARE_UTILITY", "Площадь подсобных помещений:", "кв.м."),
    F("SIZE_HOUSE_STR", "Периметр дома"),
    F("SIZE_HOUSE_Z", "Высота дома под крышу:", "м"),
    F("SIZE_HOUSE_Z_FULL", "Высота с крышей:", "м"),
    F("SIZE_GROUND_STR", "Периметр участка"),
    R("BATH_HOUSE_ID", "Баня:", refkind::Bathhouse),
    R("SWIMMING_POOL_ID", "Бассейн:", refkind::Pool),
    R("GARAGE_ID", "Гараж:", refkind::Garage),
    F("CAR_PARK_COUNT", "Количество мест под автомобили:"),
    F("OTHER_BUILDING", "Прочие постройки:"),
    F("TERRACE_COUNT", "Число террас:"),
    F("TERRACE_SQUARE", "Площадь террас:", "кв.м."),
    R("TERRACE_ROOF_ID", "Крыша террасы:", refkind::TerraceRoof),
    R("TERRACE_FENCE_ID", "Ограждение террасы:", refkind::TerraceFence),
    R("TERRACE_FLOOR_ID", "Уровни террасы:", refkind::TerraceFloor),
    F("COMMUNICATIONS_STR", "Коммуникации:"),
    R("STOVE_IDS", "Кухонная плита:", refkind::Stove),
    F("TOILET_COUNT", "Количество санузлов в доме:"),
    F("ELECTRO_STR", "Электроснабжение:"),
    R("HEAT_IDS", "Теплоснабжение:", refkind::HouseHeating),
    R("WATER_ID", "Водоснабжение:", refkind::HouseWaterSupply),
    R("SEWERAGE_ID", "Канализация:", refkind::HouseSewerage),
    R("MATERIAL_WALL_ID", "Материал наружных стен:", refkind::WallMaterial),
    R("MATERIAL_CEILING_ID", "Материал перекрытий:", refkind::FloorSlabs),
    R("MATERIAL_CARRYING_ID", "Материал несущих конструкций:", refkind::BearingStructures),
    F("ROOF_MATERIAL", "Материал кровли:"),
    F("ROOF_TYPE", "Тип кровли:"),
    F("FOUNDATION", "Фундамент:"),
    R("WINDOW_MATERIAL_IDS", "Материал рам:", refkind::Windows),
    R("WINDOW_GLASING_IDS", "Тип остекления:", refkind::Glazing),
    R("WINDOW_OPENING_IDS", "Тип открывания окон:", refkind::WindowOpening),
    R("DOOR_ROOM_IDS", "Двери межкомнатные:", refkind::InteriorDoors),
    R("FINISH_CEILING_IDS", "Потолки:", refkind::Ceilings),
    R("FINISH_PAUL_IDS", "Полы:", refkind::Floors),
    R("FINISH_PARTITION_IDS", "Перегородки:", refkind::Partitions),
    F("FACADE", "Фасад:"),
    F("BUILD_YEAR", "Год постройки:"),
    F("WEAROUT", "Процент износа:", "%"),
    R("STATE_ID", "Состояние:", refkind::Condition),
    when(kBC, B("SEASCAPE", " ", "Вид на море")),
    F("PLACING_STR", " "),
    F("FENCE", "Ограда:"),
    F("GUEST_COUNT_STR", "Максимум гостей:"),
    B("ALLOWED_CHILDREN", " ", "Можно с детьми"),
    B("ALLOWED_PETS", " ", "Можно с животными"),
    B("ALLOWED_SMOKING", " ", "Разрешено курить"),
    R("ROAD_COVERING_ID", "Покрытие дорог:", refkind::RoadSurface),
    R("ROAD_STATE_ID", "Состояния покрытия дорог:", refkind::RoadCondition),
    K("OfferTail"),
};

// Of the computed lines, only price, rent, floor, size, gate size and electricity have entries in
// the garage kind table. The area is the raw SQUARE field with its unit appended.
const TCardLine kOfferGarageLines[] = {
    F("HEADER_STR"),
    when(kScreen, F("DT_STR")),
    big(F("LOCATION_STR")),
    inl(R("METRO_ID", "Метро:", RefKind::Metro)),
    inl(F("SQUARE", "Площадь:", "кв.м.")),
    big(F("PRICE_FULL_STR")),
    big(F("RENT_FULL_STR")),
    F("STATUS_STR", "Статус:"),
    K("LocationItems"),
    R("PLACING_TYPE_ID", "Вид размещения:", refkind::GaragePlacement),
    F("FLOOR_STR", "Этаж:"),
    F("SIZE_STR", "Размеры:"),
    F("GATE_SIZE_STR", "Размер ворот:"),
    F("CAR_COUNT", "Количество машиномест:"),
    R("CELLAR_ID", "Погреб:", refkind::Cellar),
    R("REPAIR_PIT_ID", "Индивидуальная смотровая яма:", refkind::InspectionPit),
    R("GATE_TYPE_ID", "Тип ворот:", refkind::Gates),
    F("ELECTRO_STR", "Электроснабжение:"),
    R("HEAT_ID", "Теплоснабжение:", refkind::GarageHeating),
    R("VENTILATION_ID", "Вентиляция:", refkind::GarageVentilation),
    R("SIGNALIZING_ID", "Охранная сигнализация:", refkind::GarageAlarm),
    R("VIDEO_TRACKING_ID", "Видеонаблюдение:", refkind::VideoSurveillance),
    R("FIRE_SIGNALIZING_ID", "Противопожарная сигнализация:", refkind::FireAlarm),
    R("FIRE_PREVENTION_ID", "Система пожаротушения:", refkind::GarageFireExtinguishing),
    R("MATERIAL_WALL_ID", "Материал наружных стен:", refkind::WallMaterial),
    R("MATERIAL_CEILING_ID", "Материал перекрытий:", refkind::FloorSlabs),
    F("BUILD_YEAR", "Год постройки:"),
    F("WEAROUT", "Процент износа:", "%"),
    R("STATE_ID", "Состояние:", refkind::Condition),
    R("TERRITORY_SECURITY_ID", "Охрана территории:", refkind::SiteSecurity),
    R("PUBLIC_REPAIR_PIT_ID", "Общая смотровая яма:", refkind::SharedInspectionPit),
    R("AUTO_SERVICE_ID", "Автосервис в кооперативе:", refkind::CarService),
    R("AUTO_WASHING_ID", "Автомойка в кооперативе:", refkind::CarWash),
    R("ROAD_COVERING_INSIDE_ID", "Покрытие проездов в кооперативе:", refkind::RoadSurface),
    R("ROAD_COVERING_ID", "Покрытие дорог на подъезде к кооперативу:", refkind::RoadSurface),
    R("ROAD_STATE_ID", "Состояния покрытия дорог:", refkind::RoadCondition),
    K("OfferTail"),
};

// For land, the location block adds the land-only lines: the cooperative from the land cooperative
// list and the distance from a stop. The land kind table supplies SERVICE_BUILDING_STR, WATER_STR
// and the two CHILD_* texts.
const TCardLine kOfferLandLines[] = {
    F("HEADER_STR"),
    when(kScreen, F("DT_STR")),
    big(F("LOCATION_STR")),
    inl(R("METRO_ID", "Метро:", RefKind::Metro)),
    inl(F("SQUARE_GROUND_STR", "Площадь участка:")),
    big(F("PRICE_FULL_STR")),
    big(F("RENT_FULL_STR")),
    F("STATUS_STR", "Статус:"),
    K("LocationItems"),
    B("OFFER_PARTS", " ", "Предлагать частями"),
    F("SIZE_GROUND_STR", "По периметру:"),
    R("LIVING_BUILDING_ID", "Жилые постройки:", refkind::PlotBuilding),
    bc("Число спален:", F("ROOM_COUNT", "Число жилых комнат:")),
    F("BUILDING_FLOOR", "Количество уровней постройки:"),
    F("SQUARE_HOUSE", "Площадь общая:", "кв.м."),
    bc("Площадь комнат:", F("SQUARE_LIVING", "Площадь жилая:", "кв.м.")),
    bc("Площадь гостиной:", F("SQUARE_KITCHEN", "Площадь кухни:", "кв.м.")),
    F("SQUARE_UTILITY", "Площадь подсобных помещений:", "кв.м."),
    R("MATERIAL_WALL_ID", "Материал стен:", refkind::WallMaterial),
    R("HEAT_IDS", "Отопление:", refkind::HouseHeating),
    R("SEWERAGE_ID", "Канализация:", refkind::HouseSewerage),
    R("STATE_ID", "Состояние:", refkind::Condition),
    F("SERVICE_BUILDING_STR", "Хозяйственные постройки:"),
    F("ELECTRO_STR", "Электроснабжение:"),
    F("WATER_STR", "Водоснабжение:"),
    F("COMMUNICATIONS_YEAR", "Год планируемого устройства коммуникаций:"),
    F("HEIGHT_DIFFERENCE", "Перепад высот:", "м"),
    F("COAT_STRUCTURE", "Состав грунта:"),
    F("GROUND_WATER_HEIGHT", "Высота подземных вод:"),
    F("KARSTIC_HOLE", "Наличие карстовых пустот:"),
    when(kBC, B("SEASCAPE", " ", "Вид на море")),
    F("FENCE", "Ограждение:"),
    F("REMOTE_WATER", "Удаленность от водоема:", "м"),
    F("WATER_CONSERVATION_ZONE", "Водоохранная зона:", "м"),
    F("REMOTE_FOREST", "Удаленность от лесного массива:", "м"),
    R("FOREST_COVER_ID", "Наличие лесопосадок на участке:", refkind::Forest),
    F("REMOTE_HIGHWAY", "Удаленность участка от автотрассы:", "м"),
    R("ROAD_COVERING_ID", "Покрытие подъездной дороги:", refkind::RoadSurface),
    R("ROAD_STATE_ID", "Состояния покрытия дорог:", refkind::RoadCondition),
    R("ROAD_WINTER_ID", "Возможность проезда зимой:", refkind::WinterAccess),
    R("SETTLEMENT_TYPE_ID", "Вид территории поселения:", refkind::SettlementType),
    K("OfferTail"),
};

// --- The calculated lines ---

const QHash<QString, TFieldTextFunction>& offerBaseTexts() {
    // This function-local static is built on the first call and then shared by every offer card.
    // KindFieldText reaches it only after the kind table has missed, so a kind entry with the same
    // name, such as the commercial RENT_DEPOSIT_STR, wins over this one.
    static const QHash<QString, TFieldTextFunction> table = {
        {QStringLiteral("STATUS_STR"), GetStatusStr},
        {QStringLiteral("AUCTION_INITIAL_PRICE_STR"), GetAuctionInitialPriceStr},
        {QStringLiteral("AUCTION_ADVANCE_STR"), GetAuctionAdvanceStr},
        {QStringLiteral("AUCTION_STEP_STR"), GetAuctionStepStr},
        {QStringLiteral("SHOW_STREET_VIEW"), GetShowStreetViewStr},
        {QStringLiteral("EXCEL_TEMPLATE_STR"), GetExcelTemplateStr},
        {QStringLiteral("RENT_DEPOSIT_STR"), GetRentDepositStr},
        {QStringLiteral("RENT_COMMUNAL_AMOUNT_STR"), GetRentCommunalAmountStr},
    };
    return table;
}

// One shower serves the whole process, shared by every offer card and by ShowPlaceOnMap. It starts
// as ShowOnMap, and SetMapShower replaces it for all of them at once.
TCardFormEstateObject::TMapShower& mapShower() {
    static TCardFormEstateObject::TMapShower shower = ShowOnMap;
    return shower;
}

} // namespace

// --- TCardFormEstateObject ---------------------------------------------------------------------

TCardFormEstateObject::TCardFormEstateObject(TFormManager* manager, QWidget* owner, bool forPdf, qint64 objectId,
                                             DataClass dataClass, const TCardDataMaker& makeData)
    : TCardFormEstate(manager, owner, forPdf, objectId, dataClass, makeData) {
    // The picture grid stands right of the tree, the tree takes the rest.
    if (auto* box = qobject_cast<QVBoxLayout*>(layout())) {
        // The tree's index is read before it is removed, so the new row can go back into the same
        // slot of the vertical box.
        const int at = box->indexOf(Tree());
        box->removeWidget(Tree());
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // The tree gets stretch 1 and the grid none, so the tree absorbs every change in width
        // while the grid keeps its fixed width.
        row->addWidget(Tree(), 1);
        m_grid = CreatePhotoStripGrid(this);
        // The width is scaled and rounded; for example, at a scale of 1.5 it is 342. It never
        // drops below the grid's own minimum width.
        m_grid->setFixedWidth(std::max(int(std::lround(228 * ScaleFactor())), m_grid->minimumWidth()));
        row->addWidget(m_grid);
        // The row gets stretch 1 in the box, so it keeps the vertical share the tree had alone.
        box->insertLayout(at, row, 1);
    }
    // The strip exists only on screen. In document mode m_photoStrip stays empty, and SetCaption,
    // AddMapItems and miSaveInFolderClick each test for that.
    if (!DocumentMode())
        m_photoStrip = std::make_unique<TObjectPhotoViewListWithMap>(this, QString(), 0, objectId, dataClass, m_grid,
                                                                     DataSet()->transaction());
    // The starting size is scaled with the same ScaleFactor as the grid width.
    resize(int(std::lround(704 * ScaleFactor())), int(std::lround(569 * ScaleFactor())));
    SetWindowSizeKey(QStringLiteral("CARD_OFFER"));
}

// Resetting both members by hand fixes the order in which they are released, whatever order the
// class declares them in.
TCardFormEstateObject::~TCardFormEstateObject() {
    // The strip lets go of the map before the map goes.
    m_photoStrip.reset();
    m_mapOnScreen.reset();
}

// A null shower brings back ShowOnMap, so ShowMap and ShowPlaceOnMap never call an empty function.
void TCardFormEstateObject::SetMapShower(TMapShower shower) {
    mapShower() = shower ? std::move(shower) : TMapShower(ShowOnMap);
}

// The call goes through the shared shower, so a shower set by SetMapShower also takes effect for
// maps opened from any other form.
void TCardFormEstateObject::ShowMap(const TMapRequest& request) {
    mapShower()(request);
}

// The table name depends on the data class, and so does the name of the note procedure. For a
// table named FLAT, the query reads FLAT m and joins GET_FLAT_NOTE.
void TCardFormEstateObject::SetSelectSql() {
    const QString t = DataClassToTableName(GetDataClass());
    // Each LEFT JOIN ... ON 1=1 attaches the rows of a procedure or view to the record without
    // filtering it. If a note, mark, comment flag or view count is missing, the columns are null
    // and the record itself still comes back.
    DataSet()->setSql(
        QStringLiteral("SELECT m.*, n.note_str, n.location_str, OLDH.object_law_doc_names LAW_DOC_HAVE, "
                       "OLDN.object_law_doc_names LAW_DOC_NEED, cmnt.have have_comment, u.LOCAL_ACCESS, "
                       "om.MARK_COLOR, ovc.total_count FROM ") +
        t + QStringLiteral(" m ") + QStringLiteral("LEFT JOIN GET_") + t +
        QStringLiteral("_NOTE(m.id, :DBUSER_ID) n ON 1=1 "
                       "LEFT JOIN GET_OBJECT_LAW_DOC_HAVE(:DATA_CLASS, m.ID) OLDH ON 1=1 "
                       "LEFT JOIN GET_OBJECT_LAW_DOC_NEED(:DATA_CLASS, m.ID) OLDN ON 1=1 "
                       "LEFT JOIN HAVE_OBJECT_COMMENT(:DATA_CLASS, m.id) cmnt ON 1=1 "
                       "LEFT JOIN DBUSER u ON u.ID=m.AGENT_ID "
                       "LEFT JOIN V_OBJECT_MARK om ON om.DBUSER_ID=:DBUSER_ID and om.DATA_CLASS=:DATA_CLASS and "
                       "om.OBJECT_ID=m.ID "
                       "LEFT JOIN OBJECT_VIEW_COUNT ovc ON ovc.data_class=:DATA_CLASS and ovc.object_id=m.id "
                       "WHERE m.ID = :ID"));
}

void TCardFormEstateObject::SetCaption() {
    TCardFormEstate::SetCaption();
    // Without a strip, and in document mode, only the base caption work is done.
    if (DocumentMode() || !m_photoStrip)
        return;
    // Kinds the openness level hides stay out of the strip, and so does the strip's fallback
    // to every kind: without a visible kind the strip shows the map alone and saves nothing.
    const QString types = GetPhotoTypes();
    // PhotoTypes is set before Load, so the strip reads only the kinds the openness level lets the
    // viewer see.
    m_photoStrip->PhotoTypes = types;
    m_photoStrip->SaveToFolderAction()->setVisible(!types.isEmpty());
    // A failed read is only logged: the card stays open, with an empty or partial strip.
    if (!types.isEmpty() && !m_photoStrip->Load())
        WriteErrorLog(QStringLiteral("The photo strip of %1 %2 was not read").arg(GetDataClass()).arg(GetObjectId()));
}

// Each visible picture field adds its type code, joined by commas. For example, if photos and
// private photos are visible but plans are not, the result holds 1 and then 4. If none is visible,
// it is empty.
QString TCardFormEstateObject::GetPhotoTypes() const {
    QString types;
    const TCardData* data = CardData();
    if (data->IsFieldVisible(QStringLiteral("IMG_PHOTO")))
        AppendDelimited(types, QStringLiteral("1"), QStringLiteral(","));
    if (data->IsFieldVisible(QStringLiteral("IMG_PLAN")))
        AppendDelimited(types, QStringLiteral("2"), QStringLiteral(","));
    if (data->IsFieldVisible(QStringLiteral("IMG_PRIVATE")))
        AppendDelimited(types, QStringLiteral("4"), QStringLiteral(","));
    return types;
}

// The first rule that matches sets the zoom. With coordinates, or a visible non-zero house number,
// it is 16; with a visible street but no house, 14; with only a location, 12; with only a city,
// 10; with nothing, 7. AddMapItems offers the map link only above 11.
int TCardFormEstateObject::GetMapZoom() const {
    const TCardData* data = CardData();
    if (!MapCoordinates.isEmpty())
        return 16;
    if (data->IsFieldVisible(QStringLiteral("BUILDING_NUM")) && intField(QStringLiteral("BUILDING_NUM")) != 0)
        return 16;
    if (!textField(QStringLiteral("CORPUS")).isEmpty())
        return 16;
    if (data->IsFieldVisible(QStringLiteral("STREET_NAME")) && !textField(QStringLiteral("STREET_NAME")).isEmpty())
        return 14;
    if (intField(QStringLiteral("LOCATION_ID")) != 0)
        return 12;
    if (intField(QStringLiteral("CITY_ID")) != 0)
        return 10;
    return 7;
}

// Returns an empty string when the street is hidden. A hidden house number leaves the street
// alone. Otherwise the result is the street, ", ", and the number joined with the building text by
// JoinNumberAndText.
QString TCardFormEstateObject::GetStreetAddressText() const {
    const TCardData* data = CardData();
    if (!data->IsFieldVisible(QStringLiteral("STREET_NAME")))
        return {};
    QString text = textField(QStringLiteral("STREET_NAME"));
    if (data->IsFieldVisible(QStringLiteral("BUILDING_NUM")))
        text += QStringLiteral(", ") +
                JoinNumberAndText(int(intField(QStringLiteral("BUILDING_NUM"))), textField(QStringLiteral("CORPUS")));
    return text;
}

void TCardFormEstateObject::AddMapItems() {
    TCardData& data = *CardData();
    fb::DataSet& ds = *DataSet();
    const TDataSetFieldRow row(ds);
    // Either reader may throw. The error is logged, and a throw in the first also skips the
    // second, so the zoom and map below work from whatever the two fields then hold.
    try {
        MapCoordinates = GetCoordinatesStr(row);
        MapAddress = GetMapAddressStr(row);
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
    MapZoom = quint8(GetMapZoom());
    // Cleared first, so a record with no map, or a document without one, leaves no pointer from a
    // previous build.
    m_map = nullptr;
    std::unique_ptr<TCardMapObject> map;
    // A map is made only when there are coordinates or an address to place it by.
    if (!MapCoordinates.isEmpty() || !MapAddress.isEmpty())
        map = std::make_unique<TCardMapObject>(GetDataClass(), MapZoom, MapAddress, MapCoordinates, 1, GetObjectId());
    // A document places its map and stops here, so the region text, the street text and the two
    // link lines are built only on screen.
    if (DocumentMode()) {
        if (map)
            m_map = AddDocumentMap(std::move(map));
        return;
    }
    try {
        MapLocationText = GetRegionChainStr(row);
    } catch (const std::exception& e) {
        WriteErrorLog(e);
    }
    StreetAddressText = GetStreetAddressText();
    // The zoom decides whether the map link appears. A house-level or street-level zoom of 16 or
    // 14, or a location zoom of 12, adds it; a city zoom of 10 or the fallback of 7 does not.
    if (MapZoom > 11)
        data.AddField(QStringLiteral("SHOW_ON_MAP"), QStringLiteral(" "), [this](QTreeView*) { ShowObjectOnMap(); },
                      {}, {}, true);
    // The field itself is read: a street the level hides still asks for the line, which the
    // level then hides in its turn.
    if (!textField(QStringLiteral("STREET_NAME")).isEmpty())
        data.AddField(QStringLiteral("SHOW_STREET_VIEW"), QStringLiteral(" "), [this](QTreeView*) { ShowStreetView(); },
                      {}, {}, true);
    // The strip keeps the first map: its picture is already on its way into the first cell.
    if (m_mapOnScreen) {
        // On a rebuild the first map stays the one on screen, and the map made above is dropped
        // when the function returns.
        m_map = m_mapOnScreen.get();
        return;
    }
    // On a first build with neither coordinates nor an address, no map is made and the strip never
    // receives one.
    if (!map)
        return;
    m_mapOnScreen = std::move(map);
    m_map = m_mapOnScreen.get();
    if (m_photoStrip) {
        // Clicking the strip's map cell opens the same map dialog as the SHOW_ON_MAP line. The
        // callback ignores its int argument.
        m_photoStrip->SetMap(m_map, [this](int) { ShowObjectOnMap(); });
        m_photoStrip->LoadMap();
    }
}

void TCardFormEstateObject::ShowPlaceOnMap(QWidget* owner, const QString& caption, const QString& location,
                                           const QString& coordinates, int zoom, const QString& streetAddress) {
    // Packs the arguments into one request and hands it to the shared shower, so a replaced shower
    // also serves callers that are not this form.
    TMapRequest request;
    request.Owner = owner;
    request.Caption = caption;
    request.Location = location;
    request.GeoText = coordinates;
    request.Mode = 1;
    request.Zoom = zoom;
    request.InitialLocation = streetAddress;
    mapShower()(request);
}

void TCardFormEstateObject::OpenStreetView(QWidget* owner, const QString& location, const QString& streetAddress) {
    // The record's texts go into the path only: they cannot change the host or add a query.
    OpenWebLink(owner, StreetViewUrl(location, streetAddress).toString(QUrl::FullyEncoded));
}

void TCardFormEstateObject::ShowObjectOnMap() {
    // Uses the location text, coordinates, zoom and street text that AddMapItems stored on this
    // form.
    ShowPlaceOnMap(this, QStringLiteral("Объект на карте"), MapLocationText, MapCoordinates, MapZoom,
                   StreetAddressText);
}

void TCardFormEstateObject::ShowStreetView() {
    OpenStreetView(this, MapLocationText, StreetAddressText);
}

void TCardFormEstateObject::miSaveInFolderClick() {
    // There is no strip in document mode, and an empty type list means no kind of picture is
    // visible, so there is nothing to save.
    if (m_photoStrip && !m_photoStrip->PhotoTypes.isEmpty())
        m_photoStrip->SaveToFolder();
}

void TCardFormEstateObject::AddLocationItems() {
    BuildLines(kOfferLocationLines);
}

void TCardFormEstateObject::AddRentItems() {
    BuildLines(kRentLines);
}

void TCardFormEstateObject::AddBuyerAgentShare() {
    // Only the label is given here; AddCommissionLine in the estate base builds the line itself.
    AddCommissionLine(QStringLiteral("Доля агента покупателя:"));
}

void TCardFormEstateObject::AddLawItems() {
    BuildLines(kLawLines);
}

void TCardFormEstateObject::AddMediaItems() {
    BuildLines(kMediaLines);
}

void TCardFormEstateObject::RunLineBlock(const QString& key) {
    // The keys match the K() entries of the line tables. Keys not handled here, such as
    // ClosingLines, AgreementLines, FilesLine and WebLinksLine, go on to the estate base.
    if (key == QLatin1String("MapItems"))
        AddMapItems();
    else if (key == QLatin1String("LocationItems"))
        AddLocationItems();
    else if (key == QLatin1String("RentItems"))
        AddRentItems();
    else if (key == QLatin1String("BuyerAgentShare"))
        AddBuyerAgentShare();
    else if (key == QLatin1String("LawItems"))
        AddLawItems();
    else if (key == QLatin1String("MediaItems"))
        AddMediaItems();
    else if (key == QLatin1String("Auction")) {
        // Read whatever the level shows: the lines themselves follow the level.
        const qint64 way = intField(QStringLiteral("REALIZATION_WAY_ID"));
        // For example, a record whose realization way is an auction gets the eight auction lines.
        // Any other way, including zero, adds none of them.
        if (way == refid::Auction || way == refid::Bidding)
            BuildLines(kAuctionLines);
    } else if (key == QLatin1String("OfferTail"))
        BuildLines(kOfferTail);
    else
        TCardFormEstate::RunLineBlock(key);
}

// The keys are the second arguments of the O() lines. All these objects share the data set's
// transaction, so they read within the card's own transaction.
std::unique_ptr<TCardItemObject> TCardFormEstateObject::MakeDetailObject(const QString& key) {
    fb::Transaction* tr = &DataSet()->transaction();
    const qint64 id = GetObjectId();
    const DataClass dc = GetDataClass();
    if (key == QLatin1String("LawFiles"))
        return std::make_unique<TCardObjectFileObject>(tr, 4, id, dc);
    if (key == QLatin1String("Photos"))
        return std::make_unique<TCardPhotoObject>(this, 1, id, dc, tr);
    if (key == QLatin1String("Plans"))
        return std::make_unique<TCardPhotoObject>(this, 2, id, dc, tr);
    if (key == QLatin1String("PrivatePhotos"))
        return std::make_unique<TCardPhotoObject>(this, 4, id, dc, tr);
    return TCardFormEstate::MakeDetailObject(key);
}

void TCardFormEstateObject::GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) {
    // QHash::value returns an empty function for a name that is not in the table, so the if fails
    // and the name passes on to the base.
    if (const TFieldTextFunction f = offerBaseTexts().value(fieldName)) {
        text = SafeFieldText(f, dataSet);
        return;
    }
    TCardFormEstate::GetFieldText(dataSet, fieldName, text);
}

void TCardFormEstateObject::KindFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text,
                                          const char* header, QString (*offerType)(const TFieldRow& row),
                                          std::span<const TKindText> texts) {
    // The header is the kind's header, then the record code, ", " and the offer type text. For a
    // flat this gives "Квартира " + code + ", " + type.
    if (fieldName == QLatin1String("HEADER_STR")) {
        text = QString::fromUtf8(header) + RecordCode(dataSet) + QStringLiteral(", ") +
               SafeFieldText(offerType, dataSet);
        return;
    }
    // The fallback is called with its class named, so virtual dispatch is bypassed. A plain call
    // would reach the kind's own GetFieldText again, which calls KindFieldText, and the two would
    // recurse without end.
    if (!KindTableText(dataSet, fieldName, text, texts))
        TCardFormEstateObject::GetFieldText(dataSet, fieldName, text);
}

// --- TCardObjectTogether -------------------------------------------------------------------------

TCardObjectTogether::TCardObjectTogether(fb::Transaction* transaction, qint64 id, ::DataClass dataClass)
    : TCardObjectNameList(transaction, 0, id, dataClass) {}

void TCardObjectTogether::Load() {
    // The ids and notes are cleared before the query, so a reload never appends to rows read
    // earlier.
    Ids.Clear();
    Notes.clear();
    // The flag is reset on each load, so a successful retry clears an earlier failure.
    LoadError = false;
    try {
        // Each linked record comes back with its note for the current user. The note join is LEFT,
        // so a linked flat with no note still gives a line.
        fb::Query q(*Transaction,
                    QStringLiteral("select f.id, fn.note_str from object_together ot left join flat f on "
                                   "f.id=ot.together_id LEFT JOIN get_flat_note(f.id, :DBUSER_ID) fn ON 1=1 "
                                   "where ot.data_class=:DATA_CLASS and ot.object_id=:OBJECT_ID"));
        q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
        q.setParam(QStringLiteral("DATA_CLASS"), int(DataClass));
        q.setParam(QStringLiteral("OBJECT_ID"), ObjectId);
        q.open();
        while (q.next()) {
            Ids.Add(q.field(QStringLiteral("ID")).asInt64());
            Notes << q.field(QStringLiteral("NOTE_STR")).asString();
        }
    } catch (const std::exception& e) {
        LoadError = true;
        WriteErrorLog(e);
    }
    // Text and IsEmpty are set even after a failure, from whatever rows were read before the
    // exception.
    Text = Notes.join(u'\n');
    IsEmpty = Notes.isEmpty();
}

int TCardObjectTogether::MeasureHeight(QTreeView* tree, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) {
    const QFontMetrics metrics(CardTreeFont(tree));
    // Without a tree the width is 190 less both margins. It is clamped to at least 1, so a column
    // narrower than the margins still measures.
    const int width = std::max(1, (tree ? tree->columnWidth(0) : 190) - 2 * kCardTextMargin);
    // The box is 100000 pixels tall, so only the width limits the wrapping. The 2 pixels leave
    // space below the caption.
    const int caption = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, Caption).height() + 2;
    // The larger of the two wins, so a long caption that wraps over several lines still fits when
    // there are only one or two names.
    return std::max(caption, TCardObjectNameList::MeasureHeight(tree, option, index));
}

void TCardObjectTogether::OpenLine(QWidget* owner, int index) {
    // LineAt gives -1 for a point below the last name, and that ends the call here along with any
    // stale index.
    if (index < 0 || index >= Ids.count())
        return;
    // The linked record opens in this object's data class, under the card's window as owner.
    if (TFormManager* manager = TFormManager::instance())
        manager->OpenEditForm(owner, DataClass, Ids.GetId(index), false);
}

void TCardObjectTogether::DblClick(QTreeView* tree, const QPoint& point, const QRect& cell) {
    OpenLine(tree ? tree->window() : nullptr, LineAt(tree, cell, point.y()));
}

// --- TfmCardCommerce -----------------------------------------------------------------------------

void TfmCardCommerce::BuildItems() {
    BuildLines(kOfferCommerceLines);
}

std::unique_ptr<TCardItemObject> TfmCardCommerce::MakeDetailObject(const QString& key) {
    // Only the commercial card has intermediary contract files; they are file type 3. Every other
    // key goes to the shared offer objects.
    if (key == QLatin1String("IntFiles"))
        return std::make_unique<TCardObjectFileObject>(&DataSet()->transaction(), 3, GetObjectId(), GetDataClass());
    return TCardFormEstateObject::MakeDetailObject(key);
}

void TfmCardCommerce::GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) {
    // Consulted before offerBaseTexts, so this table's RENT_DEPOSIT_STR entry is the one the
    // commercial card uses.
    static const TKindText texts[] = {
        {"SQUARE_HOUSE_STR", GetCommerceSquareHouseStr},
        {"SQUARE_GROUND_STR", GetCommerceSquareGroundStr},
        {"PRICE_STR", GetCommercePriceStr},
        {"RENT_STR", GetCommerceRentStr},
        {"PURPOSE_STR", GetCommercePurposeStr},
        {"HEIGHT_STR", GetHeightStr},
        {"GATE_SIZE_STR", GetGateSizeStr},
        {"OBJECT_FLOOR_STR", GetCommerceObjectFloorStr},
        {"BUILDING_FLOOR_STR", GetCommerceBuildingFloorStr},
        {"PLACING_FEATURES_STR", GetCommercePlacingFeaturesStr},
        {"ELECTRO_STR", GetCommerceElectroStr},
        {"HEAT_STR", GetCommerceHeatStr},
        {"WATER_STR", GetCommerceWaterStr},
        {"REFRIGERATOR_STR", GetCommerceRefrigeratorStr},
        {"CARGO_EQUIPMENT_STR", GetCargoEquipmentStr},
        {"REALROAD_EXT_STR", GetRealroadFullStr},
        {"PARKING_STR", GetParkingStr},
        {"TRAFFIC_CAPACITY_STR", GetTrafficCapacityStr},
        {"PRICE_RECOMEND_STR", GetCommercePriceRecomendStr},
        {"PRICE_WITH_BUSINESS_STR", GetPriceWithBusinessStr},
        {"RENT_DEPOSIT_STR", GetRentDepositStr},
        {"RENT_RECOMEND_STR", GetCommerceRentRecomendStr},
        {"COMMISSION_STR", GetCommissionStr},
        {"PLAN_PROFIT_STR", GetPlanProfitStr},
        {"COMMISSION_INT_STR", GetCommissionIntStr},
        {"DEAL_STR", GetDealStr},
    };
    KindFieldText(dataSet, fieldName, text, "Коммерческая недвижимость ", GetCommerceOfferTypeStr, texts);
}

// --- TfmCardFlat ---------------------------------------------------------------------------------

TfmCardFlat::TfmCardFlat(TFormManager* manager, QWidget* owner, bool forPdf, qint64 objectId, DataClass dataClass,
                         const TCardDataMaker& makeData)
    : TCardFormEstateObject(manager, owner, forPdf, objectId, dataClass, makeData) {
    // A document has no toolbar action at all, and SetCaption returns before it would touch
    // SchemeAction.
    if (DocumentMode())
        return;
    // Just before the last button ("Скопировать ссылку").
    const int last = std::max(0, int(Toolbar()->actions().size()) - 1);
    SchemeAction =
        AddToolbarItem(Toolbar(), last, QStringLiteral("Схема здания"), 41, [this] { ShowBuildingScheme(); }, 65);
    // The button starts disabled; SetCaption enables it once a scheme is found for the building.
    SchemeAction->setEnabled(false);
}

// Returns the flat number only for plain digits after trimming. For example, " 12 " gives 12,
// while "12а", "-3" and an empty string give 0.
int TfmCardFlat::FlatNumberOf(const QString& flatNum) {
    const QString text = flatNum.trimmed();
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return 0;
    bool ok = false;
    // A run of digits too long for int, such as "99999999999", makes toInt fail and gives 0.
    const int number = text.toInt(&ok);
    return ok ? number : 0;
}

// Built from the address fields SetCaption caches, so it reflects the record as of the last
// caption refresh.
TBuildingAddress TfmCardFlat::BuildingAddress() const {
    return MakeBuildingAddress(REGION_ID, SUBREGION_ID, CITY_ID, LOCATION_ID, LOCATION_NAME, STREET_ID, STREET_NAME,
                               BUILDING_NUM, CORPUS);
}

void TfmCardFlat::SetCaption() {
    TCardFormEstateObject::SetCaption();
    if (DocumentMode())
        return;
    fb::DataSet* ds = DataSet();
    // A missing column or an empty data set gives 0 or an empty text, so a card without a current
    // row ends up with the button disabled instead of failing.
    auto number = [ds](const char* name) {
        const QString column = QString::fromLatin1(name);
        return ds->hasColumn(column) && !ds->isEmpty() ? ds->field(column).asInt() : 0;
    };
    auto text = [ds](const char* name) {
        const QString column = QString::fromLatin1(name);
        return ds->hasColumn(column) && !ds->isEmpty() ? ds->field(column).asString() : QString();
    };
    REGION_ID = number("REGION_ID");
    SUBREGION_ID = number("SUBREGION_ID");
    CITY_ID = number("CITY_ID");
    LOCATION_ID = number("LOCATION_ID");
    STREET_ID = number("STREET_ID");
    FlatNumber = FlatNumberOf(text("FLAT_NUM"));
    BUILDING_NUM = number("BUILDING_NUM");
    LOCATION_NAME = text("LOCATION_NAME");
    STREET_NAME = text("STREET_NAME");
    CORPUS = text("CORPUS");
    bool enabled = false;
    // The scheme names the building and marks the flat in it: not for a viewer the level keeps
    // from the house number.
    if (HouseNumberShown() && number("OBJECT_FLOOR") != 0 && FlatNumber != 0) {
        if (TDM* dm = TDM::instance()) {
            try {
                // If the search throws, the error is logged and enabled stays false, so the button
                // stays disabled.
                enabled = dm->FindBuildingScheme(ds->transaction(), BuildingAddress(), AgencyId);
            } catch (const std::exception& e) {
                WriteErrorLog(e);
            }
        }
    }
    SchemeAction->setEnabled(enabled);
}

// Returns false when there is no card data yet.
bool TfmCardFlat::HouseNumberShown() const {
    return CardData() && CardData()->IsFieldVisible(QStringLiteral("BUILDING_NUM"));
}

void TfmCardFlat::ShowBuildingScheme() {
    // The level is checked again at click time, so a button left enabled cannot open a scheme for
    // a hidden house number.
    if (!HouseNumberShown())
        return;
    if (TFormManager* manager = TFormManager::instance())
        manager->OpenBuildingScheme(this, BuildingAddress(), FlatNumber, AgencyId);
}

void TfmCardFlat::BuildItems() {
    BuildLines(kOfferFlatLines);
}

std::unique_ptr<TCardItemObject> TfmCardFlat::MakeDetailObject(const QString& key) {
    // Together is the O() key of the flat table. The other keys go to the shared offer objects.
    if (key == QLatin1String("Together"))
        return std::make_unique<TCardObjectTogether>(&DataSet()->transaction(), GetObjectId(), GetDataClass());
    return TCardFormEstateObject::MakeDetailObject(key);
}

void TfmCardFlat::GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) {
    static const TKindText texts[] = {
        {"SQUARE_STR", GetFlatSquaresStr},
        {"FLOOR_STR", GetFlatFloorFullStr},
        {"PRICE_FULL_STR", GetFlatPriceStr},
        {"RENT_FULL_STR", GetLivingRentFullStr},
        {"DELIVERY_STR", GetDeliveryStr},
        {"BALCONY_STR", GetBalconyStr},
        {"COMMUNICATIONS_STR", GetCommunicationsStr},
        {"PHONE_STR", GetFlatPhoneStr},
        {"TOILET_STR", GetToiletStr},
        {"DOOR_FRONT_STR", GetDoorFrontStr},
        {"WINDOW_TO_STR", GetWindowToStr},
        {"LIFT_STR", GetLiftStr},
        {"GUEST_COUNT_STR", GetGuestCountStr},
        {"FLAT_NUM_STR", GetFlatNumStr},
        {"CHILD_OWNER_STR", GetChildOwnerStr},
        {"CHILD_REGISTER_STR", GetChildRegisterStr},
    };
    // Flat headers start with "Квартира ", followed by the record code and the flat's offer type.
    KindFieldText(dataSet, fieldName, text, "Квартира ", GetFlatOfferTypeStr, texts);
}

// --- TfmCardHouse, TfmCardGarage, TfmCardLand ----------------------------------------------------

void TfmCardHouse::BuildItems() {
    BuildLines(kOfferHouseLines);
}

void TfmCardHouse::GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) {
    static const TKindText texts[] = {
        {"SQUARE_GROUND_STR", GetSquareGroundStr},
        {"PRICE_FULL_STR", GetOfferPriceFullStr},
        {"RENT_FULL_STR", GetLivingRentFullStr},
        {"FLOOR_STR", GetHouseFloorStr},
        {"SIZE_HOUSE_STR", GetSizeHouseStr},
        {"SIZE_GROUND_STR", GetSizeGroundStr},
        {"COMMUNICATIONS_STR", GetCommunicationsStr},
        {"ELECTRO_STR", GetOfferElectroStr},
        {"PLACING_STR", GetHouseFeaturesStr},
        {"GUEST_COUNT_STR", GetGuestCountStr},
        {"CHILD_OWNER_STR", GetChildOwnerStr},
        {"CHILD_REGISTER_STR", GetChildRegisterStr},
    };
    // House headers use "Дом, коттедж "; names not in the table go to the shared offer texts.
    KindFieldText(dataSet, fieldName, text, "Дом, коттедж ", GetHouseOfferTypeStr, texts);
}

void TfmCardGarage::BuildItems() {
    BuildLines(kOfferGarageLines);
}

void TfmCardGarage::GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) {
    static const TKindText texts[] = {
        {"PRICE_FULL_STR", GetOfferPriceFullStr}, {"RENT_FULL_STR", GetOfferRentFullStr},
        {"FLOOR_STR", GetGarageFloorStr},         {"SIZE_STR", GetSizeStr},
        {"GATE_SIZE_STR", GetGateSizeStr},        {"ELECTRO_STR", GetOfferElectroStr},
    };
    // Garage headers use "Гараж, парковка "; names not in the table go to the shared offer texts.
    KindFieldText(dataSet, fieldName, text, "Гараж, парковка ", GetGarageOfferTypeStr, texts);
}

void TfmCardLand::BuildItems() {
    BuildLines(kOfferLandLines);
}

void TfmCardLand::GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) {
    static const TKindText texts[] = {
        {"SQUARE_GROUND_STR", GetSquareGroundStr},
        {"PRICE_FULL_STR", GetOfferPriceFullStr},
        {"RENT_FULL_STR", GetOfferRentFullStr},
        {"SIZE_GROUND_STR", GetSizeGroundStr},
        {"SERVICE_BUILDING_STR", GetLandServiceBuildingStr},
        {"ELECTRO_STR", GetOfferElectroStr},
        {"WATER_STR", GetLandWaterStr},
        {"CHILD_OWNER_STR", GetChildOwnerStr},
        {"CHILD_REGISTER_STR", GetChildRegisterStr},
    };
    // Land headers use "Земля, дача "; names not in the table go to the shared offer texts.
    KindFieldText(dataSet, fieldName, text, "Земля, дача ", GetLandOfferTypeStr, texts);
}

void RegisterOfferCards() {
    // Each form is registered under its class name, together with a creator for that class.
    TCardFormFactory::RegisterForm(QStringLiteral("TfmCardCommerce"), CardFormCreator<TfmCardCommerce>());
    TCardFormFactory::RegisterForm(QStringLiteral("TfmCardFlat"), CardFormCreator<TfmCardFlat>());
    TCardFormFactory::RegisterForm(QStringLiteral("TfmCardHouse"), CardFormCreator<TfmCardHouse>());
    TCardFormFactory::RegisterForm(QStringLiteral("TfmCardGarage"), CardFormCreator<TfmCardGarage>());
    TCardFormFactory::RegisterForm(QStringLiteral("TfmCardLand"), CardFormCreator<TfmCardLand>());
}
