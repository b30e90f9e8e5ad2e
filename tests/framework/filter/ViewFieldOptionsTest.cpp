/*
 * Tests TViewFieldOptions and TTableTemplates against a temporary database that holds user 101's
 * column layouts. Each fixture fills REFERENCE_VIEW_FIELD with eight columns of class 1 and opens
 * an empty OPT_LIST select, and the options read their field kinds from it. Loads and applies
 * create and read VIEW_FIELD_SETTINGS and template rows. Grid moves and widths write back to those
 * rows, and a failed write must roll back the shared transaction. The last test checks the byte
 * order of the stored-colour conversions.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "firebird/DataSet.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/filter/ViewFieldOptions.h"

#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// A catalogue of class 1 with a column for another program, one for sub-class 3 only, an
// object contact and a lookup over a numeric field.
class ViewFieldOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        CurrentUser().Id = 101;
        ProgramSettings().AppCode = QStringLiteral("DV");
        AgencySettings().ShowObjectContact = false;
        // Values follow the column order of the INSERT below, with sub-classes and app codes as
        // pipe-framed lists. For sub-class 1 and code DV, ROOM_COUNT still shows with NULL app
        // codes. NOTE is for sub-class 3 only, OTHER carries another code, AREA has TO_VIEW 0 and
        // DISTRICT_ID has lookup 5.
        const char* rows[] = {
            "1, 1, 'PRICE', 'Цена', 1, '|1|2|3|', '|DV|', 1, NULL, 0",
            "2, 1, 'ROOM_COUNT', 'Комнат', 2, '|1|2|3|', NULL, 1, NULL, 0",
            "3, 1, 'CONTACT_PHONE', 'Телефон', 3, '|1|2|3|', '|DV|', 1, NULL, 0",
            "4, 1, 'DISTRICT_ID', 'Район', 4, '|1|2|3|', '|DV|', 1, 5, 0",
            "5, 1, 'NOTE', 'Примечание', 5, '|3|', '|DV|', 1, NULL, 0",
            "6, 1, 'OTHER', 'Чужая', 6, '|1|2|3|', '|XX|', 1, NULL, 0",
            "7, 1, 'REG_DATE', 'Дата', 7, '|1|2|3|', '|DV|', 1, NULL, 0",
            "8, 1, 'AREA', 'Площадь', 8, '|1|2|3|', '|DV|', 0, NULL, 0",
        };
        for (const char* r : rows)
            tdb.db().executeImmediate(QStringLiteral("INSERT INTO REFERENCE_VIEW_FIELD (ID, DATA_CLASS, FIELD_NAME, "
                                                     "CAPTION, NPP, DATA_SUB_CLASSES, APP_CODES, TO_VIEW, LOOKUP_ID, "
                                                     "TO_EXCEL) VALUES (%1)")
                                          .arg(QString::fromUtf8(r)));
        // OPT_LIST stays empty because the select only supplies field types. PHOTO has no
        // reference row, so it is met only when a test adds it by hand.
        tdb.db().executeImmediate(QStringLiteral(
            "CREATE TABLE OPT_LIST (ID INTEGER, PRICE DOUBLE PRECISION, ROOM_COUNT SMALLINT, DISTRICT_ID INTEGER, "
            "NOTE VARCHAR(20), REG_DATE DATE, AREA NUMERIC(9,2), PHOTO BLOB SUB_TYPE -1)"));
        // The dataset is opened here so that every TViewFieldOptions built on ds can read the
        // kinds of its fields.
        ds.setSql(QStringLiteral("SELECT * FROM OPT_LIST"));
        ds.open();
    }
    void TearDown() override {
        CurrentUser().Id = 0;
        SetErrorLogFolder(QString());
    }

    // Loads a fresh list for the sub-class with no grid and returns its field names in order. A
    // load that sets Failed fails the calling test.
    QStringList names(quint8 subClass) {
        TViewFieldOptions o(&ds, 1, nullptr, tr);
        o.Load(subClass);
        EXPECT_FALSE(o.Failed);
        QStringList r;
        for (int i = 0; i < o.Count(); ++i)
            r << o.GetItem(i)->FieldName;
        return r;
    }

    // Members are built top to bottom and destroyed in reverse, so the database outlives the
    // transaction and the transaction outlives the dataset.
    QTemporaryDir logDir;
    dvtest::TempDatabase tdb;
    fb::Transaction tr{tdb.db()};
    fb::DataSet ds{tr};
};

TEST_F(ViewFieldOptionsTest, FirstLoadGivesTheDefaultsOfTheSubClassInOrderWithoutContacts) {
    // Sub-class 1 keeps NPP order. CONTACT_PHONE is hidden, NOTE belongs to sub-class 3, OTHER to
    // another program, and AREA is not for view.
    EXPECT_EQ(names(1), (QStringList{"PRICE", "ROOM_COUNT", "DISTRICT_ID", "REG_DATE"}));
    EXPECT_EQ(names(3), (QStringList{"PRICE", "ROOM_COUNT", "DISTRICT_ID", "NOTE", "REG_DATE"}));
    // With contacts shown, CONTACT_PHONE returns to its NPP place between ROOM_COUNT and
    // DISTRICT_ID.
    AgencySettings().ShowObjectContact = true;
    EXPECT_EQ(names(1), (QStringList{"PRICE", "ROOM_COUNT", "CONTACT_PHONE", "DISTRICT_ID", "REG_DATE"}));
    AgencySettings().ShowObjectContact = false;
    // Every column of the class got its settings row, so the column dialog finds it; no width
    // yet: the list fits the column to its texts.
    fb::Query q(tr, QStringLiteral("SELECT COUNT(*) FROM VIEW_FIELD_SETTINGS WHERE DBUSER_ID=101 AND WIDTH IS NULL "
                                   "AND BG_COLOR=-1 AND FG_COLOR=-1"));
    q.open();
    ASSERT_TRUE(q.next());
    // After three loads there are still eight rows, one per column of the class with OTHER and
    // AREA included, so a repeated load adds none.
    EXPECT_EQ(q.field(0).asVariant().toInt(), 8);
}

TEST_F(ViewFieldOptionsTest, KindsComeFromTheDatasetAndALookupIsText) {
    TViewFieldOptions o(&ds, 1, nullptr, tr);
    struct Case {
        const char* field;
        const char* raw;
        int lookup;
        const char* attr;
        int kind;
        int attrIndex;
    };
    // The kind follows the dataset's field, or the field named in raw: CALC reads PRICE's kind 3,
    // while CALC2, absent from the dataset, gets 1 like the VARCHAR NOTE. DISTRICT_ID is INTEGER,
    // but lookup 5 makes it 1. Attribute names map to indexes: NAME to 4, ABBR to 5, EXTRA_5 to
    // 11. Lowercase name is not matched and gives 255, and an empty name gives 0.
    const Case cases[] = {
        {"PRICE", "", 0, "", 3, 0},      {"ROOM_COUNT", "", 0, "NAME", 2, 4}, {"DISTRICT_ID", "", 5, "ABBR", 1, 5},
        {"NOTE", "", 0, "EXTRA_5", 1, 11}, {"REG_DATE", "", 0, "name", 5, 255}, {"AREA", "", 0, "", 2, 0},
        {"PHOTO", "", 0, "", 6, 0},       {"CALC", "PRICE", 0, "", 3, 0},     {"CALC2", "", 0, "", 1, 0},
    };
    for (const Case& c : cases) {
        const int i = o.AddOption(0, c.field, c.raw, c.field, 50, -1, -1, c.lookup, c.attr, {}, true);
        EXPECT_EQ(o.GetItem(i)->ValueKind, c.kind) << c.field;
        EXPECT_EQ(o.GetItem(i)->LookupAttribute, c.attrIndex) << c.field;
    }
    // AREA was the sixth option added, and the name lookup is case-sensitive.
    EXPECT_EQ(o.IndexOf("AREA"), 5);
    EXPECT_EQ(o.IndexOf("area"), -1);
}

TEST_F(ViewFieldOptionsTest, ApplyBuildsTheGridMovesAndWidthsAreStored) {
    AgencySettings().ShowObjectContact = true;
    QTreeView view;
    TTreeViewColumns columns(&view);
    TViewFieldOptions o(&ds, 1, &columns, tr);
    // ID is added through OnLoaded with its last argument false and does not become a grid column.
    // The grid keeps the five columns of sub-class 2 with contacts.
    o.OnLoaded = [](TViewFieldOptions& opts) {
        opts.AddOption(0, "ID", {}, "ID", 10, -1, -1, 0, {}, {}, false);
    };
    o.Apply(false, 2);
    ASSERT_TRUE(o.Applied);
    ASSERT_EQ(columns.model()->columnCount(), 5);
    EXPECT_EQ(columns.model()->headerData(0, Qt::Horizontal).toString(), "Цена");
    EXPECT_EQ(o.GetItem(1)->Width, 0); // none yet: the grid keeps its own
    EXPECT_EQ(view.columnWidth(1), view.header()->defaultSectionSize());

    view.setColumnWidth(1, 140);
    // SaveWidth takes a 0-based grid index, and column 1 is ROOM_COUNT here.
    o.SaveWidth(1);
    EXPECT_FALSE(o.Failed);
    // MoveColumn takes 1-based positions. 3 to 1 brings CONTACT_PHONE to the front, giving
    // CONTACT_PHONE, PRICE, ROOM_COUNT, DISTRICT_ID, REG_DATE, and 2 to 2 leaves that order as it
    // is.
    o.MoveColumn(3, 1);
    EXPECT_FALSE(o.Failed);
    o.MoveColumn(2, 2);
    // Applying again shows the stored moves and width: ROOM_COUNT, now at column 2, keeps its 140.
    o.Apply(true, 2);
    AgencySettings().ShowObjectContact = false;
    ASSERT_EQ(columns.model()->columnCount(), 5);
    EXPECT_EQ(columns.model()->headerData(0, Qt::Horizontal).toString(), "Телефон");
    EXPECT_EQ(columns.model()->headerData(1, Qt::Horizontal).toString(), "Цена");
    EXPECT_EQ(view.columnWidth(2), 140);
    // The width holds for every sub-class of the class.
    TViewFieldOptions other(&ds, 1, nullptr, tr);
    other.Load(3);
    EXPECT_EQ(other.GetItem(other.IndexOf("ROOM_COUNT"))->Width, 140);
    // The moves made in sub-class 2 leave sub-class 3's order alone, so PRICE is still first.
    EXPECT_EQ(other.GetItem(0)->FieldName, "PRICE");
}

// With contacts hidden the grid has fewer columns than the stored layout; a drag still moves
// the column that was dragged, and the settings stay in step with the grid.
TEST_F(ViewFieldOptionsTest, MovesWithHiddenContactsMoveTheDraggedColumn) {
    QTreeView view;
    TTreeViewColumns columns(&view);
    TViewFieldOptions o(&ds, 1, &columns, tr);
    o.Apply(false, 2);
    ASSERT_EQ(names(2), (QStringList{"PRICE", "ROOM_COUNT", "DISTRICT_ID", "REG_DATE"}));
    // Positions count shown columns only. Position 3 of PRICE, ROOM_COUNT, DISTRICT_ID, REG_DATE
    // is DISTRICT_ID, not the hidden CONTACT_PHONE, and it goes first.
    o.MoveColumn(3, 1);
    EXPECT_FALSE(o.Failed);
    EXPECT_EQ(o.GetItem(0)->FieldName, "DISTRICT_ID");
    EXPECT_EQ(names(2), (QStringList{"DISTRICT_ID", "PRICE", "ROOM_COUNT", "REG_DATE"}));
    // Position 2 is PRICE, and moving it to 4 puts it at the end of the shown columns.
    o.MoveColumn(2, 4);
    EXPECT_FALSE(o.Failed);
    EXPECT_EQ(names(2), (QStringList{"DISTRICT_ID", "ROOM_COUNT", "REG_DATE", "PRICE"}));
    view.setColumnWidth(0, 77);
    o.SaveWidth(0);
    // Shown again, CONTACT_PHONE stays after ROOM_COUNT, its neighbour before the moves, and the
    // other columns keep the moved order.
    AgencySettings().ShowObjectContact = true;
    EXPECT_EQ(names(2), (QStringList{"DISTRICT_ID", "ROOM_COUNT", "CONTACT_PHONE", "REG_DATE", "PRICE"}));
    TViewFieldOptions shown(&ds, 1, nullptr, tr);
    shown.Load(2);
    // The width saved from grid column 0 went to DISTRICT_ID, which is first in the layout.
    EXPECT_EQ(shown.GetItem(0)->Width, 77);
}

// A failed write is rolled back, so that the transaction holds nothing for a later commit.
TEST_F(ViewFieldOptionsTest, AFailedColumnOperationRollsItsTransactionBack) {
    QTreeView view;
    TTreeViewColumns columns(&view);
    TViewFieldOptions o(&ds, 1, &columns, tr);
    o.Apply(false, 1);
    ASSERT_TRUE(o.Applied);
    // The triggers make every update of either table raise, so both SaveWidth's width write and
    // MoveColumn's order write fail.
    tdb.db().executeImmediate(QStringLiteral("CREATE EXCEPTION E_NO_CHANGE 'no change'"));
    tdb.db().executeImmediate(QStringLiteral(
        "CREATE TRIGGER T_NO_WIDTH FOR VIEW_FIELD_SETTINGS BEFORE UPDATE AS BEGIN EXCEPTION E_NO_CHANGE; END"));
    tdb.db().executeImmediate(QStringLiteral(
        "CREATE TRIGGER T_NO_MOVE FOR VIEW_TABLE_TEMPLATE_FIELD BEFORE UPDATE AS BEGIN EXCEPTION E_NO_CHANGE; END"));
    const std::function<void()> operations[] = {[&] { o.SaveWidth(0); }, [&] { o.MoveColumn(2, 1); }};
    for (const auto& operation : operations) {
        // Failed is cleared before each operation so that each check sees that operation's own
        // failure.
        o.Failed = false;
        // Work of the transaction left over from before the operation goes with it.
        fb::Query pending(tr, QStringLiteral("INSERT INTO VIEW_TABLE_TEMPLATE (NAME, DATA_CLASS, DATA_SUB_CLASS, "
                                             "DBUSER_ID) VALUES ('Лишний', 1, 0, 101)"));
        pending.execute();
        operation();
        EXPECT_TRUE(o.Failed);
        // The failure rolls back the whole transaction, the pending insert included, so the count
        // below is 0.
        EXPECT_FALSE(tr.isActive());
        fb::Query q(tr, QStringLiteral("SELECT COUNT(*) FROM VIEW_TABLE_TEMPLATE WHERE NAME='Лишний'"));
        q.open();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.field(0).asVariant().toInt(), 0);
        q.close();
        // Ends the count's transaction before the next pass adds its own pending row.
        tr.commit();
    }
}

TEST_F(ViewFieldOptionsTest, TemplatesAreStoredListedAndApplied) {
    // Stores a template for user 101 and class 1 through the procedure and commits it. The ids are
    // REFERENCE_VIEW_FIELD IDs joined by '|', in column order.
    auto store = [this](int id, const QString& name, quint8 sub, const QString& ids) {
        fb::Query q(tr, QStringLiteral("EXECUTE PROCEDURE SET_VIEW_FIELD_TEMPLATE(:TEMPLATE_ID, :NAME, :DBUSER_ID, "
                                       ":DATA_CLASS, :DATA_SUB_CLASS, :FIELD_IDS)"));
        q.setParam("TEMPLATE_ID", id);
        q.setParam("NAME", name);
        q.setParam("DBUSER_ID", 101);
        q.setParam("DATA_CLASS", 1);
        q.setParam("DATA_SUB_CLASS", sub);
        q.setParam("FIELD_IDS", ids);
        q.execute();
        tr.commit();
    };
    store(0, "Короткий", 2, "7|1");
    // Saving the same name again with id 0 replaces the first save rather than adding a template,
    // since the list below has one such entry. 7|1|2 reads back as REG_DATE, PRICE, ROOM_COUNT.
    store(0, "Короткий", 2, "7|1|2");
    EXPECT_EQ(names(2), (QStringList{"REG_DATE", "PRICE", "ROOM_COUNT"}));
    // Storing under the current-layout name for sub-class 1 makes that sub-class load only
    // ROOM_COUNT.
    store(0, "Текущий", 1, "2");
    EXPECT_EQ(names(1), QStringList{"ROOM_COUNT"});

    TTableTemplates t(tr, 1);
    t.Load();
    ASSERT_FALSE(t.Failed);
    QStringList templateNames;
    QList<int> ids;
    t.GetNames(templateNames, ids);
    // The default entry comes first with id -1, and the current-layout name is not listed.
    EXPECT_EQ(templateNames, (QStringList{"По умолчанию", "Короткий"}));
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids[0], -1);

    QMenu menu;
    menu.addSeparator();
    menu.addAction("Настроить...");
    int clicked = 0;
    t.FillMenu(&menu, [&clicked](int id) { clicked = id; });
    t.FillMenu(&menu, [&clicked](int id) { clicked = id; });
    // The second fill replaces the first fill's entries. Two templates, the separator and the
    // existing action make four, with the templates placed ahead of the separator.
    ASSERT_EQ(menu.actions().size(), 4);
    EXPECT_EQ(menu.actions()[1]->text(), "Короткий");
    // Triggering an entry passes its template id to the callback.
    menu.actions()[1]->trigger();
    EXPECT_EQ(clicked, ids[1]);

    // A template stored for sub-class 2 can be applied to sub-class 1, and id -1 brings back the
    // defaults.
    ASSERT_TRUE(t.ApplyTemplate(ids[1], 1));
    EXPECT_EQ(names(1), (QStringList{"REG_DATE", "PRICE", "ROOM_COUNT"}));
    ASSERT_TRUE(t.ApplyTemplate(-1, 1));
    EXPECT_EQ(names(1), (QStringList{"PRICE", "ROOM_COUNT", "DISTRICT_ID", "REG_DATE"}));
}

TEST(StoredColor, ConvertsBgrAndDefault) {
    // Stored colours keep red in the low byte, so 0xFF8000 splits into red 0x00, green 0x80 and
    // blue 0xFF. -1 stands for no colour in both directions.
    EXPECT_FALSE(StoredColorToQColor(-1).isValid());
    EXPECT_EQ(StoredColorToQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(StoredColorToQColor(0xFF8000), QColor(0, 0x80, 0xFF));
    EXPECT_EQ(QColorToStoredColor(QColor(0, 0x80, 0xFF)), 0xFF8000);
    EXPECT_EQ(QColorToStoredColor(QColor()), -1);
}

} // namespace
