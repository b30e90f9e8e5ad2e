#pragma once

#include "platform/Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <utility>

class QIODevice;

// A transfer that did not complete. The kind tells a time-out, a transfer cut by its
// caller, an address or redirect refused before anything was sent to it, and an answer
// beyond the size or time limit of the settings from any other failure (no connection, a
// status other than 2xx, a broken answer).
class EHttpError : public Exception {
public:
    enum class Kind { Failed, TimedOut, Cancelled, Refused, OverLimit };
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
    // Where a redirect may lead, measured against the first address: anywhere over http
    // or https; only to the same scheme, host and port (a request that carries
    // credentials or a log); only over https to the same host (downloaded programs).
    enum class Redirects { Any, SameOrigin, SameHostHttps };
    Redirects RedirectRule = Redirects::Any;
    // Asked for the first address and for every redirect target, which only http and
    // https may be in any case; false refuses the request before it is sent.
    std::function<bool(const QUrl&)> AllowUrl;
    // Bytes of the answer after inflating; more ends the transfer (OverLimit). 0: no limit.
    qint64 MaxAnswerBytes = 0;
    // Milliseconds for the whole request, redirects included, however steadily it moves;
    // longer ends it (OverLimit). 0: no limit.
    qint64 TotalTimeOut = 0;
    // Further request headers, each "Name: value"; one holding a line break is refused.
    QStringList Headers;
};

// Name/value pairs of an "application/x-www-form-urlencoded" body, in their order.
using THttpFields = QList<std::pair<QString, QString>>;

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
    // The fields as one URL-encoded body (UTF-8, every name and value encoded whole, so
    // "&" or "=" in a value arrive as they are); no fields send an empty body.
    void Post(const QString& url, const THttpFields& fields, QIODevice& answer);
    // The body as the fields give it.
    static QByteArray EncodeFields(const THttpFields& fields);
    void Get(const QString& url, QIODevice& answer);

    // Whether the address names this computer ("localhost", "*.localhost", 127.0.0.0/8, ::1).
    static bool IsLoopbackHost(const QUrl& url);
    // Whether a redirect from the first address may lead to the target under the rule.
    static bool RedirectAllowed(THttpSettings::Redirects rule, const QUrl& first, const QUrl& target);

private:
    void perform(const QString& url, const THttpForm* form, const QByteArray* encoded, QIODevice& answer);

    THttpSettings m_settings;
};
