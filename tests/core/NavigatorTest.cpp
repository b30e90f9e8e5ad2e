/*
 * Tests the navigator tree of a main window's sections against a temporary copy of the demo
 * database, logged in as user 102 of agency 1. The fixture installs a view factory whose views
 * append "class/sub-kind" strings to a shared list, then builds the navigator over a real, shown
 * tree widget and a form manager that takes it. Tests insert rows in committed transactions, call
 * ShowSection, SelectCurrent, Refresh or RefreshCounts, and read back node texts, hidden, bold and
 * expanded flags, the current item and the recorded list.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/ui/FormManager.h"
#include "core/ui/Navigator.h"
#include "core/ui/Quantities.h"
#include "core/ui/Selectors.h"
#include "platform/Win1251.h"

#include "firebird/Query.h"
#include "firebird/RowWriter.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace {

// A view that displays nothing: each whole refresh appends "class/sub-kind" to the fixture's list,
// with " force" added on a forced refresh, e.g. "11/9 force", so tests see which view the
// navigator asked for and how.
class RecordingView : public TViewFormBase {
public:
    RecordingView(TFormManager& m, QWidget* owner, DataClass dc, QStringList& shown)
        : TViewFormBase(&m, dc, owner), m_shown(shown) {}
    void Refresh(int subClass, bool force) override {
        m_shown << QStringLiteral("%1/%2%3").arg(GetDataClass()).arg(subClass).arg(force ? " force" : "");
    }
    // Refreshing one object records nothing, so only whole-view refreshes show up in the list.
    void RefreshObject(qint64) override {}

private:
    // Held by reference, so every view the factory creates appends to the one list the fixture
    // reads.
    QStringList& m_shown;
};

// Reads the data class the navigator stores on a node under its own item role; node() matches on
// it together with subKindOf.
DataClass classOf(const QTreeWidgetItem* n) {
    return DataClass(n->data(0, TDataClassNavigator::DataClassRole).toInt());
}
int subKindOf(const QTreeWidgetItem* n) {
    return n->data(0, TDataClassNavigator::SubKindRole).toInt();
}

// The navigator of a main window's parts on the demo agency, logged in as its agent Иванов
// (user 102 of agency 1); the list views record what they were asked to show.
class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        // Clears the demo's records so that every count starts at zero and comes only from the
        // rows a test inserts.
        dvtest::clearDemoRecords(tdb.db());
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        // The current user and the settings are reset before being filled, so nothing from a
        // previous test leaks in; the expand states then load into the fresh settings, which
        // ExpandedStatesAreKeptInTheUserSettings reads straight after SetUp.
        CurrentUser() = TCurrentUser();
        CurrentUser().Id = 102;
        CurrentUser().AgencyId = 1;
        CurrentUser().Name = QStringLiteral("Иванов С.П.");
        UserSettings() = TUserSettings();
        ASSERT_TRUE(dm.LoadExpandStates());
        ViewSelectors() = TViewSelectors();
        TFormFactories f;
        // Every view the form manager creates becomes a RecordingView writing to shown; the lambda
        // captures the fixture, and the factories are installed before the manager exists.
        f.CreateView = [this](TFormManager& m, QWidget* owner, DataClass dc) -> TViewFormBase* {
            return new RecordingView(m, owner, dc, shown);
        };
        SetFormFactories(f);
        // Column 0 holds a node's text and column 1 its count; outline() joins the two.
        tree = new QTreeWidget(&main);
        tree->setColumnCount(2);
        tree->resize(300, 600);
        panel = new QWidget(&main);
        caption = new QLabel(&main);
        main.resize(800, 600);
        // The window is shown so that the tree's viewport receives the mouse events click() sends
        // at the item rectangles.
        main.show();
        // The navigator writes the section's name into caption and, as the first test checks, into
        // the main window's title.
        navigator = std::make_unique<TDataClassNavigator>(panel, caption, tree);
        manager = std::make_unique<TFormManager>(&main, nullptr, nullptr, navigator.get(), nullptr);
    }
    // Torn down in reverse: the manager before the navigator it was given, then pending deferred
    // deletions are run so widgets scheduled for deletion go while the fixture still exists, then
    // the globals are reset for the next test.
    void TearDown() override {
        manager.reset();
        navigator.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetErrorLogFolder(QString());
        CurrentUser() = TCurrentUser();
        UserSettings() = TUserSettings();
        ViewSelectors() = TViewSelectors();
    }

    // Returns the first node in pre-order with that class and sub-kind, or null; the iterator also
    // visits hidden and collapsed nodes, so hidden advert kinds are found too.
    QTreeWidgetItem* node(int dc, int sub) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (classOf(*it) == dc && subKindOf(*it) == sub)
                return *it;
        return nullptr;
    }
    // "text count" of every node, children indented.
    QStringList outline() {
        QStringList lines;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            int depth = 0;
            for (auto* p = (*it)->parent(); p; p = p->parent())
                ++depth;
            // Two spaces per parent, then text and count; trimmed drops the trailing blank of a
            // node without a count, e.g. a depth-2 node "Продажа" with "(2)" gives "    Продажа
            // (2)", while a group gives just its name.
            lines << QString(depth * 2, u' ') + ((*it)->text(0) + u' ' + (*it)->text(1)).trimmed();
        }
        return lines;
    }
    void click(QTreeWidgetItem* item) {
        // Sends a real press and release to the viewport at the item's centre, so the tree's own
        // mouse handling makes the item current and the navigator reacts as to a user; the release
        // reports no buttons held.
        const QPoint pos = tree->visualItemRect(item).center();
        QMouseEvent press(QEvent::MouseButtonPress, pos, tree->viewport()->mapToGlobal(pos), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, tree->viewport()->mapToGlobal(pos),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &release);
    }
    // Commits in its own transaction so that the navigator's counting sees the row; the three
    // flags are stored as 0 or 1.
    void insertFlat(qint64 id, int agency, int agent, bool sale, bool rent, bool archive) {
        fb::Transaction tr(dm.Database);
        fb::insertRow(tr, QStringLiteral("FLAT"),
                      {{QStringLiteral("ID"), id},
                       {QStringLiteral("AGENCY_ID"), agency},
                       {QStringLiteral("AGENT_ID"), agent},
                       {QStringLiteral("ACTIVE_SALE"), int(sale)},
                       {QStringLiteral("ACTIVE_RENT"), int(rent)},
                       {QStringLiteral("ACTIVE_NOT"), int(archive)}});
        tr.commit();
    }
    // Stage defaults to 1 and advert type to 0; the advert test marks stage 0 as not processed and
    // type 1 as an intermediary's.
    void insertAdvert(const QString& table, qint64 id, int operation, int stage = 1, int advertType = 0) {
        fb::Transaction tr(dm.Database);
        fb::insertRow(tr, table,
                      {{QStringLiteral("ID"), id},
                       {QStringLiteral("ADVERT_TYPE"), advertType},
                       {QStringLiteral("STAGE"), stage},
                       {QStringLiteral("OPERATION_ID"), operation}});
        tr.commit();
    }
    // The procedure's rows as "class/sub-kind count".
    QStringList procedureRows(const QString& procedure, int mode, int mode2) {
        fb::Transaction tr(dm.Database);
        // The procedure name and both modes are formatted into the statement; each row becomes
        // e.g. "3/2 2" for class 3, sub-kind 2, count 2.
        fb::Query q(tr, QStringLiteral("SELECT * FROM %1(%2, %3)").arg(procedure).arg(mode).arg(mode2));
        q.open();
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1/%2 %3")
                        .arg(q.field(QStringLiteral("DATA_CLASS")).asInt())
                        .arg(q.field(QStringLiteral("DATA_SUB_CLASS")).asInt())
                        .arg(q.field(QStringLiteral("ACOUNT")).asInt());
        return rows;
    }
    QString storedExpandState(const QString& param) {
        // What the navigator stored for user 102 under "class|sub-kind", e.g. "4|1" gives "True";
        // an empty string when nothing was written.
        return dm.GetUserConfig(102, QStringLiteral("DC_EXPAND_STATE"), param);
    }
    QString errorLog() {
        QFile f(ErrorLogFileName());
        // Decoded from Windows-1251; a missing log file reads as empty, the same as a log with
        // nothing written.
        return f.open(QIODevice::ReadOnly) ? Win1251::decode(f.readAll()) : QString();
    }

    QTemporaryDir logDir;
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    TDM dm;
    QWidget main;
    QTreeWidget* tree = nullptr;
    QWidget* panel = nullptr;
    QLabel* caption = nullptr;
    std::unique_ptr<TDataClassNavigator> navigator;
    std::unique_ptr<TFormManager> manager;
    QStringList shown;
    TScopedFormFactories scopedFormFactories;
};

TEST_F(NavigatorTest, LivingSectionTreeWithTheProceduresCounts) {
    // Four flats: flats 1 and 2 of agency 1 for sale, flat 3 of agency 1 archived, flat 4 of
    // agency 2. The tree counts 3/1 and 3/2 as 2 (flats 1 and 2), the archive as 1 (flat 3), and
    // flat 4 nowhere.
    insertFlat(1, 1, 102, true, false, false);
    insertFlat(2, 1, 103, true, false, false);
    insertFlat(3, 1, 102, false, false, true);
    insertFlat(4, 2, 201, true, true, false); // another agency's
    navigator->ShowSection(SECTION_LIVING, false);

    EXPECT_EQ(caption->text(), QStringLiteral("Жилая недвижимость"));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Жилая недвижимость - Иванов С.П. - Дорванта"));
    // The count column is visible in this section and hidden in contacts.
    EXPECT_FALSE(tree->isColumnHidden(1));
    const QStringList expected{
        "Квартиры",           "  Объекты (2)",      "    Продажа (2)",    "    Аренда (0)",
        "    Архив (1)",      "  Заявки (0)",       "    Купить (0)",     "    Арендовать (0)",
        "    Архив (0)",      "Дома и коттеджи",    "  Объекты (0)",      "    Продажа (0)",
        "    Аренда (0)",     "    Архив (0)",      "  Заявки (0)",       "    Купить (0)",
        "    Арендовать (0)", "    Архив (0)",      "Гаражи и парковки",  "  Объекты (0)",
        "    Продажа (0)",    "    Аренда (0)",     "    Архив (0)",      "  Заявки (0)",
        "    Купить (0)",     "    Арендовать (0)", "    Архив (0)",      "Земля и дачи",
        "  Объекты (0)",      "    Продажа (0)",    "    Аренда (0)",     "    Архив (0)",
        "  Заявки (0)",       "    Купить (0)",     "    Арендовать (0)", "    Архив (0)",
    };
    EXPECT_EQ(outline(), expected);
    // Every count the tree shows is the procedure's.
    for (const QString& row : procedureRows(QStringLiteral("GET_OBJECTS_COUNT_LIVING"), 0, 102)) {
        // Every row of the procedure for mode 0 and user 102 must have its node, and that node's
        // count column must read the row's count in brackets: row "3/2 2" needs node 3/2 showing
        // "(2)".
        const QStringList parts = row.split(u' ');
        const QStringList key = parts[0].split(u'/');
        QTreeWidgetItem* n = node(key[0].toInt(), key[1].toInt());
        ASSERT_NE(n, nullptr) << row.toStdString();
        EXPECT_EQ(n->text(1), u'(' + parts[1] + u')') << row.toStdString();
    }
    // Showing a section makes 3/1 current and shows its view once, without force; the current node
    // and its group are bold, a sibling is not.
    EXPECT_EQ(tree->currentItem(), node(3, 1));
    EXPECT_EQ(shown, QStringList{"3/1"});
    EXPECT_TRUE(node(3, 0)->font(0).bold());
    EXPECT_TRUE(node(3, 1)->font(0).bold());
    EXPECT_FALSE(node(3, 2)->font(0).bold());

    // The owner mode of the selectors: only the user's own records.
    ViewSelectors().OwnerMode = 2;
    // With owner mode 2 SelectCurrent recounts: 3/1 drops to 1 since flat 2 is agent 103's, and
    // the archive stays 1 since flat 3 is user 102's.
    navigator->SelectCurrent();
    EXPECT_EQ(node(3, 1)->text(1), QStringLiteral("(1)"));
    EXPECT_EQ(node(3, 4)->text(1), QStringLiteral("(1)"));
}

TEST_F(NavigatorTest, GroupNodesPassTheFocusToTheirFirstChild) {
    navigator->ShowSection(SECTION_LIVING, false);
    node(5, 0)->setExpanded(true);
    // Clicking a group moves the focus to its first child, which becomes current and is shown, so
    // shown gains "5/1".
    click(node(5, 0));
    EXPECT_EQ(tree->currentItem(), node(5, 1));
    EXPECT_EQ(navigator->CurrentDataClass(), 5);
    click(node(3, 0));
    EXPECT_EQ(tree->currentItem(), node(3, 1));
    EXPECT_TRUE(node(3, 1)->isSelected());
    EXPECT_FALSE(node(3, 0)->isSelected());
    EXPECT_EQ(shown, (QStringList{"3/1", "5/1", "3/1"}));
    // 4/3 sits under 4/1, which starts collapsed; expanding it gives the item a visible rectangle
    // to click.
    node(4, 1)->setExpanded(true);
    click(node(4, 3));
    EXPECT_EQ(shown.last(), QStringLiteral("4/3"));
    EXPECT_EQ(navigator->CurrentSubKind(), 3);
}

TEST_F(NavigatorTest, ContactsSectionHasNoCountsAndIsNotRebuiltWhenShownAgain) {
    navigator->ShowSection(SECTION_CONTACTS, false);
    // The count column is hidden here, yet the node texts still carry counts, which outline()
    // reads from column 1 regardless.
    EXPECT_TRUE(tree->isColumnHidden(1));
    EXPECT_EQ(outline(), (QStringList{"Клиенты", "  Активные (0)", "  По категориям (0)",
                                      "  По организациям (0)", "Организации (0)"}));
    EXPECT_EQ(caption->text(), QStringLiteral("Клиенты"));
    EXPECT_EQ(shown, QStringList{"11/9"});
    // The node pointer is kept to prove that the second ShowSection reuses the tree instead of
    // building new nodes; shown stays at one entry.
    QTreeWidgetItem* active = node(11, 9);
    navigator->ShowSection(SECTION_CONTACTS, false);
    EXPECT_EQ(node(11, 9), active);
    EXPECT_EQ(shown, QStringList{"11/9"});
    // A refresh re-shows the current view with force, on the same tree.
    navigator->Refresh();
    EXPECT_EQ(node(11, 9), active);
    EXPECT_EQ(shown.last(), QStringLiteral("11/9 force"));
    click(node(13, 8));
    EXPECT_EQ(shown.last(), QStringLiteral("13/8"));
    // Another section replaces the tree and the view.
    navigator->ShowSection(SECTION_COMMERCE, false);
    // Another section rebuilds the outline, shows its first leaf 1/1 and brings the count column
    // back.
    EXPECT_EQ(outline(), (QStringList{"Объекты (0)", "  Продажа (0)", "  Аренда (0)", "  Архив (0)",
                                      "Заявки (0)", "  Купить (0)", "  Арендовать (0)", "  Архив (0)"}));
    EXPECT_EQ(shown.last(), QStringLiteral("1/1"));
    EXPECT_FALSE(tree->isColumnHidden(1));

    // Contacts count nothing: without a database nothing fails.
    navigator->ShowSection(SECTION_CONTACTS, false);
    // With the database detached, a refresh of contacts still shows the view, forced, and logs
    // nothing, since this section needs no counts.
    dm.Database.detach();
    navigator->Refresh();
    EXPECT_EQ(shown.last(), QStringLiteral("11/9 force"));
    EXPECT_EQ(errorLog(), QString());
}

TEST_F(NavigatorTest, EmptyAdvertKindsAreHiddenUntilAdvertsArrive) {
    // Advert operation N lands on sub-kind 10 + N: operation 1 gives 23/11 and operation 4 gives
    // 23/14. Class 23 counts 2 because the stage 0 advert is left out; the type 1 advert shows
    // only once the advert type is 1.
    insertAdvert(QStringLiteral("OWN_FLAT"), 1, 1);
    insertAdvert(QStringLiteral("OWN_FLAT"), 2, 4);
    insertAdvert(QStringLiteral("OWN_FLAT"), 3, 4, 0);    // not processed
    insertAdvert(QStringLiteral("OWN_LAND"), 4, 2, 1, 1); // an intermediary's
    navigator->ShowSection(SECTION_OWN, false);
    EXPECT_EQ(caption->text(), QStringLiteral("Объявления"));
    EXPECT_EQ(node(23, 0)->text(1), QStringLiteral("(2)"));
    EXPECT_EQ(node(23, 11)->text(1), QStringLiteral("(1)"));
    EXPECT_EQ(node(23, 14)->text(1), QStringLiteral("(1)"));
    EXPECT_FALSE(node(23, 0)->isHidden());
    // Kinds and whole classes without adverts are hidden, and the current node here is 23/11.
    EXPECT_TRUE(node(23, 12)->isHidden());
    for (int dc : {21, 25, 27, 29})
        EXPECT_TRUE(node(dc, 0)->isHidden()) << dc;
    EXPECT_EQ(tree->currentItem(), node(23, 11));
    EXPECT_EQ(shown, QStringList{"23/11"});

    // A house advert with operation 5 unhides class 25 and 25/15 on the next SelectCurrent; 25/11
    // stays hidden at zero.
    insertAdvert(QStringLiteral("OWN_HOUSE"), 5, 5);
    navigator->SelectCurrent();
    EXPECT_FALSE(node(25, 0)->isHidden());
    EXPECT_FALSE(node(25, 15)->isHidden());
    EXPECT_EQ(node(25, 15)->text(1), QStringLiteral("(1)"));
    EXPECT_TRUE(node(25, 11)->isHidden());

    // The advert type of the selectors.
    ViewSelectors().AdvertType = 1;
    // Advert type 1 counts only the land advert: class 23 has none and hides, while class 29 shows
    // it under 29/12 (operation 2).
    navigator->SelectCurrent();
    EXPECT_TRUE(node(23, 0)->isHidden());
    EXPECT_FALSE(node(29, 0)->isHidden());
    EXPECT_EQ(node(29, 12)->text(1), QStringLiteral("(1)"));
}

TEST_F(NavigatorTest, ExpandedStatesAreKeptInTheUserSettings) {
    // These flags come from LoadExpandStates in SetUp.
    EXPECT_TRUE(UserSettings().ExpandStates[3][0]);
    EXPECT_FALSE(UserSettings().ExpandStates[3][1]);
    navigator->ShowSection(SECTION_LIVING, false);
    // Built from the flags, without writing them back; the first node's parents open.
    EXPECT_TRUE(node(3, 0)->isExpanded());
    EXPECT_TRUE(node(5, 0)->isExpanded());
    EXPECT_FALSE(node(4, 1)->isExpanded());
    // Building the tree from the flags writes nothing back, so 3|0 has no stored value.
    EXPECT_EQ(storedExpandState(QStringLiteral("3|0")), QString());

    // Expanding a node by hand updates the flag and stores "True" at once; after a Refresh,
    // collapsing still stores "False", so the handler survives the refresh.
    node(4, 1)->setExpanded(true);
    EXPECT_TRUE(UserSettings().ExpandStates[4][1]);
    EXPECT_EQ(storedExpandState(QStringLiteral("4|1")), QStringLiteral("True"));
    navigator->Refresh();
    node(5, 0)->setExpanded(false);
    EXPECT_EQ(storedExpandState(QStringLiteral("5|0")), QStringLiteral("False"));
    EXPECT_FALSE(UserSettings().ExpandStates[5][0]);

    // Leaving and re-entering the section rebuilds the tree from the updated flags.
    navigator->ShowSection(SECTION_COMMERCE, false);
    navigator->ShowSection(SECTION_LIVING, false);
    EXPECT_TRUE(node(4, 1)->isExpanded());
    EXPECT_FALSE(node(5, 0)->isExpanded());
}

TEST_F(NavigatorTest, AFailedCountKeepsTheCountsAndIsLogged) {
    insertFlat(1, 1, 102, true, false, false);
    navigator->ShowSection(SECTION_LIVING, false);
    ASSERT_EQ(node(3, 2)->text(1), QStringLiteral("(1)"));
    // Detaching makes the count query fail: the previous "(1)" is kept and the failure goes to the
    // error log.
    dm.Database.detach();
    navigator->RefreshCounts();
    EXPECT_EQ(node(3, 2)->text(1), QStringLiteral("(1)"));
    EXPECT_FALSE(errorLog().isEmpty());
}

TEST(DataClassQuantities, ProviderBySection) {
    dvtest::TempDatabase tdb;
    fb::Transaction tr(tdb.db());
    TFIBDataClassQuantityProvider provider(tr);
    TDataClassQuantityList list;
    // A stale item is added first; loading contacts empties the list, so Load replaces the
    // contents rather than appending.
    list.Add(1, 1, 5);
    provider.Load(list, SECTION_CONTACTS, 0, 0);
    EXPECT_EQ(list.Count(), 0);
    provider.Load(list, SECTION_COMMERCE, 0, 0);
    // Commerce gives 8 rows, one for each count node of its outline; the own-adverts section with
    // mode 1 gives 25, starting with class 21.
    EXPECT_EQ(list.Count(), 8);
    provider.Load(list, SECTION_OWN, 1, 0);
    EXPECT_EQ(list.Count(), 25);
    EXPECT_EQ(list.Item(0).dataClass, 21);
    // Any other section raises EInvalidArgument naming the section.
    try {
        provider.Load(list, 5, 0, 0);
        ADD_FAILURE() << "no exception";
    } catch (const EInvalidArgument& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can't determine calc quantity SP for SectionDataClass=5"));
    }
}

TEST(DataClassNavigatorTexts, SubKindsOfOffersAndDemands) {
    const struct {
        int dc, sub;
        const char* text;
    } cases[] = {{3, 0, "Квартиры"},
                 {1, 0, "Коммерческая недвижимость"},
                 {3, 1, "Объекты"},
                 {4, 1, "Заявки"},
                 {3, 2, "Продажа"},
                 {4, 2, "Купить"},
                 {3, 3, "Аренда"},
                 {4, 3, "Арендовать"},
                 {4, 4, "Архив"},
                 {11, 6, "По категориям"},
                 {11, 7, "По организациям"},
                 {13, 8, "Организации"},
                 {11, 9, "Активные"},
                 {23, 11, "Продажа"},
                 {23, 12, "Покупка"},
                 {23, 14, "Аренда (сдам)"},
                 {23, 15, "Аренда (сниму)"},
                 {3, 5, ""},
                 {3, 13, ""}};
    // Sub-kind 0 names the class's group, sub-kinds 1 to 4 differ between classes 3 and 4 (e.g.
    // 3/2 and 4/2), and sub-kinds without a name, 5 and 13 here, give an empty text.
    for (const auto& c : cases)
        EXPECT_EQ(TDataClassNavigator::NodeText(DataClass(c.dc), c.sub), QString::fromUtf8(c.text))
            << c.dc << '/' << c.sub;
    // Among these cases the count text is empty only when both arguments are zero; otherwise it is
    // the second argument in brackets.
    EXPECT_EQ(TDataClassNavigator::CountText(2, 0), QStringLiteral("(0)"));
    EXPECT_EQ(TDataClassNavigator::CountText(0, 0), QString());
    EXPECT_EQ(TDataClassNavigator::CountText(0, 7), QStringLiteral("(7)"));
}

} // namespace
