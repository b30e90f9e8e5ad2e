/*
 * Checks the fb wrapper against a temporary database holding one table T. The tests cover how
 * transactions see each other's rows and roll back on destruction, and named parameters used more
 * than once. Values of each column type round-trip, doubles are written to NUMERIC, and engine
 * errors arrive with their codes. Fields are looked up by name, procedures run, and auto-commit is
 * tested. RowWriter, DataSet refresh and the SQL text rewriting in sqltext are covered, as are
 * inline reading of text BLOBs and cursors closed by a commit.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "firebird/DataSet.h"
#include "firebird/Error.h"
#include "firebird/Query.h"
#include "firebird/RowWriter.h"
#include "firebird/Transaction.h"

#include <gtest/gtest.h>

#include <limits>

using namespace fb;

namespace {

// T has one column for each kind of value the tests round-trip: integers, text, a decimal, a
// double, a date, a timestamp, a fixed CHAR, a text BLOB, a binary BLOB and a flag.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        tdb.db().executeImmediate(QStringLiteral(
            "CREATE TABLE T (ID BIGINT NOT NULL PRIMARY KEY, NAME VARCHAR(50), QTY INTEGER, PRICE NUMERIC(18,2),"
            " AREA DOUBLE PRECISION, MADE DATE, EDIT_DT TIMESTAMP, CODE CHAR(6), NOTE BLOB SUB_TYPE 1,"
            " PIC BLOB SUB_TYPE 0, FLAG T_BOOLEAN)"));
    }

    // Counts T's rows as the given transaction sees them. next() is not checked, since COUNT with
    // no GROUP BY always yields one row.
    qint64 count(Transaction& tr) {
        Query q(tr, QStringLiteral("SELECT COUNT(*) FROM T"));
        q.open();
        q.next();
        return q.field(0).asInt64();
    }

    dvtest::TempDatabase tdb;
};

TEST_F(DatabaseTest, TransactionsDoNotSeeEachOthersUncommittedRows) {
    // a and b run at the same time on the same database. b sees a's insert only once a has
    // committed.
    Transaction a(tdb.db()), b(tdb.db());
    Query ins(a, QStringLiteral("INSERT INTO T (ID, NAME) VALUES (1, 'x')"));
    ins.execute();
    EXPECT_EQ(count(a), 1);
    EXPECT_EQ(count(b), 0);
    a.commit();
    EXPECT_EQ(count(b), 1); // read committed sees it now
}

TEST_F(DatabaseTest, ActiveTransactionRollsBackWhenDestroyed) {
    {
        // a is still active when its scope ends, and its destructor rolls it back, so b counts no
        // rows.
        Transaction a(tdb.db());
        Query(a, QStringLiteral("INSERT INTO T (ID) VALUES (7)")).execute();
    }
    Transaction b(tdb.db());
    EXPECT_EQ(count(b), 0);
}

TEST_F(DatabaseTest, ParameterUsedThreeTimesBindsOnceByName) {
    Transaction tr(tdb.db());
    // The three :v, :V and :v name one parameter, whatever their case, and it is listed as "V".
    // One setParam fills all three: ID 21, QTY 22, AREA 42.
    Query q(tr, QStringLiteral("INSERT INTO T (ID, QTY, AREA) VALUES (:v, :V + 1, :v * 2)"));
    EXPECT_TRUE(q.hasParam(QStringLiteral("v")));
    EXPECT_FALSE(q.hasParam(QStringLiteral("w")));
    EXPECT_EQ(q.paramNames(), QStringList{QStringLiteral("V")});
    q.setParam(QStringLiteral("v"), 21);
    EXPECT_EQ(q.execute(), 1);
    Query s(tr, QStringLiteral("SELECT ID, QTY, AREA FROM T"));
    s.open();
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.field(QStringLiteral("id")).asInt64(), 21);
    EXPECT_EQ(s.field(QStringLiteral("QTY")).asInt(), 22);
    EXPECT_DOUBLE_EQ(s.field(QStringLiteral("AREA")).asDouble(), 42.0);
    // Setting a name the statement lacks throws rather than being ignored.
    EXPECT_THROW(q.setParam(QStringLiteral("nope"), 1), Error);
}

TEST_F(DatabaseTest, ValuesRoundTripWithTheirTypes) {
    Transaction tr(tdb.db());
    // One prepared insert is run three times with new values. The rows hold the largest qint64
    // with a Cyrillic name, -1 with an empty string, and 2 with a null name.
    struct Row {
        qint64 id;
        QVariant name;
    };
    const qint64 maxId = std::numeric_limits<qint64>::max();
    const QString cyr = QStringLiteral("Квартира с ёлкой");
    Query ins(tr, QStringLiteral("INSERT INTO T (ID, NAME, PRICE, MADE, EDIT_DT, CODE, NOTE, PIC, FLAG) "
                                 "VALUES (:ID, :NAME, :PRICE, :MADE, :DT, :CODE, :NOTE, :PIC, :FLAG)"));
    // The length of 7 is given explicitly, so the leading zero byte does not end the array.
    const QByteArray pic("\x00\xff\x10JPEG", 7);
    // The milliseconds must survive the round trip through TIMESTAMP.
    const QDateTime dt(QDate(2024, 3, 5), QTime(14, 7, 9, 123));
    for (const Row& r : {Row{maxId, cyr}, Row{-1, QString("")}, Row{2, QVariant()}}) {
        ins.setParam(QStringLiteral("ID"), r.id);
        ins.setParam(QStringLiteral("NAME"), r.name);
        ins.setParam(QStringLiteral("PRICE"), 1234.5);
        ins.setParam(QStringLiteral("MADE"), QDate(2024, 2, 29));
        ins.setParam(QStringLiteral("DT"), dt);
        ins.setParam(QStringLiteral("CODE"), QStringLiteral("ab"));
        ins.setParam(QStringLiteral("NOTE"), cyr);
        ins.setParam(QStringLiteral("PIC"), pic);
        ins.setParam(QStringLiteral("FLAG"), true);
        ins.execute();
    }
    // tr is used again after the commit; the next statement starts it anew.
    tr.commit();

    Query s(tr, QStringLiteral("SELECT * FROM T WHERE ID = :ID"));
    s.setParam(QStringLiteral("ID"), maxId);
    s.open();
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.field(QStringLiteral("ID")).asInt64(), maxId);
    EXPECT_EQ(s.field(QStringLiteral("NAME")).asString(), cyr);
    // NUMERIC(18,2) holds 1234.50. It reads as the double 1234.5 and as the text "1234.5", without
    // the trailing zero.
    EXPECT_EQ(s.field(QStringLiteral("PRICE")).asDouble(), 1234.5);
    EXPECT_EQ(s.field(QStringLiteral("PRICE")).asString(), QStringLiteral("1234.5"));
    EXPECT_EQ(s.field(QStringLiteral("MADE")).asDate(), QDate(2024, 2, 29));
    EXPECT_EQ(s.field(QStringLiteral("EDIT_DT")).asDateTime(), dt);
    EXPECT_EQ(s.field(QStringLiteral("CODE")).asString(), QStringLiteral("ab")); // CHAR padding dropped
    EXPECT_EQ(s.field(QStringLiteral("NOTE")).asString(), cyr);
    EXPECT_EQ(s.field(QStringLiteral("PIC")).asBytes(), pic);
    // The flag written as true reads back as 1.
    EXPECT_EQ(s.field(QStringLiteral("FLAG")).asInt(), 1);
    // An unknown column name throws instead of returning an empty value.
    EXPECT_THROW(s.field(QStringLiteral("MISSING")), Error);
    EXPECT_FALSE(s.next());

    // The stored bytes really are WIN1251: one byte per letter.
    Query len(tr, QStringLiteral("SELECT OCTET_LENGTH(NAME), NAME FROM T WHERE NAME = :N"));
    len.setParam(QStringLiteral("N"), cyr);
    len.open();
    ASSERT_TRUE(len.next());
    EXPECT_EQ(len.field(0).asInt(), cyr.size());

    // An empty string and a null stay distinct. ID -1 reads a non-null "", while ID 2 reads null,
    // and value() then returns an invalid QVariant.
    Query e(tr, QStringLiteral("SELECT NAME FROM T WHERE ID = :ID"));
    e.setParam(QStringLiteral("ID"), -1);
    e.open();
    ASSERT_TRUE(e.next());
    EXPECT_FALSE(e.field(0).isNull());
    EXPECT_EQ(e.field(0).asString(), QString(""));
    // The same query is opened again with a new parameter value.
    e.setParam(QStringLiteral("ID"), 2);
    e.open();
    ASSERT_TRUE(e.next());
    EXPECT_TRUE(e.field(0).isNull());
    EXPECT_FALSE(e.value(QStringLiteral("NAME")).isValid());
}

// A double written to a NUMERIC column keeps the decimal digits a double holds; the engine's
// own conversion of the binary value changed the last places (999999999999999 -> ...999.04).
TEST_F(DatabaseTest, ADoubleIsWrittenToANumericColumnAsItsDecimalDigits) {
    // Each case pairs a double with the text the column holds after CAST. For example, 0.1 + 0.2
    // is 0.30000000000000004 and is stored as "0.30", while 1e-9 rounds to "0.00".
    const struct {
        double value;
        const char* stored;
    } cases[] = {
        {999999999999999.0, "999999999999999.00"},
        {-999999999999999.0, "-999999999999999.00"},
        {9999999999999.99, "9999999999999.99"},
        {0.1 + 0.2, "0.30"},
        {1234567.005, "1234567.01"}, // half away from zero, as the typed digits say
        {-12.345, "-12.35"},
        {1e-9, "0.00"},
    };
    Transaction tr(tdb.db());
    qint64 id = 0;
    // Each case inserts a new ID and reads it back in the same uncommitted transaction.
    for (const auto& c : cases) {
        Query ins(tr, QStringLiteral("INSERT INTO T (ID, PRICE) VALUES (:ID, :PRICE)"));
        ins.setParam(QStringLiteral("ID"), ++id);
        ins.setParam(QStringLiteral("PRICE"), c.value);
        ins.execute();
        Query s(tr, QStringLiteral("SELECT CAST(PRICE AS VARCHAR(30)) FROM T WHERE ID = :ID"));
        s.setParam(QStringLiteral("ID"), id);
        s.open();
        ASSERT_TRUE(s.next());
        EXPECT_EQ(s.field(0).asString(), QString::fromLatin1(c.stored)) << c.stored;
    }
    // Beyond what the column holds the engine's overflow error stands, not another number.
    Query big(tr, QStringLiteral("INSERT INTO T (ID, PRICE) VALUES (100, :PRICE)"));
    // 1e21 is far beyond NUMERIC(18,2). Any std::exception passes, so either the engine's error or
    // the wrapper's would do.
    big.setParam(QStringLiteral("PRICE"), 1e21);
    EXPECT_THROW(big.execute(), std::exception);
}

TEST_F(DatabaseTest, ListAggregateReadsAsText) {
    Transaction tr(tdb.db());
    // The rows are inserted out of order, and the ordered derived table makes LIST give "1|2|3".
    for (int id : {3, 1, 2})
        insertRow(tr, QStringLiteral("T"), {{QStringLiteral("ID"), id}});
    Query q(tr, QStringLiteral("SELECT LIST(ID, '|') AS IDS FROM (SELECT ID FROM T ORDER BY ID)"));
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.field(QStringLiteral("IDS")).asString(), QStringLiteral("1|2|3"));
    // LIST yields a text BLOB, and both field() and value() read it as text.
    EXPECT_EQ(q.value(QStringLiteral("IDS")).toString(), QStringLiteral("1|2|3"));
}

TEST_F(DatabaseTest, DuplicateKeyCarriesTheEngineCodes) {
    Transaction tr(tdb.db());
    // The second run of the same insert hits the primary key.
    Query q(tr, QStringLiteral("INSERT INTO T (ID) VALUES (5)"));
    q.execute();
    try {
        q.execute();
        FAIL() << "no error";
    } catch (const Error& e) {
        // Both engine codes are checked as they are, together with the engine's message text.
        EXPECT_EQ(e.sqlCode(), -803);
        EXPECT_EQ(e.gdsCode(), 335544665L);
        EXPECT_TRUE(e.message().contains(QStringLiteral("PRIMARY or UNIQUE KEY"))) << e.message().toStdString();
    }
}

TEST_F(DatabaseTest, ColumnsAreFoundByNameInAnyCase) {
    Transaction tr(tdb.db());
    // The statement holds quoted aliases in mixed case and in Cyrillic, and a second column named
    // NAME.
    Query q(tr, QStringLiteral("SELECT ID, NAME, QTY AS \"Qty_2\", 1 AS \"Цена\", 2 AS \"NAME\" FROM T"));
    q.open();
    const struct {
        const char* name;
        int index;
    } cases[] = {{"ID", 0},    {"id", 0},     {"Name", 1},    {"name", 1}, // the first of two NAMEs
                 {"QTY_2", 2}, {"qty_2", 2},  {"ЦЕНА", 3},    {"цена", 3},
                 {"NAM", -1},  {"NAMES", -1}, {"QTY_", -1},   {"", -1},    {"{D", -1}};
    // Lookup ignores case, Cyrillic included, and returns the first of duplicate names. Only whole
    // names match, so a prefix, a longer name, the empty string or odd text all give -1.
    for (const auto& c : cases)
        EXPECT_EQ(q.fieldIndex(QString::fromUtf8(c.name)), c.index) << c.name;
}

TEST_F(DatabaseTest, SelectableAndExecutableProcedures) {
    // SQUARES returns rows through SUSPEND and is read with SELECT; for N = 3 it gives 1, 4 and 9.
    tdb.db().executeImmediate(QStringLiteral(
        "CREATE PROCEDURE SQUARES (N INTEGER) RETURNS (I INTEGER, SQ BIGINT) AS BEGIN I = 1;"
        " WHILE (I <= N) DO BEGIN SQ = I * I; SUSPEND; I = I + 1; END END"));
    tdb.db().executeImmediate(QStringLiteral(
        "CREATE PROCEDURE ADD_TWO (A INTEGER, B INTEGER) RETURNS (S INTEGER, T VARCHAR(20)) AS BEGIN S = A + B;"
        " T = 'сумма'; END"));
    Transaction tr(tdb.db());
    Query sel(tr, QStringLiteral("SELECT I, SQ FROM SQUARES(:N)"));
    sel.setParam(QStringLiteral("N"), 3);
    sel.open();
    QList<qint64> got;
    while (sel.next())
        got << sel.field(QStringLiteral("SQ")).asInt64();
    EXPECT_EQ(got, (QList<qint64>{1, 4, 9}));

    // An executable procedure has no cursor; its outputs are read with field() right after
    // execute().
    Query ex(tr, QStringLiteral("EXECUTE PROCEDURE ADD_TWO(:A, :B)"));
    ex.setParam(QStringLiteral("A"), 40);
    ex.setParam(QStringLiteral("B"), 2);
    ex.execute();
    EXPECT_EQ(ex.field(QStringLiteral("S")).asInt(), 42);
    EXPECT_EQ(ex.field(QStringLiteral("T")).asString(), QStringLiteral("сумма"));

    // RETURNING values are read the same way after an insert.
    Query ret(tr, QStringLiteral("INSERT INTO T (ID, NAME) VALUES (77, 'r') RETURNING ID, NAME"));
    ret.execute();
    EXPECT_EQ(ret.field(QStringLiteral("ID")).asInt64(), 77);
}

TEST_F(DatabaseTest, AutoCommitCommitsAndRollsBackOnFailure) {
    Transaction tr(tdb.db());
    Query q(tr, QStringLiteral("INSERT INTO T (ID) VALUES (:ID)"));
    // With auto-commit, each execute() ends the transaction, committing on success.
    q.setAutoCommit(true);
    q.setParam(QStringLiteral("ID"), 1);
    q.execute();
    EXPECT_FALSE(tr.isActive());
    // The repeated ID 1 fails on the key, and the failed execute leaves the transaction ended too.
    // The other transaction still counts the first, committed row.
    EXPECT_THROW(q.execute(), Error);
    EXPECT_FALSE(tr.isActive());
    Transaction other(tdb.db());
    EXPECT_EQ(count(other), 1);
}

TEST_F(DatabaseTest, RowWriterTouchesOnlyTheGivenFields) {
    Transaction tr(tdb.db());
    // updateRow sets only QTY, so NAME keeps "a". It returns the number of rows changed, which is
    // 0 when there are no fields to set.
    insertRow(tr, QStringLiteral("T"),
              {{QStringLiteral("ID"), 1}, {QStringLiteral("NAME"), QStringLiteral("a")}, {QStringLiteral("QTY"), 5}});
    EXPECT_EQ(updateRow(tr, QStringLiteral("T"), {{QStringLiteral("ID"), 1}}, {{QStringLiteral("QTY"), 6}}), 1);
    EXPECT_EQ(updateRow(tr, QStringLiteral("T"), {{QStringLiteral("ID"), 1}}, {}), 0);
    Query s(tr, QStringLiteral("SELECT NAME, QTY FROM T WHERE ID = 1"));
    s.open();
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.field(QStringLiteral("NAME")).asString(), QStringLiteral("a"));
    EXPECT_EQ(s.field(QStringLiteral("QTY")).asInt(), 6);
    s.close();
    // A table name carrying a second statement makes updateRow throw before anything runs.
    EXPECT_THROW(updateRow(tr, QStringLiteral("T; DROP TABLE T"), {{QStringLiteral("ID"), 1}}, {{QStringLiteral("QTY"), 1}}),
                 Error);
    EXPECT_EQ(deleteRow(tr, QStringLiteral("T"), {{QStringLiteral("ID"), 1}}), 1);
    EXPECT_EQ(count(tr), 0);
}

TEST_F(DatabaseTest, DataSetKeepsRowsAndRefreshesOneByKey) {
    Transaction tr(tdb.db());
    for (int i = 1; i <= 5; ++i)
        insertRow(tr, QStringLiteral("T"),
                  {{QStringLiteral("ID"), i}, {QStringLiteral("NAME"), QStringLiteral("n%1").arg(i)},
                   {QStringLiteral("NOTE"), QStringLiteral("заметка %1").arg(i)}});
    tr.commit();

    // A read-only transaction at read-committed isolation; it sees the five rows committed just
    // above.
    Transaction read(tdb.db(), TransactionParams::readOnlyCommitted());
    DataSet ds(read, QStringLiteral("SELECT m.ID, m.NAME, m.NOTE FROM T m WHERE m.ID > :MIN ORDER BY m.ID"));
    ds.setParam(QStringLiteral("MIN"), 1);
    ds.open();
    // ID > 1 leaves rows 2 to 5, at indexes 0 to 3.
    ASSERT_EQ(ds.rowCount(), 4);
    // The rows, BLOB text included, stay in the dataset after its transaction has committed.
    read.commit(); // the rows, BLOBs included, outlive the transaction
    EXPECT_EQ(ds.field(3, QStringLiteral("NAME")).asString(), QStringLiteral("n5"));
    EXPECT_EQ(ds.field(0, QStringLiteral("NOTE")).asString(), QStringLiteral("заметка 2"));
    // The column info keeps VARCHAR(50)'s size 50 and the text BLOB's subtype 1.
    EXPECT_EQ(ds.fieldInfo(ds.fieldIndex(QStringLiteral("NAME"))).size, 50);
    EXPECT_EQ(ds.fieldInfo(ds.fieldIndex(QStringLiteral("NOTE"))).subType, 1);
    ds.setRecNo(2);
    EXPECT_EQ(ds.field(QStringLiteral("ID")).asInt64(), 4);
    // The indexes run from 0 to 3, so index 4 throws.
    EXPECT_THROW(ds.setRecNo(4), Error);

    // Another transaction changes row 3, deletes row 4 and adds row 9. The dataset keeps its old
    // copy until asked to refresh.
    Transaction w(tdb.db());
    updateRow(w, QStringLiteral("T"), {{QStringLiteral("ID"), 3}}, {{QStringLiteral("NAME"), QStringLiteral("changed")}});
    deleteRow(w, QStringLiteral("T"), {{QStringLiteral("ID"), 4}});
    insertRow(w, QStringLiteral("T"), {{QStringLiteral("ID"), 9}, {QStringLiteral("NAME"), QStringLiteral("new")}});
    w.commit();

    // refreshRow reads one row again by its key and returns true when it still exists.
    EXPECT_TRUE(ds.refreshRow(1, QStringLiteral("m.ID"), 3));
    EXPECT_EQ(ds.field(1, QStringLiteral("NAME")).asString(), QStringLiteral("changed"));
    // When the key is gone, the row is removed and the rows after it move up, so ID 5 is now at
    // index 2.
    EXPECT_FALSE(ds.refreshRow(2, QStringLiteral("m.ID"), 4)); // deleted: the row goes
    EXPECT_EQ(ds.rowCount(), 3);
    EXPECT_EQ(ds.field(2, QStringLiteral("ID")).asInt64(), 5);
    // appendByKey adds the row at the end and returns its index, or -1 when the row fails the
    // dataset's WHERE.
    EXPECT_EQ(ds.appendByKey(QStringLiteral("m.ID"), 9), 3);
    EXPECT_EQ(ds.field(3, QStringLiteral("NAME")).asString(), QStringLiteral("new"));
    EXPECT_EQ(ds.appendByKey(QStringLiteral("m.ID"), 1), -1); // outside the dataset's WHERE
}

TEST_F(DatabaseTest, TransactionStatementsNeverRunAsQueries) {
    Transaction tr(tdb.db());
    insertRow(tr, QStringLiteral("T"), {{QStringLiteral("ID"), 1}});
    // Transaction control statements are refused whatever their case, comments or trailing text,
    // both as a Query and through executeImmediate.
    for (const char* sql : {"COMMIT", "rollback /* x */", "COMMIT WORK RETAIN -- y\n", "SET TRANSACTION READ ONLY"}) {
        SCOPED_TRACE(sql);
        Query q(tr, QString::fromUtf8(sql));
        EXPECT_THROW(q.execute(), Error);
        EXPECT_THROW(q.execute(), Error); // not left prepared for a second try either
        EXPECT_THROW(tdb.db().executeImmediate(QString::fromUtf8(sql)), Error);
    }
    // The transaction is still the one that holds the row, and ends as its owner says.
    ASSERT_TRUE(tr.isActive());
    EXPECT_EQ(count(tr), 1);
    tr.rollback();
    // After the rollback tr counts again, and finds the row gone.
    EXPECT_EQ(count(tr), 0);
}

TEST_F(DatabaseTest, LongTextParametersArriveWholeOrFail) {
    Transaction tr(tdb.db());
    insertRow(tr, QStringLiteral("T"), {{QStringLiteral("ID"), 1}, {QStringLiteral("NAME"), QStringLiteral("abcde")}});
    // 65 541 bytes: its length word would wrap to the 5 bytes "abcde".
    const QString longText = QStringLiteral("abcde") + QString(65536, u'x');
    // The insert must fail with the engine's truncation error rather than store "abcde".
    Query ins(tr, QStringLiteral("INSERT INTO T (ID, NAME) VALUES (2, :V)"));
    ins.setParam(QStringLiteral("V"), longText);
    try {
        ins.execute();
        FAIL() << "a 65 541-character value went into VARCHAR(50)";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("truncation"))) << e.message().toStdString();
    }
    // Searching with the same long value may throw the truncation error or find nothing, but it
    // must not match row 1's "abcde".
    Query find(tr, QStringLiteral("SELECT ID FROM T WHERE NAME = :V"));
    find.setParam(QStringLiteral("V"), longText);
    bool matched = false;
    try {
        find.open();
        matched = find.next();
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("truncation"))) << e.message().toStdString();
    }
    EXPECT_FALSE(matched);
    EXPECT_EQ(count(tr), 1);

    // A BLOB column takes a long value whole, as text or bytes.
    const QString longCyr = QString(70000, u'ж');
    const QByteArray longBytes(100000, '\x7f');
    // A BLOB column takes 70 000 Cyrillic characters and 100 000 bytes whole.
    Query blob(tr, QStringLiteral("INSERT INTO T (ID, NOTE, PIC) VALUES (3, :NOTE, :PIC)"));
    blob.setParam(QStringLiteral("NOTE"), longCyr);
    blob.setParam(QStringLiteral("PIC"), longBytes);
    blob.execute();
    Query s(tr, QStringLiteral("SELECT NOTE, PIC FROM T WHERE ID = 3"));
    s.open();
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.field(0).asString(), longCyr);
    EXPECT_EQ(s.field(1).asBytes(), longBytes);
}

TEST_F(DatabaseTest, SurgeryOnSelectsTheEngineRuns) {
    Transaction tr(tdb.db());
    for (int i = 1; i <= 3; ++i)
        insertRow(tr, QStringLiteral("T"), {{QStringLiteral("ID"), i}, {QStringLiteral("NAME"), QStringLiteral("n%1").arg(i)}});
    // Runs the statement with any parameters given and returns how many rows it yields.
    auto rows = [&](const QString& sql, const QVariantHash& params = {}) {
        Query q(tr, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.setParam(it.key(), it.value());
        q.open();
        int n = 0;
        while (q.next())
            ++n;
        return n;
    };
    const QString commented =
        QStringLiteral("SELECT m.ID, m.NAME FROM T m WHERE m.NAME <> q'{it's}' ORDER BY m.ID -- every row");
    // The limit holds even though the statement ends in a line comment and a q'{...}' literal.
    EXPECT_EQ(rows(sqltext::withRowsLimit(commented, 2)), 2);
    // setMainWhere combines the new condition with the existing WHERE, leaving one row.
    EXPECT_EQ(rows(sqltext::setMainWhere(commented, QStringLiteral("m.ID = 1"))), 1);
    // A limit can be added before FOR UPDATE WITH LOCK.
    EXPECT_EQ(rows(sqltext::withRowsLimit(QStringLiteral("SELECT ID FROM T ORDER BY ID FOR UPDATE WITH LOCK"), 2)), 2);
    // The existing ROWS :N is replaced, since no N is ever bound.
    EXPECT_EQ(rows(sqltext::withRowsLimit(QStringLiteral("SELECT ID FROM T ROWS :N"), 1)), 1);
    // Without its limit the select returns all three rows.
    EXPECT_EQ(rows(sqltext::withoutRowsLimit(QStringLiteral("SELECT ID FROM T ROWS :N"))), 3);
    // All three rows come back, so the OFFSET ... FETCH clause no longer limits the result.
    EXPECT_EQ(rows(sqltext::withRowsLimit(QStringLiteral("SELECT ID FROM T ORDER BY ID OFFSET 1 ROWS FETCH NEXT 1 ROW ONLY"), 3)), 3);

    // The dataset's refresh by key and its filter work on such a select too.
    DataSet ds(tr, commented);
    // The dataset reads in tr, so it sees the update made in tr.
    ds.open();
    ASSERT_EQ(ds.rowCount(), 3);
    updateRow(tr, QStringLiteral("T"), {{QStringLiteral("ID"), 1}}, {{QStringLiteral("NAME"), QStringLiteral("changed")}});
    EXPECT_TRUE(ds.refreshRow(0, QStringLiteral("m.ID"), 1));
    EXPECT_EQ(ds.field(0, QStringLiteral("NAME")).asString(), QStringLiteral("changed"));
    // The filter takes effect on the next open().
    ds.setMainWhere(QStringLiteral("m.ID = 1"));
    ds.open();
    EXPECT_EQ(ds.rowCount(), 1);
    EXPECT_EQ(ds.appendByKey(QStringLiteral("m.ID"), 2), -1); // outside the filter
}

TEST_F(DatabaseTest, InlineTextBlobsReadAsTheBlobsThemselves) {
    Transaction tr(tdb.db());
    const QString atLimit = QStringLiteral("Квартира 1");      // ten characters, twenty UTF-8 bytes
    const QString overLimit = QStringLiteral("Квартира 12 "); // eleven and a trailing blank
    // NOTE holds a null, an empty text, a short text with blanks, a text of exactly ten characters
    // and one of eleven with a trailing blank. PIC has bytes on the fifth row only.
    const QList<QVariant> notes{QVariant(), QString(), QStringLiteral("  и "), atLimit, overLimit};
    Query ins(tr, QStringLiteral("INSERT INTO T (ID, NAME, NOTE, PIC) VALUES (:ID, :NAME, :NOTE, :PIC)"));
    for (qsizetype i = 0; i < notes.size(); ++i) {
        ins.setParam(QStringLiteral("ID"), i + 1);
        ins.setParam(QStringLiteral("NAME"), QStringLiteral("n%1").arg(i));
        ins.setParam(QStringLiteral("NOTE"), notes[i]);
        ins.setParam(QStringLiteral("PIC"), i == 4 ? QVariant(QByteArray("\x01\x02")) : QVariant());
        ins.execute();
    }
    // Every value, as text, bytes and variant, with its null flag, of each column.
    const auto read = [&](const QString& sql, int inlineChars, bool expectInline) {
        // setInlineTextBlobs is given a character count. readsTextBlobsInline reports whether the
        // query actually reads text BLOBs that way.
        Query q(tr, sql);
        q.setInlineTextBlobs(inlineChars);
        q.setParam(QStringLiteral("FROM_ID"), 1);
        q.setParam(QStringLiteral("NOT_NAME"), QStringLiteral("none"));
        q.open();
        EXPECT_EQ(q.readsTextBlobsInline(), expectInline) << sql.toStdString();
        QStringList out;
        for (int i = 0; i < q.fieldCount(); ++i)
            out << q.fieldInfo(i).name + u'@' + q.fieldInfo(i).relation;
        while (q.next())
            for (int i = 0; i < q.fieldCount(); ++i) {
                const FieldValue v = q.field(i);
                out << (v.isNull() ? QStringLiteral("<null>") : u'[' + v.asString() + u']') +
                           QString::fromLatin1(v.asBytes().toHex()) + v.asVariant().toString();
            }
        return out;
    };
    const QString all = QStringLiteral("SELECT * FROM T WHERE ID >= :FROM_ID AND NAME <> :NOT_NAME ORDER BY ID");
    // With 0 the BLOBs are read the plain way, and the result serves as the reference.
    const QStringList plain = read(all, 0, false);
    // The list holds 11 column headers plus 11 values for each of the 5 rows, 66 entries in all.
    ASSERT_EQ(plain.size(), 11 + 5 * 11);
    EXPECT_EQ(plain.indexOf(QStringLiteral("NOTE@T")), 8);
    // Inline reading with a limit of 10 or 1 must give the same names, relations, text, bytes,
    // variants and null flags as the plain read.
    EXPECT_EQ(read(all, 10, true), plain);
    EXPECT_EQ(read(all, 1, true), plain); // only the empty text fits
    Query q(tr, all);
    q.setInlineTextBlobs(10);
    // Inline mode keeps the column count and positions, and an index past the last column still
    // throws.
    EXPECT_EQ(q.fieldIndex(QStringLiteral("NOTE")), 8);
    EXPECT_EQ(q.fieldCount(), 11);
    EXPECT_THROW(q.field(11), Error);

    // Statements a derived table cannot hold run as they are.
    const QString twice =
        QStringLiteral("SELECT NOTE, NOTE FROM T WHERE ID >= :FROM_ID AND NAME <> :NOT_NAME ORDER BY ID");
    // Two columns named NOTE, or an unnamed expression, turn inline reading off (false), and the
    // result matches the plain read.
    EXPECT_EQ(read(twice, 10, false), read(twice, 0, false));
    const QString unnamed = QStringLiteral(
        "SELECT ID, NOTE, NOTE || '' FROM T WHERE ID >= :FROM_ID AND NAME <> :NOT_NAME ORDER BY ID");
    EXPECT_EQ(read(unnamed, 10, false), read(unnamed, 0, false));
}

TEST_F(DatabaseTest, CommitClosesOpenCursorsInsteadOfLeavingThemDangling) {
    Transaction tr(tdb.db());
    insertRow(tr, QStringLiteral("T"), {{QStringLiteral("ID"), 1}});
    Query q(tr, QStringLiteral("SELECT ID FROM T"));
    q.open();
    // Committing closes the open cursor instead of leaving it on a finished transaction.
    tr.commit();
    EXPECT_FALSE(q.isOpen());
    // After the commit the row is committed, so the restarted read still finds it.
    q.open(); // starts the transaction again
    EXPECT_TRUE(q.next());
}

} // namespace
