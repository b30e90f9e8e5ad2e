/*
 * Tests the phone routines: the raw-digit form from NormalizePhone and the same form from the
 * database function udf_phone_raw, digit grouping for display, character filtering, and the
 * erasing of phone-like runs from free text, all driven by tables of input and expected output.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/PhoneEraser.h"
#include "core/base/TextUtils.h"

#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <gtest/gtest.h>

namespace {

// A no-break space, which makes a phone text invalid for NormalizePhone and, in ErasePhones, ends
// a run of digits.
const QString NBSP = QString(QChar(0x00A0));

// One table for both the program's routine and the database function.
const struct {
    const char* text;
    const char* raw;
} kPhones[] = {
    {"8 (916) 123-45-67", "9161234567"},
    {"+7 916 123-45-67", "9161234567"},
    {"+7(916)1234567", "9161234567"},
    {"79161234567", "79161234567"},   // a leading 7 without "+" stays
    {"89161234567", "9161234567"},
    {"(8)88-88", "8888"},             // only the first digit is dropped
    {"+8 916", "916"},
    {"123-45-67", "1234567"},
    {"\t1 2", "12"},
    {"916 123 45 67 доб. 1", ""},
    {"tel 1234567", ""},
    {"123,456", ""},
    {"12.34", ""},
    {"+7+7 8 1", "1"},
    {"", ""},
    {"   ", ""},
    {"8", ""},
    {"+", ""},
};

TEST(PhoneNormalize, RawDigitsOfPhoneTexts) {
    for (const auto& p : kPhones)
        EXPECT_EQ(NormalizePhone(QString::fromUtf8(p.text)), QString::fromUtf8(p.raw)) << p.text;
    // 250 digits after a dropped 8 are kept whole, while 251 digits give an empty result.
    EXPECT_EQ(NormalizePhone(QStringLiteral("8") + QString(250, u'1')), QString(250, u'1'));
    EXPECT_EQ(NormalizePhone(QString(251, u'1')), QString()) << "more digits than the database keeps";
    EXPECT_EQ(NormalizePhone(QStringLiteral("916") + NBSP + QStringLiteral("1234567")), QString());
}

TEST(PhoneNormalize, DatabaseFunctionGivesTheSameRawForm) {
    dvtest::TempDatabase tdb;
    fb::Transaction tr(tdb.db());
    fb::Query q(tr, QStringLiteral("SELECT udf_phone_raw(:P) FROM RDB$DATABASE"));
    // Texts beyond the table's: long ones and characters outside Windows-1251.
    QStringList texts;
    for (const auto& p : kPhones)
        texts << QString::fromUtf8(p.text);
    texts << QString(250, u'1') << QString(251, u'1') << QStringLiteral("8") + QString(250, u'1')
          << QString(300, u'1') + u'x' << QString(1000, u' ') + QStringLiteral("916")
          << QStringLiteral("916 ☎ 123") << QStringLiteral("916") + NBSP + QStringLiteral("1234567")
          << QStringLiteral("😀");
    for (const QString& text : std::as_const(texts)) {
        // One prepared query is reused: each text is bound, read and closed before the next.
        q.setParam(QStringLiteral("P"), text);
        q.open();
        ASSERT_TRUE(q.next());
        // The failure message shows only 40 characters, since some texts run to a thousand.
        EXPECT_EQ(q.field(0).asString(), NormalizePhone(text)) << text.left(40).toStdString();
        q.close();
    }
    // A null parameter must read as an empty string.
    q.setParam(QStringLiteral("P"), QVariant());
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.field(0).asString(), QString());
    q.close();
}

// Groups are cut from the right, two, two, then three: 10 digits get the prefix "8-", 11 digits
// lose their first digit, and texts holding anything but digits come back unchanged.
TEST(PhoneFormat, DigitGroupsFromTheRight) {
    const struct {
        const char* text;
        const char* formatted;
    } rows[] = {
        {"9161234567", "8-916-123-45-67"},
        {"79161234567", "8-916-123-45-67"}, // digits before the four groups are dropped
        {"1234567", "123-45-67"},
        {"12", "12"},
        {"123", "1-23"},
        {"", ""},
        {"123-45-67", "123-45-67"},
        {"12 34", "12 34"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(FormatPhoneDigits(QString::fromUtf8(r.text)), QString::fromUtf8(r.formatted)) << r.text;
    // Digits, blanks, "+", brackets, commas and hyphens stay; the letter, the dot, the semicolon
    // and "x" go.
    EXPECT_EQ(FilterPhoneChars(QStringLiteral("т. +7 (916) 1,2-3;x")), QStringLiteral(" +7 (916) 1,2-3"));
}

// Runs of digits and separators holding six or more digits are erased together with one following
// blank; five digits, as in "дом 12345", stay.
TEST(PhoneEraser, RemovesPhoneLikeRunsAndKeepsTheRest) {
    const struct {
        const char* text;
        const char* erased;
    } rows[] = {
        {"Звоните 8 (916) 123-45-67 Иван", "Звоните Иван"},
        {"дом 12345, кв", "дом 12345, кв"},
        {"дом 123456, кв", "дом , кв"},
        {"цена 1 500 000.", "цена ."},
        {"5-комнатная", "5-комнатная"},
        {"тел. +7 916 1234567", "тел. "},
        {"(916)123-45-67,(916)765-43-21", ","},
        {"", ""},
        {"12 34", "12 34"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(TPhoneEraser::ErasePhones(QString::fromUtf8(r.text)), QString::fromUtf8(r.erased)) << r.text;

    // A no-break space or a tab ends a run, so neither half has six digits.
    const QString split = QStringLiteral("123") + NBSP + QStringLiteral("456 и 123\t456");
    EXPECT_EQ(TPhoneEraser::ErasePhones(split), split);

    TPhoneEraser eraser(QStringLiteral("a 1234567 b"));
    // Execute can be called again and gives the same text.
    EXPECT_EQ(eraser.Execute(), QStringLiteral("a b"));
    EXPECT_EQ(eraser.Execute(), QStringLiteral("a b"));
}

} // namespace
