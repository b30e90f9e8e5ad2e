// Where the program's windows open on a user's screen and how its lists open: the first start
// fits the screen, the place a user left comes back exactly, title bars stay on the screen,
// and the list shown at start-up has the user's column widths.
#include "WindowPlacement.h"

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
