/*
 * Runs a cpp-httplib server on a thread of its own and turns each incoming request into a Request
 * record that the test can read back. Every route ends in Impl::serve, which, under one mutex,
 * records the request and picks the answer: the front of the queued script first, then the
 * handler, else 404. The POST route reads its body through a content reader so that multipart
 * parts keep the order they came in. The picked Response's pause, chunking and cut are applied
 * outside the lock while the answer is written.
 */
#include "LoopbackServer.h"

#include <httplib.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace dvtest {

struct LoopbackServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    QString host;
    // Guards script, handler and requests, which the test's thread and the server's worker threads
    // both reach; mutable so that the const requests() can lock it.
    mutable std::mutex mutex;
    std::deque<Response> script;
    Handler handler;
    QList<Request> requests;

    void serve(const httplib::Request& in, httplib::Response& out, const QStringList& partNames = {},
               const QList<Part>& parts = {}) {
        Request r;
        r.partNames = partNames;
        r.parts = parts;
        r.method = QString::fromStdString(in.method);
        r.path = QString::fromStdString(in.path);
        r.version = QString::fromStdString(in.version);
        // A header sent twice keeps only the last value that QMap::insert sees.
        for (const auto& [k, v] : in.headers)
            r.headers.insert(QString::fromStdString(k).toLower(), QString::fromStdString(v));
        for (const auto& [k, v] : in.params)
            r.params.insert(QString::fromStdString(k), QString::fromStdString(v));
        for (const auto& [k, f] : in.files) {
            r.files.insert(QString::fromStdString(k), QByteArray::fromStdString(f.content));
            r.fileNames.insert(QString::fromStdString(k), QString::fromStdString(f.filename));
        }
        r.body = QByteArray::fromStdString(in.body);
        Response answer;
        {
            std::lock_guard lock(mutex);
            requests.append(r);
            // The script wins over the handler: with two answers queued and a handler set, the
            // first two requests get the queued answers and the third goes to the handler.
            if (!script.empty()) {
                answer = script.front();
                script.pop_front();
            } else if (handler) {
                // The handler runs with the non-recursive mutex held, so it must not call enqueue,
                // setHandler or requests.
                answer = handler(r);
            } else {
                answer.status = 404;
            }
        }
        // Outside the lock: a slow answer does not hold up the test's own calls.
        if (answer.delayBeforeHeadersMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayBeforeHeadersMs));
        out.status = answer.status;
        for (auto it = answer.headers.cbegin(); it != answer.headers.cend(); ++it)
            out.set_header(it.key().toStdString(), it.value().toStdString());
        // With neither chunking nor a cut, the body goes out whole in one piece.
        if (answer.chunkSize <= 0 && answer.cutAfter < 0) {
            out.set_content(answer.body.toStdString(), answer.contentType.toStdString());
            return;
        }
        // Shared ownership keeps the body alive for the provider, which httplib calls after serve
        // has returned.
        auto body = std::make_shared<const QByteArray>(answer.body);
        // With only a cut set, one chunk covers the whole body.
        const size_t chunk = answer.chunkSize > 0 ? size_t(answer.chunkSize) : body->size();
        const int pause = answer.chunkDelayMs;
        const qint64 cut = answer.cutAfter;
        out.set_content_provider(
            size_t(body->size()), answer.contentType.toStdString(),
            [body, chunk, pause, cut](size_t offset, size_t length, httplib::DataSink& sink) {
                // Example: a 10-byte body with cutAfter 4 and no chunkSize sends 4 bytes on the
                // first call (offset 0); the next call has offset 4, returns false, and the client
                // gets 4 of the 10 announced bytes.
                if (cut >= 0 && qint64(offset) >= cut)
                    return false; // closes the connection short of the announced length
                if (pause > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
                // The piece is bounded by the chunk size, by what httplib asks for and by what is
                // left of the body.
                size_t n = std::min({chunk, length, size_t(body->size()) - offset});
                if (cut >= 0)
                    n = std::min(n, size_t(cut - qint64(offset)));
                return sink.write(body->constData() + offset, n);
            });
    }
};

// The route lambdas capture this, so d must outlive the listening thread, which the destructor
// joins.
LoopbackServer::LoopbackServer(int port, const QString& host) : d(std::make_unique<Impl>()) {
    d->host = host;
    auto h = [this](const httplib::Request& in, httplib::Response& out) { d->serve(in, out); };
    d->server.Get(".*", h);
    // POST reads its body itself so that the order of multipart parts is kept.
    d->server.Post(
        ".*", [this](const httplib::Request& in, httplib::Response& out, const httplib::ContentReader& read) {
            // A copy, because the reader fills files or body into it and serve needs the filled
            // request.
            httplib::Request req = in;
            QStringList order;
            QList<Part> parts;
            if (in.is_multipart_form_data()) {
                httplib::MultipartFormData* part = nullptr;
                read(
                    [&](const httplib::MultipartFormData& header) {
                        order << QString::fromStdString(header.name);
                        // The data callbacks that follow append to this entry until the next
                        // part's header arrives.
                        part = &req.files.emplace(header.name, header)->second;
                        parts.append({QString::fromStdString(header.name),
                                      QString::fromStdString(header.filename),
                                      QString::fromStdString(header.content_type),
                                      {}});
                        return true;
                    },
                    [&](const char* data, size_t size) {
                        part->content.append(data, size);
                        // The Part that the last header callback appended.
                        parts.last().data.append(data, qsizetype(size));
                        return true;
                    });
            } else {
                read([&](const char* data, size_t size) {
                    req.body.append(data, size);
                    return true;
                });
                // Form fields of a urlencoded body, as the server fills them in itself otherwise.
                if (req.get_header_value("Content-Type").find("application/x-www-form-urlencoded") == 0)
                    httplib::detail::parse_query_text(req.body, req.params);
            }
            d->serve(req, out, order, parts);
        });
    d->server.Put(".*", h);
    d->server.Delete(".*", h);
    const std::string address = host.toStdString();
    // A given port that cannot be bound leaves port() at -1.
    if (port > 0)
        d->port = d->server.bind_to_port(address, port) ? port : -1;
    else
        d->port = d->server.bind_to_any_port(address);
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // Waits at most about a second (500 × 2 ms) for the thread to start listening.
    for (int i = 0; i < 500 && !d->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// stop() comes first: listen_after_bind blocks until it is called, so a join before it would never
// return.
LoopbackServer::~LoopbackServer() {
    d->server.stop();
    if (d->thread.joinable())
        d->thread.join();
}

int LoopbackServer::port() const { return d->port; }

QString LoopbackServer::baseUrl() const { return QStringLiteral("http://%1:%2").arg(d->host).arg(d->port); }

void LoopbackServer::enqueue(const Response& r) {
    std::lock_guard lock(d->mutex);
    d->script.push_back(r);
}

void LoopbackServer::setHandler(Handler h) {
    std::lock_guard lock(d->mutex);
    d->handler = std::move(h);
}

// A copy taken under the lock, so the test can read it while requests keep arriving.
QList<LoopbackServer::Request> LoopbackServer::requests() const {
    std::lock_guard lock(d->mutex);
    return d->requests;
}

} // namespace dvtest
