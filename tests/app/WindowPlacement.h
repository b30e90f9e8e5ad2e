// The program on a real X server with a real window manager (tests/support/XSession, started by
// the test program's main): where its windows go as a user's desktop places and frames them.
#pragma once

#include "DemoProgram.h"

#include "support/Printers.h"
#include "support/XSession.h"

#include "framework/list/ViewData.h"
#include "framework/list/ViewFormToolbar.h"

#include <QHeaderView>
#include <QScreen>
#include <QToolBar>
#include <QTreeView>
#include <QWindow>

class WindowPlacementTest : public DemoProgramTest {
protected:
    // The program closed as a user closes it, and started again.
    void restart(const QString& login, const QString& password) {
        ASSERT_TRUE(window->close());
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        start(login, password);
    }
    // The window as the window manager left it: mapped, framed and no longer moving.
    static bool settled(QWidget* w) {
        QRect last;
        int still = 0;
        return dvtest::WaitUntil([&] {
            const bool framed = w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed() &&
                                w->frameGeometry() != w->geometry();
            still = framed && w->frameGeometry() == last ? still + 1 : 0;
            last = w->frameGeometry();
            return still >= 20;
        });
    }
    static QRect screenArea(QWidget* w) { return w->screen()->availableGeometry(); }
    QString x(const QStringList& args) { return session->Run(QStringLiteral("xdotool"), args); }
    // The X windows of the program's top-level windows, the lowest first, as the manager stacks them.
    QStringList stacking() {
        const QString text = session->Run(
            QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
        QStringList ids;
        for (const QString& id : text.section(u'#', 1).split(u',', Qt::SkipEmptyParts))
            ids << QString::number(id.trimmed().toULongLong(nullptr, 16));
        return ids;
    }
    QString activeWindow() {
        const QString text = session->Run(QStringLiteral("xprop"),
                                          {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
        return QString::number(text.section(u'#', 1).trimmed().toULongLong(nullptr, 16));
    }
    static std::string text(const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height())
            .toStdString();
    }
    static QString xid(QWidget* w) { return QString::number(w->winId()); }
    // A click of the mouse at a point of the screen, through the X server.
    void clickAt(QPoint global) {
        x({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
           QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
    }
    QMap<QString, QString> storedWindowSize(int user) {
        QMap<QString, QString> values;
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, QStringLiteral("SELECT PARAM, VAL FROM DBUSER_CONFIG WHERE DBUSER_ID=%1 AND "
                                       "SECTION='MAIN_WINDOW_SIZE'")
                            .arg(user));
        q.open();
        while (q.next())
            values[q.field(0).asString().trimmed()] = q.field(1).asString().trimmed();
        return values;
    }
    QStringList storedColumnWidths(int user) {
        QStringList widths;
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, QStringLiteral("SELECT DATA_CLASS, FIELD_ID, WIDTH FROM VIEW_FIELD_SETTINGS WHERE "
                                       "DBUSER_ID=%1 ORDER BY 1, 2")
                            .arg(user));
        q.open();
        while (q.next())
            widths << q.field(0).asString() + u'/' + q.field(1).asString() + u'=' + q.field(2).asString();
        return widths;
    }
    // Skipped only where the programs are not installed.
    void needWindowManager() {
        session = dvtest::XSession::Current();
        if (session)
            return;
        if (dvtest::XSession::Failure().startsWith(QStringLiteral("not installed")))
            GTEST_SKIP() << "needs a real X server and window manager: "
                         << dvtest::XSession::Failure().toStdString();
        FAIL() << dvtest::XSession::Failure().toStdString();
    }
    dvtest::XSession* session = nullptr;

    QHeaderView* listHeader() {
        TViewFormToolbar* list = currentList();
        return list && list->ViewData()->Grid() ? list->ViewData()->Grid()->header() : nullptr;
    }
};
