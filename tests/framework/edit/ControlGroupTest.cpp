/*
 * Tests TControlGroupManager, which sorts the controls added to a TEditFieldsList into groups.
 * Each group is a top panel inside the scroll area, and each line panel under it is a subgroup.
 * makeGroup builds that widget shape with fixed sizes, so expected heights follow by arithmetic
 * from kLine, kHeader and the panel's extra 8 pixels. The fixture links the list to the manager
 * before any Add, because Add files each control into a group. Given collapse images, the manager
 * gives each group a header button whose presses reach the fixture's handler. Tests apply
 * UpdateGroupVisibility and then Update, and check hidden lines, heights, highlighting and
 * tab-order arranging.
 */
#include "support/Printers.h"

#include "framework/edit/ControlGroupManager.h"
#include "framework/edit/EditField.h"
#include "platform/Exceptions.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

// Height of every line panel and of every edit in it.
constexpr int kLine = 25;
constexpr int kHeader = 30; // the box beyond its lines

// A group panel in the scroll box: a group box holding a content panel with one line panel
// per entry of lines, each line holding that many edits.
struct GroupPanel {
    TPanel* panel;
    QGroupBox* box;
    TPanel* content;
    QList<TPanel*> lines;
    QList<QList<QLineEdit*>> edits;
};

// Traced for two lines: the panel is 30 + 50 + 8 = 88 high, the box 80, and the content starts at
// y 24 with a height of 50.
GroupPanel makeGroup(QWidget* scrollBox, int tabOrder, const QString& title, const QList<int>& lines) {
    const int n = int(lines.size());
    GroupPanel g;
    g.panel = new TPanel(scrollBox);
    g.panel->SetTabOrder(tabOrder);
    g.panel->setGeometry(0, 0, 400, kHeader + n * kLine + 8);
    g.box = new QGroupBox(title, g.panel);
    g.box->setGeometry(0, 0, 400, kHeader + n * kLine);
    g.content = new TPanel(g.box, TPanel::TAlign::None);
    g.content->setGeometry(2, 24, 396, n * kLine);
    for (int i = 0; i < n; ++i) {
        auto* line = new TPanel(g.content);
        line->SetTabOrder(i);
        line->setGeometry(0, i * kLine, 396, kLine);
        QList<QLineEdit*> edits;
        for (int k = 0; k < lines[i]; ++k) {
            auto* edit = new QLineEdit(line);
            // Names run ed<title>_<line>_<position>, so the first edit of a group titled A is
            // edA_0_0.
            edit->setObjectName(QStringLiteral("ed%1_%2_%3").arg(title).arg(i).arg(k));
            edit->setGeometry(k * 100, 0, 90, kLine);
            edits << edit;
        }
        g.lines << line;
        g.edits << edits;
    }
    return g;
}

class ControlGroupTest : public ::testing::Test {
protected:
    ControlGroupTest() {
        content = new QWidget;
        content->resize(400, 1000);
        area.setWidget(content);
        // Set in the constructor, so every Add in the tests goes through this manager.
        list.GroupManager = &manager;
    }

    TGroup* groupOf(const GroupPanel& g) { return manager.FindGroupByBox(g.box); }

    QScrollArea area;
    QWidget* content;
    QList<QToolButton*> pressed;
    // Each header button press is recorded in pressed.
    TControlGroupManager manager{CollapseImages(), [this](QToolButton* b) { pressed << b; }, &area};
    TEditFieldsList list{nullptr};
};

TEST_F(ControlGroupTest, CollapsedGroupWithNoLineLeftKeepsItsHeaderOnly) {
    const GroupPanel g = makeGroup(content, 0, QStringLiteral("Опции"), {1, 1});
    list.Add(g.edits[0][0], QStringLiteral("A"));
    list.Add(g.edits[1][0], QStringLiteral("B"));
    TGroup* group = groupOf(g);
    // With a header, the title moves from the group box to the header button, and the header
    // height equals kHeader.
    ASSERT_TRUE(group->HasHeader());
    EXPECT_EQ(group->HeaderButton->text(), QStringLiteral("Опции"));
    EXPECT_EQ(g.box->title(), QString());
    EXPECT_EQ(group->StateLabel->text(), QStringLiteral("Скрыть"));
    EXPECT_EQ(group->HeaderHeight, kHeader);

    // Collapsed with no value in any line, both lines hide. The box shrinks to the header button's
    // height, and the panel stays 8 taller and visible.
    group->SetCollapsed(true);
    list.UpdateGroupVisibility(group, true, false);
    group->Update();
    EXPECT_TRUE(g.lines[0]->isHidden());
    EXPECT_TRUE(g.lines[1]->isHidden());
    EXPECT_EQ(g.box->height(), group->HeaderButton->height());
    EXPECT_EQ(g.panel->height(), g.box->height() + 8);
    EXPECT_FALSE(g.panel->isHidden());
    EXPECT_EQ(group->StateLabel->text(), QStringLiteral("Раскрыть"));

    // Expanding lays the lines out again at 25-pixel steps: the box is 2 × 25 + 30 = 80 and the
    // panel 88.
    group->SetCollapsed(false);
    list.UpdateGroupVisibility(group, true, false);
    group->Update();
    EXPECT_FALSE(g.lines[1]->isHidden());
    EXPECT_EQ(g.lines[1]->y(), kLine);
    EXPECT_EQ(g.box->height(), 2 * kLine + kHeader);
    EXPECT_EQ(g.panel->height(), 2 * kLine + kHeader + 8);

    // The header button's handler finds its group through the box.
    group->HeaderButton->click();
    ASSERT_EQ(pressed.size(), 1);
    // The handler receives only the button. Climbing to its group box and looking the box up finds
    // the group.
    QGroupBox* box = FindParentOfClass<QGroupBox>(pressed[0]);
    EXPECT_EQ(box, g.box);
    EXPECT_EQ(manager.FindGroupByBox(box), group);
}

TEST_F(ControlGroupTest, GroupWithoutHeaderWhoseLinesAreHiddenVanishes) {
    // Without images or handler, the manager builds groups with no header, and the box keeps its
    // title.
    TControlGroupManager plain({}, {}, &area);
    list.GroupManager = &plain;
    const GroupPanel g = makeGroup(content, 0, QStringLiteral("Цена"), {1});
    list.Add(g.edits[0][0], QStringLiteral("A"));
    TGroup* group = plain.FindGroupByBox(g.box);
    EXPECT_FALSE(group->HasHeader());
    EXPECT_EQ(g.box->title(), QStringLiteral("Цена"));

    // A headerless group whose only line is hidden hides its whole panel. Shown again, its box is
    // 25 + 30 = 55.
    list.UpdateGroupVisibility(group, true, false);
    group->Update();
    EXPECT_TRUE(g.panel->isHidden());

    list.UpdateGroupVisibility(group, false, false);
    group->Update();
    EXPECT_FALSE(g.panel->isHidden());
    EXPECT_EQ(g.box->height(), kLine + kHeader);
}

TEST_F(ControlGroupTest, CollapsedGroupKeepsLinesThatHoldValuesAndMarksThem) {
    const GroupPanel g = makeGroup(content, 0, QStringLiteral("Дом"), {2, 1, 1});
    list.Add(g.edits[0][0], QStringLiteral("FILLED"));
    list.Add(g.edits[0][1], QStringLiteral("EMPTY"));
    list.Add(g.edits[1][0], QStringLiteral("OTHER"));
    list.Add(g.edits[2][0], QStringLiteral("ALWAYS"), QString(), {}, true);
    TGroup* group = groupOf(g);
    ASSERT_EQ(group->SubGroups.size(), 3u);
    EXPECT_EQ(group->SubGroups[0]->Count(), 2);
    g.edits[0][0]->setText(QStringLiteral("1"));

    group->SetCollapsed(true);
    list.UpdateGroupVisibility(group, true, true);
    group->Update();
    EXPECT_FALSE(g.lines[0]->isHidden());
    EXPECT_TRUE(g.lines[1]->isHidden());
    EXPECT_FALSE(g.lines[2]->isHidden());
    EXPECT_EQ(g.lines[2]->y(), kLine);
    EXPECT_EQ(g.box->height(), 2 * kLine + kHeader);

    const QColor window = QApplication::palette().color(QPalette::Base);
    // The marked line's panel turns yellow and both its edits turn red, even the empty one. The
    // ALWAYS line keeps the default colours.
    EXPECT_EQ(g.lines[0]->palette().color(QPalette::Window), QColor(Qt::yellow));
    EXPECT_EQ(g.edits[0][0]->palette().color(QPalette::Base), QColor(Qt::red));
    EXPECT_EQ(g.edits[0][1]->palette().color(QPalette::Base), QColor(Qt::red));
    EXPECT_EQ(g.lines[2]->palette().color(QPalette::Window), window);
    EXPECT_EQ(g.edits[2][0]->palette().color(QPalette::Base), window);

    // A line hidden on purpose stays hidden though it holds a value.
    list.FindByField(QStringLiteral("FILLED"))->ApplySubGroupVisibility(true, true);
    EXPECT_TRUE(g.lines[0]->isHidden());
    list.UpdateGroupVisibility(group, true, false);
    group->Update();
    EXPECT_TRUE(g.lines[0]->isHidden());
    EXPECT_EQ(g.box->height(), kLine + kHeader);
}

TEST_F(ControlGroupTest, ArrangeOrdersGroupsAndLinesByTabOrder) {
    // B is created first with tab order 2. Its lines end up with tab orders 5 and 1, so arranging
    // must reverse both the groups and B's lines.
    const GroupPanel b = makeGroup(content, 2, QStringLiteral("B"), {1, 1});
    const GroupPanel a = makeGroup(content, 1, QStringLiteral("A"), {1});
    b.lines[0]->SetTabOrder(5);
    list.Add(b.edits[0][0], QStringLiteral("B0"));
    list.Add(b.edits[1][0], QStringLiteral("B1"));
    list.Add(a.edits[0][0], QStringLiteral("A0"));
    // A control straight on a top panel of the scroll box: that panel is group and line.
    auto* single = new TPanel(content);
    single->SetTabOrder(0);
    auto* edSingle = new QLineEdit(single);
    list.Add(edSingle, QStringLiteral("S"));
    // Before Arrange, groups follow the order of Add calls: B, A, then the single panel.
    ASSERT_EQ(manager.Groups.size(), 3u);
    EXPECT_EQ(manager.Groups[2]->Panel, single);
    EXPECT_EQ(manager.Groups[2]->SubGroups[0]->Panel, single);

    // Groups are sorted by their panel's tab order 0, 1, 2, and B's lines by tab order 1, then 5.
    manager.Arrange();
    EXPECT_EQ(manager.Groups[0]->Panel, single);
    EXPECT_EQ(manager.Groups[1]->Panel, a.panel);
    EXPECT_EQ(manager.Groups[2]->Panel, b.panel);
    const TGroup* gb = manager.Groups[2].get();
    EXPECT_EQ(gb->SubGroups[0]->Panel, b.lines[1]);
    EXPECT_EQ(gb->SubGroups[1]->Panel, b.lines[0]);
}

TEST_F(ControlGroupTest, ControlsOutsideTheGroupsAreRefused) {
    QWidget window;
    // This control has no group panel in the scroll area, so Add throws EInvalidCast naming its
    // object name. An unknown box makes FindGroupByBox throw EListError.
    auto* lost = new QLineEdit(&window);
    lost->setObjectName(QStringLiteral("edLost"));
    try {
        list.Add(lost, QStringLiteral("LOST"));
        FAIL() << "no error";
    } catch (const EInvalidCast& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не определена группа элемента управления 'edLost'"));
    }
    QGroupBox other;
    EXPECT_THROW(manager.FindGroupByBox(&other), EListError);
}

TEST_F(ControlGroupTest, MemoGrowsWithItsTextAndTakesItsLineAlong) {
    // The second line gets no edit. It is enlarged to 50 for a memo, so the content is 75 high and
    // the box 105.
    GroupPanel g = makeGroup(content, 0, QStringLiteral("Описание"), {1, 0});
    g.lines[1]->resize(396, 50);
    g.content->resize(396, kLine + 50);
    g.box->resize(400, kLine + 50 + kHeader);
    auto* memo = new QPlainTextEdit(g.lines[1]);
    memo->setGeometry(0, 5, 300, 40);
    auto* fixed = new QPlainTextEdit(g.lines[0]);
    fixed->setGeometry(0, 0, 300, kLine);
    // NOTE passes 40 and 120, which the test shows as the memo's empty height and its cap for long
    // text. FIXED passes 0 and 0 and never resizes.
    list.AddMemo(memo, QStringLiteral("NOTE"), QString(), false, 0, false, 40, 120);
    list.AddMemo(fixed, QStringLiteral("FIXED"), QString(), false, 0, false, 0, 0);
    const QString longText = QStringList(30, QStringLiteral("строка")).join(u'\n');

    list.FindByField(QStringLiteral("FIXED"))->SetValue(longText);
    EXPECT_EQ(fixed->height(), kLine);

    // The memo grows by 120 - 40 = 80. Its line goes from 50 to 130, and the box to 25 + 130 + 30
    // = 185.
    list.FindByField(QStringLiteral("NOTE"))->SetValue(longText);
    EXPECT_EQ(memo->height(), 120);
    EXPECT_EQ(g.lines[1]->height(), 50 + 80);
    EXPECT_EQ(g.box->height(), kLine + 130 + kHeader);

    // Emptying the text shrinks the memo and its line back to their starting heights.
    list.FindByField(QStringLiteral("NOTE"))->SetValue(QString());
    EXPECT_EQ(memo->height(), 40);
    EXPECT_EQ(g.lines[1]->height(), 50);
}

} // namespace
