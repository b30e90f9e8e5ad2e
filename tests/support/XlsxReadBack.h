// What office programs show of written files. Of an .xlsx file, read by a real reader (openpyxl,
// through tests/support/xlsx_dump.py): sheets by name, each with "cells" (by A1 name:
// value, type, font, fill, borders, halign, valign, wrap, numfmt), "merges", "widths"
// (characters by column letter), "heights" (points by row) and "page".
#pragma once

#include <QJsonObject>
#include <QString>

namespace dvtest {

// The workbook's {"sheets": [...]}; empty, with the reason in error, when it cannot be read.
QJsonObject readXlsx(const QString& path, QString* error = nullptr);

// What a word processor shows of a written .docx file, read by python-docx through
// tests/support/docx_dump.py: {"body": [...], "control_bytes": ..., "parts": [...]} (see there).
QJsonObject readDocx(const QString& path, QString* error = nullptr);

} // namespace dvtest
