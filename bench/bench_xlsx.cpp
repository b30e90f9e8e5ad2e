// The grid export of 100 000 rows of 12 columns of plausible list texts, offscreen: the
// program's ExportGrid over a QTreeView of an in-memory model (the desktop's opener off)
// against libxlsxwriter writing the same 1 200 000 strings with the same thin borders and
// column widths, one format for the header and one for the data, default workbook options.
// Wall clock and processor time, best of five runs after a warm-up; the workbooks go to a
// temporary folder and are deleted after each run. The optional argument sets the rows.
#include "exchange/excel/ExcelApp.h"
#include "exchange/excel/ExcelExport.h"

#include <xlsxwriter.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int kColumns = 12;

const char* const kCaptions[kColumns] = {"Район", "Улица", "Дом", "Этаж", "Комнат", "Площадь", "Кухня", "Цена",
                                         "Агент", "Телефон", "Дата", "Примечание"};
const char* const kDistricts[] = {"Центральный", "Ленинский", "Октябрьский", "Советский", "Заречный"};
const char* const kStreets[] = {"ул. Ленина", "пр. Мира", "ул. Гагарина", "ул. Садовая", "ул. Молодёжная",
                                "пер. Школьный"};
const char* const kAgents[] = {"Иванова Е. П.", "Петров А. С.", "Сидорова М. В.", "Кузнецов Д. И."};
const char* const kNotes[] = {"", "Хороший ремонт, пластиковые окна", "Срочно, торг", "Рядом школа и детский сад",
                              "Без ремонта; документы готовы"};

// The texts of a list of flats, computed once.
class TextModel : public QAbstractTableModel {
public:
    // All rows × 12 texts are built here, before any timing, so data() and cell() only look them
    // up. For example row 0 gives "1/9", "30,5" and 1500000, and row 1 gives 1507919 as its price.
    explicit TextModel(int rows) : m_rows(rows), m_cells(size_t(rows) * kColumns) {
        for (int r = 0; r < rows; ++r) {
            QString* c = &m_cells[size_t(r) * kColumns];
            c[0] = QString::fromUtf8(kDistricts[r % 5]);
            c[1] = QString::fromUtf8(kStreets[r % 6]);
            c[2] = QString::number(1 + r % 120);
            c[3] = QStringLiteral("%1/%2").arg(1 + r % 9).arg(9);
            c[4] = QString::number(1 + r % 4);
            c[5] = QString::number(30 + (r * 7) % 90) + QStringLiteral(",5");
            c[6] = QString::number(6 + r % 9);
            c[7] = QString::number(1500000 + (r * 7919) % 9000000);
            c[8] = QString::fromUtf8(kAgents[r % 4]);
            c[9] = QStringLiteral("+7 912 %1-%2-%3").arg(100 + r % 900).arg(10 + r % 90).arg(10 + (r / 7) % 90);
            c[10] = QStringLiteral("%1.%2.2026").arg(1 + r % 28, 2, 10, QChar(u'0')).arg(1 + r % 12, 2, 10, QChar(u'0'));
            c[11] = QString::fromUtf8(kNotes[r % 5]);
        }
    }
    // A valid parent has no children, so the tree view shows a flat list.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        return m_cells[size_t(index.row()) * kColumns + size_t(index.column())];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return QString::fromUtf8(kCaptions[section]);
    }
    // Gives the bare side the same texts without going through QVariant.
    const QString& cell(int row, int column) const { return m_cells[size_t(row) * kColumns + size_t(column)]; }

private:
    int m_rows;
    std::vector<QString> m_cells;
};

struct Times {
    double wall;
    double cpu;
};

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Both clocks start before run and are read after it.
Times measure(const std::function<void()>& run) {
    QElapsedTimer timer;
    timer.start();
    const double cpu0 = cpuMs();
    run();
    return {timer.nsecsElapsed() / 1e6, cpuMs() - cpu0};
}

// after() runs outside the measurement and deletes the workbook, so every run writes a new file.
// The minima are kept separately.
Times best(const std::function<void()>& run, const std::function<void()>& after) {
    Times b{1e30, 1e30};
    measure(run); // warm-up
    after();
    for (int i = 0; i < 5; ++i) {
        const Times t = measure(run);
        after();
        b.wall = std::min(b.wall, t.wall);
        b.cpu = std::min(b.cpu, t.cpu);
    }
    return b;
}

// Any libxlsxwriter error ends the program at once with exit code 1.
void check(lxw_error error) {
    if (error != LXW_NO_ERROR) {
        std::fprintf(stderr, "libxlsxwriter: %s\n", lxw_strerror(error));
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    // A platform that is already set is kept; otherwise the offscreen one is used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, and max raises that to one row.
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;

    QTemporaryDir dir;
    TExcelEnvironment environment;
    environment.Folder = dir.path();
    environment.Opener = [](const QUrl&) { return true; };
    // Set before any export, so the program's workbooks are written into the temporary folder.
    SetExcelEnvironment(environment);

    TextModel model(rows);
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setModel(&model);
    // Widths go from 60 for the first column to 170 for the twelfth, and the bare side reads them
    // back.
    for (int c = 0; c < kColumns; ++c)
        view.header()->resizeSection(c, 60 + 10 * c);
    const auto clear = [&] {
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.path() + u'/' + f);
    };

    bool failed = false;
    const Times ours = best(
        [&] {
            // A new exporter is made each run. failed stays set once any run reports a failure.
            TExcelExport exporter(nullptr, QStringLiteral("Квартиры"));
            exporter.ExportGrid(&view, false, false);
            failed = failed || exporter.Failed;
        },
        clear);
    if (failed) {
        std::fprintf(stderr, "the export failed\n");
        return 1;
    }

    const QByteArray bareFile = QFile::encodeName(dir.path() + QStringLiteral("/bare.xlsx"));
    const Times bare = best(
        [&] {
            lxw_workbook* book = workbook_new(bareFile.constData());
            lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
            lxw_format* framed = workbook_add_format(book);
            // This single thin-border format is applied to every header and data cell.
            format_set_border(framed, LXW_BORDER_THIN);
            for (int c = 0; c < kColumns; ++c)
                check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                                           double(std::min(255, (view.header()->sectionSize(c) + 3) / 6)), nullptr));
            for (int c = 0; c < kColumns; ++c)
                check(worksheet_write_string(sheet, 0, lxw_col_t(c), kCaptions[c], framed));
            // Data starts on row 1 under the header. Empty notes (every row with r % 5 == 0) are
            // written as blank cells, so they still get the border.
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < kColumns; ++c) {
                    const QString& text = model.cell(r, c);
                    if (!text.isEmpty())
                        check(worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), text.toUtf8().constData(),
                                                     framed));
                    else
                        check(worksheet_write_blank(sheet, lxw_row_t(r + 1), lxw_col_t(c), framed));
                }
            // The file is written only at close, so the write itself is counted in the time.
            check(workbook_close(book));
        },
        clear);

    std::printf("rows %d, columns %d\n", rows, kColumns);
    std::printf("%-30s %10.1f ms (cpu %10.1f ms)\n", "ExportGrid", ours.wall, ours.cpu);
    std::printf("%-30s %10.1f ms (cpu %10.1f ms)\n", "bare libxlsxwriter", bare.wall, bare.cpu);
    std::printf("ratio: %.2f (cpu %.2f), goal 1.5\n", ours.wall / bare.wall, ours.cpu / bare.cpu);
    std::printf("table|xlsx: grid export %d x %d|%.1f|%.1f|%.2f|1.5\n", rows, kColumns, ours.wall, bare.wall,
                ours.cpu / bare.cpu);
    return 0;
}
