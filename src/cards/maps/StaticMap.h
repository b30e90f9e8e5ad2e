#pragma once

#include "platform/HttpClient.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The map provider's services and the connection to them, copied so that a loader thread
// reads no shared settings.
struct TMapServices {
    QString StaticUrl;   // scheme, host and port of the static-map service
    QString GeocoderUrl; // the same of the geocoder
    QString ApiKey;
    THttpSettings Http;
    // Polled while a request runs; true ends it.
    std::function<bool()> IsCancelled;

    // The program's settings: its map services, proxy and time-outs; HTTP/1.0 with
    // "Connection: close" (the client asks "Cache-Control: no-cache" of every request).
    static TMapServices FromProgramSettings();
};

// Every byte of the text's UTF-8 as "%" and two upper-case hexadecimal digits (HexEscape writes
// Windows-1251; the geocoder reads UTF-8).
QString HexEscapeUtf8(const QString& text);

// One GET; the answer's bytes. Raises EHttpError (its message without the account key).
QByteArray HttpGetBytes(const QString& url, const THttpSettings& settings,
                        const std::function<bool()>& isCancelled = {});
QString HttpGetText(const QString& url, const THttpSettings& settings, const std::function<bool()>& isCancelled = {});

// The geo text of the one point the geocoder finds for the address; empty when it finds
// none, answers no readable position, fails, or (strict) finds no exact house.
QString GeocodeAddress(const QString& address, bool strict, const TMapServices& services);

// The static map of the geo text (mode 1 a point with a marker at the zoom, 0 meaning 10;
// else one to five rectangles as translucent blue polygons) saved whole into the file; true
// when a picture was saved. An unreadable geo text asks nothing; an error answer, a failed
// request or a body that is no picture leaves the file as it was. Raises nothing.
bool DownloadStaticMap(const QString& fileName, int mode, const QString& geoText, const TMapServices& services,
                       int zoom, int height, int width, QString* error = nullptr);
// Removes the file, then the picture of the geo text or, without one, of the address.
bool LoadStaticMapImage(const QString& fileName, int mode, const QString& geoText, const TMapServices& services,
                        int zoom, int height, int width, const QString& address, QString* error = nullptr);
