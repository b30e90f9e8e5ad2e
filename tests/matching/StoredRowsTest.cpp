// What a matching run stores, row for row, on the benchmark's records scaled down: a change to
// how the run reaches its candidates or writes its results must leave the stored rows as
// they were. The expected rows are in data/stored-rows.txt (written by the run before such
// changes; DV_WRITE_STORED_ROWS=1 writes the file anew from the current run).
#include "support/DemoIds.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "firebird/Query.h"
#include "firebird/ScriptRunner.h"
#include "firebird/Transaction.h"
#include "matching/AutoMatch.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using dvtest::demo::kIvanov;

// The benchmark's script with its counts scaled down: 30 offers, 10 demands and 10 adverts
// of each kind, the user owning 4 offers and 2 demands of each kind.
QString SmallRecordsScript() {
    QFile f(QDir(dvtest::sourceRoot()).filePath(QStringLiteral("bench/matching-data/010-records.sql")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    const std::pair<const char*, const char*> scale[] = {
        {"WHILE (I < 4000)", "WHILE (I < 30)"}, {"WHILE (I < 1000)", "WHILE (I < 10)"},
        {"WHILE (I < 400)", "WHILE (I < 10)"},  {"IIF(I < 200, 102", "IIF(I < 4, 102"},
        {"IIF(I < 50, 102", "IIF(I < 2, 102"},
    };
    for (const auto& [from, to] : scale) {
        if (!text.contains(QLatin1String(from)))
            return {};
        text.replace(QLatin1String(from), QLatin1String(to));
    }
    return text;
}

// Every stored match and every checked pair, one line each in key order; the times of a
// write are left out, only whether they are set shows.
QStringList StoredRows(fb::Database& db) {
    fb::Transaction tr(db);
    QStringList rows;
    fb::Query matches(tr, QStringLiteral(
                              "SELECT ID, DATA_CLASS, OBJECT_ID, MATCH_DATA_CLASS, MATCH_OBJECT_ID, AGENT_ID, "
                              "EDIT_AGENT_ID, STATUS_ID, RESULT_ID, MATCH_POINTS, LOCAL_CHANGE_TYPE, "
                              "IIF(REG_DT IS NULL, 0, 1), IIF(EDIT_DT IS NULL, 0, 1) FROM AUTO_MATCH_OBJECT "
                              "ORDER BY ID"));
    matches.open();
    while (matches.next()) {
        QStringList values{QStringLiteral("match")};
        for (int i = 0; i < matches.fieldCount(); ++i)
            values << matches.field(i).asString();
        rows << values.join(u' ');
    }
    fb::Query checks(tr, QStringLiteral("SELECT DATA_CLASS, OBJECT_ID, MATCH_DATA_CLASS, LIST(MATCH_OBJECT_ID || "
                                        "'/' || CHECKED, ' ') FROM (SELECT * FROM AUTO_MATCH_CHECK ORDER BY "
                                        "MATCH_OBJECT_ID) GROUP BY 1, 2, 3 ORDER BY 1, 2, 3"));
    checks.open();
    while (checks.next())
        rows << QStringLiteral("check %1 %2 %3: %4")
                    .arg(checks.field(0).asString(), checks.field(1).asString(), checks.field(2).asString(),
                         checks.field(3).asString());
    fb::Query deleted(tr, QStringLiteral("SELECT COUNT(*) FROM DELETE_DATA WHERE DATA_TABLE='AUTO_MATCH_OBJECT'"));
    deleted.open();
    deleted.next();
    rows << QStringLiteral("deleted batches %1").arg(deleted.field(0).asString());
    return rows;
}

// Runs every data class as the user, the way the program's full run does.
void RunAll(fb::Database& db) {
    for (DataClass dataClass = DC_COMMERCE; dataClass <= DC_LAND_DEMAND; ++dataClass) {
        TAutoMatch run(nullptr, nullptr, db);
        ASSERT_TRUE(run.Execute(dataClass, 0)) << int(dataClass);
    }
}

TEST(StoredRowsTest, FirstAndSecondRunStoreTheRowsTheyAlwaysStored) {
    const QString records = SmallRecordsScript();
    ASSERT_FALSE(records.isEmpty()) << "the benchmark's script no longer has the counts this test scales";
    dvtest::TempDatabase tdb({dvtest::demoDir()});
    {
        fb::Transaction tr(tdb.db());
        fb::ScriptRunner(tr).run(records);
    }
    // As the benchmark does: the demo's own matches are not the run's.
    for (const char* table : {"AUTO_MATCH_OBJECT", "AUTO_MATCH_CHECK", "DELETE_DATA"})
        tdb.db().executeImmediate(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    QTemporaryDir logDir;
    SetErrorLogFolder(logDir.path());
    CurrentUser() = TCurrentUser();
    CurrentUser().Id = kIvanov;
    CurrentUser().AgencyId = 1;
    CurrentUser().AllowOwn = true;
    CurrentUser().OwnAdvertService = true;

    QStringList actual{QStringLiteral("# first run")};
    RunAll(tdb.db());
    actual << StoredRows(tdb.db());
    // The second run meets its stored matches: nothing changes but the pairs checked again.
    actual << QStringLiteral("# second run");
    RunAll(tdb.db());
    actual << StoredRows(tdb.db());
    CurrentUser() = TCurrentUser();
    SetErrorLogFolder(QString());

    const QString expectedPath =
        QDir(dvtest::sourceRoot()).filePath(QStringLiteral("tests/matching/data/stored-rows.txt"));
    if (qEnvironmentVariableIntValue("DV_WRITE_STORED_ROWS") == 1) {
        QFile out(expectedPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(actual.join(u'\n').toUtf8() + '\n');
    }
    QFile in(expectedPath);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << expectedPath.toStdString();
    const QStringList expected = QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Matches of every kind, so that the comparison means something.
    ASSERT_GT(actual.filter(QRegularExpression(QStringLiteral("^match "))).size(), 20);
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i].toStdString(), expected[i].toStdString()) << "line " << i + 1;
}

} // namespace
