#pragma once

#include "editing/base/EditingServices.h"
#include "framework/filterdialogs/EstateConditions.h"

#include <QJsonObject>
#include <QList>
#include <QString>


// What one map page shows. Mode 1 is one point, mode 2 one to five rectangles (two corner
// points each). With Geocode, GeoText is the JSON array of the map's objects as the data
// module gives it ("coordinates" "lat,lon" or "address" per object); else a geo text:
// "lat,lon", the points of an object joined by ";", objects by "|".
struct TMapHtml {
    QString Location;
    QString InitialLocation;
    int Zoom = 10;
    int Mode = 1;
    QString GeoText;
    bool Editable = false;
    bool DefaultPoint = false;
    bool Geocode = false;
};

// Whether the geo text is empty or one point (mode 1) or one to five rectangles (mode 2) of
// numbers with ".", latitude within ±90 and longitude within ±180.
bool ParseGeoText(const QString& text, int mode, TMapPlace* place = nullptr);
// The geo text of the place in the mode, written from its numbers.
QString GeoTextOf(const TMapPlace& place, int mode);
// "lat,lon" of the numbers.
QString GeoPointText(const TGeoPoint& point);

// The values of the page, one member per placeholder of the map template. An unreadable geo
// text shows no objects; GEO_POINTS is the array of the readable objects.
QJsonObject BuildMapPage(const TMapHtml& html);

// The page: fixed HTML and script that take their values from the channel object "map"
// (its "page" property, BuildMapPage's object) and hand the chosen geo text to its "save".
// Tests put a page of their own in; an empty text restores the program's page.
QString MapPageTemplate();
void SetMapPageTemplate(const QString& html);
