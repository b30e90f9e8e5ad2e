// The program as it ships, on a copy of the demo agency: its folder with the ini file, the
// subsystems plugged in as the program plugs them, and a demo user logged in. Every message
// box and message dialog is answered and recorded.
#pragma once

#include "support/TestDatabase.h"

#include "app/PlugSubsystems.h"
#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/ProgramSettings.h"
#include "core/ui/FormManager.h"
#include "core/ui/MainServices.h"
#include "core/ui/MainWindow.h"
#include "core/ui/MessageDialog.h"
#include "core/ui/Selectors.h"
#include "platform/MessageBox.h"
#include "platform/Win1251.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

inline void ProcessEventsFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class DemoProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + u'/';
        ASSERT_TRUE(QFile::copy(DV_MAIN_PROGRAM, folder + "Dorvanta"));
        writeFile("Dorvanta.ini", "[DB]\r\nDBName=" + tdb.path() + "\r\n");
        // Nothing leaves the computer, not even the error log.
        writeFile("dev.ini", "[Common]\r\nNoSendError=1\r\n[Web]\r\nMainURL=http://127.0.0.1:9/\r\n");
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            savedEnv[name] = qgetenv(name);
            qputenv(name, QFile::encodeName(folder + name));
        }
        savedCwd = QDir::currentPath();
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.caption + ": " + r.text;
            return QMessageBox::Ok;
        });
        SetMessageDlgAnswerer([this](const TMessageDlgRequest& r) {
            boxes << r.caption + ": " + r.text;
            TMessageDlgAnswer a;
            a.result = MsgDlgCancel;
            return a;
        });
        PlugSubsystemsIntoCore();
    }
    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetFormFactories({});
        SetMainServices({});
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
        ProgramSettings() = TProgramSettings();
        CurrentUser() = TCurrentUser();
        UserSettings() = TUserSettings();
        AgencySettings() = TAgencySettings();
        ViewSelectors() = TViewSelectors();
    }

    // The main window made and started with the demo login; shown unless asked otherwise.
    void start(const QString& login, const QString& password, bool show = true) {
        window = std::make_unique<TfmDorvantaMain>(
            QStringList{"Dorvanta", "-login", login, "-password", password}, folder + "Dorvanta");
        ASSERT_TRUE(window->Start()) << boxes.join(" | ").toStdString();
        if (show)
            window->show();
        ProcessEventsFor(50);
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
    QString takeBoxes() {
        const QString text = boxes.join(" | ");
        boxes.clear();
        return text;
    }

    QTemporaryDir dir;
    QString folder;
    QString savedCwd;
    QMap<const char*, QByteArray> savedEnv;
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    std::unique_ptr<TfmDorvantaMain> window;
    QStringList boxes;
};
