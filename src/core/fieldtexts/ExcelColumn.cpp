/*
 * Maps the eleven reference-entry attribute names to the 1-based indexes the templates store, and
 * back, and keeps a column's socr text together with its split lines.
 */
#include "core/fieldtexts/ExcelColumn.h"

namespace {
const char* const kAttrNames[] = {"ID",      "NPP",     "PARENT_ID", "NAME",    "ABBR",   "VAL",
                                  "EXTRA_1", "EXTRA_2", "EXTRA_3",   "EXTRA_4", "EXTRA_5"};
}

int ExcelAttrIndex(const QString& name) {
    const QString n = name.trimmed();
    for (int i = 0; i < 11; ++i)
        if (n.compare(QLatin1String(kAttrNames[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

QString ExcelAttrName(int index) {
    return index >= 1 && index <= 11 ? QString::fromLatin1(kAttrNames[index - 1]) : QString();
}

void TExcelColumn::SetSocrList(const QString& text) {
    m_socrList = text;
    // An empty text gives no lines rather than one empty line.
    m_socrLines = text.isEmpty() ? QStringList() : text.split(u'|');
}
