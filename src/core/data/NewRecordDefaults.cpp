/*
 * Builds the starting field values of a new record for one data class as name-value pairs from
 * three sources in turn: the user's settings, the per-user configuration of the data module, and
 * the users reference. Two helpers drop zero ids and empty text, so an unset setting adds no pair.
 * When the data module or the reference list has no instance, that whole group is left out.
 */
#include "core/data/NewRecordDefaults.h"

#include "core/base/DataClasses.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/References.h"

std::vector<std::pair<QString, QVariant>> NewRecordDefaults(DataClass dataClass) {
    std::vector<std::pair<QString, QVariant>> values;
    // A zero id adds nothing, so the caller sees only the fields that have a value.
    auto addId = [&values](const char* field, qint64 id) {
        if (id != 0)
            values.emplace_back(QLatin1String(field), id);
    };
    auto addText = [&values](const char* field, const QString& text) {
        if (!text.isEmpty())
            values.emplace_back(QLatin1String(field), text);
    };
    const TUserSettings& settings = UserSettings();
    // Both commerce classes take the commerce rent period; any other class takes the living one.
    const bool commerce = dataClass == DC_COMMERCE || dataClass == DC_COMMERCE_DEMAND;
    const bool demand = IsDemandDataClass(dataClass);
    addId("REGION_ID", settings.RegionId);
    addId("CITY_ID", settings.CityId);
    addId("PRICE_CURRENCY_ID", settings.PriceCurrencyId);
    addId("RENT_CURRENCY_ID", settings.RentCurrencyId);
    addId("RENT_PERIOD_ID", commerce ? settings.CommerceRentPeriodId : settings.LivingRentPeriodId);
    addId("SQUARE_GROUND_UNIT_ID", settings.SquareGroundUnitId);
    addText("ACCESS_AGENT_IDS", demand ? settings.DemandAccessAgentIds : settings.ObjectAccessAgentIds);

    const int user = CurrentUser().Id;
    if (TDM* dm = TDM::instance()) {
        addText("PUBLISH_PARTNER_IDS", dm->GetUserConfig(user, QStringLiteral("DEFAULT"),
                                                         QStringLiteral("PUBLISH_PARTNER_IDS")));
        const QString table = DataClassToTableName(dataClass);
        // Each channel's configuration key is the table name plus its suffix, so the web level of
        // a table T is read under T_WEB; text that is not a number converts to 0 and is dropped.
        const struct {
            const char* field;
            const char* channel;
        } levels[] = {{"PUBLIC_LEVEL_AGENT_ID", "_AGENT"}, {"PUBLIC_LEVEL_WEB_ID", "_WEB"},
                      {"PUBLIC_LEVEL_MLS_ID", "_MLS"}};
        for (const auto& level : levels)
            addId(level.field, dm->GetUserConfig(user, QStringLiteral("DEFAULT_PUBLIC_LEVEL"),
                                                 table + QLatin1String(level.channel))
                                   .toLongLong());
    }
    if (const TReferenceList* refs = TReferenceList::instance()) {
        addText("AGENT_NAME", refs->GetValueText(0, RefKind::Users, user, 4));
        addText("AGENT_PHONE", refs->GetValueText(0, RefKind::Users, user, 5));
    }
    return values;
}
