/*
 * Tests TScrollNavigator, which ties the nodes of a tree to group boxes and controls inside a
 * scroll area. The fixture builds five groups of fixed-height lines, with one line per group
 * hidden, and registers a node for each group plus a sub-node for one hidden line. Clicking a node
 * expands its group if needed through the fixture's callback, which records the group. It then
 * scrolls the target to the top of the viewport. Scrolling the area selects the matching node,
 * wheel events are handled by the navigator, and the static NodeCaption derives a node's text from
 * a widget.
 */
#include "support/Printers.h"

#include "editing/base/ScrollNavigator.h"
#include "framework/edit/ControlGroupManager.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// A fixed line height makes every group's height known, so scroll positions in the tests do not
// depend on control size hints.
constexpr int kLineHeight = 40;

// An editor's data area of five groups of three lines (an edit, a combo, an edit), the last line
// of each group collapsed until its group is expanded, with a node per group and one for the
// collapsed line of the third group; 300 pixels of the area show.
class ScrollNavigatorTest : public ::testing::Test {
protected:
    // The content is filled before setWidget, and the navigator is made once the area holds it.
    // Nodes are added only after the navigator exists.
    ScrollNavigatorTest() {
        auto* layout = new QHBoxLayout(&editor);
        tree = new QTreeWidget(&editor);
        area = new QScrollArea(&editor);
        layout->addWidget(tree);
        layout->addWidget(area);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setSpacing(0);
        column->setContentsMargins(0, 0, 0, 0);
        for (int g = 0; g < 5; ++g) {
            auto* box = new QGroupBox(QStringLiteral("Группа %1").arg(g + 1), content);
            auto* lines = new QVBoxLayout(box);
            for (int l = 0; l < 3; ++l) {
                QWidget* control = l == 1 ? static_cast<QWidget*>(new QComboBox(box)) : new QLineEdit(box);
                if (auto* combo = qobject_cast<QComboBox*>(control))
                    combo->addItems(
                        {QStringLiteral("Кирпич"), QStringLiteral("Панель"), QStringLiteral("Монолит")});
                control->setFixedHeight(kLineHeight);
                lines->addWidget(control);
                controls << control;
            }
            // Hides each group's third line; only the expand callback shows it again.
            controls.last()->setVisible(false);
            column->addWidget(box);
            boxes << box;
        }
        // The stretch keeps the groups at their natural heights, packed at the top of the content.
        column->addStretch();
        area->setWidget(content);
        area->setWidgetResizable(true);
        navigator = new TScrollNavigator(
            tree,
            [this](QWidget* box) {
                expanded << box;
                box->findChildren<QLineEdit*>().last()->setVisible(true);
            },
            &editor, area);
        for (QGroupBox* box : boxes)
            nodes << navigator->AddGroup(box);
        // A sub-node for the hidden field Control(2, 2), placed under the third group's node.
        hiddenNode = navigator->AddSubGroup(nodes[2], Control(2, 2));
        editor.resize(600, 300);
        editor.show();
        editor.activateWindow();
        // Flushes pending layout requests so that the geometry read by Top() and mapTo() is final
        // before any test runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    // Controls are stored group by group, three per group; for example, Control(2, 2) is entry
    // 2*3+2 = 8.
    QWidget* Control(int group, int line) const { return controls[group * 3 + line]; }
    // A widget's y in viewport coordinates; 0 means its top is at the top of the visible area.
    int Top(const QWidget* w) const { return w->mapTo(area->viewport(), QPoint(0, 0)).y(); }
    QScrollBar* Bar() const { return area->verticalScrollBar(); }
    // Sends a synthetic vertical wheel event at point (5, 5) of the given widget, with no buttons
    // or modifiers and a delta in eighths of a degree (120 per notch).
    void Wheel(QWidget* over, int delta) {
        const QPoint local(5, 5);
        QWheelEvent event(local, over->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &event);
    }

    QWidget editor;
    QTreeWidget* tree;
    QScrollArea* area;
    TScrollNavigator* navigator;
    QList<QGroupBox*> boxes;
    QList<QWidget*> controls;
    QList<QTreeWidgetItem*> nodes;
    QTreeWidgetItem* hiddenNode;
    QList<QWidget*> expanded;
};

} // namespace

TEST_F(ScrollNavigatorTest, ClickingTheNodeOfAHiddenFieldExpandsItsGroupAndBringsTheFieldToTheTop) {
    QWidget* field = Control(2, 2);
    ASSERT_TRUE(field->isHidden());
    navigator->NavigatorClick(hiddenNode);
    EXPECT_EQ(expanded, QList<QWidget*>{boxes[2]});
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(Top(field), 0);
    // The scroll it made selected nothing.
    EXPECT_EQ(tree->currentItem(), nullptr);

    // A shown group is only scrolled to.
    navigator->NavigatorClick(nodes[1]);
    // Clicking the node of a group that is already shown must not call the expand callback a
    // second time.
    EXPECT_EQ(expanded.size(), 1);
    EXPECT_EQ(Top(boxes[1]), 0);
}

TEST_F(ScrollNavigatorTest, ScrollingSelectsTheLastNodeNearTheTopWithoutScrollingBack) {
    const int start = boxes[1]->mapTo(area->widget(), QPoint(0, 0)).y();
    // The second group's top 20 pixels below the area's top: still its predecessor's place ...
    Bar()->setValue(start - 20);
    EXPECT_EQ(tree->currentItem(), nodes[1]);
    // Selecting the node must not move the scroll bar back to align the group.
    EXPECT_EQ(Bar()->value(), start - 20);
    // ... 29 below selects it too, 30 below leaves the first group's node.
    Bar()->setValue(start - 30);
    EXPECT_EQ(tree->currentItem(), nodes[0]);
    Bar()->setValue(start - 29);
    EXPECT_EQ(tree->currentItem(), nodes[1]);
    EXPECT_EQ(Bar()->value(), start - 29);
}

TEST_F(ScrollNavigatorTest, AWheelNotchScrollsHalfItsDeltaExceptOverTheActiveControlOrAnOpenList) {
    auto* activeEdit = qobject_cast<QLineEdit*>(Control(1, 0));
    auto* combo = qobject_cast<QComboBox*>(Control(1, 1));
    // Each case names the focused control, the widget under the wheel, whether the combo's list is
    // open, the wheel delta and the expected scroll movement.
    struct Case {
        const char* name;
        QWidget* active;
        QWidget* over;
        bool dropDown;
        int delta;
        int moved;
    };
    const Case cases[] = {
        {"one notch down over an edit", activeEdit, Control(0, 0), false, -120, 60},
        {"one notch up over a combo that is not edited", activeEdit, combo, false, 120, -60},
        {"over a group box", activeEdit, boxes[1], false, -120, 60},
        {"over the edited control", activeEdit, activeEdit, false, -120, 0},
        {"over the edited combo", combo, combo, false, -120, 0},
        {"while the edited combo's list is open", combo, combo, true, -120, 0},
    };
    for (const Case& c : cases) {
        // Each case starts at the same scroll value, with room to move both ways, so the movement
        // is read against 100.
        Bar()->setValue(100);
        c.active->setFocus();
        if (c.dropDown)
            combo->showPopup();
        // When the wheel over a combo without focus scrolls the area, the combo's current item
        // must stay as it was.
        const int index = combo->currentIndex();
        Wheel(c.over, c.delta);
        EXPECT_EQ(Bar()->value() - 100, c.moved) << c.name;
        if (c.over == combo && c.moved != 0)
            EXPECT_EQ(combo->currentIndex(), index) << c.name;
        // Closes the list so that the next case starts with it closed.
        if (c.dropDown)
            combo->hidePopup();
    }
}

// A group box without a title takes the header button's text over a label's text, and a label's
// text otherwise; a line edit has no caption, whatever it contains.
TEST(NodeCaptionTest, NamesLabelsButtonsAndBoxesByTheirCaptions) {
    QWidget form;
    auto* label = new QLabel(QStringLiteral("Санузел"), &form);
    auto* radio = new QRadioButton(QStringLiteral("Раздельный"), &form);
    auto* titled = new QGroupBox(QStringLiteral("Цена"), &form);
    auto* headed = new QGroupBox(&form);
    // The header button is found again through findChild to set its text, so it is the group's
    // only THeaderButton.
    new THeaderButton(headed);
    headed->findChild<THeaderButton*>()->setText(QStringLiteral("Опции"));
    new QLabel(QStringLiteral("Скрыть"), headed);
    auto* untitled = new QGroupBox(&form);
    new QLabel(QStringLiteral("Заголовок"), untitled);
    auto* edit = new QLineEdit(QStringLiteral("текст"), &form);
    const QList<std::pair<QWidget*, QString>> cases = {
        {label, "Санузел"}, {radio, "Раздельный"},   {titled, "Цена"},
        {headed, "Опции"},  {untitled, "Заголовок"}, {edit, ""},
    };
    for (const auto& [control, caption] : cases)
        EXPECT_EQ(TScrollNavigator::NodeCaption(control), caption) << control->metaObject()->className();
}
