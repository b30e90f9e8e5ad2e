/*
 * Runs one HTTP GET or POST through a libcurl opened at the first transfer, writing the answer
 * body to a QIODevice and reporting progress through the client's callbacks. perform configures
 * one easy handle, then follows redirects itself hop by hop, checking every target against
 * AllowUrl and the redirect rule before sending to it. A Transfer holds the request's state and is
 * shared with the onBody and onProgress callbacks that curl calls during easy_perform. Those
 * callbacks only set flags and abort; perform turns the flags into an EHttpError after
 * easy_perform returns. THttpForm collects the parts that perform turns into a curl MIME body.
 */
#include "platform/HttpClient.h"

#include "platform/LateLibrary.h"

#include "platform/IpAddress.h"
#include "platform/Win1251.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QIODevice>

#include <curl/curl.h>


#include <memory>
#include <type_traits>

// Text values become Windows-1251 bytes here; names, file names and content types stay QString
// until perform sends them as UTF-8.
void THttpForm::AddField(const QString& name, const QString& value) {
    m_parts.append({name, Win1251::encode(value), {}, {}});
}

void THttpForm::AddField(const QString& name, const QByteArray& bytes) {
    m_parts.append({name, bytes, {}, {}});
}

void THttpForm::AddFile(const QString& name, const QString& fileName, const QString& contentType,
                        const QByteArray& bytes) {
    m_parts.append({name, bytes, fileName, contentType});
}

THttpClient::THttpClient(THttpSettings settings) : m_settings(std::move(settings)) {}

// Matching ignores case, so "LocalHost" and "api.localhost" are loopback while "localhost.example"
// is not; any other name counts only if it parses as a loopback IP literal.
bool THttpClient::IsLoopbackHost(const QUrl& url) {
    const QString host = url.host().toLower();
    if (host == QStringLiteral("localhost") || host.endsWith(QStringLiteral(".localhost")))
        return true;
    const std::optional<platform::TIpAddress> address = platform::ParseIpAddress(host);
    return address && platform::IsLoopbackAddress(*address);
}

bool THttpClient::RedirectAllowed(THttpSettings::Redirects rule, const QUrl& first, const QUrl& target) {
    const QString scheme = target.scheme().toLower();
    const int defaultPort = scheme == QStringLiteral("https") ? 443 : 80;
    const int firstDefault = first.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80;
    // An empty target host is never the same host, even when the first host is empty too.
    const bool sameHost = target.host().compare(first.host(), Qt::CaseInsensitive) == 0 && !target.host().isEmpty();
    switch (rule) {
    case THttpSettings::Redirects::Any:
        return true;
    case THttpSettings::Redirects::SameOrigin:
        return scheme == first.scheme().toLower() && sameHost &&
               target.port(defaultPort) == first.port(firstDefault) && target.userInfo().isEmpty();
    case THttpSettings::Redirects::SameHostHttps:
        return scheme == QStringLiteral("https") && sameHost && target.userInfo().isEmpty();
    }
    // Reached only for a rule value outside the enumeration.
    return false;
}

namespace {

// An address as the log may show it: no user, password or query.
QString shownUrl(const QUrl& url) {
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// libcurl, with the two dozen libraries it brings (TLS, Kerberos, LDAP, SSH...), is loaded with the
// first transfer rather than with the program: the start up to the login dialog needs none of
// them.
struct TCurl {
    // easy_setopt and easy_getinfo are variadic, so every argument must already have the type curl
    // reads for that option, such as long rather than int.
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    CURLcode (*easy_perform)(CURL*);
    const char* (*easy_strerror)(CURLcode);
    curl_mime* (*mime_init)(CURL*);
    void (*mime_free)(curl_mime*);
    curl_mimepart* (*mime_addpart)(curl_mime*);
    CURLcode (*mime_name)(curl_mimepart*, const char*);
    CURLcode (*mime_data)(curl_mimepart*, const char*, size_t);
    CURLcode (*mime_filename)(curl_mimepart*, const char*);
    CURLcode (*mime_type)(curl_mimepart*, const char*);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};

// Loaded and initialised once; none, with the loader's reason, when the library is missing or
// lacks a routine.
const TCurl* loadCurl(QString* error) {
    // curl_global_init runs only when every routine resolved; what the loader does with a recorded
    // failure is its own concern.
    return LoadLateLibrary<TCurl>(
        "libcurl.so.4",
        [](TLateLibrary& library, TCurl& api) {
            library.resolve(api.global_init, "curl_global_init");
            library.resolve(api.easy_init, "curl_easy_init");
            library.resolve(api.easy_cleanup, "curl_easy_cleanup");
            library.resolve(api.easy_setopt, "curl_easy_setopt");
            library.resolve(api.easy_getinfo, "curl_easy_getinfo");
            library.resolve(api.easy_perform, "curl_easy_perform");
            library.resolve(api.easy_strerror, "curl_easy_strerror");
            library.resolve(api.mime_init, "curl_mime_init");
            library.resolve(api.mime_free, "curl_mime_free");
            library.resolve(api.mime_addpart, "curl_mime_addpart");
            library.resolve(api.mime_name, "curl_mime_name");
            library.resolve(api.mime_data, "curl_mime_data");
            library.resolve(api.mime_filename, "curl_mime_filename");
            library.resolve(api.mime_type, "curl_mime_type");
            library.resolve(api.slist_append, "curl_slist_append");
            library.resolve(api.slist_free_all, "curl_slist_free_all");
            if (library.failure.isEmpty())
                api.global_init(CURL_GLOBAL_DEFAULT);
            return true;
        },
        error);
}

// The library of a transfer under way (loaded by its start).
const TCurl& libcurl() {
    // Dereferenced unchecked: it is valid only after perform's loadCurl succeeded, and every
    // caller here runs inside perform or the callbacks it installs.
    return *loadCurl(nullptr);
}

bool isRedirect(long status) {
    // 300 and 304 are not redirects, and the callers also require a redirect URL before following
    // one.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The state of one request across its redirects.
struct Transfer {
    THttpClient* client = nullptr;
    CURL* curl = nullptr;
    QIODevice* answer = nullptr;
    // perform clears this after the first hop, so only that hop reports send progress.
    bool sending = false; // a form goes out on the first hop only
    bool sendBegun = false;
    bool sendEnded = false;
    // -1 so that the first reported count, even 0, counts as a change.
    curl_off_t sent = -1;
    bool hopStarted = false; // the current hop's body has begun
    bool hopIsRedirect = false;
    bool receiveBegun = false;
    curl_off_t received = -1;
    bool cancelled = false;
    bool writeFailed = false;
    // Counts the decoded bytes given to onBody, unlike received, which counts wire bytes.
    qint64 maxAnswer = 0; // inflated bytes of the answer; 0 no limit
    qint64 written = 0;
    bool tooLarge = false;
    qint64 totalTimeOut = 0;
    QElapsedTimer sinceStart;
    bool overdue = false;
    // The read time-out: milliseconds without a byte moving once connected.
    qint64 readTimeOut = 0;
    bool timedOut = false;
    QElapsedTimer sinceMove;
    // -1 so that the first progress call of a hop counts as movement and starts the inactivity
    // clock.
    curl_off_t movedDown = -1;
    curl_off_t movedUp = -1;

    // Sticky: once true, IsCancelled is not asked again.
    bool pollCancel() {
        if (!cancelled && client->IsCancelled && client->IsCancelled())
            cancelled = true;
        return cancelled;
    }
    // Sends OnWorkEnd(Send) at most once, and only after OnWorkBegin(Send) was sent.
    void endSend() {
        if (sendBegun && !sendEnded) {
            sendEnded = true;
            if (client->OnWorkEnd)
                client->OnWorkEnd(THttpClient::Direction::Send);
        }
    }
    // Closes the send phase first, so callbacks always see the send end before the receive begins.
    void beginReceive(qint64 expected) {
        endSend();
        receiveBegun = true;
        if (client->OnWorkBegin)
            client->OnWorkBegin(THttpClient::Direction::Receive, expected);
    }
    // Bytes of the answer as they came over the wire (compressed ones count as sent).
    void receivedSoFar(curl_off_t bytes) {
        if (!receiveBegun || hopIsRedirect || bytes == received)
            return;
        received = bytes;
        if (client->OnWork)
            client->OnWork(THttpClient::Direction::Receive, qint64(bytes));
    }
};

// A return smaller than n makes curl abort the transfer with a write error; perform reads the
// flags set here before the curl code.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->pollCancel())
        return 0;
    // The first body chunk of each hop decides whether the hop is a redirect, from its status and
    // redirect URL.
    if (!t->hopStarted) {
        t->hopStarted = true;
        long status = 0;
        char* location = nullptr;
        libcurl().easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
        libcurl().easy_getinfo(t->curl, CURLINFO_REDIRECT_URL, &location);
        t->hopIsRedirect = isRedirect(status) && location;
        if (!t->hopIsRedirect) {
            curl_off_t length = -1;
            libcurl().easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            // An unknown length comes back as -1 and is announced as 0.
            t->beginReceive(length > 0 ? qint64(length) : 0);
        }
    }
    if (t->hopIsRedirect)
        return n; // the body of a redirect is not the answer
    // Counted before the check, so with a limit of 100 and chunks of 60 and 60, the second chunk
    // sets tooLarge after the first 60 bytes were already written.
    t->written += qint64(n);
    if (t->maxAnswer > 0 && t->written > t->maxAnswer) {
        t->tooLarge = true;
        return 0;
    }
    if (t->answer->write(data, qint64(n)) != qint64(n)) {
        t->writeFailed = true;
        return 0;
    }
    return n;
}

// A non-zero return aborts the transfer; perform then reports the flag that was set rather than
// curl's abort code.
int onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    auto* t = static_cast<Transfer*>(user);
    if (t->pollCancel())
        return 1; // closes the connection; the transfer fails at once
    if (t->totalTimeOut > 0 && t->sinceStart.elapsed() > t->totalTimeOut) {
        t->overdue = true;
        return 1;
    }
    if (t->readTimeOut > 0) {
        curl_off_t connected = 0;
        libcurl().easy_getinfo(t->curl, CURLINFO_CONNECT_TIME_T, &connected);
        // Until the connection is made, connect time reads 0 and the clock keeps restarting,
        // leaving that phase to ConnectTimeOut; for example, with a limit of 5000, counts frozen
        // for over 5 s after connecting end the transfer.
        if (connected == 0 || dlnow != t->movedDown || ulnow != t->movedUp) {
            t->movedDown = dlnow;
            t->movedUp = ulnow;
            t->sinceMove.restart();
        } else if (t->sinceMove.elapsed() > t->readTimeOut) {
            t->timedOut = true;
            return 1;
        }
    }
    t->receivedSoFar(dlnow);
    if (!t->sending)
        return 0;
    // The send begins only once curl knows a body size above zero; it ends when the uploaded count
    // reaches that size.
    if (!t->sendBegun && ultotal > 0) {
        t->sendBegun = true;
        if (t->client->OnWorkBegin)
            t->client->OnWorkBegin(THttpClient::Direction::Send, qint64(ultotal));
    }
    if (t->sendBegun && !t->sendEnded && ulnow != t->sent) {
        t->sent = ulnow;
        if (t->client->OnWork)
            t->client->OnWork(THttpClient::Direction::Send, qint64(ulnow));
        if (ulnow >= ultotal)
            t->endSend();
    }
    return 0;
}

QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

} // namespace

void THttpClient::perform(const QString& url, const THttpForm* form, const QByteArray* encoded, QIODevice& answer) {
    QString missing;
    if (!loadCurl(&missing))
        throw EHttpError(QStringLiteral("Cannot load the HTTP library: ") + missing, EHttpError::Kind::Failed);
    std::unique_ptr<CURL, void (*)(CURL*)> curl(libcurl().easy_init(), libcurl().easy_cleanup);
    if (!curl)
        throw EHttpError(QStringLiteral("Cannot create an HTTP client"), EHttpError::Kind::Failed);
    CURL* h = curl.get();

    std::unique_ptr<curl_mime, void (*)(curl_mime*)> mime(nullptr, libcurl().mime_free);
    if (form) {
        mime.reset(libcurl().mime_init(h));
        for (const THttpForm::Part& p : form->Parts()) {
            curl_mimepart* part = libcurl().mime_addpart(mime.get());
            // curl copies the name and the data, so the temporary UTF-8 arrays may be released
            // right after each call.
            libcurl().mime_name(part, utf8(p.Name).constData());
            libcurl().mime_data(part, p.Value.constData(), size_t(p.Value.size()));
            if (!p.FileName.isEmpty())
                libcurl().mime_filename(part, utf8(p.FileName).constData());
            if (!p.ContentType.isEmpty())
                libcurl().mime_type(part, utf8(p.ContentType).constData());
        }
        libcurl().easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
    } else if (encoded) {
        // The size is set before the data so that zero bytes in the body are sent; curl does not
        // copy the data, which the caller's body keeps alive for the whole transfer.
        libcurl().easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(encoded->size()));
        libcurl().easy_setopt(h, CURLOPT_POSTFIELDS, encoded->constData());
    } else {
        libcurl().easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }

    // Checked before anything is built or sent; "X-A: 1\r\nX-B: 2" and a line with no colon are
    // both refused.
    for (const QString& header : m_settings.Headers) {
        // A line break would let a setting's value add headers or a body of its own.
        if (header.contains(u'\r') || header.contains(u'\n') || !header.contains(u':'))
            throw EHttpError(QStringLiteral("A request header is malformed"), EHttpError::Kind::Refused);
    }
    struct curl_slist* headers = nullptr;
    headers = libcurl().slist_append(headers, "Cache-Control: no-cache");
    // An empty "Expect:" stops curl adding its own Expect header to POST bodies.
    headers = libcurl().slist_append(headers, "Expect:");
    if (m_settings.Http10)
        headers = libcurl().slist_append(headers, "Connection: close");
    // Only the URL-encoded body gets this type; curl writes the multipart type with its boundary
    // itself.
    if (encoded)
        headers = libcurl().slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    for (const QString& header : m_settings.Headers)
        headers = libcurl().slist_append(headers, utf8(header).constData());
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headerList(headers, libcurl().slist_free_all);

    const QByteArray proxyHost = utf8(m_settings.Proxy.Host);
    const QByteArray proxyUser = utf8(m_settings.Proxy.UserName);
    const QByteArray proxyPassword = utf8(m_settings.Proxy.Password);
    Transfer t;
    t.client = this;
    t.curl = h;
    t.answer = &answer;
    t.sending = form != nullptr || encoded != nullptr;
    // curl fills this buffer with the text of a failure; it is cleared before every hop.
    char error[CURL_ERROR_SIZE] = {};

    // Restricts curl itself to http and https, independently of the scheme check on each hop.
    libcurl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    libcurl().easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    libcurl().easy_setopt(h, CURLOPT_ACCEPT_ENCODING, ""); // every compression libcurl can inflate
    libcurl().easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    libcurl().easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // curl is told not to use signals.
    libcurl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    libcurl().easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    libcurl().easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    libcurl().easy_setopt(h, CURLOPT_WRITEDATA, &t);
    libcurl().easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    libcurl().easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    // Progress must be switched on for curl to call onProgress at all, which the cancel, read
    // time-out and total time-out checks depend on.
    libcurl().easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    // An empty proxy text switches the proxy off, environment variables included.
    libcurl().easy_setopt(h, CURLOPT_PROXY, proxyHost.constData());
    if (!m_settings.Proxy.Host.isEmpty()) {
        // The port and credentials apply only when a proxy host is given.
        libcurl().easy_setopt(h, CURLOPT_PROXYPORT, long(m_settings.Proxy.Port));
        if (!m_settings.Proxy.UserName.isEmpty()) {
            libcurl().easy_setopt(h, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            libcurl().easy_setopt(h, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
    }
    if (m_settings.Http10)
        libcurl().easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    if (m_settings.ConnectTimeOut > 0)
        libcurl().easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(m_settings.ConnectTimeOut));
    // The read time-out is an inactivity limit, never a total one: an answer that keeps
    // moving is never cut, one that stops moving for that long is (see onProgress).
    t.readTimeOut = m_settings.ReadTimeOut;
    t.maxAnswer = m_settings.MaxAnswerBytes;
    t.totalTimeOut = m_settings.TotalTimeOut;
    t.sinceStart.start();

    const QUrl first(url);
    QUrl target = first;
    // Redirects are followed here rather than by curl, so that every target passes the same checks
    // as the first address.
    for (int hop = 0;; ++hop) {
        const QString scheme = target.scheme().toLower();
        if (!target.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) ||
            (m_settings.AllowUrl && !m_settings.AllowUrl(target)))
            throw EHttpError(QStringLiteral("The address is refused: ") + shownUrl(target),
                             EHttpError::Kind::Refused);
        if (hop > 0 && !RedirectAllowed(m_settings.RedirectRule, first, target))
            throw EHttpError(QStringLiteral("The redirect to %1 is refused").arg(shownUrl(target)),
                             EHttpError::Kind::Refused);
        // Each hop gets only what is left of the total; for example, with 10000 ms and 7000
        // already spent, curl's limit becomes 3000 ms.
        if (t.totalTimeOut > 0) {
            const qint64 left = t.totalTimeOut - t.sinceStart.elapsed();
            if (left <= 0)
                throw EHttpError(QStringLiteral("The request took longer than %1 ms").arg(t.totalTimeOut),
                                 EHttpError::Kind::OverLimit);
            libcurl().easy_setopt(h, CURLOPT_TIMEOUT_MS, long(left));
        }
        const QByteArray urlBytes = target.toEncoded();
        libcurl().easy_setopt(h, CURLOPT_URL, urlBytes.constData());
        // Per-hop state is reset, and the POST options stay on the handle, so a redirect repeats
        // the same method and body.
        t.hopStarted = false;
        t.hopIsRedirect = false;
        t.received = -1;
        t.movedDown = t.movedUp = -1;
        t.sinceMove.start();
        error[0] = 0;

        const CURLcode rc = libcurl().easy_perform(h);
        t.sending = false;
        // The flags are checked before curl's code, because an abort from a callback only tells
        // curl that the transfer was aborted.
        if (t.cancelled)
            throw EHttpError(QStringLiteral("The transfer was cancelled"), EHttpError::Kind::Cancelled);
        if (t.timedOut)
            throw EHttpError(QStringLiteral("Read timed out after %1 ms without data").arg(t.readTimeOut),
                             EHttpError::Kind::TimedOut);
        if (t.writeFailed)
            throw EHttpError(QStringLiteral("Cannot write the answer: ") + answer.errorString(),
                             EHttpError::Kind::Failed);
        if (t.tooLarge)
            throw EHttpError(QStringLiteral("The answer is larger than %1 bytes").arg(t.maxAnswer),
                             EHttpError::Kind::OverLimit);
        // Once connected, the only time-out curl itself keeps is the total one; its clock can end
        // it a moment before ours reads the limit, which must not pass for a time-out to repeat.
        curl_off_t connectedAfter = 0;
        libcurl().easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connectedAfter);
        if (t.overdue || (rc == CURLE_OPERATION_TIMEDOUT && t.totalTimeOut > 0 &&
                          (connectedAfter > 0 || t.sinceStart.elapsed() >= t.totalTimeOut)))
            throw EHttpError(QStringLiteral("The request took longer than %1 ms").arg(t.totalTimeOut),
                             EHttpError::Kind::OverLimit);
        // Reached for failures the callbacks did not cause; a curl time-out here occurred before
        // connecting with time still left, so it counts as TimedOut.
        if (rc != CURLE_OK) {
            const QString detail =
                (error[0] ? QString::fromUtf8(error) : QString::fromUtf8(libcurl().easy_strerror(rc))).trimmed();
            throw EHttpError(detail, rc == CURLE_OPERATION_TIMEDOUT ? EHttpError::Kind::TimedOut
                                                                    : EHttpError::Kind::Failed);
        }
        long status = 0;
        char* location = nullptr;
        libcurl().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        libcurl().easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
        if (isRedirect(status) && location) {
            // With MaxRedirects 10, hops 0 to 9 may redirect and a redirect on hop 10 throws; with
            // 0, the first redirect throws.
            if (hop >= m_settings.MaxRedirects)
                throw EHttpError(QStringLiteral("Too many redirects"), EHttpError::Kind::Failed, int(status));
            // curl gives the redirect URL already resolved, so a relative Location still yields an
            // absolute target for the checks at the top of the loop.
            target = QUrl(QString::fromUtf8(location));
            continue;
        }
        // Only a success is an answer: a redirect that cannot be followed, a 1xx or 3xx
        // status with a body that looks right is a failed transfer all the same.
        if (status < 200 || status >= 300)
            throw EHttpError(QStringLiteral("HTTP/1.1 %1").arg(status), EHttpError::Kind::Failed,
                             int(status));
        // An empty body never reaches onBody, so the receive is begun here to keep the begin and
        // end callbacks paired.
        if (!t.receiveBegun)
            t.beginReceive(0);
        curl_off_t total = 0;
        // Reports the final wire count in case the last progress call came before the end.
        libcurl().easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &total);
        t.receivedSoFar(total);
        if (OnWorkEnd)
            OnWorkEnd(Direction::Receive);
        return;
    }
}

void THttpClient::Post(const QString& url, const THttpForm& form, QIODevice& answer) {
    perform(url, &form, nullptr, answer);
}

// Every name and value is percent-encoded from UTF-8: {("a","1&2"),("b c","")} gives
// "a=1%262&b%20c=".
QByteArray THttpClient::EncodeFields(const THttpFields& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

void THttpClient::Post(const QString& url, const THttpFields& fields, QIODevice& answer) {
    const QByteArray body = EncodeFields(fields);
    perform(url, nullptr, &body, answer);
}

// The buffer writes into body directly; a failure propagates as EHttpError and nothing is
// returned.
QByteArray THttpClient::Post(const QString& url, const THttpForm& form) {
    QByteArray body;
    QBuffer buffer(&body);
    buffer.open(QIODevice::WriteOnly);
    Post(url, form, buffer);
    return body;
}

void THttpClient::Get(const QString& url, QIODevice& answer) {
    perform(url, nullptr, nullptr, answer);
}
