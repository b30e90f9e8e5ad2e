// The program as it ships, on the demo agency: every list the navigator reaches opens in the
// main window's central panel with its rows, its search and its header sort, and lends its
// buttons to the main window's toolbar while it is shown.
#include "DemoProgram.h"

#include "cards/maps/MapWindow.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/ProgramSettings.h"
#include "core/ui/FormManager.h"
#include "core/ui/MainServices.h"
#include "core/ui/MainWindow.h"
#include "core/ui/MessageDialog.h"
#include "core/ui/Navigator.h"
#include "core/ui/Selectors.h"
#include "exchange/excel/ExcelApp.h"
#include "framework/list/ViewData.h"
#include "framework/list/ViewFormToolbar.h"
#include "matching/ViewAutoMatchObjects.h"
#include "platform/MessageBox.h"
#include "platform/Win1251.h"
#include "support/XlsxReadBack.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTabBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The navigator's leaves of a section: each of the classes with each of the sub-kinds.
struct NodeGroup {
    std::vector<int> classes;
    std::vector<int> subKinds;
};

struct SectionCase {
    const char* name;
    QPushButton* TfmDorvantaMain::*button;
    std::vector<NodeGroup> nodes;
};

const SectionCase kSections[] = {
    {"Commerce", &TfmDorvantaMain::btCommerce, {{{1, 2}, {1, 2, 3, 4}}}},
    {"Living", &TfmDorvantaMain::btLiving, {{{3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4}}}},
    {"Contacts", &TfmDorvantaMain::btContact, {{{11}, {9, 6, 7}}, {{13}, {8}}}},
    {"Adverts", &TfmDorvantaMain::btOwn, {{{23, 25, 27, 29, 21}, {11, 12, 14, 15}}}},
};

void PrintTo(const SectionCase& c, std::ostream* os) {
    *os << c.name;
}

QString nodeKey(int dataClass, int subKind) {
    return QStringLiteral("%1/%2").arg(dataClass).arg(subKind);
}

// The demo administrator logged in; no box is expected.
class ListsSmokeTest : public DemoProgramTest {
protected:
    void SetUp() override {
        DemoProgramTest::SetUp();
        start("ADMIN", "admin", false);
        window->resize(1200, 700);
        window->show();
        ProcessEventsFor(50);
        ASSERT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    }

    // What a user does: a click on the node's row in the navigator (its group opened first).
    // The node clicked; none when the navigator has no such node.
    using DemoProgramTest::clickNode;
    QTreeWidgetItem* clickNode(int dataClass, int subKind) {
        QTreeWidget* tree = window->tvDCNavigator;
        QTreeWidgetItem* node = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && !node; ++it)
            if ((*it)->data(0, TDataClassNavigator::DataClassRole).toInt() == dataClass &&
                (*it)->data(0, TDataClassNavigator::SubKindRole).toInt() == subKind)
                node = *it;
        if (!node)
            return nullptr;
        for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
            p->setExpanded(true);
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        ProcessEventsFor(20);
        return node;
    }
    void clickSection(QPushButton* TfmDorvantaMain::*button) {
        (window.get()->*button)->click();
        ProcessEventsFor(20);
    }
    // Enter in the main window's search box, as the user runs a search.
    void search(const QString& text) {
        window->edSearch->setFocus();
        window->edSearch->setText(text);
        QTest::keyClick(window->edSearch, Qt::Key_Return);
        ProcessEventsFor(20);
    }
    // The main window's toolbar holds the buttons of the list shown, and of no other: a list
    // put away takes its own along.
    void expectToolbarHoldsButtonsOf(TViewFormToolbar* list) {
        const QList<QAction*> own = list->ButtonsBar()->actions();
        EXPECT_FALSE(own.isEmpty());
        QStringList texts;
        for (QAction* a : window->tbObjectManage->actions())
            texts << a->text();
        EXPECT_EQ(window->tbObjectManage->actions(), own) << texts.join(", ").toStdString();
    }

};

// A word of at least four letters in the shown cells of the list's first record row.
QString firstRowWord(TViewFormToolbar& list) {
    TViewData& data = *list.ViewData();
    if (data.RowCount() == 0)
        return {};
    const QModelIndex row = data.Model()->IndexOf(data.FindRecordNode(data.Row(0).Id));
    static const QRegularExpression word(QStringLiteral("\\p{L}{4,}"));
    for (int c = 0; c < data.Model()->columnCount(); ++c) {
        const QRegularExpressionMatch m = word.match(row.siblingAtColumn(c).data().toString());
        if (m.hasMatch())
            return m.captured();
    }
    return {};
}

class ListsOfSection : public ListsSmokeTest, public ::testing::WithParamInterface<SectionCase> {};

} // namespace

TEST_P(ListsOfSection, EachNodeOpensItsListWithRowsSearchAndSort) {
    const SectionCase& section = GetParam();
    clickSection(section.button);
    ASSERT_TRUE(boxes.isEmpty()) << takeBoxes().toStdString();

    // The table covers the navigator: no node of the section goes untested.
    QStringList table, shown;
    for (const NodeGroup& group : section.nodes)
        for (int dc : group.classes)
            for (int sub : group.subKinds)
                table << nodeKey(dc, sub);
    for (QTreeWidgetItemIterator it(window->tvDCNavigator); *it; ++it)
        if ((*it)->data(0, TDataClassNavigator::SubKindRole).toInt() != 0)
            shown << nodeKey((*it)->data(0, TDataClassNavigator::DataClassRole).toInt(),
                             (*it)->data(0, TDataClassNavigator::SubKindRole).toInt());
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()), QSet<QString>(table.begin(), table.end()));

    static const QRegularExpression countText(QStringLiteral("^(\\d+)( \\((найдено|ограничено)\\))?$"));
    for (const NodeGroup& group : section.nodes) {
        for (int dc : group.classes) {
            for (int sub : group.subKinds) {
                SCOPED_TRACE(nodeKey(dc, sub).toStdString());
                const QTreeWidgetItem* node = clickNode(dc, sub);
                ASSERT_NE(node, nullptr);
                TViewFormToolbar* list = currentList();
                ASSERT_NE(list, nullptr);
                EXPECT_EQ(list->GetDataClass(), dc);
                EXPECT_EQ(list->GetSubClass(), sub);
                EXPECT_TRUE(list->isVisible());
                EXPECT_TRUE(window->pnMain->isAncestorOf(list));
                EXPECT_TRUE(boxes.isEmpty()) << takeBoxes().toStdString();
                TViewData& data = *list->ViewData();
                ASSERT_FALSE(data.Failed());
                const QRegularExpressionMatch count = countText.match(window->laRecordCount->text());
                ASSERT_TRUE(count.hasMatch()) << window->laRecordCount->text().toStdString();
                EXPECT_EQ(count.captured(1).toInt(), data.RowCount());
                // The demo has records of every kind in every sub-kind; the navigator counts
                // them as the list shows them (it counts no contacts).
                ASSERT_GE(data.RowCount(), 1);
                if (dc != DC_CONTACT && dc != DC_COMPANY) {
                    EXPECT_EQ(node->data(0, TDataClassNavigator::CountRole).toInt(), data.RowCount());
                }
                expectToolbarHoldsButtonsOf(list);

                const QString word = firstRowWord(*list);
                ASSERT_FALSE(word.isEmpty());
                const qint64 firstId = data.Row(0).Id;
                const int rows = data.RowCount();
                search(word);
                EXPECT_TRUE(boxes.isEmpty()) << word.toStdString() << ": " << takeBoxes().toStdString();
                EXPECT_FALSE(data.Failed());
                EXPECT_EQ(data.SearchText(), word);
                EXPECT_TRUE(window->laRecordCount->text().endsWith(" (найдено)"))
                    << window->laRecordCount->text().toStdString();
                EXPECT_GE(data.IndexOfId(firstId), 0) << "the search for " << word.toStdString()
                                                      << " lost the row it came from";
                search(QString());
                EXPECT_EQ(data.RowCount(), rows);

                QHeaderView* header = list->DataGrid()->header();
                const int column = header->logicalIndexAt(header->sectionViewportPosition(0) + 1);
                ASSERT_GE(column, 0);
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                         header->height() / 2));
                ProcessEventsFor(20);
                EXPECT_TRUE(boxes.isEmpty()) << takeBoxes().toStdString();
                EXPECT_FALSE(data.Failed());
                EXPECT_EQ(data.SortColumn(), column);
                EXPECT_EQ(header->sortIndicatorSection(), column);
                EXPECT_EQ(data.RowCount(), rows);
            }
        }
    }
    EXPECT_EQ(errorLog(), QString());
}

INSTANTIATE_TEST_SUITE_P(Navigator, ListsOfSection, ::testing::ValuesIn(kSections),
                         [](const ::testing::TestParamInfo<SectionCase>& info) { return info.param.name; });

// Another section puts the list away with its buttons; the list of the first section comes
// back with its own, and the search box serves it.
TEST_F(ListsSmokeTest, SwitchingSectionsMergesAndUnmergesTheToolbarButtons) {
    const struct {
        QPushButton* TfmDorvantaMain::*button;
        int dataClass;
    } steps[] = {
        {&TfmDorvantaMain::btLiving, 3},
        {&TfmDorvantaMain::btContact, 11},
        {&TfmDorvantaMain::btLiving, 3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.dataClass);
        clickSection(step.button);
        TViewFormToolbar* list = currentList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetDataClass(), step.dataClass);
        EXPECT_TRUE(list->isVisible());
        expectToolbarHoldsButtonsOf(list);
        const QString word = firstRowWord(*list);
        ASSERT_FALSE(word.isEmpty());
        search(word);
        EXPECT_EQ(list->ViewData()->SearchText(), word);
        EXPECT_TRUE(boxes.isEmpty()) << takeBoxes().toStdString();
    }
}

// Each selector of the section narrows every list of the navigator as its counts say; the
// contacts are not counted, their lists still open without a box.
TEST_F(ListsSmokeTest, EachSelectorListsWhatTheNavigatorCounts) {
    const struct {
        QPushButton* TfmDorvantaMain::*section;
        QRadioButton* TfmDorvantaMain::*selector;
    } cases[] = {
        {&TfmDorvantaMain::btLiving, &TfmDorvantaMain::rbMy},
        {&TfmDorvantaMain::btLiving, &TfmDorvantaMain::rbFilial},
        {&TfmDorvantaMain::btLiving, &TfmDorvantaMain::rbInside},
        {&TfmDorvantaMain::btCommerce, &TfmDorvantaMain::rbMy},
        {&TfmDorvantaMain::btCommerce, &TfmDorvantaMain::rbInside},
        {&TfmDorvantaMain::btContact, &TfmDorvantaMain::rbMy},
        {&TfmDorvantaMain::btContact, &TfmDorvantaMain::rbFilial},
        {&TfmDorvantaMain::btOwn, &TfmDorvantaMain::rbNotProcessed},
        {&TfmDorvantaMain::btOwn, &TfmDorvantaMain::rbArchive},
        {&TfmDorvantaMain::btOwn, &TfmDorvantaMain::rbMakler},
        {&TfmDorvantaMain::btOwn, &TfmDorvantaMain::rbOwnAgency},
    };
    for (const auto& c : cases) {
        clickSection(c.section);
        QRadioButton* selector = window.get()->*c.selector;
        SCOPED_TRACE(selector->text().toStdString());
        ASSERT_TRUE(selector->isVisible());
        selector->click();
        ProcessEventsFor(20);
        const bool counted = !window->tvDCNavigator->isColumnHidden(1);
        QList<QPair<int, int>> nodes;
        for (QTreeWidgetItemIterator it(window->tvDCNavigator); *it; ++it)
            if ((*it)->data(0, TDataClassNavigator::SubKindRole).toInt() != 0 && !(*it)->isHidden())
                nodes << qMakePair((*it)->data(0, TDataClassNavigator::DataClassRole).toInt(),
                                   (*it)->data(0, TDataClassNavigator::SubKindRole).toInt());
        ASSERT_FALSE(nodes.isEmpty());
        for (const auto& [dc, sub] : nodes) {
            SCOPED_TRACE(nodeKey(dc, sub).toStdString());
            const QTreeWidgetItem* node = clickNode(dc, sub);
            ASSERT_NE(node, nullptr);
            TViewFormToolbar* list = currentList();
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE(boxes.isEmpty()) << takeBoxes().toStdString();
            EXPECT_EQ(window->laRecordCount->text(), QString::number(list->ViewData()->RowCount()));
            if (counted) {
                EXPECT_EQ(node->data(0, TDataClassNavigator::CountRole).toInt(), list->ViewData()->RowCount());
            }
        }
    }
    EXPECT_EQ(errorLog(), QString());
}

// "Текущая таблица" writes what the estate list shows into a workbook that the desktop is
// asked to open: the visible captions over one row per record; "Выделенные строки" the
// selected record alone.
TEST_F(ListsSmokeTest, TheTableActionsWriteTheListIntoAWorkbook) {
    QStringList opened;
    TExcelEnvironment excel;
    excel.Folder = folder + QStringLiteral("Книги");
    excel.Opener = [&opened](const QUrl& url) {
        opened << url.toLocalFile();
        return true;
    };
    SetExcelEnvironment(excel);
    clickSection(&TfmDorvantaMain::btLiving);
    TViewFormToolbar* list = currentList();
    ASSERT_NE(list, nullptr);
    const TViewData& data = *list->ViewData();
    ASSERT_GE(data.RowCount(), 2);

    QStringList captions;
    const QHeaderView* header = list->DataGrid()->header();
    const QAbstractItemModel* model = list->DataGrid()->model();
    for (int c = 0; c < model->columnCount(); ++c)
        if (!header->isSectionHidden(c))
            captions << model->headerData(c, Qt::Horizontal).toString();
    ASSERT_GE(captions.size(), 2);

    window->acPrintTable->trigger();
    list->DataGrid()->setCurrentIndex(model->index(1, 0));
    window->acPrintTableSelected->trigger();
    SetExcelEnvironment({});
    EXPECT_TRUE(boxes.isEmpty()) << takeBoxes().toStdString();
    ASSERT_EQ(opened.size(), 2);

    const auto sheetOf = [](const QString& file) {
        QString error;
        const QJsonObject book = dvtest::readXlsx(file, &error);
        EXPECT_FALSE(book.isEmpty()) << error.toStdString();
        return book[QStringLiteral("sheets")].toArray().at(0).toObject()[QStringLiteral("cells")].toObject();
    };
    // The texts of a row of the sheet, the closing blank left out.
    const auto rowOf = [&](const QJsonObject& cells, int row) {
        QStringList texts;
        for (int c = 1; c <= captions.size(); ++c)
            texts << cells[TExcelApp::CellName(row, c)].toObject()[QStringLiteral("value")].toString();
        return texts;
    };
    const QJsonObject all = sheetOf(opened[0]);
    EXPECT_EQ(rowOf(all, 1), captions);
    EXPECT_TRUE(all.contains(TExcelApp::CellName(data.RowCount() + 1, 1)));
    EXPECT_FALSE(all.contains(TExcelApp::CellName(data.RowCount() + 2, 1)));

    const QJsonObject selected = sheetOf(opened[1]);
    EXPECT_EQ(rowOf(selected, 1), captions);
    EXPECT_EQ(rowOf(selected, 2), rowOf(all, 3));
    // The rows of the records not selected keep the list's row height, but no text.
    EXPECT_TRUE(selected[QStringLiteral("A3")].toObject()[QStringLiteral("value")].isNull());
    EXPECT_EQ(errorLog(), QString());
}

// "На карте" of an estate list opens the map window with the selected records (the page a stub
// that hands back what it was given).
TEST_F(ListsSmokeTest, OnTheMapShowsTheSelectedRecordsInTheMapWindow) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    SetMapPageTemplate(QStringLiteral(R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><script>
new QWebChannel(qt.webChannelTransport, function (channel) { document.title = JSON.stringify(channel.objects.map.page); });
</script></body></html>)"));
    clickSection(&TfmDorvantaMain::btLiving);
    ASSERT_NE(clickNode(3, 1), nullptr);
    TViewFormToolbar* list = currentList();
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->ViewData()->RowCount(), 1);
    QTreeView* grid = list->DataGrid();
    const QModelIndex first = grid->model()->index(0, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
    auto* action = list->findChild<QAction*>(QStringLiteral("MapAction"));
    ASSERT_NE(action, nullptr);

    QString caption;
    QJsonObject page;
    int polls = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TfmMapChromium* form = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TfmMapChromium*>(w); f && f->isVisible())
                form = f;
        const QString title = form ? form->ChrMap()->property("title").toString() : QString();
        if (title.startsWith(u'{') || ++polls > 1200) {
            poll.stop();
            if (form) {
                caption = form->windowTitle();
                page = QJsonDocument::fromJson(title.toUtf8()).object();
                form->reject();
            }
        }
    });
    poll.start(50);
    action->trigger();
    SetMapPageTemplate(QString());
    EXPECT_EQ(caption, QStringLiteral("Объекты на карте"));
    EXPECT_FALSE(page[u"EDITABLE"].toBool());
    EXPECT_EQ(page[u"ZOOM"].toInt(), 10);
    EXPECT_EQ(page[u"GEO_POINTS"].toArray().size(), 1);
    EXPECT_TRUE(boxes.isEmpty()) << takeBoxes().toStdString();
}

// "Автопоиск" of a demo demand chosen in its list, opened as its edit window and card open it:
// the match window of the record with its tabs and grid, closed without a box.
TEST_F(ListsSmokeTest, TheMatchWindowOfADemoDemandOpensAndCloses) {
    clickSection(&TfmDorvantaMain::btLiving);
    ASSERT_NE(clickNode(DC_FLAT_DEMAND, 1), nullptr);
    TViewFormToolbar* list = currentList();
    ASSERT_NE(list, nullptr);
    TViewData& data = *list->ViewData();
    ASSERT_GE(data.RowCount(), 1);
    const qint64 id = data.Row(0).Id;
    QTreeView* grid = list->DataGrid();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());

    QPointer<TAutoMatchFormBase> match = TFormManager::instance()->OpenAutoMatch(list, DC_FLAT_DEMAND, id, 0);
    ASSERT_TRUE(match);
    auto* window = qobject_cast<TfmViewAutoMatchObjects*>(match.data());
    ASSERT_NE(window, nullptr);
    ProcessEventsFor(100);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->ObjectId(), id);
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Заявка "))) << window->windowTitle().toStdString();
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" - Автопоиск")));
    EXPECT_GE(window->tcMatchSources->count(), 5);
    EXPECT_TRUE(window->tcMatchSources->tabText(0).startsWith(QStringLiteral("В работе (")));
    EXPECT_EQ(TFormManager::instance()->OpenAutoMatch(list, DC_FLAT_DEMAND, id, 0), match.data()) << "one per record";
    EXPECT_TRUE(boxes.isEmpty()) << takeBoxes().toStdString();

    window->close();
    ProcessEventsFor(20);
    EXPECT_FALSE(match);
    EXPECT_TRUE(boxes.isEmpty()) << takeBoxes().toStdString();
    EXPECT_EQ(errorLog(), QString());
}
