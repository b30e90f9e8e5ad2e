/*
 * Builds requests to the map provider's geocoder and static-map services, runs them through the
 * HTTP client and turns the answers into a geo text or a saved picture file. TMapServices carries
 * a copy of the URLs, key and connection settings that every request reads, and IsCancelled is
 * passed down to the client. LoadStaticMapImage clears the file, falls back to geocoding the
 * address when no geo text is given, then calls DownloadStaticMap, which builds the query, checks
 * the answer is an image and writes it whole. Every request goes through HttpGetBytes, which masks
 * the account key in its error messages.
 */
#include "cards/maps/StaticMap.h"

#include "cards/maps/MapPage.h"
#include "core/base/TextUtils.h"
#include "core/data/ProgramSettings.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSaveFile>

namespace {

// Finds the first start and the first end after it; either missing gives an empty text, e.g.
// between("<a>x</a>", "<a>", "</a>") is "x".
QString between(const QString& text, const QString& start, const QString& end) {
    const qsizetype i = text.indexOf(start);
    if (i < 0)
        return {};
    const qsizetype from = i + start.size();
    const qsizetype j = text.indexOf(end, from);
    return j < 0 ? QString() : text.mid(from, j - from);
}

QString serviceUrl(const QString& base, const QString& pathAndQuery) {
    QString b = base.trimmed();
    while (b.endsWith(u'/'))
        b.chop(1);
    return b + pathAndQuery;
}

// Longitude comes first, the order the static-map query takes its points in.
QString lonLat(const TGeoPoint& p) {
    return FloatToStrPoint(p.Lon) + u',' + FloatToStrPoint(p.Lat);
}

// "w:1,c:0000FF50,f:0000FF50," and the closed polygon of the rectangle's corners.
QString polygon(const TGeoRect& r) {
    // The two mixed corners take one coordinate from Lower and one from Upper, and the fifth point
    // repeats the first to close the ring.
    const TGeoPoint a = r.Lower, b = r.Upper;
    return QStringLiteral("w:1,c:0000FF50,f:0000FF50,") + lonLat(a) + u',' + lonLat({a.Lat, b.Lon}) + u',' +
           lonLat(b) + u',' + lonLat({b.Lat, a.Lon}) + u',' + lonLat(a);
}

} // namespace

TMapServices TMapServices::FromProgramSettings() {
    const TProgramSettings& ps = ProgramSettings();
    TMapServices s;
    s.StaticUrl = ps.MapStaticUrl;
    s.GeocoderUrl = ps.MapGeocoderUrl;
    s.ApiKey = ps.MapApiKey;
    // The four proxy values are copied as they stand; the client decides what an empty host means.
    s.Http.Proxy = {ps.ProxyHost, ps.ProxyPort, ps.ProxyUserName, ps.ProxyPassword};
    s.Http.ConnectTimeOut = ps.ConnectTimeOut;
    s.Http.ReadTimeOut = ps.ReadTimeOut;
    s.Http.Http10 = true;
    // A map picture is some hundred kilobytes; anything far larger is no picture.
    s.Http.MaxAnswerBytes = 16 * 1024 * 1024;
    return s;
}

// Every byte is escaped, ASCII letters too: "a" gives "%61" and "é" gives "%C3%A9". The uchar cast
// keeps bytes from 0x80 up from turning negative on a signed char and printing as a long negative
// number.
QString HexEscapeUtf8(const QString& text) {
    QString result;
    for (const char c : text.toUtf8())
        result += u'%' + QStringLiteral("%1").arg(uchar(c), 2, 16, QLatin1Char('0')).toUpper();
    return result;
}

QByteArray HttpGetBytes(const QString& url, const THttpSettings& settings, const std::function<bool()>& isCancelled) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into bytes, so bytes holds the body once Get returns.
    buffer.open(QIODevice::WriteOnly);
    THttpClient client(settings);
    client.IsCancelled = isCancelled;
    try {
        // The URL carries the account key, so a client error is thrown again with its message
        // masked and its kind and HTTP status kept; any other exception passes through as it is.
        client.Get(url, buffer);
    } catch (const EHttpError& e) {
        throw EHttpError(MaskMapApiKey(e.message()), e.kind(), e.httpStatus());
    }
    return bytes;
}

QString HttpGetText(const QString& url, const THttpSettings& settings, const std::function<bool()>& isCancelled) {
    // The answer is read as UTF-8.
    return QString::fromUtf8(HttpGetBytes(url, settings, isCancelled));
}

QString GeocodeAddress(const QString& address, bool strict, const TMapServices& services) {
    try {
        const QString url = serviceUrl(services.GeocoderUrl, QStringLiteral("/1.x/?apikey=")) +
                            HexEscapeUtf8(services.ApiKey) + QStringLiteral("&geocode=") + HexEscapeUtf8(address) +
                            QStringLiteral("&kind=house&results=1");
        const QString answer = HttpGetText(url, services.Http, services.IsCancelled);
        // Strict mode turns down any answer whose first kind is not "house" or whose first
        // precision is not "exact"; an answer without these tags fails it as well.
        if (strict && (between(answer, QStringLiteral("<kind>"), QStringLiteral("</kind>")) != u"house"_qs ||
                       between(answer, QStringLiteral("<precision>"), QStringLiteral("</precision>")) != u"exact"_qs))
            return {};
        // Only the first pos tag is read. Its two numbers are joined in reverse order, so "37.6
        // 55.7" reaches ParseGeoPoint as "55.7,37.6"; any other count of numbers gives an empty
        // text.
        const QStringList pos = between(answer, QStringLiteral("<pos>"), QStringLiteral("</pos>"))
                                    .split(u' ', Qt::SkipEmptyParts);
        TGeoPoint point;
        if (pos.size() != 2 || !ParseGeoPoint(pos[1] + u',' + pos[0], point))
            return {};
        return GeoPointText(point);
    } catch (const std::exception&) {
        return {};
    }
}

bool DownloadStaticMap(const QString& fileName, int mode, const QString& geoText, const TMapServices& services,
                       int zoom, int height, int width, QString* error) {
    TMapPlace place;
    // An empty or unreadable geo text fails before any request is sent, and error stays untouched.
    if (geoText.trimmed().isEmpty() || !ParseGeoText(geoText, mode, &place))
        return false;
    QString query = QStringLiteral("/1.x/?l=pmap");
    // The size is sent only when both sides are at least 1; otherwise the service picks its own.
    if (width >= 1 && height >= 1)
        query += QStringLiteral("&size=%1,%2").arg(width).arg(height);
    if (mode == 1) {
        // For zoom 0 the query asks for 10. Mode 1 reads place.Point, which ParseGeoText has
        // filled for that mode.
        query += QStringLiteral("&z=%1&pt=").arg(zoom == 0 ? 10 : zoom) + lonLat(*place.Point) +
                 QStringLiteral(",pm2dgm");
    } else {
        QStringList polygons;
        for (const TGeoRect& r : place.Rects)
            polygons << polygon(r);
        // Rectangles are sent as polygons joined by "~".
        query += QStringLiteral("&pl=") + polygons.join(u'~');
    }
    try {
        const QByteArray answer = HttpGetBytes(serviceUrl(services.StaticUrl, query), services.Http, services.IsCancelled);
        // The service answers its errors as XML, a proxy perhaps with a page: only a
        // picture is kept, and whole, so that no document reads half of one.
        if (answer.startsWith("<?xml") || QImage::fromData(answer).isNull())
            return false;
        // QSaveFile writes to a temporary file and replaces fileName only on commit, so a failed
        // open or a short write leaves the old file in place.
        QSaveFile file(fileName);
        return file.open(QIODevice::WriteOnly) && file.write(answer) == answer.size() && file.commit();
    } catch (const std::exception& e) {
        // error is set only when an exception was thrown; a body that is not a picture returns
        // false and leaves it as it was.
        if (error)
            *error = MaskMapApiKey(QString::fromUtf8(e.what()));
        return false;
    }
}

bool LoadStaticMapImage(const QString& fileName, int mode, const QString& geoText, const TMapServices& services,
                        int zoom, int height, int width, const QString& address, QString* error) {
    // The file is removed first, so a failed load leaves no picture from an earlier place behind,
    // unlike a bare DownloadStaticMap.
    QFile::remove(fileName);
    QString geo = geoText.trimmed();
    // The address is geocoded only when the geo text is blank, and in non-strict mode, so any
    // position the geocoder finds is used.
    if (geo.isEmpty() && !address.trimmed().isEmpty())
        geo = GeocodeAddress(address, false, services);
    return !geo.isEmpty() && DownloadStaticMap(fileName, mode, geo, services, zoom, height, width, error);
}
