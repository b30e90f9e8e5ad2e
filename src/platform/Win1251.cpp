#include "platform/Win1251.h"

#include <array>

namespace Win1251 {

namespace {

// Unicode code points of the bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> kUpper = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

} // namespace

QChar decodeByte(unsigned char byte) {
    return byte < 0x80 ? QChar(char16_t(byte)) : QChar(kUpper[byte - 0x80]);
}

bool encodeChar(QChar c, char& byte) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
        byte = char(u);
        return true;
    }
    // Cyrillic А-я is one contiguous block at 0xC0-0xFF.
    if (u >= 0x0410 && u <= 0x044F) {
        byte = char(0xC0 + (u - 0x0410));
        return true;
    }
    for (int i = 0; i < 0x40; ++i) {
        if (kUpper[i] == u) {
            byte = char(0x80 + i);
            return true;
        }
    }
    return false;
}

QByteArray encode(const QString& text) {
    // Written in place: an upload encodes every value of every row.
    const qsizetype size = text.size();
    const QChar* in = text.constData();
    QByteArray out(size, Qt::Uninitialized);
    char* to = out.data();
    qsizetype n = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = in[i];
        // A character outside the basic plane is one character, so one "?".
        if (c.isHighSurrogate() && i + 1 < size && in[i + 1].isLowSurrogate())
            ++i;
        char b;
        to[n++] = encodeChar(c, b) ? b : '?';
    }
    out.truncate(n);
    return out;
}

QString decode(const char* bytes, qsizetype size) {
    QString out(size, Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < size; ++i)
        d[i] = decodeByte(static_cast<unsigned char>(bytes[i]));
    return out;
}

QString decode(const QByteArray& bytes) {
    return decode(bytes.constData(), bytes.size());
}

bool fitsColumn(QChar c) {
    const char16_t u = c.unicode();
    if (u >= 0x20 && u < 0x80)
        return true;
    char byte = 0;
    return u != 0 && u != 0x98 && encodeChar(c, byte);
}

bool fitsColumn(const QString& text) {
    for (const QChar c : text)
        if (!fitsColumn(c))
            return false;
    return true;
}

QString dropUnfit(const QString& text) {
    if (fitsColumn(text))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (fitsColumn(c))
            out += c;
    return out;
}

} // namespace Win1251
