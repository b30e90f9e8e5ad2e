/*
 * Converts addresses between text and TIpAddress with the system's inet functions, and tells
 * loopback addresses apart. A colon in the text selects the IPv6 reader; any other text goes to
 * inet_aton.
 */
#include "platform/IpAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace platform {

std::optional<TIpAddress> ParseIpAddress(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const QChar c : trimmed)
        if (c.unicode() > 0x7e || c.isSpace())
            return std::nullopt; // inet_aton would stop at a blank and take the rest as said
    TIpAddress result;
    if (trimmed.contains(u':')) {
        // At most one '%' is allowed: "fe80::1%eth0" reads as fe80::1, while "a%b%c" is refused.
        // With no '%', left(-1) keeps the whole text.
        const qsizetype zone = trimmed.indexOf(u'%');
        if (zone >= 0 && trimmed.indexOf(u'%', zone + 1) >= 0)
            return std::nullopt;
        const QByteArray address = trimmed.left(zone).toLatin1();
        in6_addr a6;
        if (::inet_pton(AF_INET6, address.constData(), &a6) != 1)
            return std::nullopt;
        result.v6 = true;
        std::memcpy(result.bytes.data(), &a6, 16);
        return result;
    }
    in_addr a4;
    // inet_aton also takes short forms, so "127.1" reads as 127.0.0.1.
    if (::inet_aton(trimmed.toLatin1().constData(), &a4) == 0)
        return std::nullopt;
    // The other 12 bytes stay zero.
    std::memcpy(result.bytes.data(), &a4, 4);
    return result;
}

QString IpAddressText(const TIpAddress& address) {
    // Zeroed, so a failed conversion yields an empty string.
    char text[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(address.v6 ? AF_INET6 : AF_INET, address.bytes.data(), text, sizeof text);
    return QString::fromLatin1(text);
}

bool IsLoopbackAddress(const TIpAddress& address) {
    const unsigned char* b = address.bytes.data();
    if (!address.v6)
        return b[0] == 127;
    static constexpr unsigned char kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    // The mapped form matches addresses such as ::ffff:127.0.0.5.
    return std::memcmp(b, kLoopback, 16) == 0 || (std::memcmp(b, kMapped, 12) == 0 && b[12] == 127);
}

} // namespace platform
