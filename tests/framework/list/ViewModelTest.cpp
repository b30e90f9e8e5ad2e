/*
 * Tests TViewData and its TViewModel against a Firebird database shared by the whole suite. It
 * covers row limits and reloading on sort, mixed sort keys, group rows, re-reading single records,
 * pattern filtering and typed search. It also covers grid sizes, lines and hints, picture columns,
 * stored widths and column order, cell texts per column kind, and failed column loading. Tables
 * are built once. Each test gets an open transaction, a grid and a count label, and uses either
 * class 40's stored catalogue or its own columns defined through OnColumnsLoaded. The re-read test
 * puts the rows it changes back for the tests after it.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/data/CurrentUser.h"
#include "core/data/ProgramSettings.h"
#include "core/data/References.h"
#include "core/base/TextUtils.h"
#include "core/fieldtexts/FieldRow.h"
#include "firebird/DataSet.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/filter/Filter.h"
#include "framework/filter/ViewFieldOptions.h"
#include "framework/list/ViewData.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// A database with the 1 200-row view V_LT, a small table SRT for the sort cases and the
// groups GRPS; a catalogue of stored columns for class 40.
class ViewModelTest : public ::testing::Test {
protected:
    // Runs once before any test. Every test shares these tables, so a test that changes rows must
    // restore them.
    static void SetUpTestSuite() {
        tdb = new dvtest::TempDatabase();
        fb::Database& db = tdb->db();
        db.executeImmediate(QStringLiteral("CREATE TABLE LT (ID BIGINT NOT NULL PRIMARY KEY, NAME VARCHAR(40), "
                                           "QTY INTEGER, PRICE DOUBLE PRECISION, GRP INTEGER)"));
        db.executeImmediate(QStringLiteral("CREATE VIEW V_LT AS SELECT ID, NAME, QTY, PRICE, GRP FROM LT"));
        db.executeImmediate(QStringLiteral(
            "CREATE TABLE SRT (ID BIGINT NOT NULL PRIMARY KEY, NAME VARCHAR(20), GRP INTEGER, "
            "PRICE_TXT VARCHAR(20), PRICE INTEGER, URGENT BOOLEAN, NOTE VARCHAR(20))"));
        db.executeImmediate(QStringLiteral("CREATE TABLE GRPS (ID INTEGER, CAPTION VARCHAR(20))"));
        db.executeImmediate(QStringLiteral("CREATE TABLE CT (ID BIGINT, DISTRICT_ID INTEGER, DISTRICT_IDS VARCHAR(20), "
                                           "AREA DOUBLE PRECISION, QTY INTEGER, NOTE VARCHAR(20), PRICE INTEGER, MADE TIMESTAMP)"));
        // The column settings of class 46 cannot be written, so its columns never load.
        db.executeImmediate(QStringLiteral("CREATE EXCEPTION E_NO_COLUMNS 'no columns'"));
        db.executeImmediate(QStringLiteral("CREATE TRIGGER VFS_NO_46 FOR VIEW_FIELD_SETTINGS BEFORE INSERT AS BEGIN "
                                           "IF (NEW.DATA_CLASS = 46) THEN EXCEPTION E_NO_COLUMNS; END"));
        fb::Transaction tr(db);
        // Row i gets NAME 'row i', QTY i mod 10, PRICE i × 1.5 and GRP i mod 3. So QTY 3 holds ids
        // 3, 13, 23 and so on.
        fb::Query(tr, QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1200) DO BEGIN"
            " INSERT INTO LT (ID, NAME, QTY, PRICE, GRP) VALUES (:I, 'row ' || :I, MOD(:I, 10), :I * 1.5, MOD(:I, 3));"
            " I = I + 1; END END")).execute();
        // Names mix letter case and ё to test ordering. As text, PRICE_TXT would put '100 р.'
        // before '20 р.', while PRICE gives the numeric order. Record 4's NOTE is null.
        const char* rows[] = {
            "1, 'Яблоко', 1, '100 р.', 100, TRUE, 'дом у моря'",
            "2, 'арбуз', 1, '9 р.', 9, FALSE, 'ДОМ в лесу'",
            "3, 'Борщ', 2, '20 р.', 20, TRUE, 'квартира у моря'",
            "4, 'ёж', 1, '35 р.', 35, FALSE, NULL",
            "5, 'вишня', 2, '7 р.', 7, FALSE, 'дача'",
            "6, 'Груша', 3, '1 р.', 1, TRUE, 'дом'",
        };
        for (const char* r : rows)
            fb::Query(tr, QStringLiteral("INSERT INTO SRT VALUES (%1)").arg(QString::fromUtf8(r))).execute();
        // CT has a single row whose NOTE holds a CR LF between a and b.
        fb::Query(tr, QStringLiteral("INSERT INTO CT VALUES (1, 2, '1|2', 45.678, 0, 'a' || ASCII_CHAR(13) || "
                                     "ASCII_CHAR(10) || 'b', 1500, '2024-03-05 06:00:00')")).execute();
        // Group 4 has no SRT rows, and no group 3 exists for record 6.
        for (const char* r : {"1, 'Первая'", "2, 'Вторая'", "4, 'Пустая'"})
            fb::Query(tr, QStringLiteral("INSERT INTO GRPS VALUES (%1)").arg(QString::fromUtf8(r))).execute();
        // Class 40 has four stored columns. Class 46 has one, which the trigger keeps from being
        // saved.
        const char* catalogue[] = {
            "1, 40, 'NAME', 'Название', 1, '|1|2|', '|DV|', 1, NULL, 0",
            "2, 40, 'QTY', 'Кол-во', 2, '|1|2|', '|DV|', 1, NULL, 0",
            "3, 40, 'PRICE', 'Цена', 3, '|1|2|', '|DV|', 1, NULL, 0",
            "4, 40, 'CALC', 'Расчёт', 4, '|1|2|', '|DV|', 1, NULL, 0",
            "5, 46, 'NAME', 'Название', 1, '|1|2|', '|DV|', 1, NULL, 0",
        };
        for (const char* r : catalogue)
            fb::Query(tr, QStringLiteral("INSERT INTO REFERENCE_VIEW_FIELD (ID, DATA_CLASS, FIELD_NAME, CAPTION, NPP, "
                                         "DATA_SUB_CLASSES, APP_CODES, TO_VIEW, LOOKUP_ID, TO_EXCEL) VALUES (%1)")
                              .arg(QString::fromUtf8(r)))
                .execute();
        tr.commit();
    }
    static void TearDownTestSuite() {
        delete tdb;
        tdb = nullptr;
    }

    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        CurrentUser().Id = 101;
        ProgramSettings().AppCode = QStringLiteral("DV");
        grid.resize(600, 300);
    }
    void TearDown() override {
        CurrentUser().Id = 0;
        SetErrorLogFolder(QString());
    }

    // Runs and commits in its own transaction, apart from tr, so a re-read sees the change.
    void exec(const QString& sql) {
        fb::Transaction t(tdb->db());
        fb::Query(t, sql).execute();
        t.commit();
    }

    // The list's own columns, as choice windows define them.
    static void ownColumns(TViewData& list, const QList<QStringList>& columns) {
        // Stored columns are turned off. The hook adds each entry as field, raw field, caption and
        // unit, with width 80.
        list.SetUseStoredColumns(false);
        list.OnColumnsLoaded = [&list, columns] {
            for (const QStringList& c : columns)
                list.Columns().AddOption(0, c.value(0), c.value(1), c.value(2), 80, -1, -1, 0, {}, c.value(3), true);
        };
    }

    // Reads column c's display text for each top-level row.
    QStringList column(TViewData& list, int c) {
        QStringList texts;
        for (int r = 0; r < list.Model()->rowCount(); ++r)
            texts << list.Model()->index(r, c).data().toString();
        return texts;
    }

    // tr is opened per test on the shared database. grid is the view the model attaches to, and
    // label receives the row count.
    static dvtest::TempDatabase* tdb;
    QTemporaryDir logDir;
    fb::Transaction tr{tdb->db()};
    QTreeView grid;
    QLabel label;
};

dvtest::TempDatabase* ViewModelTest::tdb = nullptr;

TEST_F(ViewModelTest, LimitedListPaintsFewRowsAndReloadsWholeOnHeaderClick) {
    fb::DataSet ds(tr, QStringLiteral("SELECT ID, NAME, QTY, PRICE FROM V_LT ORDER BY ID"));
    TViewData list(nullptr, &label, 40, &grid, ds);
    int hookRows = 0;
    // Counts calls to the cell-text hook, which supplies the CALC column's text, since the query
    // does not return CALC.
    list.OnGetCellText = [&](const TDataSetFieldRow& row, const QString& field, QString& text) {
        ++hookRows;
        text = field + u':' + row.Text(QStringLiteral("NAME"));
    };
    // The 500-row limit loads only the first 500 of 1 200 rows and marks the count as limited.
    list.SetRowLimit(500);
    list.Refresh(0);
    ASSERT_FALSE(list.Failed());
    // Refresh(0) still yields sub-class 1.
    EXPECT_EQ(list.SubClass(), 1);
    EXPECT_EQ(label.text(), QStringLiteral("500 (ограничено)"));
    ASSERT_EQ(list.Model()->columnCount(), 4); // the stored columns of the class
    EXPECT_EQ(list.Model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Расчёт"));

    grid.show();
    grid.repaint();
    QApplication::processEvents();
    EXPECT_GT(hookRows, 0);
    EXPECT_LT(hookRows, 60); // one screen, not 500 rows
    EXPECT_EQ(list.Model()->index(0, 3).data().toString(), QStringLiteral("CALC:row 1"));

    // Sorting a limited list reloads it without its ROWS limit and sorts ascending by PRICE, so
    // row 1 leads. The second click reverses the order.
    list.HeaderClick(2); // PRICE
    ASSERT_FALSE(list.Failed());
    EXPECT_EQ(list.RowCount(), 1200);
    EXPECT_EQ(label.text(), QStringLiteral("1200"));
    EXPECT_FALSE(ds.sql().contains(QStringLiteral("ROWS")));
    EXPECT_EQ(list.Model()->index(0, 0).data().toString(), QStringLiteral("row 1"));
    list.HeaderClick(2);
    EXPECT_EQ(list.Model()->index(0, 0).data().toString(), QStringLiteral("row 1200"));
    EXPECT_EQ(grid.header()->sortIndicatorSection(), 2);
    EXPECT_EQ(grid.header()->sortIndicatorOrder(), Qt::DescendingOrder);

    TFilter* filter = list.Filter();
    filter->Values.Add(QStringLiteral("QTY"), {}, QStringLiteral("7"), {}, 3, false);
    // The added condition leaves 360 rows. The refresh keeps the descending PRICE sort, so 1199,
    // the highest matching id, comes first.
    list.Refresh(1);
    EXPECT_EQ(label.text(), QStringLiteral("360 (найдено)"));
    // The sort outlives the refresh.
    EXPECT_EQ(list.Model()->index(0, 0).data().toString(), QStringLiteral("row 1199"));
    // Filter conditions outlive the list, so the test clears them.
    filter->Values.Clear();
}

TEST_F(ViewModelTest, SortCases) {
    fb::DataSet ds(tr, QStringLiteral("SELECT ID, NAME, GRP, PRICE_TXT, PRICE, URGENT FROM SRT"));
    TViewData list(nullptr, nullptr, 41, &grid, ds);
    // The price column shows PRICE_TXT but sorts by PRICE. The last column repeats URGENT with a
    // unit.
    ownColumns(list, {{"NAME", "", "Название"}, {"GRP", "", "Группа"}, {"PRICE_TXT", "PRICE", "Цена"},
                      {"URGENT", "", "Срочно"}, {"URGENT", "", "Срочно", "!"}});
    list.Refresh(1);
    ASSERT_FALSE(list.Failed());

    // A raw-field column sorts by its numbers: 1, 7, 9, 20, 35, 100 rather than by text.
    list.HeaderClick(2);
    EXPECT_EQ(column(list, 2), (QStringList{"1 р.", "7 р.", "9 р.", "20 р.", "35 р.", "100 р."}));

    // Clicks on A (GRP), B (NAME), A: by group, then by name in Russian order, letter case not counting.
    list.HeaderClick(1);
    list.HeaderClick(0);
    list.HeaderClick(1);
    // Clicking GRP after NAME makes GRP the first key and NAME the second, both ascending. Group 1
    // holds арбуз, ёж, Яблоко, group 2 Борщ, вишня, and group 3 Груша.
    EXPECT_EQ(column(list, 0), (QStringList{"арбуз", "ёж", "Яблоко", "Борщ", "вишня", "Груша"}));
    // A second click turns the group around; the names keep their own direction.
    list.HeaderClick(1);
    EXPECT_EQ(column(list, 0), (QStringList{"Груша", "Борщ", "вишня", "арбуз", "ёж", "Яблоко"}));

    // A boolean column shows its caption for true, followed by the unit when it has one.
    auto cell = [&](qint64 id, int c) {
        // Finds a cell by record id, so the check does not depend on the current sort order.
        return list.Model()->data(list.Model()->IndexOf(list.FindRecordNode(id), c)).toString();
    };
    EXPECT_EQ(cell(1, 3), QStringLiteral("Срочно"));
    EXPECT_EQ(cell(1, 4), QStringLiteral("Срочно !"));
    EXPECT_EQ(cell(2, 3).trimmed(), QString());
    EXPECT_EQ(cell(2, 4).trimmed(), QString());
}

TEST_F(ViewModelTest, GroupRowsAndModelChecks) {
    fb::DataSet groups(tr, QStringLiteral("SELECT ID, CAPTION FROM GRPS ORDER BY ID"));
    fb::DataSet ds(tr, QStringLiteral("SELECT ID, NAME, GRP FROM SRT ORDER BY GRP, ID"));
    TViewData list(nullptr, &label, 42, &grid, ds);
    QAbstractItemModelTester tester(list.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ownColumns(list, {{"NAME", "", "Название"}, {"GRP", "", "Группа"}});
    // Groups come from a second dataset, linked from GRP to its ID and captioned by CAPTION.
    list.GroupDataSet = &groups;
    list.GroupCaptionField = QStringLiteral("CAPTION");
    list.GroupLinkField = QStringLiteral("GRP");
    list.Refresh(1);
    ASSERT_FALSE(list.Failed());

    // Group 4 has no records and the record of group 3 has no group: both go.
    TViewModel& m = *list.Model();
    ASSERT_EQ(m.rowCount(), 2);
    // Each group caption carries its record count.
    EXPECT_EQ(m.index(0, 0).data().toString(), QStringLiteral("Первая (3)"));
    EXPECT_EQ(m.index(1, 0).data().toString(), QStringLiteral("Вторая (2)"));
    // A group row shows no text in the other columns.
    EXPECT_EQ(m.index(1, 1).data().toString(), QString());
    EXPECT_EQ(m.rowCount(m.index(1, 0)), 2);
    EXPECT_EQ(m.index(0, 0, m.index(1, 0)).data().toString(), QStringLiteral("Борщ"));
    // RowCount counts records, not groups, and leaves out the record whose group is missing.
    EXPECT_EQ(list.RowCount(), 5);
    EXPECT_EQ(label.text(), QStringLiteral("5"));
    // The group dataset is closed once the fill is done.
    EXPECT_FALSE(groups.isOpen());

    // Sorting by the first column orders the groups by caption and the records within each.
    list.HeaderClick(0);
    // Sorting by caption puts Вторая before Первая. Each group's records are sorted by name too,
    // so арбуз comes first and Яблоко last in Первая.
    EXPECT_EQ(m.index(0, 0).data().toString(), QStringLiteral("Вторая (2)"));
    EXPECT_EQ(m.index(0, 0, m.index(1, 0)).data().toString(), QStringLiteral("арбуз"));
    EXPECT_EQ(m.index(2, 0, m.index(1, 0)).data().toString(), QStringLiteral("Яблоко"));
    grid.expandAll();
    grid.setCurrentIndex(m.index(1, 0, m.index(0, 0)));
    EXPECT_EQ(list.GetFocusedId(), 5);
    grid.setCurrentIndex(m.index(1, 0));
    EXPECT_EQ(list.GetFocusedId(), 1); // a group row gives its group id

    // The same model flat, through a refresh and a re-read that drops a row.
    list.GroupDataSet = nullptr;
    // With the group dataset removed, the refresh gives six flat rows without children.
    list.Refresh(1, true);
    EXPECT_EQ(m.rowCount(), 6);
    EXPECT_EQ(m.rowCount(m.index(0, 0)), 0);
    // The update changes nothing, so re-reading record 1 keeps it in the list and returns true.
    exec(QStringLiteral("UPDATE SRT SET NAME = NAME WHERE ID = 1"));
    EXPECT_TRUE(list.RefreshRecord(1, true));
}

TEST_F(ViewModelTest, ReReadRecordLeavesOrJoinsTheGridAndMovesTheFocus) {
    fb::DataSet ds(tr, QStringLiteral("SELECT ID, NAME, QTY FROM LT WHERE QTY = 3 AND ID < 100 ORDER BY ID"));
    TViewData list(nullptr, &label, 43, &grid, ds);
    QAbstractItemModelTester tester(list.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ownColumns(list, {{"NAME", "", "Название"}, {"QTY", "", "Кол-во"}});
    list.Refresh(1);
    ASSERT_EQ(list.RowCount(), 10); // 3, 13, ... 93
    EXPECT_EQ(label.text(), QStringLiteral("10"));
    TViewModel& m = *list.Model();

    grid.setCurrentIndex(m.index(2, 0)); // 23
    // Record 23 no longer matches QTY = 3. The re-read drops it, returns false and moves the focus
    // to the row that followed it.
    exec(QStringLiteral("UPDATE LT SET QTY = 4 WHERE ID = 23"));
    EXPECT_FALSE(list.RefreshRecord(23, true));
    EXPECT_FALSE(list.Failed());
    EXPECT_EQ(list.GetFocusedId(), 33); // the next row
    EXPECT_EQ(label.text(), QStringLiteral("9"));
    EXPECT_EQ(m.index(2, 0).data().toString(), QStringLiteral("row 33"));

    grid.setCurrentIndex(m.index(8, 0));
    exec(QStringLiteral("UPDATE LT SET QTY = 4 WHERE ID = 93"));
    // Dropping the last row moves the focus to the one before it.
    EXPECT_FALSE(list.RefreshRecord(93, true));
    EXPECT_EQ(list.GetFocusedId(), 83); // the last row went: the previous one

    // Record 24 now matches, joins the list and takes the focus. Two rows left and one joined, so
    // the count is 10 − 2 + 1 = 9.
    exec(QStringLiteral("UPDATE LT SET QTY = 3, NAME = 'new 24' WHERE ID = 24"));
    EXPECT_TRUE(list.RefreshRecord(24, true));
    EXPECT_EQ(label.text(), QStringLiteral("9"));
    EXPECT_EQ(list.GetFocusedId(), 24);
    EXPECT_EQ(list.GetFocusedValue(QStringLiteral("NAME"))->Text, QStringLiteral("new 24"));
    // A field that is not in the query gives null.
    EXPECT_EQ(list.GetFocusedValue(QStringLiteral("NOTE")), nullptr);
    // Every row still reads its own record.
    for (int r = 0; r < m.rowCount(); ++r)
        EXPECT_EQ(m.index(r, 0).data().toString().section(u' ', 1).toLongLong(), list.Row(r).Id);

    // The selection comes back in grid order, each id once.
    grid.selectionModel()->select(m.index(4, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid.selectionModel()->select(m.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(list.GetSelectedIds()->GetCommaText(), QStringLiteral("13,53,24"));

    // Restores the shared rows for the tests that follow.
    exec(QStringLiteral("UPDATE LT SET QTY = 3 WHERE ID IN (23, 93)"));
    exec(QStringLiteral("UPDATE LT SET QTY = 4, NAME = 'row 24' WHERE ID = 24"));
}

TEST_F(ViewModelTest, FilterNodesHidesRowsByPatterns) {
    fb::DataSet ds(tr, QStringLiteral("SELECT ID, NAME, NOTE FROM SRT ORDER BY ID"));
    TViewData list(nullptr, nullptr, 44, &grid, ds);
    ownColumns(list, {{"NAME", "", "Название"}, {"NOTE", "", "Примечание"}});
    list.Refresh(1);
    ASSERT_EQ(list.RowCount(), 6);
    auto shown = [&] {
        QList<qint64> ids;
        for (int r = 0; r < list.RowCount(); ++r)
            if (!grid.isRowHidden(r, {}))
                ids << list.Row(r).Id;
        return ids;
    };
    struct Case {
        const char* name;
        bool all;
        QStringList patterns;
        QList<qint64> ids;
    };
    // Matching ignores case, and each pattern may hit either field. With all set, row 2 shows
    // because 'а' is in арбуз and 'ДОМ в лесу' holds 'дом'. Row 3 has 'а' but no 'дом', so it is
    // hidden.
    const Case cases[] = {
        {"all: both patterns", true, {"а", "дом"}, {2, 6}},
        {"any: either pattern", false, {"Груш", "моря"}, {1, 3, 6}},
        {"an empty pattern takes no part", true, {"", "ДОМ"}, {1, 2, 6}},
        {"no patterns show everything", false, {"", ""}, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        list.FilterNodes({QStringLiteral("NAME"), QStringLiteral("NOTE")}, c.all, c.patterns);
        EXPECT_EQ(shown(), c.ids) << c.name;
    }
    EXPECT_EQ(list.RowCount(), 6); // hidden rows still count
}

TEST_F(ViewModelTest, IncrementalSearchFollowsTheSortColumn) {
    fb::DataSet ds(tr, QStringLiteral("SELECT ID, NAME, NOTE FROM SRT ORDER BY ID"));
    TViewData list(nullptr, nullptr, 45, &grid, ds);
    ownColumns(list, {{"NAME", "", "Название"}, {"NOTE", "", "Примечание"}});
    list.Refresh(1);
    grid.show();
    grid.setCurrentIndex(list.Model()->index(0, 0));
    // Without a sort column the search matches nothing, and the focus stays on record 1.
    grid.keyboardSearch(QStringLiteral("кв"));
    EXPECT_EQ(list.GetFocusedId(), 1); // no sort column: nothing matches

    list.HeaderClick(1);
    QTest::qWait(QApplication::keyboardInputInterval() + 10); // a new search, not a continued one
    // Sorted by NOTE, the upper-case 'КВ' finds 'квартира у моря', record 3, so the search ignores
    // case.
    grid.keyboardSearch(QStringLiteral("КВ"));
    EXPECT_EQ(list.GetFocusedId(), 3);
}

// Typing searches the sort column; a key within two seconds of the last one goes on with the
// text typed before (Qt's own pause is 400 ms).
TEST_F(ViewModelTest, TypedSearchGoesOnForTwoSeconds) {
    fb::DataSet ds(tr, QStringLiteral("SELECT ID, NAME, NOTE FROM SRT ORDER BY ID"));
    TViewData list(nullptr, nullptr, 45, &grid, ds);
    ownColumns(list, {{"NAME", "", "Название"}, {"NOTE", "", "Примечание"}});
    list.Refresh(1);
    list.HeaderClick(1);
    grid.show();
    grid.setCurrentIndex(list.Model()->index(0, 0));
    // Sends a key press that carries only text, as typing does, straight to the grid.
    const auto type = [&](const QString& text) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(&grid, &key);
    };
    type(QStringLiteral("д"));
    EXPECT_TRUE(grid.currentIndex().siblingAtColumn(1).data().toString().startsWith(QStringLiteral("д"),
                                                                                    Qt::CaseInsensitive));
    // 700 ms is past Qt's own pause but within two seconds, so 'А' extends the search to 'да',
    // which matches 'дача', record 5.
    QTest::qWait(700);
    type(QStringLiteral("А"));
    EXPECT_EQ(list.GetFocusedId(), 5); // "да": the cottage
}

// Rows of 26 and a header of 24 pixels at least, lines between the cells, and the whole text
// of a cut cell as its hint.
TEST_F(ViewModelTest, GridSizesLinesAndHints) {
    fb::DataSet ds(tr, QStringLiteral("SELECT ID, NAME, NOTE FROM SRT ORDER BY ID"));
    TViewData list(nullptr, nullptr, 45, &grid, ds);
    ownColumns(list, {{"NAME", "", "Название"}, {"NOTE", "", "Примечание"}});
    list.Refresh(1);
    grid.show();
    QApplication::processEvents();
    // The pixel minimums scale with the logical DPI over 96.
    const double scale = grid.logicalDpiY() / 96.0;
    const QModelIndex note = list.Model()->index(2, 1); // "квартира у моря"
    EXPECT_GE(grid.visualRect(note).height(), int(std::lround(26 * scale)));
    EXPECT_GE(grid.header()->height(), int(std::lround(24 * scale)));

    // The lines run along the right and the bottom edge of a cell of short text.
    const QRect cell = grid.visualRect(list.Model()->index(2, 0)); // a short name
    const QImage image = grid.viewport()->grab().toImage();
    // The line colour is read on the cell's right edge itself and compared with points just inside
    // the cell and on its bottom edge.
    const QColor line = image.pixelColor(cell.right(), cell.center().y());
    EXPECT_NE(line, image.pixelColor(cell.right() - 3, cell.center().y()));
    EXPECT_EQ(image.pixelColor(cell.right() - 3, cell.bottom()), line);
    EXPECT_NE(image.pixelColor(cell.right() - 3, cell.bottom() - 2), line);

    // Sends a tooltip event at the cell's centre and returns the shown text, or empty when no hint
    // appears.
    const auto hint = [&](const QModelIndex& index) {
        QToolTip::hideText();
        const QRect r = grid.visualRect(index);
        QHelpEvent help(QEvent::ToolTip, r.center(), grid.viewport()->mapToGlobal(r.center()));
        QApplication::sendEvent(grid.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QModelIndex name = list.Model()->index(2, 0);
    EXPECT_EQ(hint(name), QString());
    EXPECT_EQ(hint(note), QString()); // the last column takes the rest of the width
    // Narrowing the name column to 16 pixels cuts its text, so the hint now gives the whole name.
    grid.header()->resizeSection(0, 16);
    QApplication::processEvents();
    EXPECT_EQ(hint(name), name.data().toString());
}

// A picture column (a BLOB of sub-type -1) shows the stored picture, the data class's
// placeholder for a record that has a picture number of 1 but no picture, and the photo
// placeholder otherwise; its cells carry no text, and the picture is drawn in the middle of
// the cell.
TEST_F(ViewModelTest, PictureColumns) {
    // Placeholder pictures must be loaded before a picture cell can fall back on them.
    ASSERT_TRUE(LoadPlaceholderPictures());
    exec(QStringLiteral("CREATE TABLE PIC (ID BIGINT NOT NULL PRIMARY KEY, IMG_PHOTO BLOB SUB_TYPE -1, "
                        "HAS_IMG_PHOTO INTEGER)"));
    // Record 1 gets a red 6×6 PNG. Record 2 has no picture but a number of 1, and record 3 has
    // neither.
    QImage red(6, 6, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    {
        fb::Transaction t(tdb->db());
        fb::Query q(t, QStringLiteral("INSERT INTO PIC VALUES (:ID, :IMG, :N)"));
        for (const auto& [id, image, n] : {std::tuple{1, png, 1}, std::tuple{2, QByteArray(), 1},
                                           std::tuple{3, QByteArray(), 0}}) {
            q.setParam(QStringLiteral("ID"), id);
            // An empty array is bound as NULL, so records 2 and 3 store no picture at all.
            q.setParam(QStringLiteral("IMG"), image.isEmpty() ? QVariant() : QVariant(image));
            q.setParam(QStringLiteral("N"), n);
            q.execute();
        }
        t.commit();
    }
    fb::DataSet ds(tr, QStringLiteral("SELECT ID, IMG_PHOTO, HAS_IMG_PHOTO FROM PIC ORDER BY ID"));
    TViewData list(nullptr, nullptr, DC_CONTACT, &grid, ds);
    ownColumns(list, {{"IMG_PHOTO", "HAS_IMG_PHOTO", "Фото"}});
    list.Refresh(1);
    ASSERT_FALSE(list.Failed());
    ASSERT_EQ(list.Columns().GetItem(0)->ValueKind, 6);

    QImage contact, photo;
    // The contact and flat placeholders differ, so each fallback case can be told apart.
    AssignPlaceholderPicture(contact, DC_CONTACT, 1);
    AssignPlaceholderPicture(photo, DC_FLAT, 1);
    ASSERT_FALSE(contact.isNull());
    ASSERT_NE(contact, photo);
    const auto picture = [&](int row) { return list.Model()->index(row, 0).data(Qt::DecorationRole).value<QImage>(); };
    EXPECT_EQ(picture(0).pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(picture(1), contact);
    EXPECT_EQ(picture(2), photo);
    EXPECT_EQ(list.Model()->index(0, 0).data().toString(), QString());

    // A 200-pixel column leaves room to see that the picture is drawn at the cell's centre.
    grid.header()->resizeSection(0, 200);
    grid.show();
    QApplication::processEvents();
    const QRect cell = grid.visualRect(list.Model()->index(0, 0));
    const QImage shown = grid.viewport()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(cell.center()), QColor(Qt::red));
}

TEST_F(ViewModelTest, WidthsAndMovesAreStored) {
    fb::DataSet ds(tr, QStringLiteral("SELECT ID, NAME, QTY, PRICE FROM V_LT WHERE ID <= 5"));
    {
        TViewData list(nullptr, nullptr, 40, &grid, ds);
        // Sub-class 2 is one of the two sub-classes that class 40's catalogue lists.
        list.Refresh(2);
        ASSERT_FALSE(list.Failed());
        grid.show();
        list.HeaderClick(0);
        QHeaderView* header = grid.header();
        // A width counts once the drag ends (the right button keeps the header from taking it as a click).
        const QPoint at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, header->viewport()->mapToGlobal(at), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &press);
        header->resizeSection(1, 155);
        QMouseEvent release(QEvent::MouseButtonRelease, at, header->viewport()->mapToGlobal(at), Qt::RightButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &release);
        header->resizeSection(2, 66); // not a drag: not stored

        // NAME moves from first to third, and the model reorders its own columns, so visual and
        // logical indexes stay equal. QTY, widened to 155, is now column 0.
        header->moveSection(0, 2); // NAME after PRICE
        EXPECT_EQ(header->logicalIndex(0), 0); // the model took the order
        EXPECT_EQ(list.Model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Кол-во"));
        EXPECT_EQ(list.Model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Название"));
        EXPECT_EQ(list.Model()->index(0, 2).data().toString(), QStringLiteral("row 1"));
        // The sort set by clicking NAME follows it to column 2, both in the list and in the
        // filter's first sort field.
        EXPECT_EQ(list.SortColumn(), 2); // the sort went with its column
        EXPECT_EQ(grid.columnWidth(0), 155);
        EXPECT_EQ(list.Filter()->GetSortField(0)->Column, 2);
    }
    TViewFieldOptions stored(&ds, 40, nullptr, tr);
    stored.Load(2);
    ASSERT_FALSE(stored.Failed);
    EXPECT_EQ(stored.GetItem(0)->FieldName, QStringLiteral("QTY"));
    EXPECT_EQ(stored.GetItem(0)->Width, 155);
    EXPECT_EQ(stored.GetItem(2)->FieldName, QStringLiteral("NAME"));
    // A column without a width of the user's was fitted to its texts at the first fill, and kept.
    EXPECT_GT(stored.GetItem(1)->Width, 0);
}

TEST_F(ViewModelTest, CellTextsByColumnKind) {
    TReferenceList refs(tr);
    // The reference list is installed globally for lookups. The Unset guard removes it at scope
    // end, even when an assertion returns early.
    TReferenceList::setInstance(&refs);
    struct Unset {
        ~Unset() { TReferenceList::setInstance(nullptr); }
    } unset;
    // Reference 5 holds districts 1 and 2 with names and abbreviations, the lookup the district
    // columns name.
    TReference* book = refs.AddReference(0, 5, 0);
    for (auto [id, name, abbr] : {std::tuple{1, "Центр", "Ц"}, std::tuple{2, "Заречье", "З"}}) {
        TReferenceItem* item = book->Add();
        item->ID = id;
        item->NAME = QString::fromUtf8(name);
        item->ABBR = QString::fromUtf8(abbr);
    }
    fb::DataSet ds(tr, QStringLiteral("SELECT * FROM CT"));
    TViewData list(nullptr, nullptr, 47, &grid, ds);
    list.SetUseStoredColumns(false);
    list.OnColumnsLoaded = [&list] {
        TViewFieldOptions& c = list.Columns();
        // The options are two lookups on DISTRICT_ID (by NAME with a colour shown as red, and by
        // ABBR), a lookup over the id list DISTRICT_IDS, units on AREA and QTY, and a note. They
        // also include a price column shown through the hook and sorted by PRICE, and two options
        // passed false that stay out of the grid.
        c.AddOption(0, "DISTRICT_ID", {}, "Район", 80, -1, 0x0000FF, 5, "NAME", {}, true);
        c.AddOption(0, "DISTRICT_ID", {}, "Район", 80, -1, -1, 5, "ABBR", {}, true);
        c.AddOption(0, "DISTRICT_IDS", {}, "Районы", 80, -1, -1, 5, "NAME", {}, true);
        c.AddOption(0, "AREA", {}, "Площадь", 80, -1, -1, 0, {}, "м²", true);
        c.AddOption(0, "QTY", {}, "Кол-во", 80, -1, -1, 0, {}, "шт", true);
        c.AddOption(0, "NOTE", {}, "Примечание", 80, -1, -1, 0, {}, {}, true);
        c.AddOption(0, "PRICE_TEXT", "PRICE", "Цена", 80, -1, -1, 0, {}, {}, true);
        c.AddOption(0, "QTY", {}, "Кол-во", 80, -1, -1, 0, {}, {}, false);
        c.AddOption(0, "MADE", {}, "Создан", 80, -1, -1, 0, {}, {}, false);
    };
    // Gives the calculated price column its text from PRICE, producing '1500 р.'.
    list.OnGetCellText = [](const TDataSetFieldRow& row, const QString&, QString& text) {
        text = row.Text(QStringLiteral("PRICE")) + QStringLiteral(" р.");
    };
    list.Refresh(1);
    ASSERT_FALSE(list.Failed());
    ASSERT_EQ(list.Model()->columnCount(), 7); // the hidden column is no grid column

    // Expected per column: district 2's name and abbreviation, both names for '1|2', and AREA
    // rounded to two places with its unit. Then QTY 0 shown as a single space, the note's CR LF
    // shown as a space, and the hooked price.
    const QStringList expected = {"Заречье", "З", "Центр, Заречье", FloatToTextTrimmed(45.68, 2) + " м²", " ", "a b",
                                  "1500 р."};
    // CT holds a single row.
    EXPECT_EQ(column(list, 0).size(), 1);
    for (int c = 0; c < expected.size(); ++c)
        EXPECT_EQ(list.Model()->index(0, c).data().toString(), expected[c]) << c;
    EXPECT_EQ(list.Model()->index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    // A numeric column is right-aligned.
    EXPECT_EQ(list.Model()->index(0, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);

    grid.setCurrentIndex(list.Model()->index(0, 0));
    const TViewFieldValues* values = list.GetFocusedValues();
    // The focused values hold all nine options, the two hidden ones included.
    ASSERT_EQ(values->Count(), 9);
    EXPECT_EQ(values->Cell(8)->Text, DateTimeColumnText(QDateTime(QDate(2024, 3, 5), QTime(6, 0)), true));
    EXPECT_DOUBLE_EQ(values->Cell(8)->Number, 45356.25); // days since 30 December 1899
    EXPECT_EQ(values->Cell(6)->AsInt64(), 1500); // a calculated column sorts by its raw field
    EXPECT_EQ(values->Cell(7)->Text, QString()); // an empty hidden cell stays empty
    EXPECT_DOUBLE_EQ(values->Cell(3)->Number, 45.678);
}

// The trigger refuses class 46's column settings, so loading fails. The list reports the failure
// and shows no rows, with a count of 0.
TEST_F(ViewModelTest, ColumnsThatFailToLoadLeaveTheListEmpty) {
    fb::DataSet ds(tr, QStringLiteral("SELECT ID, NAME FROM V_LT"));
    TViewData list(nullptr, &label, 46, &grid, ds);
    list.Refresh(1);
    EXPECT_TRUE(list.Failed());
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(list.Model()->rowCount(), 0);
    EXPECT_EQ(label.text(), QStringLiteral("0"));
}

} // namespace
