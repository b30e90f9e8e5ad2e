#pragma once

// What the list export and the template export both tell the user and do to a cell's text.

#include <QString>

inline const QString kExcelWorkError = QStringLiteral("Ошибка при работе с MS Excel.");
inline const QString kExcelErrorCaption = QStringLiteral("Ошибка");

// A cell keeps to one line: every line break becomes a blank.
inline QString ExcelOneLine(QString line) {
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    return line;
}
