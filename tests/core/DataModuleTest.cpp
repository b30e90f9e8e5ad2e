/*
 * Tests the TDM object directly without the shared fixture: object id generation per user,
 * rollback and logging when a generator fails, number texts of object ids, every branch of
 * OpenDatabase driven through its connect, file-access and restore hooks and a scripted
 * message-box answerer, connection parameters taken from settings, splitting of IN conditions and
 * copying of data sets. SetUp sends the error log into a temporary folder and resets the current
 * user; TearDown undoes both and drops the answerer.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "platform/MessageBox.h"

#include "firebird/DataSet.h"
#include "firebird/Query.h"
#include "firebird/RowWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DataModuleTest : public ::testing::Test {
protected:
    // The log goes into this test's folder so logged() reads only this test's entries; the current
    // user is reset because generated ids depend on its Id.
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        CurrentUser() = TCurrentUser();
    }
    // Clearing the answerer keeps later tests from calling a lambda that captured locals of a
    // finished test.
    void TearDown() override {
        SetErrorLogFolder(QString());
        SetMessageBoxAnswerer({});
        CurrentUser() = TCurrentUser();
    }
    // Reads the whole log as Latin-1 and looks for the text; a log that was never written gives
    // false.
    bool logged(const QString& what) {
        QFile f(ErrorLogFileName());
        return f.open(QIODevice::ReadOnly) && QString::fromLatin1(f.readAll()).contains(what);
    }
    QTemporaryDir logDir;
};

TEST_F(DataModuleTest, ObjectIdsBelongToTheirUserAndGrow) {
    dvtest::TempDatabase a, b;
    TDM dm;
    dm.setConnectParams(a.params());
    ASSERT_TRUE(dm.OpenDatabase());
    // Ids carry the user in front: id / 10000000 gives 12, e.g. 120000045.
    CurrentUser().Id = 12;
    QList<qint64> ids;
    for (int dc : {3, 4, 11, 13})
        ids << dm.GenObjectId(dc);
    for (int i = 0; i < ids.size(); ++i) {
        // Ids of different data classes each keep the user prefix and grow in the order they were
        // made.
        EXPECT_EQ(ids[i] / 10000000, 12);
        if (i > 0) {
            EXPECT_GT(ids[i], ids[i - 1]);
        }
    }
    const qint64 sub = dm.GenObjectSubDataId();
    const qint64 excel = dm.GenExcelTemplateId();
    EXPECT_EQ(sub / 10000000, 12);
    EXPECT_EQ(excel / 10000000, 12);

    // Another workstation's user 13 on another database never meets these ids.
    TDM other;
    other.setConnectParams(b.params());
    ASSERT_TRUE(other.OpenDatabase());
    CurrentUser().Id = 13;
    const qint64 foreign = other.GenObjectId(3);
    EXPECT_EQ(foreign / 10000000, 13);
    EXPECT_FALSE(ids.contains(foreign));
}

TEST_F(DataModuleTest, GeneratorFailureRollsBackLogsAndGivesZero) {
    dvtest::TempDatabase tdb;
    TDM dm;
    dm.setConnectParams(tdb.params());
    ASSERT_TRUE(dm.OpenDatabase());
    CurrentUser().Id = 12;
    // Pending work of the update transaction goes with the failed generator.
    fb::insertRow(dm.DBUpdateTransaction, QStringLiteral("CONFIG"),
                  {{QStringLiteral("SECTION"), QStringLiteral("T")}, {QStringLiteral("PARAM"), QStringLiteral("P")}});
    // Dropping the procedure makes the generator fail; the call returns 0, the update transaction
    // is closed and an EFIBError is logged.
    tdb.db().executeImmediate(QStringLiteral("DROP PROCEDURE GEN_OBJECT_SUB_DATA_ID"));
    EXPECT_EQ(dm.GenObjectSubDataId(), 0);
    EXPECT_FALSE(dm.DBUpdateTransaction.isActive());
    EXPECT_TRUE(logged(QStringLiteral("ErrorClass: EFIBError")));
    fb::Query q(dm.DBTransaction, QStringLiteral("SELECT COUNT(*) FROM CONFIG WHERE SECTION = 'T'"));
    q.open();
    q.next();
    EXPECT_EQ(q.field(0).asInt(), 0);
}

TEST_F(DataModuleTest, ObjectNumbers) {
    TDM dm;
    // Maps user 12 to number 7 and user 1 to 3; any other user has no number.
    dm.setUserNumLookup([](int user) -> std::optional<int> {
        if (user == 12)
            return 7;
        if (user == 1)
            return 3;
        return std::nullopt;
    });
    // 120000045 splits into user 12 and number 45, giving "45-7"; 10000000 gives user 1 and 0,
    // "0-3"; for user 99 the lookup has nothing, so the text ends with the dash: "1-".
    EXPECT_EQ(dm.GetObjectNumberText(120000045), QStringLiteral("45-7"));
    EXPECT_EQ(dm.GetObjectNumberText(10000000), QStringLiteral("0-3"));
    EXPECT_EQ(dm.GetObjectNumberText(990000001), QStringLiteral("1-")); // user 99 is not in the book
    struct Case {
        int dataClass;
        const char* text;
    };
    // Classes 3, 11 and 13 use the number text; 12, 23, 31 and 0 get the plain id.
    for (const Case& c : {Case{3, "45-7"}, Case{11, "45-7"}, Case{13, "45-7"}, Case{12, "120000045"}, Case{23, "120000045"},
                          Case{31, "120000045"}, Case{0, "120000045"}})
        EXPECT_EQ(dm.GetObjectIdText(c.dataClass, 120000045), QString::fromLatin1(c.text)) << c.dataClass;
}

TEST_F(DataModuleTest, OpenDatabaseBranches) {
    struct Case {
        const char* name;
        // -1 makes the hook throw with gds code 0, so the message carries no codes.
        long gds;          // error of the first attempt, 0 = it connects
        int sqlCode;
        bool fileExists;
        bool accessible;
        QMessageBox::StandardButton answer;
        bool restoreOk;
        bool expected;
        int boxes;
        const char* boxText; // part of the first box's text
    };
    const Case cases[] = {
        {"connects", 0, 0, true, true, QMessageBox::No, false, true, 0, ""},
        {"missing file asks to restore", 335544344, -902, false, true, QMessageBox::No, false, false, 1,
         "Восстановить базу данных из резервной копии?"},
        {"file closed to this user", 335544352, -551, true, false, QMessageBox::Yes, true, false, 1,
         "Программа не может получить доступ к файлу базы данных"},
        {"other error with codes", 335544721, -902, true, true, QMessageBox::No, false, false, 1,
         "failed\r\nSQLCode=-902\r\nIBErrorCode=335544721\r\n\r\n"},
        {"other error without codes", -1, 0, true, true, QMessageBox::No, false, false, 1, "failed\r\n\r\nВосстановить"},
        {"yes and a good restore", 335544721, -902, true, true, QMessageBox::Yes, true, true, 1, "Восстановить"},
        {"yes and a failed restore", 335544721, -902, true, true, QMessageBox::Yes, false, false, 1, "Восстановить"},
    };
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("Dorva.FDB"));
    // Creates an empty file so the cases with fileExists point at a real path.
    QFile(existing).open(QIODevice::WriteOnly);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDM dm;
        fb::ConnectParams p;
        p.database = c.fileExists ? existing : dir.filePath(QStringLiteral("none.fdb"));
        dm.setConnectParams(p);
        int attempts = 0;
        bool restored = false;
        // Every attempt throws until a restore has succeeded, so after a good restore the second
        // attempt connects.
        dm.connectHook = [&](const fb::ConnectParams& got) {
            EXPECT_EQ(got.database, p.database); // every attempt uses the same connection string
            ++attempts;
            if (c.gds != 0 && !restored)
                throw fb::Error(QStringLiteral("failed"), c.sqlCode, c.gds == -1 ? 0 : c.gds);
        };
        dm.fileAccessHook = [&](const QString&) { return c.accessible; };
        // Records whether the restore succeeded, which the connect hook reads.
        dm.restoreHook = [&] { return restored = c.restoreOk; };
        QList<MessageBoxRequest> boxes;
        SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
            boxes << r;
            return c.answer;
        });
        EXPECT_EQ(dm.OpenDatabase(), c.expected);
        ASSERT_EQ(boxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf8(c.boxText))) << boxes[0].text.toStdString();
            // Only the restore question is checked for its Yes/No buttons and its leading error
            // text.
            if (boxes[0].caption == u"Восстановить БД?") {
                EXPECT_EQ(boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
                EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("При открытии базы данных произошла ошибка:\r\nfailed")));
            }
        }
        // After Yes and a good restore there are exactly two attempts; the inaccessible-file case
        // is left out, as it shows the access message and returns false despite Yes.
        if (c.restoreOk && c.answer == QMessageBox::Yes && c.accessible) {
            EXPECT_EQ(attempts, 2);
        }
    }
}

TEST_F(DataModuleTest, ConnectsWithTheIniFilesConnectionAndCredentials) {
    dvtest::TempDatabase tdb;
    TProgramSettings settings;
    settings.ConnectionString = tdb.path();
    settings.DbUser = QStringLiteral("SYSDBA");
    settings.DbPassword = QStringLiteral("from-the-ini");
    TDM dm;
    // Both the connection string and the password are taken from the settings.
    dm.setConnectParams(settings);
    EXPECT_EQ(dm.connectParams().database, tdb.path());
    EXPECT_EQ(dm.connectParams().password, QStringLiteral("from-the-ini"));
    EXPECT_TRUE(dm.OpenDatabase()); // the embedded engine takes no password
}

TEST_F(DataModuleTest, IdListConditionsAreCutIntoGroups) {
    TIdList ids;
    // 3001 ids in groups of 1500 give 1500 + 1500 + 1, three groups joined by " OR ".
    for (qint64 i = 1; i <= 3001; ++i)
        ids.Add(i);
    const QString cond = IdListToInCondition(QStringLiteral("m.ID"), ids);
    const QStringList groups = cond.split(QStringLiteral(" OR "));
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].count(u',') + 1, 1500);
    EXPECT_EQ(groups[1].count(u',') + 1, 1500);
    EXPECT_EQ(groups[2], QStringLiteral("m.ID IN (3001)"));
    EXPECT_TRUE(groups[0].startsWith(QStringLiteral("m.ID IN (1,2,3,")));
    // An empty list gives an empty string, not an empty IN list.
    EXPECT_EQ(IdListToInCondition(QStringLiteral("ID"), TIdList()), QString());
}

TEST_F(DataModuleTest, CopiedDataSetRunsTheSameQuery) {
    dvtest::TempDatabase tdb;
    fb::Transaction tr(tdb.db());
    fb::insertRow(tr, QStringLiteral("CONFIG"), {{QStringLiteral("SECTION"), QStringLiteral("A")}, {QStringLiteral("PARAM"), QStringLiteral("1")}});
    fb::insertRow(tr, QStringLiteral("CONFIG"), {{QStringLiteral("SECTION"), QStringLiteral("B")}, {QStringLiteral("PARAM"), QStringLiteral("2")}});
    fb::DataSet src(tr, QStringLiteral("SELECT PARAM FROM CONFIG WHERE SECTION = :S"));
    src.setParam(QStringLiteral("S"), QStringLiteral("B"));
    fb::Transaction other(tdb.db());
    fb::DataSet dst(other);
    // Copies the query text and the parameter value "B", so only the row of section B comes back.
    CopyDataSetSettings(src, dst);
    dst.open(); // sees the uncommitted rows: it runs in the source's transaction
    ASSERT_EQ(dst.rowCount(), 1);
    EXPECT_EQ(dst.field(0, QStringLiteral("PARAM")).asString(), QStringLiteral("2"));
}

} // namespace
