// The main window on the demo agency, in this process: its start-up, its selectors and
// timers, and its exit.
#include "DemoProgram.h"

#include "core/base/CoreServices.h"
#include "core/base/ErrorLog.h"
#include "core/base/SyncServices.h"
#include "core/data/Backup.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/PublicLevels.h"
#include "core/ui/FormManager.h"
#include "core/ui/MainServices.h"
#include "core/ui/MainWindow.h"
#include "core/ui/Selectors.h"
#include "platform/MessageBox.h"
#include "platform/Win1251.h"

#include "firebird/Query.h"
#include "firebird/RowWriter.h"
#include "firebird/Transaction.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Records what the window queues; its tasks end when waited for.
class FakeSyncManager : public TSyncManagerBase {
public:
    void AddTask(int kind, bool, std::function<void()> completion) override {
        kinds << kind;
        times << clock.elapsed();
        completions.push_back(std::move(completion));
        ++pending;
    }
    void ShowProgress(QWidget*, int viewerKind) override { viewer = viewerKind; }
    int GetViewerKind() const override { return viewer; }
    void Start() override {}
    bool HasTasks() const override { return pending > 0; }
    void WaitFor() override {
        pending = 0;
        ++waits;
    }

    QElapsedTimer clock;
    QList<int> kinds;
    QList<qint64> times;
    std::vector<std::function<void()>> completions;
    int viewer = 0;
    int pending = 0;
    int waits = 0;
};

// An edit window that can refuse to close, as one with changes the user keeps does.
class FakeEditForm : public TEditFormBase {
public:
    FakeEditForm(TFormManager& manager, DataClass dataClass, qint64 id)
        : TEditFormBase(&manager, dataClass, manager.MainWindow()), m_id(id) {}
    qint64 ObjectId() const override { return m_id; }
    bool refuse = false;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (refuse)
            event->ignore();
    }

private:
    qint64 m_id;
};

// A list that only counts its refreshes.
class FakeView : public TViewFormBase {
public:
    FakeView(TFormManager& manager, QWidget* owner, DataClass dataClass)
        : TViewFormBase(&manager, dataClass, owner) {
        setWindowFlags(Qt::Widget);
    }
    void Refresh(int, bool) override { ++refreshes; }
    void RefreshObject(qint64) override {}
    int refreshes = 0;
};

class HelpViewer : public QObject {
    Q_OBJECT
public:
    QStringList files;
public slots:
    void open(const QUrl& url) { files << url.toLocalFile(); }
};

// The main window in this process with the program's own windows faked: edit windows, lists
// and the synchronisation are recorded instead of made.
class MainWindowTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        if (HasFatalFailure())
            return;
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.text;
            return r.buttons.testFlag(QMessageBox::Yes) ? boxAnswer : QMessageBox::Ok;
        });
        TCoreServices core = CoreServices();
        core.ChooseRestoreFile = [this](const QString&, const QString&, const QStringList&) {
            ++restoreAsked;
            return QString();
        };
        SetCoreServices(core);
        TFormFactories f;
        f.ObjectAllowEdit = [](fb::Transaction&, DataClass, int, qint64) { return true; };
        f.CreateEditForm = [this](TFormManager& m, DataClass dc, bool, DataClass, qint64, qint64 id) {
            opened << QStringLiteral("%1/%2").arg(dc).arg(id);
            lastEdit = new FakeEditForm(m, dc, id);
            return lastEdit;
        };
        SetFormFactories(f);
        TMainServices s;
        s.CreateSyncManager = [this](const QString&) {
            auto manager = std::make_unique<FakeSyncManager>();
            sync = manager.get();
            sync->clock.start();
            return manager;
        };
        s.HasUnpublishedChanges = [this](fb::Transaction&, int) { return unpublished; };
        SetMainServices(s);
    }

    // Sections open lists (of their own kind) from now on.
    void withLists() {
        TFormFactories f = FormFactories();
        f.CreateView = [this](TFormManager& m, QWidget* owner, DataClass dc) {
            views << new FakeView(m, owner, dc);
            return views.last().data();
        };
        SetFormFactories(f);
    }
    TfmDorvantaMain& make(const QStringList& args = {"-login", "ADMIN", "-password", "admin"}) {
        window = std::make_unique<TfmDorvantaMain>(QStringList{"Dorvanta"} + args, folder + "Dorvanta");
        return *window;
    }
    // The whole start-up, the window on screen and its last steps run.
    TfmDorvantaMain& started(const QStringList& args = {"-login", "ADMIN", "-password", "admin"}) {
        TfmDorvantaMain& w = make(args);
        EXPECT_TRUE(w.Start()) << boxes.join(" | ").toStdString();
        w.show();
        ProcessEventsFor(50);
        return w;
    }
    QStringList boxes;
    QMessageBox::StandardButton boxAnswer = QMessageBox::No;
    int restoreAsked = 0;
    QStringList opened;
    FakeEditForm* lastEdit = nullptr;
    QList<QPointer<FakeView>> views;
    FakeSyncManager* sync = nullptr;
    bool unpublished = false;
};

} // namespace

TEST(ParseLoginParams, TakesTheValueAfterEachSwitch) {
    const struct {
        QStringList params;
        QString login, password;
    } cases[] = {
        {{"-login", "ADMIN", "-password", "admin"}, "ADMIN", "admin"},
        {{"dv://flat.id=1", "-LOGIN", "ivanov", "-Password", "-login"}, "ivanov", "-login"},
        {{"-password", "x", "-login"}, "", "x"},
        {{"login", "ADMIN"}, "", ""},
    };
    for (const auto& c : cases) {
        QString login = "old", password = "old";
        ParseLoginParams(c.params, login, password);
        EXPECT_EQ(login, c.login) << c.params.join(' ').toStdString();
        EXPECT_EQ(password, c.password) << c.params.join(' ').toStdString();
    }
}

// The path of `make run`: the demo administrator's login gets the main window with the
// navigator of his start section and its counts, without a single box.
TEST_F(MainWindowTest, DemoStartShowsTheNavigatorWithItsCounts) {
    TfmDorvantaMain& w = started();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    EXPECT_EQ(CurrentUser().Id, 101);
    EXPECT_EQ(w.windowTitle(), "Жилая недвижимость - Смирнова А.В. - Дорванта");
    EXPECT_TRUE(w.btLiving->isChecked());
    EXPECT_FALSE(w.pnOwnerSelector->isHidden());
    EXPECT_EQ(w.rbInside->text(), TProgramSettings::MultiListingCaption);
    ASSERT_EQ(w.tvDCNavigator->topLevelItemCount(), 4);
    EXPECT_EQ(w.tvDCNavigator->topLevelItem(0)->text(0), "Квартиры");
    QTreeWidgetItem* current = w.tvDCNavigator->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(0), "Объекты");
    EXPECT_EQ(current->text(1), "(3)"); // the agency's active flats of the demo
    // The first run under this server address keeps it, and the last steps ran.
    EXPECT_EQ(scalar("SELECT VAL FROM CONFIG WHERE SECTION='COMMON' AND PARAM='LAST_URL'"),
              ProgramSettings().ServerBaseUrl);
    EXPECT_TRUE(w.TimersStarted());
    EXPECT_FALSE(ServerUnreachable);
    EXPECT_TRUE(QDir(folder + "Temp").exists());
    EXPECT_EQ(errorLog(), QString());
}

TEST_F(MainWindowTest, DatabaseWithoutTheProgramsCodeGoesToTheRestore) {
    sql("UPDATE CONFIG SET VAL='' WHERE SECTION='VERSION' AND PARAM='APP_CODE'");
    TfmDorvantaMain& w = make();
    EXPECT_FALSE(w.Start());
    EXPECT_EQ(boxes, QStringList{"База данных повреждена, необходимо восстановить ее из резервной копии."});
    EXPECT_EQ(restoreAsked, 1) << "the user picks the backup";
    EXPECT_EQ(CurrentUser().Id, 0) << "no login after a failed restore";
}

// The database opens but its settings cannot be read: here the user of the ini file has no right to
// read them (as a database whose character set the engine lacks cannot be read either). The box
// gives the engine's reason, not only that something failed.
TEST_F(MainWindowTest, ADatabaseThatCannotBeReadAtTheStartTellsTheEnginesReason) {
    writeFile("Dorvanta.ini", "[DB]\r\nDBName=" + tdb.path() + "\r\nUser=NOBODY\r\n");
    TfmDorvantaMain& w = make();
    EXPECT_FALSE(w.Start());
    ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
    EXPECT_TRUE(boxes[0].startsWith("При открытии базы данных произошла ошибка:\r\n")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("CONFIG")) << boxes[0].toStdString();
    EXPECT_EQ(CurrentUser().Id, 0);
}

// A backup the updater recorded in the database (none in the ini file) is restored before the
// login, from that file without asking for one. This test's own attachment stands in the way
// of the copy, and the user gives up.
TEST_F(MainWindowTest, BackupRecordedInTheDatabaseIsRestoredBeforeTheLogin) {
    sql("UPDATE OR INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('UPDATE', 'LAST_DB_BACKUP_FILE', '" + folder +
        "Backup/DB.cdb') MATCHING (SECTION, PARAM)");
    SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
        boxes << r.text;
        return r.buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::Ok;
    });
    TfmDorvantaMain& w = make();
    EXPECT_FALSE(w.Start());
    ASSERT_GE(boxes.size(), 2) << boxes.join(" | ").toStdString();
    EXPECT_EQ(boxes[0], "База данных повреждена, необходимо восстановить ее из резервной копии.");
    EXPECT_TRUE(boxes[1].startsWith("Обнаружено подключение к базе данных")) << boxes[1].toStdString();
    EXPECT_EQ(restoreAsked, 0) << "the recorded file is the one restored";
    EXPECT_EQ(CurrentUser().Id, 0) << "no login after a failed restore";
}

// A program package the updater left half done: the start hands over to the updater (with
// the login of the command line) before it opens anything.
TEST_F(MainWindowTest, AnUnfinishedProgramPackageHandsTheStartToTheUpdater) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(DV_FAKE_UPDATER), folder + "DVUpdate"));
    writeFile("Dorvanta.ini", "[DB]\r\nDBName=" + tdb.path() + "\r\n[Update]\r\nAppPackageBackup=" + folder +
                                  "Backup/DVSTD_A20001/\r\n");
    TfmDorvantaMain& w = make({"-login", "IVANOV", "-password", "agent1"});
    EXPECT_FALSE(w.Start());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    EXPECT_EQ(CurrentUser().Id, 0) << "no login";

    QFile run(folder + "updater-run.txt");
    QDeadlineTimer deadline(30000);
    while (!run.exists() && !deadline.hasExpired())
        ProcessEventsFor(20);
    ASSERT_TRUE(run.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(run.readAll()), "-login\nIVANOV\nstdin:agent1\n");
}

// The books stay until the new server's replace them (a list cannot work without them).
TEST_F(MainWindowTest, ServerChangeMarksTheBooksForReplacementNeverOnTheFirstRun) {
    TfmDorvantaMain& w = make();
    ASSERT_TRUE(w.OpenDataModule());
    ASSERT_TRUE(w.DataModule()->LoadConfig());
    ASSERT_TRUE(ProgramSettings().LoadDevIni());
    const QString books = "SELECT COUNT(*) FROM REFERENCE";
    const QString demoBooks = scalar(books);
    ASSERT_NE(demoBooks, "0");
    const QString lastUrl = "SELECT VAL FROM CONFIG WHERE SECTION='COMMON' AND PARAM='LAST_URL'";
    const QString mark = "SELECT VAL FROM CONFIG WHERE SECTION='COMMON' AND PARAM='REPLACE_REFERENCES'";

    w.ApplyServerChange(); // the first run ever
    EXPECT_EQ(scalar(lastUrl), ProgramSettings().ServerBaseUrl);
    EXPECT_EQ(scalar(mark), "");

    ProgramSettings().ServerBaseUrl = "http://sync.other.example/";
    w.ApplyServerChange();
    EXPECT_EQ(scalar(books), demoBooks);
    EXPECT_EQ(scalar(lastUrl), "http://sync.other.example/");
    EXPECT_EQ(scalar(mark), "True");
}

TEST_F(MainWindowTest, ClockMoreThanTenMinutesBehindTheNewestEditWarns) {
    TfmDorvantaMain& w = make();
    ASSERT_TRUE(w.OpenDataModule());
    CurrentUser().Id = 101;
    const QDateTime edit(QDate(2031, 5, 14), QTime(10, 30, 0));
    {
        fb::Transaction tr(tdb.db());
        fb::insertRow(tr, "FLAT",
                      {{"ID", 1010000001LL},
                       {"AGENCY_ID", 1},
                       {"AGENT_ID", 101},
                       {"EDIT_AGENT_ID", 101},
                       {"EDIT_DT", edit}});
        tr.commit();
    }
    w.CheckClock(edit.addSecs(-9 * 60));
    EXPECT_TRUE(boxes.isEmpty());
    w.CheckClock(edit.addSecs(-11 * 60));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(
        boxes[0].startsWith("Дата/время, установленные на компьютере (14.05.2031 10:19:00) меньше "
                            "даты/времени последнего редактирования обьектов (14.05.2031 10:30:00).\r\n"
                            "Рекомендуется привести"))
        << boxes[0].toStdString();
}

// dev.ini's LocalChanges sets the first firing of all four timers; each then keeps its own.
TEST_F(MainWindowTest, TimersFireFirstAfterTheLocalChangesInterval) {
    writeFile("dev.ini", "[SyncTimer]\r\nLocalChanges=1\r\nMLS=100\r\nOwn=200\r\nMyAgency=300\r\n");
    TfmDorvantaMain& w = started();
    ASSERT_NE(sync, nullptr);
    ASSERT_TRUE(w.TimersStarted());
    QList<int> intervals;
    for (QTimer* t : w.SyncTimerList())
        intervals << t->interval();
    EXPECT_EQ(intervals, (QList<int>{1000, 1000, 1000, 1000}));
    QDeadlineTimer deadline(10000);
    while (sync->kinds.size() < 4 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(sync->kinds, (QList<int>{stMultiListing, stOwnAdverts, stAgencyData, stUploadChanges}));
    // Measured from the sync manager's creation, which precedes the timers' start, so a slow
    // start cannot shorten it; coarse timers may fire 5% early.
    EXPECT_GE(sync->times.first(), 800);
    EXPECT_EQ(sync->viewer, svStatusBar);
    intervals.clear();
    for (QTimer* t : w.SyncTimerList())
        intervals << t->interval();
    EXPECT_EQ(intervals, (QList<int>{100000, 200000, 300000, 1000}));
}

// An edit window that keeps its changes keeps the program as it is; once it lets go the
// program closes, and a user with local access and unpublished changes is asked first.
TEST_F(MainWindowTest, EditWindowThatRefusesToCloseKeepsTheProgramRunning) {
    TfmDorvantaMain& w = started();
    w.OpenObjectLink("dv://flat.id=120000045");
    ASSERT_EQ(opened, QStringList{"3/120000045"});
    ASSERT_NE(lastEdit, nullptr);
    lastEdit->refuse = true;
    unpublished = true;

    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(lastEdit->isVisible());
    for (QTimer* t : w.SyncTimerList())
        EXPECT_TRUE(t->isActive());
    EXPECT_TRUE(boxes.isEmpty());

    lastEdit->refuse = false;
    boxAnswer = QMessageBox::Yes;
    EXPECT_TRUE(w.close());
    for (QTimer* t : w.SyncTimerList())
        EXPECT_FALSE(t->isActive());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Измененные данные не опубликованы"));
    EXPECT_EQ(sync->kinds.last(), stUploadAll);
    EXPECT_EQ(sync->waits, 1);
}

TEST_F(MainWindowTest, WithoutLocalAccessTheExitAsksNothing) {
    sql("UPDATE DBUSER SET LOCAL_ACCESS=0 WHERE ID=101");
    TfmDorvantaMain& w = make();
    boxAnswer = QMessageBox::No;
    ASSERT_TRUE(w.Start());
    w.show();
    ProcessEventsFor(50);
    // The administrator is offered the users window instead of the work.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Вы не прикреплены к этому компьютеру."));
    EXPECT_FALSE(w.TimersStarted());
    EXPECT_FALSE(w.acViewLiving->isEnabled());
    EXPECT_FALSE(w.tvDCNavigator->isEnabled());
    EXPECT_FALSE(w.edSearch->isEnabled());
    EXPECT_TRUE(w.acViewDBUser->isVisible());
    EXPECT_FALSE(w.acObjectPublishManager->isVisible());
    unpublished = true;
    EXPECT_TRUE(w.close());
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(MainWindowTest, LinksOfTheCommandLineOpenAfterTheStart) {
    started({"dv://FLAT.ID=120000045/", "-login", "ADMIN", "-password", "admin"});
    EXPECT_EQ(opened, QStringList{"3/120000045"});
    window.reset();
    opened.clear();
    started({"dv://nothing.id=5", "-login", "ADMIN", "-password", "admin"});
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(errorLog().contains("Ошибка при вычислении объекта по ссылке")) << errorLog().toStdString();
    EXPECT_TRUE(errorLog().contains("Класс объекта не определен (nothing)."));
}

// A second start that hands a link over while this one is still starting (logging in) gets
// its record opened once the start has finished, after the command line's own link.
TEST_F(MainWindowTest, LinksHandedOverDuringTheStartOpenAfterIt) {
    TfmDorvantaMain& w = make({"dv://flat.id=120000045", "-login", "ADMIN", "-password", "admin"});
    w.HandOver(QStringLiteral("dv://flat.id=120000046"));
    w.HandOver(QStringLiteral("no link"));
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_TRUE(w.Start()) << boxes.join(" | ").toStdString();
    w.show();
    ProcessEventsFor(50);
    EXPECT_EQ(opened, (QStringList{"3/120000045", "3/120000046"}));
    w.HandOver(QStringLiteral("dv://flat.id=120000047"));
    EXPECT_EQ(opened.size(), 3);
}

// "Обновить данные": the two refusals, the task of the view on show (5 own adverts, 4 the
// multilisting, any other the full update) and what each task's end reloads.
TEST_F(MainWindowTest, PublishWebQueuesTheTaskOfTheView) {
    int templateLoads = 0;
    TMainServices services = MainServices();
    services.LoadExcelTemplates = [&](fb::Transaction&) {
        ++templateLoads;
        return QList<TExcelTemplateEntry>{{7, QStringLiteral("Шаблон %1").arg(templateLoads)}};
    };
    SetMainServices(services);
    withLists();
    TfmDorvantaMain& w = started();
    ASSERT_NE(sync, nullptr);

    // Without a server the login could not re-bind the users to this computer's key.
    sync->kinds.clear();
    w.acPublishWeb->trigger();
    EXPECT_EQ(boxes, QStringList{"Ошибка привязки к новому ключу. Перезапустите программу или обратитесь к "
                                 "разработчку!"});
    EXPECT_TRUE(sync->kinds.isEmpty());
    sql("UPDATE OR INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('SKEY', 'SERIAL_VOLUME', 'True') "
        "MATCHING (SECTION, PARAM)");


    // The living section's list: the full update, whose end recounts the navigator and
    // reloads the openness levels and the templates.
    boxes.clear();
    ASSERT_EQ(w.CurrentViewKind(), 2);
    w.acPublishWeb->trigger();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    ASSERT_EQ(sync->kinds, QList<int>{stFullUpdate});
    EXPECT_EQ(sync->viewer, int(svWindow));
    sql("UPDATE FLAT SET ACTIVE_NOT=1 WHERE ID=(SELECT MIN(ID) FROM FLAT WHERE ACTIVE_NOT=0 AND AGENCY_ID=1)");
    sql("INSERT INTO PUBLIC_LEVEL (ID, DATA_CLASS, AGENCY_ID, NAME) VALUES (990, 3, 1, 'Новый уровень')");
    const int loads = templateLoads;
    sync->completions.back()();
    EXPECT_EQ(templateLoads, loads + 1);
    ASSERT_EQ(w.miPrintExcelTemplate->actions().size(), 1);
    EXPECT_EQ(w.miPrintExcelTemplate->actions()[0]->text(), QStringLiteral("Шаблон %1").arg(templateLoads));
    ASSERT_NE(TPublicLevelList::instance(), nullptr);
    EXPECT_NE(TPublicLevelList::instance()->FindById(990), nullptr);
    QTreeWidgetItem* current = w.tvDCNavigator->currentItem();
    ASSERT_NE(current, nullptr);
    QDeadlineTimer counted(20000);
    while (current->text(1) != "(2)" && !counted.hasExpired())
        ProcessEventsFor(20);
    EXPECT_EQ(current->text(1), "(2)");

    // Inside the agencies' multilisting, and among the private adverts.
    w.rbInside->click();
    ASSERT_EQ(w.CurrentViewKind(), 4);
    w.acPublishWeb->trigger();
    EXPECT_EQ(sync->kinds.last(), int(stMultiListing));
    sync->completions.back()();
    w.btOwn->click();
    ASSERT_EQ(w.CurrentViewKind(), 5);
    w.acPublishWeb->trigger();
    EXPECT_EQ(sync->kinds.last(), int(stOwnAdverts));
    sync->completions.back()();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    EXPECT_EQ(errorLog(), QString());

    // A user bound to another computer meanwhile gets nothing but the box.
    sql("UPDATE DBUSER SET LOCAL_ACCESS=0 WHERE ID=101");
    const qsizetype queued = sync->kinds.size();
    w.acPublishWeb->trigger();
    EXPECT_EQ(boxes, QStringList{"Вы прикреплены к другому компьютеру. На данном компьютере работа невозможна!"});
    EXPECT_EQ(sync->kinds.size(), queued);
}

// The private adverts need the agency's service and the user's right; the templates the
// administrator.
TEST_F(MainWindowTest, OwnAdvertsAndTemplatesFollowTheRights) {
    const struct {
        const char* change;
        const char* undo;
        bool own, templates;
    } cases[] = {
        {"UPDATE DBUSER SET ALLOW_OWN=0 WHERE ID=101", "UPDATE DBUSER SET ALLOW_OWN=1 WHERE ID=101", false, true},
        {"UPDATE AGENCY SET ACTIVITY_CODES='' WHERE ID=1", "UPDATE AGENCY SET ACTIVITY_CODES='own' WHERE ID=1",
         false, true},
        {"UPDATE DBUSER SET IS_ADMIN=0 WHERE ID=101", "UPDATE DBUSER SET IS_ADMIN=1 WHERE ID=101", true, false},
    };
    for (const auto& c : cases) {
        sql(QString::fromUtf8(c.change));
        window.reset();
        TfmDorvantaMain& w = started();
        EXPECT_EQ(w.acViewOwn->isEnabled(), c.own) << c.change;
        EXPECT_EQ(w.acViewExcelTemplate->isEnabled(), c.templates) << c.change;
        sql(QString::fromUtf8(c.undo));
    }
}

// Settings that show or hide the lists' search form close the list and open it again; other
// settings leave it open.
TEST_F(MainWindowTest, SettingsThatToggleTheSearchFormReopenTheList) {
    bool toggle = false;
    TMainServices services = MainServices();
    services.ShowSettingsDialog = [&](QWidget*) {
        if (toggle)
            UserSettings().ShowInViewFilter = !UserSettings().ShowInViewFilter;
        return true;
    };
    SetMainServices(services);
    withLists();
    TfmDorvantaMain& w = started();
    const auto shownList = [&]() -> TViewFormBase* {
        for (const QPointer<FakeView>& v : std::as_const(views))
            if (v && v->isVisible())
                return v.data();
        return nullptr;
    };
    const QPointer<TViewFormBase> before = shownList();
    ASSERT_NE(before, nullptr);
    w.acConfig->trigger();
    EXPECT_EQ(shownList(), before.data());

    toggle = true;
    w.acConfig->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProcessEventsFor(50);
    EXPECT_TRUE(before.isNull() || !before->isVisible());
    EXPECT_NE(shownList(), nullptr);
    EXPECT_NE(shownList(), before.data());
    EXPECT_EQ(w.CurrentViewKind(), 2);
}

// A start section of 254 (the private adverts) or 0 opens no list.
TEST_F(MainWindowTest, StartSectionsThatOpenNoList) {
    for (const char* section : {"254", "0"}) {
        sql(QStringLiteral("UPDATE DBUSER_CONFIG SET VAL='%1' WHERE DBUSER_ID=101 AND SECTION='DEFAULT' AND "
                           "PARAM='SECTION'")
                .arg(QLatin1String(section)));
        window.reset();
        withLists();
        TfmDorvantaMain& w = started();
        EXPECT_EQ(w.CurrentViewKind(), 0) << section;
        EXPECT_TRUE(views.isEmpty()) << section;
        for (QAbstractButton* b : {static_cast<QAbstractButton*>(w.btLiving), static_cast<QAbstractButton*>(w.btCommerce),
                                   static_cast<QAbstractButton*>(w.btContact), static_cast<QAbstractButton*>(w.btOwn)})
            EXPECT_FALSE(b->isChecked()) << section << " " << b->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, SelectorsFollowTheSections) {
    TfmDorvantaMain& w = started();
    w.rbInside->click();
    EXPECT_EQ(ViewSelectors().OwnerMode, 3);
    w.btContact->click();
    EXPECT_TRUE(w.rbAgency->isChecked());
    EXPECT_EQ(ViewSelectors().OwnerMode, 0);
    EXPECT_TRUE(w.rbInside->isHidden());
    w.rbMy->click();
    EXPECT_EQ(ViewSelectors().OwnerMode, 2);

    // The demo agency has the private-advert service and the administrator may use it.
    w.btOwn->click();
    ASSERT_TRUE(w.btOwn->isChecked());
    EXPECT_TRUE(w.pnOwnerSelector->isHidden());
    EXPECT_FALSE(w.pnProcessedSelector->isHidden());
    w.rbNotProcessed->click();
    EXPECT_EQ(ViewSelectors().ProcessedMode, 0);
    w.rbMakler->click();
    EXPECT_EQ(ViewSelectors().AdvertType, 1);
    EXPECT_TRUE(w.rbProcessed->isChecked());
    EXPECT_EQ(ViewSelectors().ProcessedMode, 1);
    EXPECT_TRUE(w.rbNotProcessed->isHidden());
    EXPECT_TRUE(w.rbArchive->isHidden());
    EXPECT_EQ(w.tvDCNavigator->window(), &w);
}

TEST_F(MainWindowTest, WindowSizeIsKeptPerUser) {
    // A rectangle beyond this screen is ignored; the maximized flag still counts.
    sql("INSERT INTO DBUSER_CONFIG (DBUSER_ID, SECTION, PARAM, VAL) VALUES (101, 'MAIN_WINDOW_SIZE', 'LEFT', "
        "'5000')");
    sql("INSERT INTO DBUSER_CONFIG (DBUSER_ID, SECTION, PARAM, VAL) VALUES (101, 'MAIN_WINDOW_SIZE', "
        "'WIDTH', '700')");
    sql("INSERT INTO DBUSER_CONFIG (DBUSER_ID, SECTION, PARAM, VAL) VALUES (101, 'MAIN_WINDOW_SIZE', "
        "'MAXIMIZED', '1')");
    TfmDorvantaMain& w = started();
    EXPECT_TRUE(w.isMaximized());
    const QString stored = "SELECT LIST(PARAM || '=' || VAL, ' ') FROM (SELECT PARAM, VAL FROM DBUSER_CONFIG "
                           "WHERE DBUSER_ID=101 AND SECTION='MAIN_WINDOW_SIZE' ORDER BY PARAM)";
    EXPECT_EQ(scalar(stored), "LEFT=5000 MAXIMIZED=1 WIDTH=700");

    // Back to the normal size writes only the state; a move then writes what moved.
    w.showNormal();
    ProcessEventsFor(50);
    w.SaveWindowSize();
    EXPECT_EQ(scalar(stored), "LEFT=5000 MAXIMIZED=0 WIDTH=700");
    w.move(w.x() + 7, w.y());
    w.SaveWindowSize();
    // The window's own place, without the frame.
    EXPECT_EQ(scalar(stored), QStringLiteral("LEFT=%1 MAXIMIZED=0 WIDTH=700").arg(w.geometry().x()));
}

// "Справка": without the help file both items say that the help is not installed; with it
// beside the program both hand it to the desktop's viewer.
TEST_F(MainWindowTest, HelpItemsOpenTheHelpFileOrSayThereIsNone) {
    TfmDorvantaMain& w = started();
    boxes.clear();
    QMenu* help = nullptr;
    for (QMenu* menu : w.findChildren<QMenu*>())
        if (menu->menuAction()->text() == QStringLiteral("Справка"))
            help = menu;
    ASSERT_NE(help, nullptr);
    ASSERT_EQ(help->actions(), (QList<QAction*>{w.acHelpContent, w.acHelpIndex}));
    HelpViewer viewer;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &viewer, "open");
    for (QAction* item : help->actions())
        item->trigger();
    const QString none = QStringLiteral("Справка не установлена: в папке программы нет файла справки Dorvanta.chm.");
    EXPECT_EQ(boxes, (QStringList{none, none}));
    EXPECT_TRUE(viewer.files.isEmpty());

    boxes.clear();
    writeFile("Dorvanta.chm", "ITSF");
    for (QAction* item : help->actions())
        item->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    EXPECT_EQ(viewer.files, (QStringList{folder + "Dorvanta.chm", folder + "Dorvanta.chm"}));
}

// The program as it ships, with no server: the login could not re-bind the users bound here to
// this computer's key, and "Обновить данные" says so with the cause, the log not the only one
// to know it.
using KeyBindingTest = DemoProgramTest;
TEST_F(KeyBindingTest, PublishWebTellsWhyTheUsersCouldNotBeBound) {
    start("ADMIN", "admin");
    boxes.clear();
    window->acPublishWeb->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(
        QStringLiteral("Внимание!: Ошибка привязки к новому ключу. Перезапустите программу или обратитесь к "
                       "разработчку!\r\n\r\nПричина: Не удалось выполнить операцию. Возможно нет связи с "
                       "сервером.\r\n")))
        << boxes[0].toStdString();
}

#include "MainWindowTest.moc"
