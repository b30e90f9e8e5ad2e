/*
 * Declares the routines that turn one TFieldRow into display text. Two dispatchers pick a composer
 * by field name, data class and output mode. The composers take the row, and some also a
 * publication level or an export column. Shared formatters for ranges, kinds, rooms, areas and
 * reference names sit beside them. Openness can be decided from a row's decision or from an
 * explicit show-all flag and level, so a row and a publication reach the same answer. The contact,
 * company, private advert and agent composers read the user, agency and filial reference books and
 * the current user's agency.
 */
#pragma once

// Display texts of record fields: every list, card, export and publication renders the
// composed fields of a record ("_STR" names) through these routines.

#include "core/base/DataClasses.h"
#include "core/fieldtexts/ExcelColumn.h"
#include "core/fieldtexts/FieldRow.h"

#include <QString>

// Only pointers to TPublicLevel appear in this header, so a forward declaration is enough and its
// definition need not be included here.
class TPublicLevel;

// Output modes of the dispatchers.
constexpr quint8 CALC_MODE_LIST = 0;
// The modes are distinct quint8 values passed only to the two dispatchers; the per-field composers
// below take no mode argument.
constexpr quint8 CALC_MODE_CARD = 1;
constexpr quint8 CALC_MODE_EXCEL = 2;

// The no-break space that joins a number to its unit.
inline const QString NBSP = QStringLiteral("\u00A0");

// Dispatchers -------------------------------------------------------------------------

// Estate offers and demands (1-10), contacts (11) and companies (13); an unknown name or
// a class the name does not serve gives an empty text. The column is read in mode 2 only.
QString GetObjectCalcFieldText(const TFieldRow& row, const QString& fieldName, DataClass dataClass, quint8 mode,
                               const TExcelColumn* column = nullptr);
// Private adverts (21-29).
QString GetOwnCalcFieldText(const TFieldRow& row, const QString& fieldName, DataClass dataClass, quint8 mode);
// One no-break space, so that a cell that must not collapse shows something blank.
QString GetEmptyStr(const TFieldRow& row);

// Openness: a guarded column shows when the row's decision is "ALL" or its level lists it.
bool IsFieldVisible(const TFieldRow& row, const QString& column);
// The same decision from a show-all flag and a level (publication).
bool IsFieldVisible(bool showAll, const TPublicLevel* level, const QString& column);
// The level named by the row's decision; nullptr for "ALL" or an unknown level.
const TPublicLevel* GetRowPublicLevel(const TFieldRow& row);

// Common routines -----------------------------------------------------------------------

QString FormatRange(const QString& min, const QString& max, const QString& prefix = {}, const QString& suffix = {});
// Unlike FormatRange, whose prefix and suffix trail the bounds and default to empty, this one
// takes prefix and suffix first and the bounds as numbers, so callers must not mix up the argument
// order.
QString FormatFloatRange(const QString& prefix, const QString& suffix, double min, double max);

// Takes twelve arguments in a fixed order: ten bools and two delay texts. The sale delay and
// urgency come before the mortgage flag, and the rent delay and urgency after it. Swapping two
// neighbouring bools still compiles, so callers must match this order exactly.
QString FormatOfferKinds(bool sale, bool rent, bool exchange, bool inComplex, bool newBuilding, bool forCommerce,
                         const QString& delaySale, bool urgentSale, bool mortgage, const QString& delayRent,
                         bool urgentRent, bool withBusiness);
// The demand counterpart takes six bools and two delay texts, each delay directly followed by its
// urgency flag.
QString FormatDemandKinds(bool buy, bool rent, bool newOnly, bool commerceOnly, const QString& delaySale,
                          bool urgentSale, const QString& delayRent, bool urgentRent);
QString GetOfferKindText(int kind);

QString FormatRoomCount(qint64 rooms, qint64 total, const QString& together, bool inCommunal);
QString FormatRoomChoice(bool r1, bool r2, bool r3, bool r4, bool r5, bool onlyCommunal, bool notInCommunal);
// The areas go in the order total, living, kitchen; GetOwnSquareStr passes the SQUARE_HOUSE,
// SQUARE_LIVING and SQUARE_KITCHEN columns in that order.
QString FormatSquares(double total, double living, double kitchen);
QString FormatSquaresIfAll(double total, double living, double kitchen);
QString FormatFloors(qint64 floor, qint64 floors);
QString FormatSize3D(double a, double b, double c);
// Takes one text holding all phones; GetOwnPhonesStr hands it the raw PHONES column.
QString FormatPhoneList(const QString& text);
// The first maxLength characters and "..." when the text is longer; 0 or less keeps it whole.
QString CutWithEllipsis(const QString& text, int maxLength);

// The Field variants take a row and a column name where the other lookups take a city and an id.
// GetOwnAddressStr treats an empty result of GetRefFieldName as no street and falls back to the
// free-text street column.
QString GetRefFieldName(const TFieldRow& row, int kind, const QString& column);
QString GetRefQueryFieldName(const TFieldRow& query, int kind, const QString& column);
QString GetRefName(int city, int kind, qint64 id);
QString GetRefFieldAbbr(const TFieldRow& row, int kind, const QString& column);
QString GetRefAbbr(int city, int kind, qint64 id);
// GetCompanyNameStr calls it with the default maxLength on its business type and subtype id
// columns.
QString GetRefFieldNames(const TFieldRow& row, int kind, const QString& column, int maxLength = 0);
QString GetRefNames(int city, int kind, const QString& ids);
QString GetPurposeNames(int city, const QString& ids);

// Callers pass a column prefix ending in an underscore and how many numbered columns to join, as
// GetContactPhonesStr does with PHONE_WORK_ and 3.
QString JoinNumberedFields(const TFieldRow& row, const QString& prefix, int count);
QString GetNumberedField(const TFieldRow& row, const QString& countColumn, const QString& prefix);

int GetDefaultLocationId();
QString GetDefaultRegionCityText();

// Money ---------------------------------------------------------------------------------

QString FormatPriceAmount(int city, qint64 currencyId, double amount);
// Unlike FormatPriceAmount, both rent formatters also take the id of the rent period.
QString FormatCommerceRentAmount(int city, qint64 currencyId, qint64 periodId, double amount);
QString FormatLivingRentAmount(int city, qint64 currencyId, qint64 periodId, double amount);
// Recalculates the value into the target unit of the book through the rates (value
// attribute) of the general book; a zero target rate gives 0.
void ConvertAmount(const TFieldRow& row, double& value, const QString& unitColumn, int kind, qint64 targetId,
                   double divisor, bool invert);

QString GetOfferPriceFullStr(const TFieldRow& row);
QString GetDemandPriceFullStr(const TFieldRow& row);
QString GetCommerceDemandPriceFullStr(const TFieldRow& row);
QString GetCommercePriceM2Str(const TFieldRow& row);
QString GetFlatPriceM2Str(const TFieldRow& row);
QString GetCommerceDemandPriceM2Str(const TFieldRow& row);
QString GetCommercePriceFullRecomendStr(const TFieldRow& row);
QString GetCommercePriceM2RecomendStr(const TFieldRow& row);
QString GetCommerceDemandPriceFullRecomendStr(const TFieldRow& row);
QString GetCommerceDemandPriceM2RecomendStr(const TFieldRow& row);
QString GetPriceWithBusinessStr(const TFieldRow& row);
QString GetCommercePriceStr(const TFieldRow& row);
QString GetFlatPriceStr(const TFieldRow& row);
QString GetCommerceDemandPriceStr(const TFieldRow& row);
QString GetCommercePriceRecomendStr(const TFieldRow& row);
QString GetCommerceDemandPriceRecomendStr(const TFieldRow& row);
QString GetCommerceRentM2Str(const TFieldRow& row);
QString GetCommerceDemandRentM2Str(const TFieldRow& row);
QString GetOfferRentFullStr(const TFieldRow& row);
QString GetLivingRentFullStr(const TFieldRow& row);
QString GetCommerceDemandRentFullStr(const TFieldRow& row);
QString GetLivingDemandRentFullStr(const TFieldRow& row);
QString GetDemandRentFullStr(const TFieldRow& row);
QString GetCommerceRentFullRecomendStr(const TFieldRow& row);
QString GetCommerceRentM2RecomendStr(const TFieldRow& row);
QString GetCommerceDemandRentFullRecomendStr(const TFieldRow& row);
QString GetCommerceDemandRentM2RecomendStr(const TFieldRow& row);
QString GetCommerceRentStr(const TFieldRow& row);
QString GetCommerceDemandRentStr(const TFieldRow& row);
QString GetCommerceRentRecomendStr(const TFieldRow& row);
QString GetCommerceDemandRentRecomendStr(const TFieldRow& row);
QString GetRentDepositStr(const TFieldRow& row);
QString GetRentCommunalAmountStr(const TFieldRow& row);
QString GetCommissionSaleStr(const TFieldRow& row);
QString GetCommissionRentStr(const TFieldRow& row);
QString GetCommissionIntSaleStr(const TFieldRow& row);
QString GetCommissionIntRentStr(const TFieldRow& row);
QString GetCommissionStr(const TFieldRow& row);
QString GetCommissionIntStr(const TFieldRow& row);
QString GetPlanProfitSaleStr(const TFieldRow& row);
QString GetPlanProfitRentStr(const TFieldRow& row);
QString GetPlanProfitStr(const TFieldRow& row);
QString GetFactSaleStr(const TFieldRow& row);
QString GetFactRentStr(const TFieldRow& row);
QString GetFactProfitStr(const TFieldRow& row);
QString GetIntPossibleCommissionStr(const TFieldRow& row);
QString GetAuctionInitialPriceStr(const TFieldRow& row);
QString GetAuctionAdvanceStr(const TFieldRow& row);
QString GetAuctionStepStr(const TFieldRow& row);
// The export variants take the column by reference, so they can only be called when an export
// column exists. The dispatcher and GetRefrigeratorTemperatureStr instead accept a nullable
// pointer.
QString GetCommercePriceM2ExportStr(const TFieldRow& row, const TExcelColumn& column);
QString GetCommerceRentM2ExportStr(const TFieldRow& row, const TExcelColumn& column);

// Contacts, companies, private adverts --------------------------------------------------

QString GetCompanyNStr(const TFieldRow& row, int n);
// Lists up to five companies, one per line, each as name and post around " : ". GetCompanyNStr
// instead reads one composed company column and puts the post in parentheses.
QString GetContactCompaniesStr(const TFieldRow& row);
// Starts with the display-as label and NAME_AS, then adds the company lines and the category, each
// on a new line.
QString GetContactNameStr(const TFieldRow& row);
QString GetCompanyNameStr(const TFieldRow& row);
QString GetContactPhonesStr(const TFieldRow& row);
// The same text as GetContactPhonesStr with spaces, parentheses, dashes and plus signs removed.
QString GetContactPhonesDigitsStr(const TFieldRow& row);
// Labels the creation and edit dates only when their columns are not null, and adds the editing
// user's name in parentheses when the user book has one.
QString GetContactDatesStr(const TFieldRow& row);

QString GetOwnDtStr(const TFieldRow& row);
QString GetOwnCityStr(const TFieldRow& row);
// Street from the street book, or the free-text street when that is empty, then the building
// number and corpus.
QString GetOwnAddressStr(const TFieldRow& row);
QString GetOwnMapAddressStr(const TFieldRow& row);
QString GetOwnCoordinatesStr(const TFieldRow& row);
// Differs from GetOwnRoomCountStr by adding the total room count after a slash.
QString GetOwnRoomCountListStr(const TFieldRow& row);
QString GetOwnRoomCountStr(const TFieldRow& row);
QString GetOwnPriceM2Str(const TFieldRow& row);
QString GetOwnPriceStr(const TFieldRow& row);
QString GetOwnLivingRentStr(const TFieldRow& row);
QString GetOwnRentStr(const TFieldRow& row);
QString GetOwnRentM2Str(const TFieldRow& row);
QString GetOwnCommerceRentStr(const TFieldRow& row);
QString GetOwnSquareStr(const TFieldRow& row);
QString GetOwnPhonesStr(const TFieldRow& row);
// Maps stage codes 0 to 4 to fixed labels; any other code gives an empty text.
QString GetOwnStageStr(const TFieldRow& row);
QString GetAnnounceErasePhonesStr(const TFieldRow& row);
// Reduces EXTERNAL_URL to its host and keeps only the last two dot-separated parts.
QString GetOwnSiteStr(const TFieldRow& row);
// Empty while OBJECT_REG_DT is null; otherwise the date and the name of the user in
// OBJECT_AGENT_ID.
QString GetObjectFromOwnStr(const TFieldRow& row);

// Agents and agencies -------------------------------------------------------------------

bool IsSameAgency(qint64 agencyId, qint64 ownAgencyId);
// Reads the agency's show level from its extra-3 reference value. 2 selects the filial's contacts,
// 3 the agent's own, and any other value the agency's.
int GetAgencyShowLevel(qint64 agencyId);
// True only when the agency's extra-4 reference text is exactly "True".
bool IsAgencyContactHidden(qint64 agencyId);
// Empty for a hidden agency other than ownAgencyId. givenName is used only at agent level;
// otherwise the name comes from the user book.
QString GetAgentDisplayName(qint64 agencyId, qint64 agentId, const QString& givenName, qint64 ownAgencyId);
// The three field arguments say which reference value to read from the agency, filial and user
// books; an agency equal to ownAgencyId is always treated at agent level.
QString GetContactValueByLevel(qint64 agencyId, qint64 filialId, qint64 agentId, const QString& givenValue,
                               int agencyField, int filialField, int userField, qint64 ownAgencyId);
QString GetAgentPhoneByLevel(qint64 agencyId, qint64 filialId, qint64 agentId, const QString& givenValue,
                             qint64 ownAgencyId);
QString GetAgentMailByLevel(qint64 agencyId, qint64 filialId, qint64 agentId, const QString& givenValue,
                            qint64 ownAgencyId);
// Each reads one value of the user book with city 0: the name, the abbreviation value as phone,
// and extra-2 as mail.
QString GetUserName(qint64 userId);
QString GetUserPhone(qint64 userId);
QString GetUserMail(qint64 userId);
// These pass CurrentUser().AgencyId as the own agency, so the same row can show differently to
// users of different agencies.
QString GetAgentNameStr(const TFieldRow& row);
QString GetAgentPhoneWorkStr(const TFieldRow& row);
QString GetAgentMailStr(const TFieldRow& row);

// Location and address ------------------------------------------------------------------

QString ExpandLocalityType(const QString& name);
// GetOwnCityStr passes withType false for subregions and true for cities and localities.
QString GetLocationFieldName(const TFieldRow& row, int kind, const QString& column, bool withType);
QString GetLocationFieldNames(const TFieldRow& row, int kind, const QString& column, int maxLength);
QString GetRegionName(qint64 regionId);

QString GetCommerceLocationStr(const TFieldRow& row);
QString GetGarageLocationStr(const TFieldRow& row);
QString GetLandLocationStr(const TFieldRow& row);
QString GetCommerceDemandLocationStr(const TFieldRow& row);
QString GetOfferAddressStr(const TFieldRow& row);
QString GetDemandAddressStr(const TFieldRow& row);
QString GetMapAddressStr(const TFieldRow& row);
QString GetRegionChainStr(const TFieldRow& row);
QString GetCoordinatesStr(const TFieldRow& row);
QString GetOfferCityStr(const TFieldRow& row);
QString GetLocationNameStr(const TFieldRow& row);
QString GetDemandCityStr(const TFieldRow& row);
QString GetDistrictStr(const TFieldRow& row);
QString GetStreetNameFieldStr(const TFieldRow& row);
QString GetBuildingNumFieldStr(const TFieldRow& row);
QString GetFlatNumStr(const TFieldRow& row);
// These take the same show-all flag and level as the second IsFieldVisible overload.
QString GetDistrictNameStr(const TFieldRow& row, bool showAll, const TPublicLevel* level);
QString GetStreetNameStr(const TFieldRow& row, bool showAll, const TPublicLevel* level);
QString GetBuildingNumStr(const TFieldRow& row, bool showAll, const TPublicLevel* level);

// Kinds, rooms, areas, floors -----------------------------------------------------------

QString GetCommerceOfferTypeStr(const TFieldRow& row);
QString GetFlatOfferTypeStr(const TFieldRow& row);
QString GetHouseOfferTypeStr(const TFieldRow& row);
QString GetGarageOfferTypeStr(const TFieldRow& row);
QString GetLandOfferTypeStr(const TFieldRow& row);
QString GetCommerceDemandTypeStr(const TFieldRow& row);
QString GetFlatDemandTypeStr(const TFieldRow& row);
QString GetHouseDemandTypeStr(const TFieldRow& row);
QString GetGarageDemandTypeStr(const TFieldRow& row);
QString GetLandDemandTypeStr(const TFieldRow& row);
QString GetStatusStr(const TFieldRow& row);
QString GetCommercePurposeStr(const TFieldRow& row);
QString GetCommerceDemandPurposeStr(const TFieldRow& row);
QString GetCommerceDemandClassStr(const TFieldRow& row);
QString GetDeliveryStr(const TFieldRow& row);
QString GetHouseTypeStr(const TFieldRow& row);
QString GetFlatRoomCountStr(const TFieldRow& row);
QString GetFlatDemandRoomCountStr(const TFieldRow& row);
QString GetFlatDemandRoomChoiceStr(const TFieldRow& row);
QString GetHouseDemandRoomCountStr(const TFieldRow& row);
QString GetSleepsStr(const TFieldRow& row);
QString GetGuestCountStr(const TFieldRow& row);
QString GetCommerceSquareHouseStr(const TFieldRow& row);
// Export form of the line above; like the money export variants it needs an existing column.
QString GetCommerceSquareHouseExportStr(const TFieldRow& row, const TExcelColumn& column);
QString GetCommerceDemandSquareHouseStr(const TFieldRow& row);
QString GetDemandSquareHouseStr(const TFieldRow& row);
QString GetDemandSquareLivingStr(const TFieldRow& row);
QString GetDemandSquareKitchenStr(const TFieldRow& row);
QString GetFlatSquareStr(const TFieldRow& row);
QString GetFlatSquaresStr(const TFieldRow& row);
QString GetCommerceSquareGroundStr(const TFieldRow& row);
QString GetCommerceSquareGroundExportStr(const TFieldRow& row, const TExcelColumn& column);
QString GetDemandSquareGroundStr(const TFieldRow& row);
QString GetSquareGroundStr(const TFieldRow& row);
QString GetSizeHouseStr(const TFieldRow& row);
QString GetSizeGroundStr(const TFieldRow& row);
QString GetSizeStr(const TFieldRow& row);
QString GetHeightStr(const TFieldRow& row);
QString GetGateWidthStr(const TFieldRow& row);
QString GetGateHeightStr(const TFieldRow& row);
QString GetGateSizeStr(const TFieldRow& row);
QString GetCarCountStr(const TFieldRow& row);
// The column is given only by the export; lists and cards pass none.
QString GetRefrigeratorTemperatureStr(const TFieldRow& row, const TExcelColumn* column = nullptr);
QString GetCommerceObjectFloorStr(const TFieldRow& row);
QString GetCommerceBuildingFloorStr(const TFieldRow& row);
QString GetCommerceDemandObjectFloorStr(const TFieldRow& row);
QString GetFlatFloorStr(const TFieldRow& row);
QString GetFlatFloorFullStr(const TFieldRow& row);
QString GetFlatDemandFloorStr(const TFieldRow& row);
QString GetFlatDemandBuildingFloorStr(const TFieldRow& row);
QString GetHouseFloorStr(const TFieldRow& row);
QString GetGarageFloorStr(const TFieldRow& row);
QString GetGarageObjectFloorStr(const TFieldRow& row);
// Publication: the base text when the flag is set or the level lists the calculated name.
QString GetCommerceSquareHouseStrForLevel(const TFieldRow& row, bool showAll, const TPublicLevel* level);
QString GetCommerceSquareGroundStrForLevel(const TFieldRow& row, bool showAll, const TPublicLevel* level);
QString GetSquareGroundStrForLevel(const TFieldRow& row, bool showAll, const TPublicLevel* level);
QString GetSizeStrForLevel(const TFieldRow& row, bool showAll, const TPublicLevel* level);
QString GetFlatFloorStrForLevel(const TFieldRow& row, bool showAll, const TPublicLevel* level);

// Utilities, equipment, features, deals -------------------------------------------------

QString GetOfferElectroStr(const TFieldRow& row);
QString GetCommerceElectroStr(const TFieldRow& row);
QString GetDemandElectroStr(const TFieldRow& row);
QString GetCommerceRefrigeratorStr(const TFieldRow& row);
QString GetCommerceDemandRefrigeratorStr(const TFieldRow& row);
QString GetCargoEquipmentStr(const TFieldRow& row);
QString GetCommercePlacingFeaturesStr(const TFieldRow& row);
QString GetCommerceDemandPlacingFeaturesStr(const TFieldRow& row);
QString GetAvailableTransportStr(const TFieldRow& row);
QString GetAvailableWalkStr(const TFieldRow& row);
QString GetAvailableCarStr(const TFieldRow& row);
QString GetCommercePhoneStr(const TFieldRow& row);
QString GetFlatPhoneStr(const TFieldRow& row);
QString GetCommerceHeatStr(const TFieldRow& row);
QString GetCommerceDemandHeatStr(const TFieldRow& row);
QString GetCommerceWaterStr(const TFieldRow& row);
QString GetLandWaterStr(const TFieldRow& row);
QString GetCommerceDemandWaterStr(const TFieldRow& row);
QString GetSewerageStr(const TFieldRow& row);
QString GetGasStr(const TFieldRow& row);
QString GetDoorFrontStr(const TFieldRow& row);
QString GetCommunicationsStr(const TFieldRow& row);
QString GetToiletStr(const TFieldRow& row);
QString GetBalconyStr(const TFieldRow& row);
QString GetHouseFeaturesStr(const TFieldRow& row);
QString GetWindowToStr(const TFieldRow& row);
QString GetLiftStr(const TFieldRow& row);
QString GetLandServiceBuildingStr(const TFieldRow& row);
QString GetLandDemandServiceBuildingStr(const TFieldRow& row);
QString GetRealroadStr(const TFieldRow& row);
QString GetRealroadLengthStr(const TFieldRow& row);
QString GetRealroadLoadLengthStr(const TFieldRow& row);
QString GetRealroadFullStr(const TFieldRow& row);
QString GetParkingStr(const TFieldRow& row);
QString GetTrafficCapacityStr(const TFieldRow& row);
QString GetAgreementStr(const TFieldRow& row);
QString GetGroundStateStr(const TFieldRow& row);
QString GetDealStr(const TFieldRow& row);
QString GetDealDeadlineStr(const TFieldRow& row);
QString GetChildOwnerStr(const TFieldRow& row);
QString GetChildRegisterStr(const TFieldRow& row);
QString GetPublishStr(const TFieldRow& row);
QString GetExcelTemplateStr(const TFieldRow& row);
QString GetObjectDatesStr(const TFieldRow& row);
QString GetShowOnMapStr(const TFieldRow& row);
QString GetShowStreetViewStr(const TFieldRow& row);
