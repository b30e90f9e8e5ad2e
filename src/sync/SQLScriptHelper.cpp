/*
 * Turns lists of ids into SQL statements appended to a caller-owned string list: each Add method
 * builds a pattern with one "%s" id slot, and AddChunked splits the ids into chunks of at most
 * m_chunkSize, writing one statement per chunk with that chunk's ids joined by commas. The helper
 * keeps a pointer to the list it was given, so that list must outlive it.
 */
#include "sync/SQLScriptHelper.h"

#include <algorithm>

// A chunk size of zero or less becomes 1, so the chunk loop in AddChunked always advances.
TSQLScriptHelper::TSQLScriptHelper(QStringList& lines, int chunkSize)
    : m_lines(&lines), m_chunkSize(chunkSize > 0 ? chunkSize : 1) {}

void TSQLScriptHelper::AddDelete(const QString& table, const QList<qint64>& ids, const QString& keyField) {
    AddChunked(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + keyField +
                   QStringLiteral(" IN (%s);"),
               ids);
}

// Example: table T, number 5, field F, key ID and ids {1,2} give "DELETE FROM T WHERE F=5 and ID
// IN (1,2);" with a chunk size of 2 or more.
void TSQLScriptHelper::AddDeleteWhere(const QString& table, qint64 number, const QString& field,
                                      const QString& keyField, const QList<qint64>& ids) {
    AddChunked(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + field + QStringLiteral("=") +
                   QString::number(number) + QStringLiteral(" and ") + keyField + QStringLiteral(" IN (%s);"),
               ids);
}

void TSQLScriptHelper::AddUpdate(const QString& table, const QList<qint64>& ids, const QString& keyField,
                                 const QString& assignments) {
    AddChunked(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + assignments + QStringLiteral(" WHERE ") +
                   keyField + QStringLiteral(" IN (%s);"),
               ids);
}

// Example: chunk size 2 and ids {1,2,3} give two lines, one with "(1,2)" and one with "(3)"; an
// empty id list appends nothing.
void TSQLScriptHelper::AddChunked(const QString& pattern, const QList<qint64>& ids) {
    // Only the first "%s" is the id slot; anything else in the pattern stays as written.
    const qsizetype slot = pattern.indexOf(QStringLiteral("%s"));
    for (qsizetype start = 0; start < ids.size(); start += m_chunkSize) {
        const qsizetype end = std::min<qsizetype>(start + m_chunkSize, ids.size());
        QString text;
        for (qsizetype i = start; i < end; ++i) {
            if (i > start)
                text += u',';
            text += QString::number(ids[i]);
        }
        QString line = pattern;
        // A pattern without "%s" is appended unchanged, once per chunk.
        if (slot >= 0)
            line.replace(slot, 2, text);
        m_lines->append(line);
    }
}
