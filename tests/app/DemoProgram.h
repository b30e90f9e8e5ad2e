// The program as it ships, on a copy of the demo agency: its folder with the ini file, the
// subsystems plugged in as the program plugs them, and a demo user logged in. Every message
// box and message dialog is answered and recorded.
#pragma once

#include "support/TestDatabase.h"

#include "app/PlugSubsystems.h"
#include "core/base/CoreServices.h"
#include "core/base/ErrorLog.h"
#include "core/base/SyncServices.h"
#include "core/data/CurrentUser.h"
#include "core/data/ProgramSettings.h"
#include "core/ui/FormManager.h"
#include "core/ui/MainServices.h"
#include "core/ui/MainWindow.h"
#include "core/ui/Navigator.h"
#include "core/ui/MessageDialog.h"
#include "core/ui/Selectors.h"
#include "editing/phones/ReminderClock.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/list/ViewFormToolbar.h"
#include "framework/objects/ObjectServices.h"
#include "platform/MessageBox.h"
#include "platform/Win1251.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

inline void ProcessEventsFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Where a test leaves a picture of a window to look at: DV_SCREENSHOT_DIR, when it is set.
inline void saveScreenshot(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("DV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QString file = name;
    if (file.endsWith(QStringLiteral(".png")))
        file.chop(4);
    file.replace(QRegularExpression(QStringLiteral("[^\\w-]+"), QRegularExpression::UseUnicodePropertiesOption),
                 QStringLiteral("_"));
    window->grab().save(folder + u'/' + file + QStringLiteral(".png"));
}

// Runs the step on the first modal window of the class that shows; the step closes it. A watcher
// for a window that must not show is deleted by its test (the returned pointer), so that it does
// not outlive the test and run its step on a later one.
template <typename T> QPointer<QTimer> whenModalShows(std::function<void(T*)> step) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            step(w);
        }
    });
    timer->start(10);
    return timer;
}

// Dorvanta's program folder with its ini file on a copy of the demo database, its own data and
// configuration folders, and every global setting of the program put back after the test.
class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + u'/';
        ASSERT_TRUE(QFile::copy(DV_MAIN_PROGRAM, folder + "Dorvanta"));
        ASSERT_TRUE(QFile::copy(DV_MAP_BROWSER, folder + QFileInfo(DV_MAP_BROWSER).fileName()));
        writeFile("Dorvanta.ini", "[DB]\r\nDBName=" + tdb.path() + "\r\n");
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            savedEnv[name] = qgetenv(name);
            qputenv(name, QFile::encodeName(folder + name));
        }
        savedCwd = QDir::currentPath();
        resetGlobals();
    }
    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetMessageBoxAnswerer({});
        SetMessageDlgAnswerer({});
        SetErrorLogFolder(QString());
        QDir::setCurrent(savedCwd);
        for (auto it = savedEnv.begin(); it != savedEnv.end(); ++it) {
            if (it.value().isNull())
                qunsetenv(it.key());
            else
                qputenv(it.key(), it.value());
        }
        resetGlobals();
    }
    static void resetGlobals() {
        ProgramSettings() = TProgramSettings();
        CurrentUser() = TCurrentUser();
        UserSettings() = TUserSettings();
        AgencySettings() = TAgencySettings();
        ViewSelectors() = TViewSelectors();
        RightsTransferPending = false;
        ServerUnreachable = false;
    }

    void writeFile(const QString& name, const QString& text) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Win1251::encode(text));
    }
    QString errorLog() {
        QFile f(folder + "Error.log");
        return f.open(QIODevice::ReadOnly) ? Win1251::decode(f.readAll()) : QString();
    }
    void sql(const QString& statement) {
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, statement);
        q.execute();
        q.close();
        tr.commit();
    }
    QString scalar(const QString& statement) {
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, statement);
        q.open();
        return q.next() ? q.field(0).asString() : QString();
    }

    QTemporaryDir dir;
    QString folder;
    QString savedCwd;
    QMap<const char*, QByteArray> savedEnv;
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    std::unique_ptr<TfmDorvantaMain> window;
    TScopedMainServices scopedMainServices;
    TScopedFormFactories scopedFormFactories;
    TScopedObjectListServices scopedObjectListServices;
    TScopedCoreServices scopedCoreServices;
};

// The program as it ships: every subsystem plugged in, nothing leaving the computer. Boxes are
// answered Ok; message dialogs take their answers from `answers` (Cancel when it is empty).
// Both are recorded in `boxes` unless `dialogsAreBoxes` is off, when a dialog's caption goes
// to `dialogs` alone.
class DemoProgramTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        if (HasFatalFailure())
            return;
        // Nothing leaves the computer, not even the error log.
        writeFile("dev.ini", "[Common]\r\nNoSendError=1\r\n[Web]\r\nMainURL=http://127.0.0.1:9/\r\n");
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.caption + ": " + r.text;
            return QMessageBox::Ok;
        });
        SetMessageDlgAnswerer([this](const TMessageDlgRequest& r) {
            dialogs << r.caption;
            if (dialogsAreBoxes)
                boxes << r.caption + ": " + r.text;
            TMessageDlgAnswer a;
            a.result = answers.isEmpty() ? MsgDlgCancel : answers.takeFirst();
            return a;
        });
        PlugSubsystemsIntoCore();
        // A day soon after the demo's last edits: its records are current and no reminder is due,
        // so that the start-up shows no window of its own.
        SetRemindersClock([] { return DemoToday(); });
    }
    void TearDown() override {
        SetRemindersClock({});
        ProgramFolderTest::TearDown();
    }
    static QDate DemoToday() { return QDate(2024, 4, 1); }

    // The main window made and started with the demo login; shown unless asked otherwise.
    void start(const QString& login, const QString& password, bool show = true) {
        window = std::make_unique<TfmDorvantaMain>(
            QStringList{"Dorvanta", "-login", login, "-password", password}, folder + "Dorvanta");
        ASSERT_TRUE(window->Start()) << boxes.join(" | ").toStdString();
        if (show)
            window->show();
        ProcessEventsFor(50);
    }
    QString takeBoxes() {
        const QString text = boxes.join(" | ");
        boxes.clear();
        return text;
    }

    TViewFormToolbar* currentList() {
        TFormManager* manager = TFormManager::instance();
        return manager ? dynamic_cast<TViewFormToolbar*>(manager->CurrentView()) : nullptr;
    }
    // Every leaf of the navigator's current section, in tree order.
    QList<QTreeWidgetItem*> leaves() {
        QList<QTreeWidgetItem*> nodes;
        for (QTreeWidgetItemIterator it(window->tvDCNavigator); *it; ++it)
            if ((*it)->data(0, TDataClassNavigator::SubKindRole).toInt() != 0 && !(*it)->isHidden())
                nodes << *it;
        return nodes;
    }
    // The node chosen in the navigator, its groups opened first.
    void clickNode(QTreeWidgetItem* node) {
        for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
            p->setExpanded(true);
        window->tvDCNavigator->setCurrentItem(node);
        emit window->tvDCNavigator->itemClicked(node, 0);
        ProcessEventsFor(20);
    }

    QStringList boxes;
    QStringList dialogs;
    QList<int> answers;
    bool dialogsAreBoxes = true;
};
