#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Writes DELETE and UPDATE statements over long id lists, a bounded number of ids per
// statement, so that no statement outgrows what the server accepts. Table, field and
// assignment texts come from the program itself; only the ids vary.
class TSQLScriptHelper {
public:
    // lines: the script appended to, not owned.
    TSQLScriptHelper(QStringList& lines, int chunkSize);

    QStringList& Lines() const { return *m_lines; }
    int ChunkSize() const { return m_chunkSize; }

    void AddDelete(const QString& table, const QList<qint64>& ids, const QString& keyField);
    void AddDeleteWhere(const QString& table, qint64 number, const QString& field, const QString& keyField,
                        const QList<qint64>& ids);
    void AddUpdate(const QString& table, const QList<qint64>& ids, const QString& keyField,
                   const QString& assignments);
    // The pattern once per chunk of ids, its one "%s" replaced by the chunk joined by ",".
    void AddChunked(const QString& pattern, const QList<qint64>& ids);

private:
    QStringList* m_lines;
    int m_chunkSize;
};
