/*
 * Writes a building scheme to a new Excel workbook, one sheet per section, through the program's
 * Excel wrapper. Export first refuses schemes too large for a sheet. For each section,
 * ExportSection then pastes the tab-separated text built by SectionText, and FormatSection styles
 * the same cells. The two must agree on the layout. Row 1 holds the address, row 2 the section
 * title, then come four rows per floor from the top floor down. Column 1 holds the floor label,
 * and each flat place takes two columns from column 2.
 */
#include "exchange/schemes/BuildingSchemeExport.h"

#include "exchange/excel/ExcelApp.h"
#include "exchange/excel/ExcelExport.h"
#include "exchange/schemes/BuildingScheme.h"
#include "exchange/schemes/BuildingSchemeViews.h"

#include <algorithm>

namespace {

const QString kTab = QStringLiteral("\t");
const QString kLineEnd = QStringLiteral("\r\n");
// The fills of sold flats (silver, grey text) and the palette of booked and deposit ones.
constexpr int kSoldFillExcel = 12632256;
constexpr int kSoldTextExcel = 8421504;
constexpr int kBookedIndex = 36;
constexpr int kDepositIndex = 35;

void frame(TExcelRange range) {
    range.BorderAround(xlContinuous, xlThin, xlAutomatic, xlAutomatic);
}

// The floors of a section that are output: those up to its floor count that are stored.
int outputFloors(const TBuildingSection& section) {
    // Extra floors above the count are left out, and so is any count beyond the stored floors.
    return std::min<int>(section.FloorCount, int(section.Floors.size()));
}

// A scheme that cannot be laid out on worksheets is refused before a workbook is made.
void checkFitsWorkbook(const TBuildingScheme& scheme) {
    const auto refuse = [](const QString& what) {
        throw EExcelContentError(what + QStringLiteral("\r\nИзмените параметры здания и повторите операцию."));
    };
    bool anyFloor = false;
    // Each refusal throws, so the first limit exceeded stops the run before AddWorkbook.
    for (const auto& section : scheme.Sections) {
        const int floors = outputFloors(*section);
        anyFloor = anyFloor || floors > 0;
        // Two title rows, four rows per floor; a label column, two columns per flat place.
        if (4 * qint64(floors) + 2 > kExcelMaxRow)
            refuse(QStringLiteral("В секции %1 %2 этажей: на листе Excel помещается не более %3.")
                       .arg(section->Number)
                       .arg(floors)
                       .arg((kExcelMaxRow - 2) / 4));
        // Every floor in the list is checked, extras included, though only the counted floors are
        // written.
        for (const auto& floor : section->Floors)
            if (2 * qint64(floor->FlatsOnFloor) + 1 > kExcelMaxColumn)
                refuse(QStringLiteral("В секции %1 на этаже %2 %3 квартир: на листе Excel помещается не более %4 "
                                      "квартир на этаже.")
                           .arg(section->Number)
                           .arg(floor->Number)
                           .arg(floor->FlatsOnFloor)
                           .arg((kExcelMaxColumn - 1) / 2));
    }
    if (!anyFloor)
        refuse(QStringLiteral("В схеме здания нет ни одного этажа."));
}

} // namespace

TBuildingSchemeExport::TBuildingSchemeExport(QWidget* window) : m_window(window) {}

TBuildingSchemeExport::~TBuildingSchemeExport() = default;

bool TBuildingSchemeExport::Export(const TBuildingScheme& scheme) {
    // A workbook of its own for every run: a failed run must not take an earlier one's file.
    TExcelApp excel(m_window, QStringLiteral("Схема здания"));
    return RunExcelOutput(m_window, excel, [&] {
        checkFitsWorkbook(scheme);
        // The sheet count is set before the workbook exists, so it opens with one sheet per
        // section. The sheets are then selected by list position from 0.
        excel.SetSheetsInNewWorkbook(int(scheme.Sections.size()));
        excel.AddWorkbook();
        const QString address = scheme.AddressText();
        for (size_t i = 0; i < scheme.Sections.size(); ++i) {
            excel.SelectSheet(int(i));
            ExportSection(excel, *scheme.Sections[i], address);
        }
        excel.Show();
    });
}

void TBuildingSchemeExport::ExportSection(TExcelApp& excel, const TBuildingSection& section,
                                          const QString& address) {
    excel.CurrentSheet().SetName(QString::number(section.Number));
    TExcelRange all = excel.Cells();
    // The text format keeps values such as flat numbers and areas as pasted instead of letting
    // Excel convert them.
    all.SetNumberFormat(QString::fromUtf16(xlTextFormat));
    all.SetFontSize(8);
    excel.SetupPage(xlPortrait, 1);
    // The leading tab puts the address in column 2, and the section text follows from row 2.
    excel.Paste(excel.Cell(1, 1), kTab + address + kLineEnd + SectionText(section));
    FormatSection(excel, section);
}

QString TBuildingSchemeExport::SectionText(const TBuildingSection& section) {
    QString text = kTab + QStringLiteral("Секция № ") + QString::number(section.Number) + kLineEnd;
    const int floors = outputFloors(section);
    // Floors are taken by list position from the top counted floor down, not by floor number.
    for (int f = floors - 1; f >= 0; --f) {
        const TBuildingFloor& floor = *section.Floor(f);
        for (int line = 1; line <= 4; ++line) {
            text += (line == 1   ? QString::number(floor.Number)
                     : line == 2 ? QStringLiteral("этаж")
                                 : QString()) +
                    kTab;
            for (int j = 0; j < floor.FlatsOnFloor; ++j) {
                const int n = floor.FirstFlatNum + j;
                const TBuildingFlat* flat = floor.FlatPlace(j);
                QString first, second;
                if (line == 1)
                    first = BuildingFlatNumberText(flat, n);
                else if (flat && line == 2) {
                    first = QString::number(flat->ROOM_COUNT) + u'к';
                    second = flat->StateText;
                } else if (flat && line == 3) {
                    second = BuildingFlatAreasText(*flat);
                } else if (flat && line == 4) {
                    first = flat->WINDOWS_DISPOSITION;
                    second = BuildingFlatPriceText(*flat);
                }
                text += first + kTab + second + kTab;
            }
            text += kLineEnd;
        }
    }
    return text;
}

void TBuildingSchemeExport::FormatSection(TExcelApp& excel, const TBuildingSection& section) {
    const int floors = outputFloors(section);
    // A section without floors has its two title rows only.
    if (floors <= 0)
        return;
    // Widths and alignment are set for the widest floor, extras included, over all output rows.
    const int widest = section.MaxFlatsOnFloor();
    // Example: 2 floors give rows 3 to 6 for the upper floor and 7 to 10 for the lower, so the
    // last row is 10.
    const int last = 4 * floors + 2;
    TExcelRange labels = excel.Range(3, 1, last, 1);
    labels.SetHorizontalAlignment(xlCenter);
    labels.SetColumnWidth(4);
    for (int p = 1; p <= widest; ++p) {
        TExcelRange left = excel.Range(3, 2 * p, last, 2 * p);
        left.SetHorizontalAlignment(xlLeft);
        left.SetColumnWidth(7);
        TExcelRange right = excel.Range(3, 2 * p + 1, last, 2 * p + 1);
        right.SetHorizontalAlignment(xlRight);
        right.SetColumnWidth(12);
    }
    int r = 3;
    for (int f = floors - 1; f >= 0; --f, r += 4) {
        const TBuildingFloor& floor = *section.Floor(f);
        TExcelRange label = excel.Cell(r, 1);
        label.SetFontSize(12);
        label.SetFontBold(true);
        frame(excel.Range(r, 1, r + 3, 1));
        for (int j = 0; j < floor.FlatsOnFloor; ++j) {
            // Place j takes columns c and c + 1, so place 0 is columns 2 and 3.
            const int c = 2 * (j + 1);
            TExcelRange block = excel.Range(r, c, r + 3, c + 1);
            frame(block);
            const TBuildingFlat* flat = floor.FlatPlace(j);
            // Empty places are framed but not filled.
            if (!flat)
                continue;
            switch (flat->State) {
            case bfsSold:
                block.SetInteriorColor(kSoldFillExcel);
                block.SetFontColor(kSoldTextExcel);
                break;
            case bfsBooked:
                block.SetInteriorColorIndex(kBookedIndex);
                break;
            case bfsDeposit:
                block.SetInteriorColorIndex(kDepositIndex);
                break;
            case bfsOnSale:
                break;
            }
            frame(block);
            // These match SectionText. Row r + 1, column c holds the room count, and row r + 2,
            // column c + 1 holds the areas.
            TExcelRange rooms = excel.Cell(r + 1, c);
            rooms.SetFontSize(12);
            rooms.SetFontBold(true);
            excel.Cell(r + 2, c + 1).SetFontBold(true);
        }
    }
}
