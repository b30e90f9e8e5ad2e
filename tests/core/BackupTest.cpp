/*
 * Tests backup, restore from a backup or from a copy of the database file, the check for other
 * attachments and the pending-restore record, all against a temporary Firebird database opened by
 * one data module. The fixture moves the program's folders into temporary ones and records every
 * message box, file chooser call and progress change. A test picks the box answer and the file the
 * chooser returns, runs BackupDatabase or RestoreDatabase, then reads the boxes, the error log and
 * a marker row in CONFIG to tell which database is in place.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/CoreServices.h"
#include "core/base/DatabaseCopy.h"
#include "core/base/ErrorLog.h"
#include "core/base/Progress.h"
#include "core/data/Backup.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/ui/ProgressForm.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Win1251.h"

#include "firebird/Query.h"
#include "firebird/RowWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QFile>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Expected in the error log after every failed restore: a cut backup, a file that is no backup,
// and a file copy stopped part way.
const QString kCutBackupText = QStringLiteral("Ошибка при восстановлении базы данных");

// A data module on a database of its own, with the program's folders in a temporary folder
// and every box, file dialog and progress window recorded.
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine asks on standard input for the next volume of a cut backup; an empty
        // input makes it give up instead of waiting.
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        ::close(devNull);

        // Each test logs into its own empty folder, so log() reads only this test's entries.
        SetErrorLogFolder(logDir.path());
        saved = ProgramSettings();
        TProgramSettings& ps = ProgramSettings();
        // The trailing slash lets the ini and backup paths be built by appending; the backup
        // folder sits two levels below a folder that does not exist yet, so the first backup must
        // make it with its parents.
        ps.ProgramFolder = programDir.path() + u'/';
        ps.IniFileName = ps.ProgramFolder + QStringLiteral("Dorvanta.ini");
        ps.BackupFolder = ps.ProgramFolder + QStringLiteral("BACKUP/daily/");
        // No server means a local database file, the only case in which the chooser offers copies
        // of the file; CopyOfTheFileCannotGoOntoAServer sets a server to see the other case.
        ps.DbServer.clear();
        ps.DbFileName = db.path();

        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r;
            return boxAnswer ? boxAnswer(r) : QMessageBox::Ok;
        });
        TProgressFormSimple::Register();
        TCoreServices core = CoreServices();
        // Each call records its title, folder and filters as one list and returns chosenFile, so
        // an empty chosenFile plays a cancelled dialog.
        core.ChooseRestoreFile = [this](const QString& title, const QString& folder, const QStringList& filters) {
            chooserCalls << QStringList{title, folder} + filters;
            return chosenFile;
        };
        // Wraps the progress form so that each Changed records the window title, maximum and
        // position, and checks the bar never shows more than its maximum; lastMax and lastPosition
        // keep the values of the last change.
        core.CreateProgressForm = [this, simple = core.CreateProgressForm](QWidget* owner, TProgress& progress) {
            QWidget* form = simple(owner, progress);
            auto* bar = form->findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
            QObject::connect(&progress, &TProgress::Changed, form, [this, &progress, form, bar] {
                windows << form->windowTitle();
                lastMax = progress.Max();
                EXPECT_LE(bar->value(), bar->maximum());
                lastPosition = progress.Position();
            });
            QObject::connect(&progress, &TProgress::LineAdded, form, [this] { ++lines; });
            return form;
        };
        SetCoreServices(core);

        db.db().detach(); // the data module's is the one attachment
        dm = std::make_unique<TDM>();
        dm->setConnectParams(db.params());
        ASSERT_TRUE(dm->OpenDatabase());
    }
    void TearDown() override {
        // The data module is destroyed before the settings it was set up with are put back.
        dm.reset();
        SetMessageBoxAnswerer({});
        SetErrorLogFolder(QString());
        ProgramSettings() = saved;
    }

    // A log file that does not exist yet reads as an empty string; an existing one is decoded as
    // Windows-1251.
    QString log() {
        QFile f(ErrorLogFileName());
        return f.open(QIODevice::ReadOnly) ? Win1251::decode(f.readAll()) : QString();
    }
    // Runs one statement through the data module and commits it.
    void exec(const QString& sql) {
        fb::Query q(dm->DBUpdateTransaction, sql);
        q.execute();
        dm->DBUpdateTransaction.commit();
    }
    QString value(const QString& sql) {
        fb::Query q(dm->DBUpdateTransaction, sql);
        q.open();
        const QString v = q.next() ? q.field(0).asString() : QStringLiteral("<none>");
        q.close();
        dm->DBUpdateTransaction.commit();
        return v;
    }
    // The marker tells which database is in place: a test sets it before a backup or copy, changes
    // it afterwards, and after a restore reads the value the restored database carries.
    QString marker() {
        return value(QStringLiteral("SELECT VAL FROM CONFIG WHERE SECTION='T' AND PARAM='MARK'"));
    }
    // UPDATE OR INSERT matching SECTION and PARAM sets the marker whether or not its row exists
    // yet.
    void setMarker(const QString& mark) {
        exec(QStringLiteral("UPDATE OR INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('T', 'MARK', '%1') "
                            "MATCHING (SECTION, PARAM)")
                 .arg(mark));
    }
    QStringList boxTexts() {
        QStringList texts;
        for (const auto& b : boxes)
            texts << b.text;
        return texts;
    }
    // A plain copy of the database with the marker set to mark.
    QString databaseCopy(const QString& name, const QString& mark) {
        setMarker(mark);
        // The marker is committed before the data module detaches, so the file is copied whole
        // with it; the data module attaches again afterwards.
        dm->Database.detach();
        const QString copy = programDir.filePath(name);
        EXPECT_TRUE(QFile::copy(db.path(), copy));
        dm->Database.attach(db.params());
        return copy;
    }
    static QByteArray fileHash(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return "<missing>";
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(&f);
        return h.result().toHex();
    }
    // Returns the backup's path only when the backup folder holds exactly one file; no file or
    // several give an empty string.
    QString backupMade() {
        const QStringList files = QDir(ProgramSettings().BackupFolder).entryList(QDir::Files);
        return files.size() == 1 ? ProgramSettings().BackupFolder + files[0] : QString();
    }

    dvtest::TempDatabase db;
    QTemporaryDir logDir, programDir;
    TProgramSettings saved;
    std::unique_ptr<TDM> dm;
    QList<MessageBoxRequest> boxes;
    std::function<QMessageBox::StandardButton(const MessageBoxRequest&)> boxAnswer;
    QList<QStringList> chooserCalls;
    QString chosenFile;
    QStringList windows;
    int lastMax = 0, lastPosition = 0, lines = 0;
    TScopedCoreServices scopedCoreServices;
};

// The position moves only on every tenth line, and a maximum the position has passed is raised by
// half. Worked numbers: starting at 10000, the maximum becomes 10000 × 1.5 = 15000, then 22500,
// then 33750 as 22520 lines go through, and the position ends at 22520.
TEST(ServiceOutputProgress, RaisesAPassedMaximumByHalfEveryTenthLine) {
    TProgress progress;
    progress.Start(QStringLiteral("c"), QStringLiteral("t"), 10000);
    TServiceOutputProgress follow(progress);
    QList<int> maxima;
    for (int i = 0; i < 22520; ++i) {
        follow(QStringLiteral("line"));
        if (maxima.isEmpty() || maxima.last() != progress.Max())
            maxima << progress.Max();
    }
    EXPECT_EQ(maxima, (QList<int>{10000, 15000, 22500, 33750}));
    EXPECT_EQ(progress.Position(), 22520);
    follow(QStringLiteral("one more"));
    EXPECT_EQ(progress.Position(), 22520) << "the bar moves every tenth line only";
    EXPECT_EQ(follow.Lines(), 22521);
}

TEST_F(BackupTest, BackupAndRestoreBringTheRowsBackInStepWithTheServer) {
    // Row 1 carries a local change type of 2; after the restore both CHANGE_DATA rows read 0,
    // while CHANGE_RIGHT keeps its 1.
    exec(QStringLiteral("INSERT INTO CHANGE_DATA (ID, LOCAL_CHANGE_TYPE) VALUES (1, 2)"));
    exec(QStringLiteral("INSERT INTO CHANGE_DATA (ID, LOCAL_CHANGE_TYPE) VALUES (2, 0)"));
    exec(QStringLiteral("INSERT INTO CHANGE_RIGHT (ID, LOCAL_CHANGE_TYPE) VALUES (1, 1)")); // not exchanged
    setMarker(QStringLiteral("backed up"));

    // The non-silent backup shows one information box and records today's date as LAST_DB_BACKUP
    // in dd.MM.yyyy form.
    ASSERT_TRUE(BackupDatabase(false));
    const QString file = backupMade();
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("/BACKUP/daily/DB \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d;\\d\\d;\\d\\d\\.bkp$"))
                    .match(file)
                    .hasMatch())
        << file.toStdString() << " (the missing folder is made with its parents)";
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Резервная копия базы данных создана успешно!")});
    EXPECT_EQ(boxes[0].caption, "Информация");
    EXPECT_EQ(
        value(QStringLiteral("SELECT VAL FROM CONFIG WHERE SECTION='COMMON' AND PARAM='LAST_DB_BACKUP'")),
        QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_TRUE(windows.contains(QStringLiteral("Резервное копирование базы данных")));
    EXPECT_GT(lines, 10);
    // The bar starts at 10 000 lines and grows by half whenever the output outruns it.
    EXPECT_GE(lastMax, 10000);
    EXPECT_GT(lastPosition, 0);
    EXPECT_LE(lastPosition, lastMax);

    // Lose the rows; the updater recorded the backup as a pending restore.
    exec(QStringLiteral("DELETE FROM CHANGE_DATA"));
    setMarker(QStringLiteral("changed since"));
    // The pending restore goes into both the ini file and CONFIG; the restore below must clear
    // both.
    IniFile ini(ProgramSettings().IniFileName);
    ASSERT_TRUE(ini.writeString(QStringLiteral("Update"), QStringLiteral("LastDbBackupFile"), file));
    ASSERT_TRUE(dm->WriteConfig(dm->DBUpdateTransaction, QStringLiteral("UPDATE"),
                                QStringLiteral("LAST_DB_BACKUP_FILE"), file));
    EXPECT_EQ(dm->GetLastDbBackupFile(), file);

    boxes.clear();
    windows.clear();
    // With a file given, the restore skips the chooser and the box, logs the file and leaves the
    // database attached.
    ASSERT_TRUE(RestoreDatabase(file));
    EXPECT_TRUE(dm->Database.isConnected());
    EXPECT_TRUE(boxes.isEmpty()) << "a given file restores without a box";
    EXPECT_TRUE(chooserCalls.isEmpty());
    EXPECT_TRUE(windows.contains(QStringLiteral("Восстановление базы данных из резервной копии")));
    EXPECT_TRUE(log().contains(QStringLiteral("Зафиксировано восстановление БД из резервной копии (файл ") +
                               file + QStringLiteral(").")));
    EXPECT_EQ(marker(), "backed up");
    EXPECT_EQ(value(QStringLiteral("SELECT LIST(ID || ':' || LOCAL_CHANGE_TYPE) FROM CHANGE_DATA")),
              "1:0,2:0");
    EXPECT_EQ(value(QStringLiteral("SELECT LOCAL_CHANGE_TYPE FROM CHANGE_RIGHT")), "1");
    EXPECT_EQ(dm->GetLastDbBackupFile(), "");
    ASSERT_TRUE(ini.load());
    EXPECT_FALSE(ini.valueExists(QStringLiteral("Update"), QStringLiteral("LastDbBackupFile")));
    EXPECT_FALSE(QFile::exists(db.path() + QStringLiteral(".restoring")));
}

TEST_F(BackupTest, CutOrDamagedBackupLeavesTheDatabaseAsItWas) {
    setMarker(QStringLiteral("before"));
    // true makes the backup silent, with no box.
    ASSERT_TRUE(BackupDatabase(true));
    EXPECT_TRUE(boxes.isEmpty()) << "silent";
    QFile whole(backupMade());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    setMarker(QStringLiteral("the current one"));
    // A pending restore recorded as "x" must survive each failed restore.
    dm->SetConfig(QStringLiteral("UPDATE"), QStringLiteral("LAST_DB_BACKUP_FILE"), QStringLiteral("x"));

    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {{"cut.bkp", bytes.left(bytes.size() / 2)}, {"junk.bkp", QByteArray("not a backup at all")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString bad = programDir.filePath(QString::fromLatin1(c.name));
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        boxes.clear();
        chosenFile = bad;
        // An empty path opens the chooser, which returns the bad file; the failure shows the error
        // box and leaves the database detached.
        EXPECT_FALSE(RestoreDatabase(QString()));
        EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("В ходе выполнения операции произошла ошибка")});
        EXPECT_TRUE(log().contains(kCutBackupText));
        EXPECT_FALSE(dm->Database.isConnected());
        ASSERT_TRUE(dm->OpenDatabase());
        EXPECT_EQ(marker(), "the current one");
        EXPECT_EQ(dm->GetConfig(QStringLiteral("UPDATE"), QStringLiteral("LAST_DB_BACKUP_FILE")), "x")
            << "the pending restore stays for the next start";
    }
    EXPECT_FALSE(QFile::exists(db.path() + QStringLiteral(".restoring")));
}

// A ".cdb" that is not a whole database of this installation must not replace the working
// database: the restore of the copy leaves its file byte for byte as it was, and the program's
// restore fails with the error box and opens the database as it was.
TEST_F(BackupTest, DamagedFileCopyLeavesTheDatabaseByteForByte) {
    // APP_CODE is DV while whole.cdb is copied and OTHER while foreign.cdb is, then DV again, so
    // only the foreign copy carries another application code.
    exec(QStringLiteral("INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('VERSION', 'APP_CODE', 'DV')"));
    const QString whole = databaseCopy(QStringLiteral("whole.cdb"), QStringLiteral("from the copy"));
    exec(QStringLiteral("UPDATE CONFIG SET VAL = 'OTHER' WHERE SECTION = 'VERSION' AND PARAM = 'APP_CODE'"));
    const QString foreign = databaseCopy(QStringLiteral("foreign.cdb"), QStringLiteral("another program"));
    exec(QStringLiteral("UPDATE CONFIG SET VAL = 'DV' WHERE SECTION = 'VERSION' AND PARAM = 'APP_CODE'"));
    setMarker(QStringLiteral("current"));
    QFile f(whole);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    QByteArray random(int(bytes.size() / 3), Qt::Uninitialized);
    for (char& c : random)
        c = char(QRandomGenerator::global()->generate());

    const struct {
        const char* name;
        QByteArray content;
        const char* error;
    } cases[] = {{"cut.cdb", bytes.left(bytes.size() / 3), "is not a database of this program"},
                 {"empty.cdb", {}, "is not a database of this program"},
                 {"random.cdb", random, "is not a database of this program"},
                 {"foreign.cdb", {}, "its application code is \"OTHER\", not \"DV\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString bad = programDir.filePath(QString::fromLatin1(c.name));
        // foreign.cdb already holds a real copy with code OTHER, so its empty content is not
        // written over it.
        if (bad != foreign) {
            QFile out(bad);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.content);
        }
        dm->Database.detach();
        const QByteArray before = fileHash(db.path());
        try {
            // The call must throw in every case, with a message naming the case's reason; reaching
            // the next line means the copy took the database's place.
            RestoreDatabaseFromFileCopy(bad, db.path(), QStringLiteral("DV"), db.params());
            ADD_FAILURE() << "the copy took the database's place";
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(c.error))) << e.what();
        }
        EXPECT_EQ(fileHash(db.path()), before);
        EXPECT_FALSE(QFile::exists(db.path() + QStringLiteral(".restoring")));

        ASSERT_TRUE(dm->OpenDatabase());
        boxes.clear();
        // The program's restore of the same file shows the error box, leaves the database detached
        // and keeps its size that of the whole copy.
        EXPECT_FALSE(RestoreDatabase(bad));
        EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("В ходе выполнения операции произошла ошибка")});
        EXPECT_FALSE(dm->Database.isConnected());
        EXPECT_EQ(QFileInfo(db.path()).size(), bytes.size());
        ASSERT_TRUE(dm->OpenDatabase());
        EXPECT_EQ(marker(), "current");
    }
    // The whole copy of this installation still goes in.
    EXPECT_TRUE(RestoreDatabase(whole));
    EXPECT_EQ(marker(), "from the copy");
}

TEST_F(BackupTest, FailedBackupLeavesNoFile) {
    // A database file that does not exist makes the backup fail and log, leaving no backup file
    // and no LAST_DB_BACKUP row.
    ProgramSettings().DbFileName = programDir.filePath(QStringLiteral("none.fdb"));
    EXPECT_FALSE(BackupDatabase(false));
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("В ходе выполнения операции произошла ошибка")});
    EXPECT_TRUE(log().contains(QStringLiteral("Ошибка при резервном копировании базы данных")));
    EXPECT_TRUE(QDir(ProgramSettings().BackupFolder).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CONFIG WHERE PARAM='LAST_DB_BACKUP'")), "0");

    // A backup folder that cannot be made: a file stands in its way.
    QFile blocker(programDir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A folder below a plain file cannot be made; the log names that folder.
    ProgramSettings().BackupFolder = blocker.fileName() + QStringLiteral("/BACKUP/");
    boxes.clear();
    EXPECT_FALSE(BackupDatabase(false));
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("В ходе выполнения операции произошла ошибка")});
    EXPECT_TRUE(
        log().contains(QStringLiteral("Ошибка: Не удалось создать папку для резервного копирования ") +
                       ProgramSettings().BackupFolder));
}

TEST_F(BackupTest, WindowThatRefusesToCloseStopsWithoutAWord) {
    // CloseAllForms refusing stops both the backup and the restore before any box, chooser or
    // file; asked reaches 2, once per call.
    int asked = 0;
    TCoreServices core = CoreServices();
    core.CloseAllForms = [&] {
        ++asked;
        return false;
    };
    SetCoreServices(core);
    EXPECT_FALSE(BackupDatabase(false));
    EXPECT_FALSE(RestoreDatabase(QString()));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(chooserCalls.isEmpty());
    EXPECT_TRUE(QDir(ProgramSettings().BackupFolder).entryList(QDir::Files).isEmpty());
}

TEST_F(BackupTest, RestoreFromACopyOfTheDatabaseFile) {
    const QString cdb = databaseCopy(QStringLiteral("copy.cdb"), QStringLiteral("from the copy"));
    const QString upper =
        databaseCopy(QStringLiteral("upper.BKP"), QStringLiteral("from the upper-case copy"));
    setMarker(QStringLiteral("current"));

    chosenFile = cdb;
    // With a local database the chooser opens on the backup folder with three filters, all copies
    // first.
    ASSERT_TRUE(RestoreDatabase(QString()));
    ASSERT_EQ(chooserCalls.size(), 1);
    EXPECT_EQ(chooserCalls[0],
              (QStringList{"Восстановить базу данных из резервной копии ...", ProgramSettings().BackupFolder,
                           "Все копии (*.bkp *.cdb)", "Файлы резервных копий (*.bkp)",
                           "Файлы копий базы данных (*.cdb)"}));
    EXPECT_EQ(boxTexts(),
              QStringList{QStringLiteral("База данных успешно восстановлена из резервной копии!")});
    EXPECT_TRUE(windows.contains(QStringLiteral("Восстановление базы данных из копии файла")));
    // The file-copy restore runs its progress from 0 to 100.
    EXPECT_EQ(lastMax, 100);
    EXPECT_EQ(lastPosition, 100);
    EXPECT_EQ(marker(), "from the copy");

    // ".BKP" is not ".bkp": a file copy, which a service restore of a database file is not.
    EXPECT_TRUE(RestoreDatabase(upper));
    EXPECT_EQ(marker(), "from the upper-case copy");
}

TEST_F(BackupTest, CopyFailingHalfWayLeavesTheOldDatabase) {
    const QString cdb = databaseCopy(QStringLiteral("copy.cdb"), QStringLiteral("from the copy"));
    setMarker(QStringLiteral("current"));
    // Writes beyond 1 MiB fail, as on a full disk: the copy of the 10 MiB file stops part way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    limited.rlim_cur = 1 << 20;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    const bool restored = RestoreDatabase(cdb);
    ::setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_FALSE(restored);
    EXPECT_TRUE(log().contains(kCutBackupText + QStringLiteral(" :\r\n")));
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("В ходе выполнения операции произошла ошибка")});
    // The database keeps its full size instead of the part copied before the 1 MiB limit.
    EXPECT_EQ(QFileInfo(db.path()).size(), QFileInfo(cdb).size());
    EXPECT_EQ(QDir(QFileInfo(db.path()).path()).entryList(QDir::Files).size(), 1)
        << "no temporary file is left";
    ASSERT_TRUE(dm->OpenDatabase());
    EXPECT_EQ(marker(), "current");
}

TEST_F(BackupTest, CopyOfTheFileCannotGoOntoAServer) {
    // With a server set, the chooser offers only the backup filter; a .cdb chosen anyway is
    // refused with a log line and no box, and the database stays attached.
    ProgramSettings().DbServer = QStringLiteral("dbhost");
    chosenFile = programDir.filePath(QStringLiteral("copy.cdb"));
    EXPECT_FALSE(RestoreDatabase(QString()));
    ASSERT_EQ(chooserCalls.size(), 1);
    EXPECT_EQ(chooserCalls[0].mid(2), QStringList{QStringLiteral("Файлы резервных копий (*.bkp)")});
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(log().contains(
        QStringLiteral("Невозможно восстановление базы данных на сервере dbhost из копии файла")));
    EXPECT_TRUE(dm->Database.isConnected()) << "nothing was touched";

    chooserCalls.clear();
    chosenFile.clear();
    EXPECT_FALSE(RestoreDatabase(QString())) << "cancelled";
    EXPECT_EQ(chooserCalls.size(), 1);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(BackupTest, OtherAttachmentsAreAskedToLeave) {
    // The engine runs attachments of its own (the cache writer, the garbage collector);
    // they are no other program.
    EXPECT_GT(value(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 1")).toInt(),
              0);
    EXPECT_TRUE(CheckOtherConnections());
    EXPECT_TRUE(boxes.isEmpty());

    const QString expected =
        QStringLiteral("Обнаружено подключение к базе данных программы Дорванта.\r\n"
                       "Для продолжения закройте программу Дорванта и нажмите кнопку [OK].");
    // A second attachment of the test database plays another running program.
    db.db().attach(db.params());
    // Cancel ends the check with false after one warning box with OK and Cancel.
    boxAnswer = [](const MessageBoxRequest&) { return QMessageBox::Cancel; };
    EXPECT_FALSE(CheckOtherConnections());
    ASSERT_EQ(boxTexts(), QStringList{expected});
    EXPECT_EQ(boxes[0].caption, "Внимание");
    EXPECT_EQ(boxes[0].icon, MsgIcon::Warning);
    EXPECT_EQ(boxes[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);

    // OK looks again: the other program has gone meanwhile.
    boxes.clear();
    // The answer detaches the other attachment before returning OK, so the next look finds none
    // and only one box is shown.
    boxAnswer = [&](const MessageBoxRequest&) {
        db.db().detach();
        return QMessageBox::Ok;
    };
    EXPECT_TRUE(CheckOtherConnections());
    EXPECT_EQ(boxes.size(), 1);
}

TEST(OtherConnectionsMessage, NamesTheComputersWhenKnown) {
    EXPECT_EQ(OtherConnectionsMessage({QStringLiteral("agent-pc"), QStringLiteral("10.0.0.7")}),
              "Обнаружено подключение к базе данных программы Дорванта с компьютеров: agent-pc, 10.0.0.7.\r\n"
              "Для продолжения закройте программу Дорванта на указанных компьютерах и нажмите кнопку [OK].");
}

TEST_F(BackupTest, PendingRestoreIsTheIniFilesElseTheDatabases) {
    // The ini file's pending restore wins over CONFIG's; once the ini key is deleted, CONFIG's is
    // returned.
    IniFile ini(ProgramSettings().IniFileName);
    ASSERT_TRUE(ini.writeString(QStringLiteral("Update"), QStringLiteral("LastDbBackupFile"),
                                QStringLiteral("ini.bkp")));
    ASSERT_TRUE(dm->WriteConfig(dm->DBUpdateTransaction, QStringLiteral("UPDATE"),
                                QStringLiteral("LAST_DB_BACKUP_FILE"), QStringLiteral("config.bkp")));
    EXPECT_EQ(dm->GetLastDbBackupFile(), "ini.bkp");
    ASSERT_TRUE(ini.deleteKey(QStringLiteral("Update"), QStringLiteral("LastDbBackupFile")));
    EXPECT_EQ(dm->GetLastDbBackupFile(), "config.bkp");

    // An ini file that cannot be read is logged and holds no pending restore.
    ProgramSettings().IniFileName = programDir.path();
    EXPECT_EQ(dm->GetLastDbBackupFile(), "config.bkp");
    EXPECT_TRUE(log().contains(QStringLiteral("Cannot read file ") + programDir.path()));
    // Clearing while the ini file cannot be read still clears the database's record.
    dm->ClearLastDbBackupFile();
    EXPECT_EQ(dm->GetLastDbBackupFile(), "") << "the database's is cleared all the same";
}

TEST_F(BackupTest, DatabaseThatCannotBeOpenedIsRestoredFromTheBackupTheUserPicks) {
    // A silent backup is made, then the database file is overwritten with a few bytes so
    // OpenDatabase cannot open it.
    setMarker(QStringLiteral("backed up"));
    ASSERT_TRUE(BackupDatabase(true));
    chosenFile = backupMade();
    dm->Database.detach();
    QFile damaged(db.path());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("garbage");
    damaged.close();

    // The restore that opening offers; with no database to look into there is no one to ask about.
    boxAnswer = [](const MessageBoxRequest& r) {
        return r.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    };
    ASSERT_TRUE(dm->OpenDatabase());
    EXPECT_EQ(chooserCalls.size(), 1);
    // The first box is the offer to restore; the success box follows it.
    EXPECT_EQ(boxTexts().mid(1),
              QStringList{QStringLiteral("База данных успешно восстановлена из резервной копии!")});
    EXPECT_EQ(marker(), "backed up");
}

} // namespace
