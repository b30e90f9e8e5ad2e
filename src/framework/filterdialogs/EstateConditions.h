#pragma once

#include "core/base/GeoPoint.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

class QComboBox;
class QWidget;
class TFilterEditList;
class TFilterValue;
class TFilterValueList;

// The map dialog in selection mode (TObjectListServices::SelectOnMap); false without a map
// plugged in.
bool SelectOnMap(QWidget* owner, const QString& caption, const QString& address,
                 const QString& initialLocation, int zoom, int mode, QString& geo, bool defaultPoint);

// "lat,lon" with "." decimals, latitude within ±90 and longitude within ±180.
bool ParseGeoPoint(const QString& text, TGeoPoint& point);
// One to five rectangles joined by "|", each two points joined by ";"; false for anything else.
bool ParseMapArea(const QString& text, QList<TGeoRect>& rects);
// The area's condition on LATITUDE and LONGITUDE, written from the parsed numbers.
QString MapAreaSql(const QList<TGeoRect>& rects);

// Adds the condition or takes over the one of the same field: kind 7 with the value, SQL
// and bound values given.
TFilterValue* SetCustomCondition(TFilterValueList& values, const QString& field, const QString& value,
                                 const QString& sql, const QVariantMap& params = {});

// GEO_COORDINATES for an area of rectangles. A value that is no such area adds nothing,
// shows the warning and returns false; an empty one adds nothing and returns true.
bool ApplyMapAreaCondition(TFilterValueList& values, const QString& area, QWidget* owner);
// GEO_COORDINATES for a demand point: the demands whose wanted areas hold it (the list binds
// DATA_CLASS). Same results as the area.
bool ApplyDemandPointCondition(TFilterValueList& values, const QString& point, QWidget* owner);
// Warns that a map value is unreadable.
void WarnBadMapValue(QWidget* owner);

// Refills a building box with the numbers known on the one chosen street (empty when not
// fill), keeping the text typed into it; a failed fill is logged under logSource.
void RefillBuildingBox(QComboBox* box, const TFilterEditList& items, const QString& streetIds, bool fill,
                       const QString& logSource);

// BUILDING_NUM for a building typed as number and corpus ("12А"); only when exactly one
// street is chosen and something was typed.
void ApplyBuildingCondition(TFilterValueList& values, int chosenStreets, const QString& typed);

// A condition of a flag column shown as ticked: its SQL becomes the integer rendering of the
// condition with the field replaced, kind 7. Nothing when the condition is absent.
void RewriteFlagCondition(TFilterValueList& values, const QString& field, const QString& testedField);
// URGENT_SALE finds records urgent for sale or for rent.
void RewriteUrgentCondition(TFilterValueList& values);
