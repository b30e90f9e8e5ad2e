// What a spreadsheet program shows of a written .xlsx file, read by a real reader (openpyxl,
// through tests/support/xlsx_dump.py): sheets by name, each with "cells" (by A1 name:
// value, type, font, fill, borders, halign, valign, wrap, numfmt), "merges", "widths"
// (characters by column letter), "heights" (points by row) and "page".
#pragma once

#include <QJsonObject>
#include <QString>

namespace dvtest {

// The workbook's {"sheets": [...]}; empty, with the reason in error, when it cannot be read.
QJsonObject readXlsx(const QString& path, QString* error = nullptr);

} // namespace dvtest
