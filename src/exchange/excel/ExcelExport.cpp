/*
 * Turns what a grid shows into a one-sheet workbook and runs each Excel output with its failure
 * handling. ExportGrid builds one tab-separated text: a caption line, then one line per model node
 * (visited depth-first by forEachNode, its cells rendered by displayText and cleaned by
 * GridCellText and GridLine). It sets formats, column widths and row heights by ranges, pastes the
 * text at A1 and shows the workbook. RunExcelOutput wraps the whole fill: it connects first, then
 * runs the fill, and on any exception reports it through ReportExcelFailure and abandons the
 * workbook.
 */
#include "exchange/excel/ExcelExport.h"

#include "core/base/ErrorLog.h"
#include "exchange/excel/ExcelExportTexts.h"
#include "exchange/template/ExcelTemplate.h"
#include "framework/list/GridColumns.h"
#include "platform/MessageBox.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <cmath>
#include <functional>

namespace {

const QString kInitError = QStringLiteral("Ошибка инициализации MS Excel.");

// Every node of the model, depth-first, collapsed children too.
void forEachNode(const QAbstractItemModel& model, const QModelIndex& parent,
                 const std::function<void(const QModelIndex&)>& visit) {
    // Each row is visited through its column-0 index. The recursion follows hasChildren rather
    // than expansion, so collapsed branches are exported too.
    const int rows = model.rowCount(parent);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex node = model.index(r, 0, parent);
        visit(node);
        if (model.hasChildren(node))
            forEachNode(model, node, visit);
    }
}

// The text the grid paints in a cell: a text as it is, other values as the cell's
// delegate renders them.
QString displayText(const QAbstractItemView& grid, const QModelIndex& index) {
    const QVariant value = index.data(Qt::DisplayRole);
    // An invalid value gives an empty text. A string is taken as it is, so only other types go
    // through the delegate's locale-aware rendering.
    if (value.typeId() == QMetaType::QString || !value.isValid())
        return value.toString();
    if (auto* delegate = qobject_cast<QStyledItemDelegate*>(grid.itemDelegateForIndex(index)))
        return delegate->displayText(value, grid.locale());
    return value.toString();
}

// The line breaks of a row become blanks, so that it stays one row of the sheet.
} // namespace

TExcelExport::TExcelExport(QWidget* owner, const QString& title)
    : m_owner(owner), m_excel(std::make_unique<TExcelApp>(owner, title)) {}

TExcelExport::~TExcelExport() = default;

QString TExcelExport::GridCellText(const QString& text) {
    // An empty text becomes one blank, so the cell holds a value rather than none.
    if (text.isEmpty())
        return QStringLiteral(" ");
    QString result = text;
    // A leading quote would be taken for the start of a quoted field.
    if (result.startsWith(u'"'))
        result.prepend(u' ');
    // TAB separates cells in the pasted text, so a TAB inside a cell would split it.
    result.replace(u'\t', QStringLiteral("    "));
    return result;
}

// For ["a", "b"] the line is "a\tb\t ". The final blank fills an extra column, which ExportGrid
// narrows to width 1 and leaves out of the borders. ExcelOneLine keeps the row from being split at
// CRLF.
QString TExcelExport::GridLine(const QStringList& texts) {
    QString line;
    for (const QString& t : texts) {
        line += t;
        line += u'\t';
    }
    line += u' ';
    return ExcelOneLine(line);
}

int GridDefaultRowHeight(const QAbstractItemView* grid) {
    if (auto* table = qobject_cast<const QTableView*>(grid))
        return table->verticalHeader()->defaultSectionSize();
    const QAbstractItemModel* model = grid->model();
    const QHeaderView* header = GridHeader(grid);
    if (model && model->rowCount() > 0) {
        // A hidden column has no cell to measure.
        int column = 0;
        // The search stops at the last column even when that one is hidden too.
        while (header && column < model->columnCount() - 1 && header->isSectionHidden(column))
            ++column;
        const int height = grid->visualRect(model->index(0, column)).height();
        if (height > 0)
            return height;
    }
    // No row to measure: what the delegate asks of one.
    QStyleOptionViewItem option;
    option.initFrom(grid);
    // Without a delegate the height is 0.
    return grid->itemDelegate() ? grid->itemDelegate()->sizeHint(option, QModelIndex()).height() : 0;
}

void TExcelExport::ExportGrid(QAbstractItemView* grid, bool selectedOnly, bool multiLine) {
    // Failed keeps its value when there is nothing to export.
    if (!grid || !grid->model())
        return;
    TExcelApp& excel = *m_excel;
    Failed = !RunExcelOutput(m_owner, excel, [&] {
        const QAbstractItemModel& model = *grid->model();
        const QHeaderView* header = GridHeader(grid);
        // The visible columns in the model's order, whatever order the user dragged them into.
        QList<int> columns;
        // Columns are tested by logical index, so the sheet follows the model's order.
        for (int c = 0; c < model.columnCount(); ++c)
            if (!header || !header->isSectionHidden(c))
                columns << c;
        const int visible = int(columns.size());

        excel.SetSheetsInNewWorkbook(1);
        excel.AddWorkbook();
        excel.SelectSheet(0);
        // The whole sheet starts as text. The filled range is set back to General at the end, and
        // the later assignment wins there.
        excel.Cells().SetNumberFormat(QString::fromUtf16(xlTextFormat));
        // The page is one page wide and up to 1000 pages tall. A failure here returns false and is
        // not raised.
        excel.SetupPage(xlLandscape, 1000);

        // Captions too go through the row rules: a caption of two lines stays in row 1.
        QStringList texts;
        for (int c : std::as_const(columns))
            texts << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().replace(u'\t', QStringLiteral("    "));
        QString text = GridLine(texts);

        const QItemSelectionModel* selection = grid->selectionModel();
        int nodes = 0;
        // nodes counts every node visited, selected or not. The row formatting below covers rows 2
        // to nodes + 1.
        forEachNode(model, QModelIndex(), [&](const QModelIndex& node) {
            ++nodes;
            // A row is included when any of its cells is selected. Without a selection model,
            // selectedOnly exports the caption row only.
            if (selectedOnly && !(selection && selection->rowIntersectsSelection(node.row(), node.parent())))
                return;
            texts.clear();
            for (int c : std::as_const(columns))
                texts << GridCellText(displayText(*grid, node.siblingAtColumn(c)));
            text += QStringLiteral("\r\n");
            text += GridLine(texts);
        });

        for (int k = 1; k <= visible; ++k) {
            const int pixels = header ? header->sectionSize(columns[k - 1]) : 0;
            // A width of 100 pixels gives nearbyint(16.67) = 17 characters. A width is capped at
            // 255, and a grid without a header gets 0.
            excel.Cell(1, k).SetColumnWidth(std::min(255.0, std::nearbyint(pixels / 6.0)));
        }
        excel.Cell(1, visible + 1).SetColumnWidth(1);

        const int rowHeight = GridDefaultRowHeight(grid);
        // At a default height of 18 pixels no row height or alignment is set. Otherwise a height
        // of 24 pixels gives 24 / 18 × 12.75 = 17 points for each data row, and the caption row
        // gets 20.
        if (rowHeight != 18) {
            excel.Cell(1, 1).SetRowHeight(20);
            excel.Range(1, 1, 1, visible).SetVerticalAlignment(xlCenter);
            if (nodes > 0) {
                excel.Range(2, 1, nodes + 1, 1).SetRowHeight(rowHeight / 18.0 * 12.75);
                TExcelRange rows = excel.Range(2, 1, nodes + 1, visible);
                rows.SetVerticalAlignment(multiLine ? xlTop : xlCenter);
                if (multiLine)
                    rows.SetWrapText(true);
            }
        }

        excel.Paste(excel.Cell(1, 1), text);
        // UsedRange is read after the paste because it spans the cells that hold values. Its last
        // column is the trailing blank of each line, so the borders stop one column before it.
        const TExcelRange used = excel.UsedRange();
        TExcelRange filled = excel.Range(1, 1, used.RowsCount(), used.ColumnsCount() - 1);
        filled.SetBordersLineStyle(xlContinuous);
        filled.SetNumberFormat(QString());
        excel.Show();
    });
}

void ReportExcelFailure(QWidget* owner, const std::exception& e) {
    // The failure is logged before the box is shown.
    WriteErrorLog(QString(), &e, true);
    // Only an EExcelContentError carries a message meant for the user. Anything else gets the
    // general work error.
    const auto* content = dynamic_cast<const EExcelContentError*>(&e);
    ShowSystemMessageBox(owner, content ? content->message() : kExcelWorkError, kExcelErrorCaption, MsgIcon::Error);
}

bool RunExcelOutput(QWidget* owner, TExcelApp& excel, const std::function<void()>& fill) {
    try {
        // A connection failure gets its own message, and nothing is abandoned because nothing has
        // been written yet.
        excel.Connect();
    } catch (const std::exception& e) {
        WriteErrorLog(QString(), &e, true);
        ShowSystemMessageBox(owner, kInitError, kExcelErrorCaption, MsgIcon::Error);
        return false;
    }
    try {
        fill();
        return true;
    } catch (const std::exception& e) {
        ReportExcelFailure(owner, e);
        // Abandon runs after the message, and it deletes any file Show already wrote.
        excel.Abandon();
        return false;
    }
}
