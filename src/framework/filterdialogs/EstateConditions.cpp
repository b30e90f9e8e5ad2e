/*
 * Turns map selections, a typed building and flag columns into conditions of an estate filter
 * list. Map text is parsed into points and rectangles within coordinate limits. It is then written
 * either as SQL on LATITUDE and LONGITUDE or as a call with bound coordinates, always under
 * GEO_COORDINATES through SetCustomCondition, which takes over any entry of the same field. The
 * rewrite functions change a loaded condition's SQL and mark it kind 7, and they skip a condition
 * already of kind 7, so calling them twice changes nothing more. The building box is refilled with
 * its signals blocked and the typed text kept.
 */
#include "framework/filterdialogs/EstateConditions.h"

#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/base/TextUtils.h"
#include "core/data/Data.h"
#include "core/data/References.h"
#include "framework/filterform/FilterEdit.h"
#include "framework/filter/FilterValue.h"
#include "framework/objects/ObjectServices.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QStringList>

#include <cmath>

namespace {

const QString kGeo = QStringLiteral("GEO_COORDINATES");

bool parseCoordinate(const QString& text, double limit, double& value) {
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) && std::fabs(value) <= limit;
}

} // namespace

bool SelectOnMap(QWidget* owner, const QString& caption, const QString& address,
                 const QString& initialLocation, int zoom, int mode, QString& geo, bool defaultPoint) {
    const auto& select = ObjectListServices().SelectOnMap;
    return select && select(owner, caption, address, initialLocation, zoom, mode, geo, defaultPoint);
}

// Exactly one comma is allowed, so "55,7,37,6" gives four parts and fails. point is assigned only
// after both coordinates parse, so it is left unchanged on failure.
bool ParseGeoPoint(const QString& text, TGeoPoint& point) {
    const QStringList parts = text.split(u',');
    if (parts.size() != 2)
        return false;
    TGeoPoint p;
    if (!parseCoordinate(parts[0], 90, p.Lat) || !parseCoordinate(parts[1], 180, p.Lon))
        return false;
    point = p;
    return true;
}

// Splitting an empty text gives one empty part, which then fails the two-corner check, so an empty
// area is refused here. rects is replaced only when every part parses, so one bad rectangle leaves
// it unchanged.
bool ParseMapArea(const QString& text, QList<TGeoRect>& rects) {
    const QStringList parts = text.split(u'|');
    if (parts.isEmpty() || parts.size() > 5)
        return false;
    QList<TGeoRect> result;
    for (const QString& part : parts) {
        const QStringList corners = part.split(u';');
        TGeoRect rect;
        if (corners.size() != 2 || !ParseGeoPoint(corners[0], rect.Lower) ||
            !ParseGeoPoint(corners[1], rect.Upper))
            return false;
        result << rect;
    }
    rects = result;
    return true;
}

// Lower is used as the minimum and Upper as the maximum. Numbers are written into the text, not
// bound. For one rectangle 55,37;56,38 this gives "((LATITUDE>=55 and LATITUDE<=56 and
// LONGITUDE>=37 and LONGITUDE<=38))". An empty list gives an empty string.
QString MapAreaSql(const QList<TGeoRect>& rects) {
    QStringList parts;
    for (const TGeoRect& r : rects)
        parts << QStringLiteral("(LATITUDE>=%1 and LATITUDE<=%2 and LONGITUDE>=%3 and LONGITUDE<=%4)")
                     .arg(FloatToStrPoint(r.Lower.Lat), FloatToStrPoint(r.Upper.Lat),
                          FloatToStrPoint(r.Lower.Lon), FloatToStrPoint(r.Upper.Lon));
    return parts.isEmpty() ? QString() : u'(' + parts.join(QStringLiteral(" or ")) + u')';
}

// A missing field is first added and then overwritten like an existing one. FieldName2 is cleared
// so that a former two-field range does not survive, and Params is replaced as a whole rather than
// merged.
TFilterValue* SetCustomCondition(TFilterValueList& values, const QString& field, const QString& value,
                                 const QString& sql, const QVariantMap& params) {
    int i = values.IndexOf(field, false);
    if (i < 0)
        i = values.Add(field, QString(), value, sql, 7, false);
    TFilterValue* item = values.GetItem(i);
    item->FieldName2.clear();
    item->Value = value;
    item->SQL = sql;
    item->Params = params;
    item->Kind = 7;
    return item;
}

void WarnBadMapValue(QWidget* owner) {
    ShowSystemMessageBox(owner,
                         QStringLiteral("Выбранное на карте место не распознано и не учитывается в фильтре."),
                         QStringLiteral("Внимание"), MsgIcon::Warning);
}

// An empty area and a bad one both leave any existing GEO_COORDINATES entry untouched.
bool ApplyMapAreaCondition(TFilterValueList& values, const QString& area, QWidget* owner) {
    if (area.isEmpty())
        return true;
    QList<TGeoRect> rects;
    if (!ParseMapArea(area, rects)) {
        WarnBadMapValue(owner);
        return false;
    }
    SetCustomCondition(values, kGeo, area, MapAreaSql(rects));
    return true;
}

// Only GEO_LAT and GEO_LON are put into Params; DATA_CLASS is not among them.
bool ApplyDemandPointCondition(TFilterValueList& values, const QString& point, QWidget* owner) {
    if (point.isEmpty())
        return true;
    TGeoPoint p;
    if (!ParseGeoPoint(point, p)) {
        WarnBadMapValue(owner);
        return false;
    }
    SetCustomCondition(
        values, kGeo, point,
        QStringLiteral("ID IN (SELECT ID FROM FILTER_DEMAND_GEO_COORDINATES(:DATA_CLASS, :GEO_LAT, "
                       ":GEO_LON))"),
        {{QStringLiteral("GEO_LAT"), p.Lat}, {QStringLiteral("GEO_LON"), p.Lon}});
    return true;
}

// The number goes into the SQL text, while the corpus is bound as BUILDING_CORPUS.
void ApplyBuildingCondition(TFilterValueList& values, int chosenStreets, const QString& typed) {
    const QString text = typed.trimmed();
    if (chosenStreets != 1 || text.isEmpty())
        return;
    int number = 0;
    QString corpus;
    SplitNumberAndText(text, number, corpus);
    SetCustomCondition(values, QStringLiteral("BUILDING_NUM"), text,
                       QStringLiteral("BUILDING_NUM=%1 and CORPUS=:BUILDING_CORPUS").arg(number),
                       {{QStringLiteral("BUILDING_CORPUS"), corpus}});
}

// Every occurrence of field in the SQL text is replaced, not only the column name.
void RewriteFlagCondition(TFilterValueList& values, const QString& field, const QString& testedField) {
    const int i = values.IndexOf(field, false);
    if (i < 0)
        return;
    TFilterValue* item = values.GetItem(i);
    if (item->Value.isEmpty() || item->Kind == 7)
        return;
    QString sql = item->GetSQL(TFilterFieldClass::Number);
    sql.replace(field, testedField);
    item->SQL = sql;
    item->Kind = 7;
}

// If GetSQL gives "URGENT_SALE=1", the stored SQL becomes "(URGENT_SALE=1 or URGENT_RENT=1)".
void RewriteUrgentCondition(TFilterValueList& values) {
    const QString field = QStringLiteral("URGENT_SALE");
    const int i = values.IndexOf(field, false);
    if (i < 0)
        return;
    TFilterValue* item = values.GetItem(i);
    if (item->Value.isEmpty() || item->Kind == 7)
        return;
    const QString sale = item->GetSQL(TFilterFieldClass::Number);
    QString rent = sale;
    rent.replace(field, QStringLiteral("URGENT_RENT"));
    item->SQL = u'(' + sale + QStringLiteral(" or ") + rent + u')';
    item->Kind = 7;
}

void RefillBuildingBox(QComboBox* box, const TFilterEditList& items, const QString& streetIds, bool fill,
                       const QString& logSource) {
    // Read before clear(), which would otherwise drop the typed text.
    const QString typed = box->currentText();
    const QSignalBlocker blocker(box);
    box->clear();
    if (fill && TDM::instance()) {
        TStringListTarget lines;
        TIdList ids;
        // After an exception, whatever lines were gathered before it are still added.
        try {
            TDM::instance()->FillBuildingList(lines, &ids, items.ParentId, items.FillParam, streetIds);
        } catch (const std::exception& e) {
            WriteErrorLog(logSource, &e);
        }
        box->addItems(lines.Lines);
    }
    // Resetting the index and then restoring the text leaves no item selected but keeps what the
    // user typed.
    box->setCurrentIndex(-1);
    box->setEditText(typed);
}
