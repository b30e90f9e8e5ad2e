// The map page's values, the geo texts the map accepts, and the street panorama address.
#include "support/Printers.h"

#include "cards/maps/MapPage.h"
#include "cards/maps/MapWindow.h"
#include "core/data/ProgramSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Each case sets the mode, editability, default point and geocoding on a TMapHtml, then checks
// every key that BuildMapPage returns. For example, the editable rectangle case (mode 2) expects
// MODE "rectangle", MAX_OBJECT_COUNT 5 and EDIT_VISIBLE set. The editable point case (mode 1)
// expects a maximum of 1 and EDIT_ON set instead.
TEST(MapPageTest, ValuesOfEachKindOfMap) {
    const struct {
        const char* name;
        int mode;
        bool editable, defaultPoint, geocode;
        int maxObjects;
        const char* modeText;
        const char* selectText;
        // These four fields are expected outputs, not inputs. DEFAULT_POINT comes out set only in
        // the editable point case, so the read-only point case passes true and expects false.
        // SHOW_ADDRESS_POINT is expected only for the read-only cases without geocoding.
        bool editVisible, editOn, defaultPointOut, showAddressPoint;
    } cases[] = {
        {"editable point", 1, true, true, false, 1, "point", "Выбрать местоположение", false, true, true, false},
        {"editable rectangles", 2, true, false, false, 5, "rectangle", "Выбрать область", true, false, false, false},
        {"read-only point", 1, false, true, false, 1, "point", "Выбрать местоположение", false, false, false, true},
        {"read-only rectangles", 2, false, false, false, 5, "rectangle", "Выбрать область", false, false, false, true},
        {"objects of a list", 1, false, false, true, 1, "point", "Выбрать местоположение", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMapHtml html;
        html.Location = QStringLiteral("Москва");
        html.InitialLocation = QStringLiteral("ул. Тверская, 1");
        html.Zoom = 14;
        html.Mode = c.mode;
        html.Editable = c.editable;
        html.DefaultPoint = c.defaultPoint;
        html.Geocode = c.geocode;
        // With geocoding, the geo text is a JSON array whose objects hold either coordinates or an
        // address. Without it, mode 1 gets one "lat,lon" point and mode 2 gets two rectangles
        // joined by "|", each rectangle being two corners joined by ";".
        html.GeoText = c.geocode ? QStringLiteral(R"([{"coordinates":"55.75,37.61"},{"address":"Москва, Арбат, 1"},)"
                                                  R"({"coordinates":"95,37"}])")
                       : c.mode == 1 ? QStringLiteral("55.75,37.61")
                                     : QStringLiteral("55.7,37.5;55.8,37.6|55.1,37.1;55.2,37.2");
        const QJsonObject page = BuildMapPage(html);
        // Fifteen keys pins the whole set, so a key added to or dropped from the page shows up
        // here first.
        EXPECT_EQ(page.size(), 15);
        EXPECT_EQ(page[u"LOCATION"].toString(), html.Location);
        EXPECT_EQ(page[u"INITIAL_LOCATION"].toString(), html.InitialLocation);
        EXPECT_EQ(page[u"ZOOM"].toInt(), 14);
        EXPECT_EQ(page[u"MAX_OBJECT_COUNT"].toInt(), c.maxObjects);
        EXPECT_EQ(page[u"MODE"].toString(), QString::fromUtf8(c.modeText));
        EXPECT_EQ(page[u"SELECT_TEXT"].toString(), QString::fromUtf8(c.selectText));
        EXPECT_EQ(page[u"DESELECT_TEXT"].toString(), QStringLiteral("Завершить выбор"));
        EXPECT_EQ(page[u"EDITABLE"].toBool(), c.editable);
        EXPECT_EQ(page[u"EDIT_VISIBLE"].toBool(), c.editVisible);
        EXPECT_EQ(page[u"EDIT_ON"].toBool(), c.editOn);
        EXPECT_EQ(page[u"DEFAULT_POINT"].toBool(), c.defaultPointOut);
        EXPECT_EQ(page[u"SHOW_ADDRESS_POINT"].toBool(), c.showAddressPoint);
        // DIFF is expected to be 0.0005 in every case, whatever the inputs.
        EXPECT_EQ(page[u"DIFF"].toDouble(), 0.0005);
        // In geocode mode the objects go to GEO_POINTS as parsed JSON and GEO_OBJECTS stays empty.
        // In the other modes it is the reverse: GEO_OBJECTS carries the geo text unchanged and
        // GEO_POINTS is empty.
        if (c.geocode) {
            EXPECT_EQ(page[u"GEO_OBJECTS"].toString(), QString());
            // The object at latitude 95 is nowhere and is left out.
            const QJsonArray expected{QJsonObject{{"coordinates", QJsonArray{55.75, 37.61}}},
                                      QJsonObject{{"address", QStringLiteral("Москва, Арбат, 1")}}};
            // The coordinates string "55.75,37.61" comes out as a JSON array of two numbers. The
            // address object passes through as it was given.
            EXPECT_EQ(page[u"GEO_POINTS"].toArray(), expected);
        } else {
            EXPECT_EQ(page[u"GEO_OBJECTS"].toString(), html.GeoText);
            EXPECT_TRUE(page[u"GEO_POINTS"].toArray().isEmpty());
        }
    }
}

// A point text followed by characters that are no coordinates is not passed through: GEO_OBJECTS
// becomes empty. Likewise, text that is not JSON gives no points in geocode mode.
TEST(MapPageTest, AnUnreadableGeoTextShowsNoObjects) {
    TMapHtml html;
    html.Mode = 1;
    html.GeoText = QStringLiteral("55.75,37.61');alert(1);//");
    EXPECT_EQ(BuildMapPage(html)[u"GEO_OBJECTS"].toString(), QString());
    html.Geocode = true;
    html.GeoText = QStringLiteral("not json");
    EXPECT_TRUE(BuildMapPage(html)[u"GEO_POINTS"].toArray().isEmpty());
}

// An empty text is accepted in both modes. A point is exactly two comma-separated numbers, blanks
// allowed, with latitude within ±90 and longitude within ±180. Mode 2 takes up to five rectangles
// split by "|", each of two corners split by ";". A point never passes as a rectangle, nor a
// rectangle as a point.
TEST(MapPageTest, GeoTextsThatTheMapAccepts) {
    const QString five = QStringLiteral("1,1;2,2|3,3;4,4|5,5;6,6|7,7;8,8|-9.5,-179.5;9.5,180");
    const struct {
        const char* text;
        int mode;
        bool ok;
    } cases[] = {
        {"", 1, true},
        {"", 2, true},
        {"55.75,37.61", 1, true},
        {" -90 , 180 ", 1, true},
        {"1,1;2,2|3,3;4,4|5,5;6,6|7,7;8,8|-9.5,-179.5;9.5,180", 2, true},
        {"1,1;2,2|3,3;4,4|5,5;6,6|7,7;8,8|9,9;10,10|11,11;12,12", 2, false}, // six rectangles
        {"91,0", 1, false},
        {"0,180.5", 1, false},
        {"a,b", 1, false},
        {"1,2,3", 1, false},
        {"55,75,37,61", 1, false},
        {"55.75,37.61;55.8,37.7", 1, false}, // a rectangle is no point
        {"55.75,37.61", 2, false},           // nor a point a rectangle
        {"1,1;2,2;3,3", 2, false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(ParseGeoText(text, c.mode), c.ok) << c.text << " mode " << c.mode;
    }
    // Parsing five rectangles, including negative and fractional corners, and writing them back
    // with GeoTextOf gives the very same text. The format therefore round-trips through TMapPlace.
    TMapPlace place;
    ASSERT_TRUE(ParseGeoText(five, 2, &place));
    EXPECT_EQ(place.Rects.size(), 5);
    EXPECT_EQ(GeoTextOf(place, 2), five);
}

// With all map services empty, the host falls back to that of DefaultMapPlaceUrl. The city and
// address join with ", " into the path, and the "?" and "#" of the address stay in the path, so
// there is no query and no fragment.
TEST(MapPageTest, TheStreetPanoramaAtThePlaceServiceOfTheSettings) {
    TProgramSettings& ps = ProgramSettings();
    // ProgramSettings() is shared by the whole test program, so a copy is kept and put back once
    // the checks are done.
    const TProgramSettings saved = ps;
    ps.setMapServices({}, {}, {}, {}, {});
    QUrl url = StreetViewUrl(QStringLiteral("Москва"), QStringLiteral("ул. Тверская?x=1#y"));
    EXPECT_EQ(url.host(), QUrl(TProgramSettings::DefaultMapPlaceUrl).host());
    EXPECT_EQ(url.path(), QStringLiteral("/maps/place/Москва, ул. Тверская?x=1#y"));
    EXPECT_FALSE(url.hasQuery());
    EXPECT_FALSE(url.hasFragment());
    // Only the fourth argument (the place service) and the fifth (the key) are set. A base with
    // its own scheme and port then replaces the default address entirely.
    ps.setMapServices({}, {}, {}, QStringLiteral("http://maps.example.org:8080"), QStringLiteral("k"));
    url = StreetViewUrl(QStringLiteral("Тверь"), QStringLiteral("Мира"));
    EXPECT_EQ(url.toString(QUrl::FullyDecoded), QStringLiteral("http://maps.example.org:8080/maps/place/Тверь, Мира"));
    ps = saved;
    // Only the value after "apikey=" is replaced by "***"; the other parameters and the rest of
    // the message stay as they were.
    EXPECT_EQ(MaskMapApiKey(QStringLiteral("GET /1.x/?apikey=secret-1&geocode=x failed")),
              QStringLiteral("GET /1.x/?apikey=***&geocode=x failed"));
}

// The map script's address: the settings' service (a closing "/" or blanks aside) with the
// key encoded as a value, so that a key holding "&" or "=" adds no parameter of its own.
TEST(MapPageTest, TheScriptAddressCarriesTheKeyTheLoadAndTheLanguage) {
    TProgramSettings& ps = ProgramSettings();
    const TProgramSettings saved = ps;
    const struct {
        const char* base;
        const char* key;
        const char* host;
    } cases[] = {{"", "k1", "api-maps.yandex.ru"},
                 {" https://maps.example.org:8443// ", "a&b=c d", "maps.example.org"}};
    for (const auto& c : cases) {
        // Only the first argument (the script service) and the fifth (the key) change between the
        // cases. An empty base gives the default host.
        ps.setMapServices(QString::fromLatin1(c.base), {}, {}, {}, QString::fromLatin1(c.key));
        // In the second case the blanks and the doubled trailing "/" of the base are dropped
        // before "/2.0/" is appended.
        const QUrl url(MapScriptUrl());
        EXPECT_EQ(url.scheme(), QStringLiteral("https")) << c.base;
        EXPECT_EQ(url.host(), QString::fromLatin1(c.host));
        EXPECT_EQ(url.path(), QStringLiteral("/2.0/"));
        const QUrlQuery query(url);
        // Comparing the decoded items in order checks three things: the key "a&b=c d" comes back
        // as a single apikey value, and load and lang follow it.
        EXPECT_EQ(query.queryItems(QUrl::FullyDecoded),
                  (QList<QPair<QString, QString>>{{"apikey", QString::fromLatin1(c.key)},
                                                  {"load", "package.full"},
                                                  {"lang", "ru-RU"}}))
            << url.toString().toStdString();
    }
    ps = saved;
}

} // namespace
