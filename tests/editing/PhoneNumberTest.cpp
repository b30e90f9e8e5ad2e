/*
 * Checks how a typed phone text becomes a display form, a dialable number and a validity flag, and
 * how a list of such texts is cut into numbers. The first test feeds each case to one TPhoneNumber
 * and compares all three results. The second test parses one text with two different separators,
 * then parses again into the same list.
 */
#include "editing/phones/PhoneNumber.h"

#include <gtest/gtest.h>

TEST(PhoneNumberTest, DisplayAndDialableForms) {
    struct Case {
        const char* text;
        const char* display;
        const char* number;
        bool valid;
    };
    // In this table, valid goes with a ten-digit Number. A leading 8 is dropped, so 89123456789
    // and 8 12 34 both lose it, while 7123 keeps its 7.
    const Case cases[] = {
        {"+7 (912) 345 67 89", "+7(912)3456789", "9123456789", true},
        {"8-912-345-67-89", "8-912-345-67-89", "9123456789", true},
        {"8 12 34", "1234", "1234", false},             // the 8 of a short number leaves the display too
        {"7123", "7123", "7123", false},                // a 7 goes only in front of ten digits
        {"79123456789", "79123456789", "9123456789", true},
        {"89123456789", "89123456789", "9123456789", true},
        {"0079123456789", "0079123456789", "0079123456789", false},
        {"тел. 912.345.67.89 (моб)", "9123456789()", "9123456789", true},
        {"нет", "", "", false},
    };
    for (const Case& c : cases) {
        const TPhoneNumber n(QString::fromUtf8(c.text));
        EXPECT_EQ(n.DisplayText(), QString::fromUtf8(c.display)) << c.text;
        EXPECT_EQ(n.Number(), QString::fromUtf8(c.number)) << c.text;
        EXPECT_EQ(n.IsValid(), c.valid) << c.text;
    }
}

TEST(PhoneNumberTest, ListSplitsAtItsSeparatorAndLineBreaksAndDropsPartsWithoutDigits) {
    const QString text = QStringLiteral("8 912 345 67 89, доб. 5; нет");
    TPhoneList comma(QStringLiteral(","));
    comma.Parse(text);
    ASSERT_EQ(comma.Count(), 2);
    EXPECT_EQ(comma.Items(0).Number(), QStringLiteral("9123456789"));
    EXPECT_EQ(comma.Items(1).Number(), QStringLiteral("5"));

    // With ';' as the separator, the first part keeps its comma, so 8, the ten digits and the 5
    // give twelve digits. Dropping the 8 leaves the eleven digits of 91234567895, which is not
    // valid.
    TPhoneList semicolon(QStringLiteral(";"));
    semicolon.Parse(text);
    ASSERT_EQ(semicolon.Count(), 1);
    EXPECT_EQ(semicolon.Items(0).Number(), QStringLiteral("91234567895"));
    EXPECT_FALSE(semicolon.Items(0).IsValid());

    // A second parse replaces the numbers; line breaks separate whatever the separator.
    semicolon.Parse(QStringLiteral("111\r\n222\r333\n444"));
    ASSERT_EQ(semicolon.Count(), 4);
    EXPECT_EQ(semicolon.Items(3).Number(), QStringLiteral("444"));
    semicolon.Clear();
    EXPECT_EQ(semicolon.Count(), 0);
}
