/*
 * Supplies fill procedures that load reference lists into fill targets, optionally with a parallel
 * TIdList of ids. Most reference kinds go through one generic procedure driven by a table of kinds
 * and dash flags. The special procedures pick other columns, derive the parent through a city's
 * region, or filter rows by a column. Fixed lists are built from literal text and id pairs, for
 * string-list targets only. Procedures that need a DataClass are bound to it by PublicLevelsFill
 * and DealKindsFill. PBX brands form a constant table whose lookups fall back to its first entry.
 */
#include "core/data/ReferenceStrings.h"

#include "core/base/DataClasses.h"
#include "core/base/IdList.h"
#include "core/base/ReferenceIds.h"
#include "core/base/TextUtils.h"
#include "core/data/CurrentUser.h"
#include "platform/Exceptions.h"

#include <array>
#include <utility>

namespace {

using Gen = TReferenceStrings::GenericFill;

// Reference kinds of the plain members and whether their lists start with "-".
constexpr Gen kGenericFills[] = {
    {2, true},     {3, true},     {4, true},    {5, true},     {6, true},    {7, true},    {8, true},
    {9, true},     {10, true},    {11, true},   {12, true},    {13, true},   {14, true},   {15, true},
    {16, true},    {17, true},    {18, false},  {19, false},   {20, false},  {21, false},  {22, true},
    {23, true},    {24, true},    {25, true},   {26, true},    {27, true},   {28, true},   {29, true},
    {30, true},    {31, false},   {32, false},  {34, false},   {35, true},   {37, true},   {38, false},
    {39, true},    {40, true},    {41, true},   {42, true},    {43, true},   {44, false},  {45, true},
    {46, true},    {47, true},    {48, true},   {49, true},    {50, true},   {51, true},   {52, false},
    {53, true},    {54, true},    {55, true},   {56, true},    {57, true},   {58, true},   {59, true},
    {60, true},    {61, true},    {62, true},   {63, true},    {64, false},  {65, true},   {66, true},
    {67, true},    {68, true},    {69, true},   {70, true},    {71, true},   {72, true},   {73, false},
    {74, true},    {75, true},    {76, true},   {77, false},   {78, false},  {79, true},   {80, true},
    {81, true},    {82, true},    {83, true},   {84, true},    {85, true},   {86, true},   {87, true},
    {88, true},    {89, true},    {90, true},   {91, true},    {92, true},   {93, true},   {94, false},
    {95, true},    {96, true},    {97, true},   {98, true},    {99, true},   {100, true},  {101, true},
    {102, true},   {103, true},   {105, true},  {106, true},   {107, true},  {108, true},  {109, true},
    {110, true},   {111, true},   {112, true},  {113, true},   {115, true},  {116, true},  {117, true},
    {118, true},   {119, true},   {120, true},  {121, true},   {122, true},  {123, true},  {126, true},
    {127, true},   {1004, true},  {1005, true}, {1006, false}, {1012, true}, {1013, true}, {1014, true},
    {1015, false}, {1016, false}, {1021, true},
};

// Fixed lists go to string lists only.
void fillFixed(TFillTarget& target, TIdList* ids, std::initializer_list<std::pair<QString, int>> items) {
    // Other targets are left untouched, not cleared, so their ids keep their old state too.
    if (!target.IsStringList())
        return;
    // Target and ids are cleared together and filled in step, so position i of one matches
    // position i of the other.
    target.Clear();
    if (ids)
        ids->Clear();
    for (const auto& [text, id] : items) {
        target.AddItem(text, id, false);
        if (ids)
            ids->Add(id);
    }
}

} // namespace

// Exposes the generic table read-only, in the written order.
std::span<const TReferenceStrings::GenericFill> TReferenceStrings::GenericFills() {
    return kGenericFills;
}

// Searches the table linearly. The returned procedure captures the entry by value and fills names
// with ids, with a leading "-" when the entry asks for one. An unknown kind gets an empty
// function, which callers must test before calling.
TReferenceStrings::TFillProc TReferenceStrings::Generic(int kind) {
    for (const Gen& g : kGenericFills)
        if (g.kind == kind)
            return [g](TFillTarget& target, TIdList* ids, int parentId, quint8 mode) {
                References().Fill(target, ids, parentId, g.kind, mode, rfNAME, rfID, g.dash);
            };
    return {};
}

// Turns a city id into that city's parent; when the lookup gives 0, the id is taken as a region.
// Example: city 42 with parent 7 gives 7; if looking up 7 gives 0, 7 is kept.
int TReferenceStrings::RegionOf(int parentId) {
    const qint64 region = References().GetValueInt(0, RefKind::Cities, parentId, rfPARENT_ID);
    return region != 0 ? int(region) : parentId;
}

// The target is fully expanded after filling.
void TReferenceStrings::FillPurposes(TFillTarget& target, TIdList* ids, int parentId, quint8 mode) {
    References().Fill(target, ids, parentId, refkind::Purpose, mode, rfNAME, rfID, true);
    target.FullExpand();
}

// Items carry rfNPP instead of rfID, so the ids handed out are those numbers, not record ids.
void TReferenceStrings::FillClassNumbers(TFillTarget& target, TIdList* ids, int parentId, quint8 mode) {
    References().Fill(target, ids, parentId, refkind::ObjectClass, mode, rfNAME, rfNPP, true);
}

// Items show rfABBR instead of the name, with no leading dash.
void TReferenceStrings::FillSquareUnits(TFillTarget& target, TIdList* ids, int parentId, quint8 mode) {
    References().Fill(target, ids, parentId, refkind::AreaUnit, mode, rfABBR, rfID, false);
}

// parentId is ignored; regions are filled under parent 0.
void TReferenceStrings::FillRegions(TFillTarget& target, TIdList* ids, int, quint8 mode) {
    References().Fill(target, ids, 0, RefKind::Regions, mode, rfNAME, rfID, false);
}

// Subregions, cities and localities take their parent through RegionOf, so a city id as parent
// lists its region's entries.
void TReferenceStrings::FillSubregions(TFillTarget& target, TIdList* ids, int parentId, quint8 mode) {
    References().Fill(target, ids, RegionOf(parentId), RefKind::Subregions, mode, rfNAME, rfID, true);
}

void TReferenceStrings::FillCities(TFillTarget& target, TIdList* ids, int parentId, quint8 mode) {
    References().Fill(target, ids, RegionOf(parentId), RefKind::Cities, mode, rfNAME, rfID, true);
}

void TReferenceStrings::FillAllLocations(TFillTarget& target, TIdList* ids, int parentId, quint8 mode) {
    References().Fill(target, ids, RegionOf(parentId), RefKind::Localities, mode, rfNAME, rfID, true);
}

// key holds up to two parts joined by character 1: a value for rfEXTRA_2 and a text the names must
// contain. Example: "5", char 1, "lake" keeps localities matching "5" on rfEXTRA_2 whose names
// contain "lake"; an empty or "0" first part skips the rfEXTRA_2 filter.
void TReferenceStrings::FillLocations(TFillTarget& target, TIdList* ids, int parentId, quint8 mode,
                                      const QString& key) {
    std::array<QString, 2> parts;
    try {
        SplitToArray(key.trimmed(), QString(QChar(1)), parts);
    } catch (const ERangeError&) {
        // Extra parts are ignored; the first two are kept.
    }
    const int region = RegionOf(parentId);
    if (!parts[0].isEmpty() && parts[0] != u"0")
        References().FillWhere(target, ids, region, RefKind::Localities, mode, rfNAME, rfID, rfEXTRA_2,
                               parts[0], false, false);
    else
        References().Fill(target, ids, region, RefKind::Localities, mode, rfNAME, rfID, false);
    // The name filter needs TFillStrings, whose items can be deleted; other targets keep every
    // locality.
    if (!parts[1].isEmpty())
        if (auto* strings = dynamic_cast<TFillStrings*>(&target))
            KeepItemsContaining(*strings, ids, parts[1]);
}

// Streets and both cooperative lists filter names by text under the given parent directly, not
// through RegionOf.
void TReferenceStrings::FillStreetsContaining(TFillTarget& target, TIdList* ids, int parentId, quint8 mode,
                                              const QString& text) {
    References().FillWhere(target, ids, parentId, RefKind::Streets, mode, rfNAME, rfID, rfNAME, text, false,
                           true);
}

void TReferenceStrings::FillGarageCooperativesContaining(TFillTarget& target, TIdList* ids, int parentId,
                                                         quint8 mode, const QString& text) {
    References().FillWhere(target, ids, parentId, RefKind::GarageCooperatives, mode, rfNAME, rfID, rfNAME,
                           text, false, true);
}

void TReferenceStrings::FillLandCooperativesContaining(TFillTarget& target, TIdList* ids, int parentId,
                                                       quint8 mode, const QString& text) {
    References().FillWhere(target, ids, parentId, RefKind::LandCooperatives, mode, rfNAME, rfID, rfNAME, text,
                           false, true);
}

// The parent is the agency's location, whatever parentId holds.
void TReferenceStrings::FillPartnerSites(TFillTarget& target, TIdList* ids, int, quint8 mode) {
    References().Fill(target, ids, GetAgencyLocationId(), RefKind::PartnerSites, mode, rfNAME, rfID, false);
}

// Users are filtered on rfEXTRA_1 against "False". The predicate then keeps those whose rfEXTRA_3
// equals the agency, which is read once before filling.
void TReferenceStrings::FillAgents(TFillTarget& target, TIdList* ids, int, quint8 mode) {
    const int agency = CurrentUser().AgencyId;
    References().FillWhere(
        target, ids, 0, RefKind::Users, mode, rfNAME, rfID, rfEXTRA_1, QStringLiteral("False"), true, false,
        [agency](const TReferenceItem& e, const QString&) { return e.GetInt(rfEXTRA_3) == agency; });
}

void TReferenceStrings::FillExcelTemplates(TFillTarget& target, TIdList* ids, int, quint8 mode) {
    References().Fill(target, ids, 0, RefKind::ExcelTemplates, mode, rfNAME, rfID, false);
}

// Levels are selected by rfNPP matching the DataClass as text; parentId is ignored.
void TReferenceStrings::FillPublicLevels(int dataClass, TFillTarget& target, TIdList* ids, int, quint8 mode) {
    References().FillWhere(target, ids, 0, RefKind::PublicLevels, mode, rfNAME, rfID, rfNPP,
                           QString::number(dataClass), false, false);
}

// Binds dataClass so that the result fits the common fill signature.
TReferenceStrings::TFillProc TReferenceStrings::PublicLevelsFill(int dataClass) {
    return [dataClass](TFillTarget& target, TIdList* ids, int parentId, quint8 mode) {
        FillPublicLevels(dataClass, target, ids, parentId, mode);
    };
}

// mode serves twice: as the fill mode and, as text, as the value rfVAL must match.
void TReferenceStrings::FillContactStatuses(TFillTarget& target, TIdList* ids, int, quint8 mode) {
    References().FillWhere(target, ids, 0, refkind::ClientStatus, mode, rfNAME, rfID, rfVAL, QString::number(mode), false,
                           false);
}

// Top-level business kinds are those whose rfPARENT_ID equals the kind's own number.
// FillBusinessSubtypes passes a parent id as text instead.
void TReferenceStrings::FillBusinessTypes(TFillTarget& target, TIdList* ids, int, quint8 mode) {
    References().FillWhere(target, ids, 0, refkind::BusinessKind, mode, rfNAME, rfID, rfPARENT_ID,
                           QString::number(refkind::BusinessKind), false, false);
}

void TReferenceStrings::FillBusinessSubtypes(TFillTarget& target, TIdList* ids, int, quint8 mode,
                                             const QString& text) {
    References().FillWhere(target, ids, 0, refkind::BusinessKind, mode, rfNAME, rfID, rfPARENT_ID, text, false, false);
}

// Fixed ids in the order shown; parentId and mode are ignored.
void TReferenceStrings::FillSections(TFillTarget& target, TIdList* ids, int, quint8) {
    fillFixed(target, ids,
              {{QStringLiteral("Жилая недвижимость"), 255},
               {QStringLiteral("Коммерческая недвижимость"), 1},
               {QStringLiteral("Клиенты"), 11}});
}

// Captions come from DataClassSectionCaption for the odd classes 1 to 9, each with an id equal to
// its class.
void TReferenceStrings::FillEstateKinds(TFillTarget& target, TIdList* ids, int, quint8) {
    fillFixed(target, ids,
              {{DataClassSectionCaption(1), 1},
               {DataClassSectionCaption(3), 3},
               {DataClassSectionCaption(5), 5},
               {DataClassSectionCaption(7), 7},
               {DataClassSectionCaption(9), 9}});
}

void TReferenceStrings::FillSaleRent(TFillTarget& target, TIdList* ids, int, quint8) {
    fillFixed(target, ids, {{QStringLiteral("Продажа"), 1}, {QStringLiteral("Аренда"), 2}});
}

// This return is needed: fillFixed skips other targets, but the appends below would still reach
// them. Example: DC_FLAT gets ids 0 to 5, DC_HOUSE 0 to 3, DC_COMMERCE 0, 1, 2 and 6, and any
// other class 0, 1, 2.
void TReferenceStrings::FillDealKinds(int dataClass, TFillTarget& target, TIdList* ids, int, quint8) {
    if (!target.IsStringList())
        return;
    fillFixed(target, ids,
              {{QStringLiteral("-"), 0}, {QStringLiteral("Продажа"), 1}, {QStringLiteral("Аренда"), 2}});
    auto add = [&](const QString& text, int id) {
        target.AddItem(text, id, false);
        if (ids)
            ids->Add(id);
    };
    if (dataClass == DC_FLAT || dataClass == DC_HOUSE)
        add(QStringLiteral("Обмен"), 3);
    if (dataClass == DC_FLAT) {
        add(QStringLiteral("Новостройки"), 4);
        add(QStringLiteral("Под нежилое"), 5);
    }
    if (dataClass == DC_COMMERCE)
        add(QStringLiteral("С действующим бизнесом"), 6);
}

TReferenceStrings::TFillProc TReferenceStrings::DealKindsFill(int dataClass) {
    return [dataClass](TFillTarget& target, TIdList* ids, int parentId, quint8 mode) {
        FillDealKinds(dataClass, target, ids, parentId, mode);
    };
}

// Ids equal the shown counts: 8 covers eight or more and 0 is the dash.
void TReferenceStrings::FillGuestCounts(TFillTarget& target, TIdList* ids, int, quint8) {
    fillFixed(target, ids,
              {{QStringLiteral("-"), 0},
               {QStringLiteral("1"), 1},
               {QStringLiteral("2"), 2},
               {QStringLiteral("3"), 3},
               {QStringLiteral("4"), 4},
               {QStringLiteral("5"), 5},
               {QStringLiteral("6"), 6},
               {QStringLiteral("7"), 7},
               {QStringLiteral("8 и больше"), 8}});
}

// Only the first three table entries are listed, by position, each with its own id.
void TReferenceStrings::FillPbxBrands(TFillTarget& target, TIdList* ids, int, quint8) {
    const auto brands = PbxBrands();
    fillFixed(target, ids,
              {{QString::fromUtf16(brands[0].Caption), brands[0].Id},
               {QString::fromUtf16(brands[1].Caption), brands[1].Id},
               {QString::fromUtf16(brands[2].Caption), brands[2].Id}});
}

// Leaves the target and ids as they are.
void TReferenceStrings::FillNothing(TFillTarget&, TIdList*, int, quint8) {}

// i advances only past kept items, because a deletion shifts the next item into place. An id is
// removed at the same position only while the ids reach that far. Example: "Oak", "Elm", "Oakley"
// with "oak" keeps items 0 and 2.
void TReferenceStrings::KeepItemsContaining(TFillStrings& strings, TIdList* ids, const QString& text) {
    for (int i = 0; i < strings.Count();) {
        if (strings.Item(i).contains(text, Qt::CaseInsensitive)) {
            ++i;
            continue;
        }
        strings.Delete(i);
        if (ids && i < ids->count())
            ids->Delete(i);
    }
}

// Function-local static table with ids 0 to 2, their captions and two option flags.
std::span<const TPbxBrand> PbxBrands() {
    static constexpr TPbxBrand brands[] = {
        {0, u"-", false, false},
        {1, u"Билайн", false, true},
        {2, u"Мегафон", true, true},
    };
    return brands;
}

// Linear search; an unknown id gets the first entry, the "-" brand with id 0.
const TPbxBrand& PbxBrand(int brandId) {
    for (const TPbxBrand& b : PbxBrands())
        if (b.Id == brandId)
            return b;
    return PbxBrands()[0];
}

// option 0 reads UsesUrl, option 1 UsesToken, and any other option gives false; an unknown brand
// answers through entry 0.
bool CloudPbxBrandUses(int brandId, int option) {
    const TPbxBrand& b = PbxBrand(brandId);
    return option == 0 ? b.UsesUrl : option == 1 ? b.UsesToken : false;
}
