/*
 * Tests the script runner at two levels. split alone cuts a script into statements, each with the
 * line it starts on, honouring comments, quoted and q'{}' literals, every kind of line end and SET
 * TERM. run executes them on a caller's Transaction over a throwaway database, keeps COMMIT and
 * ROLLBACK for itself, fills blob references from a SET BLOBFILE side file and raises ScriptError
 * unless an error hook says go on. The last two tests start mkdb as a child process and judge it
 * by exit code, standard error and whether a database file is left.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "firebird/Database.h"
#include "firebird/Error.h"
#include "firebird/Query.h"
#include "firebird/ScriptRunner.h"
#include "firebird/Transaction.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace fb;

namespace {

// Expects the query to give a row and returns its first column; the tests use it only for
// COUNT(*), which always gives one.
qint64 scalar(Transaction& tr, const QString& sql) {
    Query q(tr, sql);
    q.open();
    q.next();
    return q.field(0).asInt64();
}

TEST(ScriptRunnerTest, SplitsLikeTheEngineTools) {
    const QString script = QStringLiteral(
        "-- a comment; with a semicolon\n"
        "CREATE TABLE A (S VARCHAR(10));\n"
        "INSERT INTO A VALUES ('x;y');\n"
        "/* block; comment */ INSERT INTO A VALUES ('it''s; ok');\n"
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE P AS BEGIN\n"
        "  INSERT INTO A VALUES ('p');\n"
        "END^\n"
        "SET TERM ; ^\n"
        "COMMIT;\n"
        "SELECT 1 FROM RDB$DATABASE");
    QList<ScriptStatement> s = ScriptRunner::split(script);
    // Eleven lines give six statements: the comment-only first line and both SET TERM lines give
    // none, and the final SELECT counts though no terminator follows it.
    ASSERT_EQ(s.size(), 6);
    EXPECT_EQ(s[0].line, 2);
    EXPECT_EQ(s[1].text, QStringLiteral("INSERT INTO A VALUES ('x;y')"));
    EXPECT_EQ(s[2].line, 4);
    // The doubled quote keeps the literal open, so its ';' does not end the statement; only the
    // end is checked, since the block comment comes before the INSERT.
    EXPECT_TRUE(s[2].text.endsWith(QStringLiteral("VALUES ('it''s; ok')")));
    EXPECT_EQ(s[3].line, 6);
    // Under SET TERM ^ the ';' inside the body does not split the procedure, and the '^' that ends
    // it is not part of the text.
    EXPECT_TRUE(s[3].text.endsWith(QStringLiteral("END")));
    EXPECT_EQ(s[4].text, QStringLiteral("COMMIT"));
    EXPECT_EQ(s[5].text, QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
}

TEST(ScriptRunnerTest, LineEndsOfEveryKindCountOnce) {
    struct Case {
        const char* name;
        const char* eol;
    };
    for (const Case& c : {Case{"LF", "\n"}, Case{"CR", "\r"}, Case{"CR LF", "\r\n"}}) {
        SCOPED_TRACE(c.name);
        const QString eol = QString::fromLatin1(c.eol);
        // A line comment ends at any of them, and a CR LF split by a comment's end is still one.
        const QStringList lines{u"-- head; not a statement"_qs, u"X1;"_qs, u"/* a"_qs, u"b */"_qs, u"X2 -- tail"_qs, u";"_qs,
                                u"INSERT INTO A VALUES (q'{a;b}');"_qs};
        // Joined, the lines are: 1 a comment, 2 X1;, 3 and 4 a block comment, 5 X2 with a line
        // comment, 6 the lone ';', 7 an INSERT with a q'{}' literal.
        QList<ScriptStatement> s = ScriptRunner::split(lines.join(eol));
        ASSERT_EQ(s.size(), 3);
        EXPECT_EQ(s[0].line, 2);
        EXPECT_EQ(s[1].line, 5);
        EXPECT_EQ(s[1].text, u"X2 -- tail"_qs);
        EXPECT_EQ(s[2].line, 7);
        EXPECT_EQ(s[2].text, u"INSERT INTO A VALUES (q'{a;b}')"_qs);
    }
}

TEST(ScriptRunnerTest, AnUnterminatedCommentFailsAtTheLineItOpens) {
    dvtest::TempDatabase tdb;
    Transaction tr(tdb.db());
    ScriptRunner r(tr);
    r.run(QStringLiteral("CREATE TABLE U1 (ID INTEGER);"));
    try {
        r.run(QStringLiteral("INSERT INTO U1 VALUES (1);\r\nINSERT INTO U1 VALUES (2); /* open\r\nINSERT INTO U1 VALUES (3);\r\n"));
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.line(), 2);
        EXPECT_TRUE(e.message().contains(QStringLiteral("Unterminated comment"))) << e.message().toStdString();
    }
    EXPECT_EQ(scalar(tr, QStringLiteral("SELECT COUNT(*) FROM U1")), 0); // nothing of it ran
}

TEST(ScriptRunnerTest, TransactionStatementsAreTheRunnersOwnWhateverTheirSpelling) {
    dvtest::TempDatabase tdb;
    Transaction tr(tdb.db());
    ScriptRunner r(tr);
    const QString script = QStringLiteral(
        "CREATE TABLE A1 (ID INTEGER);\n"
        "INSERT INTO A1 VALUES (1);\n"
        "COMMIT -- done\n"
        ";\n"
        "INSERT INTO A1 VALUES (2);\n"
        "ROLLBACK /* x */;\n"
        "INSERT INTO A1 VALUES (3);\n"
        "commit\twork /* kept */  Retain;\n"
        "INSERT INTO A1 VALUES (4);\n"
        "Rollback Work Retain Snapshot;\n"
        "INSERT INTO A1 VALUES (5);\n"
        "COMMIT WORK;\n"
        "INSERT INTO A1 VALUES (6);\n"
        "SET TRANSACTION READ ONLY;\n"
        "INSERT INTO A1 VALUES (7);\n");
    try {
        r.run(script);
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        // The engine never gets a transaction statement: it would end the handle the runner holds.
        EXPECT_EQ(e.line(), 14);
    }
    ASSERT_TRUE(tr.isActive());
    EXPECT_EQ(scalar(tr, QStringLiteral("SELECT COUNT(*) FROM A1 WHERE ID = 6")), 1);
    tr.rollback(); // the caller's transaction is still its own to end
    Query q(tr, QStringLiteral("SELECT LIST(ID, ',') FROM (SELECT ID FROM A1 ORDER BY ID)"));
    q.open();
    ASSERT_TRUE(q.next());
    // Only the rows the script itself committed remain: 6 went with the rollback above and 7 never
    // ran.
    EXPECT_EQ(q.field(0).asString(), QStringLiteral("1,3,5"));
}

TEST(ScriptRunnerTest, BlobReferenceScanStaysLinear) {
    dvtest::TempDatabase tdb;
    Transaction tr(tdb.db());
    ScriptRunner r(tr);
    r.setErrorHook([](const ScriptError&) { return true; });
    QElapsedTimer timer;
    timer.start();
    // The engine rejects the statement; scanning it for references must not take long first.
    EXPECT_EQ(r.run(u"SELECT 1 FROM RDB$DATABASE WHERE "_qs + QString(200000, u':') + u";"_qs), 1);
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST(ScriptRunnerTest, ALongerTerminatorTakesEffectAfterTheOldOne) {
    // The new terminator is longer than ";": nothing of the next statement may be skipped.
    QList<ScriptStatement> s = ScriptRunner::split(QStringLiteral("SET TERM ^^ ;X1^^SET TERM ; ^^X2;"));
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0].text, QStringLiteral("X1"));
    EXPECT_EQ(s[1].text, QStringLiteral("X2"));
}

TEST(ScriptRunnerTest, RunsDdlPsqlAndCommitsInsideTheScript) {
    dvtest::TempDatabase tdb;
    Transaction tr(tdb.db());
    ScriptRunner r(tr);
    r.run(QStringLiteral(
        "CREATE TABLE A (ID INTEGER, S VARCHAR(20));\n"
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE FILL_A (N INTEGER) AS DECLARE I INTEGER = 0; BEGIN\n"
        "  WHILE (I < N) DO BEGIN INSERT INTO A VALUES (:I, 'строка; ' || :I); I = I + 1; END\n"
        "END^\n"
        "SET TERM ; ^\n"
        "EXECUTE PROCEDURE FILL_A(3);\n"
        "COMMIT;\n"
        "INSERT INTO A VALUES (99, 'gone');\n"
        "ROLLBACK;\n"));
    // FILL_A(3) inserts I = 0, 1 and 2, which the COMMIT keeps; row 99 is undone by the script's
    // ROLLBACK, so 3 remain.
    EXPECT_EQ(scalar(tr, QStringLiteral("SELECT COUNT(*) FROM A")), 3);
}

TEST(ScriptRunnerTest, ReportsTheLineAndTextOfAFailedStatement) {
    dvtest::TempDatabase tdb;
    Transaction tr(tdb.db());
    ScriptRunner r(tr);
    const QString script = QStringLiteral(
        "CREATE TABLE B (ID INTEGER);\n"
        "\n"
        "INSERT INTO B VALUES (1);\n"
        "/* the next one\n"
        "   is wrong */\n"
        "\n"
        "INSERT INTO NO_SUCH_TABLE\n"
        "  VALUES (2);\n"
        "INSERT INTO B VALUES (3);\n");
    try {
        r.run(script);
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.line(), 7);
        EXPECT_EQ(e.statement(), QStringLiteral("INSERT INTO NO_SUCH_TABLE\n  VALUES (2)"));
        EXPECT_EQ(e.sqlCode(), -204);
    }
    EXPECT_EQ(scalar(tr, QStringLiteral("SELECT COUNT(*) FROM B")), 1); // stopped there

    // With a hook that says go on, the rest runs.
    tr.rollback();
    QList<int> lines;
    r.setErrorHook([&](const ScriptError& e) {
        lines << e.line();
        return true;
    });
    // run returns 1, matching the one failed statement the hook let pass, while rows 1 and 3 both
    // go in.
    EXPECT_EQ(r.run(QStringLiteral("INSERT INTO B VALUES (1);\nINSERT INTO NOPE VALUES (1);\nINSERT INTO B VALUES (3);")), 1);
    EXPECT_EQ(lines, QList<int>{2});
    EXPECT_EQ(scalar(tr, QStringLiteral("SELECT COUNT(*) FROM B")), 2);

    // The statement hook follows each statement, a skipped one too, once it has run.
    tr.rollback();
    QStringList seen;
    r.setStatementHook([&](int number, int count) {
        seen << QStringLiteral("%1/%2 rows %3")
                    .arg(number)
                    .arg(count)
                    .arg(scalar(tr, QStringLiteral("SELECT COUNT(*) FROM B")));
    });
    r.run(QStringLiteral("INSERT INTO B VALUES (1);\nINSERT INTO NOPE VALUES (1);\nINSERT INTO B VALUES (3);"));
    // Traced: after statement 1, B holds one row; statement 2 fails, the error hook set above lets
    // it pass, and the statement hook still runs with one row; statement 3 makes two.
    EXPECT_EQ(seen, (QStringList{"1/3 rows 1", "2/3 rows 1", "3/3 rows 2"}));
}

TEST(ScriptRunnerTest, BlobReferencesReadTheSideFile) {
    dvtest::TempDatabase tdb;
    QTemporaryDir dir;
    const QString blobPath = dir.filePath(QStringLiteral("blob.tmp"));
    QFile f(blobPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Three binary bytes, then seven of text: ten in all, cut at offset 3 by the references below.
    f.write(QByteArray("\x01\x02\x03", 3) + QByteArray("PNGDATA"));
    f.close();
    Transaction tr(tdb.db());
    ScriptRunner r(tr);
    // In :h00000000_00000003 and :h00000003_00000007 the two fields give where the bytes start and
    // how many, so rows 1 and 2 get bytes 0-2 and 3-9 of the file; UPDATE OR INSERT takes
    // references as INSERT does.
    r.run(QStringLiteral("CREATE TABLE C (ID INTEGER, B BLOB SUB_TYPE -2, T BLOB SUB_TYPE 1);\n"
                         "SET BLOBFILE '%1';\n"
                         "INSERT INTO C (ID, B) VALUES (1, :h00000000_00000003);\n"
                         "UPDATE OR INSERT INTO C (ID, B) VALUES (2, :h00000003_00000007) MATCHING (ID);\n"
                         "INSERT INTO C (ID, T) VALUES (3, ':h00000000_00000003');\n")
              .arg(blobPath));
    Query q(tr, QStringLiteral("SELECT B, T FROM C ORDER BY ID"));
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.field(0).asBytes(), QByteArray("\x01\x02\x03", 3));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.field(0).asBytes(), QByteArray("PNGDATA"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.field(1).asString(), QStringLiteral(":h00000000_00000003")); // inside a string it is text
}

TEST(ScriptRunnerTest, MkdbRefusesAnExistingFileAndReportsAFailedScript) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("x.fdb"));
    QProcess p;
    p.start(QStringLiteral(MKDB_PATH), {db});
    ASSERT_TRUE(p.waitForFinished(300000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(db));

    p.start(QStringLiteral(MKDB_PATH), {db});
    ASSERT_TRUE(p.waitForFinished(300000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardError().contains("already exists"));

    QDir(dir.path()).mkdir(QStringLiteral("bad"));
    QFile s(dir.filePath(QStringLiteral("bad/010-bad.sql")));
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("CREATE TABLE OK1 (ID INTEGER);\nCREATE TABLE (;\n");
    s.close();
    const QString db2 = dir.filePath(QStringLiteral("y.fdb"));
    p.start(QStringLiteral(MKDB_PATH), {db2, dir.filePath(QStringLiteral("bad"))});
    ASSERT_TRUE(p.waitForFinished(300000));
    EXPECT_NE(p.exitCode(), 0);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("010-bad.sql")) && err.contains(QStringLiteral("Line 2"))) << err.toStdString();
    EXPECT_FALSE(QFile::exists(db2)); // no half-made database is left behind
}

TEST(ScriptRunnerTest, MkdbHonoursCommentedCommitsAndLeavesNothingOfAFailedScript) {
    struct Case {
        const char* name;
        const char* script;
        const char* line; // of the error, or null when the script succeeds
    };
    const Case cases[] = {
        {"commented COMMIT", "CREATE TABLE A1 (ID INTEGER);\nINSERT INTO A1 VALUES (1);\nCOMMIT -- done\n;\nINSERT INTO A1 VALUES (2);\n",
         nullptr},
        {"commented COMMIT, then a failure", "CREATE TABLE A1 (ID INTEGER);\nINSERT INTO A1 VALUES (1);\nCOMMIT -- done\n;\n"
                                             "INSERT INTO NOPE VALUES (2);\n",
         "Line 5"},
        {"the engine's own transaction statement", "CREATE TABLE A1 (ID INTEGER);\nCOMMIT /* x */;\nSET TRANSACTION;\n", "Line 3"},
        {"unterminated comment", "CREATE TABLE A1 (ID INTEGER);\r/* open\rINSERT INTO A1 VALUES (1);\r", "Line 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's script stands in for the schema, so that each run is quick.
        QTemporaryDir root;
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("db/schema")));
        QFile f(root.filePath(QStringLiteral("db/schema/010-case.sql")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.script);
        f.close();
        const QString db = root.filePath(QStringLiteral("case.fdb"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // DV_SOURCE_ROOT sends mkdb to this root, where db/schema holds only the case's script.
        env.insert(QStringLiteral("DV_SOURCE_ROOT"), root.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(MKDB_PATH), {db});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
        if (!c.line) {
            ASSERT_EQ(p.exitCode(), 0) << err.toStdString();
            Database d;
            ConnectParams params;
            params.database = db;
            params.user = QStringLiteral("SYSDBA");
            d.attach(params);
            Transaction tr(d);
            // Both rows survive: the COMMIT whose ';' sits on the line after its comment kept row
            // 1, and the end of the build kept row 2.
            EXPECT_EQ(scalar(tr, QStringLiteral("SELECT COUNT(*) FROM A1")), 2);
            continue;
        }
        // Exit code 1 and no file, even in the second case, where a COMMIT had already run before
        // the failure.
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_TRUE(err.contains(QStringLiteral("010-case.sql")) && err.contains(QString::fromUtf8(c.line))) << err.toStdString();
        EXPECT_FALSE(QFile::exists(db));
    }
}

} // namespace
