#include "platform/Win1251.h"

#include <gtest/gtest.h>

// What has no byte of its own becomes one "?", a character outside the basic plane included.
TEST(Win1251, EncodesEachCharacterToItsByte) {
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QString(), QByteArray()},
        {QStringLiteral("ID=5"), QByteArray("ID=5")},
        {QStringLiteral("Ёлка №1 — «я»"), QByteArray("\xA8\xEB\xEA\xE0 \xB9" "1 \x97 \xAB\xFF\xBB")},
        {QStringLiteral("a") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b"), QByteArray("a?b")},
        {QStringLiteral("x") + QChar(0xD800), QByteArray("x?")},
        {QStringLiteral("中文"), QByteArray("??")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Win1251::encode(c.text), c.bytes) << c.text.toStdString();
        if (!c.bytes.contains('?')) {
            EXPECT_EQ(Win1251::decode(c.bytes), c.text);
        }
    }
}

// The import drops only the undefined byte from a file before decoding it: every other byte but
// NUL must decode to a character a column holds.
TEST(Win1251, OnlyTheUndefinedByteDecodesToACharacterNoColumnHolds) {
    for (int byte = 1; byte < 256; ++byte)
        EXPECT_EQ(Win1251::fitsColumn(Win1251::decodeByte(static_cast<unsigned char>(byte))), byte != 0x98)
            << byte;
    EXPECT_FALSE(Win1251::fitsColumn(Win1251::decodeByte(0)));
}
