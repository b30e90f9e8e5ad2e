/*
 * Loads and titles the cards of estate, contact and company records from their open dataset. Each
 * Load first runs the base class's Load, then adds its own access state: the object card's
 * full-access flag, and on estate cards the city's bedroom rule and the public level.
 * IsFieldVisible reads that state, so it is only meaningful after Load. The MakeTitle variants
 * build Title from the dataset's columns.
 */
#include "cards/CardDataObject.h"

#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldTexts.h"
#include "firebird/DataSet.h"

namespace {

// A missing column or an empty dataset gives an empty string rather than a field read.
QString fieldText(fb::DataSet& ds, const QString& name) {
    return ds.hasColumn(name) && !ds.isEmpty() ? ds.field(name).asString() : QString();
}

// The same guard, giving 0.
qint64 number(fb::DataSet& ds, const QString& name) {
    return ds.hasColumn(name) && !ds.isEmpty() ? ds.field(name).asInt64() : 0;
}

// An empty agent name leaves the suffix empty, so the title has no agent part.
QString agentSuffix(fb::DataSet& ds) {
    const QString agent = GetRefName(ds.tag(), RefKind::Users, number(ds, QStringLiteral("AGENT_ID")));
    return agent.isEmpty() ? QString() : QStringLiteral(" - Агент: ") + agent;
}

} // namespace

// True only when the city's value text is an integer with its low bit set: "3" gives true, "2" or
// "x" false.
bool CityCountsBedrooms(int cityTag, qint64 cityId) {
    if (cityId <= 0)
        return false;
    bool ok = false;
    const int value = References().GetValueText(cityTag, RefKind::Cities, cityId, rfVAL).trimmed().toInt(&ok);
    return ok && (value & 1);
}

void TCardDataObject::Load() {
    TCardData::Load();
    const TDM* dm = TDM::instance();
    // False when there is no TDM instance or no dataset.
    FullAccess = dm && DataSet && dm->CheckDataSetFullAccess(*DataSet);
}

void TCardDataEstate::Load() {
    TCardDataObject::Load();
    const TDM* dm = TDM::instance();
    const int tag = dm ? dm->SetDataSetCityTag(*DataSet) : 0;
    BedroomCounting = CityCountsBedrooms(tag, number(*DataSet, QStringLiteral("CITY_ID")));
    // Channel 1 when the record belongs to the current user's agency, otherwise 3.
    const int channel = number(*DataSet, QStringLiteral("AGENCY_ID")) == CurrentUser().AgencyId ? 1 : 3;
    // With full access no level is fetched; IsFieldVisible returns true before reading it.
    PublicLevel = FullAccess ? nullptr : GetObjectPublicLevel(*DataSet, channel);
}

bool TCardDataEstate::IsFieldVisible(const QString& fieldName) const {
    if (FullAccess)
        return true;
    // Without full access or a public level, every field is hidden.
    return PublicLevel && PublicLevel->HasField(fieldName);
}

void TCardDataEstate::MakeTitle() {
    QString title;
    const int kind = GetDataClassKind(DataClass);
    if (kind == 1)
        title = QStringLiteral("Объект ");
    else if (kind == 2)
        title = QStringLiteral("Заявка ");
    // Unlike agentSuffix, the agent part is appended even when the name is empty.
    const QString agent = GetRefName(DataSet->tag(), RefKind::Users, number(*DataSet, QStringLiteral("AGENT_ID")));
    Title = title + fieldText(*DataSet, QStringLiteral("CODE")) + QStringLiteral(" - ") + DataClassCaption(DataClass) +
            QStringLiteral(" - Агент: ") + agent;
}

void TCardDataContact::MakeTitle() {
    Title = fieldText(*DataSet, QStringLiteral("CODE")) + QStringLiteral(" - ") + fieldText(*DataSet, QStringLiteral("NAME_AS")) +
            agentSuffix(*DataSet);
}

void TCardDataCompany::MakeTitle() {
    Title = fieldText(*DataSet, QStringLiteral("FULL_NAME")) + agentSuffix(*DataSet);
}
