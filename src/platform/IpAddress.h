#pragma once

#include <QString>

#include <array>
#include <optional>

// An IPv4 or IPv6 address written out, read the way the system's own address functions
// read it: IPv4 also in the short, octal and hexadecimal forms inet_aton takes, IPv6 with
// an optional "%zone" (kept out of the address), surrounding blanks ignored.

namespace platform {

struct TIpAddress {
    bool v6 = false;
    std::array<unsigned char, 16> bytes{}; // network order; the first 4 of an IPv4 address
};

std::optional<TIpAddress> ParseIpAddress(const QString& text);
// Dotted decimal or the shortest IPv6 form.
QString IpAddressText(const TIpAddress& address);
// 127.0.0.0/8, ::1 and 127.0.0.0/8 mapped into IPv6.
bool IsLoopbackAddress(const TIpAddress& address);

} // namespace platform
