/*
 * Checks the demo database's column catalogue in three ways. It checks the default columns of each
 * list class in each of its sub-classes. It checks that every seeded field name is a real column
 * of its class table. It checks that moving a column or saving a width is kept for the next load.
 * SetUp fixes the current user, the program code and an agency setting before any options load.
 * strings() and shown() read the catalogue two ways: with raw SQL in a fresh transaction, and
 * through TViewFieldOptions on the fixture's shared transaction.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "firebird/Query.h"
#include "firebird/RowWriter.h"
#include "firebird/Transaction.h"
#include "framework/filter/ViewFieldOptions.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// The demo database's column catalogue as the program's user ADMIN (101) of program "DV" meets it.
class DemoColumnsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        // The same user id, 101, appears in the test fixtures' seeded settings; TearDown sets it
        // back to 0.
        CurrentUser().Id = 101;
        ProgramSettings().AppCode = QStringLiteral("DV");
        AgencySettings().ShowObjectContact = true;
    }
    void TearDown() override {
        CurrentUser().Id = 0;
        AgencySettings().ShowObjectContact = false;
        SetErrorLogFolder(QString());
    }

    // Returns the first column of every row, in the query's order; each named parameter is bound
    // before the query opens.
    QStringList strings(const QString& sql, const fb::FieldValues& params = {}) {
        fb::Transaction t(tdb.db());
        fb::Query q(t, sql);
        for (const auto& [name, value] : params)
            q.setParam(name, value);
        q.open();
        QStringList r;
        while (q.next())
            r << q.field(0).asVariant().toString().trimmed();
        return r;
    }
    QStringList shown(quint8 dataClass, quint8 subClass) {
        // Built with no parent and no view columns on the fixture's tr, so it also sees changes
        // that tr has made but not yet committed.
        TViewFieldOptions o(nullptr, dataClass, nullptr, tr);
        o.Load(subClass);
        // A non-fatal check, so a failed load still returns its (possibly empty) list and the
        // caller's comparison reports the difference.
        EXPECT_FALSE(o.Failed);
        QStringList r;
        for (int i = 0; i < o.Count(); ++i)
            r << o.GetItem(i)->FieldName;
        return r;
    }

    QTemporaryDir logDir;
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    // Shared by shown() and by the options objects in the tests, so a later Load sees a move or
    // width saved earlier without a commit.
    fb::Transaction tr{tdb.db()};
};

// The class numbers that have lists; 12 and the numbers from 14 to 20 are not among them.
const QList<quint8> kListClasses = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 21, 23, 25, 27, 29};

TEST_F(DemoColumnsTest, EveryListClassGetsItsDefaultsInOrderInEverySubClassOfItsList) {
    // Confirms the demo data is seeded for program "DV", the same code that SetUp gives
    // ProgramSettings.
    EXPECT_EQ(strings(QStringLiteral("SELECT VAL FROM CONFIG WHERE SECTION='VERSION' AND PARAM='APP_CODE'")),
              QStringList{"DV"});
    for (quint8 dc : kListClasses) {
        // The sub-classes are chosen by class. For example, class 5 gives {1,2,3,4}, 11 gives
        // {6,7,9}, 13 gives {8}, and 21 gives {1,11,12,14,15}.
        const QList<int> subClasses = dc <= 10   ? QList<int>{1, 2, 3, 4}
                                      : dc == 11 ? QList<int>{6, 7, 9}
                                      : dc == 13 ? QList<int>{8}
                                                 : QList<int>{1, 11, 12, 14, 15};
        // The defaults; the catalogue offers more.
        const QStringList catalogue = strings(
            QStringLiteral("SELECT FIELD_NAME FROM REFERENCE_VIEW_FIELD WHERE DATA_CLASS=:DC AND TO_VIEW=1 ORDER BY NPP"),
            {{QStringLiteral("DC"), int(dc)}});
        // Each class must have between 6 and 10 default columns, both bounds included.
        EXPECT_GE(catalogue.size(), 6) << int(dc);
        EXPECT_LE(catalogue.size(), 10) << int(dc);
        for (int sub : subClasses)
            EXPECT_EQ(shown(dc, quint8(sub)), catalogue) << int(dc) << '/' << sub;
    }
}

TEST_F(DemoColumnsTest, EverySeededNameIsAPlainColumnOfItsClassTable) {
    // Only upper-case letters, digits and underscores, starting with a letter, so a quoted name or
    // an expression fails.
    const QRegularExpression identifier(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    for (quint8 dc : kListClasses) {
        // Rows of no program (empty APP_CODES) only name what the openness levels may open on a
        // card; no list and no workbook selects them.
        const QStringList names = strings(
            QStringLiteral("SELECT FIELD_NAME FROM REFERENCE_VIEW_FIELD WHERE DATA_CLASS=:DC AND "
                           "(APP_CODES IS NULL OR APP_CODES <> '')"),
            {{QStringLiteral("DC"), int(dc)}});
        // Column names of the class table from the Firebird system catalogue, used to check that
        // each seeded name exists.
        const QStringList columns =
            strings(QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME=:T"),
                    {{QStringLiteral("T"), DataClassToTableName(dc)}});
        // Fatal, so a class whose table name resolves to nothing stops the test instead of failing
        // once per name.
        ASSERT_FALSE(columns.isEmpty()) << int(dc);
        for (const QString& name : names) {
            EXPECT_TRUE(identifier.match(name).hasMatch()) << name.toStdString();
            // The Excel templates also offer calculated fields, which no table holds.
            if (name.endsWith(QStringLiteral("_STR")))
                continue;
            EXPECT_TRUE(columns.contains(name)) << DataClassToTableName(dc).toStdString() << '.' << name.toStdString();
        }
    }
}

TEST_F(DemoColumnsTest, AMoveReordersAndAWidthHoldsInEverySubClass) {
    QTreeView view;
    TTreeViewColumns columns(&view);
    // Bound to the view's columns, so MoveColumn and SaveWidth act on a real view; before is read
    // back in sub-class 2 after Apply.
    TViewFieldOptions flats(nullptr, DC_FLAT, &columns, tr);
    flats.Apply(true, 2);
    ASSERT_FALSE(flats.Failed);
    const QStringList before = shown(DC_FLAT, 2);
    // The moves are one-based: column 3 becomes column 1, which for a list [a,b,c,d] is
    // expected.move(2,0), giving [c,a,b,d].
    flats.MoveColumn(3, 1);
    ASSERT_FALSE(flats.Failed);
    QStringList expected = before;
    expected.move(2, 0);
    EXPECT_EQ(shown(DC_FLAT, 2), expected);

    // View column 0 now holds expected[0], the moved field, so its width is saved under that
    // field.
    view.setColumnWidth(0, 173);
    flats.SaveWidth(0);
    ASSERT_FALSE(flats.Failed);
    TViewFieldOptions other(nullptr, DC_FLAT, nullptr, tr);
    // A fresh object loading sub-class 3 shows that the width was saved for the field, not only
    // for sub-class 2.
    other.Load(3);
    const int i = other.IndexOf(expected[0]);
    ASSERT_GE(i, 0);
    EXPECT_EQ(other.GetItem(i)->Width, 173);
}

} // namespace
