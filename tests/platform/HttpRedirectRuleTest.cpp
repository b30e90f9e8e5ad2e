/*
 * Table-driven checks of two static THttpClient helpers. RedirectAllowed decides whether a
 * redirect from the first address to a target may be followed under a given rule, and
 * IsLoopbackHost decides whether a URL's host is this computer. Each row gives its input and the
 * expected answer, and a failure prints the rule or URL.
 */
#include "platform/HttpClient.h"

#include <gtest/gtest.h>

namespace {

using R = THttpSettings::Redirects;

// The redirect rules against the first address; the wire cases live with the clients
// that use them (synchronisation and updater tests on two loopback hosts).
TEST(HttpRedirectRule, EachRuleLetsThroughOnlyWhatItNames) {
    const QUrl first(QStringLiteral("https://dorvanta.ru/app/sync.html"));
    const QUrl plainFirst(QStringLiteral("http://127.0.0.1:8099/app/"));
    // Any lets everything through. SameOrigin needs the same scheme, host (letter case ignored)
    // and port, with an explicit 443 equal to the https default, and refuses a target that carries
    // user info. SameHostHttps needs https and the same host but accepts any port, even when the
    // first address was plain http.
    const struct {
        R rule;
        QUrl from;
        const char* target;
        bool allowed;
    } cases[] = {
        {R::Any, first, "http://elsewhere.example/", true},
        {R::SameOrigin, first, "https://dorvanta.ru/other", true},
        {R::SameOrigin, first, "https://DORVANTA.RU:443/other", true},
        {R::SameOrigin, first, "http://dorvanta.ru/other", false},
        {R::SameOrigin, first, "https://dorvanta.ru:8443/other", false},
        {R::SameOrigin, first, "https://mirror.dorvanta.ru/other", false},
        {R::SameOrigin, first, "https://user:pw@dorvanta.ru/other", false},
        {R::SameOrigin, plainFirst, "http://127.0.0.1:8099/moved", true},
        {R::SameOrigin, plainFirst, "http://127.0.0.2:8099/moved", false},
        {R::SameOrigin, plainFirst, "http://127.0.0.1:8100/moved", false},
        {R::SameHostHttps, first, "https://dorvanta.ru/files/p.upd", true},
        {R::SameHostHttps, first, "https://dorvanta.ru:8443/files/p.upd", true},
        {R::SameHostHttps, plainFirst, "https://127.0.0.1/p.upd", true},
        {R::SameHostHttps, first, "http://dorvanta.ru/files/p.upd", false},
        {R::SameHostHttps, first, "https://cdn.example/p.upd", false},
        {R::SameHostHttps, first, "ftp://dorvanta.ru/p.upd", false},
        {R::SameHostHttps, plainFirst, "http://127.0.0.1:8099/p.upd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(THttpClient::RedirectAllowed(c.rule, c.from, QUrl(QString::fromLatin1(c.target))), c.allowed)
            << int(c.rule) << " " << c.target;
}

// Plain HTTP is let through to this computer only, whichever way its address is written.
TEST(HttpLoopbackHost, OnlyThisComputerCounts) {
    const struct {
        const char* url;
        bool loopback;
    } cases[] = {
        {"http://localhost:8080/", true},      {"http://pbx.localhost/", true},
        {"http://127.0.0.1/", true},           {"http://127.200.3.4/", true},
        {"http://127.1/", true},               {"http://[::1]:80/", true},
        {"http://[::ffff:127.0.0.1]/", true},  {"http://10.0.0.1/", false},
        {"http://0.0.0.0/", false},            {"http://[::]/", false},
        {"http://[::127.0.0.1]/", false},      {"http://localhost.example.com/", false},
        {"http://128.0.0.1/", false},          {"http://dorvanta.ru/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(THttpClient::IsLoopbackHost(QUrl(QString::fromLatin1(c.url))), c.loopback) << c.url;
}

} // namespace
