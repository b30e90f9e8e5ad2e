/*
 * Tests TFormManager, which keeps the application's windows over a main widget and gets each
 * window from the factories installed with SetFormFactories. Here the factories make small fake
 * windows and record every request in created. Further hooks answer rights questions from flags
 * and log card views into views, or throw on demand. The tests check the reuse of open windows,
 * placement near the opener and on the screen, closing in bulk and at the manager's end, the
 * comments action, and a notice that opens a record. A second fixture checks window sizes stored
 * per user in DBUSER_CONFIG.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/CoreServices.h"
#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/ui/ControlUtils.h"
#include "core/ui/FormManager.h"
#include "core/ui/MessageDialog.h"
#include "platform/Win1251.h"

#include "firebird/Query.h"
#include "firebird/RowWriter.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace {

// A window of another subsystem as the manager sees it: it may refuse to close and run
// something from its close handler.
template <class Base> class Fake : public Base {
public:
    // Small, so that a window placed by another fits the offscreen screen.
    template <class... Args> explicit Fake(Args&&... args) : Base(std::forward<Args>(args)...) {
        this->resize(200, 150);
    }
    // When true, closeEvent rejects the close, so the window stays open and stays in the manager's
    // list.
    bool refuse = false;
    // Runs at the start of every close attempt, before the refusal is applied, so a test can call
    // back into the manager in the middle of a close.
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* e) override {
        if (onClose)
            onClose();
        e->setAccepted(!refuse);
    }
};

// Records refresh requests instead of loading data: each Refresh as a (sub-class, force) pair,
// each single-object refresh id, and a count of filter panel updates.
class FakeView : public Fake<TViewFormBase> {
public:
    FakeView(TFormManager& m, QWidget* owner, DataClass dc) : Fake(&m, dc, owner) {}
    void Refresh(int subClass, bool force) override { refreshes << QPair<int, bool>(subClass, force); }
    void RefreshObject(qint64 id) override { refreshedIds << id; }
    void UpdateInViewFilterPanel() override { ++panelUpdates; }
    QList<QPair<int, bool>> refreshes;
    QList<qint64> refreshedIds;
    int panelUpdates = 0;
};

// An editor whose ObjectId is the id it was built with. onDestroy lets a test run code inside the
// destructor.
class FakeEdit : public Fake<TEditFormBase> {
public:
    FakeEdit(TFormManager& m, DataClass dc, qint64 id) : Fake(&m, dc, nullptr), id(id) {}
    ~FakeEdit() override {
        if (onDestroy)
            onDestroy();
    }
    qint64 ObjectId() const override { return id; }
    qint64 id;
    // Runs from the destructor, as an editor's release of a taken-over record does.
    std::function<void()> onDestroy;
};

// A card whose GetObjectId is the id it was built with; it records nothing else.
class FakeCard : public Fake<TCardFormBase> {
public:
    FakeCard(TFormManager& m, DataClass dc, qint64 id) : Fake(&m, dc, nullptr), id(id) {}
    qint64 GetObjectId() const override { return id; }
    qint64 id;
};

// Appends each tab passed to ShowSource, so a test can see which tab a new match window was asked
// to show.
class FakeMatch : public Fake<TAutoMatchFormBase> {
public:
    FakeMatch(TFormManager& m, DataClass dc, qint64 id) : Fake(&m, dc, nullptr), id(id) {}
    qint64 ObjectId() const override { return id; }
    void ShowSource(int tab) override { sources << tab; }
    qint64 id;
    QList<int> sources;
};

// Built with data class 0. It keeps the address and agency it was made for and appends each flat
// that SelectFlat is given.
class FakeScheme : public Fake<TBuildingSchemeFormBase> {
public:
    FakeScheme(TFormManager& m, const TBuildingAddress& a, int agency)
        : Fake(&m, 0, nullptr), address(a), agency(agency) {}
    TBuildingAddress Address() const override { return address; }
    int AgencyId() const override { return agency; }
    void SelectFlat(int flat) override { flats << flat; }
    TBuildingAddress address;
    int agency;
    QList<int> flats;
};

// Delivers pending deferred deletions for all objects at once. Windows removed with deleteLater
// are destroyed only here, so guards pointing at them turn null only after this call.
void processDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The manager over a data module on a fresh database, with fake factories that record what
// they were asked; windows may be made for every data class.
class WindowManagerTest : public ::testing::Test {
protected:
    // The log folder is set first so that anything logged lands in logDir. The current user is
    // then reset and given id 12, agency 5 and filial 6, which the hooks below receive. For
    // example, a view of record 42 of class 3 is logged as "3/42 by 5/6/12 interface 1".
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        CurrentUser() = TCurrentUser();
        CurrentUser().Id = 12;
        CurrentUser().AgencyId = 5;
        CurrentUser().FilialId = 6;
        TFormFactories f;
        // Data class 12 gets no view, so a test can ask for a list view that cannot be made.
        f.CreateView = [this](TFormManager& m, QWidget* owner, DataClass dc) -> TViewFormBase* {
            created << QStringLiteral("view %1").arg(dc);
            return dc == 12 ? nullptr : new FakeView(m, owner, dc);
        };
        // Records each request as "edit dc/id take-over flag source srcDc/srcId". The bool formats
        // as 0 or 1, so a plain open of record 42 in class 3 reads "edit 3/42 take-over 0 source
        // 0/0".
        f.CreateEditForm = [this](TFormManager& m, DataClass dc, bool takeOver, DataClass srcDc, qint64 srcId,
                                  qint64 id) -> TEditFormBase* {
            created << QStringLiteral("edit %1/%2 take-over %3 source %4/%5")
                           .arg(dc)
                           .arg(id)
                           .arg(takeOver)
                           .arg(srcDc)
                           .arg(srcId);
            auto* edit = new FakeEdit(m, dc, id);
            // editSize applies only once a test sets it; otherwise editors keep the fake's
            // 200×150.
            if (editSize.isValid())
                edit->resize(editSize);
            return edit;
        };
        f.CreateCardForm = [this](TFormManager& m, DataClass dc, qint64 id) -> TCardFormBase* {
            created << QStringLiteral("card %1/%2").arg(dc).arg(id);
            return new FakeCard(m, dc, id);
        };
        f.CreateAutoMatch = [this](TFormManager& m, DataClass dc, bool fromCard,
                                   qint64 id) -> TAutoMatchFormBase* {
            created << QStringLiteral("match %1/%2 from card %3").arg(dc).arg(id).arg(fromCard);
            return new FakeMatch(m, dc, id);
        };
        f.CreateBuildingScheme = [this](TFormManager& m, const TBuildingAddress& a, int agency,
                                        int flat) -> TBuildingSchemeFormBase* {
            created << QStringLiteral("scheme %1 flat %2").arg(a.STREET_NAME).arg(flat);
            return new FakeScheme(m, a, agency);
        };
        // Checks that rights are asked for the current user, 12, and answers with allowEdit.
        f.ObjectAllowEdit = [this](fb::Transaction&, DataClass, int user, qint64) {
            EXPECT_EQ(user, 12);
            return allowEdit;
        };
        f.ObjectAllowChangeRight = [this](fb::Transaction&, DataClass, int, qint64) {
            return allowChangeRight;
        };
        // Throws when failRecordView is set, so a test can see that a failed record does not stop
        // the card. Otherwise it appends a line whose agency, filial and user come from the
        // current user.
        f.RecordObjectView = [this](fb::Transaction&, DataClass dc, int agency, qint64 id, int filial,
                                    int user, int viewInterface) {
            if (failRecordView)
                throw EInvalidOperation(QStringLiteral("no view"));
            views << QStringLiteral("%1/%2 by %3/%4/%5 interface %6")
                         .arg(dc)
                         .arg(id)
                         .arg(agency)
                         .arg(filial)
                         .arg(user)
                         .arg(viewInterface);
        };
        SetFormFactories(f);
        // main is the manager's main widget. Views shown without a panel become its children, as
        // ListViewsReplaceEachOther checks.
        main.resize(800, 600);
        main.move(100, 100);
        manager = std::make_unique<TFormManager>(&main, nullptr, nullptr, nullptr, nullptr);
    }
    // The manager goes first, so its windows are freed while the log folder and current user are
    // still set. processDeletes then frees whatever was left for deferred deletion.
    void TearDown() override {
        manager.reset();
        processDeletes();
        SetErrorLogFolder(QString());
        CurrentUser() = TCurrentUser();
    }
    // Same reading as the web log test: the whole file decoded from Win1251, or an empty string
    // when it cannot be opened.
    QString errorLog() {
        QFile f(ErrorLogFileName());
        return f.open(QIODevice::ReadOnly) ? Win1251::decode(f.readAll()) : QString();
    }

    QTemporaryDir logDir;
    dvtest::TempDatabase tdb;
    TDM dm;
    QWidget main;
    // Held by pointer so that a test can destroy the manager early and check what happens to its
    // windows.
    std::unique_ptr<TFormManager> manager;
    QStringList created;
    QStringList views;
    // Answers of the rights hooks. The tests flip them to steer OpenEditForm between an editor and
    // a card.
    bool allowEdit = true;
    bool allowChangeRight = false;
    bool failRecordView = false;
    // The size of the edit windows made from now on, when set.
    QSize editSize;
    TScopedFormFactories scopedFormFactories;
};

TEST_F(WindowManagerTest, OneEditWindowPerRecordBroughtToFront) {
    TEditFormBase* flat = manager->OpenEditForm(nullptr, 3, 42, false);
    ASSERT_NE(flat, nullptr);
    TEditFormBase* other = manager->OpenEditForm(nullptr, 3, 43, false);
    // Minimized, so finding the editor again must also restore and show it.
    flat->showMinimized();
    EXPECT_EQ(manager->OpenEditForm(nullptr, 3, 42, false), flat);
    EXPECT_TRUE(flat->isVisible());
    EXPECT_FALSE(flat->isMinimized());
    // The same id in another data class is another record.
    TEditFormBase* house = manager->OpenEditForm(nullptr, 5, 42, false);
    EXPECT_NE(house, flat);
    EXPECT_NE(house, other);
    EXPECT_EQ(created, (QStringList{"edit 3/42 take-over 0 source 0/0", "edit 3/43 take-over 0 source 0/0",
                                    "edit 5/42 take-over 0 source 0/0"}));

    // A new edit window is never a found one, not even of a new record that is open.
    TEditFormBase* blank = manager->OpenNewEditForm(nullptr, 3, 0, 0);
    // The 42 reaches the factory as the source id while the new record's id stays 0. The result is
    // a fresh window, not the open editor of record 42.
    TEditFormBase* clone = manager->OpenNewEditForm(nullptr, 3, 42, 0);
    ASSERT_NE(blank, nullptr);
    EXPECT_NE(clone, blank);
    EXPECT_EQ(created.mid(3),
              (QStringList{"edit 3/0 take-over 0 source 0/0", "edit 3/0 take-over 0 source 0/42"}));
    // Forms lists the windows in the order they were opened.
    EXPECT_EQ(manager->Forms(), (QList<TDVForm*>{flat, other, house, blank, clone}));
}

TEST_F(WindowManagerTest, WithoutTheEditRightTheCardOpens) {
    allowEdit = false;
    // Without the edit right, OpenEditForm returns null and opens the card in its place, which
    // also records a view.
    EXPECT_EQ(manager->OpenEditForm(&main, 3, 42, false), nullptr);
    EXPECT_EQ(created, QStringList{"card 3/42"});
    // With take-over, still the card when the rights may not be taken.
    EXPECT_EQ(manager->OpenEditForm(&main, 3, 42, true), nullptr);
    // The card already open is reused, so created keeps one entry while views gains a second.
    EXPECT_EQ(created, QStringList{"card 3/42"});
    EXPECT_EQ(views, (QStringList{"3/42 by 5/6/12 interface 1", "3/42 by 5/6/12 interface 1"}));
    allowChangeRight = true;
    // Take-over with the right to change rights opens the editor and passes take-over 1 to the
    // factory.
    EXPECT_NE(manager->OpenEditForm(&main, 3, 42, true), nullptr);
    EXPECT_EQ(created.last(), QStringLiteral("edit 3/42 take-over 1 source 0/0"));
    // A new record has no rights to ask about.
    allowEdit = allowChangeRight = false;
    // Id 0 opens an editor even with both rights refused.
    EXPECT_NE(manager->OpenEditForm(&main, 3, 0, false), nullptr);
}

TEST_F(WindowManagerTest, CardsAndTheirViews) {
    TCardFormBase* card = manager->OpenCard(nullptr, 3, 42);
    ASSERT_NE(card, nullptr);
    // A card and an editor of the same record are separate windows.
    EXPECT_NE(static_cast<TDVForm*>(card), manager->OpenEditForm(nullptr, 3, 42, false));
    EXPECT_EQ(manager->OpenCard(nullptr, 3, 42), card);
    TAutoMatchFormBase* match = manager->OpenAutoMatch(card, 3, 42, 1);
    manager->OpenCard(match, 3, 42);
    // Opening the card again also recorded a view, so three lines are expected: two with interface
    // 1, then one with interface 2 for the card opened from the match window.
    EXPECT_EQ(views, (QStringList{"3/42 by 5/6/12 interface 1", "3/42 by 5/6/12 interface 1",
                                  "3/42 by 5/6/12 interface 2"}));
    // A failed record of the view is logged and the card still shows.
    failRecordView = true;
    EXPECT_EQ(manager->OpenCard(nullptr, 3, 42), card);
    // The logged text is the manager's own message; the card is still returned.
    EXPECT_TRUE(errorLog().contains(QStringLiteral("Ошибка при фиксировании показа карточки объекта.")));
}

TEST_F(WindowManagerTest, NewWindowsArePlacedByTheirOpener) {
    auto* card = manager->OpenCard(nullptr, 3, 42);
    card->move(300, 200);
    card->resize(300, 200);
    // A match window opened from a card takes the card's place and size and knows its opener.
    auto* match = static_cast<FakeMatch*>(manager->OpenAutoMatch(card, 3, 42, 2));
    EXPECT_EQ(match->pos(), card->pos());
    EXPECT_EQ(match->size(), card->size());
    EXPECT_EQ(match->sources, QList<int>{2});
    EXPECT_EQ(created.last(), QStringLiteral("match 3/42 from card 1"));
    manager->OpenAutoMatch(nullptr, 5, 7, 0);
    EXPECT_EQ(created.last(), QStringLiteral("match 5/7 from card 1"));
    manager->OpenAutoMatch(&main, 5, 8, 0);
    EXPECT_EQ(created.last(), QStringLiteral("match 5/8 from card 0"));

    match->move(350, 250);
    match->resize(320, 220);
    // An editor of the record the match window shows takes that window's place and size. An editor
    // of another record cascades 20 pixels right and down from its opener.
    TEditFormBase* sameRecord = manager->OpenEditForm(match, 3, 42, false);
    EXPECT_EQ(sameRecord->pos(), match->pos());
    EXPECT_EQ(sameRecord->size(), match->size());
    TEditFormBase* otherRecord = manager->OpenEditForm(match, 3, 43, false);
    EXPECT_EQ(otherRecord->pos(), match->pos() + QPoint(20, 20));
    // The same 20-pixel cascade applies when the opener is a card.
    EXPECT_EQ(manager->OpenEditForm(card, 5, 1, false)->pos(), card->pos() + QPoint(20, 20));
    // A found window stays where it is.
    sameRecord->move(10, 10);
    EXPECT_EQ(manager->OpenEditForm(card, 3, 42, false)->pos(), QPoint(10, 10));
}

TEST_F(WindowManagerTest, BuildingSchemesByAddressAndAgency) {
    TBuildingAddress a;
    a.REGION_ID = 1;
    a.CITY_ID = 2;
    a.STREET_NAME = QStringLiteral("Садовая");
    a.BUILDING_NUM = 5;
    a.CORPUS = QStringLiteral("а");
    auto* scheme = static_cast<FakeScheme*>(manager->OpenBuildingScheme(nullptr, a, 12, 1));
    ASSERT_NE(scheme, nullptr);
    TBuildingAddress same = a;
    // A street name and corpus that differ only in case still name the same building.
    same.STREET_NAME = QStringLiteral("САДОВАЯ");
    same.CORPUS = QStringLiteral("А");
    scheme->move(50, 60);
    // Found again, the scheme is asked to select flat 14 and is moved next to the new opener,
    // main, instead of staying at 50,60. The flat plays no part in finding it.
    EXPECT_EQ(manager->OpenBuildingScheme(&main, same, 14, 1), scheme);
    EXPECT_EQ(scheme->flats, QList<int>{14});
    // A found scheme is placed near its opener too.
    EXPECT_EQ(scheme->pos(), main.pos() + QPoint(20, 20));
    // Agency 2 instead of 1 gives a new scheme for the same address, so two schemes were created.
    EXPECT_NE(manager->OpenBuildingScheme(nullptr, a, 1, 2), scheme);
    EXPECT_EQ(created.size(), 2);
}

// A window the manager places where it would cross the screen's edge is moved onto the screen
// whole, frame and title bar included, and only as far as needed; one larger than the screen
// starts at its left and top ends. A window the user put partly off the screen and that is only
// brought up again stays where it is.
TEST_F(WindowManagerTest, PlacedWindowsAreMovedWholeOntoTheScreen) {
    const QRect area = main.screen()->availableGeometry();
    auto* card = manager->OpenCard(nullptr, 3, 42);
    // Frame margins are taken from a real window so that the cases can work with outer frame
    // sizes. Both the opener's position and the editor's pos are frame corners.
    const QMargins frame = WindowFrameMargins(card);
    const QSize small(200, 150);
    const QSize outer = small.grownBy(frame);
    struct Case {
        const char* what;
        QPoint opener; // frame corners
        QSize size;
        QPoint expected;
    };
    // Worked case, past the right edge: the opener's frame starts at area.right() - outer.width(),
    // and the 20-pixel cascade would push the editor off the screen. It is pulled back to
    // area.right() - outer.width() + 1, where the frame's right pixel, x + outer.width() - 1,
    // equals area.right(). The y coordinate keeps the cascade's 120.
    const Case cases[] = {
        {"fits at the cascade's place", {100, 100}, small, {120, 120}},
        {"past the right edge",
         {area.right() - outer.width(), 100},
         small,
         {area.right() - outer.width() + 1, 120}},
        {"past the bottom edge", {100, area.bottom() - 30}, small, {120, area.bottom() - outer.height() + 1}},
        {"wider and taller than the screen", {100, 100}, area.size() + QSize(50, 50), area.topLeft()},
    };
    // Each case asks for a new record id, so no case finds an editor left from an earlier one.
    qint64 id = 100;
    for (const Case& c : cases) {
        card->move(c.opener);
        editSize = c.size;
        TEditFormBase* editor = manager->OpenEditForm(card, 3, ++id, false);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->pos(), c.expected) << c.what;
        EXPECT_EQ(editor->size(), c.size) << c.what;
    }
    // Asked for again, the last one, which the user has dragged partly off the screen, stays.
    TEditFormBase* editor = manager->OpenEditForm(card, 3, id, false);
    editor->move(area.right() - 100, 50);
    EXPECT_EQ(manager->OpenEditForm(card, 3, id, false), editor);
    EXPECT_EQ(editor->pos(), QPoint(area.right() - 100, 50));
}

TEST(SameBuildingAddress, ComparesIdsOrNames) {
    TBuildingAddress base;
    base.REGION_ID = 1;
    base.SUBREGION_ID = 2;
    base.CITY_ID = 3;
    base.LOCATION_ID = 4;
    base.STREET_ID = 5;
    base.BUILDING_NUM = 10;
    base.CORPUS = QStringLiteral("б");
    struct Case {
        const char* name;
        std::function<void(TBuildingAddress&)> change;
        bool same;
    };
    // The cases expect ids to decide wherever both sides have them. A name beside an id is
    // ignored, while an id against a name alone does not match.
    const Case cases[] = {
        {"identical", [](TBuildingAddress&) {}, true},
        {"corpus case", [](TBuildingAddress& a) { a.CORPUS = QStringLiteral("Б"); }, true},
        {"names beside ids do not count",
         [](TBuildingAddress& a) { a.STREET_NAME = QStringLiteral("другая"); }, true},
        {"region", [](TBuildingAddress& a) { a.REGION_ID = 9; }, false},
        {"sub-region", [](TBuildingAddress& a) { a.SUBREGION_ID = 9; }, false},
        {"city", [](TBuildingAddress& a) { a.CITY_ID = 9; }, false},
        {"location", [](TBuildingAddress& a) { a.LOCATION_ID = 9; }, false},
        {"street", [](TBuildingAddress& a) { a.STREET_ID = 9; }, false},
        {"number", [](TBuildingAddress& a) { a.BUILDING_NUM = 11; }, false},
        {"corpus", [](TBuildingAddress& a) { a.CORPUS = QStringLiteral("в"); }, false},
        {"street id against a street known by name",
         [](TBuildingAddress& a) {
             // Street id 0 with a name in its place, against the base's street id 5.
             a.STREET_ID = 0;
             a.STREET_NAME = QStringLiteral("Лесная");
         },
         false},
        {"city against a named locality",
         [](TBuildingAddress& a) {
             // City and locality ids are both cleared and a locality is named instead.
             a.CITY_ID = 0;
             a.LOCATION_ID = 0;
             a.LOCATION_NAME = QStringLiteral("Заречье");
         },
         false},
    };
    for (const Case& c : cases) {
        TBuildingAddress other = base;
        c.change(other);
        EXPECT_EQ(SameBuildingAddress(base, other), c.same) << c.name;
    }

    // Without ids the names decide, ignoring case.
    TBuildingAddress named;
    named.LOCATION_NAME = QStringLiteral("Заречье");
    named.STREET_NAME = QStringLiteral("Лесная");
    TBuildingAddress other = named;
    other.LOCATION_NAME = QStringLiteral("ЗАРЕЧЬЕ");
    other.STREET_NAME = QStringLiteral("лесная");
    EXPECT_TRUE(SameBuildingAddress(named, other));
    other.LOCATION_NAME = QStringLiteral("Луговое");
    EXPECT_FALSE(SameBuildingAddress(named, other));
    other = named;
    other.STREET_NAME = QStringLiteral("Полевая");
    EXPECT_FALSE(SameBuildingAddress(named, other));
}

TEST_F(WindowManagerTest, ListViewsReplaceEachOther) {
    QWidget panel;
    // ShowView parents the view in the given panel and passes the sub-class and force flag on as
    // its first refresh, here (2, true).
    auto* flats = static_cast<FakeView*>(manager->ShowView(&panel, 3, 2, true));
    ASSERT_NE(flats, nullptr);
    EXPECT_EQ(flats->parent(), &panel);
    EXPECT_EQ(manager->CurrentView(), flats);
    EXPECT_EQ(flats->refreshes, (QList<QPair<int, bool>>{{2, true}}));
    // For the same data class, the current view is reused and refreshed with the new arguments.
    EXPECT_EQ(manager->ShowView(&panel, 3, 3, false), flats);
    EXPECT_EQ(flats->refreshes.last(), (QPair<int, bool>(3, false)));

    QPointer<FakeView> closedFlats = flats;
    // Another data class replaces the view. The old one is deleted later, and with no panel given
    // the new one is parented to main.
    auto* contacts = static_cast<FakeView*>(manager->ShowView(nullptr, 11, 9, false));
    processDeletes();
    EXPECT_TRUE(closedFlats.isNull());
    EXPECT_EQ(contacts->parent(), &main);
    EXPECT_EQ(manager->CurrentView(), contacts);
    EXPECT_EQ(manager->Forms(), QList<TDVForm*>{contacts});
    EXPECT_EQ(created, (QStringList{"view 3", "view 11"}));

    // Only the current view receives toolbar and refresh calls. RefreshView for class 3, which no
    // longer has a view, reaches nothing.
    manager->RefreshViewToolbar();
    EXPECT_EQ(contacts->panelUpdates, 1);
    manager->RefreshView(11, false, 77);
    manager->RefreshView(3, false, 78);
    EXPECT_EQ(contacts->refreshedIds, QList<qint64>{77});

    // A data class without a list view gives none; the current view still closes.
    EXPECT_EQ(manager->ShowView(nullptr, 12, 0, false), nullptr);
    EXPECT_EQ(manager->CurrentView(), nullptr);
    EXPECT_EQ(manager->FindForm(4, 11, 0), nullptr); // no such kind
}

TEST_F(WindowManagerTest, CloseAllStopsAtAWindowThatRefuses) {
    auto* first = static_cast<FakeEdit*>(manager->OpenEditForm(nullptr, 3, 1, false));
    auto* refusing = static_cast<FakeEdit*>(manager->OpenEditForm(nullptr, 3, 2, false));
    QPointer<TDVForm> last = manager->OpenCard(nullptr, 3, 3);
    manager->ShowView(nullptr, 11, 9, false);
    refusing->refuse = true;
    // CloseAll works from the newest window back. The view and the card close, the refusing editor
    // stops it, and the first editor stays open, so the call answers false.
    EXPECT_FALSE(manager->CloseAll());
    processDeletes();
    EXPECT_TRUE(last.isNull());
    EXPECT_EQ(manager->Forms(), (QList<TDVForm*>{first, refusing}));
    EXPECT_EQ(manager->CurrentView(), nullptr);

    refusing->refuse = false;
    // The backup and the restore reach the same operation through the core's hook.
    EXPECT_TRUE(FormManagerCloseAll());
    EXPECT_TRUE(manager->Forms().isEmpty());
}

TEST_F(WindowManagerTest, CloseAllCalledAgainWhileClosingAnswersFalse) {
    auto* form = static_cast<FakeEdit*>(manager->OpenEditForm(nullptr, 3, 1, false));
    // Hidden at first, so the check inside the handler shows whether the window was made visible
    // by the time it is asked to close.
    form->hide();
    bool inner = true;
    bool shownByInner = false;
    // The handler calls CloseAll again while the outer call is still running. That inner call must
    // answer false, while the outer one completes.
    form->onClose = [&] {
        inner = manager->CloseAll();
        shownByInner = form->isVisible();
    };
    EXPECT_TRUE(manager->CloseAll());
    EXPECT_FALSE(inner);
    EXPECT_TRUE(shownByInner);
    EXPECT_TRUE(manager->Forms().isEmpty());

    // Once done, the manager closes again.
    manager->OpenEditForm(nullptr, 3, 2, false);
    EXPECT_TRUE(manager->CloseAll());
}

TEST_F(WindowManagerTest, ClosedWindowsLeaveTheListAndFreeThemselves) {
    QPointer<TDVForm> form = manager->OpenEditForm(nullptr, 3, 1, false);
    // An accepted close takes the window off the list at once. The object itself is freed only
    // when deferred deletions are processed.
    form->close();
    EXPECT_TRUE(manager->Forms().isEmpty());
    processDeletes();
    EXPECT_TRUE(form.isNull());
    // A refused close keeps the window.
    auto* kept = static_cast<FakeEdit*>(manager->OpenEditForm(nullptr, 3, 2, false));
    kept->refuse = true;
    // A refused close makes close return false and leaves the window listed.
    EXPECT_FALSE(kept->close());
    EXPECT_EQ(manager->Forms(), QList<TDVForm*>{kept});
    // No window outlives the manager: neither one left open nor one closed and not yet freed.
    QPointer<TDVForm> open = kept;
    QPointer<TDVForm> card = manager->OpenCard(nullptr, 3, 3);
    QPointer<TDVForm> closing = manager->OpenEditForm(nullptr, 3, 4, false);
    QPointer<TDVForm> view = manager->ShowView(nullptr, 11, 9, false);
    // Queues a close and delivers only that call, so this window is closed and off the list while
    // its deferred deletion is still pending. Forms then holds kept, the card and the view.
    QMetaObject::invokeMethod(closing.data(), &QWidget::close, Qt::QueuedConnection);
    QCoreApplication::sendPostedEvents(closing.data(), QEvent::MetaCall);
    ASSERT_FALSE(closing.isNull());
    EXPECT_EQ(manager->Forms().size(), 3);
    // Destroying the manager must free all four, including the one only waiting for deletion, with
    // no processDeletes before the checks.
    manager.reset();
    EXPECT_TRUE(open.isNull());
    EXPECT_TRUE(card.isNull());
    EXPECT_TRUE(closing.isNull());
    EXPECT_TRUE(view.isNull());
    // With no manager left, the core hook still answers true.
    EXPECT_TRUE(FormManagerCloseAll());
    processDeletes();
}

// The manager's end frees the windows still there; an editor whose destructor reaches back into
// the manager (as one giving a taken-over record back refreshes its list) never meets a window
// freed before it, whichever way it looks for the manager.
TEST_F(WindowManagerTest, AWindowWhoseDestructorCallsTheManagerMeetsNoFreedWindow) {
    QList<QPointer<TDVForm>> made;
    int reached = 0;
    int freedSeen = 0;
    const auto lookBack = [&](FakeEdit* self) {
        // Looks for the manager both through the static instance and through the window's own
        // OwnerList. A null result is skipped and not counted in reached.
        for (TFormManager* m : {TFormManager::instance(), self->OwnerList()}) {
            if (!m)
                continue;
            ++reached;
            // A freed window's guard is empty: every window the list holds must still have one.
            int freed = 0;
            for (TDVForm* f : m->Forms())
                freed += std::none_of(made.begin(), made.end(), [f](const QPointer<TDVForm>& p) { return p == f; });
            freedSeen += freed;
            // Only when no freed window is listed does it call further into the manager, so those
            // calls never run over a freed window.
            if (freed == 0) {
                m->FindForm(TFormManager::EditKind, 3, 1);
                m->RefreshView(11, true, 1);
            }
        }
    };
    // Older than the editors, so freed before them.
    made << manager->OpenCard(nullptr, 3, 9) << manager->ShowView(nullptr, 11, 9, false);
    for (qint64 id : {1, 2, 3}) {
        auto* editor = static_cast<FakeEdit*>(manager->OpenEditForm(nullptr, 3, id, false));
        // Each editor runs lookBack from its own destructor, with itself as the window to ask.
        editor->onDestroy = [&lookBack, editor] { lookBack(editor); };
        made << editor;
    }
    // One closed and waiting for its deletion.
    made[2]->close();
    // The close took editor 1 off the list, leaving the card, the view and editors 2 and 3.
    ASSERT_EQ(manager->Forms().size(), 4);
    // While the manager runs, an editor freed without a close finds it both ways.
    delete made[3].data();
    // Both lookups found the manager, so the check ran twice and saw every listed window alive.
    EXPECT_EQ(reached, 2);
    EXPECT_EQ(freedSeen, 0);

    reached = 0;
    // Resetting frees the card, the view, editor 3 and the closed editor 1 still awaiting
    // deletion. reached must stay 0, meaning neither lookup yields a manager while this runs.
    manager.reset();
    EXPECT_EQ(freedSeen, 0);
    EXPECT_EQ(reached, 0) << "the manager answers no window while it frees them";
    EXPECT_TRUE(std::all_of(made.begin(), made.end(), [](const QPointer<TDVForm>& p) { return p.isNull(); }));
    processDeletes();
}

TEST_F(WindowManagerTest, CommentsActionFollowsUnreadMessages) {
    // Created as a child of main under the object name that UpdateCommentsAction is expected to
    // act on.
    auto* action = new QAction(&main);
    action->setObjectName(QStringLiteral("acViewObjectComment"));
    action->setEnabled(true);
    CurrentUser().LocalAccess = true;
    manager->UpdateCommentsAction();
    // With no comments stored, the action is turned off even though it started enabled.
    EXPECT_FALSE(action->isEnabled());

    fb::Transaction tr(dm.Database);
    fb::insertRow(tr, QStringLiteral("FLAT"), {{QStringLiteral("ID"), 42}, {QStringLiteral("AGENT_ID"), 12}});
    // An unviewed comment by agent 13 on a record whose agent is the current user, 12, turns the
    // action on.
    fb::insertRow(tr, QStringLiteral("OBJECT_COMMENT"),
                  {{QStringLiteral("ID"), 1},
                   {QStringLiteral("DATA_CLASS"), 3},
                   {QStringLiteral("OBJECT_ID"), 42},
                   {QStringLiteral("AGENT_ID"), 13},
                   {QStringLiteral("VIEWED"), 0}});
    tr.commit();
    manager->UpdateCommentsAction();
    EXPECT_TRUE(action->isEnabled());
    // Without local access the action is off whatever is stored.
    CurrentUser().LocalAccess = false;
    manager->UpdateCommentsAction();
    EXPECT_FALSE(action->isEnabled());
}

TEST_F(WindowManagerTest, RemovedAdvertNoticeShowsTheRecordAndOpensIt) {
    {
        fb::Transaction tr(dm.Database);
        fb::insertRow(tr, QStringLiteral("FLAT"),
                      {{QStringLiteral("ID"), 42}, {QStringLiteral("AGENT_ID"), 12}});
        tr.commit();
    }
    // The notice's label must show the same note text that the data module gives for this record.
    const QString note = dm.GetObjectNote(3, 42);
    TfmDeleteOwnMessage notice(&main, 3, 1, 42);
    notice.show();
    EXPECT_EQ(notice.laObject->text(), note);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // A double click on the label opens the record's editor, as the factory's record shows.
    QApplication::sendEvent(notice.laObject, &twice);
    EXPECT_EQ(created, QStringList{"edit 3/42 take-over 0 source 0/0"});
    notice.close();
}

// --- Window sizes ------------------------------------------------------------------

class SizedForm : public TDVForm {
public:
    // A window with a size key and a designed size of 300×200, the size that stays when nothing
    // usable is stored.
    explicit SizedForm(const QString& key) : TDVForm(nullptr, 3, nullptr) {
        SetWindowSizeKey(key);
        resize(300, 200);
    }
};

// Reads and writes DBUSER_CONFIG directly for user 12. The rows for key TEST are expected in
// section TEST_WINDOW_SIZE, where store writes them and stored reads them.
class WindowSizeTest : public WindowManagerTest {
protected:
    QMap<QString, QString> stored(const QString& section = QStringLiteral("TEST_WINDOW_SIZE")) {
        fb::Transaction tr(dm.Database);
        fb::Query q(
            tr, QStringLiteral("SELECT PARAM, VAL FROM DBUSER_CONFIG WHERE DBUSER_ID = 12 AND SECTION = :S"));
        q.setParam(QStringLiteral("S"), section);
        q.open();
        QMap<QString, QString> rows;
        while (q.next())
            rows.insert(q.field(0).asString(), q.field(1).asString());
        return rows;
    }
    void store(const QMap<QString, QString>& rows) {
        fb::Transaction tr(dm.Database);
        for (auto it = rows.begin(); it != rows.end(); ++it)
            fb::insertRow(tr, QStringLiteral("DBUSER_CONFIG"),
                          {{QStringLiteral("DBUSER_ID"), 12},
                           {QStringLiteral("SECTION"), QStringLiteral("TEST_WINDOW_SIZE")},
                           {QStringLiteral("PARAM"), it.key()},
                           {QStringLiteral("VAL"), it.value()}});
        tr.commit();
    }
    // Counts rows of every user and section, so 0 means nothing at all was written.
    int userRows() {
        fb::Transaction tr(dm.Database);
        fb::Query q(tr, QStringLiteral("SELECT COUNT(*) FROM DBUSER_CONFIG"));
        q.open();
        q.next();
        return q.field(0).asInt();
    }
};

TEST_F(WindowSizeTest, StoredSizeIsApplied) {
    store({{"WIDTH", "640"}, {"HEIGHT", "0"}, {"MAXIMIZED", "0"}});
    SizedForm form(QStringLiteral("TEST"));
    form.LoadWindowSize();
    // A height that is not positive keeps the designed one.
    EXPECT_EQ(form.size(), QSize(640, 200));
    EXPECT_FALSE(form.isMaximized());
}

TEST_F(WindowSizeTest, StoredMaximizedLeavesTheNormalSize) {
    store({{"WIDTH", "640"}, {"HEIGHT", "480"}, {"MAXIMIZED", "1"}});
    SizedForm form(QStringLiteral("TEST"));
    form.LoadWindowSize();
    EXPECT_TRUE(form.isMaximized());
    // While maximized, the stored width and height are not applied, and the normal size stays the
    // designed 300×200.
    EXPECT_EQ(form.size(), QSize(300, 200));
    // Saved while still maximized: the stored size stays as it was, nothing is written.
    form.SaveWindowSize();
    EXPECT_EQ(stored(), (QMap<QString, QString>{{"WIDTH", "640"}, {"HEIGHT", "480"}, {"MAXIMIZED", "1"}}));
}

TEST_F(WindowSizeTest, SavingAfterOnlyMaximizingWritesOnlyMaximized) {
    SizedForm form(QStringLiteral("TEST"));
    form.LoadWindowSize(); // nothing stored: the current size counts as stored
    form.SaveWindowSize();
    // An unchanged size and state write nothing.
    EXPECT_TRUE(stored().isEmpty());
    form.setWindowState(Qt::WindowMaximized);
    form.SaveWindowSize();
    // Only the changed MAXIMIZED value is written; WIDTH and HEIGHT still equal what was loaded.
    EXPECT_EQ(stored(), (QMap<QString, QString>{{"MAXIMIZED", "1"}}));
    form.setWindowState(Qt::WindowNoState);
    form.SaveWindowSize();
    // Back in the normal state, MAXIMIZED becomes 0, and the unchanged size is still not written.
    EXPECT_EQ(stored(), (QMap<QString, QString>{{"MAXIMIZED", "0"}}));
    form.resize(350, 250);
    form.SaveWindowSize();
    // A resize adds the WIDTH and HEIGHT rows next to MAXIMIZED.
    EXPECT_EQ(stored(), (QMap<QString, QString>{{"WIDTH", "350"}, {"HEIGHT", "250"}, {"MAXIMIZED", "0"}}));
}

TEST_F(WindowSizeTest, WindowsWithoutAKeyKeepNoSize) {
    SizedForm form{QString()};
    // With an empty key, neither saving nor loading touches the database or the window's size.
    form.SaveWindowSize();
    form.LoadWindowSize();
    form.resize(500, 500);
    form.SaveWindowSize();
    EXPECT_EQ(form.size(), QSize(500, 500));
    EXPECT_EQ(userRows(), 0);
    // With a key, nothing is saved before a load.
    SizedForm keyed(QStringLiteral("TEST"));
    keyed.resize(400, 400);
    // The keyed window was never loaded, so this save writes no row.
    keyed.SaveWindowSize();
    EXPECT_EQ(userRows(), 0);
}

} // namespace
