// The map's objects of the estate and advert lists: data-module operations that live with the
// field texts, because a record's place on the map is its coordinates or address text.
#include "core/data/Data.h"

#include "core/data/PublicLevels.h"
#include "core/fieldtexts/FieldRow.h"
#include "core/fieldtexts/FieldTexts.h"

#include "firebird/DataSet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using RowText = QString (*)(const TFieldRow&);

// One JSON object per record that has a place: {"coordinates": "lat,lon"} or {"address": text}.
// The ids go into the statement as numbers only.
QString mapData(fb::Transaction& tr, int dataClass, const QString& ids, const QString& columns,
                RowText coordinates, RowText address, const std::function<void(fb::DataSet&)>& prepareRow) {
    TIdList list(false);
    list.SetCommaText(ids);
    QJsonArray objects;
    if (!list.isEmpty()) {
        fb::DataSet ds(tr, u"SELECT "_qs + columns + u" FROM "_qs +
                               DataClassToTableName(DataClass(dataClass)) + u" WHERE "_qs +
                               IdListToInCondition(QStringLiteral("ID"), list));
        ds.open();
        TDataSetFieldRow row(ds);
        for (int i = 0; i < ds.rowCount(); ++i) {
            ds.setRecNo(i);
            prepareRow(ds);
            const QString point = coordinates(row);
            if (!point.isEmpty()) {
                objects.append(QJsonObject{{QStringLiteral("coordinates"), point}});
                continue;
            }
            const QString text = address(row);
            if (!text.isEmpty())
                objects.append(QJsonObject{{QStringLiteral("address"), text}});
        }
    }
    return QString::fromUtf8(QJsonDocument(objects).toJson(QJsonDocument::Compact));
}

} // namespace

QString TDM::GetObjectsMapData(fb::Transaction& tr, int dataClass, const QString& ids) {
    return mapData(
        tr, dataClass, ids,
        QStringLiteral("ID, AGENCY_ID, FILIAL_ID, AGENT_ID, ACCESS_AGENT_IDS, PUBLIC_LEVEL_AGENT_ID, "
                       "PUBLIC_LEVEL_MLS_ID, REGION_ID, SUBREGION_ID, CITY_ID, LOCATION_ID, LOCATION_NAME, "
                       "STREET_ID, STREET_NAME, BUILDING_NUM, CORPUS, ADDRESS_NOTE, LATITUDE, LONGITUDE"),
        GetCoordinatesStr, GetMapAddressStr, [this](fb::DataSet& ds) {
            SetDataSetCityTag(ds);
            if (!CheckDataSetFullAccess(ds)) {
                const bool ownAgency =
                    ds.field(QStringLiteral("AGENCY_ID")).asInt() == CurrentUser().AgencyId;
                GetObjectPublicLevel(ds, ownAgency ? 1 : 3);
            }
        });
}

QString TDM::GetOwnMapData(fb::Transaction& tr, int dataClass, const QString& ids) {
    return mapData(
        tr, dataClass, ids,
        // LOCATION_NAME too: the advert's address names a locality that has no id by it.
        QStringLiteral("ID, REGION_ID, SUBREGION_ID, CITY_ID, LOCATION_ID, LOCATION_NAME, STREET_ID, "
                       "STREET_NAME, BUILDING_NUM, CORPUS, LATITUDE, LONGITUDE"),
        GetOwnCoordinatesStr, GetOwnMapAddressStr, [this](fb::DataSet& ds) { SetDataSetCityTag(ds); });
}
