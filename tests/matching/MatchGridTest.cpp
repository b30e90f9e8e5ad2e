// The match window's grid: the columns each tab shows, the texts and order of its rows, and
// in-place editing that stores a row once when the user leaves it.
#include "MatchRowsFixture.h"
#include "matching/AutoMatchObjectGrid.h"
#include "matching/AutoMatchObjectKinds.h"
#include "matching/AutoMatchSource.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace {

// Each case is a tab: a match class, an operation and a source. The stored tabs get rows 46 high
// and the live ones 26.
TEST(MatchGridFormaterTest, ColumnsAndCaptionsPerTab) {
    const struct {
        const char* name;
        int matchDataClass, operation, source;
        QList<int> columns;
    } cases[] = {
        {"flat offers of a demand for sale, Мои",
         3,
         1,
         msMine,
         {0, 1, 4, 6, 7, 8, 9, 12, 13, 16, 17, 29, 30, 31, 32}},
        {"the same, В работе", 3, 1, msInWork, {4, 6, 8, 9, 12, 13, 16, 23, 24, 25, 28, 29, 30, 31, 32}},
        {"flat offers of a demand for rent, multilisting",
         3,
         2,
         msMultilisting,
         {0, 1, 4, 6, 7, 8, 9, 12, 13, 14, 15, 18, 28, 29, 30, 31, 32}},
        {"flat demands on an advert tab", 4, 1, msPrivate, {0, 2, 4, 5, 6, 7, 16, 20, 29, 30, 31}},
        {"garages on an advert tab: no size", 7, 0, msAgencies, {0, 1, 3, 6, 7, 8, 9, 18, 29, 30, 31}},
    };
    // A fresh formater for each case, so no earlier Setup shapes the columns.
    for (const auto& c : cases) {
        TAutoMatchObjectGridFormater f;
        f.Setup(c.matchDataClass, c.operation, c.source);
        EXPECT_EQ(f.VisibleColumns(), c.columns) << c.name;
        EXPECT_EQ(f.NodeHeight, IsStoredMatchSource(c.source) ? 46 : 26) << c.name;
    }
    // Setup is called twice on one formater, which shows that it replaces captions 0 and 16 for
    // the new class and tab. The demand advert tab shows "Дата добавления" and "Бюджет", and the
    // user's garage tab shows "Дата редактирования" and "Цена".
    TAutoMatchObjectGridFormater f;
    f.Setup(4, 1, msPrivate);
    EXPECT_EQ(f.Captions[0], QStringLiteral("Дата добавления"));
    EXPECT_EQ(f.Captions[16], QStringLiteral("Бюджет"));
    f.Setup(7, 1, msMine);
    EXPECT_EQ(f.Captions[0], QStringLiteral("Дата редактирования"));
    EXPECT_EQ(f.Captions[3], QStringLiteral("Вид гаража"));
    EXPECT_EQ(f.Captions[16], QStringLiteral("Цена"));
}

// Two statuses and two results, each with a sort order. The grid is shown and exposed, so header
// clicks and grabs work on real geometry.
class MatchGridTest : public MatchRowsTest {
protected:
    void SetUp() override {
        MatchRowsTest::SetUp();
        state(124, 1772, "В работе", 1);
        state(124, 1737, "Показ", 2);
        state(125, 1741, "Интересно", 1);
        state(125, 1770, "Не подходит", 2);
        grid.resize(900, 400);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    // NPP is the order the state columns sort by, which can differ from the names' order.
    void state(int book, qint64 id, const char* name, int order) {
        add(0, book, id, name);
        m_refs->FindReference(0, book)->FindById(id)->NPP = qint16(order);
    }

    // ID and the match object id are the same number, so order() returns the numbers passed here.
    // rows owns the new row.
    TAutoMatchObject* flat(qint64 id, const char* street, int status, int result) {
        TAutoMatchFlatValues v;
        v.MATCH_DATA_CLASS = 3;
        v.ID = id;
        v.MATCH_OBJECT_ID = id;
        v.OBJECT_AGENT_ID = kUser;
        v.OBJECT_AGENCY_ID = kOwnAgency;
        v.STREET_NAME = QString::fromUtf8(street);
        v.STATUS_ID = status;
        v.RESULT_ID = result;
        return rows.Add(std::make_unique<TAutoMatchObjectFlat>(v));
    }

    // The match object ids in grid order.
    QList<qint64> order() {
        QList<qint64> ids;
        for (int i = 0; i < viewer->Model().rowCount(); ++i)
            ids << viewer->Model().Row(i)->MatchObjectId();
        return ids;
    }

    // Clicks 5 px inside the section's left edge, halfway down the header.
    void clickHeader(int column) {
        QHeaderView* header = grid.header();
        QApplication::processEvents(); // the header takes its height with the delayed layout
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }

    TAutoMatchObjectList rows;
    QTreeView grid;
    std::unique_ptr<TAutoMatchObjectViewer> viewer;
};

// Row 2 has the interesting result, and row 4 has it too with the "Показ" status. Row 3 has no
// status, no result and no note.
TEST_F(MatchGridTest, InWorkKeepsInterestingRowsOnTopAndShowsTheState) {
    flat(1, "Абрикосовая", 1772, 0);
    flat(2, "Вишнёвая", 0, 1741);
    flat(3, "Берёзовая", 0, 0);
    flat(4, "Грушевая", 1737, 1741);
    viewer = std::make_unique<TAutoMatchObjectViewer>(&grid, &rows);
    QAbstractItemModelTester tester(&viewer->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    viewer->Load(3, 1, msInWork);
    // Interesting first; then by result order (rows with a result), else by status descending.
    EXPECT_EQ(order().mid(0, 2), (QList<qint64>{2, 4}));
    // Clicking the header on this tab leaves the interesting rows on top.
    clickHeader(MatchGridColumn::Address);
    EXPECT_EQ(order().mid(0, 2), (QList<qint64>{2, 4})) << "a header click does not sort В работе";

    // rows.Items(2) is flat 3, the row with no state, so each of its columns shows a placeholder.
    const int line = viewer->Model().LineOf(rows.Items(2));
    const auto text = [&](int column) { return viewer->Model().index(line, column).data().toString(); };
    EXPECT_EQ(text(MatchGridColumn::Status), QStringLiteral("-"));
    EXPECT_EQ(text(MatchGridColumn::Result), QStringLiteral("-"));
    EXPECT_EQ(text(MatchGridColumn::Comment), QStringLiteral(" "));
    EXPECT_EQ(viewer->Model().index(viewer->Model().LineOf(rows.Items(0)), MatchGridColumn::Status).data(),
              QStringLiteral("В работе"));

    // On a live tab the header sorts, and the choice comes back after the next load.
    viewer->Load(3, 1, msMine);
    // Ascending by street: Абрикосовая 1, Берёзовая 3, Вишнёвая 2, Грушевая 4.
    EXPECT_EQ(order(), (QList<qint64>{1, 3, 2, 4})) << "by address without a chosen column";
    // The first click may sort either way, depending on the indicator's earlier state, so an
    // ascending result gets a second click to reach descending: 4, 2, 3, 1.
    clickHeader(MatchGridColumn::Address);
    if (grid.header()->sortIndicatorOrder() == Qt::AscendingOrder)
        clickHeader(MatchGridColumn::Address);
    EXPECT_EQ(order(), (QList<qint64>{4, 2, 3, 1}));
    // The spy starts after the sort, so it counts only what the reload does. That reload keeps the
    // descending choice and changes the layout exactly once.
    QSignalSpy sorts(&viewer->Model(), &QAbstractItemModel::layoutChanged);
    viewer->Load(3, 1, msMine);
    EXPECT_EQ(order(), (QList<qint64>{4, 2, 3, 1}));
    EXPECT_EQ(sorts.count(), 1) << "a load sorts its rows once";
}

// The stored tabs besides "В работе" sort by the header too; a state column by the order of
// its book's entries, not by the names.
TEST_F(MatchGridTest, OtherStoredTabsSortByTheHeaderAndTheStatesByTheirOrder) {
    // By name "Адрес" would sort first, but order 3 puts it after "В работе" (1) and "Показ" (2).
    // Ascending by state is therefore 2, 3, 1, where by name it would be 1, 2, 3.
    state(124, 1731, "Адрес", 3);
    flat(1, "Абрикосовая", 1731, 1770);
    flat(2, "Вишнёвая", 1772, 1770);
    flat(3, "Берёзовая", 1737, 1770);
    viewer = std::make_unique<TAutoMatchObjectViewer>(&grid, &rows);
    // All three rows share result 1770, so only the column clicked decides the order.
    for (int source : {msSpam, msNotApplicable}) {
        viewer->Load(3, 1, source);
        clickHeader(MatchGridColumn::Status);
        if (grid.header()->sortIndicatorOrder() != Qt::AscendingOrder)
            clickHeader(MatchGridColumn::Status);
        EXPECT_EQ(order(), (QList<qint64>{2, 3, 1})) << source;
        clickHeader(MatchGridColumn::Address);
        if (grid.header()->sortIndicatorOrder() != Qt::AscendingOrder)
            clickHeader(MatchGridColumn::Address);
        // Ascending by street: Абрикосовая 1, Берёзовая 3, Вишнёвая 2.
        EXPECT_EQ(order(), (QList<qint64>{1, 3, 2})) << source;
    }
}

// The grid looks as the standard delegate with lines along the cells' edges would paint it,
// though it lays its one-line texts out only once: texts cut at the column's edge, a comment of
// two lines on a stored tab, the selected row and the focused cell.
TEST_F(MatchGridTest, PaintsItsCellsAsTheStandardDelegate) {
    // Paints as QStyledItemDelegate does, then draws Midlight lines along each cell's right and
    // bottom edges. It takes its sizes from the grid's own delegate, so both grabs lay out the
    // same rows and columns.
    struct Standard : QStyledItemDelegate {
        explicit Standard(QAbstractItemDelegate& sizes) : sizes(sizes) {}
        void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
            QStyledItemDelegate::paint(painter, option, index);
            painter->save();
            painter->setPen(option.palette.color(QPalette::Midlight));
            painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
            painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
            painter->restore();
        }
        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
            return sizes.sizeHint(option, index);
        }
        QAbstractItemDelegate& sizes;
    };
    flat(1, "Абрикосовая", 0, 0);
    // The address is wider than its column, so its text is cut at the column's edge.
    flat(2, "Проспект имени очень длинного названия, которое в столбец не помещается", 1737, 0);
    // The two-line note is what the taller rows of the in-work tab must show.
    flat(3, "Берёзовая", 1772, 1741)->SetNote(QStringLiteral("Позвонить\nв пятницу"));
    viewer = std::make_unique<TAutoMatchObjectViewer>(&grid, &rows);
    // An active, focused window paints the selection and the focused cell in their active colours
    // in both grabs.
    grid.activateWindow();
    grid.setFocus();
    for (int source : {msMine, msInWork}) {
        viewer->Load(3, 1, source);
        grid.header()->hideSection(MatchGridColumn::Photo); // a picture, not text
        for (int c = MatchGridColumn::Address + 1; c < MatchGridColumn::Status; ++c) // the comment in sight
            grid.header()->hideSection(c);
        // The row with the long address becomes the selected row and the focused cell.
        grid.setCurrentIndex(viewer->Model().index(viewer->Model().LineOf(rows.Items(1)), MatchGridColumn::Address));
        QApplication::processEvents();
        QAbstractItemDelegate* own = grid.itemDelegate();
        // Grabs with the grid's delegate, then with the standard one. The grid's delegate is put
        // back before standard, a local, goes out of scope.
        const QImage ours = grid.grab().toImage();
        Standard standard(*own);
        grid.setItemDelegate(&standard);
        const QImage expected = grid.grab().toImage();
        grid.setItemDelegate(own);
        EXPECT_EQ(ours, expected) << source;
    }
}

// An edit changes the row at once, but OnRowChanged fires only when the current row moves to
// another one. Moving away a second time without a new edit stores nothing more.
TEST_F(MatchGridTest, AnEditedRowIsStoredOnceWhenLeft) {
    flat(1, "Абрикосовая", 0, 1741);
    flat(2, "Вишнёвая", 1772, 0);
    flat(3, "Берёзовая", 1772, 0);
    viewer = std::make_unique<TAutoMatchObjectViewer>(&grid, &rows);
    QList<qint64> stored;
    viewer->OnRowChanged = [&](TAutoMatchObject* row) { stored << row->MatchObjectId(); };
    // Without Editable the grid opens no editor, so the rows can't be changed.
    viewer->Editable = true;
    viewer->Load(3, 1, msInWork);

    const int line = viewer->Model().LineOf(rows.Items(1));
    const QModelIndex status = viewer->Model().index(line, MatchGridColumn::Status);
    grid.setCurrentIndex(status);
    grid.edit(status);
    auto* list = qobject_cast<QComboBox*>(grid.indexWidget(status));
    ASSERT_NE(list, nullptr);
    // Closes the combo's list if it opened with the editor, so the Return key reaches the combo
    // itself and commits the choice.
    list->hidePopup();
    list->setCurrentIndex(list->findText(QStringLiteral("Показ")));
    QTest::keyClick(list, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(rows.Items(1)->StatusId(), 1737);
    EXPECT_TRUE(stored.isEmpty()) << "stored when the row is left";

    const int other = viewer->Model().LineOf(rows.Items(2));
    // Leaving the edited row stores it, once pending events are processed.
    grid.setCurrentIndex(viewer->Model().index(other, 0));
    QApplication::processEvents(); // stored once the grid has moved its focus
    // Returning to row 2 and leaving it again adds no second store, and row 3, never edited, is
    // not stored.
    grid.setCurrentIndex(viewer->Model().index(line, 0));
    grid.setCurrentIndex(viewer->Model().index(other, 0));
    QApplication::processEvents();
    EXPECT_EQ(stored, (QList<qint64>{2}));
    EXPECT_EQ(viewer->CurrentRow(), rows.Items(2)) << "the row clicked keeps the focus";
}

} // namespace
