/*
 * Tests TTreeViewParam, which keeps checkable nodes keyed by id in a model shown through a
 * QTreeView. The fixture's make builds the param for a check kind and attaches a fatal
 * QAbstractItemModelTester to its model. It then adds top-level nodes named after their ids and
 * shows the tree, so centre can give click points. Tests cover the tick rules for negative, zero
 * and positive ids, radio lists, round trips of the id text, mouse and keyboard handling, disabled
 * nodes, refills through FillFrom, tristate parents and the DrawCheckBox helper.
 */
#include "support/Printers.h"

#include "framework/choice/TreeViewParam.h"
#include "platform/Exceptions.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

class TreeViewParamTest : public ::testing::Test {
protected:
    // Each call replaces both the param and the tester. The tester is built before any node is
    // added, so it checks every row insertion.
    void make(TTreeCheckKind kind, std::initializer_list<qint64> ids) {
        param = std::make_unique<TTreeViewParam>(&tree, kind);
        tester = std::make_unique<QAbstractItemModelTester>(
            param->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        for (const qint64 id : ids)
            param->AddItem(nullptr, QStringLiteral("Узел %1").arg(id), id);
        tree.resize(200, 200);
        // The tree is shown at a fixed size so the rows are laid out before clicks are aimed at
        // them.
        tree.show();
    }
    // Maps an id through FindNode and IndexOf to its row rectangle and returns its centre in
    // viewport coordinates, where the mouse clicks are sent.
    QPoint centre(qint64 id) {
        return tree.visualRect(param->Model()->IndexOf(param->FindNode(id))).center();
    }

    QTreeView tree;
    std::unique_ptr<TTreeViewParam> param;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(TreeViewParamTest, NegativeAndPositiveIdsExcludeEachOtherAndZeroStaysOut) {
    make(TTreeCheckKind::CheckBox, {-1, 0, 1, 2});
    QStringList seen;
    param->PreviousOnChecked = [&](TTreeViewNode* node) { seen << QString::number(node->Data.Id); };
    // Traced: ticking 0, 1 and 2 gives "0|1|2". Ticking -1 then unticks 1 and 2 but keeps 0, and
    // ticking 2 again unticks -1. Zero belongs to neither side.
    param->SetChecked(true, 0);
    param->SetChecked(true, 1);
    param->SetChecked(true, 2);
    EXPECT_EQ(param->GetCheckedIds(), "0|1|2");
    param->SetChecked(true, -1);
    EXPECT_EQ(param->GetCheckedIds(), "-1|0");
    param->SetChecked(true, 2);
    EXPECT_EQ(param->GetCheckedIds(), "0|2");
    EXPECT_EQ(param->GetCheckedCaptions(), "Узел 0, Узел 2");
    EXPECT_TRUE(param->Modified);
    // The owner's handler runs once per change made from outside, after the rule.
    EXPECT_EQ(seen, (QStringList{"0", "1", "2", "-1", "2"}));

    // SetCheckedIds ticks in the text's order, so the last of a conflict wins.
    param->SetCheckedIds("-1|2");
    // -1 is ticked first, and then 2 removes it.
    EXPECT_EQ(param->GetCheckedIds(), "2");
    param->SetCheckedIds("2|-1");
    EXPECT_EQ(param->GetCheckedIds(), "-1");
    // An empty text unticks everything, and GetCheckedId then answers 0.
    param->SetCheckedIds("");
    EXPECT_EQ(param->GetCheckedIds(), "");
    EXPECT_EQ(param->GetCheckedId(), 0);
    EXPECT_TRUE(param->IsEmpty());
}

TEST_F(TreeViewParamTest, SetCheckedIdsSkipsUnknownIdsAndStopsAtAPieceThatIsNoNumber) {
    make(TTreeCheckKind::CheckBox, {1, 2, 3});
    // 7 is not a node, so it is skipped without an error.
    param->SetCheckedIds("7|3");
    EXPECT_EQ(param->GetCheckedIds(), "3");
    // Ticks from before are cleared first, 1 is applied, and the piece x throws before 2 is
    // reached.
    EXPECT_THROW(param->SetCheckedIds("1|x|2"), EConvertError);
    EXPECT_EQ(param->GetCheckedIds(), "1");
    // Asking about an unknown id answers false instead of throwing.
    EXPECT_FALSE(param->IsChecked(7));
    EXPECT_FALSE(param->GetItemDisabled(7));
}

TEST_F(TreeViewParamTest, RadioListKeepsOneAndAClickOnTheTickedNodeEmptiesIt) {
    // In a radio list, ticking 6 unticks 5. A click on the already ticked node 7 leaves nothing
    // ticked.
    make(TTreeCheckKind::Radio, {5, 6, 7});
    param->SetChecked(true, 5);
    param->SetChecked(true, 6);
    EXPECT_EQ(param->GetCheckedIds(), "6");
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, centre(7));
    EXPECT_EQ(param->GetCheckedIds(), "7");
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, centre(7));
    EXPECT_EQ(param->GetCheckedIds(), "");
    EXPECT_EQ(param->GetCheckedId(), 0);
}

TEST_F(TreeViewParamTest, ARowClickTogglesAndLeavesNoSelectionWhileKeysOnlyMove) {
    make(TTreeCheckKind::CheckBox, {1, 2, 3});
    // A click on a row toggles its tick and leaves no current index and no selection.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, centre(2));
    EXPECT_EQ(param->GetCheckedIds(), "2");
    EXPECT_FALSE(tree.currentIndex().isValid());
    EXPECT_TRUE(tree.selectionModel()->selectedIndexes().isEmpty());
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, centre(2));
    EXPECT_EQ(param->GetCheckedIds(), "");

    // Moving with the keyboard ticks nothing; a click while a key is held neither.
    tree.setFocus();
    // NoUpdate makes node 1 current without selecting it. Down then moves to node 2 and ticks
    // nothing.
    tree.selectionModel()->setCurrentIndex(param->Model()->IndexOf(param->FindNode(1)),
                                           QItemSelectionModel::NoUpdate);
    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(tree.currentIndex(), param->Model()->IndexOf(param->FindNode(2)));
    EXPECT_EQ(param->GetCheckedIds(), "");
    // With Shift held, the click on node 3 does not tick it.
    QTest::keyPress(&tree, Qt::Key_Shift);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, centre(3));
    QTest::keyRelease(&tree, Qt::Key_Shift);
    EXPECT_EQ(param->GetCheckedIds(), "");
}

TEST_F(TreeViewParamTest, DisabledNodesKeepTheirStateExceptThroughSetChecked) {
    make(TTreeCheckKind::CheckBox, {1, 2});
    // Node 1 is disabled while ticked. An empty SetCheckedIds and UncheckAll both leave it ticked,
    // only SetChecked unticks it, and it stays disabled.
    param->SetCheckedIds("1|2");
    param->SetItemDisabled(true, 1);
    EXPECT_TRUE(param->GetItemDisabled(1));
    param->SetCheckedIds("");
    EXPECT_EQ(param->GetCheckedIds(), "1");
    param->UncheckAll();
    EXPECT_EQ(param->GetCheckedIds(), "1");
    param->SetChecked(false, 1);
    EXPECT_EQ(param->GetCheckedIds(), "");
    EXPECT_TRUE(param->GetItemDisabled(1));
}

TEST_F(TreeViewParamTest, FillFromKeepsWhatStillExistsAndNestsChildren) {
    make(TTreeCheckKind::CheckBox, {});
    // Turns (id, child) pairs into a fill procedure. A child goes under the top item before it, as
    // 11 and 12 nest under 10.
    auto fill = [](std::initializer_list<std::pair<qint64, bool>> rows) {
        return [rows](TFillTarget& target, TIdList*, int, quint8) {
            target.Clear();
            for (const auto& [id, child] : rows)
                target.AddItem(QString::number(id), id, child);
        };
    };
    param->FillFrom(0, 0, fill({{10, false}, {11, true}, {12, true}, {20, false}}));
    ASSERT_EQ(param->Model()->TopCount(), 2);
    EXPECT_EQ(param->Model()->Top(0)->ChildCount(), 2);
    EXPECT_EQ(param->FindNode(12)->Parent(), param->Model()->Top(0));
    param->SetCheckedIds("11|20");
    // Modified is cleared so each refill below shows whether it dropped a ticked id.
    param->Modified = false;

    // Untick 12 disappears: ticks stay and Modified stays false. In the next fill, ticked 20
    // disappears and Modified is set.
    param->FillFrom(0, 0, fill({{10, false}, {11, true}, {20, false}}));
    EXPECT_EQ(param->GetCheckedIds(), "11|20");
    EXPECT_FALSE(param->Modified);
    param->FillFrom(0, 0, fill({{10, false}, {11, true}}));
    EXPECT_EQ(param->GetCheckedIds(), "11");
    EXPECT_TRUE(param->Modified);

    // Deleting 10 also removes its child 11, leaving no nodes.
    param->DeleteItem(10);
    EXPECT_EQ(param->Model()->NodeCount(), 0);
}

TEST_F(TreeViewParamTest, TristateTicksChildrenAndShowsMixedParents) {
    // The third argument true makes the tree tristate. Ticking group 100 ticks 101 and 102.
    // Unticking 102 leaves the group partly checked, and GetCheckedIds then lists only the fully
    // checked 101.
    param = std::make_unique<TTreeViewParam>(&tree, TTreeCheckKind::CheckBox, true);
    TTreeViewNode* group = param->AddItem(nullptr, "Группа", 100);
    param->AddItem(group, "Один", 101);
    param->AddItem(group, "Два", 102);
    param->SetChecked(true, 100);
    EXPECT_EQ(param->GetCheckedIds(), "100|101|102");
    param->SetChecked(false, 102);
    EXPECT_EQ(group->State, Qt::PartiallyChecked);
    EXPECT_EQ(param->GetCheckedIds(), "101");
    param->SetChecked(true, 102);
    EXPECT_EQ(param->GetCheckedIds(), "100|101|102");
}

// With a null style, DrawCheckBox paints bitmaps. Both mixed states paint nothing, and the pressed
// checked state looks the same as checked.
TEST(DrawCheckBoxTest, UnthemedBitmapsAndNothingForMixedStates) {
    auto draw = [](int state, const QStyle* style) {
        QImage image(21, 21, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        DrawCheckBox(painter, image.rect(), state, style);
        painter.end();
        return image;
    };
    QImage empty(21, 21, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    EXPECT_EQ(draw(cbMixed, nullptr), empty);
    EXPECT_EQ(draw(cbMixedPressed, nullptr), empty);
    const QImage off = draw(cbUnchecked, nullptr);
    const QImage on = draw(cbChecked, nullptr);
    EXPECT_NE(off, empty);
    EXPECT_NE(on, off);
    EXPECT_EQ(draw(cbCheckedPressed, nullptr), on);
    // Centred: the 15-pixel bitmap leaves 3 pixels on each side of the 21-pixel cell.
    EXPECT_EQ(qAlpha(off.pixel(2, 10)), 0);
    // (21 - 15) / 2 = 3, so the bitmap covers columns 3 to 17. Column 2 is transparent margin and
    // column 4 is drawn.
    EXPECT_NE(qAlpha(off.pixel(4, 10)), 0);

    // With the application style, the box is drawn themed and still differs between checked and
    // unchecked.
    const QImage themedOn = draw(cbChecked, QApplication::style());
    EXPECT_NE(themedOn, empty);
    EXPECT_NE(themedOn, draw(cbUnchecked, QApplication::style()));
}

} // namespace
