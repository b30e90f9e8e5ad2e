#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace dvtest {

// An HTTP server on a loopback address (127.0.0.1 unless told; 127.0.0.2 stands for a
// second host) and a free port, for the protocol peers of tests. It records every request
// and answers from a script (first in, first out) or a handler.
class LoopbackServer {
public:
    // One part of a multipart body, as it came.
    struct Part {
        QString name;
        QString fileName;
        QString contentType;
        QByteArray data;
    };
    struct Request {
        QString method;
        QString path;
        QString version; // "HTTP/1.0" or "HTTP/1.1", as the request line gave it
        QMap<QString, QString> headers; // names in lower case
        QMap<QString, QString> params;  // query and form fields
        QMap<QString, QByteArray> files; // multipart parts by field name
        QMap<QString, QString> fileNames;
        QStringList partNames;           // names of the multipart parts in the order they came
        QList<Part> parts;               // the multipart parts in the order they came, raw bytes
        QByteArray body;
    };
    struct Response {
        int status = 200;
        QByteArray body;
        QString contentType = QStringLiteral("text/plain");
        QMap<QString, QString> headers;
        // Faults of a slow or broken peer: a pause before the status line; the body in
        // pieces of chunkSize bytes with a pause before each; the connection closed after
        // cutAfter bytes of the announced body.
        int delayBeforeHeadersMs = 0;
        int chunkSize = 0;
        int chunkDelayMs = 0;
        qint64 cutAfter = -1;
    };
    using Handler = std::function<Response(const Request&)>;

    // On a free port, or on the given one.
    explicit LoopbackServer(int port = 0, const QString& host = QStringLiteral("127.0.0.1"));
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const;
    QString baseUrl() const; // "http://<host>:<port>"

    void enqueue(const Response& r);
    void setHandler(Handler h); // used when the script is empty; else 404
    QList<Request> requests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace dvtest
