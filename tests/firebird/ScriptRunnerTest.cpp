#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "firebird/Error.h"
#include "firebird/Query.h"
#include "firebird/ScriptRunner.h"
#include "firebird/Transaction.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace fb;

namespace {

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
    ASSERT_EQ(s.size(), 6);
    EXPECT_EQ(s[0].line, 2);
    EXPECT_EQ(s[1].text, QStringLiteral("INSERT INTO A VALUES ('x;y')"));
    EXPECT_EQ(s[2].line, 4);
    EXPECT_TRUE(s[2].text.endsWith(QStringLiteral("VALUES ('it''s; ok')")));
    EXPECT_EQ(s[3].line, 6);
    EXPECT_TRUE(s[3].text.endsWith(QStringLiteral("END")));
    EXPECT_EQ(s[4].text, QStringLiteral("COMMIT"));
    EXPECT_EQ(s[5].text, QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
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
    EXPECT_EQ(r.run(QStringLiteral("INSERT INTO B VALUES (1);\nINSERT INTO NOPE VALUES (1);\nINSERT INTO B VALUES (3);")), 1);
    EXPECT_EQ(lines, QList<int>{2});
    EXPECT_EQ(scalar(tr, QStringLiteral("SELECT COUNT(*) FROM B")), 2);
}

TEST(ScriptRunnerTest, BlobReferencesReadTheSideFile) {
    dvtest::TempDatabase tdb;
    QTemporaryDir dir;
    const QString blobPath = dir.filePath(QStringLiteral("blob.tmp"));
    QFile f(blobPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x01\x02\x03", 3) + QByteArray("PNGDATA"));
    f.close();
    Transaction tr(tdb.db());
    ScriptRunner r(tr);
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
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(db));

    p.start(QStringLiteral(MKDB_PATH), {db});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardError().contains("already exists"));

    QDir(dir.path()).mkdir(QStringLiteral("bad"));
    QFile s(dir.filePath(QStringLiteral("bad/010-bad.sql")));
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("CREATE TABLE OK1 (ID INTEGER);\nCREATE TABLE (;\n");
    s.close();
    const QString db2 = dir.filePath(QStringLiteral("y.fdb"));
    p.start(QStringLiteral(MKDB_PATH), {db2, dir.filePath(QStringLiteral("bad"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_NE(p.exitCode(), 0);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("010-bad.sql")) && err.contains(QStringLiteral("Line 2"))) << err.toStdString();
    EXPECT_FALSE(QFile::exists(db2)); // no half-made database is left behind
}

} // namespace
