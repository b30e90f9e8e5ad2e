// What a number or date edit refuses as it is typed: a minus sign in a non-negative edit, a
// day or month out of range, a date that does not exist.
#include "framework/edit/EditWidgets.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

TEST(EditWidgets, NonNegativeSpinEditRefusesTheMinusAndStepsNoLowerThanZero) {
    TSpinEdit spin;
    spin.SetNonNegative(true);
    spin.show();
    QTest::keyClicks(&spin, QStringLiteral("-100"));
    EXPECT_EQ(spin.Text(), QStringLiteral("100"));
    spin.SetText(QStringLiteral("0"));
    spin.stepBy(-1);
    EXPECT_EQ(spin.Value(), 0);

    TSpinEdit signedSpin;
    signedSpin.show();
    QTest::keyClicks(&signedSpin, QStringLiteral("-100"));
    EXPECT_EQ(signedSpin.Text(), QStringLiteral("-100"));
}

TEST(EditWidgets, DateEditTakesOnlyDatesThatExist) {
    const struct {
        const char* typed;
        const char* kept; // the digits the edit keeps, in order
    } cases[] = {
        {"29022024", "29022024"}, // a leap day
        {"31022024", "3102202"},  // the 31st of February: the last digit is refused
        {"32", "3"},              // no month has 32 days
        {"1513", "151"},          // no 13th month
        {"00", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TDateEdit edit;
        edit.show();
        edit.setFocus();
        edit.setCursorPosition(0);
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        QString digits = edit.text();
        digits.remove(QRegularExpression(QStringLiteral("\\D")));
        EXPECT_EQ(digits, QString::fromLatin1(c.kept)) << edit.text().toStdString();
    }
    TDateEdit edit;
    edit.SetDate(QDate(2024, 2, 29));
    EXPECT_EQ(edit.Date(), QDate(2024, 2, 29));
    edit.ClearDate();
    EXPECT_FALSE(edit.Date().isValid());
}
