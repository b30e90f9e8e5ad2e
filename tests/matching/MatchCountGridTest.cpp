// The match-count grid of the estate edit windows, hosted in a plain window, and the match
// window's tabs.
#include "support/Printers.h"

#include "MatchCountFixture.h"
#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/data/ProgramSettings.h"
#include "core/ui/FormManager.h"
#include "editing/base/EditingServices.h"
#include "matching/AutoMatchQuantity.h"
#include "matching/AutoMatchQuantityViewer.h"
#include "matching/AutoMatchSource.h"
#include "matching/ObjectAutoMatchQuantity.h"
#include "platform/Win1251.h"

#include <QAbstractItemModelTester>
#include <QCloseEvent>
#include <QFile>
#include <QHeaderView>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kDemand = 4000001; // stored rows in sources 1-3 and 7-9
constexpr qint64 kOffer = 301;      // stored rows in sources 1-5

// Stands in for the match window. It records the object id and every tab ShowSource asks for, so
// the double-click test can check which source was opened.
class FakeMatch : public TAutoMatchFormBase {
public:
    FakeMatch(TFormManager& m, DataClass dc, qint64 id) : TAutoMatchFormBase(&m, dc, nullptr), id(id) {}
    qint64 ObjectId() const override { return id; }
    void ShowSource(int tab) override { sources << tab; }
    qint64 id;
    QList<int> sources;
};

// The window that holds the grid, as the edit window holds it: at the top of its panel.
class Host : public QWidget {
public:
    // The stretch under the tree keeps it at the top at its own height, so the tests can compare
    // the tree's height with the rows area plus Chrome().
    Host() {
        auto* layout = new QVBoxLayout(this);
        tree = new QTreeView(this);
        layout->addWidget(tree);
        layout->addStretch();
        resize(300, 400);
    }
    QTreeView* tree;
    int closes = 0;

protected:
    // Counts closes so the double-click test can check that the host was closed exactly once.
    void closeEvent(QCloseEvent* e) override {
        ++closes;
        QWidget::closeEvent(e);
    }
};

class MatchCountGridTest : public ::testing::Test, public MatchCountFixture {
protected:
    // Each stored row carries a comment with the source it should count under. For kDemand these
    // are 1, 2, 3 twice, 7, 8 and 9; for kOffer they are 1 to 5, one row each.
    void SetUp() override {
        // Error logs go to the temporary folder so the failing-query test can read the log file
        // back; TearDown clears the setting.
        SetErrorLogFolder(logDir.path());
        estate(DC_FLAT_DEMAND, kDemand, kUser, 1, 0);
        estate(DC_FLAT, 331, kColleague, 1, 0);
        stored(DC_FLAT_DEMAND, kDemand, DC_FLAT, 331, 1772, 0); // 1
        estate(DC_FLAT, 302, kUser, 1, 0);
        stored(DC_FLAT_DEMAND, kDemand, DC_FLAT, 302, 0, 0); // 2
        estate(DC_FLAT, 311, kColleague, 1, 0);
        stored(DC_FLAT_DEMAND, kDemand, DC_FLAT, 311, 0, 0); // 3
        estate(DC_FLAT, 312, kColleague, 1, 0);
        stored(DC_FLAT_DEMAND, kDemand, DC_FLAT, 312, 0, 0); // 3
        advert(504, 2, 1);
        stored(DC_FLAT_DEMAND, kDemand, DC_OWN_FLAT, 504, 0, 0); // 7
        estate(DC_FLAT, 334, kOther, 2, 0);
        stored(DC_FLAT_DEMAND, kDemand, DC_FLAT, 334, 0, 1742); // 8
        estate(DC_FLAT, 333, kOther, 2, 0);
        stored(DC_FLAT_DEMAND, kDemand, DC_FLAT, 333, 0, 1770); // 9
        // An archived match nobody acted on counts nowhere.
        estate(DC_FLAT, 304, kUser, 1, 1);
        stored(DC_FLAT_DEMAND, kDemand, DC_FLAT, 304, 0, 0);

        estate(DC_FLAT, kOffer, kUser, 1, 0);
        estate(DC_FLAT_DEMAND, 601, kColleague, 1, 0);
        stored(DC_FLAT, kOffer, DC_FLAT_DEMAND, 601, 1772, 0); // 1
        estate(DC_FLAT_DEMAND, 602, kUser, 1, 0);
        stored(DC_FLAT, kOffer, DC_FLAT_DEMAND, 602, 0, 0); // 2
        estate(DC_FLAT_DEMAND, 603, kColleague, 1, 0);
        stored(DC_FLAT, kOffer, DC_FLAT_DEMAND, 603, 0, 0); // 3
        estate(DC_FLAT_DEMAND, 604, kOther, 2, 0);
        stored(DC_FLAT, kOffer, DC_FLAT_DEMAND, 604, 0, 0); // 4
        advert(507, 0, 1);
        stored(DC_FLAT, kOffer, DC_OWN_FLAT, 507, 0, 0); // 5

        // Must run before Make, which fails the test when EditingServices has no
        // CreateMatchCountGrid.
        InstallAutoMatchQuantityGrid();
    }
    void TearDown() override {
        SetErrorLogFolder(QString());
    }

    // The grid of the record as the edit window makes it, its model under test.
    TObjectAutoMatchQuantity* Make(qint64 id, DataClass dataClass) {
        // The tester is dropped first because it observes the tree's current model, which may go
        // away with the old grid.
        tester.reset();
        grid.reset(); // it lets go of the tree
        if (!EditingServices().CreateMatchCountGrid) {
            ADD_FAILURE() << "record editing's services have no count grid";
            return nullptr;
        }
        grid = EditingServices().CreateMatchCountGrid(host.tree, id, dataClass, tr);
        tester = std::make_unique<QAbstractItemModelTester>(
            host.tree->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // The cast gives null when the service made another grid type, and callers assert on that.
        // A row height of 18 makes heights predictable: 3 rows give 54, which is raised to the
        // minimum of 70, and 5 rows give 90.
        auto* g = dynamic_cast<TObjectAutoMatchQuantity*>(grid.get());
        if (g)
            g->DefaultRowHeight = 18;
        return g;
    }
    // Load, and Show only when that worked.
    bool Open(TObjectAutoMatchQuantity& g) { return g.Load() && g.Show(); }

    // Turns each row into caption=count from columns 0 and 1, so a single QStringList comparison
    // checks captions, counts and order.
    QStringList Cells() const {
        QStringList rows;
        QAbstractItemModel* m = host.tree->model();
        for (int r = 0; r < m->rowCount(); ++r)
            rows << m->index(r, 0).data().toString() + u'=' + m->index(r, 1).data().toString();
        return rows;
    }
    // The height the tree adds beyond its rows area: the header plus a frame at top and bottom.
    int Chrome() const { return host.tree->header()->sizeHint().height() + 2 * host.tree->frameWidth(); }

    QTemporaryDir logDir;
    Host host;
    std::unique_ptr<TMatchCountGrid> grid;
    std::unique_ptr<QAbstractItemModelTester> tester;
    TScopedFormFactories scopedFormFactories;
    TScopedEditingServices scopedEditingServices;
};

// Besides the rows, this checks the blank first header, right-aligned counts, the minimum column
// widths, and that the tree's height follows the rows area.
TEST_F(MatchCountGridTest, StoredSourcesBelowSevenWithRowsThatFit) {
    host.show();
    TObjectAutoMatchQuantity* g = Make(kDemand, DC_FLAT_DEMAND);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(Open(*g));
    EXPECT_FALSE(g->Failed());
    // 7, 8 and 9 never show.
    EXPECT_EQ(Cells(), (QStringList{"В работе=1", "Мои=1", "Мое агентство=2"}));
    EXPECT_EQ(host.tree->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Количество"));
    EXPECT_TRUE(host.tree->model()->headerData(0, Qt::Horizontal).toString().trimmed().isEmpty());
    const auto align = Qt::Alignment(host.tree->model()->index(0, 1).data(Qt::TextAlignmentRole).toInt());
    EXPECT_EQ(align & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_GE(host.tree->columnWidth(0), 90);
    EXPECT_GE(host.tree->columnWidth(1), 60);
    // Three rows of 18: the least height of 70; the header and frame come on top.
    EXPECT_EQ(g->RowsAreaHeight(), 70);
    EXPECT_EQ(host.tree->height(), 70 + Chrome());

    // A new record has no rows; once saved, its id comes and the rows with it.
    g = Make(0, DC_FLAT);
    ASSERT_TRUE(Open(*g));
    EXPECT_TRUE(Cells().isEmpty());
    EXPECT_EQ(host.tree->height(), 70 + Chrome());
    // The same grid reloads for the saved id without a new Make, giving 5 rows and a rows area of
    // 90.
    g->SetObjectId(kOffer);
    ASSERT_TRUE(Open(*g));
    EXPECT_EQ(Cells(),
              (QStringList{"В работе=1", "Мои=1", "Мое агентство=1",
                           TProgramSettings::MultiListingCaption + QStringLiteral("=1"), "Частные=1"}));
    EXPECT_EQ(g->RowsAreaHeight(), 90);
    EXPECT_EQ(host.tree->height(), 90 + Chrome());
    // Each column shows its whole text.
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 5; ++r) {
            const QModelIndex i = host.tree->model()->index(r, c);
            EXPECT_LE(host.tree->fontMetrics().horizontalAdvance(i.data().toString()),
                      host.tree->columnWidth(c))
                << r << "/" << c;
        }
    // The picture always goes to the log folder; a DV_SHOT path saves another copy outside the
    // temporary folder.
    host.grab().save(logDir.filePath(QStringLiteral("grid.png")));
    if (const QByteArray shot = qgetenv("DV_SHOT"); !shot.isEmpty())
        host.grab().save(QString::fromLocal8Bit(shot));
}

// Dropping the stored procedure makes the grid's query fail. Load must answer false, Failed must
// turn true, the model must stay empty, and the procedure's name must appear in the error log,
// which is decoded as Windows-1251.
TEST_F(MatchCountGridTest, FailingQueryIsLoggedAndLoadAnswersFalse) {
    run(QStringLiteral("DROP PROCEDURE CALC_AUTO_MATCH_SOURCE_ID;"));
    TObjectAutoMatchQuantity* g = Make(kDemand, DC_FLAT_DEMAND);
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->Load());
    EXPECT_TRUE(g->Failed());
    EXPECT_EQ(host.tree->model()->rowCount(), 0);
    QFile log(ErrorLogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(Win1251::decode(log.readAll()).contains(QStringLiteral("CALC_AUTO_MATCH_SOURCE_ID")));
}

TEST_F(MatchCountGridTest, DoubleClickOpensTheMatchWindowOnTheRowsSourceAndClosesTheHost) {
    QList<FakeMatch*> made;
    TFormFactories f;
    // Every window the form factory creates is a FakeMatch kept in made; the test deletes them at
    // the end.
    f.CreateAutoMatch = [&made](TFormManager& m, DataClass dc, bool, qint64 id) -> TAutoMatchFormBase* {
        made << new FakeMatch(m, dc, id);
        return made.last();
    };
    SetFormFactories(f);
    QWidget main;
    TFormManager manager(&main, nullptr, nullptr, nullptr, nullptr);

    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    TObjectAutoMatchQuantity* g = Make(kDemand, DC_FLAT_DEMAND);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(Open(*g));
    // Nothing focused: nothing opens.
    EXPECT_FALSE(g->OpenItem());
    EXPECT_TRUE(made.isEmpty());

    // Row 2 is the agency row of the three shown, so the window must open on msMyAgency. The
    // single click gives the row focus first, and the check above shows that OpenItem needs a
    // focused row.
    const QRect row = host.tree->visualRect(host.tree->model()->index(2, 0));
    QTest::mouseClick(host.tree->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(host.tree->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0]->GetDataClass(), DC_FLAT_DEMAND);
    EXPECT_EQ(made[0]->id, kDemand);
    EXPECT_EQ(made[0]->sources, QList<int>{msMyAgency});
    // Opening the match window must close the host once and leave it hidden.
    EXPECT_EQ(host.closes, 1);
    EXPECT_FALSE(host.isVisible());
    for (FakeMatch* m : made)
        delete m;
}

// FillMatchSources gives nine sources with both flags true and six with both false. UpdateTabs
// rewrites every tab's count from the list, showing 0 for sources that have no count set, and
// keeps the selected tab.
TEST(MatchSourceTabsTest, TabsShowEverySourceWithItsCount) {
    TIdList sources;
    FillMatchSources(sources, true, true);
    TAutoMatchQuantityList list(sources);
    QTabBar tabs;
    TAutoMatchQuantityViewer viewer(&tabs, &list);
    viewer.BuildTabs();
    ASSERT_EQ(tabs.count(), 9);
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("В работе (0)"));
    viewer.SelectSource(msPrivate);
    EXPECT_EQ(viewer.CurrentSource(), msPrivate);

    // A refresh that returned rows for 2 and 5 only.
    list.ClearCounts();
    list.SetCount(msMine, 12);
    list.SetCount(msPrivate, 3);
    viewer.UpdateTabs();
    ASSERT_EQ(tabs.count(), 9);
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("В работе (0)"));
    EXPECT_EQ(tabs.tabText(1), QStringLiteral("Мои (12)"));
    EXPECT_EQ(tabs.tabText(4), QStringLiteral("Частные (3)"));
    for (int i : {2, 3, 5, 6, 7, 8})
        EXPECT_TRUE(tabs.tabText(i).endsWith(QStringLiteral(" (0)"))) << tabs.tabText(i).toStdString();
    EXPECT_EQ(tabs.tabText(8), QStringLiteral("Не подходит (0)"));
    EXPECT_EQ(tabs.currentIndex(), 4) << "the selected tab stays";

    // A source of 0 or one the list lacks changes nothing.
    viewer.SelectSource(0);
    EXPECT_EQ(viewer.CurrentSource(), msPrivate);
    TIdList few;
    FillMatchSources(few, false, false);
    TAutoMatchQuantityList short_(few);
    // The second viewer rebuilds the same tab bar, replacing its nine tabs with six.
    TAutoMatchQuantityViewer fewViewer(&tabs, &short_);
    fewViewer.BuildTabs();
    ASSERT_EQ(tabs.count(), 6);
    fewViewer.SelectSource(msSpam);
    EXPECT_EQ(fewViewer.CurrentSource(), msSpam);
    fewViewer.SelectSource(msPrivate);
    EXPECT_EQ(fewViewer.CurrentSource(), msSpam);
    // Index 4 now holds the spam tab, where the full list had the private source.
    EXPECT_EQ(tabs.tabText(4), QStringLiteral("Спам (0)"));
}

} // namespace
