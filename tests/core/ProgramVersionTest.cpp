/*
 * Checks how version strings become numbers, how the main program's version block is loaded, which
 * rows of the VERSION table count as newer, and what the update check does: the message boxes it
 * shows, the form-closing hooks it calls, the quit it queues and the updater it starts. The
 * fixture sends the error log and the program folder to temporary folders. It swaps message boxes
 * for an answerer that records each request and returns `answer`. TearDown resets every global the
 * tests touch (settings, program version, current user, ServerUnreachable), so no test sees
 * another's state.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/CoreServices.h"
#include "core/base/ErrorLog.h"
#include "core/base/SyncServices.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/ProgramVersion.h"
#include "core/base/VersionList.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "platform/Win1251.h"

#include "firebird/RowWriter.h"
#include "firebird/Transaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class ProgramVersionTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        // The copy is taken before the changes below, so TearDown can restore the settings as they
        // were before the test.
        saved = ProgramSettings();
        ProgramSettings().ProgramFolder = programDir.path() + u'/';
        ProgramSettings().NetworkMode = false;
        // The answerer captures `this`, so TearDown removes it before the fixture is destroyed.
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r;
            return answer;
        });
    }
    void TearDown() override {
        SetMessageBoxAnswerer({});
        SetErrorLogFolder(QString());
        ProgramSettings() = saved;
        ProgramVersion() = TProgramVersion();
        CurrentUser() = TCurrentUser();
        ServerUnreachable = false;
    }
    // Returns an empty string while nothing has been logged and the file does not exist yet; the
    // log is read as Windows-1251 text.
    QString log() {
        QFile f(ErrorLogFileName());
        return f.open(QIODevice::ReadOnly) ? Win1251::decode(f.readAll()) : QString();
    }
    // Runs the event loop until the quit that the update check queued, or 5 s.
    bool quitWasAsked() {
        // A timer of this scope: a single shot would outlive the call and write to its frame
        // when it fires in a later test's event loop.
        bool timedOut = false;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        limit.start(5000);
        // True only if the loop ended with code 0 before the limit fired; a missing quit costs 5 s
        // and yields false instead of hanging the test.
        return QCoreApplication::exec() == 0 && !timedOut;
    }

    // Both folders are deleted with the fixture, so each test starts from empty ones.
    QTemporaryDir logDir, programDir;
    TProgramSettings saved;
    QList<MessageBoxRequest> boxes;
    // Only UpdateDecisions changes this per case; every other test answers Ok.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

TEST(ProgramVersionNumber, WeighsThreePartsAndIgnoresTheBuild) {
    // Parts are weighted 10000, 100 and 1, so 2, 20 and 3 give 20000 + 2000 + 3 = 22003, and the
    // build number 297 is dropped.
    EXPECT_EQ(ProgramVersionNumber("2.20.3.297"), 22003);
    EXPECT_EQ(ProgramVersionNumber("3.0.0.1"), 30000);
    EXPECT_EQ(ProgramVersionNumber("3"), 30000);
    // Missing parts count as zero, and a trailing dot is accepted, while an empty part in the
    // middle ("2..3") is refused.
    EXPECT_EQ(ProgramVersionNumber("1.2."), 10200);
    for (const char* bad : {"", "n/a", "2..3", "2.x.1", "1.2.3.b"})
        EXPECT_THROW(ProgramVersionNumber(bad), EConvertError) << bad;
    // A lone first part of 300000 would weigh 3,000,000,000 and is refused as out of range rather
    // than as malformed.
    EXPECT_THROW(ProgramVersionNumber("300000"), ERangeError);
}

TEST_F(ProgramVersionTest, LoadsTheMainProgramsVersionBlockByItsFixedName) {
    // The running test is not the main program: the block is read from the file of that name.
    ASSERT_TRUE(QFile::copy(QStringLiteral(DV_VERSION_PROBE), programDir.filePath(MainProgramFileName)));
    ASSERT_TRUE(LoadProgramVersion());
    EXPECT_EQ(ProgramVersion().AppCode, "VersionProbe");
    EXPECT_EQ(ProgramVersion().Number, 22003);

    // No file of the main program's name exists in the log folder, so loading fails and the reason
    // goes to the log that log() reads.
    ProgramSettings().ProgramFolder = logDir.path() + u'/';
    EXPECT_FALSE(LoadProgramVersion());
    EXPECT_TRUE(log().contains("File not found"));
}

TEST_F(ProgramVersionTest, VersionListTakesNewerRowsOfItsProgramOnly) {
    dvtest::TempDatabase tdb;
    fb::Transaction tr(tdb.db());
    // Adds one VERSION row in `tr`; the note text is built from the program version so items can
    // be told apart.
    auto row = [&](const char* code, int app, int db, bool critical) {
        fb::insertRow(tr, QStringLiteral("VERSION"),
                      {{QStringLiteral("APP_CODE"), QString::fromLatin1(code)},
                       {QStringLiteral("APP_VER"), app},
                       {QStringLiteral("DB_VER"), db},
                       {QStringLiteral("CRITICAL"), int(critical)},
                       {QStringLiteral("NOTE"), QStringLiteral("Версия %1").arg(app)}});
    };
    row("DV", 22003, 30000, false); // the running pair
    row("DV", 22001, 30000, true);  // older
    row("DV", 22100, 30000, false);
    row("DV", 22003, 30001, false); // a newer database only
    row("OTHER", 99999, 99999, true);
    tr.commit();

    // Running pair is program 22003 with database 30000: only rows of code DV that are newer than
    // the pair are listed, and the exact pair only sets CurrentListed.
    TVersionList list(tr, QStringLiteral("DV"), 22003, 30000);
    list.Load();
    EXPECT_FALSE(list.LoadFailed());
    EXPECT_TRUE(list.CurrentListed());
    // Rows 22003/30001 and 22100/30000 are newer; 22001 is older and the OTHER row belongs to
    // another program. The order asserted below is the database version first.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items()[0].AppVer, 22003);
    EXPECT_EQ(list.Items()[0].DbVer, 30001);
    EXPECT_EQ(list.Items()[1].AppVer, 22100);
    EXPECT_EQ(list.Items()[1].Note, "Версия 22100");
    EXPECT_FALSE(list.HasCritical()) << "the critical row is older, the other program's is not ours";

    // A program version the table does not know is not listed; its newer critical row counts.
    TVersionList unknown(tr, QStringLiteral("DV"), 22002, 30000);
    unknown.Load();
    EXPECT_FALSE(unknown.CurrentListed());
    // For 22002 the pair row 22003/30000 is newer too, so three rows are listed, while the
    // critical 22001 row is still older.
    EXPECT_EQ(unknown.Count(), 3);
    EXPECT_FALSE(unknown.HasCritical());
    // From 21000 the critical 22001 row is newer, so an update becomes critical.
    TVersionList older(tr, QStringLiteral("DV"), 21000, 30000);
    older.Load();
    EXPECT_TRUE(older.HasCritical());

    tr.commit();
    tdb.db().executeImmediate(QStringLiteral("DROP TABLE VERSION"));
    // With the table gone the load fails without throwing: the flag is set, nothing is listed and
    // the log names the table.
    TVersionList failed(tr, QStringLiteral("DV"), 22003, 30000);
    failed.Load();
    EXPECT_TRUE(failed.LoadFailed());
    EXPECT_FALSE(failed.CurrentListed());
    EXPECT_TRUE(log().contains("VERSION"));
}

// Each case feeds a prepared check result and a box answer to CheckForUpdateAndRun. It compares
// the return value, the box texts in order and the calls to the two close hooks.
TEST_F(ProgramVersionTest, UpdateDecisions) {
    const QString forced = QStringLiteral("Требуется обязательное обновление программы!");
    const QString offer = QStringLiteral("Обнаружена новая версия программы. Желаете обновить сейчас?");
    struct Case {
        const char* name;
        // Going by the case names, the three flags are: a newer version exists, the running pair
        // is listed, and a newer one is critical.
        TUpdateCheck check;
        QMessageBox::StandardButton answer;
        bool network;
        // Expected return value; when true, a quit must also have been queued.
        bool ending;
        QStringList texts; // the boxes, in order
        bool refuses = false; // a managed window keeps itself open when asked
        QStringList closes = {}; // how the managed windows were closed
    };
    const QString network =
        QStringLiteral("Внимание!!! Перед обновлением закройте программу Дорванта на всех "
                       "компьютерах в локальной сети, иначе обновление может пройти с "
                       "ошибкой!\r\nПосле этого нажмите на кнопку [ОК]");
    // An offer that is declined ends nothing, while an accepted one asks the forms to close. A
    // forced update never asks: it closes for exit. Network mode adds the second warning after the
    // forced one.
    const Case cases[] = {
        {"up to date", {false, true, false}, QMessageBox::Ok, false, false, {}},
        {"current pair not listed", {false, false, false}, QMessageBox::Ok, false, true, {forced}, false, {"exit"}},
        {"newer critical", {true, true, true}, QMessageBox::Ok, false, true, {forced}, false, {"exit"}},
        {"newer declined", {true, true, false}, QMessageBox::No, false, false, {offer}},
        {"newer accepted", {true, true, false}, QMessageBox::Yes, false, true, {offer}, false, {"asked"}},
        {"network installation", {true, true, true}, QMessageBox::Ok, true, true, {forced, network}, false, {"exit"}},
        // A window kept open holds an offered update back, never a forced one.
        {"offered, a window kept", {true, true, false}, QMessageBox::Yes, true, false, {offer}, true, {"asked"}},
        {"forced, a window kept", {true, true, true}, QMessageBox::Ok, false, true, {forced}, true, {"exit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        answer = c.answer;
        ProgramSettings().NetworkMode = c.network;
        TScopedCoreServices scopedCore;
        QStringList closes;
        // Copies the current services and replaces only the two close hooks; the lambdas capture
        // `c` and `closes` by reference and are used within this iteration.
        TCoreServices core = CoreServices();
        core.CloseAllForms = [&] {
            closes << "asked";
            return !c.refuses;
        };
        core.CloseAllFormsForExit = [&] { closes << "exit"; };
        SetCoreServices(core);
        // No updater in the program folder: it cannot be started, the program ends all the same.
        EXPECT_EQ(CheckForUpdateAndRun(nullptr, c.check), c.ending);
        EXPECT_EQ(closes, c.closes);
        QStringList texts;
        for (const auto& b : boxes)
            texts << b.text;
        EXPECT_EQ(texts, c.texts);
        // A forced update shows an Ok-only warning box; an offer asks Yes or No.
        if (!boxes.isEmpty() && boxes[0].text == forced) {
            EXPECT_EQ(boxes[0].caption, "Внимание");
            EXPECT_EQ(boxes[0].icon, MsgIcon::Warning);
            EXPECT_EQ(boxes[0].buttons, QMessageBox::Ok);
        }
        if (!boxes.isEmpty() && boxes[0].text == offer) {
            EXPECT_EQ(boxes[0].caption, "Обновить?");
            EXPECT_EQ(boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
        }
        // Runs the loop here so that the quit queued by this case is consumed within it.
        if (c.ending) {
            EXPECT_TRUE(quitWasAsked());
        }
    }
}

// The one-argument check reads the VERSION table itself through the data module, with DbVersion
// and ProgramVersion forming the running pair 22003/30000.
TEST_F(ProgramVersionTest, DecidesFromTheVersionsTheDataModuleReads) {
    dvtest::TempDatabase tdb;
    TDM dm;
    dm.setConnectParams(tdb.params());
    ASSERT_TRUE(dm.OpenDatabase());
    ServerUnreachable = true;
    ProgramSettings().DbVersion = 30000;
    ProgramVersion() = TProgramVersion{QStringLiteral("DV"), 22003};
    const QString forced = QStringLiteral("Требуется обязательное обновление программы!");

    // A table without the running pair forces the update, even with nothing newer.
    EXPECT_TRUE(CheckForUpdateAndRun(nullptr));
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.value(0).text, forced);
    EXPECT_TRUE(quitWasAsked());

    // Listing the running pair and adding only another program's critical row leaves nothing to
    // do: no box, and the function returns false.
    tdb.db().executeImmediate(QStringLiteral(
        "INSERT INTO VERSION (APP_CODE, APP_VER, DB_VER, CRITICAL) VALUES ('DV', 22003, 30000, 0)"));
    tdb.db().executeImmediate(QStringLiteral(
        "INSERT INTO VERSION (APP_CODE, APP_VER, DB_VER, CRITICAL) VALUES ('XX', 99999, 30000, 1)"));
    boxes.clear();
    EXPECT_FALSE(CheckForUpdateAndRun(nullptr)) << "the other program's critical row is not ours";
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ProgramVersionTest, UpdaterGetsTheLoginOnItsCommandLineAndThePasswordOnItsInput) {
    // A fake updater under the updater's file name lets the forced check start it and record what
    // it received.
    ASSERT_TRUE(QFile::copy(QStringLiteral(DV_FAKE_UPDATER), programDir.filePath(UpdaterFileName)));
    CurrentUser().Login = QStringLiteral("ADMIN");
    CurrentUser().Password = QStringLiteral("пароль с пробелом");
    // The login and a password with a space and Cyrillic letters show what reaches the updater and
    // through which channel.
    ASSERT_TRUE(CheckForUpdateAndRun(nullptr, TUpdateCheck{true, true, true}));
    EXPECT_TRUE(quitWasAsked());

    QFile run(programDir.filePath(QStringLiteral("updater-run.txt")));
    QElapsedTimer clock;
    clock.start();
    // The updater runs as a separate process, so its output file is polled every 20 ms for up to
    // 10 s.
    while (!run.exists() && clock.elapsed() < 10000)
        QThread::msleep(20);
    ASSERT_TRUE(run.open(QIODevice::ReadOnly));
    // The login is passed as a command-line argument after -login, and the password arrives only
    // on standard input, unsplit at its space.
    EXPECT_EQ(QString::fromUtf8(run.readAll()), "-login\nADMIN\nstdin:пароль с пробелом\n");
}

} // namespace
