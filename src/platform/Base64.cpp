/*
 * Converts bytes to Base64 text in CR LF-ended lines of 76 characters, and decodes such text back
 * while passing over every character outside the alphabet.
 */
#include "platform/Base64.h"

namespace Base64 {

QByteArray encodeMime(const QByteArray& bytes) {
    constexpr qsizetype kLine = 76;
    const QByteArray plain = bytes.toBase64();
    QByteArray out;
    out.reserve(plain.size() + plain.size() / kLine * 2 + 2);
    for (qsizetype i = 0; i < plain.size(); i += kLine) {
        out += plain.mid(i, kLine);
        // Only a full line gets CR LF: 100 characters give 76 plus CR LF, then 24 bare; exactly 76
        // end with CR LF; empty input gives empty output.
        if (i + kLine <= plain.size())
            out += "\r\n";
    }
    return out;
}

namespace {
int sextet(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

QByteArray decodeLenient(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size() * 3 / 4);
    quint32 group = 0;
    int count = 0;
    for (char c : text) {
        const int v = sextet(c);
        if (v < 0)
            continue;
        group = (group << 6) | quint32(v);
        if (++count == 4) {
            out += char(group >> 16);
            out += char(group >> 8);
            out += char(group);
            group = 0;
            count = 0;
        }
    }
    // Leftover characters hold part of a group: two carry 12 bits, the top 8 one byte (shift 4);
    // three carry 18 bits, two bytes (shifts 10 and 2, char keeping the low 8 bits).
    if (count == 2) {
        out += char(group >> 4);
    } else if (count == 3) {
        out += char(group >> 10);
        out += char(group >> 2);
    }
    return out;
}

} // namespace Base64
