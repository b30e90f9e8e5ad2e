// Where the program's windows open on a user's screen and how its lists open: the first start
// fits the screen, the place a user left comes back exactly, title bars stay on the screen,
// and the list shown at start-up has the user's column widths.
#include "DemoProgram.h"

#include "framework/list/ViewData.h"
#include "framework/list/ViewFormToolbar.h"

#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

namespace {

class WindowPlacementTest : public DemoProgramTest {
protected:
    // The program closed as a user closes it, and started again.
    void restart(const QString& login, const QString& password) {
        ASSERT_TRUE(window->close());
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        start(login, password);
    }
    QHeaderView* listHeader() {
        TViewFormToolbar* list = currentList();
        return list && list->ViewData()->Grid() ? list->ViewData()->Grid()->header() : nullptr;
    }
};

} // namespace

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

// The first start fits the screen, title bar and all; the place the user leaves comes back
// exactly at each later start.
TEST_F(WindowPlacementTest, TheMainWindowFitsTheScreenAndComesBackWhereItWasLeft) {
    start("ADMIN", "admin");
    ProcessEventsFor(300);
    const QRect area = window->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window->frameGeometry()))
        << window->frameGeometry().x() << "," << window->frameGeometry().y();

    const QRect left(300, 200, 1000, 700);
    window->showNormal();
    ProcessEventsFor(400);
    window->setGeometry(left);
    ProcessEventsFor(400);
    for (int round = 0; round < 2; ++round) {
        restart("ADMIN", "admin");
        ProcessEventsFor(400);
        EXPECT_EQ(window->geometry(), left) << round;
    }
}

// An editor opened from a main window left at the top of the screen opens with its title bar on it.
TEST_F(WindowPlacementTest, AnEditorOpensWithItsTitleBarOnTheScreen) {
    start("ADMIN", "admin");
    window->showNormal();
    ProcessEventsFor(100);
    window->move(window->x(), -30);
    ProcessEventsFor(100);
    TEditFormBase* editor = TFormManager::instance()->OpenNewEditForm(currentList(), DC_FLAT, 0, 0);
    ASSERT_NE(editor, nullptr);
    ProcessEventsFor(200);
    const QRect area = editor->screen()->availableGeometry();
    EXPECT_GE(editor->frameGeometry().top(), area.top());
    EXPECT_GE(editor->frameGeometry().left(), area.left());
    editor->close();
}
