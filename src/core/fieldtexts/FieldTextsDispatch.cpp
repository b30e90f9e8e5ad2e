/*
 * Maps calculated field names to display texts for two kinds of rows: object rows and own rows.
 * `objectTable` builds a static hash once, on first use. It maps each field name to a dispatch
 * closure, and the factories `all`, `byClass`, `offerOrDemand` and `withExport` build those
 * closures to pick a formatter by data class, calc mode and Excel column. `GetObjectCalcFieldText`
 * looks the field up in that hash and calls the closure, while `GetOwnCalcFieldText` runs a chain
 * of name comparisons and chooses some texts by card mode or data class. Unknown field names give
 * an empty string on both paths, and the current-user fields take the user id at each call rather
 * than from the row.
 */
#include "core/base/DataClasses.h"
#include "core/base/ObjectLink.h"
#include "core/data/CurrentUser.h"
#include "core/fieldtexts/FieldTexts.h"

#include <QHash>

#include <functional>

namespace {

using TRowText = QString (*)(const TFieldRow&);
using TDispatch = std::function<QString(const TFieldRow&, DataClass, quint8, const TExcelColumn*)>;

// One formatter for every data class.
TDispatch all(TRowText f) {
    // The lambda captures the function pointer by value and drops class, mode and column, so
    // offers, demands and any other class all get the same text from one formatter.
    return [f](const TFieldRow& row, DataClass, quint8, const TExcelColumn*) { return f(row); };
}

// Formatters by data class; a class without one gives an empty text.
TDispatch byClass(std::initializer_list<std::pair<DataClass, TRowText>> table) {
    // The map is built once per `byClass` call, which happens once per field while the table is
    // initialised. If a class is listed twice, `QHash::insert` keeps the later pair.
    QHash<DataClass, TRowText> map;
    for (const auto& [dc, f] : table)
        map.insert(dc, f);
    return [map](const TFieldRow& row, DataClass dc, quint8, const TExcelColumn*) {
        // `value` with a `nullptr` default turns a missing class into no call at all. For example,
        // `PURPOSE_STR` asked for `DC_FLAT` finds no entry and yields an empty `QString`.
        const TRowText f = map.value(dc, nullptr);
        return f ? f(row) : QString();
    };
}

// Clients, companies and private adverts take the offer's text.
TDispatch offerOrDemand(TRowText offer, TRowText demand) {
    return [offer, demand](const TFieldRow& row, DataClass dc, quint8, const TExcelColumn*) {
        // `IsDemandDataClass` alone makes the choice, so every class for which it returns false,
        // listed anywhere or not, is formatted as an offer.
        return IsDemandDataClass(dc) ? demand(row) : offer(row);
    };
}

// Class 1 has an export variant in mode 2; the other classes use the table.
TDispatch withExport(QString (*exportText)(const TFieldRow&, const TExcelColumn&), TDispatch others) {
    return [exportText, others](const TFieldRow& row, DataClass dc, quint8 mode, const TExcelColumn* column) {
        // All three conditions must hold. Commerce in a list or card mode, or in Excel mode
        // without a column, falls through to the regular table, and every other class always does.
        if (dc == DC_COMMERCE && mode == CALC_MODE_EXCEL && column != nullptr)
            return exportText(row, *column);
        return others(row, dc, mode, column);
    };
}

// Wraps `GetCompanyNStr` so the `COMPANY_n` closures below can capture their number and still
// match the dispatch signature.
QString companyN(const TFieldRow& row, int n) {
    return GetCompanyNStr(row, n);
}

const QHash<QString, TDispatch>& objectTable() {
    // The lambda is invoked immediately, so the hash is filled once on the first call. Since
    // C++11, initialising a function-local static is thread-safe, and later calls reuse the same
    // hash.
    static const QHash<QString, TDispatch> table = [] {
        QHash<QString, TDispatch> t;
        t.insert(QStringLiteral("OFFER_TYPE_STR"), byClass({{DC_COMMERCE, GetCommerceOfferTypeStr},
                                                            {DC_FLAT, GetFlatOfferTypeStr},
                                                            {DC_HOUSE, GetHouseOfferTypeStr},
                                                            {DC_GARAGE, GetGarageOfferTypeStr},
                                                            {DC_LAND, GetLandOfferTypeStr}}));
        t.insert(QStringLiteral("DEMAND_TYPE_STR"), byClass({{DC_COMMERCE_DEMAND, GetCommerceDemandTypeStr},
                                                             {DC_FLAT_DEMAND, GetFlatDemandTypeStr},
                                                             {DC_HOUSE_DEMAND, GetHouseDemandTypeStr},
                                                             {DC_GARAGE_DEMAND, GetGarageDemandTypeStr},
                                                             {DC_LAND_DEMAND, GetLandDemandTypeStr}}));
        t.insert(QStringLiteral("PURPOSE_STR"), byClass({{DC_COMMERCE, GetCommercePurposeStr},
                                                         {DC_COMMERCE_DEMAND, GetCommerceDemandPurposeStr}}));
        t.insert(QStringLiteral("LOCATION_STR"), byClass({{DC_COMMERCE, GetCommerceLocationStr},
                                                          {DC_COMMERCE_DEMAND, GetCommerceDemandLocationStr},
                                                          {DC_GARAGE, GetGarageLocationStr},
                                                          {DC_LAND, GetLandLocationStr}}));
        t.insert(QStringLiteral("CITY_STR"), offerOrDemand(GetOfferCityStr, GetDemandCityStr));
        t.insert(QStringLiteral("ADDRESS_STR"), offerOrDemand(GetOfferAddressStr, GetDemandAddressStr));
        t.insert(QStringLiteral("ROOM_COUNT_STR"), byClass({{DC_FLAT, GetFlatRoomCountStr},
                                                            {DC_FLAT_DEMAND, GetFlatDemandRoomCountStr},
                                                            {DC_HOUSE_DEMAND, GetHouseDemandRoomCountStr}}));
        // Flat and house demands share one demand area formatter. Commerce in Excel mode with a
        // column gets the export text instead of `GetCommerceSquareHouseStr`.
        t.insert(QStringLiteral("SQUARE_HOUSE_STR"),
                 withExport(GetCommerceSquareHouseExportStr,
                            byClass({{DC_COMMERCE, GetCommerceSquareHouseStr},
                                     {DC_COMMERCE_DEMAND, GetCommerceDemandSquareHouseStr},
                                     {DC_FLAT_DEMAND, GetDemandSquareHouseStr},
                                     {DC_HOUSE_DEMAND, GetDemandSquareHouseStr}})));
        // Houses and land offers share `GetSquareGroundStr`, and all demand classes listed share
        // `GetDemandSquareGroundStr`. Flats and garages have no entry, so they get an empty text.
        t.insert(QStringLiteral("SQUARE_GROUND_STR"),
                 withExport(GetCommerceSquareGroundExportStr,
                            byClass({{DC_COMMERCE, GetCommerceSquareGroundStr},
                                     {DC_COMMERCE_DEMAND, GetDemandSquareGroundStr},
                                     {DC_HOUSE_DEMAND, GetDemandSquareGroundStr},
                                     {DC_LAND_DEMAND, GetDemandSquareGroundStr},
                                     {DC_HOUSE, GetSquareGroundStr},
                                     {DC_LAND, GetSquareGroundStr}})));
        t.insert(QStringLiteral("FLOOR_STR"), byClass({{DC_FLAT, GetFlatFloorStr},
                                                       {DC_FLAT_DEMAND, GetFlatDemandFloorStr},
                                                       {DC_HOUSE, GetHouseFloorStr},
                                                       {DC_GARAGE, GetGarageFloorStr}}));
        t.insert(QStringLiteral("OBJECT_FLOOR_STR"),
                 byClass({{DC_COMMERCE, GetCommerceObjectFloorStr},
                          {DC_COMMERCE_DEMAND, GetCommerceDemandObjectFloorStr},
                          {DC_GARAGE, GetGarageObjectFloorStr}}));
        t.insert(QStringLiteral("BUILDING_FLOOR_STR"),
                 byClass({{DC_COMMERCE, GetCommerceBuildingFloorStr},
                          {DC_FLAT_DEMAND, GetFlatDemandBuildingFloorStr}}));
        t.insert(QStringLiteral("PLACING_FEATURES_STR"),
                 byClass({{DC_COMMERCE, GetCommercePlacingFeaturesStr},
                          {DC_COMMERCE_DEMAND, GetCommerceDemandPlacingFeaturesStr}}));
        t.insert(QStringLiteral("PHONE_STR"),
                 byClass({{DC_COMMERCE, GetCommercePhoneStr}, {DC_FLAT, GetFlatPhoneStr}}));
        // The commerce test comes first so that commercial offers get the extended text with power
        // increase and connection documents. Every other class, commerce demand included, is split
        // only by `IsDemandDataClass`.
        t.insert(QStringLiteral("ELECTRO_STR"),
                 [](const TFieldRow& row, DataClass dc, quint8, const TExcelColumn*) {
                     if (dc == DC_COMMERCE)
                         return GetCommerceElectroStr(row);
                     return IsDemandDataClass(dc) ? GetDemandElectroStr(row) : GetOfferElectroStr(row);
                 });
        t.insert(QStringLiteral("HEAT_STR"), byClass({{DC_COMMERCE, GetCommerceHeatStr},
                                                      {DC_COMMERCE_DEMAND, GetCommerceDemandHeatStr}}));
        t.insert(QStringLiteral("WATER_STR"), byClass({{DC_COMMERCE, GetCommerceWaterStr},
                                                       {DC_COMMERCE_DEMAND, GetCommerceDemandWaterStr},
                                                       {DC_LAND, GetLandWaterStr}}));
        t.insert(QStringLiteral("REFRIGERATOR_STR"),
                 offerOrDemand(GetCommerceRefrigeratorStr, GetCommerceDemandRefrigeratorStr));
        t.insert(QStringLiteral("SERVICE_BUILDING_STR"),
                 byClass({{DC_LAND, GetLandServiceBuildingStr},
                          {DC_LAND_DEMAND, GetLandDemandServiceBuildingStr}}));
        // The five offer classes share one full-price formatter, commerce demand has its own, and
        // the other four demand classes share `GetDemandPriceFullStr`.
        t.insert(QStringLiteral("PRICE_FULL_STR"),
                 byClass({{DC_COMMERCE, GetOfferPriceFullStr},
                          {DC_FLAT, GetOfferPriceFullStr},
                          {DC_HOUSE, GetOfferPriceFullStr},
                          {DC_GARAGE, GetOfferPriceFullStr},
                          {DC_LAND, GetOfferPriceFullStr},
                          {DC_COMMERCE_DEMAND, GetCommerceDemandPriceFullStr},
                          {DC_FLAT_DEMAND, GetDemandPriceFullStr},
                          {DC_HOUSE_DEMAND, GetDemandPriceFullStr},
                          {DC_GARAGE_DEMAND, GetDemandPriceFullStr},
                          {DC_LAND_DEMAND, GetDemandPriceFullStr}}));
        t.insert(QStringLiteral("PRICE_M2_STR"),
                 withExport(GetCommercePriceM2ExportStr,
                            byClass({{DC_COMMERCE, GetCommercePriceM2Str},
                                     {DC_COMMERCE_DEMAND, GetCommerceDemandPriceM2Str},
                                     {DC_FLAT, GetFlatPriceM2Str}})));
        t.insert(QStringLiteral("PRICE_FULL_RECOMEND_STR"),
                 byClass({{DC_COMMERCE, GetCommercePriceFullRecomendStr},
                          {DC_COMMERCE_DEMAND, GetCommerceDemandPriceFullRecomendStr}}));
        t.insert(QStringLiteral("PRICE_M2_RECOMEND_STR"),
                 byClass({{DC_COMMERCE, GetCommercePriceM2RecomendStr},
                          {DC_COMMERCE_DEMAND, GetCommerceDemandPriceM2RecomendStr}}));
        // Rent splits three ways: commerce, garage and land offers use the general offer rent;
        // flats and houses use the living-rent variants; garage and land demands use the general
        // demand rent.
        t.insert(QStringLiteral("RENT_FULL_STR"), byClass({{DC_COMMERCE, GetOfferRentFullStr},
                                                           {DC_GARAGE, GetOfferRentFullStr},
                                                           {DC_LAND, GetOfferRentFullStr},
                                                           {DC_COMMERCE_DEMAND, GetCommerceDemandRentFullStr},
                                                           {DC_FLAT, GetLivingRentFullStr},
                                                           {DC_HOUSE, GetLivingRentFullStr},
                                                           {DC_FLAT_DEMAND, GetLivingDemandRentFullStr},
                                                           {DC_HOUSE_DEMAND, GetLivingDemandRentFullStr},
                                                           {DC_GARAGE_DEMAND, GetDemandRentFullStr},
                                                           {DC_LAND_DEMAND, GetDemandRentFullStr}}));
        t.insert(QStringLiteral("RENT_M2_STR"),
                 withExport(GetCommerceRentM2ExportStr,
                            byClass({{DC_COMMERCE, GetCommerceRentM2Str},
                                     {DC_COMMERCE_DEMAND, GetCommerceDemandRentM2Str}})));
        t.insert(QStringLiteral("RENT_FULL_RECOMEND_STR"),
                 byClass({{DC_COMMERCE, GetCommerceRentFullRecomendStr},
                          {DC_COMMERCE_DEMAND, GetCommerceDemandRentFullRecomendStr}}));
        t.insert(QStringLiteral("RENT_M2_RECOMEND_STR"),
                 byClass({{DC_COMMERCE, GetCommerceRentM2RecomendStr},
                          {DC_COMMERCE_DEMAND, GetCommerceDemandRentM2RecomendStr}}));
        // Registers `COMPANY_1_STR` to `COMPANY_5_STR`. Each closure captures its own `n` by
        // value, so `COMPANY_3_STR` calls `GetCompanyNStr(row, 3)` whatever the loop variable
        // later holds.
        for (int n = 1; n <= 5; ++n)
            t.insert(QStringLiteral("COMPANY_%1_STR").arg(n),
                     [n](const TFieldRow& row, DataClass, quint8, const TExcelColumn*) { return companyN(row, n); });
        // The link is built from the requested data class and the row's integer `ID` column, so
        // the same row gives a different link under a different class.
        t.insert(QStringLiteral("DVLINK_STR"), [](const TFieldRow& row, DataClass dc, quint8, const TExcelColumn*) {
            return MakeObjectLink(dc, row.Int(QStringLiteral("ID")));
        });
        // This closure is the only one outside `withExport` that reads the column. Outside Excel
        // mode it always receives `nullptr`, because `GetObjectCalcFieldText` clears the column
        // there.
        t.insert(QStringLiteral("REFRIGERATOR_TEMPERATURE_STR"),
                 [](const TFieldRow& row, DataClass, quint8, const TExcelColumn* column) {
                     return GetRefrigeratorTemperatureStr(row, column);
                 });

        // These fields get the same formatter for every data class through `all`, even where the
        // formatter's name points to one class, such as `CLASS_STR` and `SQUARE_STR`.
        const std::initializer_list<std::pair<const char*, TRowText>> common = {
            {"STATUS_STR", GetStatusStr},
            {"CLASS_STR", GetCommerceDemandClassStr},
            {"DELIVERY_STR", GetDeliveryStr},
            {"HOUSE_TYPE_STR", GetHouseTypeStr},
            {"SLEEPS_STR", GetSleepsStr},
            {"SQUARE_STR", GetFlatSquareStr},
            {"SQUARE_LIVING_STR", GetDemandSquareLivingStr},
            {"SQUARE_KITCHEN_STR", GetDemandSquareKitchenStr},
            {"SIZE_STR", GetSizeStr},
            {"SIZE_HOUSE_STR", GetSizeHouseStr},
            {"SIZE_GROUND_STR", GetSizeGroundStr},
            {"HEIGHT_STR", GetHeightStr},
            {"CAR_COUNT_STR", GetCarCountStr},
            {"SEWERAGE_STR", GetSewerageStr},
            {"GAS_STR", GetGasStr},
            {"CARGO_EQUIPMENT_STR", GetCargoEquipmentStr},
            {"TOILET_STR", GetToiletStr},
            {"BALCONY_STR", GetBalconyStr},
            {"DOOR_FRONT_STR", GetDoorFrontStr},
            {"WINDOW_TO_STR", GetWindowToStr},
            {"LIFT_STR", GetLiftStr},
            {"REALROAD_STR", GetRealroadStr},
            {"PARKING_STR", GetParkingStr},
            {"TRAFFIC_CAPACITY_STR", GetTrafficCapacityStr},
            {"DEAL_DEADLINE_STR", GetDealDeadlineStr},
            {"AGREEMENT_STR", GetAgreementStr},
            {"DEAL_STR", GetDealStr},
            {"GROUND_STATE_STR", GetGroundStateStr},
            {"CHILD_OWNER_STR", GetChildOwnerStr},
            {"CHILD_REGISTER_STR", GetChildRegisterStr},
            {"PUBLISH_STR", GetPublishStr},
            {"EXCEL_TEMPLATE_STR", GetExcelTemplateStr},
            {"LOCATION_NAME_STR", GetLocationNameStr},
            {"DISTRICT_STR", GetDistrictStr},
            {"STREET_NAME_STR", GetStreetNameFieldStr},
            {"BUILDING_NUM_STR", GetBuildingNumFieldStr},
            {"PRICE_WITH_BUSINESS_STR", GetPriceWithBusinessStr},
            {"COMMISSION_SALE_STR", GetCommissionSaleStr},
            {"COMMISSION_RENT_STR", GetCommissionRentStr},
            {"COMMISSION_INT_SALE_STR", GetCommissionIntSaleStr},
            {"COMMISSION_INT_RENT_STR", GetCommissionIntRentStr},
            {"PLAN_PROFIT_SALE_STR", GetPlanProfitSaleStr},
            {"PLAN_PROFIT_RENT_STR", GetPlanProfitRentStr},
            {"FACT_SALE_STR", GetFactSaleStr},
            {"FACT_RENT_STR", GetFactRentStr},
            {"FACT_PROFIT_STR", GetFactProfitStr},
            {"INT_POSSIBLE_COMMISSION_STR", GetIntPossibleCommissionStr},
            {"AGENT_NAME_STR", GetAgentNameStr},
            {"AGENT_PHONE_WORK_STR", GetAgentPhoneWorkStr},
            {"AGENT_MAIL_STR", GetAgentMailStr},
        };
        // `QLatin1String` reads the name bytes as Latin-1, so the keys above must stay plain ASCII
        // to match the `QString` names callers pass.
        for (const auto& [name, f] : common)
            t.insert(QLatin1String(name), all(f));
        return t;
    }();
    return table;
}

// Each call reads `CurrentUser().Id` afresh, so these texts follow whoever is logged in when the
// field is formatted, not any value stored in the row.
QString currentUser(QString (*f)(qint64)) {
    return f(CurrentUser().Id);
}

} // namespace

QString GetObjectCalcFieldText(const TFieldRow& row, const QString& fieldName, DataClass dataClass, quint8 mode,
                               const TExcelColumn* column) {
    // The lookup is an exact, case-sensitive match on the full field name. There is no fallback to
    // `GetOwnCalcFieldText` or to any other table.
    const auto it = objectTable().constFind(fieldName);
    if (it == objectTable().cend())
        return {};
    // The column goes through only in `CALC_MODE_EXCEL`. In other modes the closures see
    // `nullptr`, so `withExport` cannot pick an export text even for commerce.
    return (*it)(row, dataClass, mode, mode == CALC_MODE_EXCEL ? column : nullptr);
}

// Comparisons run top to bottom and the first matching name returns. `dataClass` matters only for
// `RENT_STR`, and `mode` only for the card-dependent branches.
QString GetOwnCalcFieldText(const TFieldRow& row, const QString& fieldName, DataClass dataClass, quint8 mode) {
    const bool card = mode == CALC_MODE_CARD;
    const QString& n = fieldName;
    if (n == QLatin1String("DT_STR"))
        return GetOwnDtStr(row);
    // Own rows always use the offer city formatter, whatever their data class.
    if (n == QLatin1String("CITY_STR"))
        return GetOfferCityStr(row);
    if (n == QLatin1String("ADDRESS_STR"))
        return GetOwnAddressStr(row);
    if (n == QLatin1String("SHOW_ON_MAP"))
        return GetShowOnMapStr(row);
    if (n == QLatin1String("SHOW_STREET_VIEW"))
        return GetShowStreetViewStr(row);
    // Card mode uses the card room-count text, and every other mode uses the list variant.
    if (n == QLatin1String("ROOM_COUNT_STR"))
        return card ? GetOwnRoomCountStr(row) : GetOwnRoomCountListStr(row);
    // Outside card mode the price is deliberately left empty rather than falling back to another
    // formatter.
    if (n == QLatin1String("PRICE_STR"))
        return card ? GetOwnPriceStr(row) : QString();
    if (n == QLatin1String("RENT_STR")) {
        // Commerce picks between card and general rent by mode. Flats and houses always use the
        // living rent, garages and land the general own rent. Any other class, such as an object
        // class passed by mistake, yields empty.
        switch (dataClass) {
        case DC_OWN_COMMERCE:
            return card ? GetOwnCommerceRentStr(row) : GetOwnRentStr(row);
        case DC_OWN_FLAT:
        case DC_OWN_HOUSE:
            return GetOwnLivingRentStr(row);
        case DC_OWN_GARAGE:
        case DC_OWN_LAND:
            return GetOwnRentStr(row);
        default:
            return {};
        }
    }
    if (n == QLatin1String("RENT_M2_STR"))
        return GetOwnRentM2Str(row);
    // Both names map to the same own square text, so either can be used in own-row templates.
    if (n == QLatin1String("SQUARE_STR") || n == QLatin1String("SQUARE_HOUSE_STR"))
        return GetOwnSquareStr(row);
    // Own rows of every class reuse the flat floor formatter from the object texts.
    if (n == QLatin1String("FLOOR_STR"))
        return GetFlatFloorStr(row);
    if (n == QLatin1String("PHONES_STR"))
        return GetOwnPhonesStr(row);
    if (n == QLatin1String("STAGE_STR"))
        return GetOwnStageStr(row);
    if (n == QLatin1String("EMPTY_STR"))
        return GetEmptyStr(row);
    if (n == QLatin1String("ANNOUNCE_ERASE_PHONES_STR"))
        return GetAnnounceErasePhonesStr(row);
    // These three fields ignore the row completely; `currentUser` feeds only the user id to the
    // given lookup.
    if (n == QLatin1String("CUR_USER_NAME_STR"))
        return currentUser(GetUserName);
    if (n == QLatin1String("CUR_USER_PHONE_STR"))
        return currentUser(GetUserPhone);
    if (n == QLatin1String("CUR_USER_MAIL_STR"))
        return currentUser(GetUserMail);
    if (n == QLatin1String("OBJECT_FROM_OWN_STR"))
        return GetObjectFromOwnStr(row);
    // The `MEDIA_STR` field name is served by the own-site formatter.
    if (n == QLatin1String("MEDIA_STR"))
        return GetOwnSiteStr(row);
    return {};
}
