#pragma once

#include <QList>
#include <QString>

// An ini file as Windows writes and reads it: "[Section]" lines and "Key=Value" lines,
// Windows-1251 text with CR LF line ends (a file an editor saved as UTF-8 with its
// byte-order mark, or with LF or CR line ends, reads as well). Section and key names ignore letter case;
// names and values are trimmed, and a value in matching quotes loses them. Comments and
// lines the reader does not understand are kept as they are when the file is written.
//
// The file is read by load(); each write goes to the file at once, as it does on Windows.
class IniFile {
public:
    explicit IniFile(const QString& fileName);

    const QString& fileName() const { return m_fileName; }

    // Reads the file. A missing file reads as empty and is no failure; false when the
    // file exists but cannot be read.
    bool load();

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QString readString(const QString& section, const QString& key, const QString& def = {}) const;

    // Sets the value (adding the section and key when missing) and writes the file;
    // false when the file cannot be written or a text holds a line break (errorString()
    // says why; a refused value is also reported to the error log).
    bool writeString(const QString& section, const QString& key, const QString& value);
    // Removes the key and writes the file; true when there was nothing to remove.
    bool deleteKey(const QString& section, const QString& key);
    // Why the last write failed.
    const QString& errorString() const { return m_error; }

private:
    struct Line {
        enum Kind { Other, Section, Entry } kind = Other;
        QString text;  // as read, for lines written back unchanged
        QString name;  // section name or key
        QString value; // of an entry
    };
    // Index of the section's header line, or -1.
    qsizetype findSection(const QString& section) const;
    // Index of the key's line in the section, or -1.
    qsizetype findKey(const QString& section, const QString& key) const;
    // Index after the section's last line (its header when it has none).
    qsizetype sectionEnd(qsizetype header) const;
    bool save();

    QString m_fileName;
    QList<Line> m_lines;
    bool m_utf8 = false;
    QString m_error;
};
