#pragma once

#include "core/data/References.h"

#include <QString>

#include <functional>
#include <span>

class TIdList;

// The fill procedures of the choice controls. Bindings keep a procedure and call it
// whenever their control must be refilled (after the record's region or city changed,
// for instance). Every procedure but FillNothing first empties the target and the id
// list; a "-" first line (id 0) stands for no choice and goes to string lists only.
// parentId is the city key of the books, or for the address procedures a location whose
// region is used.
class TReferenceStrings {
public:
    using TFillProc = std::function<void(TFillTarget& target, TIdList* ids, int parentId, quint8 mode)>;
    using TFilterFillProc = std::function<void(TFillTarget& target, TIdList* ids, int parentId, quint8 mode,
                                               const QString& text)>;

    // The plain members: one per reference kind, the entries' names with their ids.
    struct GenericFill {
        int kind;
        bool dash;
    };
    static std::span<const GenericFill> GenericFills();
    // The plain member of a kind; an empty procedure for a kind that has none.
    static TFillProc Generic(int kind);

    static void FillPurposes(TFillTarget& target, TIdList* ids, int parentId, quint8 mode);
    static void FillClassNumbers(TFillTarget& target, TIdList* ids, int parentId, quint8 mode);
    static void FillSquareUnits(TFillTarget& target, TIdList* ids, int parentId, quint8 mode);
    static void FillRegions(TFillTarget& target, TIdList* ids, int parentId, quint8 mode);
    static void FillSubregions(TFillTarget& target, TIdList* ids, int parentId, quint8 mode);
    static void FillCities(TFillTarget& target, TIdList* ids, int parentId, quint8 mode);
    static void FillAllLocations(TFillTarget& target, TIdList* ids, int parentId, quint8 mode);
    // key: sub-region ids joined by "|" (or "0"/empty for all), then optionally the
    // character 1 and a text the names must contain.
    static void FillLocations(TFillTarget& target, TIdList* ids, int parentId, quint8 mode,
                              const QString& key);
    static void FillStreetsContaining(TFillTarget& target, TIdList* ids, int parentId, quint8 mode,
                                      const QString& text);
    static void FillGarageCooperativesContaining(TFillTarget& target, TIdList* ids, int parentId, quint8 mode,
                                                 const QString& text);
    static void FillLandCooperativesContaining(TFillTarget& target, TIdList* ids, int parentId, quint8 mode,
                                               const QString& text);
    static void FillPartnerSites(TFillTarget& target, TIdList* ids, int parentId, quint8 mode);
    static void FillAgents(TFillTarget& target, TIdList* ids, int parentId, quint8 mode);
    static void FillExcelTemplates(TFillTarget& target, TIdList* ids, int parentId, quint8 mode);
    // The levels of one DataClass (1..10).
    static void FillPublicLevels(int dataClass, TFillTarget& target, TIdList* ids, int parentId, quint8 mode);
    static TFillProc PublicLevelsFill(int dataClass);
    // The statuses whose VAL is the mode as text.
    static void FillContactStatuses(TFillTarget& target, TIdList* ids, int parentId, quint8 mode);
    static void FillBusinessTypes(TFillTarget& target, TIdList* ids, int parentId, quint8 mode);
    // text: the business type ids joined by "|".
    static void FillBusinessSubtypes(TFillTarget& target, TIdList* ids, int parentId, quint8 mode,
                                     const QString& text);

    // Fixed lists; they fill string lists only.
    static void FillSections(TFillTarget& target, TIdList* ids, int parentId, quint8 mode);
    static void FillEstateKinds(TFillTarget& target, TIdList* ids, int parentId, quint8 mode);
    static void FillSaleRent(TFillTarget& target, TIdList* ids, int parentId, quint8 mode);
    // The deal kinds of an offer DataClass (1, 3, 5, 7, 9).
    static void FillDealKinds(int dataClass, TFillTarget& target, TIdList* ids, int parentId, quint8 mode);
    static TFillProc DealKindsFill(int dataClass);
    static void FillGuestCounts(TFillTarget& target, TIdList* ids, int parentId, quint8 mode);
    // The brands of the cloud-PBX providers with the ids of the PBX/BRAND_ID setting.
    static void FillPbxBrands(TFillTarget& target, TIdList* ids, int parentId, quint8 mode);
    // Adds nothing and clears nothing: the control is filled by its window.
    static void FillNothing(TFillTarget& target, TIdList* ids, int parentId, quint8 mode);

    // Keeps the lines that contain the text (letter case aside) with their ids.
    static void KeepItemsContaining(TFillStrings& strings, TIdList* ids, const QString& text);

    // The region of a city id; a location that is no known city is taken as the region.
    static int RegionOf(int parentId);
};

// The cloud PBX brands of the setting PBX/BRAND_ID, in id order, with what their provider
// needs of the agency's settings. An id not listed is no brand (0).
struct TPbxBrand {
    int Id;
    const char16_t* Caption;
    bool UsesUrl;
    bool UsesToken;
};
std::span<const TPbxBrand> PbxBrands();
// The brand of an id, or the row of 0 for any id not listed.
const TPbxBrand& PbxBrand(int brandId);
// Whether the provider of a brand takes the URL (option 0) or the token (option 1); any
// other option: false.
bool CloudPbxBrandUses(int brandId, int option);
