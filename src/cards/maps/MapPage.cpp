/*
 * Turns a map request into the values the map page template reads, and checks and rewrites geo
 * text. ParseGeoText reads a point or area text into a TMapPlace, and GeoTextOf writes a place
 * back from its numbers, so passing a text through both normalises it. BuildMapPage uses that pair
 * for plain geo text and geoPoints for geocoded JSON. MapPageTemplate serves the page from the Qt
 * resource, unless SetMapPageTemplate has set a non-empty text, which then takes precedence.
 */
#include "cards/maps/MapPage.h"

#include "core/base/TextUtils.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

QString& pageOverride() {
    // A function-local static: one override text for the whole run, created on first use.
    static QString page;
    return page;
}

// The data module's objects with their coordinates read and range-checked; an object whose
// coordinates are unreadable is left out rather than shown somewhere else.
QJsonArray geoPoints(const QString& json) {
    QJsonArray result;
    // JSON that is malformed or not an array yields an empty array here, and so no points.
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    for (const QJsonValue& value : doc.array()) {
        const QJsonObject object = value.toObject();
        if (object.contains(QStringLiteral("coordinates"))) {
            TGeoPoint point;
            if (ParseGeoPoint(object.value(QStringLiteral("coordinates")).toString(), point))
                result.append(QJsonObject{{QStringLiteral("coordinates"), QJsonArray{point.Lat, point.Lon}}});
            // An object with a "coordinates" member is judged only by those coordinates; when they
            // are unreadable it is dropped, even if it also has an address.
            continue;
        }
        // Addresses are trimmed and blank ones skipped. Every other member of the object is
        // dropped.
        const QString address = object.value(QStringLiteral("address")).toString().trimmed();
        if (!address.isEmpty())
            result.append(QJsonObject{{QStringLiteral("address"), address}});
    }
    return result;
}

} // namespace

bool ParseGeoText(const QString& text, int mode, TMapPlace* place) {
    // An empty or all-blank text is valid and yields an empty place. On failure *place is left
    // untouched.
    const QString t = text.trimmed();
    TMapPlace parsed;
    if (!t.isEmpty()) {
        // Any mode other than 1 is read as an area.
        if (mode == 1) {
            TGeoPoint point;
            if (!ParseGeoPoint(t, point))
                return false;
            parsed.Point = point;
        } else if (!ParseMapArea(t, parsed.Rects)) {
            return false;
        }
    }
    // place may be null, for a check only.
    if (place)
        *place = parsed;
    return true;
}

QString GeoPointText(const TGeoPoint& point) {
    return FloatToStrPoint(point.Lat) + u',' + FloatToStrPoint(point.Lon);
}

QString GeoTextOf(const TMapPlace& place, int mode) {
    // In mode 1, a place with no point gives an empty text.
    if (mode == 1)
        return place.Point ? GeoPointText(*place.Point) : QString();
    QStringList objects;
    for (const TGeoRect& r : place.Rects)
        objects << GeoPointText(r.Lower) + u';' + GeoPointText(r.Upper);
    return objects.join(u'|');
}

QJsonObject BuildMapPage(const TMapHtml& html) {
    const bool point = html.Mode == 1;
    QString geoObjects;
    TMapPlace place;
    // Plain geo text reaches the page only when it is readable, and then rewritten from its parsed
    // numbers. Unreadable text, or a geocoded request, leaves GEO_OBJECTS empty.
    if (!html.Geocode && ParseGeoText(html.GeoText, html.Mode, &place))
        geoObjects = GeoTextOf(place, html.Mode);
    // Point mode allows one object and starts with editing on; rectangle mode allows five and
    // shows the edit button instead.
    return QJsonObject{
        {QStringLiteral("LOCATION"), html.Location},
        {QStringLiteral("INITIAL_LOCATION"), html.InitialLocation},
        {QStringLiteral("ZOOM"), html.Zoom},
        {QStringLiteral("MAX_OBJECT_COUNT"), point ? 1 : 5},
        {QStringLiteral("MODE"), point ? QStringLiteral("point") : QStringLiteral("rectangle")},
        {QStringLiteral("SELECT_TEXT"),
         point ? QStringLiteral("Выбрать местоположение") : QStringLiteral("Выбрать область")},
        {QStringLiteral("DESELECT_TEXT"), QStringLiteral("Завершить выбор")},
        {QStringLiteral("EDITABLE"), html.Editable},
        {QStringLiteral("EDIT_VISIBLE"), html.Editable && !point},
        {QStringLiteral("EDIT_ON"), html.Editable && point},
        {QStringLiteral("GEO_OBJECTS"), geoObjects},
        {QStringLiteral("DEFAULT_POINT"), html.Editable && html.DefaultPoint},
        {QStringLiteral("SHOW_ADDRESS_POINT"), !html.Editable && !html.Geocode},
        {QStringLiteral("GEO_POINTS"), html.Geocode ? geoPoints(html.GeoText) : QJsonArray()},
        {QStringLiteral("DIFF"), 0.0005},
    };
}

QString MapPageTemplate() {
    // Registers the "maps" resource so that ":/maps/map.html" can be opened.
    Q_INIT_RESOURCE(maps);
    if (!pageOverride().isEmpty())
        return pageOverride();
    // The file is read once and cached. A failed open caches an empty text for the rest of the
    // run.
    static const QString page = [] {
        QFile file(QStringLiteral(":/maps/map.html"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return page;
}

void SetMapPageTemplate(const QString& html) {
    pageOverride() = html;
}
