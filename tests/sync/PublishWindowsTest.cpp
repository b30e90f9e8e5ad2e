/*
 * Drives the two publication windows over data the fixture loads: TfmViewObjectPublishMarks edits
 * the rows of one channel, and TfmViewPublishManager lists channels and opens that editor. SetUp
 * opens a transaction that lives for the whole test and loads offers and channels through it.
 * Editor fills the shared marks list for one channel and watches its viewer with a
 * QAbstractItemModelTester that aborts on any model fault. Because marks is shared, a test clears
 * it before opening a second editor. Message boxes are answered from the answers queue and
 * recorded in boxes.
 */
#include "PublishFixture.h"
#include "support/StandInForms.h"

#include "sync/publish/PublishWindows.h"

#include "core/base/DataClasses.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <set>

using namespace publishtest;

namespace {

class PublishWindowsTest : public PublishDbTest {
protected:
    void SetUp() override {
        PublishDbTest::SetUp();
        tr = std::make_unique<fb::Transaction>(dm.Database);
        Load(*tr);
    }
    // The transaction is released before the base teardown resets the shared settings and
    // instances.
    void TearDown() override {
        tr.reset();
        PublishDbTest::TearDown();
    }

    // An editor of a channel's rows, shown, with its models checked.
    std::unique_ptr<TfmViewObjectPublishMarks> Editor(quint8 kind, qint64 id) {
        // Looks up the channel by kind and id, then refills the shared marks with the offers that
        // channel takes.
        channel = publishers.Find(kind, id);
        EXPECT_NE(channel, nullptr);
        objects.FillMarks(marks, *channel);
        auto editor = std::make_unique<TfmViewObjectPublishMarks>(nullptr, *channel, marks);
        tester = std::make_unique<QAbstractItemModelTester>(
            editor->Viewer(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        editor->show();
        return editor;
    }
    void Select(QComboBox* box, const QString& text) {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
    }
    // Collects a column's cell text for each row the viewer currently shows, after filters and
    // sorting.
    static QStringList Column(const TObjectPublishMarkViewer& viewer, int column) {
        QStringList texts;
        for (int r = 0; r < viewer.rowCount(); ++r)
            texts << viewer.CellText(r, column);
        return texts;
    }
    // Joins the four counters in the order visible marked, visible unmarked, all marked, all
    // unmarked. For example, "0 2 0 15" means two unmarked rows are shown out of fifteen, and none
    // are marked.
    static QString Counters(const TfmViewObjectPublishMarks& e) {
        return QStringList{e.laMarked->text(), e.laUnmarked->text(), e.laAllMarked->text(),
                           e.laAllUnmarked->text()}
            .join(u' ');
    }

    std::unique_ptr<fb::Transaction> tr;
    TObjectPublishMarkList marks;
    TPublisher* channel = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

TEST_F(PublishWindowsTest, ColumnsShowByDataClassOperationAndChannelKind) {
    struct Case {
        quint8 kind;
        qint64 id;
        DataClass dataClass;
        int operation;
        std::set<int> shown; // of the columns that come and go
    } cases[] = {
        {3, -1, DC_COMMERCE, 1, {5, 11, 12}}, // a commercial offer shows neither price nor rent
        {3, -1, DC_COMMERCE, 2, {5, 11, 12}},
        {3, -1, DC_FLAT, 1, {9, 10, 14}},
        {2, kServiceSite, DC_FLAT, 2, {4, 9, 10, 15}},
        {3, -1, DC_HOUSE, 1, {9, 11, 12, 14}},
        {3, -1, DC_GARAGE, 2, {13, 15}},
        {3, -1, DC_LAND, 1, {12, 14}},
    };
    // Each case picks the class by its section caption and the operation by combo index (operation
    // minus one, so 0 is sale and 1 is rent). It then checks the nine columns that depend on these
    // against the case's set, and the nine that always show.
    for (const Case& c : cases) {
        marks.Clear();
        auto e = Editor(c.kind, c.id);
        Select(e->cbEstate, DataClassSectionCaption(c.dataClass));
        e->cbActiveType->setCurrentIndex(c.operation - 1);
        for (int col : {4, 5, 9, 10, 11, 12, 13, 14, 15})
            EXPECT_EQ(!e->gdObjectPublishMarks->isColumnHidden(col), c.shown.count(col) == 1)
                << "kind " << int(c.kind) << " class " << int(c.dataClass) << " operation " << c.operation
                << " column " << col;
        for (int col : {0, 1, 2, 3, 6, 7, 8, 16, 17})
            EXPECT_FALSE(e->gdObjectPublishMarks->isColumnHidden(col)) << col;
    }
}

TEST_F(PublishWindowsTest, ServiceSiteColumnTellsARemovedAdvertItsDateOrNothing) {
    auto e = Editor(2, kServiceSite);
    EXPECT_EQ(e->windowTitle(), QStringLiteral("Объекты к публикации в 'Портал «Недвижимость региона»'"));
    EXPECT_EQ(e->cbEstate->count(), 5);
    EXPECT_EQ(e->cbEstate->currentText(), DataClassSectionCaption(DC_FLAT));
    TObjectPublishMarkViewer& v = *e->Viewer();
    EXPECT_EQ(Column(v, 1), (QStringList{QStringLiteral("Кв-1"), QStringLiteral("Кв-5")}));
    // Column 4 shows "снят" and the date for a removed advert (operation 3) and the bare date for
    // any other state.
    EXPECT_EQ(Column(v, 4), (QStringList{QStringLiteral("снят 01.04.2024 10:00:00"),
                                         QStringLiteral("02.04.2024 11:30:00")}));
    // Index 1 is rent, and for rent only Кв-2 remains, which has no line for this site, so its
    // cell is empty.
    e->cbActiveType->setCurrentIndex(1);
    EXPECT_EQ(Column(v, 1), QStringList{QStringLiteral("Кв-2")});
    EXPECT_EQ(Column(v, 4), QStringList{QString()});
}

TEST_F(PublishWindowsTest, EditorOffersTheKindsItsChannelTakes) {
    auto mls = Editor(3, -1);
    QStringList kinds;
    for (int i = 0; i < mls->cbEstate->count(); ++i)
        kinds << mls->cbEstate->itemText(i);
    EXPECT_EQ(kinds.size(), 5);
    EXPECT_EQ(mls->cbEstate->currentText(), DataClassSectionCaption(DC_FLAT));
    EXPECT_EQ(mls->cbAgent->itemText(0), QStringLiteral("-"));
    EXPECT_EQ(mls->cbActiveType->currentText(), QStringLiteral("Продажа"));

    // The window shows the caller's rows until it is destroyed, so it is reset before marks is
    // cleared for the board.
    mls.reset(); // the window shows the caller's rows until it goes
    marks.Clear();
    auto board = Editor(1, kAutoSite);
    EXPECT_EQ(board->cbEstate->count(), 2) << "flats and houses";
}

TEST_F(PublishWindowsTest, OkReturnsOneOnlyWhenARowEndsChanged) {
    {
        auto e = Editor(3, -1);
        // OK with nothing toggled gives ResultNone.
        e->btOk->click();
        EXPECT_EQ(e->result(), TfmViewObjectPublishMarks::ResultNone);
    }
    {
        marks.Clear();
        auto e = Editor(3, -1);
        // Toggling row 0 twice returns it to its starting mark, so OK still gives ResultNone and
        // asks nothing.
        e->Viewer()->Toggle(0);
        e->Viewer()->Toggle(0);
        e->btOk->click();
        EXPECT_EQ(e->result(), TfmViewObjectPublishMarks::ResultNone);
        EXPECT_TRUE(boxes.isEmpty());
    }
    {
        marks.Clear();
        auto e = Editor(3, -1);
        e->Viewer()->Toggle(1);
        e->btOk->click();
        EXPECT_EQ(e->result(), TfmViewObjectPublishMarks::ResultChanged);
        EXPECT_TRUE(boxes.isEmpty()) << "OK asks nothing";
    }
}

TEST_F(PublishWindowsTest, ClosingWithChangesAsksWhetherToKeepThem) {
    auto e = Editor(3, -1);
    e->Viewer()->Toggle(0);
    // Answers are consumed in order. Cancel keeps the window open, then No closes it with
    // ResultDiscard.
    answers = {QMessageBox::Cancel, QMessageBox::No};
    e->reject();
    EXPECT_TRUE(e->isVisible()) << "Cancel keeps the window open";
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Сохранить?: Сохранить сделанные изменения?")});
    e->reject();
    EXPECT_FALSE(e->isVisible());
    EXPECT_EQ(e->result(), TfmViewObjectPublishMarks::ResultDiscard);

    boxes.clear();
    e->show();
    // Closing with Yes keeps the changes and gives ResultChanged. The cancel button gives
    // ResultNone without asking.
    answers = {QMessageBox::Yes};
    e->reject();
    EXPECT_EQ(e->result(), TfmViewObjectPublishMarks::ResultChanged);
    boxes.clear();
    e->show();
    e->btCancel->click();
    EXPECT_EQ(e->result(), TfmViewObjectPublishMarks::ResultNone);
    EXPECT_TRUE(boxes.isEmpty()) << "\"Отмена\" asks nothing";
}

TEST_F(PublishWindowsTest, AllBoxFollowsTheRowsAndMarksThem) {
    // Flats for sale, with the multi-listing: Кв-1 and Кв-5 unmarked, Кв-2 is for rent.
    auto e = Editor(3, -1);
    QCheckBox* all = e->ckIsFilteredRowsMarked;
    TObjectPublishMarkViewer& v = *e->Viewer();
    ASSERT_EQ(v.rowCount(), 2);
    EXPECT_EQ(all->checkState(), Qt::Unchecked);
    EXPECT_EQ(Counters(*e), QStringLiteral("0 2 0 15"));

    // Ticking the box marks both visible rows: 2 visible marked, 0 unmarked, and of all fifteen, 2
    // marked and 13 unmarked.
    all->click();
    EXPECT_EQ(all->checkState(), Qt::Checked);
    EXPECT_EQ(Column(v, 0), (QStringList{QStringLiteral("+"), QStringLiteral("+")}));
    EXPECT_EQ(Counters(*e), QStringLiteral("2 0 2 13"));

    // A click on the mark column toggles the row.
    const QRect cell = e->gdObjectPublishMarks->visualRect(v.index(0, 0));
    // Unmarking one row leaves the box partially checked, with counters 1 1 1 14.
    QTest::mouseClick(e->gdObjectPublishMarks->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(all->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(Counters(*e), QStringLiteral("1 1 1 14"));

    // A click on the partially checked box marks every visible row rather than clearing them. The
    // next click clears all of them.
    all->click();
    EXPECT_EQ(all->checkState(), Qt::Checked) << "the greyed box ticks";
    EXPECT_EQ(Counters(*e), QStringLiteral("2 0 2 13"));
    all->click();
    EXPECT_EQ(all->checkState(), Qt::Unchecked);
    EXPECT_EQ(Counters(*e), QStringLiteral("0 2 0 15"));

    // The toggles show rows by the mark they had when the editor opened.
    v.Toggle(0);
    e->btMarked->click();
    EXPECT_EQ(v.rowCount(), 0);
    EXPECT_EQ(all->checkState(), Qt::Unchecked);
    e->btNotMarked->click();
    EXPECT_EQ(v.rowCount(), 2);
    EXPECT_TRUE(e->btNotMarked->isChecked());
    EXPECT_FALSE(e->btAll->isChecked());
}

TEST_F(PublishWindowsTest, HeaderSortsAndTypingFindsTheStartOfTheSortColumn) {
    auto e = Editor(3, -1);
    TObjectPublishMarkViewer& v = *e->Viewer();
    QTreeView* grid = e->gdObjectPublishMarks;
    // Without a sort column FindRow finds nothing. The class is then switched to commercial
    // offers.
    EXPECT_EQ(v.FindRow(QStringLiteral("к")), -1) << "no sort column, no search";
    Select(e->cbEstate, DataClassSectionCaption(DC_COMMERCE));
    // К-1 (IVANOV, sale) and К-5 (PETROVA, sale) with the agents' names.
    grid->header()->setSortIndicator(16, Qt::DescendingOrder);
    EXPECT_EQ(Column(v, 16), (QStringList{QStringLiteral("Петрова О.И."), QStringLiteral("Иванов С.П.")}));
    // Clicking the header of column 3 makes it the sort column and selects the first row. Flipping
    // its order must reverse the codes.
    QTest::mouseClick(grid->header()->viewport(), Qt::LeftButton, {},
                      QPoint(grid->header()->sectionViewportPosition(3) + 5, grid->header()->height() / 2));
    EXPECT_EQ(v.SortColumn(), 3);
    EXPECT_TRUE(grid->currentIndex().isValid()) << "the header click selects the first row";
    const QStringList edited = Column(v, 1);
    grid->header()->setSortIndicator(3, grid->header()->sortIndicatorOrder() == Qt::AscendingOrder
                                            ? Qt::DescendingOrder
                                            : Qt::AscendingOrder);
    QStringList reversed = edited;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(Column(v, 1), reversed);

    grid->header()->setSortIndicator(16, Qt::AscendingOrder);
    grid->setFocus();
    // Typed letters search the sort column, agent names ascending, so "пе" moves to Петрова's row,
    // which is row 1.
    for (const QChar c : QStringLiteral("пе")) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(grid, &key);
    }
    EXPECT_EQ(grid->currentIndex().row(), 1);
    // Matching ignores case and compares over the shorter text. An empty cell in column 17 matches
    // a single blank.
    EXPECT_EQ(v.FindRow(QStringLiteral("ИВАНОВ С.П. и ещё")), 0) << "compared over the shorter length";
    EXPECT_EQ(v.FindRow(QStringLiteral("Сидоров")), -1);
    grid->header()->setSortIndicator(17, Qt::AscendingOrder);
    EXPECT_EQ(v.FindRow(QStringLiteral(" ")), 0) << "an empty cell reads as a blank";
}

using dvtest::StandInCard;
using dvtest::StandInEdit;

// A double click on a row opens the offer's edit window, or its card without the edit right.
TEST_F(PublishWindowsTest, DoubleClickOpensTheOffersEditWindowOrItsCard) {
    QWidget main;
    TFormManager manager(&main, nullptr, nullptr, nullptr, nullptr);
    QStringList opened;
    bool allowEdit = true;
    TFormFactories f;
    f.CreateEditForm = [&](TFormManager& m, DataClass dc, bool, DataClass, qint64, qint64 id) -> TEditFormBase* {
        opened << QStringLiteral("edit %1/%2").arg(dc).arg(id);
        return new StandInEdit(m, dc, id);
    };
    f.CreateCardForm = [&](TFormManager& m, DataClass dc, qint64 id) -> TCardFormBase* {
        opened << QStringLiteral("card %1/%2").arg(dc).arg(id);
        return new StandInCard(m, dc, id);
    };
    f.ObjectAllowEdit = [&](fb::Transaction&, DataClass, int, qint64) { return allowEdit; };
    TScopedFormFactories scopedFormFactories(f);
    auto e = Editor(3, -1);
    Select(e->cbEstate, DataClassSectionCaption(DC_COMMERCE));
    ASSERT_GT(e->Viewer()->rowCount(), 0);
    QTreeView* grid = e->gdObjectPublishMarks;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e.get()));
    const qint64 id = e->Viewer()->RowMark(0)->Object->Id;
    const QPoint at = grid->visualRect(e->Viewer()->index(0, 8)).center();
    // The single click makes the cell current before the double click, which opens the commercial
    // offer's edit window (class 1).
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(opened, QStringList{QStringLiteral("edit 1/%1").arg(id)});
    // Every form the manager holds is closed and deferred deletes are run, so nothing from the
    // first round remains before the card is tried.
    for (TDVForm* form : QList<TDVForm*>(manager.Forms()))
        form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    allowEdit = false;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(opened.value(1), QStringLiteral("card 1/%1").arg(id));
    for (TDVForm* form : QList<TDVForm*>(manager.Forms()))
        form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(PublishWindowsTest, ManagerOpensTheEditorOfAChannelOnlyAndSavesOnceOnClosing) {
    Sql(QStringLiteral("UPDATE COMMERCE SET ACTIVE_RENT=1 WHERE ID=%1;").arg(kCommerceSale));
    TfmViewPublishManager manager(nullptr);
    QAbstractItemModelTester check(manager.Viewer(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    manager.LoadData();
    QStringList opened;
    manager.RunMarkEditor = [&](QWidget* owner, const TPublisher& p, TObjectPublishMarkList& rows) {
        EXPECT_EQ(owner, &manager);
        opened << p.Name;
        // Marks the first row (a commercial offer for sale and rent counts its two adverts).
        rows.GetItem(0)->CurrentMark = true;
        return 1;
    };
    manager.show();
    QTreeView* tree = manager.gdPublishers;
    TPublisherViewer& v = *manager.Viewer();
    // There are three top rows. The first is the group "Автопубликация", which has no count and
    // holds the multi-listing as its child, counting 0.
    ASSERT_EQ(v.rowCount(), 3);
    EXPECT_EQ(v.index(0, 0).data().toString(), QStringLiteral("Автопубликация"));
    EXPECT_EQ(v.index(0, 1).data().toString(), QString());
    const QModelIndex mls = v.index(0, 0, v.index(0, 0));
    EXPECT_EQ(mls.data().toString(), TProgramSettings::MultiListingCaption);
    EXPECT_EQ(v.index(0, 1, v.index(0, 0)).data().toString(), QStringLiteral("0"));

    // Releasing Return on the tree opens the editor of the current row.
    auto enter = [&] {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(tree, &release);
    };
    auto doubleClick = [&](const QModelIndex& at) {
        const QPoint point = tree->visualRect(at).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, point);
    };
    // Neither Return nor a double click on a group row calls RunMarkEditor.
    tree->setCurrentIndex(v.index(1, 0));
    enter();
    doubleClick(v.index(1, 0));
    EXPECT_TRUE(opened.isEmpty()) << "a group row opens nothing";

    tree->setCurrentIndex(mls);
    enter();
    // After the stub returns 1, the multi-listing's count becomes 2, because the marked commercial
    // offer is for both sale and rent.
    EXPECT_EQ(opened, QStringList{TProgramSettings::MultiListingCaption});
    EXPECT_EQ(v.index(0, 1, v.index(0, 0)).data().toString(), QStringLiteral("2"))
        << "the commercial offer for sale and rent counts twice";
    doubleClick(mls);
    EXPECT_EQ(opened.size(), 2);

    // Closing twice still saves only once, so exactly one change row is written.
    manager.done(0);
    manager.done(0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CHANGE_DATA")), QStringLiteral("1"));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(PublishWindowsTest, AFailedSaveOnClosingIsLoggedShownAndTheWindowCloses) {
    TfmViewPublishManager manager(nullptr);
    manager.LoadData();
    manager.show();
    TObjectPublish& flat = *manager.Objects().GetItem(5);
    // Two hundred partner ids make the save on closing fail. The window still closes, the error is
    // logged, one box is shown, and no change row remains.
    for (int i = 0; i < 200; ++i)
        flat.SetMark(1, true, 100000 + i);
    manager.done(0);
    EXPECT_FALSE(manager.isVisible());
    EXPECT_TRUE(ErrorLogged());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CHANGE_DATA")), QStringLiteral("0"));
}
