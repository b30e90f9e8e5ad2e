// The background synchronisation: its queue, its worker with the hand-overs to the main
// thread, the two viewers and the results, on the demo database against the fake server.
// Workers that must stay running while the test acts wait at a gate instead of a clock.
#include "support/FakeSyncServer.h"
#include "support/Screenshot.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/base/SyncServices.h"
#include "core/data/Pictures.h"
#include "core/data/ProgramSettings.h"
#include "core/ui/MessageDialog.h"
#include "core/ui/ProgressForm.h"
#include "platform/Exceptions.h"
#include "platform/Win1251.h"
#include "sync/SyncManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using Mode = dvtest::FakeSyncServer::Mode;

// Holds a worker until the test opens it (or the worker is cancelled).
class Gate {
public:
    void open() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }
    void pass(TWebTransfer& transfer) {
        std::unique_lock lock(m_mutex);
        while (!m_open && !transfer.Progress().Cancelled())
            m_cv.wait_for(lock, std::chrono::milliseconds(5));
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// What the main window gives the manager: a window and its status bar with the icon.
struct HostWindow {
    QMainWindow window;
    QLabel* icon = new QLabel(window.statusBar());
    HostWindow() {
        icon->setObjectName(u"BGProgressIcon"_qs);
        window.statusBar()->addPermanentWidget(icon);
        icon->hide();
        window.resize(800, 500);
        window.show();
    }
    QStatusBar* bar() { return window.statusBar(); }
    TProgressForm* form() { return window.findChild<TProgressForm*>(); }
};

// A picture of the window to look at, when DV_SCREENSHOT_DIR names a folder.
using dvtest::saveScreenshot;

QImage picture(const QString& name) {
    return LoadResourceBitmap(name).convertToFormat(QImage::Format_ARGB32);
}

class SyncManagerTest : public ::testing::Test {
protected:
    SyncManagerTest() {
        SetErrorLogFolder(dir.path());
        SetNoSendError(true);
        ServerUnreachable = false;
        server.setMode(Mode::Recording);
        SetMessageDlgAnswerer([this](const TMessageDlgRequest& r) {
            dialogs << r;
            TMessageDlgAnswer a;
            a.result = answers.isEmpty() ? r.results.value(0, MsgDlgCancel) : answers.takeFirst();
            return a;
        });
    }
    ~SyncManagerTest() override {
        manager.reset();
        SetMessageDlgAnswerer({});
        SetNoSendError(false);
        SetErrorLogFolder(QString());
        ServerUnreachable = false;
    }

    TSyncContext context() const {
        TSyncContext c;
        c.UserId = 102;
        c.Login = u"IVANOV"_qs;
        c.Password = u"agent1"_qs;
        c.WorkstationKey = u"WD-123-0A1B2C3D"_qs;
        c.AgencyId = 1;
        c.AppCode = u"DV"_qs;
        c.AppVersion = 21400;
        c.DbVersion = 21500;
        c.BaseUrl = server.baseUrl();
        c.ConnectTimeOut = 2000;
        c.ReadTimeOut = 60000;
        c.ProgramFolder = dir.path() + u'/';
        c.TempFolder = dir.path() + u"/Temp/"_qs;
        c.FilesFolder = dir.path() + u"/FILES/"_qs;
        return c;
    }
    TSyncManager& make(const QString& database = QString()) {
        fb::ConnectParams p = db.params();
        if (!database.isEmpty())
            p.database = database;
        manager = std::make_unique<TSyncManager>(p, [this] { return context(); });
        return *manager;
    }
    // Processes events until the condition holds; false after a minute.
    static bool until(const std::function<bool()>& condition) {
        QDeadlineTimer deadline(60000);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        return true;
    }
    QStringList dialogTexts() const {
        QStringList out;
        for (const TMessageDlgRequest& r : dialogs)
            out << r.caption + u": "_qs + r.text;
        return out;
    }
    QString webLog() const {
        QFile f(WebLogFileName());
        return f.open(QIODevice::ReadOnly) ? Win1251::decode(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    dvtest::TempDatabase db{{dvtest::demoDir()}};
    dvtest::FakeSyncServer server;
    HostWindow host;
    std::unique_ptr<TSyncManager> manager;
    QList<TMessageDlgRequest> dialogs;
    QList<int> answers;
};

// A kind waiting or running is not queued again, and a full update waiting or running
// takes the place of the upload of changes and of the agency data.
TEST_F(SyncManagerTest, QueueTakesEachKindOnceAndFullUpdateCoversUploadAndAgencyData) {
    const struct {
        const char* name;
        QList<int> added;
        bool firstRuns;
        QList<int> queued;
    } cases[] = {
        {"the four timers due together", {3, 2, 4, 0}, false, {3, 2, 4, 0}},
        {"a kind waiting", {2, 3, 2, 3}, false, {2, 3}},
        {"a kind running", {4, 4, 0}, true, {4, 0}},
        {"a full update waiting", {1, 0, 4, 3, 2, 5}, false, {1, 3, 2, 5}},
        {"a full update running", {1, 4, 0, 1}, true, {1}},
        {"an upload before the full update stays", {0, 4, 1, 0, 4}, false, {0, 4, 1}},
    };
    for (const auto& c : cases) {
        TSyncManager& m = make();
        Gate gate;
        m.OperationHook = [&gate](int, TWebTransfer& t) { gate.pass(t); };
        for (int i = 0; i < c.added.size(); ++i) {
            m.AddTask(c.added[i], true, {});
            if (i == 0 && c.firstRuns) {
                m.Start();
                ASSERT_NE(m.Worker(), nullptr) << c.name;
            }
        }
        QList<int> queued;
        for (int i = 0; i < m.Queue().Count(); ++i)
            queued << m.Queue().GetItem(i).Kind;
        EXPECT_EQ(queued, c.queued) << c.name;
        EXPECT_EQ(m.Queue().GetItem(0).Started, c.firstRuns) << c.name;
        gate.open();
        manager.reset();
    }
}

// "Обновить данные" while a timer's task runs in the status bar: the bar gives its items up,
// a progress window opens at once and shows the running task; a timer's task queued while the
// window shows runs in it; only the last task's result is boxed.
TEST_F(SyncManagerTest, WindowTakesOverFromStatusBarAndOnlyTheLastResultIsBoxed) {
    TSyncManager& m = make();
    Gate gate;
    QList<int> ran;
    QList<int> sendParts;
    m.OperationHook = [&](int kind, TWebTransfer& t) {
        ran << kind;
        sendParts << t.SendPart;
        switch (kind) {
        case stAgencyData:
            t.StartProgress(u"Фоновая задача"_qs, u"Шаг 1"_qs, QString(), false, 2);
            gate.pass(t);
            t.Progress().SetText(u"Шаг 2"_qs);
            t.SetResultCode(wrConnectionBroken);
            break;
        case stFullUpdate:
            t.StartProgress(u"Обновление"_qs, QString(), QString(), true, 1);
            t.Progress().SetPosition(1, 1);
            break;
        default:
            t.StartProgress(u"Мультилистинг в окне"_qs, u"Загрузка"_qs, QString(), true, 1);
            break;
        }
    };
    QStringList completions;
    auto completion = [&](const QString& name) {
        return [&, name] {
            TProgressForm* form = host.form();
            completions << name + u" "_qs + (m.Worker() ? u"worker"_qs : u"freed"_qs) + u" "_qs +
                               (form ? form->windowTitle() : u"no window"_qs);
        };
    };

    m.AddTask(stAgencyData, true, completion(u"4"_qs));
    // A progress window wants a window as its first owner.
    try {
        m.ShowProgress(host.bar(), svWindow);
        ADD_FAILURE() << "a window viewer over the status bar";
    } catch (const EInvalidArgument& e) {
        EXPECT_EQ(e.message(), u"Can't show ProgressForm with not TForm owner."_qs);
    }
    EXPECT_EQ(m.GetViewerKind(), svNone);
    m.ShowProgress(host.bar(), svStatusBar);
    m.Start();
    ASSERT_TRUE(until([&] {
        auto* label = host.bar()->findChild<QLabel*>(u"BGProgressText"_qs);
        return label && label->text() == u"Шаг 1"_qs;
    }));
    EXPECT_NE(host.bar()->findChild<QProgressBar*>(u"BGProgressGauge"_qs), nullptr);
    EXPECT_EQ(m.GetViewerKind(), svStatusBar);
    saveScreenshot(host.window, u"sync-status-bar"_qs);

    m.AddTask(stFullUpdate, true, completion(u"1"_qs));
    m.ShowProgress(&host.window, svWindow);
    m.Start();
    EXPECT_EQ(host.bar()->findChild<QLabel*>(u"BGProgressText"_qs), nullptr);
    EXPECT_EQ(host.bar()->findChild<QProgressBar*>(u"BGProgressGauge"_qs), nullptr);
    ASSERT_NE(host.form(), nullptr);
    EXPECT_TRUE(host.form()->isVisible());
    EXPECT_NE(dynamic_cast<TProgressFormTwoLevels*>(host.form()), nullptr);

    // The multi-listing timer fires while the window shows.
    m.AddTask(stMultiListing, true, completion(u"3"_qs));
    m.ShowProgress(host.bar(), svStatusBar);
    m.Start();
    EXPECT_EQ(m.GetViewerKind(), svWindow);
    EXPECT_EQ(host.bar()->findChild<QProgressBar*>(u"BGProgressGauge"_qs), nullptr);

    gate.open();
    ASSERT_TRUE(until([&] { return !m.HasTasks(); }));
    EXPECT_EQ(ran, (QList<int>{stAgencyData, stFullUpdate, stMultiListing}));
    // The task started in the status bar sends small parts, those of the window the usual ones.
    EXPECT_EQ(sendParts, (QList<int>{50, TransferParts().Send, TransferParts().Send}));
    EXPECT_EQ(completions, (QStringList{u"4 freed Фоновая задача"_qs, u"1 freed Обновление"_qs,
                                        u"3 freed Мультилистинг в окне"_qs}));
    EXPECT_EQ(dialogTexts(), QStringList{u"Информация: Обновление данных завершено успешно"_qs});
    EXPECT_EQ(host.form(), nullptr) << "the viewer goes with the last task";
    EXPECT_EQ(m.GetViewerKind(), svNone);
    EXPECT_TRUE(host.icon->isHidden());
}

// What the last task's end shows: a box with one button in the window, the icon with its
// tooltip in the status bar; a cancelled task shows nothing. A worker that cannot connect ends
// with 17, one whose operation raises with 16 and an entry of "Web.log".
TEST_F(SyncManagerTest, ResultOfTheLastTaskShowsInItsViewer) {
    const QString badDatabase = dir.path() + u"/nowhere/none.fdb"_qs;
    const QString ok = u"Обновление данных завершено успешно"_qs;
    const struct {
        const char* name;
        int viewer;
        int code; // -1: the operation raises
        bool noDatabase;
        QString dialog;  // caption: text, or empty
        QString picture; // of the icon, or empty when it stays hidden
        QString tipEnd;
    } cases[] = {
        {"window, success", svWindow, wrOK, false, u"Информация: "_qs + ok, {}, {}},
        {"window, cancelled", svWindow, wrCancelled, false, {}, {}, {}},
        {"window, broken", svWindow, wrConnectionBroken, false, u"Ошибка: "_qs + WebResultText(wrConnectionBroken), {}, {}},
        {"window, no database", svWindow, wrOK, true, u"Ошибка: Ошибка подключения к базе данных"_qs, {}, {}},
        {"window, raised", svWindow, -1, false, u"Ошибка: Ошибка при выполнении операции"_qs, {}, {}},
        {"status bar, success", svStatusBar, wrOK, false, {}, u"INFORMATION"_qs, u"Задача - "_qs + ok},
        {"status bar, cancelled", svStatusBar, wrCancelled, false, {}, {}, {}},
        {"status bar, no database", svStatusBar, wrOK, true, {}, u"ERROR"_qs,
         u":  - Ошибка подключения к базе данных"_qs},
    };
    for (const auto& c : cases) {
        dialogs.clear();
        host.icon->hide();
        DeleteWebLog();
        TSyncManager& m = make(c.noDatabase ? badDatabase : QString());
        bool ran = false;
        m.OperationHook = [&ran, code = c.code](int, TWebTransfer& t) {
            ran = true;
            t.StartProgress(u"Задача"_qs, QString(), QString(), false, 1);
            if (code < 0)
                throw EInvalidOperation(u"Сбой операции"_qs);
            t.SetResultCode(code);
        };
        m.AddTask(stAgencyData, true, {});
        m.ShowProgress(c.viewer == svWindow ? static_cast<QWidget*>(&host.window) : host.bar(), c.viewer);
        m.Start();
        ASSERT_TRUE(until([&] { return !m.HasTasks(); })) << c.name;
        EXPECT_EQ(ran, !c.noDatabase) << c.name;
        EXPECT_EQ(dialogTexts(), c.dialog.isEmpty() ? QStringList() : QStringList{c.dialog}) << c.name;
        if (!dialogs.isEmpty()) {
            EXPECT_EQ(dialogs[0].buttons, QStringList{u"OK"_qs}) << c.name;
        }
        EXPECT_EQ(host.icon->isVisible(), !c.picture.isEmpty()) << c.name;
        if (!c.picture.isEmpty()) {
            EXPECT_EQ(host.icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32), picture(c.picture))
                << c.name;
            EXPECT_TRUE(host.icon->toolTip().endsWith(c.tipEnd)) << c.name << host.icon->toolTip().toStdString();
            EXPECT_TRUE(QRegularExpression(u"^\\d\\d\\.\\d\\d\\.\\d{4} \\d{1,2}:\\d\\d:\\d\\d: "_qs)
                            .match(host.icon->toolTip())
                            .hasMatch())
                << host.icon->toolTip().toStdString();
        }
        const bool raised = c.code < 0;
        EXPECT_EQ(webLog().contains(u"Ошибка выполнения потока синхронизации данных."_qs), raised) << c.name;
        if (raised) {
            EXPECT_TRUE(webLog().contains(u"Сбой операции"_qs)) << webLog().toStdString();
        }
        manager.reset();
    }
}

// WaitFor serves the worker's hand-overs itself: a stream of progress, a question and the
// retry question reach the window and their answers reach the worker while the test's thread
// never returns to its event loop.
TEST_F(SyncManagerTest, WaitForServesTheWorkersHandOvers) {
    TSyncManager& m = make();
    int answer = 0;
    bool retry = false;
    m.OperationHook = [&](int, TWebTransfer& t) {
        t.StartProgress(u"Поток"_qs, u"Шаги"_qs, QString(), true, 200);
        for (int i = 1; i <= 200; ++i)
            t.Progress().SetPosition(1, i);
        answer = t.OnMessage(u"Продолжить?"_qs, u"Вопрос"_qs, {u"Да"_qs, u"Нет"_qs}, {6, 7}, 32514);
        retry = t.OnRetry();
    };
    answers = {7, MsgDlgRetry};
    m.AddTask(stFullUpdate, true, {});
    m.ShowProgress(&host.window, svWindow);
    m.Start();
    m.WaitFor();

    EXPECT_EQ(answer, 7);
    EXPECT_TRUE(retry);
    ASSERT_EQ(dialogs.size(), 3);
    EXPECT_EQ(dialogs[0].text, u"Продолжить?"_qs);
    EXPECT_EQ(dialogs[0].buttons, (QStringList{u"Да"_qs, u"Нет"_qs}));
    EXPECT_EQ(dialogs[0].icon, MsgIcon::Question);
    EXPECT_EQ(dialogs[1].caption + u": "_qs + dialogs[1].text,
              u"Ошибка: Соединение с сервером прервано. Возможен сбой интернет-соединения.\r\nПовторить попытку?"_qs);
    EXPECT_EQ(dialogs[1].results, (QList<int>{MsgDlgRetry, MsgDlgCancel}));
    EXPECT_EQ(dialogs[1].icon, MsgIcon::Error);
    EXPECT_EQ(dialogs[2].text, u"Обновление данных завершено успешно"_qs);
    auto* form = dynamic_cast<TProgressFormTwoLevels*>(host.form());
    ASSERT_NE(form, nullptr) << "the window stays until the manager's next tick";
    EXPECT_EQ(form->OneLevelProgress->value(), 100);
    EXPECT_TRUE(until([&] { return !m.HasTasks(); }));
}

// A status-bar task whose connection breaks asks nothing: its retry question and its error
// show as the icon with the time, the caption and the text, the error only for the last of the
// tasks.
TEST_F(SyncManagerTest, BrokenConnectionInTheStatusBarAsksNothing) {
    dvtest::FakeSyncServer::Faults cut;
    cut.cutAfter = 3;
    server.setFaults(cut);
    struct TipRecorder : QObject {
        QStringList tips;
        bool eventFilter(QObject* watched, QEvent* e) override {
            if (e->type() == QEvent::ToolTipChange)
                tips << static_cast<QWidget*>(watched)->toolTip();
            return false;
        }
    } recorder;
    host.icon->installEventFilter(&recorder);

    TSyncManager& m = make();
    m.AddTask(stAgencyData, true, {});
    m.AddTask(stMultiListing, true, {});
    m.ShowProgress(host.bar(), svStatusBar);
    m.Start();
    ASSERT_TRUE(until([&] { return !m.HasTasks(); }));
    host.icon->removeEventFilter(&recorder);

    EXPECT_TRUE(dialogs.isEmpty()) << dialogTexts().join(u" | "_qs).toStdString();
    EXPECT_GE(server.requests().size(), 2);
    QStringList results;
    for (const QString& tip : recorder.tips)
        if (!tip.endsWith(u"Повторить попытку?"_qs))
            results << tip;
    ASSERT_EQ(results.size(), 1) << results.join(u" | "_qs).toStdString();
    EXPECT_EQ(results[0], host.icon->toolTip());
    EXPECT_TRUE(host.icon->isVisible());
    saveScreenshot(host.window, u"sync-status-bar-error"_qs);
    EXPECT_EQ(host.icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32), picture(u"ERROR"_qs));
    const QRegularExpression shape(u"^\\d\\d\\.\\d\\d\\.\\d{4} \\d{1,2}:\\d\\d:\\d\\d: Загрузка "_qs +
                                   QRegularExpression::escape(TProgramSettings::MultiListingCaption) +
                                   u" - Не удалось выполнить операцию\\."_qs);
    EXPECT_TRUE(shape.match(results[0]).hasMatch()) << results[0].toStdString();
}

// The manager freed while its worker waits for a slow answer cancels the request: it returns
// within seconds, long before the answer would have come, and shows nothing.
TEST_F(SyncManagerTest, DestroyDuringASlowAnswerReturnsAtOnce) {
    dvtest::FakeSyncServer::Faults slow;
    slow.chunkSize = 1;
    slow.chunkDelayMs = 500; // an answer of a few dozen bytes takes half a minute and more
    server.setFaults(slow);
    TSyncManager& m = make();
    bool completed = false;
    m.AddTask(stAgencyData, true, [&] { completed = true; });
    m.ShowProgress(&host.window, svWindow);
    m.Start();
    ASSERT_TRUE(until([&] { return server.answeredCount() >= 1; }));
    QElapsedTimer clock;
    clock.start();
    manager.reset();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(dialogs.isEmpty()) << dialogTexts().join(u" | "_qs).toStdString();
    EXPECT_EQ(host.form(), nullptr);
}

} // namespace
