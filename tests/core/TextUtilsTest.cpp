#include "support/Printers.h"

#include "core/base/IdList.h"
#include "core/base/TextUtils.h"
#include "core/ui/ControlUtils.h"
#include "platform/Exceptions.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <random>
#include <utility>

namespace {

// A no-break space: RemoveSpaces drops it, SplitToArray does not trim it, and TextToFloatAny
// accepts it between digit groups.
const QString kNbsp = QString(QChar(0x00A0));

TEST(TextJoin, AppendDelimitedSkipsEmptyPartsAndPutsNoLeadingSeparator) {
    QString t;
    // The separator goes only between two non-empty parts, so an empty part in any position adds
    // nothing.
    AppendDelimited(t, QString(), QStringLiteral(", "));
    EXPECT_EQ(t, QString());
    AppendDelimited(t, QStringLiteral("a"), QStringLiteral(", "));
    AppendDelimited(t, QString(), QStringLiteral(", "));
    AppendDelimited(t, QStringLiteral("b"), QStringLiteral(", "));
    EXPECT_EQ(t, QStringLiteral("a, b"));
    EXPECT_EQ(ConcatDelimited(QString(), QStringLiteral("b"), QStringLiteral("|")), QStringLiteral("b"));
    EXPECT_EQ(ConcatDelimited(QStringLiteral("a"), QString(), QStringLiteral("|")), QStringLiteral("a"));
    EXPECT_EQ(JoinIntArray(QList<int>{1, -2, 30}, QStringLiteral("|")), QStringLiteral("1|-2|30"));
    EXPECT_EQ(JoinIntArray(QList<qint64>{}, QStringLiteral("|")), QString());
}

TEST(TextJoin, SplitToArrayPartsTrimmingAndOverflow) {
    const struct {
        const char* text;
        QStringList parts;
    } rows[] = {
        {"a | b |c", {"a", "b", "c"}},
        {"a||b", {"a", "", "b"}},
        {"a|b|", {"a", "b"}},
        {"|a", {"", "a"}},
        {"", {}},
        {" x\t", {"x"}},
    };
    // Parts are trimmed and an empty part between two separators is kept, but a single trailing
    // separator adds no part: a|b| gives 2, not 3, and an empty text gives 0.
    for (const auto& r : rows) {
        // Every slot starts as old, so the check can see that slots past the last part are cleared
        // rather than left alone.
        std::array<QString, 4> parts;
        parts.fill(QStringLiteral("old"));
        const int n = SplitToArray(QString::fromUtf8(r.text), QStringLiteral("|"), parts);
        ASSERT_EQ(n, r.parts.size()) << r.text;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(parts[i], i < n ? r.parts[i] : QString()) << r.text << " slot " << i;
    }
    // The no-break space is not a blank to trim.
    std::array<QString, 2> two;
    SplitToArray(kNbsp + QStringLiteral("a;b"), QStringLiteral(";"), two);
    EXPECT_EQ(two[0], kNbsp + QStringLiteral("a"));
    try {
        // More parts than slots throws ERangeError instead of dropping the rest.
        SplitToArray(QStringLiteral("a;b;c"), QStringLiteral(";"), two);
        ADD_FAILURE() << "three parts fit into two parts";
    } catch (const ERangeError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Range check error"));
    }
}

TEST(TextJoin, SmallTextRoutines) {
    // The first argument is the text searched for, and matches do not overlap: aa occurs twice in
    // aaaa and once in aaa, and an empty pattern counts 0.
    EXPECT_EQ(CountSubStr(QStringLiteral("aa"), QStringLiteral("aaaa")), 2);
    EXPECT_EQ(CountSubStr(QStringLiteral("aa"), QStringLiteral("aaa")), 1);
    EXPECT_EQ(CountSubStr(QString(), QStringLiteral("aaa")), 0);
    EXPECT_EQ(HexEscape(QStringLiteral("ab")), QStringLiteral("%61%62"));
    // Each character gives one %XX byte in upper-case hex, the Cyrillic letter included, so the
    // escape is single-byte and not UTF-8.
    EXPECT_EQ(HexEscape(QStringLiteral("Я ")), QStringLiteral("%DF%20"));
    // Ordinary and no-break spaces are removed; the tab stays.
    EXPECT_EQ(RemoveSpaces(QStringLiteral(" 1 2") + kNbsp + QStringLiteral("3\t")), QStringLiteral("123\t"));
    // Control characters below 0x20 are removed, except tab, line feed and carriage return.
    EXPECT_EQ(RemoveControlChars(QStringLiteral("a\x01\tb\nc\r\x1f")), QStringLiteral("a\tb\nc\r"));
    // The empty string counts as all digits.
    EXPECT_TRUE(IsDigits(QString()));
    EXPECT_TRUE(IsDigitsOnly(QStringLiteral("0123456789")));
    EXPECT_FALSE(IsDigits(QStringLiteral("12 3")));
    EXPECT_FALSE(IsDigits(QStringLiteral("١٢"))); // Arabic-Indic digits are not 0-9
    EXPECT_EQ(StrToCharSet(QStringLiteral("abca")), (QSet<QChar>{u'a', u'b', u'c'}));

    QStringList list{QStringLiteral("old")};
    const std::array<QString, 2> values{QStringLiteral("x"), QStringLiteral("y")};
    // The list's old contents are replaced, not appended to.
    SetStringsFromArray(values, list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    std::array<QString, 1> small;
    // Copying into a smaller array throws instead of truncating.
    EXPECT_THROW(CopyStrArray(values, small), ERangeError);
}

TEST(TextNumber, FloatToTextTrimmedWithRussianSeparators) {
    // Values are rounded to the given decimals, then trailing zeros and a bare comma are dropped
    // and thousands are grouped with a space. For example, 999.999 rounds to 1000.00 and prints as
    // 1 000, and -0.004 rounds to zero and loses its sign.
    const struct {
        double value;
        int decimals;
        const char* text;
    } rows[] = {
        {1234.50, 2, "1 234,5"}, {12.00, 2, "12"},          {10.0, 2, "10"},
        {10.05, 2, "10,05"},     {0, 2, "0"},               {1234567.891, 2, "1 234 567,89"},
        {-1234.5, 2, "-1 234,5"}, {0.004, 2, "0"},          {-0.004, 2, "0"},
        {1.0 / 3, 2, "0,33"},    {999.999, 2, "1 000"},     {100, 0, "100"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(FloatToTextTrimmed(r.value, r.decimals), QString::fromUtf8(r.text)) << r.value;
    // Trailing zeros of the integer part stay when there are no decimals to trim.
    EXPECT_EQ(FloatToTextTrimmed(1500, 0), QStringLiteral("1 500"));
}

TEST(TextNumber, TextToFloatAnyAcceptsBlanksAndBothSeparators) {
    // Any failure gives 0 rather than an error: several separators, trailing letters, or a value
    // out of range such as 1e999. A space or a no-break space may split groups, and either
    // separator may mark decimals, even before an exponent.
    const struct {
        QString text;
        double value;
    } rows[] = {
        {QStringLiteral("1 234.5"), 1234.5},
        {QStringLiteral("1 234,5"), 1234.5},
        {QStringLiteral("1") + kNbsp + QStringLiteral("234,5"), 1234.5},
        {QStringLiteral("-7"), -7},
        {QStringLiteral("2,5E3"), 2500},
        {QStringLiteral("abc"), 0},
        {QString(), 0},
        {QStringLiteral("1,2,3"), 0},
        {QStringLiteral("12abc"), 0},
        {QStringLiteral("1e999"), 0},
    };
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ(TextToFloatAny(r.text), r.value) << r.text.toStdString();
}

// Plain decimals take a short way; whatever way a text takes, it reads as the general conversion
// reads it, to the last bit and the sign of a zero.
TEST(TextNumber, TryTextToFloatReadsAsTheGeneralConversion) {
    const TFormatSettings point = TFormatSettings::withDecimalPoint();
    const auto expectSame = [&](const QString& text) {
        bool ok = false;
        const double expected = text.toDouble(&ok);
        double value = 12345;
        const bool read = TryTextToFloat(text, value, point);
        ASSERT_EQ(read, ok && std::isfinite(expected)) << text.toStdString();
        if (read)
            ASSERT_EQ(std::bit_cast<quint64>(value), std::bit_cast<quint64>(expected)) << text.toStdString();
    };
    // The cases cover the edge of 2^53 (9007199254740992 and its neighbours), more digits than a
    // double holds, leading zeros, sign forms and malformed texts such as 1..2 or a lone -.
    for (const char* text : {"0", "-0", "-0.0", "0.1", "0.3", "1.7976931348623157", "9007199254740991",
                             "9007199254740992", "9007199254740993", "123456789012345678901234567890",
                             "0.1234567890123456789012", "0.12345678901234567890123", "1.0000000000000000000001",
                             "007.50", "-12.25", "2.5e3", "1.", ".5", "+5", "1..2", "-", "", "1e999"})
        expectSame(QString::fromLatin1(text));

    // Random plain decimals around the short way's limits: up to 18 whole digits, up to 24 decimals.
    std::mt19937_64 random(99);
    // The fixed seed 99 makes every run draw the same 20000 texts. whole takes 1 to 18 digits and
    // decimals 0 to 24, and no point is written when decimals is 0.
    for (int i = 0; i < 20000; ++i) {
        QString text = random() % 2 ? QStringLiteral("-") : QString();
        const int whole = 1 + int(random() % 18), decimals = int(random() % 25);
        for (int d = 0; d < whole; ++d)
            text += QChar(char16_t(u'0' + random() % 10));
        if (decimals > 0)
            text += u'.';
        for (int d = 0; d < decimals; ++d)
            text += QChar(char16_t(u'0' + random() % 10));
        expectSame(text);
    }

    // The program's own separator, with blanks around.
    double value = 0;
    // Without settings the comma is the separator and blanks around the number are trimmed, so
    // 40.5 with a dot is refused.
    EXPECT_TRUE(TryTextToFloat(QStringLiteral(" 40,5\t"), value));
    EXPECT_EQ(value, 40.5);
    EXPECT_FALSE(TryTextToFloat(QStringLiteral("40.5"), value));
}

TEST(TextNumber, GeneralNumberTexts) {
    // FloatToStrPoint keeps up to 15 significant digits, so 1/3 prints fifteen threes. It switches
    // to exponent form with an E for 1e15 and 1e20, while 123456789012345 and 0.00001 stay plain.
    const struct {
        double value;
        const char* point;
    } rows[] = {
        {45, "45"},      {0.5, "0.5"},          {2700000, "2700000"},     {-0.25, "-0.25"},
        {0.1, "0.1"},    {1e20, "1E20"},        {1.5e-7, "1.5E-7"},       {0.00001, "0.00001"},
        {0, "0"},        {123456789012345.0, "123456789012345"},         {1e15, "1E15"},
        {1.0 / 3, "0.333333333333333"}, {-45, "-45"}, {-2700000.5, "-2700000.5"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(FloatToStrPoint(r.value), QString::fromUtf8(r.point)) << r.point;
    // The general form differs only in using the comma.
    EXPECT_EQ(FloatToStrGeneral(0.5), QStringLiteral("0,5"));
}

TEST(TextNumber, NumberAndTextOfHouseNumbers) {
    // A number is read only from leading digits, after any leading blanks. The rest keeps the
    // blank that followed the number but drops trailing blanks, and digits beyond the int range
    // stay in the rest while the number becomes 0.
    const struct {
        const char* text;
        int number;
        const char* rest;
    } rows[] = {
        {"12А", 12, "А"}, {"  12 к1  ", 12, " к1"}, {"А12", 0, "А12"}, {"", 0, ""}, {"7", 7, ""},
        {"2147483647к", 2147483647, "к"},
        {"2147483648к", 0, "2147483648к"}, // beyond the number range the digits stay in the text
        {"99999999999999999999", 0, "99999999999999999999"},
    };
    for (const auto& r : rows) {
        // n starts at -1, so a row that expects 0 shows that the call wrote it.
        int n = -1;
        QString rest;
        SplitNumberAndText(QString::fromUtf8(r.text), n, rest);
        EXPECT_EQ(n, r.number) << r.text;
        EXPECT_EQ(rest, QString::fromUtf8(r.rest)) << r.text;
    }
    EXPECT_EQ(JoinNumberAndText(12, QStringLiteral("к1")), QStringLiteral("12к1"));
    // A zero number is left out of the joined text.
    EXPECT_EQ(JoinNumberAndText(0, QStringLiteral("к1")), QStringLiteral("к1"));
}

TEST(TextControls, FocusControlWithPagesActivatesTheTabOnTheWay) {
    QWidget window;
    // The tab widget, its pages once added, and the layout are all owned by window, which deletes
    // them when the test returns.
    auto* tabs = new QTabWidget(&window);
    auto* first = new QWidget;
    auto* second = new QWidget;
    auto* edit = new QLineEdit(second);
    tabs->addTab(first, QStringLiteral("1"));
    tabs->addTab(second, QStringLiteral("2"));
    (new QVBoxLayout(&window))->addWidget(tabs);
    // The window is shown so the edit can count as visible; the last check relies on hiding it.
    window.show();
    ASSERT_EQ(tabs->currentIndex(), 0);

    EXPECT_EQ(GetTopParent(edit), &window);
    EXPECT_EQ(GetTopParent(&window), &window);
    // A null control is reported as success.
    EXPECT_TRUE(FocusControlWithPages(nullptr));

    // Focusing a control on a page that is not showing first switches the tab widget to that page.
    EXPECT_TRUE(FocusControlWithPages(edit));
    EXPECT_EQ(tabs->currentWidget(), second);

    tabs->setCurrentIndex(0);
    tabs->setTabEnabled(1, false);
    // A disabled page is not switched to: the call fails and the current tab stays.
    EXPECT_FALSE(FocusControlWithPages(edit));
    EXPECT_EQ(tabs->currentIndex(), 0);

    tabs->setTabEnabled(1, true);
    edit->hide();
    EXPECT_FALSE(FocusControlWithPages(edit));
}

TEST(TextIdList, UniqueAndPlainListsFromCommaText) {
    // A unique list drops repeated ids, while a plain one keeps them in their order.
    TIdList unique(true), plain(false);
    unique.SetCommaText(QStringLiteral("5,7,5"));
    plain.SetCommaText(QStringLiteral("5,7,5"));
    EXPECT_EQ(unique.GetCommaText(), QStringLiteral("5,7"));
    EXPECT_EQ(plain.GetCommaText(), QStringLiteral("5,7,5"));
    EXPECT_EQ(plain.IndexOf(5), 0);

    int index = 99;
    EXPECT_TRUE(unique.Find(7, index));
    EXPECT_EQ(index, 1);
    // On the plain list, Find fails and sets index to -1 even though 7 sits at position 1; IndexOf
    // still finds ids there.
    EXPECT_FALSE(plain.Find(7, index));
    EXPECT_EQ(index, -1);
    // Adding an id that is already present returns its existing index and adds no second copy;
    // Insert likewise skips an id already present.
    EXPECT_EQ(unique.Add(5), 0);
    unique.Insert(0, 7);
    EXPECT_EQ(unique.GetCommaText(), QStringLiteral("5,7"));
    unique.Insert(0, -3);
    EXPECT_EQ(unique.GetCommaText(), QStringLiteral("-3,5,7"));

    TIdList big;
    // Ids beyond the int range are kept whole, and a trailing comma adds no id.
    big.SetCommaText(QStringLiteral("5,-3,9000000000,"));
    EXPECT_EQ(big.GetCommaText(), QStringLiteral("5,-3,9000000000"));
    big.SetCommaText(QString());
    EXPECT_EQ(big.count(), 0);
    // Reading past the end throws EListError.
    EXPECT_THROW(big.GetId(0), EListError);
}

TEST(TextIdList, BadCommaTextKeepsTheIdsBeforeIt) {
    // Empty items, a leading comma, letters and a trailing blank are all refused; a blank after a
    // comma is accepted, as the last check shows.
    for (const char* text : {"1,,2", ",1", "1,x", "1,2 "}) {
        TIdList list;
        EXPECT_THROW(list.SetCommaText(QString::fromLatin1(text)), EConvertError) << text;
        // At most the one id read before the bad item remains.
        EXPECT_LE(list.count(), 1) << text;
    }
    TIdList list;
    EXPECT_THROW(list.SetCommaText(QStringLiteral("1,x")), EConvertError);
    EXPECT_EQ(list.GetCommaText(), QStringLiteral("1"));
    list.SetCommaText(QStringLiteral("1, 2"));
    EXPECT_EQ(list.GetCommaText(), QStringLiteral("1,2"));
}

TEST(TextIdList, PagesAndRemoval) {
    TIdList list;
    for (int i = 1; i <= 1600; ++i)
        list.Add(i);
    // Pages are numbered from 1 and cover positions (page-1)*size to page*size-1. With 1600 ids
    // and a size of 1500, page 2 holds the 100 ids 1501 to 1600 and page 3 holds none.
    const QString page2 = list.GetPageText(2, 1500);
    EXPECT_EQ(page2.split(u',').size(), 100);
    EXPECT_TRUE(page2.startsWith(QStringLiteral("1501,")));
    EXPECT_TRUE(page2.endsWith(QStringLiteral(",1600")));
    EXPECT_EQ(list.GetPageText(3, 1500), QString());
    EXPECT_EQ(list.GetPageText(1, 2), QStringLiteral("1,2"));
    // Pages out of range are empty; the extremes must not overflow (make sanitize checks).
    for (const auto& [page, size] : {std::pair{INT_MIN, 10}, {0, 2}, {INT_MAX, INT_MAX}, {-1, INT_MAX}})
        EXPECT_EQ(list.GetPageText(page, size), QString()) << page << " " << size;

    TIdList ids;
    ids.SetCommaText(QStringLiteral("1,12,123,12,-12"));
    // Ids match whole, not as substrings: removing 12 takes both 12 entries and leaves 1, 123 and
    // -12.
    ids.RemoveListed(QStringLiteral("12"));
    EXPECT_EQ(ids.GetCommaText(), QStringLiteral("1,123,-12"));
    ids.RemoveListed(QStringLiteral("-12,1"));
    EXPECT_EQ(ids.GetCommaText(), QStringLiteral("123"));
    // An empty list of ids removes nothing.
    ids.RemoveListed(QString());
    EXPECT_EQ(ids.GetCommaText(), QStringLiteral("123"));
}

} // namespace
