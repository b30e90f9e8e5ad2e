/*
 * Checks the toolbar and menu helpers and the message row colours. AddToolbarItem and
 * AddToolbarSubmenu place actions at an index or at the end, and can attach a handler, an image
 * index and button sizes. ScaleToolbarItems rescales those sizes, and AddPopupMenuItem builds a
 * menu action or reuses a given one. GetMessageRowColors picks a row's font colour, background and
 * strike-out from its state and the ids of its author, addressee and current user.
 */
#include "support/Printers.h"

#include "framework/list/ToolbarItems.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QFont>
#include <QMenu>
#include <QPalette>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Turns a widget's actions into their texts in order, with a dash for each separator, so a whole
// layout compares as one string list.
QStringList actionCaptions(const QWidget& w) {
    QStringList r;
    for (const QAction* a : w.actions())
        r << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return r;
}

TEST(ToolbarItemsTest, ItemsGoToTheirIndexOrTheEndAndRunTheirHandler) {
    QToolBar bar;
    int runs = 0;
    AddToolbarItem(&bar, -1, QStringLiteral("B"), 1, [&] { ++runs; });
    AddToolbarItem(&bar, 0, QStringLiteral("A"), 2, {}, 30, 90);
    AddToolbarItem(&bar, 7, QStringLiteral("C"), 3, {});
    QAction* sub = AddToolbarSubmenu(&bar, 1, QStringLiteral("S"), 10, {});
    // Traced: B goes to the end, then A at index 0 gives A, B. C's index 7 is past the end, so it
    // is appended (A, B, C). S at 1 lands between A and B.
    EXPECT_EQ(actionCaptions(bar), (QStringList{"A", "S", "B", "C"}));
    // Index 2 is B, the only item given a handler.
    bar.actions().at(2)->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(bar.actions().at(0)->property("ImageIndex").toInt(), 2);

    // The submenu's button opens its menu at once: it has no command of its own.
    ASSERT_NE(sub->menu(), nullptr);
    auto* subButton = qobject_cast<QToolButton*>(bar.widgetForAction(sub));
    ASSERT_NE(subButton, nullptr);
    EXPECT_EQ(subButton->popupMode(), QToolButton::InstantPopup);

    // The 30 and 90 passed for A set its button's minimum height and maximum width.
    QWidget* a = bar.widgetForAction(bar.actions().at(0));
    EXPECT_EQ(a->minimumHeight(), 30);
    EXPECT_EQ(a->maximumWidth(), 90);
    // A factor of 1.5 turns 30 into 45 and 90 into 135, and the width ends up fixed, with minimum
    // equal to maximum.
    ScaleToolbarItems(&bar, 1.5);
    EXPECT_EQ(a->minimumHeight(), 45);
    EXPECT_EQ(a->maximumWidth(), 135);
    EXPECT_EQ(a->minimumWidth(), 135);

    // A parent that holds no items gets none.
    QWidget plain;
    // The action is still made and parented, so the caller gets a usable pointer even though
    // nothing shows it.
    QAction* loose = AddToolbarItem(&plain, -1, QStringLiteral("X"), 0, {});
    EXPECT_TRUE(plain.actions().isEmpty());
    EXPECT_EQ(loose->parent(), &plain);

    QMenu menu;
    QAction* shared = bar.actions().at(3);
    AddPopupMenuItem(&menu, -1, nullptr, QStringLiteral("Second"), 5, {});
    // Passing an existing action inserts that same action at index 0 and returns it, keeping its
    // caption C rather than the empty text.
    EXPECT_EQ(AddPopupMenuItem(&menu, 0, shared, QString(), 0, {}), shared);
    EXPECT_EQ(actionCaptions(menu), (QStringList{"C", "Second"}));
}

TEST(ToolbarItemsTest, MessageRowColours) {
    const QPalette p = QApplication::palette();
    // The packed integer is split with its low byte as red, the next as green and the top byte as
    // blue.
    const QColor silver(12632256 & 0xFF, (12632256 >> 8) & 0xFF, 12632256 >> 16);
    const QColor grey(0x80, 0x80, 0x80);
    struct Case {
        const char* name;
        bool selected, viewed, processed;
        int author, addressee; // the current user is 7
        QColor font, background;
        bool struck;
    } cases[] = {
        {"unread to me", false, false, false, 3, 7, p.color(QPalette::Text), p.color(QPalette::Base), false},
        {"viewed", false, true, false, 3, 7, p.color(QPalette::Text), silver, false},
        {"between others", false, false, false, 3, 4, grey, p.color(QPalette::Base), false},
        {"to its own author", false, false, false, 4, 4, p.color(QPalette::Text), p.color(QPalette::Base), false},
        {"to nobody", false, false, true, 3, 0, p.color(QPalette::Text), p.color(QPalette::Base), true},
        {"selected", true, true, true, 3, 4, p.color(QPalette::HighlightedText), p.color(QPalette::Highlight), true},
    };
    for (const Case& c : cases) {
        QColor font, background;
        QFont style;
        // The current user is passed as 7 to match the ids in the table, so the author and
        // addressee columns decide each case.
        GetMessageRowColors(c.selected, c.viewed, c.processed, 7, c.author, c.addressee, font, background, style);
        EXPECT_EQ(font, c.font) << c.name;
        EXPECT_EQ(background, c.background) << c.name;
        EXPECT_EQ(style.strikeOut(), c.struck) << c.name;
    }
}

} // namespace
