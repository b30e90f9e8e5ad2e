#include "core/base/ObjectLink.h"
#include "core/data/CurrentUser.h"
#include "core/fieldtexts/FieldTexts.h"

#include <QHash>

#include <functional>

namespace {

using TRowText = QString (*)(const TFieldRow&);
using TDispatch = std::function<QString(const TFieldRow&, DataClass, quint8, const TExcelColumn*)>;

bool isOdd(DataClass dc) {
    return dc % 2 == 1;
}

// One formatter for every data class.
TDispatch all(TRowText f) {
    return [f](const TFieldRow& row, DataClass, quint8, const TExcelColumn*) { return f(row); };
}

// Formatters by data class; a class without one gives an empty text.
TDispatch byClass(std::initializer_list<std::pair<DataClass, TRowText>> table) {
    QHash<DataClass, TRowText> map;
    for (const auto& [dc, f] : table)
        map.insert(dc, f);
    return [map](const TFieldRow& row, DataClass dc, quint8, const TExcelColumn*) {
        const TRowText f = map.value(dc, nullptr);
        return f ? f(row) : QString();
    };
}

TDispatch oddOrOther(TRowText odd, TRowText other) {
    return [odd, other](const TFieldRow& row, DataClass dc, quint8, const TExcelColumn*) {
        return isOdd(dc) ? odd(row) : other(row);
    };
}

// Class 1 has an export variant in mode 2; the other classes use the table.
TDispatch withExport(QString (*exportText)(const TFieldRow&, const TExcelColumn&), TDispatch others) {
    return [exportText, others](const TFieldRow& row, DataClass dc, quint8 mode, const TExcelColumn* column) {
        if (dc == DC_COMMERCE && mode == CALC_MODE_EXCEL && column != nullptr)
            return exportText(row, *column);
        return others(row, dc, mode, column);
    };
}

QString companyN(const TFieldRow& row, int n) {
    return GetCompanyNStr(row, n);
}

const QHash<QString, TDispatch>& objectTable() {
    static const QHash<QString, TDispatch> table = [] {
        QHash<QString, TDispatch> t;
        t.insert(QStringLiteral("OFFER_TYPE_STR"),
                 byClass({{1, GetCommerceOfferTypeStr}, {3, GetFlatOfferTypeStr}, {5, GetHouseOfferTypeStr},
                          {7, GetGarageOfferTypeStr}, {9, GetLandOfferTypeStr}}));
        t.insert(QStringLiteral("DEMAND_TYPE_STR"),
                 byClass({{2, GetCommerceDemandTypeStr}, {4, GetFlatDemandTypeStr}, {6, GetHouseDemandTypeStr},
                          {8, GetGarageDemandTypeStr}, {10, GetLandDemandTypeStr}}));
        t.insert(QStringLiteral("PURPOSE_STR"),
                 byClass({{1, GetCommercePurposeStr}, {2, GetCommerceDemandPurposeStr}}));
        t.insert(QStringLiteral("LOCATION_STR"),
                 byClass({{1, GetCommerceLocationStr}, {2, GetCommerceDemandLocationStr}, {7, GetGarageLocationStr},
                          {9, GetLandLocationStr}}));
        t.insert(QStringLiteral("CITY_STR"), oddOrOther(GetOfferCityStr, GetDemandCityStr));
        t.insert(QStringLiteral("ADDRESS_STR"), oddOrOther(GetOfferAddressStr, GetDemandAddressStr));
        t.insert(QStringLiteral("ROOM_COUNT_STR"),
                 byClass({{3, GetFlatRoomCountStr}, {4, GetFlatDemandRoomCountStr}, {6, GetHouseDemandRoomCountStr}}));
        t.insert(QStringLiteral("SQUARE_HOUSE_STR"),
                 withExport(GetCommerceSquareHouseExportStr,
                            byClass({{1, GetCommerceSquareHouseStr}, {2, GetCommerceDemandSquareHouseStr},
                                     {4, GetDemandSquareHouseStr}, {6, GetDemandSquareHouseStr}})));
        t.insert(QStringLiteral("SQUARE_GROUND_STR"),
                 withExport(GetCommerceSquareGroundExportStr,
                            byClass({{1, GetCommerceSquareGroundStr}, {2, GetDemandSquareGroundStr},
                                     {6, GetDemandSquareGroundStr}, {10, GetDemandSquareGroundStr},
                                     {5, GetSquareGroundStr}, {9, GetSquareGroundStr}})));
        t.insert(QStringLiteral("FLOOR_STR"), byClass({{3, GetFlatFloorStr}, {4, GetFlatDemandFloorStr},
                                                        {5, GetHouseFloorStr}, {7, GetGarageFloorStr}}));
        t.insert(QStringLiteral("OBJECT_FLOOR_STR"),
                 byClass({{1, GetCommerceObjectFloorStr}, {2, GetCommerceDemandObjectFloorStr},
                          {7, GetGarageObjectFloorStr}}));
        t.insert(QStringLiteral("BUILDING_FLOOR_STR"),
                 byClass({{1, GetCommerceBuildingFloorStr}, {4, GetFlatDemandBuildingFloorStr}}));
        t.insert(QStringLiteral("PLACING_FEATURES_STR"),
                 byClass({{1, GetCommercePlacingFeaturesStr}, {2, GetCommerceDemandPlacingFeaturesStr}}));
        t.insert(QStringLiteral("PHONE_STR"), byClass({{1, GetCommercePhoneStr}, {3, GetFlatPhoneStr}}));
        t.insert(QStringLiteral("ELECTRO_STR"),
                 [](const TFieldRow& row, DataClass dc, quint8, const TExcelColumn*) {
                     if (dc == DC_COMMERCE)
                         return GetCommerceElectroStr(row);
                     return isOdd(dc) ? GetOfferElectroStr(row) : GetDemandElectroStr(row);
                 });
        t.insert(QStringLiteral("HEAT_STR"), byClass({{1, GetCommerceHeatStr}, {2, GetCommerceDemandHeatStr}}));
        t.insert(QStringLiteral("WATER_STR"),
                 byClass({{1, GetCommerceWaterStr}, {2, GetCommerceDemandWaterStr}, {9, GetLandWaterStr}}));
        t.insert(QStringLiteral("REFRIGERATOR_STR"),
                 oddOrOther(GetCommerceRefrigeratorStr, GetCommerceDemandRefrigeratorStr));
        t.insert(QStringLiteral("SERVICE_BUILDING_STR"),
                 byClass({{9, GetLandServiceBuildingStr}, {10, GetLandDemandServiceBuildingStr}}));
        t.insert(QStringLiteral("PRICE_FULL_STR"),
                 byClass({{1, GetOfferPriceFullStr}, {3, GetOfferPriceFullStr}, {5, GetOfferPriceFullStr},
                          {7, GetOfferPriceFullStr}, {9, GetOfferPriceFullStr}, {2, GetCommerceDemandPriceFullStr},
                          {4, GetDemandPriceFullStr}, {6, GetDemandPriceFullStr}, {8, GetDemandPriceFullStr},
                          {10, GetDemandPriceFullStr}}));
        t.insert(QStringLiteral("PRICE_M2_STR"),
                 withExport(GetCommercePriceM2ExportStr,
                            byClass({{1, GetCommercePriceM2Str}, {2, GetCommerceDemandPriceM2Str},
                                     {3, GetFlatPriceM2Str}})));
        t.insert(QStringLiteral("PRICE_FULL_RECOMEND_STR"),
                 byClass({{1, GetCommercePriceFullRecomendStr}, {2, GetCommerceDemandPriceFullRecomendStr}}));
        t.insert(QStringLiteral("PRICE_M2_RECOMEND_STR"),
                 byClass({{1, GetCommercePriceM2RecomendStr}, {2, GetCommerceDemandPriceM2RecomendStr}}));
        t.insert(QStringLiteral("RENT_FULL_STR"),
                 byClass({{1, GetOfferRentFullStr}, {7, GetOfferRentFullStr}, {9, GetOfferRentFullStr},
                          {2, GetCommerceDemandRentFullStr}, {3, GetLivingRentFullStr}, {5, GetLivingRentFullStr},
                          {4, GetLivingDemandRentFullStr}, {6, GetLivingDemandRentFullStr},
                          {8, GetDemandRentFullStr}, {10, GetDemandRentFullStr}}));
        t.insert(QStringLiteral("RENT_M2_STR"),
                 withExport(GetCommerceRentM2ExportStr,
                            byClass({{1, GetCommerceRentM2Str}, {2, GetCommerceDemandRentM2Str}})));
        t.insert(QStringLiteral("RENT_FULL_RECOMEND_STR"),
                 byClass({{1, GetCommerceRentFullRecomendStr}, {2, GetCommerceDemandRentFullRecomendStr}}));
        t.insert(QStringLiteral("RENT_M2_RECOMEND_STR"),
                 byClass({{1, GetCommerceRentM2RecomendStr}, {2, GetCommerceDemandRentM2RecomendStr}}));
        for (int n = 1; n <= 5; ++n)
            t.insert(QStringLiteral("COMPANY_%1_STR").arg(n),
                     [n](const TFieldRow& row, DataClass, quint8, const TExcelColumn*) { return companyN(row, n); });
        t.insert(QStringLiteral("DVLINK_STR"), [](const TFieldRow& row, DataClass dc, quint8, const TExcelColumn*) {
            return MakeObjectLink(dc, row.Int(QStringLiteral("ID")));
        });
        t.insert(QStringLiteral("REFRIGERATOR_TEMPERATURE_STR"),
                 [](const TFieldRow& row, DataClass, quint8, const TExcelColumn* column) {
                     return GetRefrigeratorTemperatureStr(row, column);
                 });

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
        for (const auto& [name, f] : common)
            t.insert(QLatin1String(name), all(f));
        return t;
    }();
    return table;
}

QString currentUser(QString (*f)(qint64)) {
    return f(CurrentUser().Id);
}

} // namespace

QString GetObjectCalcFieldText(const TFieldRow& row, const QString& fieldName, DataClass dataClass, quint8 mode,
                               const TExcelColumn* column) {
    const auto it = objectTable().constFind(fieldName);
    if (it == objectTable().cend())
        return {};
    return (*it)(row, dataClass, mode, mode == CALC_MODE_EXCEL ? column : nullptr);
}

QString GetOwnCalcFieldText(const TFieldRow& row, const QString& fieldName, DataClass dataClass, quint8 mode) {
    const bool card = mode == CALC_MODE_CARD;
    const QString& n = fieldName;
    if (n == QLatin1String("DT_STR"))
        return GetOwnDtStr(row);
    if (n == QLatin1String("CITY_STR"))
        return GetOfferCityStr(row);
    if (n == QLatin1String("ADDRESS_STR"))
        return GetOwnAddressStr(row);
    if (n == QLatin1String("SHOW_ON_MAP"))
        return GetShowOnMapStr(row);
    if (n == QLatin1String("SHOW_STREET_VIEW"))
        return GetShowStreetViewStr(row);
    if (n == QLatin1String("ROOM_COUNT_STR"))
        return card ? GetOwnRoomCountStr(row) : GetOwnRoomCountListStr(row);
    if (n == QLatin1String("PRICE_STR"))
        return card ? GetOwnPriceStr(row) : QString();
    if (n == QLatin1String("RENT_STR")) {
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
    if (n == QLatin1String("SQUARE_STR") || n == QLatin1String("SQUARE_HOUSE_STR"))
        return GetOwnSquareStr(row);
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
    if (n == QLatin1String("CUR_USER_NAME_STR"))
        return currentUser(GetUserName);
    if (n == QLatin1String("CUR_USER_PHONE_STR"))
        return currentUser(GetUserPhone);
    if (n == QLatin1String("CUR_USER_MAIL_STR"))
        return currentUser(GetUserMail);
    if (n == QLatin1String("OBJECT_FROM_OWN_STR"))
        return GetObjectFromOwnStr(row);
    if (n == QLatin1String("MEDIA_STR"))
        return GetOwnSiteStr(row);
    return {};
}
