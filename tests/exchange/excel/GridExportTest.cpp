// The grid export over a tree grid of the program's kind, read back by openpyxl.
#include "ExcelFixture.h"

#include "core/ui/MainServices.h"
#include "exchange/PlugExchange.h"
#include "exchange/excel/ExcelExport.h"
#include "framework/list/GridColumns.h"
#include "support/WithoutLibrary.h"

#include <QCursor>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

// Column 1 is hidden and the header sections are sized to 100, 1600 and 120 pixels. Turning off
// last-section stretch keeps those sizes as set.
class GridExportTest : public ExcelFixture {
protected:
    void SetUp() override {
        ExcelFixture::SetUp();
        model.setHorizontalHeaderLabels(
            {QStringLiteral("Адрес"), QStringLiteral("Скрытый"), QStringLiteral("Цена"), QStringLiteral("Примечание")});
        view.setModel(&model);
        view.setColumnHidden(1, true);
        view.header()->setStretchLastSection(false);
        view.header()->resizeSection(0, 100);
        view.header()->resizeSection(2, 1600);
        view.header()->resizeSection(3, 120);
        // The user dragged the note to the front: the export keeps the model's order.
        view.header()->moveSection(3, 0);
    }
    // Each item's size hint height is what the export turns into a row height. A height of 18
    // keeps the standard height, and 36 makes a taller multi-line row.
    QList<QStandardItem*> row(const QStringList& texts, int height) {
        QList<QStandardItem*> items;
        for (const QString& t : texts) {
            items << new QStandardItem(t);
            items.back()->setSizeHint(QSize(20, height));
        }
        return items;
    }
    // Rows "Кв-1".."Кв-N" of the given height.
    void plainRows(int count, int height) {
        for (int i = 1; i <= count; ++i)
            model.appendRow(row({QStringLiteral("Кв-%1").arg(i), QString(), QString::number(i * 1000), QString()}, height));
    }
    void exportGrid(bool selectedOnly, bool multiLine = false) {
        TExcelExport exporter(nullptr, QStringLiteral("Квартиры"));
        exporter.ExportGrid(&view, selectedOnly, multiLine);
        // The result is read after ExportGrid returns, because it is reported through the
        // exporter's field.
        failed = exporter.Failed;
    }
    void useFolder(const QString& path) {
        // Only the folder is replaced, so the recording opener and fault hook from the fixture
        // stay in force.
        TExcelEnvironment e = ExcelEnvironment();
        e.Folder = path;
        SetExcelEnvironment(e);
    }

    QStandardItemModel model{0, 4};
    QTreeView view;
    bool failed = false;
};

TEST_F(GridExportTest, VisibleColumnsInModelOrderWithTheGridsTextsWidthsAndRows) {
    QList<QStandardItem*> first =
        row({QStringLiteral("Кв-1"), QStringLiteral("скрыто"), QStringLiteral("две\r\nстроки"), QString()}, 36);
    // A collapsed child is exported too.
    first.front()->appendRow(row({QStringLiteral("Кв-1а"), QString(), QStringLiteral("\"кавычки\""),
                                  QStringLiteral("с\tтабуляцией")},
                                 36));
    model.appendRow(first);
    model.appendRow(row({QStringLiteral("Кв-2"), QString(), QStringLiteral("1 000"), QStringLiteral("=1+2")}, 36));
    // The hidden column is not counted.
    EXPECT_EQ(GetVisibleColumnCount(&view), 3);

    exportGrid(false, true);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    const QJsonObject sheet = openedSheet();

    const struct {
        const char* cell;
        QString value;
    } texts[] = {
        {"A1", QStringLiteral("Адрес")}, {"B1", QStringLiteral("Цена")},         {"C1", QStringLiteral("Примечание")},
        {"D1", QStringLiteral(" ")},     {"A2", QStringLiteral("Кв-1")},         {"B2", QStringLiteral("две строки")},
        {"C2", QStringLiteral(" ")},     {"D2", QStringLiteral(" ")},            {"A3", QStringLiteral("Кв-1а")},
        {"B3", QStringLiteral(" \"кавычки\"")}, {"C3", QStringLiteral("с    табуляцией")}, {"A4", QStringLiteral("Кв-2")},
        {"C4", QStringLiteral("=1+2")},
    };
    for (const auto& t : texts)
        EXPECT_EQ(valueOf(sheet, t.cell), t.value) << t.cell;
    EXPECT_EQ(cellOf(sheet, "C4")["type"].toString(), QStringLiteral("s"));
    EXPECT_TRUE(cellOf(sheet, "A5").isEmpty());

    const QJsonObject widths = sheet["widths"].toObject();
    // The 1600-pixel column is capped at 255, Excel's largest column width. The extra column D is
    // 1 wide.
    EXPECT_EQ(widths["A"].toDouble(), 17);
    EXPECT_EQ(widths["B"].toDouble(), 255);
    EXPECT_EQ(widths["C"].toDouble(), 20);
    EXPECT_EQ(widths["D"].toDouble(), 1);

    // Thin borders on every edge of the header and the rows, columns A to C only.
    for (const char* cell : {"A1", "C1", "B2", "A4", "C4"}) {
        EXPECT_EQ(bordersOf(sheet, cell), QStringLiteral("thin thin thin thin")) << cell;
        EXPECT_EQ(cellOf(sheet, cell)["numfmt"].toString(), QStringLiteral("General")) << cell;
    }
    for (const char* cell : {"D1", "D4"})
        EXPECT_EQ(bordersOf(sheet, cell), QStringLiteral("- - - -")) << cell;

    // Rows of 36 pixels: the header 20 points, the data rows 36 / 18 * 12.75, top-aligned
    // and wrapped as multi-line rows are.
    const QJsonObject heights = sheet["heights"].toObject();
    // The header row gets 20 points, and each data row 25.5, twice the standard 12.75 because the
    // rows are twice 18 pixels high.
    EXPECT_EQ(heights["1"].toDouble(), 20);
    for (const char* r : {"2", "3", "4"})
        EXPECT_EQ(heights[QLatin1String(r)].toDouble(), 25.5) << r;
    EXPECT_EQ(cellOf(sheet, "B1")["valign"].toString(), QStringLiteral("center"));
    EXPECT_FALSE(cellOf(sheet, "B1")["wrap"].toBool());
    for (const char* cell : {"A2", "C4"}) {
        EXPECT_EQ(cellOf(sheet, cell)["valign"].toString(), QStringLiteral("top")) << cell;
        EXPECT_TRUE(cellOf(sheet, cell)["wrap"].toBool()) << cell;
    }

    const QJsonObject page = sheet["page"].toObject();
    EXPECT_EQ(page["orientation"].toString(), QStringLiteral("landscape"));
    EXPECT_EQ(page["fitToHeight"].toInt(), 1000);
    EXPECT_TRUE(QFileInfo(opened.first()).fileName().startsWith(QStringLiteral("Квартиры ")));
}

TEST_F(GridExportTest, SelectedRowsComeInGridOrderAndStandardRowsKeepTheirHeights) {
    plainRows(5, 18);
    // Selected last row first: the sheet follows the grid.
    view.selectionModel()->select(model.index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    exportGrid(true);
    const QJsonObject sheet = openedSheet();
    EXPECT_EQ(valueOf(sheet, "A2"), QStringLiteral("Кв-2"));
    EXPECT_EQ(valueOf(sheet, "B3"), QStringLiteral("4000"));
    EXPECT_TRUE(cellOf(sheet, "A4").isEmpty());
    EXPECT_EQ(bordersOf(sheet, "C3"), QStringLiteral("thin thin thin thin"));
    // At 18 pixels the rows keep the standard height, so no heights are written and cells are not
    // top-aligned.
    EXPECT_TRUE(sheet["heights"].toObject().isEmpty());
    EXPECT_TRUE(cellOf(sheet, "A2")["valign"].isNull());
}

TEST_F(GridExportTest, NothingSelectedOrNoRowsGivesTheFramedHeaderAlone) {
    plainRows(3, 18);
    // The first export has nothing selected and the third runs after all rows are removed. Both
    // give only the framed header; the second, full export is not checked here.
    exportGrid(true);
    exportGrid(false);
    model.removeRows(0, 3);
    exportGrid(false);
    ASSERT_EQ(opened.size(), 3);
    for (qsizetype i : {0, 2}) {
        const QJsonObject sheet =
            dvtest::readXlsx(opened[i])["sheets"].toArray().at(0).toObject();
        EXPECT_EQ(valueOf(sheet, "C1"), QStringLiteral("Примечание")) << i;
        EXPECT_EQ(bordersOf(sheet, "C1"), QStringLiteral("thin thin thin thin")) << i;
        EXPECT_TRUE(cellOf(sheet, "A2").isEmpty()) << i;
    }
}

TEST_F(GridExportTest, FailuresShowTheirBoxAndLeaveNoFile) {
    plainRows(2, 18);
    // A plain file stands in the path where the folder should be made, so creating the folder must
    // fail.
    QFile plainFile(dir.path() + QStringLiteral("/file"));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();

    const struct {
        const char* name;
        QString folder; // empty: the fixture's
        QString failAt;
        QString box;
    } cases[] = {
        // No folder can be made under a file, even by root.
        {"unwritable folder", plainFile.fileName() + QStringLiteral("/Книги"), QString(),
         QStringLiteral("Ошибка: Ошибка инициализации MS Excel.")},
        {"the file written, then a failure", QString(), QStringLiteral("Write"),
         QStringLiteral("Ошибка: Ошибка при работе с MS Excel.")},
        {"paste refused", QString(), QStringLiteral("Paste"), QStringLiteral("Ошибка: Ошибка при работе с MS Excel.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file checks at 626 look in the fixture's folder, so the unwritable case must leave
        // nothing there either.
        useFolder(c.folder.isEmpty() ? folder : c.folder);
        failAt = c.failAt;
        boxes.clear();
        exportGrid(false);
        EXPECT_TRUE(failed);
        EXPECT_EQ(boxes, QStringList{c.box});
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_TRUE(files().isEmpty()) << files().join(", ").toStdString();
    }
    // The injected fault's message reaches the error log.
    EXPECT_TRUE(errorLog().contains("injected failure in Write"));

    // A refused page setup is no failure: the sheet comes without it.
    useFolder(folder);
    // A refused page setup still gives a workbook with the rows, just without landscape
    // orientation.
    failAt = QStringLiteral("PageSetup");
    boxes.clear();
    exportGrid(false);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(boxes.isEmpty());
    const QJsonObject sheet = openedSheet();
    EXPECT_EQ(valueOf(sheet, "A3"), QStringLiteral("Кв-2"));
    EXPECT_NE(sheet["page"].toObject()["orientation"].toString(), QStringLiteral("landscape"));
}

// The workbook writer is opened by the first export: a system without it gets the export's own
// box, not a crash.
TEST_F(GridExportTest, AWriterLibraryThatCannotBeLoadedIsAnInitialisationError) {
    // In the normal run, the test starts itself again in a child process without the library and
    // checks only the child's result. The body below runs in that child.
    if (!dvtest::runsWithoutLibrary()) {
        QString output;
        EXPECT_TRUE(dvtest::runCurrentTestWithoutLibrary("libxlsxwriter.so.4", &output)) << output.toStdString();
        return;
    }
    plainRows(2, 18);
    exportGrid(false);
    EXPECT_TRUE(failed);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Ошибка: Ошибка инициализации MS Excel.")});
    EXPECT_TRUE(errorLog().contains("libxlsxwriter.so.4")) << errorLog().toStdString();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(files().isEmpty());
}

// The match window's grid reaches the export through the main services, its rows of
// several lines top-aligned and wrapped.
TEST_F(GridExportTest, GridsOfOtherWindowsGoThroughTheMainServices) {
    // Rows of 36 pixels, exported with the multi-line flag, are expected top-aligned and wrapped.
    plainRows(2, 36);
    TScopedMainServices scopedMainServices;
    // The exchange registers its grid export inside the scoped main services set up on the line
    // above.
    PlugExchangeIntoCore();
    ASSERT_TRUE(MainServices().ExportItemView);
    MainServices().ExportItemView(nullptr, &view, false, true);
    const QJsonObject sheet = openedSheet();
    EXPECT_EQ(valueOf(sheet, "A3"), QStringLiteral("Кв-2"));
    EXPECT_EQ(cellOf(sheet, "B3")["valign"].toString(), QStringLiteral("top"));
    EXPECT_TRUE(cellOf(sheet, "B3")["wrap"].toBool());
}

TEST_F(GridExportTest, ColumnAtCursor) {
    plainRows(1, 18);
    view.resize(800, 200);
    view.show();
    // Visual order: note (120 px), address (100 px), price.
    QCursor::setPos(view.viewport()->mapToGlobal(QPoint(130, 5)));
    EXPECT_EQ(GetColumnAtCursor(&view), 0);
    QCursor::setPos(view.viewport()->mapToGlobal(QPoint(10, 5)));
    EXPECT_EQ(GetColumnAtCursor(&view), 3);
}

} // namespace
