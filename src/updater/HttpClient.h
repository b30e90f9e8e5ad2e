#pragma once

#include "platform/Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QIODevice;

namespace upd {

// A transfer that failed: no connection, a time-out, a broken answer, or an answer whose
// HTTP status is not a success (2xx).
DV_DECLARE_EXCEPTION(EHttpError, Exception)

// The proxy of CONFIG "PROXY"; an empty host means a direct connection (the
// environment's proxy variables are not consulted).
struct THttpProxy {
    QString Host;
    int Port = 0;
    QString UserName;
    QString Password;
};

struct THttpSettings {
    THttpProxy Proxy;
    int ConnectTimeOut = 0; // milliseconds; 0 waits as long as the system does
    int ReadTimeOut = 0;    // milliseconds without a byte of the answer; 0 waits for ever
    bool Http10 = false;    // HTTP/1.0 with "Connection: close"
};

// A multipart form; its fields travel in the order they were added, their texts as
// Windows-1251 bytes.
class THttpForm {
public:
    void AddField(const QString& name, const QString& value);
    void AddField(const QString& name, const QByteArray& bytes);

    struct Field {
        QString Name;
        QByteArray Value;
    };
    const QList<Field>& Fields() const { return m_fields; }

private:
    QList<Field> m_fields;
};

// A new client per request, as the updater's requests are: answers compressed with zlib
// are inflated, "Cache-Control: no-cache" is sent and redirects are followed.
class THttpClient {
public:
    explicit THttpClient(THttpSettings settings);

    // The answer body begins with this many bytes expected (0 when the server does not
    // say), then has read that many so far.
    std::function<void(qint64 expected)> OnWorkBegin;
    std::function<void(qint64 done)> OnWork;

    // POSTs the form; the answer body is written to the device. Raises EHttpError.
    void Post(const QString& url, const THttpForm& form, QIODevice& answer);
    QByteArray Post(const QString& url, const THttpForm& form);

private:
    THttpSettings m_settings;
};

} // namespace upd
