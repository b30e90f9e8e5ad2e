// Where the program's windows open on a user's screen and how its lists open: the first start
// fits the screen, the place a user left comes back exactly, title bars stay on the screen,
// and the list shown at start-up has the user's column widths.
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
        const QString text = session->Run(QStringLiteral("xprop"), {QStringLiteral("-root"),
                                                                    QStringLiteral("_NET_CLIENT_LIST_STACKING")});
        QStringList ids;
        for (const QString& id : text.section(u'#', 1).split(u',', Qt::SkipEmptyParts))
            ids << QString::number(id.trimmed().toULongLong(nullptr, 16));
        return ids;
    }
    QString activeWindow() {
        const QString text =
            session->Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
        return QString::number(text.section(u'#', 1).trimmed().toULongLong(nullptr, 16));
    }
    static std::string text(const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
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
            GTEST_SKIP() << "needs a real X server and window manager: " << dvtest::XSession::Failure().toStdString();
        FAIL() << dvtest::XSession::Failure().toStdString();
    }
    dvtest::XSession* session = nullptr;

    QHeaderView* listHeader() {
        TViewFormToolbar* list = currentList();
        return list && list->ViewData()->Grid() ? list->ViewData()->Grid()->header() : nullptr;
    }
};

// The flat list that opens at start-up shows ADMIN's stored widths; a width stored narrower
// than its caption opens at the caption's width.
TEST_F(WindowPlacementTest, TheStartListOpensWithTheStoredColumnWidths) {
    start("ADMIN", "admin");
    ASSERT_EQ(currentList()->GetDataClass(), DC_FLAT);
    QHeaderView* header = listHeader();
    ASSERT_NE(header, nullptr);
    ASSERT_GE(header->count(), 4);
    const int narrow = header->sectionSizeHint(1) / 3;
    sql(QStringLiteral("UPDATE VIEW_FIELD_SETTINGS SET WIDTH=NULL WHERE DBUSER_ID=101 AND DATA_CLASS=3"));
    const QList<int> stored{52, narrow, 110, 277};
    {
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, QStringLiteral("SELECT FIELD_ID FROM GET_VIEW_FIELD_SETTINGS(101, 3, 1, :APP)"));
        q.setParam(QStringLiteral("APP"), ProgramSettings().AppCode);
        q.open();
        QList<int> ids;
        while (q.next())
            ids << q.field(0).asInt();
        q.close();
        for (int c = 0; c < stored.size(); ++c) {
            fb::Query u(tr, QStringLiteral("UPDATE VIEW_FIELD_SETTINGS SET WIDTH=%1 WHERE DBUSER_ID=101 AND "
                                           "DATA_CLASS=3 AND FIELD_ID=%2")
                                .arg(stored[c])
                                .arg(ids.value(c)));
            u.execute();
        }
        tr.commit();
    }

    restart("ADMIN", "admin");
    ProcessEventsFor(100);
    header = listHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->sectionSize(0), 52);
    EXPECT_EQ(header->sectionSize(1), header->sectionSizeHint(1));
    EXPECT_EQ(header->sectionSize(2), 110);
    EXPECT_EQ(header->sectionSize(3), 277);
}

// A user's first start fits the screen with the title bar on it and keeps the list's columns as
// they were stored; the place the user then drags the window to comes back exactly at each
// later start.
TEST_F(WindowPlacementTest, TheFirstStartFitsTheScreenAndThePlaceComesBackExactly) {
    needWindowManager();
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(storedWindowSize(101).isEmpty());
    start("ADMIN", "admin");
    ASSERT_TRUE(settled(window.get()));
    const QStringList widths = storedColumnWidths(101);
    const QRect area = screenArea(window.get());
    EXPECT_TRUE(area.contains(window->frameGeometry())) << text(window->frameGeometry()) << " on " << text(area);
    // The whole screen, the manager's frame and title bar included.
    if (!qEnvironmentVariableIsEmpty("DV_SCREENSHOT_DIR"))
        window->screen()->grabWindow(0).save(qEnvironmentVariable("DV_SCREENSHOT_DIR") +
                                             QStringLiteral("/screen-first-start.png"));

    // Dragged by its title bar; where it went is what must come back.
    const QRect before = window->geometry();
    const QPoint title(window->frameGeometry().center().x(), (window->frameGeometry().top() + before.top()) / 2);
    const QPoint by(-60, 45);
    x({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(title.x()), QString::number(title.y()),
       QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 5; ++step)
        x({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(title.x() + by.x() * step / 5),
           QString::number(title.y() + by.y() * step / 5)});
    x({QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_TRUE(dvtest::WaitUntil([&] { return window->geometry() == before.translated(by); }))
        << text(window->geometry()) << " after dragging " << text(before);
    const QRect left = window->geometry();
    EXPECT_TRUE(dvtest::WaitUntil([&] { return storedWindowSize(101).value(QStringLiteral("TOP")) ==
                                              QString::number(left.top()); }))
        << storedWindowSize(101).value(QStringLiteral("TOP")).toStdString();
    for (int round = 0; round < 2; ++round) {
        restart("ADMIN", "admin");
        ASSERT_TRUE(settled(window.get()));
        EXPECT_EQ(text(window->geometry()), text(left)) << "start " << round + 2;
        EXPECT_TRUE(area.contains(window->frameGeometry())) << text(window->frameGeometry());
    }
    ASSERT_TRUE(window->close());
    EXPECT_EQ(storedColumnWidths(101), widths);
}

// A new flat opened with the list's "Создать" opens with its title bar on the screen and stays
// in front of the main window when the user clicks in it.
TEST_F(WindowPlacementTest, ANewFlatEditorOpensOnTheScreenInFront) {
    needWindowManager();
    if (IsSkipped() || HasFatalFailure())
        return;
    start("ADMIN", "admin");
    ASSERT_TRUE(settled(window.get()));
    TViewFormToolbar* list = currentList();
    ASSERT_NE(list, nullptr);
    auto* newItem = list->findChild<QAction*>(QStringLiteral("NewItem"));
    ASSERT_NE(newItem, nullptr);
    QWidget* create = nullptr;
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        if (QWidget* b = bar->widgetForAction(newItem); b && b->isVisible())
            create = b;
    ASSERT_NE(create, nullptr);
    clickAt(create->mapToGlobal(create->rect().center()));
    QWidget* editor = nullptr;
    ASSERT_TRUE(dvtest::WaitUntil([&] {
        editor = qobject_cast<TEditFormBase*>(QApplication::activeWindow());
        return editor;
    }));
    ASSERT_TRUE(settled(editor));
    const QRect area = screenArea(editor);
    EXPECT_GE(editor->frameGeometry().top(), area.top()) << text(editor->frameGeometry());
    EXPECT_GE(editor->frameGeometry().left(), area.left()) << text(editor->frameGeometry());
    EXPECT_LE(editor->geometry().top(), area.bottom()) << text(editor->geometry());
    if (!qEnvironmentVariableIsEmpty("DV_SCREENSHOT_DIR"))
        editor->screen()->grabWindow(0).save(qEnvironmentVariable("DV_SCREENSHOT_DIR") +
                                             QStringLiteral("/screen-new-flat-editor.png"));

    // The first click in the editor keeps it in front and active.
    clickAt(editor->mapToGlobal(QPoint(editor->width() / 2, editor->height() / 3)));
    ASSERT_TRUE(dvtest::WaitUntil([&] { return activeWindow() == xid(editor); }, 2000)) << activeWindow().toStdString();
    ProcessEventsFor(200);
    const QStringList order = stacking();
    EXPECT_GT(order.indexOf(xid(editor)), order.indexOf(xid(window.get()))) << order.join(u' ').toStdString();
    EXPECT_TRUE(editor->isActiveWindow());
    editor->close();
}
