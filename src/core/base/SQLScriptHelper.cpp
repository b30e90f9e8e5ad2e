/*
 * Turns an id list into as many statements as there are chunks of the chunk size. Each Add method
 * builds a pattern with a "%s" slot. AddChunked then pages the ids through a non-unique TIdList
 * and appends one filled copy of the pattern per page to the caller's list.
 */
#include "core/base/SQLScriptHelper.h"

#include "core/base/IdList.h"

TSQLScriptHelper::TSQLScriptHelper(QStringList& lines, int chunkSize)
    : m_lines(&lines), m_chunkSize(chunkSize > 0 ? chunkSize : 1) {}

void TSQLScriptHelper::AddDelete(const QString& table, const QList<qint64>& ids, const QString& keyField) {
    AddChunked(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + keyField +
                   QStringLiteral(" IN (%s);"),
               ids);
}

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

void TSQLScriptHelper::AddChunked(const QString& pattern, const QList<qint64>& ids) {
    // A list that is not unique keeps repeats and the given order, so a repeated id is written as
    // many times as it occurs.
    TIdList list(false);
    for (qint64 id : ids)
        list.Add(id);
    // Only the first "%s" is the id slot; anything else in the pattern stays as written.
    const qsizetype slot = pattern.indexOf(QStringLiteral("%s"));
    for (int page = 1;; ++page) {
        const QString text = list.GetPageText(page, m_chunkSize);
        // Example: ids 11..15 with chunk size 2 give "11,12", "13,14" and "15", and the empty
        // fourth page ends the loop; an empty id list writes nothing.
        if (text.isEmpty())
            break;
        QString line = pattern;
        // A pattern without "%s" is appended unchanged once per chunk.
        if (slot >= 0)
            line.replace(slot, 2, text);
        m_lines->append(line);
    }
}
