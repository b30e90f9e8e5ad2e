/*
 * Drives the toolbar list form through a form manager inside a stub main window, over a temporary
 * Firebird database. It covers docking and merging toolbar buttons, searching through the shared
 * search box, the filter dialog and quick filter, per-record colour marks, card and message
 * actions, and column templates. The fixture builds the table and column catalogue and registers
 * factories that make TestList views and log card requests. It replaces message boxes with a
 * recorder, so each test can check the widgets, the rows in the database and the boxes shown.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/ui/FormManager.h"
#include "core/ui/MainServices.h"
#include "firebird/DataSet.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/filter/Filter.h"
#include "framework/filter/ViewFieldOptions.h"
#include "framework/list/ViewData.h"
#include "framework/list/ViewFormToolbar.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <stdexcept>

#include <gtest/gtest.h>

namespace {

// The parts of the main window a list borrows: the toolbar its buttons join, the search
// box, the count label and the central panel.
struct StubMainWindow {
    // Builds the widgets the list looks up by name: toolbar and search box side by side at the
    // top, the central panel stretched in the middle and the count label below. The panel gets a
    // zero-margin layout, so a docked list fills its rect exactly, which the geometry checks
    // compare against.
    StubMainWindow() {
        window.setObjectName(QStringLiteral("StubMain"));
        auto* layout = new QVBoxLayout(&window);
        auto* top = new QHBoxLayout;
        tbObjectManage = new QToolBar(&window);
        tbObjectManage->setObjectName(QStringLiteral("tbObjectManage"));
        tbObjectManage->setToolButtonStyle(Qt::ToolButtonTextOnly);
        edSearch = new QLineEdit(&window);
        edSearch->setObjectName(QStringLiteral("edSearch"));
        top->addWidget(tbObjectManage, 1);
        top->addWidget(edSearch);
        layout->addLayout(top);
        pnMain = new QWidget(&window);
        pnMain->setObjectName(QStringLiteral("pnMain"));
        auto* panelLayout = new QVBoxLayout(pnMain);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pnMain, 1);
        laRecordCount = new QLabel(&window);
        laRecordCount->setObjectName(QStringLiteral("laRecordCount"));
        layout->addWidget(laRecordCount);
        window.resize(700, 400);
    }
    QWidget window;
    QToolBar* tbObjectManage;
    QLineEdit* edSearch;
    QWidget* pnMain;
    QLabel* laRecordCount;
};

// A searchable list, as the record lists search: through their custom WHERE.
class SearchData : public TViewData {
public:
    using TViewData::TViewData;

protected:
    // An empty search adds no condition. Otherwise the name must contain the SEARCH_TEXT
    // parameter, which is how typing 'row 3' narrows five rows to one.
    void GetCustomWhere(QString& text) override {
        text = SearchText().isEmpty() ? QString() : QStringLiteral("NAME CONTAINING :SEARCH_TEXT");
    }
};

// Each row is left-joined to its mark for the bound user and data class, so MARK_COLOR is null for
// unmarked rows and re-reading a row picks up a newly stored mark.
const char* const kSelect = "SELECT T.ID, T.NAME, M.MARK_COLOR FROM T LEFT JOIN OBJECT_MARK M ON "
                            "M.OBJECT_ID = T.ID AND M.AGENT_ID = :DBUSER_ID AND M.DATA_CLASS = :DATA_CLASS ORDER BY T.ID";

// A main list with every item of the toolbar; the colour dialog answers what the test says.
class TestList : public TViewFormToolbar {
public:
    // Hands the base a data factory that makes SearchData over the form's grid, count label and
    // query. The body then adds the columns menu, the filter and card buttons, and the mark and
    // message popup items.
    TestList(TFormManager& manager, StubMainWindow& main, DataClass dc, TFilterFormClass filterForm)
        : TViewFormToolbar(&manager, main.pnMain, dc, QString::fromLatin1(kSelect), main.tbObjectManage,
                           main.laRecordCount, std::move(filterForm), main.edSearch, true, [](TViewForm& f) {
                               auto data = std::make_unique<SearchData>(&f, f.CountLabel(), quint8(f.GetDataClass()),
                                                                        f.DataGrid(), *f.DataQuery());
                               // The record lists keep the user's mark as a hidden column.
                               TViewData* d = data.get();
                               d->OnColumnsLoaded = [d] {
                                   d->Columns().AddOption(0, QStringLiteral("MARK_COLOR"), {}, {}, 0, 0, 0, 0, {},
                                                          {}, false);
                               };
                               return data;
                           }) {
        AddColumnsMenu();
        AddFilterButton();
        AddCardButton();
        AddMarkColorItem();
        AddMessageItem();
    }
    // answer is what the overridden colour dialog returns, and an invalid colour means cancel.
    // preset records the colour the list offered, and colourDialogs counts the calls.
    QColor answer;
    QColor preset;
    int colourDialogs = 0;

protected:
    // Stores the offered colour in preset, replaces it with answer, and reports acceptance only
    // when answer is valid, so a default QColor acts as a cancel.
    bool ChooseMarkColor(QColor& color) override {
        ++colourDialogs;
        preset = color;
        color = answer;
        return answer.isValid();
    }
};

// Shows its form when the list kind is 11 and counts its calls.
class FakeInViewFilter : public TInViewFilterBase {
public:
    // Counts every call and throws when fail is set. It creates its label in the panel only once,
    // and returns true only for class 11.
    bool Show(QWidget* panel, TFilterValueList&, quint8 dataClass, quint8, int) override {
        ++shows;
        if (fail)
            throw std::runtime_error("no quick filter");
        if (!form)
            form = new QLabel(QStringLiteral("quick filter"), panel);
        return dataClass == 11;
    }
    void Close() override { ++closes; }
    void SetOnApplied(std::function<void()> f) override { applied = std::move(f); }
    int shows = 0;
    int closes = 0;
    bool fail = false;
    QLabel* form = nullptr;
    std::function<void()> applied;
};

QStringList captions(const QList<QAction*>& actions) {
    QStringList r;
    for (const QAction* a : actions)
        r << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return r;
}

// Returns the first action whose text matches, or null so the caller can assert on it.
QAction* findAction(const QWidget* w, const QString& text) {
    for (QAction* a : w->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Lists of classes 11 and 13 over a table of five named rows, each with the columns ID and
// NAME from the catalogue, in a stub main window with the window manager.
class ViewFormTest : public ::testing::Test {
protected:
    // The table, the constraint on marks and the catalogue rows are all written before the data
    // module opens the database. User, application code and cleared filters are set before any
    // list is shown.
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        tdb.db().executeImmediate(QStringLiteral("CREATE TABLE T (ID BIGINT NOT NULL PRIMARY KEY, NAME VARCHAR(20))"));
        // The store of marks refuses record 2.
        tdb.db().executeImmediate(
            QStringLiteral("ALTER TABLE OBJECT_MARK ADD CONSTRAINT CK_TEST_MARK CHECK (OBJECT_ID <> 2)"));
        {
            fb::Transaction tr(tdb.db());
            // Rows 1 to 5 are named 'row 1' to 'row 5', which the search and filter tests rely on.
            for (int i = 1; i <= 5; ++i)
                fb::Query(tr, QStringLiteral("INSERT INTO T (ID, NAME) VALUES (%1, 'row %1')").arg(i)).execute();
            // Catalogue ids start at 901, and the same number serves as the NPP, so ID comes
            // before NAME. Both classes get both fields with sub-class 1 and code DV, the values
            // the lists use below.
            int id = 900;
            for (int dc : {11, 13})
                for (const char* field : {"ID", "NAME"})
                    fb::Query(tr, QStringLiteral("INSERT INTO REFERENCE_VIEW_FIELD (ID, DATA_CLASS, FIELD_NAME, "
                                                 "CAPTION, NPP, DATA_SUB_CLASSES, APP_CODES, TO_VIEW, TO_EXCEL) "
                                                 "VALUES (%1, %2, '%3', '%3', %1, '|1|', '|DV|', 1, 0)")
                                      .arg(++id)
                                      .arg(dc)
                                      .arg(QLatin1String(field)))
                        .execute();
            tr.commit();
        }
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        // The user is reset first so no state from an earlier test remains.
        CurrentUser() = TCurrentUser();
        CurrentUser().Id = 12;
        ProgramSettings().AppCode = QStringLiteral("DV");
        // Filters are kept by FilterManager across tests, so conditions left by a previous test
        // are dropped.
        for (quint8 dc : {11, 13})
            FilterManager().GetFilter(dc, 1)->Values.Clear();
        // Each box's text is recorded and answered with OK, so nothing blocks. Tests then check
        // that boxes is empty or holds the expected error.
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.text;
            return QMessageBox::Ok;
        });
        TFormFactories f;
        // filterForm is read when each view is made, so changing it affects only lists created
        // afterwards.
        f.CreateView = [this](TFormManager& m, QWidget*, DataClass dc) -> TViewFormBase* {
            return new TestList(m, main, dc, filterForm);
        };
        // Card requests are logged as class/id, and no card form is made.
        f.CreateCardForm = [this](TFormManager&, DataClass dc, qint64 id) -> TCardFormBase* {
            cards << QStringLiteral("%1/%2").arg(dc).arg(id);
            return nullptr;
        };
        SetFormFactories(f);
        manager = std::make_unique<TFormManager>(&main.window, main.edSearch, main.laRecordCount, nullptr,
                                                 main.tbObjectManage);
        // The window must be active so that the focus moves in the search test produce focus
        // events on the box.
        main.window.show();
        main.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window));
    }
    // The manager goes first and deferred deletions are flushed, so the lists die while the
    // database and window still exist. Only then are the answerer, user and log folder reset.
    void TearDown() override {
        manager.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetMessageBoxAnswerer({});
        CurrentUser() = TCurrentUser();
        SetErrorLogFolder(QString());
    }

    // Shows the list for a class with sub-class 1 in the panel, then activates the panel's layout
    // so the list's geometry is final before it is checked.
    TestList* show(DataClass dc) {
        auto* view = static_cast<TestList*>(manager->ShowView(main.pnMain, dc, 1, false));
        main.pnMain->layout()->activate();
        return view;
    }
    // Reads marked record ids in a fresh transaction, so only committed marks show.
    QList<qint64> storedMarks() {
        QList<qint64> ids;
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, QStringLiteral("SELECT OBJECT_ID FROM OBJECT_MARK ORDER BY OBJECT_ID"));
        q.open();
        while (q.next())
            ids << q.value(QStringLiteral("OBJECT_ID")).toLongLong();
        return ids;
    }
    // Adds each row to the selection without clearing it, then makes the first listed row current
    // without changing the selection. rows must not be empty.
    static void selectRows(TViewForm& view, std::initializer_list<int> rows) {
        QTreeView* grid = view.DataGrid();
        for (int row : rows)
            grid->selectionModel()->select(grid->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        grid->selectionModel()->setCurrentIndex(grid->model()->index(*rows.begin(), 0), QItemSelectionModel::NoUpdate);
    }

    // Declaration order fixes construction: log folder, database and data module come before the
    // window and manager. The scoped service and factory guards are declared last, so they are
    // destroyed first.
    QTemporaryDir logDir;
    dvtest::TempDatabase tdb;
    TDM dm;
    StubMainWindow main;
    std::unique_ptr<TFormManager> manager;
    TFilterFormClass filterForm;
    QStringList boxes;
    QStringList cards;
    TScopedMainServices scopedMainServices;
    TScopedFormFactories scopedFormFactories;
};

TEST_F(ViewFormTest, DockedListIsHiddenUntilShownAndItsButtonsJoinTheMainToolbarWhileShown) {
    // Made by the factory alone, the list sits in the panel, hidden and unmerged.
    auto* made = new TestList(*manager, main, 11, filterForm);
    manager->Add(made);
    EXPECT_EQ(made->parentWidget(), main.pnMain);
    EXPECT_FALSE(made->isWindow());
    EXPECT_FALSE(made->isVisible());
    // Nothing merges until the view is shown.
    EXPECT_TRUE(main.tbObjectManage->actions().isEmpty());

    TestList* contacts = show(11);
    ASSERT_EQ(contacts, made);
    EXPECT_TRUE(contacts->isVisible());
    EXPECT_EQ(contacts->geometry(), main.pnMain->rect());
    // The list's own bar stays hidden while its buttons sit on the main toolbar.
    EXPECT_FALSE(contacts->ButtonsBar()->isVisible());
    // filterForm is still empty here, so no filter button appears. The mark and message items go
    // to the popup menu, not the toolbar.
    EXPECT_EQ(captions(main.tbObjectManage->actions()), (QStringList{"Колонки", "Карточка"}));
    EXPECT_EQ(main.laRecordCount->text(), QStringLiteral("5"));
    EXPECT_EQ(main.edSearch->placeholderText(), QStringLiteral("найти..."));
    EXPECT_TRUE(main.edSearch->text().isEmpty());

    // Another section closes the list: its buttons leave and the next list's come.
    QPointer<TestList> gone = contacts;
    // Only lists made from now on get a filter form, so the next list shows a filter button.
    filterForm = [](QWidget*, TFilterValueList&, quint8, quint8, int) { return std::make_unique<QDialog>(); };
    TestList* companies = show(13);
    // The closed list is deleted through a deferred delete, so those events are flushed before the
    // guarded pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(captions(main.tbObjectManage->actions()), (QStringList{"Колонки", "Фильтр", "Карточка"}));
    EXPECT_EQ(companies->geometry(), main.pnMain->rect());

    manager->CloseCurrentView();
    EXPECT_TRUE(main.tbObjectManage->actions().isEmpty());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(ViewFormTest, LeavingTheSearchBoxSearchesOnlyAfterAChange) {
    TestList* list = show(11);
    int fills = 0;
    list->ViewData()->OnAfterFill = [&] { ++fills; };
    QTreeView* grid = list->DataGrid();
    QLineEdit* box = main.edSearch;

    box->setFocus();
    // Typing alone does not fill the list; the search runs when focus leaves the box.
    QTest::keyClicks(box, QStringLiteral("row 3"));
    EXPECT_EQ(fills, 0);
    grid->setFocus();
    EXPECT_EQ(list->ViewData()->SearchText(), QStringLiteral("row 3"));
    EXPECT_EQ(list->ViewData()->RowCount(), 1);
    // One of five rows contains 'row 3', and the count gets the found suffix.
    EXPECT_EQ(main.laRecordCount->text(), QStringLiteral("1 (найдено)"));
    EXPECT_EQ(fills, 1);

    box->setFocus();
    grid->setFocus();
    EXPECT_EQ(fills, 1) << "an unchanged box searches nothing";

    // Enter searches and is the list's: the box does not see it.
    QSignalSpy returns(box, &QLineEdit::returnPressed);
    box->setFocus();
    // Selecting all first makes the typed text replace 'row 3'.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("row 4"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(fills, 2);
    EXPECT_EQ(returns.count(), 0);
    EXPECT_EQ(list->ViewData()->Row(0).Id, 4);
    // Leaving after Return does not search again, since the text has not changed since that
    // search.
    grid->setFocus();
    EXPECT_EQ(fills, 2);

    box->setFocus();
    // Clearing and leaving removes the condition, bringing back all five rows and the plain count.
    box->clear();
    grid->setFocus();
    EXPECT_TRUE(list->ViewData()->SearchText().isEmpty());
    EXPECT_EQ(list->ViewData()->RowCount(), 5);
    EXPECT_EQ(main.laRecordCount->text(), QStringLiteral("5"));
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(box->placeholderText(), QStringLiteral("найти..."));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(ViewFormTest, FilterDialogRefreshesTheListOnlyWhenItEndsWithOk) {
    struct Call {
        QWidget* owner;
        TFilterValueList* conditions;
        int dataClass, subClass, fill;
    };
    QList<Call> calls;
    bool accept = false;
    // Records each call's arguments, then closes its dialog from the event loop right after it
    // opens. It adds an ID condition and accepts only when accept is set, otherwise it rejects.
    filterForm = [&](QWidget* owner, TFilterValueList& conditions, quint8 dc, quint8 sc, int fill) {
        calls << Call{owner, &conditions, dc, sc, fill};
        auto dialog = std::make_unique<QDialog>(owner);
        QDialog* d = dialog.get();
        // The single-shot fires once the dialog's event loop runs, so the answer comes while the
        // list is waiting on the dialog.
        QTimer::singleShot(0, d, [&, d] {
            // Like the real dialogs, only OK writes the conditions.
            if (accept) {
                conditions.Add(QStringLiteral("ID"), {}, QStringLiteral("4"), {}, 3, false);
                d->accept();
            } else {
                d->reject();
            }
        });
        return dialog;
    };
    TestList* list = show(11);
    // The list takes ownership; the raw pointer is kept only to read the counters.
    auto* quick = new FakeInViewFilter;
    list->SetInViewFilter(std::unique_ptr<TInViewFilterBase>(quick));
    int fills = 0;
    list->ViewData()->OnAfterFill = [&] { ++fills; };
    // Kept to show that a cancelled dialog leaves the WHERE text unchanged.
    const QString where = list->ViewData()->WhereText();
    QAction* filterButton = findAction(main.tbObjectManage, QStringLiteral("Фильтр"));
    ASSERT_NE(filterButton, nullptr);

    filterButton->trigger(); // "Отмена"
    // The dialog is owned by the main window and edits the shared filter of class 11, sub-class 1
    // in place. The fill argument is 0.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].owner, &main.window);
    EXPECT_EQ(calls[0].conditions, &FilterManager().GetFilter(11, 1)->Values);
    EXPECT_EQ(calls[0].dataClass, 11);
    EXPECT_EQ(calls[0].subClass, 1);
    EXPECT_EQ(calls[0].fill, 0);
    EXPECT_EQ(fills, 0);
    EXPECT_EQ(quick->shows, 0);
    EXPECT_EQ(list->ViewData()->WhereText(), where);
    EXPECT_EQ(main.laRecordCount->text(), QStringLiteral("5"));

    accept = true;
    // Called directly, ShowFilterDialog returns true after OK. The list refills once and the added
    // condition leaves two of the five rows.
    EXPECT_TRUE(list->ShowFilterDialog());
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(list->ViewData()->RowCount(), 2);
    EXPECT_EQ(main.laRecordCount->text(), QStringLiteral("2 (найдено)"));
    // The quick filter follows the dialog and shows in its panel.
    EXPECT_EQ(quick->shows, 1);
    EXPECT_TRUE(list->FilterPanel()->isVisible());

    // Its own apply refreshes the list without rebuilding the panel.
    FilterManager().GetFilter(11, 1)->Values.Clear();
    // Clearing the shared conditions and calling the handler the list registered through
    // SetOnApplied refills the list without calling Show again.
    quick->applied();
    EXPECT_EQ(list->ViewData()->RowCount(), 5);
    EXPECT_EQ(quick->shows, 1);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();

    // A quick filter that cannot show leaves the panel hidden and says so.
    quick->fail = true;
    // Show now throws. The list catches it, hides the panel and reports it in one message box.
    list->UpdateInViewFilter();
    EXPECT_FALSE(list->FilterPanel()->isVisible());
    EXPECT_EQ(boxes, QStringList{"В ходе выполнения операции произошла ошибка"});
}

TEST_F(ViewFormTest, MarkingStoresEachSelectedRecordAndStopsAtTheFirstFailure) {
    struct Case {
        const char* name;
        std::initializer_list<int> rows; // grid rows; row r is record r + 1
        QList<qint64> stored;
        int errorBoxes;
    } cases[] = {
        {"three stored", {2, 3, 4}, {3, 4, 5}, 0},
        {"the second refused", {0, 1, 2}, {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no committed marks and no recorded boxes.
        fb::Transaction tr(tdb.db());
        fb::Query(tr, QStringLiteral("DELETE FROM OBJECT_MARK")).execute();
        tr.commit();
        boxes.clear();
        TestList* list = show(11);
        // The colour with red 0x12, green 0x34 and blue 0x56 is stored as 0x563412, red in the low
        // byte, as the loop below checks.
        list->answer = QColor(0x12, 0x34, 0x56);
        selectRows(*list, c.rows);
        ASSERT_EQ(list->ViewData()->GetSelectedIds()->count(), 3);

        // The popup item is found by object name, not caption.
        QAction* mark = list->PopupMenu()->findChild<QAction*>(QStringLiteral("MarkColorItem"));
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->text(), QStringLiteral("Выделить цветом"));
        mark->trigger();
        EXPECT_EQ(list->colourDialogs, 1);
        EXPECT_EQ(storedMarks(), c.stored);
        EXPECT_EQ(boxes.size(), c.errorBoxes);
        // The marked rows are left unselected to show their colour.
        EXPECT_TRUE(list->DataGrid()->selectionModel()->selectedRows().isEmpty());
        EXPECT_EQ(list->ViewData()->RowCount(), 5);
        // The stored rows were read again: the list shows their marks.
        for (const qint64 id : c.stored) {
            const TViewNode* node = list->ViewData()->FindRecordNode(id);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(list->ViewData()->DataSet().value(node->Values.RecNo, QStringLiteral("MARK_COLOR")).toInt(),
                      0x563412);
        }
        // The dialog starts from the focused row's mark.
        list->DataGrid()->setCurrentIndex(list->DataGrid()->model()->index(*c.rows.begin(), 0));
        // An invalid answer cancels, so this second trigger only reveals which colour the dialog
        // was offered.
        list->answer = QColor();
        mark->trigger();
        EXPECT_EQ(list->preset, QColor(0x12, 0x34, 0x56));
        // Closing the view and flushing deletions empties the panel before the next case shows a
        // new list.
        manager->CloseCurrentView();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ViewFormTest, CardAndMessageOpenTheFocusedRecord) {
    QStringList messages;
    TMainServices services;
    // Message requests go to this service, which logs them as class/id.
    services.ShowObjectComments = [&](QWidget*, int dc, qint64 id) { messages << QStringLiteral("%1/%2").arg(dc).arg(id); };
    SetMainServices(services);
    TestList* list = show(11);
    QAction* card = list->CardAction();
    QAction* message = list->PopupMenu()->findChild<QAction*>(QStringLiteral("MessageItem"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(captions(list->PopupMenu()->actions()),
              (QStringList{"Карточка", "Выделить цветом", "Добавить сообщение"}));

    // Without a focused row nothing opens.
    card->trigger();
    message->trigger();
    EXPECT_TRUE(cards.isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    // Row 1 is record 2, so both actions open 11/2.
    list->DataGrid()->setCurrentIndex(list->DataGrid()->model()->index(1, 0));
    card->trigger();
    message->trigger();
    EXPECT_EQ(cards, QStringList{"11/2"});
    EXPECT_EQ(messages, QStringList{"11/2"});
}

TEST_F(ViewFormTest, TemplatesStandAboveTheColumnDialogItemAndFollowIt) {
    // Inserts a template for class 11, sub-class 0 and user 12, the current user. It commits at
    // once so the list's next read sees it.
    auto addTemplate = [this](int id, const char* name) {
        fb::Transaction tr(tdb.db());
        fb::Query(tr, QStringLiteral("INSERT INTO VIEW_TABLE_TEMPLATE (ID, NAME, DATA_CLASS, DATA_SUB_CLASS, "
                                     "DBUSER_ID) VALUES (%1, '%2', 11, 0, 12)")
                          .arg(id)
                          .arg(QString::fromUtf8(name)))
            .execute();
        tr.commit();
    };
    addTemplate(77, "Мой");
    TestList* list = show(11);
    // The default entry comes first, then the user's templates, a separator and the dialog item.
    EXPECT_EQ(captions(list->ColumnsMenu()->actions()), (QStringList{"По умолчанию", "Мой", "-", "Настроить..."}));

    // A template made meanwhile shows once the column dialog closed.
    addTemplate(78, "Ещё");
    bool dialogSeen = false;
    // Queued before the trigger, the timer runs inside the dialog's modal loop and rejects the
    // dialog, so the trigger returns.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialogSeen = true;
            dialog->reject();
        }
    });
    findAction(list->ColumnsMenu(), QStringLiteral("Настроить..."))->trigger();
    EXPECT_TRUE(dialogSeen);
    // After the dialog closes the menu is rebuilt from the database, and the template added
    // meanwhile now appears.
    EXPECT_EQ(captions(list->ColumnsMenu()->actions()),
              (QStringList{"По умолчанию", "Ещё", "Мой", "-", "Настроить..."}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

} // namespace
