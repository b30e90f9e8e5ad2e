// The in-place cell editor driven by key events over a real tree view: what each key stores,
// cancels or moves, and where the control sits in its cell.
#include "support/Printers.h"

#include "framework/celleditor/VTEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Column 0 a line, 1 a memo, 2 a list of ids 0, 5, 7, 3 a list of ids 5, 7 (no item for 0).
class Delegate : public TVTEditorDelegate {
public:
    using TVTEditorDelegate::TVTEditorDelegate;
    // Copied onto each editor when CreateCellEditor runs, so a value set after an editor is open
    // does not reach that editor.
    int Margin = 0;

protected:
    // Columns 0 and 1 pass the column number itself as the editor kind. Columns 2 and 3 build a
    // list whose ids and captions are appended in step, so id 5 pairs with the first caption after
    // any "-". Only column 2 gets the leading id 0 with "-".
    std::unique_ptr<TVTCustomEditor> CreateCellEditor(const QModelIndex& index) const override {
        // The edit-role text is the editor's starting value. For the list columns it is an id
        // written as text, such as "5", or text that is no number at all.
        const QString text = index.data(Qt::EditRole).toString();
        std::unique_ptr<TVTCustomEditor> editor;
        if (index.column() < 2) {
            editor = std::make_unique<TVTCustomEditor>(index.column(), text);
        } else {
            TIdList ids;
            QStringList texts;
            if (index.column() == 2) {
                ids.Add(0);
                texts << QStringLiteral("-");
            }
            ids.Add(5);
            ids.Add(7);
            texts << QStringLiteral("Пять") << QStringLiteral("Семь");
            editor = std::make_unique<TVTCustomEditor>(TVTCustomEditor::ekList, text, &ids, texts);
        }
        editor->Margin = Margin;
        return editor;
    }
};

class TreeView : public QTreeView {
public:
    // Exposes the protected state() so a test can tell whether the editor is still open after a
    // key.
    bool editing() const { return state() == EditingState; }
};

// One fixture per case: three identical rows, with the view showing them through the Delegate.
// Members are built in declaration order, so the view exists before the delegate is given its
// address.
struct Grid {
    Grid() {
        for (int row = 0; row < 3; ++row)
            model.appendRow({new QStandardItem(QStringLiteral("строка")),
                             new QStandardItem(QStringLiteral("a")), new QStandardItem(QStringLiteral("5")),
                             new QStandardItem(QStringLiteral("7"))});
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        // Without triggers, an editor opens only through the explicit view.edit call in edit().
        // Stray clicks or keys from a test never open one on their own.
        view.setEditTriggers(QAbstractItemView::NoEditTriggers);
        view.resize(600, 300);
        view.show();
        // Makes the view the active window with focus, so simulated keys on the editor are
        // delivered as real key presses would be.
        QApplication::setActiveWindow(&view);
        view.setFocus();
    }

    // Starts editing the cell of row 0 and returns its control.
    QWidget* edit(int column, const QString& text = {}) {
        const QModelIndex index = model.index(0, column);
        // A null text, the default {}, keeps the cell's own value. Any non-null text, even an
        // empty one, overwrites the cell first.
        if (!text.isNull())
            model.setData(index, text);
        view.setCurrentIndex(index);
        view.edit(index);
        // Lets the editor finish opening before it is looked up. indexWidget returns null if no
        // editor opened, which the tests assert against.
        QApplication::processEvents();
        return view.indexWidget(index);
    }
    bool editing() const { return view.editing(); }
    QString cell(int row, int column) const { return model.index(row, column).data().toString(); }

    QStandardItemModel model;
    TreeView view;
    Delegate delegate{&view};
};

TEST(VTEditorTest, KeysStoreCancelAndMove) {
    const struct {
        const char* name;
        int column;
        const char* typed; // typed into the control first
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* stored; // the cell afterwards
        bool stillEditing;
        int currentRow; // afterwards
    } cases[] = {
        {"Enter stores the line", 0, "x", Qt::Key_Return, Qt::NoModifier, "строкаx", false, 0},
        {"Escape cancels", 0, "x", Qt::Key_Escape, Qt::NoModifier, "строка", false, 0},
        {"Down stores and moves on", 0, "x", Qt::Key_Down, Qt::NoModifier, "строкаx", false, 1},
        {"Enter in the memo is a new line", 1, "b", Qt::Key_Return, Qt::NoModifier, "a", true, 0},
        {"Ctrl+Enter stores the memo", 1, "b", Qt::Key_Return, Qt::ControlModifier, "ab", false, 0},
        {"Enter stores the chosen id", 2, "", Qt::Key_Return, Qt::NoModifier, "5", false, 0},
        {"Down in a closed list moves on", 2, "", Qt::Key_Down, Qt::NoModifier, "5", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Grid per case, so no edit, stored value or current row carries over between
        // cases.
        Grid grid;
        QWidget* control = grid.edit(c.column);
        ASSERT_NE(control, nullptr);
        // List editors drop down on opening. Closing the popup first means keys go to the closed
        // list, where Down leaves the cell instead of moving through the items.
        if (auto* list = qobject_cast<QComboBox*>(control))
            list->hidePopup();
        if (*c.typed) {
            // End puts the caret after the current text. Typing "x" then turns "строка" into
            // "строкаx" for the line, and "b" turns the memo's "a" into "ab".
            QTest::keyClick(control, Qt::Key_End);
            QTest::keyClicks(control, QString::fromUtf8(c.typed));
        }
        QTest::keyClick(control, c.key, c.modifiers);
        // Lets any queued commit, close or move run before the cell, the editing state and the
        // current row are checked.
        QApplication::processEvents();
        EXPECT_EQ(grid.cell(0, c.column), QString::fromUtf8(c.stored));
        EXPECT_EQ(grid.editing(), c.stillEditing);
        EXPECT_EQ(grid.view.currentIndex().row(), c.currentRow);
    }
}

TEST(VTEditorTest, AnOpenListKeepsUpAndDown) {
    Grid grid;
    auto* list = qobject_cast<QComboBox*>(grid.edit(2));
    ASSERT_NE(list, nullptr);
    // The extra pass gives the popup time to show. No test code has opened it, so the assertion
    // proves the editor opens it itself.
    QApplication::processEvents();
    ASSERT_TRUE(list->view()->isVisible()) << "the list drops down at once";
    QTest::keyClick(list, Qt::Key_Down);
    QApplication::processEvents();
    // With the popup open, Down stays inside the list: row 0 stays current and the editor stays
    // open, unlike the closed-list case above.
    EXPECT_EQ(grid.view.currentIndex().row(), 0);
    EXPECT_TRUE(grid.editing());
}

TEST(VTEditorTest, ListTextThatIsNoNumber) {
    // With an item of id 0 that item is chosen; without one nothing is, and ending stores "0".
    for (int column : {2, 3}) {
        Grid grid;
        auto* list = qobject_cast<QComboBox*>(grid.edit(column, QStringLiteral("нет")));
        ASSERT_NE(list, nullptr);
        list->hidePopup();
        EXPECT_EQ(list->currentIndex(), column == 2 ? 0 : -1);
        QTest::keyClick(list, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(grid.cell(0, column), QStringLiteral("0"));
    }
}

TEST(VTEditorTest, MarginNarrowsTheControl) {
    Grid grid;
    // Set before edit(), because the margin is only read when the editor is created.
    grid.delegate.Margin = 3;
    QWidget* control = grid.edit(0);
    ASSERT_NE(control, nullptr);
    // With a margin of 3, the control loses 3 pixels on each side. A 100-pixel section would give
    // a 94-pixel control starting 3 pixels into the section.
    EXPECT_EQ(control->width(), grid.view.header()->sectionSize(0) - 6);
    EXPECT_EQ(control->x(), grid.view.header()->sectionViewportPosition(0) + 3);
}

} // namespace
