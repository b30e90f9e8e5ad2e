/*
 * Tests on TekCheckedComboBox covering per-item ticks, the shown text built from ticked captions,
 * how ticks stay with their captions as items come and go, and which keys and clicks tick. Each
 * test gets a box holding A, B and C, with a model tester in fatal mode watching its model.
 * checks() turns the tick state into one character per item, so a whole state compares as a short
 * string.
 */
#include "support/Printers.h"

#include "framework/choice/CheckedComboBox.h"
#include "platform/Exceptions.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class CheckedComboBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        box.addItems({"A", "B", "C"});
        // Fatal mode aborts the test at the first breach of the item-model contract, including
        // during inserts and removals.
        tester = std::make_unique<QAbstractItemModelTester>(
            box.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        box.show();
    }
    // One character per item in row order: with only C ticked the result is "..x".
    QString checks() const {
        QString out;
        for (int i = 0; i < box.count(); ++i)
            out += box.GetChecked(i) ? 'x' : '.';
        return out;
    }

    TekCheckedComboBox box;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(CheckedComboBoxTest, ShownTextJoinsTheTickedCaptionsOrWhatTheHandlerMakesOfThem) {
    box.SetChecked(2, true);
    // Ticked in order C then A, yet the text reads "A, C", so the text follows item order, not
    // ticking order.
    box.SetChecked(0, true);
    EXPECT_EQ(box.CheckedText(), "A, C");
    TekCheckedComboBox* sender = nullptr;
    box.OnCalcText = [&sender](TekCheckedComboBox* s, QString& text) {
        sender = s;
        // The handler receives the already joined text. "A, B, C" holds two commas, so 2 + 1 gives
        // "Выбрано: 3".
        text = QStringLiteral("Выбрано: %1").arg(text.count(',') + 1);
    };
    box.SetChecked(1, true);
    EXPECT_EQ(box.CheckedText(), "Выбрано: 3");
    EXPECT_EQ(sender, &box);
    box.OnCalcText = nullptr;
    box.UncheckAll();
    EXPECT_EQ(box.CheckedText(), "");

    // Index -1 reads as unticked and ticking it changes nothing, while index 3, one past the end,
    // throws EListError.
    EXPECT_FALSE(box.GetChecked(-1));
    box.SetChecked(-1, true);
    EXPECT_EQ(checks(), "...");
    EXPECT_THROW(box.SetChecked(3, true), EListError);
}

TEST_F(CheckedComboBoxTest, InsertingAndRemovingItemsKeepsTheChecksOnTheirCaptions) {
    box.SetChecked(0, true);
    box.SetChecked(2, true);
    box.InsertItem(0, "Z", false);
    // Z goes in unticked at 0 (Z A B C), then Y goes in ticked at 2 (Z A Y B C), giving ".xx.x".
    // Removing row 4 then drops C.
    box.InsertItem(2, "Y", true);
    EXPECT_EQ(checks(), ".xx.x");
    EXPECT_EQ(box.CheckedText(), "A, Y, C");
    box.removeItem(4);
    EXPECT_EQ(box.CheckedText(), "A, Y");
    box.clear();
    EXPECT_EQ(box.CheckedText(), "");
}

TEST_F(CheckedComboBoxTest, KeysMoveWithoutTickingAndSpaceTicksOnlyInTheOpenList) {
    QSignalSpy clicks(&box, &TekCheckedComboBox::clicked);
    box.setCurrentIndex(0);
    box.setFocus();
    // Space on the closed box neither opens the list nor ticks anything.
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_FALSE(box.view()->isVisible());
    EXPECT_EQ(checks(), "...");

    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_TRUE(box.view()->isVisible());
    EXPECT_EQ(checks(), "...");

    QTest::keyClick(box.view(), Qt::Key_Down);
    EXPECT_EQ(box.view()->currentIndex().row(), 2);
    // Inside the open list, Space ticks only the current row (2). The list stays open and clicked
    // fires once.
    QTest::keyClick(box.view(), Qt::Key_Space);
    EXPECT_EQ(checks(), "..x");
    EXPECT_TRUE(box.view()->isVisible());
    EXPECT_EQ(clicks.count(), 1);
    box.hidePopup();
}

TEST_F(CheckedComboBoxTest, AClickInTheListTicksAndKeepsItOpen) {
    box.showPopup();
    ASSERT_TRUE(box.view()->isVisible());
    const QModelIndex first = box.model()->index(0, 0);
    QTest::mouseClick(box.view()->viewport(), Qt::LeftButton, {}, box.view()->visualRect(first).center());
    // A click on a row toggles its tick and leaves the list open, so the second click unticks A
    // again.
    EXPECT_EQ(checks(), "x..");
    EXPECT_TRUE(box.view()->isVisible());
    QTest::mouseClick(box.view()->viewport(), Qt::LeftButton, {}, box.view()->visualRect(first).center());
    EXPECT_EQ(checks(), "...");
    box.hidePopup();
}

} // namespace
