/*
 * Tests the users window TfmViewDBUser: which users it lists, when its bind and release actions
 * are enabled for the focused row, and when a confirmation dialog comes before the server link is
 * called. SetUp adds three users to the demo agency before logging in, so the window sees them on
 * Load. The fixture's TestServerLink records the linked and unlinked ids and writes LOCAL_ACCESS
 * and SKEY only when it accepts; access reads these back.
 */
#include "SettingsFixture.h"

#include "framework/list/ViewData.h"
#include "settings/UsersWindow.h"

#include <QAction>
#include <QTreeView>

namespace {

class UsersWindowTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // Bound to another computer, bound nowhere, blocked.
        exec(QStringLiteral(
            "INSERT INTO DBUSER (ID, NUM, LOGIN, NAME_AS, AGENCY_ID, FILIAL_ID, LOCAL_ACCESS, BLOCKED, SKEY) "
            "VALUES (104, 4, 'SOKOLOV', 'Соколов Н.Н.', 1, 0, 0, 0, 1)"));
        exec(QStringLiteral(
            "INSERT INTO DBUSER (ID, NUM, LOGIN, NAME_AS, AGENCY_ID, FILIAL_ID, LOCAL_ACCESS, BLOCKED, SKEY) "
            "VALUES (105, 5, 'ORLOVA', 'Орлова Е.А.', 1, 0, 0, 0, 0)"));
        exec(QStringLiteral(
            "INSERT INTO DBUSER (ID, NUM, LOGIN, NAME_AS, AGENCY_ID, FILIAL_ID, LOCAL_ACCESS, BLOCKED, SKEY) "
            "VALUES (106, 6, 'BELOV', 'Белов И.И.', 1, 0, 1, 1, 1)"));
        // Logging in comes after the inserts, so the loaded data includes the new users.
        login(kAdmin);
    }

    // Focuses a record as a click would, by making the model index of its node current in the
    // grid; the test fails if the id is not listed.
    void focus(TfmViewDBUser& w, qint64 id) {
        TViewNode* node = w.ViewData()->FindRecordNode(id);
        ASSERT_NE(node, nullptr) << id;
        w.DataGrid()->setCurrentIndex(w.ViewData()->Model()->IndexOf(node));
    }
    // Returns LOCAL_ACCESS/SKEY, for example 1/1 after a successful bind and 0/0 after a release.
    QString access(int id) {
        return scalar(u"SELECT LOCAL_ACCESS || '/' || SKEY FROM DBUSER WHERE ID="_qs + QString::number(id));
    }
};

TEST_F(UsersWindowTest, ListsTheAgencysActiveUsersByName) {
    TfmViewDBUser w(nullptr);
    w.Load();
    EXPECT_EQ(w.windowTitle(), "Пользователи");
    QStringList names;
    for (int r = 0; r < w.ViewData()->RowCount(); ++r)
        names << w.ViewData()->Model()->index(r, 0).data().toString();
    // User 106 is absent because it is blocked; the remaining users are sorted by name.
    EXPECT_EQ(names, (QStringList{"Иванов С.П.", "Орлова Е.А.", "Петрова О.И.", "Смирнова А.В.", "Соколов Н.Н."}));
    EXPECT_EQ(w.ViewData()->Model()->headerData(2, Qt::Horizontal).toString(), "Привязан к компьютеру");
    // With no row focused, both actions are disabled.
    EXPECT_FALSE(w.acSetAccess->isEnabled());
    EXPECT_FALSE(w.acUnsetAccess->isEnabled());
}

TEST_F(UsersWindowTest, BindingAUserBoundElsewhereAsksFirstAndAnUnboundOneDoesNot) {
    TfmViewDBUser w(nullptr);
    w.Load();
    focus(w, 104);
    EXPECT_TRUE(w.acSetAccess->isEnabled());
    EXPECT_FALSE(w.acUnsetAccess->isEnabled());

    // User 104 has LOCAL_ACCESS 0 but SKEY 1, so binding asks first, and Cancel leaves the server
    // untouched.
    dialogAnswer = MsgDlgCancel;
    w.acSetAccess->trigger();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].caption, "Запретить доступ?");
    EXPECT_EQ(dialogs[0].buttons, (QStringList{"Продолжить", "Отмена"}));
    EXPECT_TRUE(server.linked.isEmpty());

    dialogAnswer = MsgDlgOk;
    w.acSetAccess->trigger();
    EXPECT_EQ(dialogs.size(), 2);
    EXPECT_EQ(server.linked, QList<int>{104});
    EXPECT_EQ(access(104), "1/1");
    // After a bind, only release is enabled for the focused row.
    EXPECT_FALSE(w.acSetAccess->isEnabled());
    EXPECT_TRUE(w.acUnsetAccess->isEnabled());
    // Binding another user does not count as a change to the current user's own binding.
    EXPECT_FALSE(w.OwnBindingChanged());

    focus(w, 105);
    w.acSetAccess->trigger();
    EXPECT_EQ(dialogs.size(), 2); // bound nowhere: nothing to ask
    EXPECT_EQ(server.linked, (QList<int>{104, 105}));
    EXPECT_EQ(access(105), "1/1");

    // A refused request changes nothing.
    server.accept = false;
    // The row is reset behind the window's back, so it is refreshed and the grid change handler is
    // rerun to enable binding again.
    exec(QStringLiteral("UPDATE DBUSER SET LOCAL_ACCESS=0, SKEY=0 WHERE ID=105"));
    w.RefreshRecord(105);
    w.DataGridChange();
    ASSERT_TRUE(w.acSetAccess->isEnabled());
    w.acSetAccess->trigger();
    // The refused attempt is still recorded as a third link request, but access stays 0/0 and
    // binding stays enabled.
    EXPECT_EQ(server.linked, (QList<int>{104, 105, 105}));
    EXPECT_EQ(access(105), "0/0");
    EXPECT_TRUE(w.acSetAccess->isEnabled());
}

TEST_F(UsersWindowTest, ReleasingTheCurrentUserAlwaysAsksAndTellsTheMainWindow) {
    TfmViewDBUser w(nullptr);
    int signalled = 0;
    // Counts emissions of ownBindingSet, the signal expected once when the current user's own
    // binding changes.
    QObject::connect(&w, &TfmViewDBUser::ownBindingSet, [&signalled] { ++signalled; });
    w.Load();
    focus(w, kAdmin);
    EXPECT_TRUE(w.acUnsetAccess->isEnabled());
    w.acUnsetAccess->trigger();
    // One confirmation is recorded, and because dialogAnswer is left at Ok, the release goes
    // ahead.
    EXPECT_EQ(dialogs.size(), 1);
    EXPECT_EQ(server.unlinked, QList<int>{kAdmin});
    EXPECT_EQ(access(kAdmin), "0/0");
    EXPECT_TRUE(w.OwnBindingChanged());
    EXPECT_EQ(signalled, 1);
    EXPECT_TRUE(w.acSetAccess->isEnabled());
}

} // namespace
