/*
 * Sends a multipart form by POST with libcurl and streams the answer body into a caller's
 * QIODevice while reporting progress. Post builds one curl handle per call. It adds a MIME body
 * from the form's fields in their order, a header list and options taken from THttpSettings. The
 * write callback onBody gets each chunk through a Transfer record that links the client, the
 * handle and the device. After the transfer, a failed device write, a curl error or a non-2xx
 * status each raise EHttpError. The QByteArray overload runs the same path into a QBuffer.
 */
#include "updater/HttpClient.h"

#include "platform/Win1251.h"

#include <QBuffer>
#include <QIODevice>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace upd {

// Text values go out as Windows-1251 bytes; the QByteArray overload below keeps its bytes as
// given.
void THttpForm::AddField(const QString& name, const QString& value) {
    m_fields.append({name, Win1251::encode(value)});
}

void THttpForm::AddField(const QString& name, const QByteArray& bytes) {
    m_fields.append({name, bytes});
}

THttpClient::THttpClient(THttpSettings settings) : m_settings(std::move(settings)) {}

namespace {

// State shared by Post and onBody for one transfer. It lives on Post's stack, so it is valid only
// during curl_easy_perform. begun marks that OnWorkBegin has been reported; writeFailed tells Post
// that the device, not the network, ended the transfer.
struct Transfer {
    THttpClient* client;
    CURL* curl;
    QIODevice* answer;
    qint64 received = 0;
    bool begun = false;
    bool writeFailed = false;
};

// libcurl's write callback, where n = size * count bytes. The content length is asked for only on
// the first chunk, when the headers are in; an unknown (-1) or zero length is reported as 0.
// Example: chunks of 16384 and 4000 bytes report OnWork(16384), then OnWork(20384).
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (!t->begun) {
        t->begun = true;
        curl_off_t length = -1;
        curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (t->client->OnWorkBegin)
            t->client->OnWorkBegin(length > 0 ? qint64(length) : 0);
    }
    if (t->answer->write(data, qint64(n)) != qint64(n)) {
        t->writeFailed = true;
        return 0; // stops the transfer
    }
    t->received += qint64(n);
    if (t->client->OnWork)
        t->client->OnWork(t->received);
    return n;
}

// curl_global_init runs once per process, even when several threads post at the same time.
void ensureGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

} // namespace

void THttpClient::Post(const QString& url, const THttpForm& form, QIODevice& answer) {
    ensureGlobalInit();
    // The handle, the MIME body and the header list are freed by their deleters on every exit,
    // thrown errors included.
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        throw EHttpError(QStringLiteral("Cannot create an HTTP client"));
    CURL* h = curl.get();
    std::unique_ptr<curl_mime, void (*)(curl_mime*)> mime(curl_mime_init(h), curl_mime_free);
    for (const THttpForm::Field& f : form.Fields()) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        // curl_mime_name and curl_mime_data copy their arguments, so the temporary UTF-8 name may
        // end with the statement.
        curl_mime_name(part, utf8(f.Name).constData());
        curl_mime_data(part, f.Value.constData(), size_t(f.Value.size()));
    }
    struct curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    // "Expect:" with no value removes libcurl's "Expect: 100-continue", so the body is sent
    // without waiting for an interim answer.
    headers = curl_slist_append(headers, "Expect:");
    if (m_settings.Http10)
        headers = curl_slist_append(headers, "Connection: close");
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headerList(headers, curl_slist_free_all);

    const QByteArray urlBytes = utf8(url);
    const QByteArray proxyHost = utf8(m_settings.Proxy.Host);
    const QByteArray proxyUser = utf8(m_settings.Proxy.UserName);
    const QByteArray proxyPassword = utf8(m_settings.Proxy.Password);
    // The error buffer is zeroed, so an empty first byte after the transfer means libcurl wrote no
    // message.
    Transfer t{this, h, &answer};
    char error[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, ""); // every compression libcurl can inflate
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    // Packages carry programs: only the server whose certificate checks out is believed.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Time-outs and name lookups then raise no signals in the process.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    // An empty proxy text switches the proxy off, environment variables included.
    curl_easy_setopt(h, CURLOPT_PROXY, proxyHost.constData());
    // Port and credentials are set only together with a host; a user name without a host is
    // ignored.
    if (!m_settings.Proxy.Host.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_PROXYPORT, long(m_settings.Proxy.Port));
        if (!m_settings.Proxy.UserName.isEmpty()) {
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
    }
    if (m_settings.Http10)
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    if (m_settings.ConnectTimeOut > 0)
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(m_settings.ConnectTimeOut));
    if (m_settings.ReadTimeOut > 0) {
        // No byte for that long ends the transfer.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Rounded up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2 s, 1 ms gives 1 s.
        // Fewer than 1 byte per second for that long aborts.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long((m_settings.ReadTimeOut + 999) / 1000));
    }

    const CURLcode rc = curl_easy_perform(h);
    // Checked before rc: the write stop makes libcurl report a generic write error, and the
    // device's own message says more.
    if (t.writeFailed)
        throw EHttpError(QStringLiteral("Cannot write the answer: ") + answer.errorString());
    if (rc != CURLE_OK) {
        const QString detail =
            error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(rc));
        throw EHttpError(detail.trimmed());
    }
    // With redirects followed, this is the final answer's status. Example: 204 passes, while 304
    // or 404 throw "HTTP/1.1 404".
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status >= 300)
        throw EHttpError(QStringLiteral("HTTP/1.1 %1").arg(status));
}

// On a thrown error nothing is returned, so a partly filled body never reaches the caller.
QByteArray THttpClient::Post(const QString& url, const THttpForm& form) {
    QByteArray body;
    QBuffer buffer(&body);
    buffer.open(QIODevice::WriteOnly);
    Post(url, form, buffer);
    return body;
}

} // namespace upd
