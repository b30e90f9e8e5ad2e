#pragma once

#include "platform/Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class QIODevice;

// A transfer that did not complete. The kind tells a time-out, a transfer cut by its
// caller and an address refused before anything was sent from any other failure (no
// connection, an HTTP error status, a broken answer).
class EHttpError : public Exception {
public:
    enum class Kind { Failed, TimedOut, Cancelled, Refused };
    EHttpError(const QString& message, Kind kind, int httpStatus = 0)
        : Exception(message), m_kind(kind), m_status(httpStatus) {}
    QString className() const override { return QStringLiteral("EHttpError"); }
    Kind kind() const { return m_kind; }
    int httpStatus() const { return m_status; } // 0 when no status was received

private:
    Kind m_kind;
    int m_status;
};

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
    int ReadTimeOut = 0;    // milliseconds without a byte moving; 0 waits for ever
    bool Http10 = false;    // HTTP/1.0 with "Connection: close"
    int MaxRedirects = 10;
    // Asked for the first address and for every redirect target, which only http and
    // https may be in any case; false refuses the request before it is sent.
    std::function<bool(const QUrl&)> AllowUrl;
};

// A multipart form; its parts travel in the order they were added, texts as
// Windows-1251 bytes, every other value byte for byte.
class THttpForm {
public:
    void AddField(const QString& name, const QString& value);
    void AddField(const QString& name, const QByteArray& bytes);
    void AddFile(const QString& name, const QString& fileName, const QString& contentType,
                 const QByteArray& bytes);

    struct Part {
        QString Name;
        QByteArray Value;
        QString FileName; // empty for a plain field
        QString ContentType;
    };
    const QList<Part>& Parts() const { return m_parts; }

private:
    QList<Part> m_parts;
};

// One HTTP client per request: answers compressed with gzip or deflate are inflated,
// "Cache-Control: no-cache" is sent, TLS peers and host names are verified, and
// redirects are followed with the same method and body.
class THttpClient {
public:
    enum class Direction { Send, Receive };

    explicit THttpClient(THttpSettings settings);

    // A transfer of the request or of the answer begins with that many bytes announced (0
    // when unknown), moves, and ends.
    std::function<void(Direction, qint64 expected)> OnWorkBegin;
    std::function<void(Direction, qint64 done)> OnWork;
    std::function<void(Direction)> OnWorkEnd;
    // Polled while the transfer runs; true closes the connection at once.
    std::function<bool()> IsCancelled;

    // The answer body is written to the device. Raise EHttpError.
    void Post(const QString& url, const THttpForm& form, QIODevice& answer);
    QByteArray Post(const QString& url, const THttpForm& form);
    void Get(const QString& url, QIODevice& answer);

    // Whether the address names this computer ("localhost", "*.localhost", 127.0.0.0/8, ::1).
    static bool IsLoopbackHost(const QUrl& url);

private:
    void perform(const QString& url, const THttpForm* form, QIODevice& answer);

    THttpSettings m_settings;
};
