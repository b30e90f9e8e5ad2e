#pragma once

#include "support/DemoIds.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/CoreServices.h"
#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariant>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

namespace edtest {

// The users of the demo agency.
constexpr int kAdmin = 101;
using dvtest::demo::kIvanov;
constexpr int kPetrova = 103;
// Records of the demo: IVANOV's flat "Кв-1", PETROVA's "Кв-2" and her flat demand "КвЗ-2".
using dvtest::demo::kFlat1;
constexpr qint64 kFlat2 = 1030000109;

// Runs the step on the first modal window of the class that shows (the step closes it); freeing
// the answer stops the waiting.
template <typename T> std::unique_ptr<QTimer> WhenModalShows(std::function<void(T*)> step) {
    auto timer = std::make_unique<QTimer>();
    QTimer* t = timer.get();
    QObject::connect(t, &QTimer::timeout, t, [t, step] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            t->stop();
            step(w);
        }
    });
    t->start(10);
    return timer;
}

// A click through the window system, as a desktop delivers it: with a list open, the release
// goes to the list's window wherever it lies.
inline void RealClick(QWidget* widget, QPoint pos) {
    QWidget* top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, pos));
    QCoreApplication::processEvents();
}

// Typing as a keyboard does, a key press and release for each character; QTest's key clicks take
// Latin letters only.
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &release);
    }
}

// The demo agency with its books, a user logged in; message boxes answered from a queue (Ok
// when it is empty) and recorded as "caption: text".
class EditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        ProgramSettings().AppCode = QStringLiteral("DV");
        Login(kIvanov);
        refs = std::make_unique<TReferenceList>(dm.DBTransaction);
        TReferenceList::setInstance(refs.get());
        levels = std::make_unique<TPublicLevelList>(dm.DBTransaction);
        TPublicLevelList::setInstance(levels.get());
        ASSERT_TRUE(dm.ReloadReferences()) << errorLog().toStdString();
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.caption + QStringLiteral(": ") + r.text;
            if (answers.empty())
                return QMessageBox::Ok;
            const QMessageBox::StandardButton a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    void TearDown() override {
        SetMessageBoxAnswerer({});
        TPublicLevelList::setInstance(nullptr);
        TReferenceList::setInstance(nullptr);
        CurrentUser() = TCurrentUser();
        SetErrorLogFolder(QString());
    }

    void Login(int userId) {
        CurrentUser() = TCurrentUser();
        CurrentUser().Id = userId;
        ASSERT_TRUE(dm.LoadCurrentUser(userId));
    }

    // Committed statements and answers of a connection of their own.
    void Sql(const QString& sql) {
        fb::Transaction tr(tdb.db());
        fb::Query(tr, sql).execute();
        tr.commit();
    }
    QVariant Scalar(const QString& sql) {
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, sql);
        q.open();
        return q.next() ? q.field(0).asVariant() : QVariant();
    }
    int Count(const QString& sql) { return Scalar(sql).toInt(); }
    QString errorLog() const {
        QFile f(ErrorLogFileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    QTemporaryDir logDir;
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    TDM dm;
    std::unique_ptr<TReferenceList> refs;
    std::unique_ptr<TPublicLevelList> levels;
    QStringList boxes;
    std::deque<QMessageBox::StandardButton> answers;
    TScopedCoreServices scopedCoreServices;
};

} // namespace edtest
