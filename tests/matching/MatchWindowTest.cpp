// The match window on the demo agency: its tabs and rows, the side panel's and the grid's
// changes stored, what a read-only window withholds, and its toolbar's actions.
#include "support/DemoIds.h"
#include "support/Screenshot.h"
#include "support/Printers.h"
#include "support/StandInForms.h"
#include "support/TestDatabase.h"

#include "core/base/CoreServices.h"
#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "core/ui/FormManager.h"
#include "core/ui/MainServices.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "matching/AutoMatchObject.h"
#include "matching/AutoMatchObjectController.h"
#include "matching/AutoMatchObjectEditor.h"
#include "matching/AutoMatchObjectGrid.h"
#include "matching/AutoMatchSource.h"
#include "matching/ViewAutoMatchObjects.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// The agency head's user id, used by AnOffersRunAndSwitchOff to open an offer of another agent:
// that user gets the switch-off action but not the run.
constexpr int kAdmin = 101;
using dvtest::demo::kIvanov;
// IVANOV's flat "Кв-1" for sale and his flat demand "КвЗ-1"; PETROVA's "Кв-2" and "Кв-5".
using dvtest::demo::kFlat1;
// The demand whose window most tests open; the match rows stored for it and its live counterparts
// fill the tabs the tests count.
constexpr qint64 kDemand1 = 1020000109;
constexpr qint64 kFlat2 = 1030000109;

// Spins the event loop for the whole time instead of making one processEvents call, so timers,
// queued signals and repaints the window schedules get time to run; each pass waits at most 10 ms
// for events.
void ProcessEventsFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Stand-ins of the windows the match window opens.
using FakeEdit = dvtest::StandInEdit;
using FakeCard = dvtest::StandInCard;

// The demo agency with its books, IVANOV logged in, a window manager whose edit windows and
// cards are stand-ins, and the match window registered as the program registers it.
class MatchWindowTest : public ::testing::Test {
protected:
    // The order matters: the log folder is set first so errors from opening land in the temporary
    // folder, the database opens before the user is loaded from it, and the lists are published as
    // instances before ReloadReferences fills them.
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        dm.setConnectParams(tdb.params());
        // A fatal assertion in SetUp stops the test before its body runs.
        ASSERT_TRUE(dm.OpenDatabase());
        ProgramSettings().AppCode = QStringLiteral("DV");
        login(kIvanov);
        refs = std::make_unique<TReferenceList>(dm.DBTransaction);
        TReferenceList::setInstance(refs.get());
        levels = std::make_unique<TPublicLevelList>(dm.DBTransaction);
        TPublicLevelList::setInstance(levels.get());
        ASSERT_TRUE(dm.ReloadReferences());
        // Every message box is answered Ok without being shown, and its caption and text are kept
        // in boxes; tests count these to see whether an error reached the user.
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.caption + QStringLiteral(": ") + r.text;
            return QMessageBox::Ok;
        });
        TFormFactories f;
        f.CreateEditForm = [this](TFormManager& m, DataClass dc, bool, DataClass, qint64, qint64 id) -> TEditFormBase* {
            opened << QStringLiteral("edit %1/%2").arg(dc).arg(id);
            return new FakeEdit(m, dc, id);
        };
        f.CreateCardForm = [this](TFormManager& m, DataClass dc, qint64 id) -> TCardFormBase* {
            opened << QStringLiteral("card %1/%2").arg(dc).arg(id);
            return new FakeCard(m, dc, id);
        };
        // The edit right of every object follows the fixture's allowEdit flag, which
        // AReadOnlyWindowWritesNothing turns off.
        f.ObjectAllowEdit = [this](fb::Transaction&, DataClass, int, qint64) { return allowEdit; };
        SetFormFactories(f);
        RegisterAutoMatchWindow();
        main.resize(1000, 700);
        // The manager is made only after the factories are set, with main as its widget; the other
        // arguments are null.
        manager = std::make_unique<TFormManager>(&main, nullptr, nullptr, nullptr, nullptr);
    }
    // Every open window is closed and its deferred deletion delivered before the manager is reset,
    // so no window outlives its manager; then the hooks and the user go back to their defaults for
    // the next test.
    void TearDown() override {
        for (TDVForm* form : manager->Forms())
            form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        manager.reset();
        SetMessageBoxAnswerer({});
        TPublicLevelList::setInstance(nullptr);
        TReferenceList::setInstance(nullptr);
        // Replaces the whole current user with a default one.
        CurrentUser() = TCurrentUser();
        SetErrorLogFolder(QString());
    }

    // The whole user is reset before the load, so no right of the previous user is left. A fatal
    // assertion here returns only from this helper, so the calling test goes on even when the load
    // fails.
    void login(int userId) {
        CurrentUser() = TCurrentUser();
        CurrentUser().Id = userId;
        ASSERT_TRUE(dm.LoadCurrentUser(userId));
    }
    // Each statement runs in its own transaction and is committed at once, so the window's later
    // reads can see it.
    void sql(const QString& statement) {
        fb::Transaction tr(tdb.db());
        fb::Query(tr, statement).execute();
        tr.commit();
    }
    // Returns the first field of the first row as text, or an empty string when the query returns
    // no row.
    QString scalar(const QString& statement) {
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, statement);
        q.open();
        return q.next() ? q.field(0).asString() : QString();
    }
    // The agency is always 1 and the agent is the logged-in user, with fixed points and time. For
    // example, storeMatch(DC_FLAT_DEMAND, kDemand1, DC_FLAT, 1020000902, 1772, 0) makes 1020000902
    // the only row of the first tab in the first test.
    void storeMatch(DataClass dc, qint64 id, DataClass matchClass, qint64 matchId, int status, int result) {
        sql(QStringLiteral("INSERT INTO AUTO_MATCH_OBJECT (DATA_CLASS, OBJECT_ID, MATCH_DATA_CLASS, MATCH_OBJECT_ID, "
                           "AGENCY_ID, AGENT_ID, STATUS_ID, RESULT_ID, MATCH_POINTS, REG_DT) VALUES (%1, %2, %3, %4, "
                           "1, %5, %6, %7, 10, '2024-03-10 10:00:00')")
                .arg(dc)
                .arg(id)
                .arg(matchClass)
                .arg(matchId)
                .arg(CurrentUser().Id)
                .arg(status)
                .arg(result));
    }
    // The agent is always kIvanov, whoever is logged in.
    void switchOn(DataClass dc, qint64 id) {
        sql(QStringLiteral("INSERT INTO AUTO_MATCH_SWITCH (DATA_CLASS, OBJECT_ID, AGENT_ID, SWITCH_ON) VALUES "
                           "(%1, %2, %3, 1)")
                .arg(dc)
                .arg(id)
                .arg(kIvanov));
    }
    // A flat of IVANOV like "Кв-1" at another number of its street.
    void flatLike1(qint64 id, int building) {
        // Copies every listed column of kFlat1 except id, code, building number and address note,
        // which take the building number. For example, flatLike1(1020000901, 12) gives code
        // "Кв-12" and building 12. The agent and the agency are the same, so the copy appears
        // among the logged-in agent's counterparts of kDemand1.
        sql(QStringLiteral(
                "INSERT INTO FLAT (ID, CODE, AGENCY_ID, FILIAL_ID, AGENT_ID, REG_DT, EDIT_DT, EDIT_AGENT_ID, "
                "ACTIVE_SALE, ACTIVE_RENT, ACTIVE_NOT, STATE_ID, REGION_ID, CITY_ID, AGENT_NAME, PRICE_CURRENCY_ID, "
                "RENT_CURRENCY_ID, RENT_PERIOD_ID, PRICE_FULL, DISTRICT_ID, STREET_ID, BUILDING_NUM, ADDRESS_NOTE, "
                "LATITUDE, LONGITUDE, ROOM_COUNT, SQUARE_HOUSE, OBJECT_FLOOR, BUILDING_FLOOR, FLAT_TYPE_ID) SELECT "
                "%1, 'Кв-%2', AGENCY_ID, FILIAL_ID, AGENT_ID, REG_DT, EDIT_DT, EDIT_AGENT_ID, ACTIVE_SALE, "
                "ACTIVE_RENT, ACTIVE_NOT, STATE_ID, REGION_ID, CITY_ID, AGENT_NAME, PRICE_CURRENCY_ID, "
                "RENT_CURRENCY_ID, RENT_PERIOD_ID, PRICE_FULL, DISTRICT_ID, STREET_ID, %2, 'ул. Ленина, %2', "
                "LATITUDE, LONGITUDE, ROOM_COUNT, SQUARE_HOUSE, OBJECT_FLOOR, BUILDING_FLOOR, FLAT_TYPE_ID FROM FLAT "
                "WHERE ID=%3")
                .arg(id)
                .arg(building)
                .arg(kFlat1));
    }
    // An error log that cannot be opened reads as empty, which the tests take to mean that nothing
    // was logged.
    QString errorLog() const {
        QFile f(ErrorLogFileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    // The window as the window manager opens it: from a card (true) or from an edit window.
    TfmViewAutoMatchObjects* open(DataClass dc, qint64 id, int source = 0, bool fromCard = false) {
        QWidget* opener = &main;
        FakeCard* card = nullptr;
        if (fromCard)
            opener = card = new FakeCard(*manager, dc, id);
        auto* window = qobject_cast<TfmViewAutoMatchObjects*>(manager->OpenAutoMatch(opener, dc, id, source));
        delete card;
        // Gives the window time to load its tabs and its grid before the test looks at them.
        ProcessEventsFor(50);
        return window;
    }
    // The texts carry each tab's count, as in "Мои (2)".
    QStringList tabs(TfmViewAutoMatchObjects* w) {
        QStringList texts;
        for (int i = 0; i < w->tcMatchSources->count(); ++i)
            texts << w->tcMatchSources->tabText(i);
        return texts;
    }
    // The tab is clicked as a user would click it, so the window's own handler switches the
    // source; Tabs().IndexOf gives -1 when the source has no tab. A failed assertion here returns
    // only from the helper.
    void selectTab(TfmViewAutoMatchObjects* w, int source) {
        const int index = w->Controller()->Tabs().IndexOf(source);
        ASSERT_GE(index, 0);
        QTabBar* bar = w->tcMatchSources;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        ProcessEventsFor(20);
        ASSERT_EQ(w->Controller()->CurrentSource(), source);
    }
    // The counterparts of the grid, in its order.
    QList<qint64> gridIds(TfmViewAutoMatchObjects* w) {
        // Reads the model rather than the view, so rows scrolled out of sight are included.
        QList<qint64> ids;
        const TAutoMatchObjectModel& model = w->Controller()->Viewer().Model();
        for (int i = 0; i < model.rowCount(); ++i)
            ids << model.Row(i)->MatchObjectId();
        return ids;
    }
    // The cell is scrolled into view first so that the click point lies inside the viewport. If no
    // row has that counterpart, a failure is recorded and the test goes on.
    void clickRow(TfmViewAutoMatchObjects* w, qint64 matchId, int column = 8) {
        const TAutoMatchObjectModel& model = w->Controller()->Viewer().Model();
        for (int i = 0; i < model.rowCount(); ++i) {
            if (model.Row(i)->MatchObjectId() != matchId)
                continue;
            QTreeView* grid = w->gdMatchObjects;
            const QModelIndex index = model.index(i, column);
            grid->scrollTo(index);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
            ProcessEventsFor(20);
            return;
        }
        ADD_FAILURE() << "no row " << matchId;
    }

    // Removed together with the fixture, taking each test's error log with it.
    QTemporaryDir logDir;
    // A temporary database built from the demo folder, fresh for each test.
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    TDM dm;
    std::unique_ptr<TReferenceList> refs;
    std::unique_ptr<TPublicLevelList> levels;
    QWidget main;
    std::unique_ptr<TFormManager> manager;
    QStringList boxes;
    QStringList opened;
    // True by default; only the read-only test turns it off.
    bool allowEdit = true;
    TScopedMainServices scopedMainServices;
    TScopedFormFactories scopedFormFactories;
    TScopedCoreServices scopedCoreServices;
};

TEST_F(MatchWindowTest, ADemandsPanelAndGridStoreTheRowsAndTheRecordIsTouchedOnClose) {
    flatLike1(1020000901, 12);
    flatLike1(1020000902, 14);
    // Only 1020000902 is stored, so it fills the first tab alone, while kFlat1 and 1020000901 stay
    // on "Мои": the counts are 1 and 2.
    storeMatch(DC_FLAT_DEMAND, kDemand1, DC_FLAT, 1020000902, 1772, 0);
    // Read now so that after the window closes the test can see the demand's record was touched.
    const QString editedBefore = scalar(QStringLiteral("SELECT EDIT_DT FROM FLAT_DEMAND WHERE ID=%1").arg(kDemand1));

    QPointer<TfmViewAutoMatchObjects> w = open(DC_FLAT_DEMAND, kDemand1);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Заявка 109-2 - Квартиры - Автопоиск"));
    EXPECT_EQ(w->acReturn->text(), QStringLiteral("Назад в заявку"));
    EXPECT_FALSE(w->ReadOnly());
    // A demand is not matched by the run and its auto-search is not switched here.
    EXPECT_FALSE(w->acUpdate->isVisible());
    EXPECT_FALSE(w->acSwitchOff->isVisible());
    EXPECT_FALSE(w->acComments->isVisible());
    // Only the first three tabs are compared; any tabs after them are not checked here.
    EXPECT_EQ(tabs(w).mid(0, 3), (QStringList{"В работе (1)", "Мои (2)", "Мое агентство (0)"}));
    EXPECT_EQ(gridIds(w), (QList<qint64>{1020000902}));
    EXPECT_FALSE(w->pnProcessButtons->isVisible()) << "the stored tabs are edited in the grid";

    // "В работу" on a live row: stored, gone from the tab, counted, its neighbour focused.
    selectTab(w, msMine);
    EXPECT_TRUE(w->pnProcessButtons->isVisible());
    EXPECT_EQ(gridIds(w), (QList<qint64>{kFlat1, 1020000901}));
    clickRow(w, 1020000901);
    ASSERT_TRUE(w->btInWork->isEnabled());
    // Storing 1020000901 moves one from "Мои" to "В работе": the counts go 2→1 and 1→2, and the
    // focus falls on the remaining row, kFlat1.
    QTest::mouseClick(w->btInWork, Qt::LeftButton);
    ProcessEventsFor(20);
    EXPECT_EQ(gridIds(w), (QList<qint64>{kFlat1}));
    EXPECT_EQ(tabs(w).mid(0, 2), (QStringList{"В работе (2)", "Мои (1)"}));
    ASSERT_NE(w->Controller()->Viewer().CurrentRow(), nullptr);
    EXPECT_EQ(w->Controller()->Viewer().CurrentRow()->MatchObjectId(), kFlat1);
    // A newly stored row keeps the status shown with change type 1, whereas the grid edit below
    // gives 2 on a row that was already stored.
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATUS_ID || '/' || LOCAL_CHANGE_TYPE FROM AUTO_MATCH_OBJECT WHERE "
                                    "OBJECT_ID=%1 AND MATCH_OBJECT_ID=1020000901")
                         .arg(kDemand1)),
              QStringLiteral("1772/1"));

    // A status chosen in the grid is stored when another row is clicked, which keeps the focus.
    selectTab(w, msInWork);
    ASSERT_EQ(gridIds(w).size(), 2);
    EXPECT_TRUE(w->Controller()->Viewer().Editable);
    // The first click selects the row; the second, on its status cell, opens the combo box editor,
    // which takes the focus.
    clickRow(w, 1020000902);
    clickRow(w, 1020000902, MatchGridColumn::Status);
    auto* list = qobject_cast<QComboBox*>(w->gdMatchObjects->focusWidget());
    ASSERT_NE(list, nullptr);
    // The combo box may have opened its list on the click; it is closed before the value is set
    // and committed with Return.
    list->hidePopup();
    list->setCurrentIndex(list->findText(QStringLiteral("Показ")));
    QTest::keyClick(list, Qt::Key_Return);
    // Clicking another row is what stores the edited status; the focus then stays on the row that
    // was clicked.
    clickRow(w, 1020000901);
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATUS_ID || '/' || LOCAL_CHANGE_TYPE FROM AUTO_MATCH_OBJECT WHERE "
                                    "OBJECT_ID=%1 AND MATCH_OBJECT_ID=1020000902")
                         .arg(kDemand1)),
              QStringLiteral("1737/2"));
    ASSERT_NE(w->Controller()->Viewer().CurrentRow(), nullptr);
    EXPECT_EQ(w->Controller()->Viewer().CurrentRow()->MatchObjectId(), 1020000901);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();

    // Closing deletes the window, which clears the QPointer; on close the demand's EDIT_DT changes
    // and its LOCAL_CHANGE_TYPE becomes 2.
    w->close();
    ProcessEventsFor(10);
    EXPECT_FALSE(w);
    EXPECT_NE(scalar(QStringLiteral("SELECT EDIT_DT FROM FLAT_DEMAND WHERE ID=%1").arg(kDemand1)), editedBefore);
    EXPECT_EQ(scalar(QStringLiteral("SELECT LOCAL_CHANGE_TYPE FROM FLAT_DEMAND WHERE ID=%1").arg(kDemand1)),
              QStringLiteral("2"));
    EXPECT_EQ(errorLog(), QString());
}

// The agent's own counterpart shows its client, through the lists' own procedure, although the
// demo agency does not show clients in lists; the lists keep following that setting.
// The rows keep the height of a line: a price or an address wider than its column is one line cut
// short, and its cell's hint holds the whole text.
TEST_F(MatchWindowTest, ACellTooNarrowForItsTextShowsOneLineAndTheWholeTextAsItsHint) {
    QPointer<TfmViewAutoMatchObjects> w = open(DC_FLAT_DEMAND, kDemand1);
    ASSERT_TRUE(w);
    // The window is resized and shown because hints and cell rectangles need a visible view.
    w->resize(1100, 500);
    w->show();
    selectTab(w, msMine);
    const TAutoMatchObjectModel& model = w->Controller()->Viewer().Model();
    ASSERT_GE(model.rowCount(), 1);
    QTreeView* grid = w->gdMatchObjects;
    // Sends the viewport the ToolTip help event Qt sends on hover, at the cell's centre, and
    // returns the hint that is shown, or an empty string.
    const auto hintOf = [&](int column) {
        // A hint hides after a moment: the one of the cell before must be gone.
        QToolTip::hideText();
        for (QDeadlineTimer until(2000); QToolTip::isVisible() && !until.hasExpired();)
            ProcessEventsFor(20);
        const QRect cell = grid->visualRect(model.index(0, column));
        QHelpEvent event(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(grid->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QString price = model.index(0, MatchGridColumn::Price).data().toString();
    ASSERT_TRUE(price.endsWith(QStringLiteral("руб."))) << price.toStdString();
    // Half the width of the text, so it cannot fit: a price 120 px wide gets a 60 px column.
    grid->setColumnWidth(MatchGridColumn::Price, grid->fontMetrics().horizontalAdvance(price) / 2);
    grid->setColumnWidth(MatchGridColumn::Address, 60);
    ProcessEventsFor(20);
    dvtest::saveScreenshot(*w, QStringLiteral("match-window-narrow-columns"));
    EXPECT_FALSE(grid->wordWrap());
    // The row keeps the formatter's one-line height, because word wrap is off.
    EXPECT_EQ(grid->visualRect(model.index(0, MatchGridColumn::Price)).height(),
              w->Controller()->Viewer().Formater().NodeHeight);
    EXPECT_EQ(hintOf(MatchGridColumn::Price), price);
    EXPECT_EQ(hintOf(MatchGridColumn::Address), model.index(0, MatchGridColumn::Address).data().toString());
    // A text that fits has no hint.
    grid->setColumnWidth(MatchGridColumn::Price, grid->fontMetrics().horizontalAdvance(price) + 40);
    ProcessEventsFor(20);
    EXPECT_EQ(hintOf(MatchGridColumn::Price), QString());
}

TEST_F(MatchWindowTest, AnAgentsOwnCounterpartShowsItsClientWhateverTheListsShow) {
    // The contact note as the lists get it, through their own procedure, for kFlat1 seen by
    // kIvanov.
    const QString listNote = QStringLiteral("SELECT CONTACT_NAME FROM GET_OBJECT_CONTACT_NOTE(3, %1, %2, %2, 0, '')")
                                 .arg(kFlat1)
                                 .arg(kIvanov);
    // Under the demo agency's settings the lists' procedure gives no name.
    ASSERT_EQ(scalar(listNote), QString());

    // Opened straight on "Мои" through the source argument.
    QPointer<TfmViewAutoMatchObjects> w = open(DC_FLAT_DEMAND, kDemand1, msMine);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->Controller()->CurrentSource(), msMine);
    const TAutoMatchObjectModel& model = w->Controller()->Viewer().Model();
    const int row = int(gridIds(w).indexOf(kFlat1));
    ASSERT_GE(row, 0);
    auto cell = [&](int column) { return model.index(row, column).data().toString(); };
    EXPECT_TRUE(cell(MatchGridColumn::Contact).startsWith(QStringLiteral("Гусев П.И., "))) << cell(22).toStdString();
    EXPECT_EQ(cell(29), QStringLiteral("Гусев П.И."));
    const QString phones = cell(30) + QStringLiteral(" | ") + cell(31);
    EXPECT_TRUE(phones.contains(QStringLiteral("503-33-33")) && phones.contains(QStringLiteral("20-11-22")))
        << phones.toStdString();
    // Clicking the row fills the side panel: two phones, and contact text that starts with the
    // client's name.
    clickRow(w, kFlat1);
    EXPECT_EQ(w->lbContactPhones->count(), 2);
    EXPECT_TRUE(w->mmContactInfo->toPlainText().startsWith(QStringLiteral("Гусев П.И.")));

    // Turning the agency setting on makes the lists' procedure show the name, and turning it off
    // hides it again; the window showed the name either way.
    sql(QStringLiteral("INSERT INTO CONFIG_AGENCY (AGENCY_ID, SECTION, PARAM, VAL) VALUES (1, 'SECURITY', "
                       "'SHOW_OBJECT_CONTACT', 'True')"));
    EXPECT_EQ(scalar(listNote), QStringLiteral("Гусев П.И."));
    // Updates every SECURITY row of the agency settings, which here is only the row just inserted.
    sql(QStringLiteral("UPDATE CONFIG_AGENCY SET VAL='False' WHERE SECTION='SECURITY'"));
    EXPECT_EQ(scalar(listNote), QString());
    EXPECT_EQ(errorLog(), QString());
}

// Another agent's counterpart names the agent, with the agency in front for another agency
// and the phone its show level chooses; a double click on a row opens the counterpart's edit
// window, except in the columns of the match's own state.
TEST_F(MatchWindowTest, OthersCounterpartsShowTheirAgentAndADoubleClickOpensTheRecord) {
    const qint64 colleagues = 1020000903, partners = 1020000904;
    flatLike1(colleagues, 16);
    flatLike1(partners, 18);
    // The colleague is another agent of the same agency; the partner belongs to agency 2.
    sql(QStringLiteral("UPDATE FLAT SET AGENT_ID=103, FILIAL_ID=11 WHERE ID=%1").arg(colleagues));
    sql(QStringLiteral("UPDATE FLAT SET AGENCY_ID=2, AGENT_ID=201, FILIAL_ID=0 WHERE ID=%1").arg(partners));
    // The agent's own work phone differs from the agency's phone, so the expected text shows which
    // of the two the show level chose.
    sql(QStringLiteral("UPDATE DBUSER SET TEL_WORK='+7 (3852) 55-66-78' WHERE ID=201"));
    for (qint64 id : {colleagues, partners})
        storeMatch(DC_FLAT_DEMAND, kDemand1, DC_FLAT, id, 1772, 0);
    // Each case sets HIDE_AGENT and TIPCONT of agency 2 and reloads the books, because the contact
    // text reads the agency from them; the colleague's text does not depend on agency 2.
    const struct {
        const char* name;
        const char* agencySetting; // HIDE_AGENT, TIPCONT of "Квартал"
        qint64 id;
        QString text;
    } cases[] = {
        {"a colleague", "1, 0", colleagues, QStringLiteral("Петрова О.И., +7 (3852) 20-30-43")},
        {"an agency that hides its agents", "1, 0", partners, QStringLiteral("Квартал, +7 (3852) 55-66-77")},
        {"an agency that shows the agent's phone", "0, 3", partners,
         QStringLiteral("Квартал, Кузнецов Д.О., +7 (3852) 55-66-78")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Splits "1, 0" into the two values that go into the UPDATE.
        const QStringList setting = QString::fromLatin1(c.agencySetting).split(QStringLiteral(", "));
        sql(QStringLiteral("UPDATE AGENCY SET HIDE_AGENT=%1, TIPCONT=%2 WHERE ID=2").arg(setting[0], setting[1]));
        ASSERT_TRUE(dm.ReloadReferences());
        QPointer<TfmViewAutoMatchObjects> w = open(DC_FLAT_DEMAND, kDemand1);
        ASSERT_TRUE(w);
        const int row = int(gridIds(w).indexOf(c.id));
        ASSERT_GE(row, 0);
        EXPECT_EQ(w->Controller()->Viewer().Model().index(row, MatchGridColumn::Contact).data().toString(), c.text);
        w->close();
        // The closed window is deleted before the next open; otherwise OpenAutoMatch would return
        // the window already open, as the last test shows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QPointer<TfmViewAutoMatchObjects> w = open(DC_FLAT_DEMAND, kDemand1);
    ASSERT_TRUE(w);
    const TAutoMatchObjectModel& model = w->Controller()->Viewer().Model();
    const int row = int(gridIds(w).indexOf(colleagues));
    QTreeView* grid = w->gdMatchObjects;
    // A single click selects the row before the double click, as a user's double click would.
    auto doubleClick = [&](int column) {
        const QModelIndex index = model.index(row, column);
        grid->scrollTo(index);
        const QPoint at = grid->visualRect(index).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        ProcessEventsFor(20);
    };
    opened.clear();
    doubleClick(MatchGridColumn::Address);
    EXPECT_EQ(opened, QStringList{QStringLiteral("edit 3/%1").arg(colleagues)});
    // The edit window goes, or opening it again would not reach the factory.
    for (TDVForm* form : QList<TDVForm*>(manager->Forms()))
        if (form != w)
            form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    opened.clear();
    // The result column belongs to the match's own state, so a double click there opens nothing.
    doubleClick(MatchGridColumn::Result);
    EXPECT_TRUE(opened.isEmpty()) << opened.join(u' ').toStdString();
}

// From a card, or without the edit right: the window lets the user look and call, not write.
TEST_F(MatchWindowTest, AReadOnlyWindowWritesNothing) {
    switchOn(DC_FLAT, kFlat1);
    // The switched-on offer and its one stored row give the read-only window something it could
    // change.
    storeMatch(DC_FLAT, kFlat1, DC_FLAT_DEMAND, kDemand1, 1772, 0);
    QList<qint64> commented;
    TMainServices services;
    // Records each call to show comments as class and id.
    services.ShowObjectComments = [&](QWidget*, int dc, qint64 id) { commented << dc << id; };
    SetMainServices(services);
    const QString editedBefore = scalar(QStringLiteral("SELECT EDIT_DT FROM FLAT WHERE ID=%1").arg(kFlat1));

    const struct {
        const char* name;
        bool fromCard, allowEdit;
    } cases[] = {{"from the card", true, true}, {"without the edit right", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the second case ObjectAllowEdit returns false.
        allowEdit = c.allowEdit;
        opened.clear();
        QPointer<TfmViewAutoMatchObjects> w = open(DC_FLAT, kFlat1, 0, c.fromCard);
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->ReadOnly());
        // The help context differs by opener: 222 from a card, 221 otherwise.
        EXPECT_EQ(w->property("HelpContext").toInt(), c.fromCard ? 222 : 221);
        EXPECT_FALSE(w->acUpdate->isVisible());
        EXPECT_FALSE(w->acSwitchOff->isVisible());
        EXPECT_TRUE(w->acComments->isVisible());
        EXPECT_TRUE(w->Editor()->ReadOnly);
        ASSERT_EQ(gridIds(w), (QList<qint64>{kDemand1}));
        EXPECT_FALSE(w->Controller()->Viewer().Editable);
        // The same two clicks that opened a combo box in the first test; here no editor appears.
        clickRow(w, kDemand1, MatchGridColumn::Status);
        clickRow(w, kDemand1, MatchGridColumn::Status);
        EXPECT_EQ(w->gdMatchObjects->indexWidget(w->gdMatchObjects->currentIndex()), nullptr) << "no editor";
        // Whatever changes a row is refused.
        TAutoMatchObject* row = w->Controller()->Viewer().CurrentRow();
        ASSERT_NE(row, nullptr);
        // The row is changed directly, skipping the grid; the controller refuses it, so nothing is
        // marked as changed.
        row->SetResult(1770);
        w->Controller()->RowChanged(row);
        EXPECT_FALSE(w->Controller()->Changed());

        w->acComments->trigger();
        EXPECT_EQ(commented, (QList<qint64>{DC_FLAT, kFlat1}));
        commented.clear();
        // Back to where the window came from: the card, or (without the right) the card too.
        w->acReturn->trigger();
        ProcessEventsFor(10);
        EXPECT_FALSE(w);
        EXPECT_EQ(opened, (QStringList{QStringLiteral("card 3/%1").arg(kFlat1)}));
        // The card opened by acReturn is closed before the next case.
        for (TDVForm* form : manager->Forms())
            form->close();
        ProcessEventsFor(10);
    }
    // After both cases the stored row keeps its status and result, and the flat's EDIT_DT did not
    // change on close, unlike the demand's in the first test.
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATUS_ID || '/' || RESULT_ID FROM AUTO_MATCH_OBJECT WHERE OBJECT_ID=%1")
                         .arg(kFlat1)),
              QStringLiteral("1772/0"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT EDIT_DT FROM FLAT WHERE ID=%1").arg(kFlat1)), editedBefore);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

// An offer's own toolbar: "Проверить совпадения" only where the run matches it, and
// "Отключить автопоиск", which leaves the window open when it cannot store.
TEST_F(MatchWindowTest, AnOffersRunAndSwitchOff) {
    flatLike1(1020000901, 12);
    switchOn(DC_FLAT, kFlat1);
    switchOn(DC_FLAT, 1020000901);
    // The exception and the trigger make switching off kFlat1 fail in the database, while
    // 1020000901 can still be switched off.
    sql(QStringLiteral("CREATE EXCEPTION E_TEST_NO_SWITCH 'no switch'"));
    sql(QStringLiteral("CREATE TRIGGER T_TEST_NO_SWITCH FOR AUTO_MATCH_SWITCH BEFORE UPDATE AS BEGIN IF "
                       "(NEW.OBJECT_ID = %1 AND NEW.SWITCH_ON = 0) THEN EXCEPTION E_TEST_NO_SWITCH; END")
            .arg(kFlat1));
    QList<qint64> runs;
    bool runSucceeds = true;
    // Starts from the current core services and replaces only RunAutoMatch; runSucceeds decides
    // what the run reports.
    TCoreServices core = CoreServices();
    core.RunAutoMatch = [&](QWidget*, int dc, qint64 id) {
        runs << dc << id;
        return runSucceeds;
    };
    SetCoreServices(core);

    // The agency's head may edit his agent's offer, but the run matches its agent's records only.
    login(kAdmin);
    QPointer<TfmViewAutoMatchObjects> w = open(DC_FLAT, kFlat1);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->acUpdate->isVisible());
    EXPECT_TRUE(w->acSwitchOff->isVisible());
    w->close();
    ProcessEventsFor(10);

    login(kIvanov);
    w = open(DC_FLAT, kFlat1);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->acReturn->text(), QStringLiteral("Назад в объект"));
    EXPECT_TRUE(w->acUpdate->isVisible());
    // The run gets the class and the id and shows no message; when it reports failure, exactly one
    // box follows.
    w->acUpdate->trigger();
    EXPECT_EQ(runs, (QList<qint64>{DC_FLAT, kFlat1}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    runSucceeds = false;
    w->acUpdate->trigger();
    EXPECT_EQ(boxes.size(), 1);
    boxes.clear();

    // When the switch-off fails, the window stays open, one box is shown, no edit window opens and
    // SWITCH_ON stays 1.
    w->acSwitchOff->trigger();
    ProcessEventsFor(10);
    ASSERT_TRUE(w) << "a failed switch-off keeps the window";
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT SWITCH_ON FROM AUTO_MATCH_SWITCH WHERE OBJECT_ID=%1").arg(kFlat1)),
              QStringLiteral("1"));
    w->close();
    ProcessEventsFor(10);

    w = open(DC_FLAT, 1020000901);
    ASSERT_TRUE(w);
    // When it succeeds, the window closes, the record's edit window opens and SWITCH_ON becomes 0.
    w->acSwitchOff->trigger();
    ProcessEventsFor(10);
    EXPECT_FALSE(w);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("edit 3/1020000901")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT SWITCH_ON FROM AUTO_MATCH_SWITCH WHERE OBJECT_ID=1020000901")),
              QStringLiteral("0"));
}

// Opened on "Спам" from the count grid; the export gets the grid as shown; a count that fails
// on a tab change leaves the grid empty.
TEST_F(MatchWindowTest, OpenedOnATabExportedAndACountFailing) {
    // The stored row with this status and result is the only one the Spam tab shows.
    storeMatch(DC_FLAT_DEMAND, kDemand1, DC_FLAT, 1030000110, 0, 1742);
    QStringList exported;
    TMainServices services;
    // Records the headers of the visible columns and then the row count and the two flags. An
    // assertion in this void lambda returns only from the lambda.
    services.ExportItemView = [&](QWidget*, QAbstractItemView* grid, bool selectedOnly, bool topAligned) {
        const auto* view = qobject_cast<QTreeView*>(grid);
        ASSERT_NE(view, nullptr);
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (!view->header()->isSectionHidden(c))
                exported << grid->model()->headerData(c, Qt::Horizontal).toString();
        exported << QStringLiteral("rows %1 selected only %2 top %3")
                        .arg(grid->model()->rowCount())
                        .arg(selectedOnly)
                        .arg(topAligned);
    };
    SetMainServices(services);

    QPointer<TfmViewAutoMatchObjects> w = open(DC_FLAT_DEMAND, kDemand1, msSpam);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Controller()->CurrentSource(), msSpam);
    EXPECT_EQ(w->Controller()->Viewer().MatchSource(), msSpam);
    EXPECT_EQ(gridIds(w), (QList<qint64>{1030000110}));

    ASSERT_TRUE(w->acExcel->isVisible());
    w->acExcel->trigger();
    // Hidden columns are left out; the whole grid is exported (selected only is 0) with top
    // alignment 1.
    EXPECT_EQ(exported, (QStringList{"Число комнат", "Район", "Адрес", "Площадь", "Этаж", "Материал дома", "Цена",
                                     "Статус", "Результат", "Комментарий", "Агентство", "Имя", "Телефон 1",
                                     "Телефон 2", "Эл.почта", "rows 1 selected only 0 top 1"}));

    // Asked again from the count grid, the open window turns to the tab asked for.
    EXPECT_EQ(manager->OpenAutoMatch(&main, DC_FLAT_DEMAND, kDemand1, msMine), w.data());
    ProcessEventsFor(20);
    EXPECT_EQ(w->Controller()->CurrentSource(), msMine);
    EXPECT_EQ(gridIds(w), (QList<qint64>{kFlat1}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();

    // Detaching makes the count on the next tab change fail: the grid is empty, one box is shown
    // and the error is logged.
    dm.Database.detach();
    selectTab(w, msInWork);
    EXPECT_EQ(w->Controller()->Viewer().Model().rowCount(), 0);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_NE(errorLog(), QString());
    // Attached again even if a check above failed, since selectTab's assertions return only from
    // the helper, leaving the database usable for TearDown.
    dm.Database.attach(tdb.params());
}

} // namespace
