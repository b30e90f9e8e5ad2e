#pragma once

#include "platform/Exceptions.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

// A file that cannot be opened for reading, or created for writing.
DV_DECLARE_EXCEPTION(EFOpenError, Exception)
DV_DECLARE_EXCEPTION(EFCreateError, Exception)
// A file whose text would not fit in the memory the program can still take; its message says so.
DV_DECLARE_EXCEPTION(EFileTooLarge, Exception)

// The fields of one row of an import file, positions 1 to 256.
class TCSVRow {
public:
    static constexpr int Size = 256;

    // Empty outside 1..256.
    QString At(int position) const;
    // ERangeError outside 1..256.
    void Set(int position, const QString& value);
    void Clear();

private:
    std::array<QString, Size> m_fields;
    int m_used = 0; // the fields from the first up to the last set since the row was cleared
};

// An import file split into rows of fields. The file is Windows-1251 text read whole;
// lines end at CR LF, CR or LF and a NUL character ends the text. A field enclosed in
// quotes may hold separators and line breaks; two quotes inside stand for one.
class TCSVReader {
public:
    // Reads nothing yet.
    explicit TCSVReader(const QString& fileName);

    // TAB for a ".txt" file (letter case aside), ";" for any other.
    static QChar SeparatorForFile(const QString& fileName);

    QString FileName;
    QChar Separator = u';';
    QChar QuoteChar = u'"';

    // Loads every line of the file: EFOpenError when it cannot be read or is no regular file
    // (a device, a pipe, a folder), EFileTooLarge before anything is read when its text would
    // not fit in memory. `progress` is told the bytes read of the file's size as the reading
    // goes; answering false stops it, and Open then answers false with nothing loaded.
    bool Open(const std::function<bool(qint64 done, qint64 total)>& progress = {});
    // The same from text already decoded (a NUL ends it).
    void SetText(const QString& text);

    // Consumes one row (a line, or several when a quoted field spans them). False when no
    // line is left; an empty line gives a row without fields. Fields beyond 256 are dropped.
    bool ReadRow();

    const TCSVRow& Row() const { return m_row; }
    int FieldCount() const { return m_fieldCount; }
    int LineCount() const { return m_lineCount; }
    int LinesLeft() const { return m_lineCount - m_next; }

private:
    // Counts the lines of the text added since the last call; at the end the last line needs
    // no line break.
    void CountLines(bool atEnd);
    // Consumes the next line: where it ends (before its line break).
    qsizetype TakeLine();
    void AddField(qsizetype from, qsizetype to, bool quotes, char quote);

    // The text held once, as the file's bytes: one a character. Its lines are only counted
    // while it is read and found as they are taken, so that a line costs nothing of its own.
    QByteArray m_text;
    qsizetype m_pos = 0; // where the first line not consumed begins
    int m_lineCount = 0, m_next = 0; // the lines, and those consumed
    qsizetype m_lineBegin = 0, m_scanned = 0; // where CountLines goes on
    TCSVRow m_row;
    int m_fieldCount = 0;
};
