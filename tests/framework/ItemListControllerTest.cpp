/*
 * Runs a links controller over a table in a temporary database and a real QTreeView. The tests
 * check loading, showing items as a tree or a flat list, adding, editing, deleting, opening links,
 * sorting, keyboard search and the viewer's hooks. ScriptedEditor stands in for the dialog,
 * LinksController wires the test's fields, a counting provider, that editor and a tree viewer into
 * the controller, and UrlCatcher records the links that reach the desktop. Each test inserts rows
 * and then calls Start, which builds the controller, attaches a model tester, and loads and shows
 * the rows.
 */
#include "ItemListFixture.h"
#include "support/Printers.h"

#include "framework/itemlist/ItemListController.h"
#include "framework/itemlist/ItemListProvider.h"
#include "framework/itemlist/ItemListTreeViewer.h"
#include "platform/MessageBox.h"

#include <QAbstractItemModelTester>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using namespace itemlisttest;

// Stands in for the dialog: answers as told and may change the item as a user would.
class ScriptedEditor : public TekItemEditorInt {
public:
    // What Edit returns: true plays a confirmed dialog, false a cancelled one.
    bool answer = true;
    // Applied to the item before answering. Tests also call SetChanged, so the controller sees a
    // modification.
    std::function<void(TekItemInt&)> change;
    int calls = 0;

    TekItemFieldInt* GetField(int) const override { return nullptr; }
    TekItemValueInt* GetValue(int) const override { return nullptr; }
    // Of the accessors, only GetItem reports anything: the item last passed to Edit.
    TekItemInt* GetItem() const override { return m_item; }
    int Count() const override { return 0; }
    bool Edit(TekItemFieldListInt&, TekItemInt& item) override {
        ++calls;
        m_item = &item;
        if (change)
            change(item);
        return answer;
    }

private:
    TekItemInt* m_item = nullptr;
};

// The kind of controller the program's windows derive: a tree of links in a table, or a flat
// list of them.
class LinksController : public TekCustomItemListController {
public:
    // Create runs in the constructor body, after both flags are set, where this class's overrides
    // are the ones a virtual call reaches.
    LinksController(QTreeView* grid, fb::Transaction* tr, bool withEditor, bool flat = false)
        : m_withEditor(withEditor), m_flat(flat) {
        Create(grid, tr);
    }

    // Counted by the provider's callbacks: the first callback is the delete, the second the
    // insert, the third the update.
    int updates = 0, inserts = 0, deletes = 0;

    // Both casts hold because CreateEditor and CreateViewer make exactly these types. Editor() is
    // null for a controller built without an editor.
    ScriptedEditor* Editor() const { return static_cast<ScriptedEditor*>(GetEditor()); }
    TDVVSTItemListViewer* Viewer() const { return static_cast<TDVVSTItemListViewer*>(GetViewer()); }

protected:
    std::unique_ptr<TekItemList> CreateItemList() override {
        auto list = std::make_unique<TekItemList>();
        list->IdFieldIndex = fID;
        // A parent index of -1 turns the tree into a flat list.
        list->ParentFieldIndex = m_flat ? -1 : fPARENT_ID;
        return list;
    }
    std::unique_ptr<TekItemFieldList> CreateFieldList() override { return ItemsFields(); }
    std::unique_ptr<TekItemListProviderInt> CreateProvider(fb::Transaction* tr) override {
        return CreateFIBItemListProvider(
            tr, GetFieldList(), GetItemList(), [this](TekItemInt&) { ++deletes; },
            [this](TekItemInt&) { ++inserts; }, [this](TekItemInt&) { ++updates; }, {}, {}, {}, {}, true,
            kDelete, kInsert, kUpdate, kSelect);
    }
    std::unique_ptr<TekItemEditorInt> CreateEditor(QWidget*) override {
        // Without an editor, AddItem and EditItem both fail (see
        // WithoutAnEditorThereIsNoAddAndNoEdit).
        return m_withEditor ? std::make_unique<ScriptedEditor>() : nullptr;
    }
    std::unique_ptr<TekItemListViewerInt> CreateViewer(QWidget* grid) override {
        auto viewer =
            std::make_unique<TDVVSTItemListViewer>(grid, GetItemList(), GetFieldList(), GetEditor(), this);
        viewer->AutoColumns = true;
        return viewer;
    }
    // The link field's text is what OpenItem and an opening activation hand on.
    QString GetOpenText(TekItemInt& item) override { return item.GetValue(fLINK)->GetAsString(); }

private:
    bool m_withEditor;
    bool m_flat;
};

// Where QDesktopServices hands the links in these tests, instead of a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL handed to QDesktopServices for the registered schemes, in arrival order.
    QList<QUrl> urls;
public slots:
    // The handler is registered by the slot name "open", so this must remain a slot with that
    // name.
    void open(const QUrl& url) { urls << url; }
};

class ItemListControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateItemsTable(tdb.db());
        window.resize(600, 400);
        grid = new QTreeView(&window);
        grid->setGeometry(0, 0, 600, 360);
        btAdd = new QPushButton(&window);
        btEdit = new QPushButton(&window);
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r;
            return QMessageBox::Ok;
        });
        // All five schemes are routed here, so any link the controller hands on is recorded rather
        // than opened, the refused ones included.
        for (const char* scheme : {"http", "https", "file", "javascript", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    }
    void TearDown() override {
        SetMessageBoxAnswerer({});
        // Unregistering keeps no handler pointing at catcher after the fixture is gone.
        for (const char* scheme : {"http", "https", "file", "javascript", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    // The tester is made after the controller, so it watches the model that Create installed.
    // Fatal mode stops the test at the first inconsistent model change during Load, Show or later.
    void Start(bool withEditor = true, bool flat = false) {
        c = std::make_unique<LinksController>(grid, &tr, withEditor, flat);
        // Every change of the grid's rows from here on is checked.
        tester = std::make_unique<QAbstractItemModelTester>(
            grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_TRUE(c->Load());
        EXPECT_TRUE(c->Show());
    }

    QAbstractItemModel* model() const { return grid->model(); }
    // The names of the rows under the parent row, in grid order.
    QStringList Names(const QModelIndex& parent = {}) const {
        QStringList names;
        for (int r = 0; r < model()->rowCount(parent); ++r)
            names << model()->index(r, 0, parent).data().toString();
        return names;
    }
    // Finds the first cell whose column-0 text matches exactly, at any depth; an invalid index if
    // none does.
    QModelIndex Row(const QString& name) const {
        const QModelIndexList found = model()->match(model()->index(0, 0), Qt::DisplayRole, name, 1,
                                                     Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? QModelIndex() : found.first();
    }
    // An unknown name sets an invalid current index, which leaves nothing focused.
    void Focus(const QString& name) { grid->setCurrentIndex(Row(name)); }

    // Members initialise in declaration order, so tdb exists before tr is built from it.
    dvtest::TempDatabase tdb;
    fb::Transaction tr{tdb.db()};
    QWidget window;
    QTreeView* grid = nullptr;
    QPushButton* btAdd = nullptr;
    QPushButton* btEdit = nullptr;
    QList<MessageBoxRequest> boxes;
    UrlCatcher catcher;
    // Declared last, c and tester are destroyed first, before catcher and before the window that
    // owns grid.
    std::unique_ptr<LinksController> c;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// In InsertRow the number after the name is the parent id and the last is the row's own id. So
// ребёнок (parent 10) belongs under Альфа (id 10), and сирота points at Гамма (id 13).
TEST_F(ItemListControllerTest, ShowMakesColumnsCellsAndTheTree) {
    InsertRow(tdb.db(), QStringLiteral("Альфа"), 0, QStringLiteral("https://a.example"), 7, 10);
    InsertRow(tdb.db(), QStringLiteral("ребёнок"), 10, {}, 1, 11);
    // Its parent comes later in the list, so it has no row yet: the child goes to the root.
    InsertRow(tdb.db(), QStringLiteral("сирота"), 13, {}, 2, 12);
    InsertRow(tdb.db(), QStringLiteral("Гамма"), 0, {}, 3, 13);
    Start();

    // Roots keep the load order, and the orphan sits among them.
    EXPECT_EQ(Names(), QStringList({"Альфа", "сирота", "Гамма"}));
    EXPECT_EQ(Names(Row(QStringLiteral("Альфа"))), QStringList({"ребёнок"}));

    const struct {
        QString caption;
        int width;
        Qt::Alignment alignment;
    } columns[] = {
        {QStringLiteral("Наименование"), 100, Qt::AlignLeft},
        {QStringLiteral("Ссылка"), 100, Qt::AlignLeft},
        {QStringLiteral("Кол-во"), 40, Qt::AlignRight},
        {QStringLiteral("Цена"), 70, Qt::AlignRight},
    };
    // Text columns are left-aligned and numeric ones right-aligned; captions and widths come from
    // the field list.
    ASSERT_EQ(model()->columnCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(model()->headerData(i, Qt::Horizontal).toString(), columns[i].caption);
        EXPECT_EQ(grid->columnWidth(i), columns[i].width) << i;
        const auto alignment = Qt::Alignment(model()->index(0, i).data(Qt::TextAlignmentRole).toInt());
        EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, columns[i].alignment) << i;
    }
    // An empty cell shows a single blank; numbers as text.
    const QModelIndex gamma = Row(QStringLiteral("Гамма"));
    EXPECT_EQ(gamma.siblingAtColumn(1).data().toString(), QStringLiteral(" "));
    EXPECT_EQ(gamma.siblingAtColumn(2).data().toString(), QStringLiteral("3"));

    const TekVSTItemListViewer* v = c->Viewer();
    // Item 0 is Альфа and item 3 Гамма, in load order. true prefixes each value with its caption,
    // using the given separator; false gives the values alone.
    EXPECT_EQ(v->GetItemText(0, true, QStringLiteral("; ")),
              QStringLiteral("Наименование: Альфа; Ссылка: https://a.example; Кол-во: 7; Цена: 0"));
    EXPECT_EQ(v->GetItemText(3, false, QStringLiteral("|")), QStringLiteral("Гамма|3|0"));

    // Shown again with a column fewer, the grid is made anew.
    c->GetFieldList()->GetField(fLINK)->SetUsage(ekEditorRow);
    c->Show();
    ASSERT_EQ(model()->columnCount(), 3);
    EXPECT_EQ(model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Кол-во"));
    EXPECT_EQ(grid->columnWidth(1), 40);
    EXPECT_EQ(Names(), QStringList({"Альфа", "сирота", "Гамма"}));
}

// A declined Add still calls the editor but adds no item, no row and no insert. A confirmed one
// appends the item, fires the insert callback, gives it an id above 0 and writes it to the table.
TEST_F(ItemListControllerTest, AddWritesAndShowsOnlyWhatTheEditorConfirmed) {
    InsertRow(tdb.db(), QStringLiteral("Альфа"));
    Start();
    ScriptedEditor* editor = c->Editor();
    editor->change = [](TekItemInt& item) {
        item.GetValue(fNAME)->SetAsString(QStringLiteral("Новая"));
        item.SetChanged(true);
    };

    editor->answer = false;
    EXPECT_FALSE(c->AddItem(nullptr));
    EXPECT_EQ(editor->calls, 1);
    EXPECT_EQ(c->GetItemList()->Count(), 1);
    EXPECT_EQ(Names(), QStringList({"Альфа"}));
    EXPECT_EQ(c->inserts, 0);

    editor->answer = true;
    EXPECT_TRUE(c->AddItem(nullptr));
    EXPECT_EQ(Names(), QStringList({"Альфа", "Новая"}));
    EXPECT_EQ(c->inserts, 1);
    const TekItemInt* added = c->GetItemList()->GetItem(1);
    EXPECT_GT(added->GetValue(fID)->GetAsInt64(), 0);
    EXPECT_EQ(CountRows(tdb.db(), QStringLiteral("NAME = 'Новая'")), 1);

    // A child takes its parent's id and shows under it.
    TekItemInt* parent = c->GetItemList()->GetItem(0);
    // An item added under a parent takes the parent's id as PARENT_ID.
    EXPECT_TRUE(c->AddItem(parent));
    EXPECT_EQ(Names(Row(QStringLiteral("Альфа"))), QStringList({"Новая"}));
    EXPECT_EQ(CountRows(tdb.db(), QStringLiteral("PARENT_ID = %1").arg(parent->GetValue(fID)->GetAsInt64())),
              1);
}

// Edit needs a focused item. A confirmed edit with no change writes nothing, and a declined edit
// with a change writes nothing either.
TEST_F(ItemListControllerTest, EditWritesOnlyAChangedItemAndAChangedItemStaysMarked) {
    InsertRow(tdb.db(), QStringLiteral("Альфа"));
    Start();
    ScriptedEditor* editor = c->Editor();
    EXPECT_FALSE(c->EditItem()); // nothing focused
    EXPECT_EQ(editor->calls, 0);

    Focus(QStringLiteral("Альфа"));
    EXPECT_TRUE(c->EditItem());
    EXPECT_EQ(c->updates, 0);

    editor->change = [](TekItemInt& item) {
        item.GetValue(fNAME)->SetAsString(QStringLiteral("Бета"));
        item.SetChanged(true);
    };
    editor->answer = false;
    EXPECT_FALSE(c->EditItem());
    EXPECT_EQ(c->updates, 0);

    editor->answer = true;
    EXPECT_TRUE(c->EditItem());
    EXPECT_EQ(c->updates, 1);
    EXPECT_EQ(Names(), QStringList({"Бета"}));
    EXPECT_EQ(CountRows(tdb.db(), QStringLiteral("NAME = 'Бета'")), 1);

    // Nothing clears the mark: a later edit confirmed without a change writes again.
    editor->change = {};
    EXPECT_TRUE(c->EditItem());
    EXPECT_EQ(c->updates, 2);
}

// Delete needs a focused item. It removes the item from the grid, the item list and the table, and
// fires the delete callback once.
TEST_F(ItemListControllerTest, DeleteRemovesTheFocusedItemEverywhere) {
    InsertRow(tdb.db(), QStringLiteral("Альфа"));
    InsertRow(tdb.db(), QStringLiteral("Бета"));
    Start();
    EXPECT_FALSE(c->DeleteItem());
    Focus(QStringLiteral("Альфа"));
    EXPECT_TRUE(c->DeleteItem());
    EXPECT_EQ(Names(), QStringList({"Бета"}));
    EXPECT_EQ(c->GetItemList()->Count(), 1);
    EXPECT_EQ(CountRows(tdb.db()), 1);
    EXPECT_EQ(c->deletes, 1);
}

TEST_F(ItemListControllerTest, WithoutAnEditorThereIsNoAddAndNoEdit) {
    InsertRow(tdb.db(), QStringLiteral("Альфа"));
    Start(false);
    Focus(QStringLiteral("Альфа"));
    EXPECT_FALSE(c->AddItem(nullptr));
    EXPECT_FALSE(c->EditItem());
    EXPECT_EQ(c->GetItemList()->Count(), 1);
}

// While OpenOnActivate is false, a double click and Return both call the editor. Once it is true,
// Enter and a double click open the link instead, so the editor stays at 2 calls and the URL
// arrives twice.
TEST_F(ItemListControllerTest, EnterAndDoubleClickEditOrOpen) {
    InsertRow(tdb.db(), QStringLiteral("Альфа"), 0, QStringLiteral("https://example.org/a"));
    Start();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint cell = grid->visualRect(Row(QStringLiteral("Альфа"))).center();
    // A person's double click: a click, then the second press.
    auto doubleClick = [&] {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    };

    doubleClick();
    EXPECT_EQ(c->Editor()->calls, 1);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(c->Editor()->calls, 2);
    EXPECT_TRUE(catcher.urls.isEmpty());

    c->Viewer()->OpenOnActivate = true;
    QTest::keyClick(grid, Qt::Key_Enter);
    doubleClick();
    EXPECT_EQ(c->Editor()->calls, 2);
    EXPECT_EQ(catcher.urls, QList<QUrl>({QUrl(QStringLiteral("https://example.org/a")),
                                         QUrl(QStringLiteral("https://example.org/a"))}));
}

TEST_F(ItemListControllerTest, OpenHandsOnlyWebPagesToTheDesktop) {
    const struct {
        QString text;
        bool opens;
    } rows[] = {
        {QStringLiteral("https://example.org/a"), true},
        {QStringLiteral("http://example.org/b?q=1"), true},
        {QStringLiteral("example.org"), true},
        {QStringLiteral("file:///bin/sh"), false},
        {QStringLiteral("/bin/sh"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("mailto:a@example.org"), false},
        {QStringLiteral("https://"), false},
        {QString(), false},
    };
    for (const auto& r : rows)
        InsertRow(tdb.db(), QStringLiteral("row"), 0, r.text);
    Start();
    EXPECT_FALSE(c->OpenItem()); // nothing focused
    int i = 0;
    for (const auto& r : rows) {
        catcher.urls.clear();
        boxes.clear();
        // With parent 0, every row is a root, in insert order, so grid row i matches rows[i].
        grid->setCurrentIndex(model()->index(i++, 0));
        EXPECT_EQ(c->OpenItem(), r.opens) << qPrintable(r.text);
        if (r.opens) {
            ASSERT_EQ(catcher.urls.size(), 1) << qPrintable(r.text);
            EXPECT_TRUE(catcher.urls[0].scheme().startsWith(QStringLiteral("http"))) << qPrintable(r.text);
            EXPECT_TRUE(boxes.isEmpty()) << qPrintable(r.text);
        } else {
            EXPECT_TRUE(catcher.urls.isEmpty()) << qPrintable(r.text);
            ASSERT_EQ(boxes.size(), 1) << qPrintable(r.text);
            EXPECT_EQ(boxes[0].text,
                      QStringLiteral("Открыть можно только ссылку на веб-страницу (http или https)."));
            EXPECT_EQ(boxes[0].caption, QStringLiteral("Внимание!"));
            EXPECT_EQ(boxes[0].icon, MsgIcon::Warning);
        }
    }
}

// Binding connects a button's click to its command, and releasing disconnects it. Traced: both
// buttons bound, 2 calls; add released, only btEdit runs, 3; edit rebound to btAdd, only btAdd
// runs, 4.
TEST_F(ItemListControllerTest, BoundButtonsRunTheirCommandsUntilReleased) {
    InsertRow(tdb.db(), QStringLiteral("Альфа"));
    Start();
    TDVVSTItemListViewer* v = c->Viewer();
    ScriptedEditor* editor = c->Editor();
    editor->answer = false;

    // Releasing what was never bound, or binding no button, does nothing.
    v->ReleaseAddButton();
    v->ReleaseEditButton();
    v->ReleaseDeleteButton();
    v->ReleaseAddChildButton();
    v->BindAddButton(nullptr);
    btAdd->click();
    EXPECT_EQ(editor->calls, 0);

    v->BindAddButton(btAdd);
    v->BindEditButton(btEdit);
    Focus(QStringLiteral("Альфа"));
    btAdd->click();
    btEdit->click();
    EXPECT_EQ(editor->calls, 2);

    v->ReleaseAddButton();
    btAdd->click();
    btEdit->click();
    EXPECT_EQ(editor->calls, 3);

    // Bound to another button, the first one no longer runs the command.
    v->BindEditButton(btAdd);
    btEdit->click();
    btAdd->click();
    EXPECT_EQ(editor->calls, 4);
}

TEST_F(ItemListControllerTest, SortAndKeyboardSearchUseTheSortColumnsText) {
    for (const char* name : {"бета", "Альфа", "в", "Ёлка", "ab"})
        InsertRow(tdb.db(), QString::fromUtf8(name));
    Start();
    window.show();
    grid->setSortingEnabled(true);
    grid->sortByColumn(0, Qt::AscendingOrder);
    // Russian order: Ё among the Е, Cyrillic before Latin, letter case not counting.
    EXPECT_EQ(Names(), QStringList({"Альфа", "бета", "в", "Ёлка", "ab"}));
    grid->sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(Names(), QStringList({"ab", "Ёлка", "в", "бета", "Альфа"}));

    const struct {
        const char* typed;
        const char* found;
    } rows[] = {
        {"БЕ", "бета"},
        {"ё", "Ёлка"},
        // The shorter of the two texts decides: "в" matches "вагон".
        {"вагон", "в"},
        {"abc", "ab"},
    };
    for (const auto& r : rows) {
        // From "Альфа" and in another column: the search still reads the sort column.
        grid->setCurrentIndex(model()->index(4, 1));
        QTest::qWait(QApplication::keyboardInputInterval() + 10); // a new search, not a continued one
        // Matching ignores letter case, so "БЕ" finds бета, and "ё" finds Ёлка.
        grid->keyboardSearch(QString::fromUtf8(r.typed));
        EXPECT_EQ(grid->currentIndex().siblingAtColumn(0).data().toString(), QString::fromUtf8(r.found))
            << r.typed;
    }
}

// A list without a tree keeps its rows without a node each: rows follow adding, editing,
// deleting and sorting as a tree's root does, and the focus finds its item.
TEST_F(ItemListControllerTest, AFlatListFollowsItsItems) {
    for (const char* name : {"бета", "Альфа", "в"})
        InsertRow(tdb.db(), QString::fromUtf8(name));
    // A flat list: ParentFieldIndex is -1.
    Start(true, true);
    window.show();
    EXPECT_EQ(Names(), QStringList({"бета", "Альфа", "в"}));
    ScriptedEditor* editor = c->Editor();
    editor->change = [](TekItemInt& item) {
        item.GetValue(fNAME)->SetAsString(QStringLiteral("Гамма"));
        item.SetChanged(true);
    };
    // A new item is appended as the last root row.
    EXPECT_TRUE(c->AddItem(nullptr));
    EXPECT_EQ(Names(), QStringList({"бета", "Альфа", "в", "Гамма"}));

    grid->setSortingEnabled(true);
    grid->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(Names(), QStringList({"Альфа", "бета", "в", "Гамма"}));
    // The item list keeps load order while the grid is sorted, so item 0 is бета, shown on grid
    // row 1.
    TekItemInt* beta = c->GetItemList()->GetItem(0);
    c->GetViewer()->FocusItem(beta);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(c->GetViewer()->GetFocusedItem(), beta);

    editor->change = [](TekItemInt& item) {
        item.GetValue(fNAME)->SetAsString(QStringLiteral("Дельта"));
        item.SetChanged(true);
    };
    // The focused бета is renamed Дельта and stays in place.
    EXPECT_TRUE(c->EditItem());
    EXPECT_EQ(Names(), QStringList({"Альфа", "Дельта", "в", "Гамма"}));

    // The focused Дельта goes, leaving the list as Альфа, в, Гамма, so item 2 is Гамма.
    EXPECT_TRUE(c->DeleteItem());
    EXPECT_EQ(Names(), QStringList({"Альфа", "в", "Гамма"}));
    EXPECT_EQ(c->GetItemList()->Count(), 3);
    c->GetViewer()->FocusItem(c->GetItemList()->GetItem(2));
    EXPECT_EQ(grid->currentIndex().siblingAtColumn(0).data().toString(), QStringLiteral("Гамма"));
    // Re-sorting moves the row, and the focus moves with its item.
    grid->sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(Names(), QStringList({"Гамма", "в", "Альфа"}));
    EXPECT_EQ(grid->currentIndex().siblingAtColumn(0).data().toString(), QStringLiteral("Гамма"));
}

// OnGetText may replace a cell's text and receives the field index. A colour hook that answers an
// invalid QColor leaves that role without data: the background is set only for Бета's name cell,
// the foreground only in the quantity column.
TEST_F(ItemListControllerTest, HooksColourTextAndFollowTheFocus) {
    InsertRow(tdb.db(), QStringLiteral("Альфа"), 0, QStringLiteral("x"));
    InsertRow(tdb.db(), QStringLiteral("Бета"));
    TekVSTItemListViewer* v = nullptr;
    Start();
    v = c->Viewer();
    QList<int> textFields;
    v->OnGetText = [&](TekItemInt* item, int column, QString& text, int field) {
        textFields << field;
        if (column == 1 && item->GetValue(fLINK)->IsEmpty())
            text = QStringLiteral("нет");
    };
    v->OnGetCellColor = [](TekItemInt* item, int field) {
        return field == fNAME && item->GetValue(fNAME)->GetAsString() == QStringLiteral("Бета")
                   ? QColor(Qt::red)
                   : QColor();
    };
    v->OnGetFontColor = [](TekItemInt*, int field) { return field == fQTY ? QColor(Qt::blue) : QColor(); };
    QList<TekItemInt*> focused;
    v->OnFocusChanged = [&](TekItemInt* item) { focused << item; };

    const QModelIndex beta = Row(QStringLiteral("Бета"));
    EXPECT_EQ(beta.siblingAtColumn(1).data().toString(), QStringLiteral("нет"));
    EXPECT_EQ(Row(QStringLiteral("Альфа")).siblingAtColumn(1).data().toString(), QStringLiteral("x"));
    EXPECT_TRUE(textFields.contains(fLINK));
    EXPECT_EQ(beta.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(Row(QStringLiteral("Альфа")).data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(beta.siblingAtColumn(2).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_FALSE(beta.data(Qt::ForegroundRole).isValid());

    // Drawn: the background fills the cell, and the paint hook sees every cell after.
    QSet<TekItemInt*> painted;
    v->OnPaintCell = [&](QPainter*, const QStyleOptionViewItem&, TekItemInt* item, const QModelIndex&) {
        painted << item;
    };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage image = grid->viewport()->grab().toImage();
    const QRect betaCell = grid->visualRect(beta);
    const QRect alphaCell = grid->visualRect(Row(QStringLiteral("Альфа")));
    // Two pixels inside the right edge of Бета's name cell are red, so the background fills the
    // whole cell, not just behind the text.
    EXPECT_EQ(image.pixelColor(betaCell.right() - 2, betaCell.center().y()), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(alphaCell.right() - 2, alphaCell.center().y()), QColor(Qt::red));
    EXPECT_EQ(painted, QSet<TekItemInt*>({c->GetItemList()->GetItem(0), c->GetItemList()->GetItem(1)}));

    TekItemInt* alpha = c->GetItemList()->GetItem(0);
    // Clearing the current index first lets FocusItem make a real change of focus.
    grid->selectionModel()->clearCurrentIndex();
    focused.clear();
    v->FocusItem(alpha);
    EXPECT_EQ(v->GetFocusedItem(), alpha);
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(0, {}));
    v->FocusItem(alpha); // already focused: heard all the same
    Focus(QStringLiteral("Бета"));
    EXPECT_EQ(focused, QList<TekItemInt*>({alpha, alpha, c->GetItemList()->GetItem(1)}));

    // Repainting a changed item shows its new text in place.
    alpha->GetValue(fNAME)->SetAsString(QStringLiteral("Альфа-2"));
    // ShowItem redraws the item from its current values without reloading.
    v->ShowItem(alpha, false);
    EXPECT_EQ(Names(), QStringList({"Альфа-2", "Бета"}));
}

// A viewer built on a widget that is not a QTreeView throws EInvalidCast.
TEST_F(ItemListControllerTest, TheGridMustBeATreeView) {
    TekItemList items;
    auto fields = ItemsFields();
    QLabel notATree;
    EXPECT_THROW(TDVVSTItemListViewer(&notATree, &items, fields.get(), nullptr, nullptr), EInvalidCast);
}

} // namespace

#include "ItemListControllerTest.moc"
