// Static map pictures and geocoding against a loopback server standing for the provider.
#include "support/LoopbackServer.h"
#include "support/Printers.h"

#include "cards/CardMap.h"
#include "cards/maps/StaticMap.h"
#include "core/data/ProgramSettings.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds in-memory PNG bytes of a given size, which the loopback server sends back as the map
// picture.
QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

dvtest::LoopbackServer::Response reply(int status, const QByteArray& body, const char* type) {
    dvtest::LoopbackServer::Response r;
    r.status = status;
    r.body = body;
    r.contentType = QString::fromLatin1(type);
    return r;
}

class StaticMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Both provider URLs point at the loopback server, so every request the tests make can be
        // inspected.
        services.StaticUrl = server.baseUrl();
        services.GeocoderUrl = server.baseUrl() + u'/';
        services.ApiKey = QStringLiteral("key-1");
        // HTTP/1.0 is asserted below as the request version.
        services.Http.Http10 = true;
        file = dir.filePath(QStringLiteral("FO_7_map.png"));
    }

    dvtest::LoopbackServer server;
    QTemporaryDir dir;
    TMapServices services;
    QString file;
};

TEST_F(StaticMapTest, APointAtTheDefaultZoomWithAMarker) {
    server.enqueue(reply(200, png(600, 450), "image/png"));
    // Mode 1 is a single point. The arguments 450, 600 become "size=600,450" in the request, so
    // height comes before width.
    ASSERT_TRUE(DownloadStaticMap(file, 1, QStringLiteral("55.75,37.61"), services, 0, 450, 600));
    ASSERT_EQ(server.requests().size(), 1);
    const auto r = server.requests().first();
    // The geo text "lat,lon" is sent swapped as "lon,lat" in pt, followed by the marker style.
    // z=10 is the default zoom.
    EXPECT_EQ(r.target, QStringLiteral("/1.x/?l=pmap&size=600,450&z=10&pt=37.61,55.75,pm2dgm"));
    EXPECT_EQ(r.version, QStringLiteral("HTTP/1.0"));
    // Each request asks for no caching and for the connection to close.
    EXPECT_EQ(r.headers.value(QStringLiteral("cache-control")), QStringLiteral("no-cache"));
    EXPECT_EQ(r.headers.value(QStringLiteral("connection")), QStringLiteral("close"));
    EXPECT_EQ(QImage(file).size(), QSize(600, 450));
}

TEST_F(StaticMapTest, RectanglesAsClosedTranslucentPolygons) {
    server.enqueue(reply(200, png(10, 10), "image/png"));
    // Mode 2 splits rectangles on '|' and corners on ';'. Each rectangle becomes a five-point
    // closed outline in lon,lat order, back to its first corner; for example 55.7,37.5;55.8,37.6
    // becomes 37.5,55.7 → 37.6,55.7 → 37.6,55.8 → 37.5,55.8 → 37.5,55.7. Polygons are joined by
    // '~'.
    ASSERT_TRUE(DownloadStaticMap(file, 2, QStringLiteral("55.7,37.5;55.8,37.6|-10,-20;10,20"), services, 0, 450,
                                  600));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().target,
              QStringLiteral("/1.x/?l=pmap&size=600,450&pl="
                             "w:1,c:0000FF50,f:0000FF50,37.5,55.7,37.6,55.7,37.6,55.8,37.5,55.8,37.5,55.7~"
                             "w:1,c:0000FF50,f:0000FF50,-20,-10,20,-10,20,10,-20,10,-20,-10"));
}

// A picture is kept whole or not at all: the service's XML error, a failed request, a proxy's
// page and an unreadable geo text leave no file (and an old one is removed first).
TEST_F(StaticMapTest, OnlyAPictureIsKept) {
    const struct {
        const char* name;
        int status;
        QByteArray body;
        int mode;
        const char* geo;
        // Expected number of requests. 0 means the geo text is refused before any request is made.
        int requests;
    } cases[] = {
        {"xml error", 200, "<?xml version=\"1.0\"?><error>key</error>", 1, "55.75,37.61", 1},
        {"server error", 500, png(600, 450), 1, "55.75,37.61", 1},
        {"proxy page", 200, "<html>blocked</html>", 1, "55.75,37.61", 1},
        {"six rectangles", 200, png(10, 10), 2, "1,1;2,2|3,3;4,4|5,5;6,6|7,7;8,8|9,9;10,10|11,11;12,12", 0},
        {"unreadable", 200, png(10, 10), 1, "55.75;37.61", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server, so queued replies and request counts cannot leak between
        // cases.
        dvtest::LoopbackServer local;
        local.enqueue(reply(c.status, c.body, "image/png"));
        TMapServices s = services;
        s.StaticUrl = local.baseUrl();
        // A stale file is written first, to show that a failed load removes it.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(png(5, 5));
        old.close();
        EXPECT_FALSE(LoadStaticMapImage(file, c.mode, QString::fromUtf8(c.geo), s, 0, 450, 600, QString()));
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_EQ(local.requests().size(), c.requests);
    }
}

TEST_F(StaticMapTest, GeocodingAnAddress) {
    // The address holds non-ASCII letters and '&'. The parameters must decode back to it exactly,
    // and the raw target must carry it percent-encoded as UTF-8 so '&' does not split the query.
    const QString address = QStringLiteral("Москва, ул. Тверская, 1 & 2");
    const QByteArray house = "<?xml version=\"1.0\"?><ymaps><kind>house</kind><precision>exact</precision>"
                             "<pos>37.61 55.75</pos></ymaps>";
    const QByteArray street = "<?xml version=\"1.0\"?><ymaps><kind>street</kind><precision>street</precision>"
                              "<pos>37.61 55.75</pos></ymaps>";
    server.enqueue(reply(200, house, "text/xml"));
    // The reply's pos is "lon lat", and the result is returned as "lat,lon".
    EXPECT_EQ(GeocodeAddress(address, true, services), QStringLiteral("55.75,37.61"));
    ASSERT_EQ(server.requests().size(), 1);
    const auto r = server.requests().first();
    EXPECT_EQ(r.path, QStringLiteral("/1.x/"));
    EXPECT_EQ(r.params.value(QStringLiteral("geocode")), address);
    EXPECT_EQ(r.params.value(QStringLiteral("apikey")), QStringLiteral("key-1"));
    // Passing true for the second argument sends kind=house.
    EXPECT_EQ(r.params.value(QStringLiteral("kind")), QStringLiteral("house"));
    EXPECT_EQ(r.params.value(QStringLiteral("results")), QStringLiteral("1"));
    EXPECT_TRUE(r.target.contains(QStringLiteral("&geocode=%D0%9C%D0%BE")));

    server.enqueue(reply(200, street, "text/xml"));
    // When a house is required, an answer of street precision gives an empty result.
    EXPECT_EQ(GeocodeAddress(address, true, services), QString());
    server.enqueue(reply(200, street, "text/xml"));
    // Without that requirement, the same street answer is accepted.
    EXPECT_EQ(GeocodeAddress(address, false, services), QStringLiteral("55.75,37.61"));
    // A position outside the globe, or no answer at all, gives nothing.
    server.enqueue(reply(200, "<pos>37.61 95</pos>", "text/xml"));
    EXPECT_EQ(GeocodeAddress(address, false, services), QString());
    server.enqueue(reply(500, "", "text/plain"));
    EXPECT_EQ(GeocodeAddress(address, false, services), QString());
}

// Without coordinates the card's picture is of its geocoded address; the loader thread hands
// the result to the map item in the main thread.
TEST_F(StaticMapTest, TheMapItemOfACardWithOnlyAnAddress) {
    TProgramSettings& ps = ProgramSettings();
    const TProgramSettings saved = ps;
    ps.ProgramFolder = dir.path() + u'/';
    ps.setMapServices({}, server.baseUrl(), server.baseUrl(), {}, QStringLiteral("secret-key"));
    // Replies are served in order: the geocoder answer first, then the picture.
    server.enqueue(reply(200, "<pos>37.61 55.75</pos>", "text/xml"));
    server.enqueue(reply(200, png(600, 450), "image/png"));

    TCardMapObject item(3, 0, QStringLiteral("Москва, Арбат, 1"), QString(), 1, 1020000108);
    // The file name is built from ProgramFolder, a Temp subfolder and the record id.
    EXPECT_EQ(item.FileName, dir.path() + QStringLiteral("/Temp/FO_1020000108_map.png"));
    int ready = 0;
    item.OnPictureReady = [&](TCardMapObject*) { ++ready; };
    item.InStrip = true;
    item.Load();
    // Events are processed while the loader runs, so its queued result can reach the item in the
    // main thread.
    while (TMapLoaderThread::Running() > 0 || item.Loading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(ready, 1);
    EXPECT_FALSE(item.IsEmpty);
    EXPECT_TRUE(QFile::exists(item.FileName));
    ASSERT_EQ(server.requests().size(), 2);
    // The picture request uses the point that came back from geocoding, in lon,lat order.
    EXPECT_TRUE(server.requests()[1].target.endsWith(QStringLiteral("&pt=37.61,55.75,pm2dgm")));
    // The HTML size 500×375 keeps the 4:3 shape of the 600×450 picture.
    EXPECT_TRUE(item.WriteHtml(QString()).contains(QStringLiteral("width=\"500\" height=\"375\"")));

    // Neither coordinates nor address: no request, no picture, the old one gone.
    TCardMapObject none(3, 0, QString(), QString(), 1, 1020000108);
    none.Load();
    EXPECT_TRUE(none.IsEmpty);
    EXPECT_FALSE(QFile::exists(none.FileName));
    // Still two requests: the empty item made none.
    EXPECT_EQ(server.requests().size(), 2);
    // Settings are restored because ProgramFolder and the map services were changed globally.
    ps = saved;
}

// A card closed while its picture is on the way: the loader ends on its own and reaches no
// freed item (AddressSanitizer would say so).
TEST_F(StaticMapTest, ClosingTheCardWhileThePictureIsOnTheWay) {
    TProgramSettings& ps = ProgramSettings();
    const TProgramSettings saved = ps;
    ps.ProgramFolder = dir.path() + u'/';
    ps.setMapServices({}, server.baseUrl(), server.baseUrl(), {}, QString());
    dvtest::LoopbackServer::Response slow = reply(200, png(600, 450), "image/png");
    // The 300 ms delay keeps the request outstanding while the item is destroyed at the end of the
    // block.
    slow.delayBeforeHeadersMs = 300;
    server.enqueue(slow);
    int ready = 0;
    {
        // The unique_ptr destroys the item at the closing brace, while it is still loading.
        auto item = std::make_unique<TCardMapObject>(3, 0, QString(), QStringLiteral("55.75,37.61"), 1, 5);
        item->OnPictureReady = [&](TCardMapObject*) { ++ready; };
        item->InStrip = true;
        item->Load();
        ASSERT_TRUE(item->Loading());
    }
    // Waits for the loader thread to end. The extra processEvents then delivers anything it
    // queued, and ready must stay 0.
    while (TMapLoaderThread::Running() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    EXPECT_EQ(ready, 0);
    // The request was still sent, but its result reached no item.
    EXPECT_EQ(server.requests().size(), 1);
    ps = saved;
}

} // namespace
