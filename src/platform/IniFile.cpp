/*
 * Keeps an ini file in memory as its list of lines, each marked as a section header, a key entry
 * or anything else, so that a write changes only the lines it touches and writes the rest back as
 * read. load() fills the list and remembers whether the file was UTF-8. The lookups scan that list
 * in order, and writeString and deleteKey edit it and then call save(), which rewrites the whole
 * file. Without load() first the list is empty, so the first write replaces the file with just the
 * new section and key.
 */
#include "platform/IniFile.h"

#include "platform/Exceptions.h"
#include "platform/Win1251.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Names compare without regard to case, so "[Main]" and "[MAIN]" are one section.
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Strips exactly one pair of matching quotes: 'abc' gives abc, while "abc' and a lone quote are
// kept as they are.
QString unquoted(const QString& value) {
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

IniFile::IniFile(const QString& fileName) : m_fileName(fileName) {}

bool IniFile::load() {
    m_lines.clear();
    // The list stays empty, so every lookup answers "missing" and readString returns its default.
    if (!QFileInfo::exists(m_fileName))
        return true;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;

    // An editor may have saved the file as UTF-8 with its byte-order mark; it is then
    // written back the same way.
    static const QByteArray kBom("\xEF\xBB\xBF");
    m_utf8 = bytes.startsWith(kBom);
    QString text = m_utf8 ? QString::fromUtf8(bytes.mid(kBom.size())) : Win1251::decode(bytes);
    // CR LF, LF and a lone CR each end a line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    // Splitting "a\nb\n" gives "a", "b" and "". Dropping that last empty piece keeps save(), which
    // ends every line with CR LF, from adding a blank line on each round trip.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    for (const QString& raw : std::as_const(lines)) {
        Line line;
        line.text = raw;
        const QString t = raw.trimmed();
        if (t.startsWith(u'[')) {
            const qsizetype close = t.indexOf(u']');
            // A line needs a ']' to be a header: "[abc" stays an unknown line. Anything after the
            // ']' is ignored, and "[]" makes a section with an empty name.
            if (close > 0) {
                line.kind = Line::Section;
                line.name = t.mid(1, close - 1).trimmed();
            }
        } else if (!t.startsWith(u';')) {
            const qsizetype eq = t.indexOf(u'=');
            // Requiring eq > 0 means a line starting with '=' is no entry. The split is at the
            // first '=', so "a=b=c" is key a with value b=c.
            if (eq > 0) {
                line.kind = Line::Entry;
                line.name = t.left(eq).trimmed();
                line.value = unquoted(t.mid(eq + 1).trimmed());
            }
        }
        m_lines << line;
    }
    return true;
}

// Only the first header of a name is found, so the keys of a later section with the same name are
// never read or changed.
qsizetype IniFile::findSection(const QString& section) const {
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Line::Section && sameName(m_lines[i].name, section))
            return i;
    return -1;
}

// Trailing blank lines are not counted. With a header at 3, an entry at 4, a blank at 5 and the
// next header at 6, the end is 5, so a new key lands right after the entry.
qsizetype IniFile::sectionEnd(qsizetype header) const {
    qsizetype end = header + 1;
    for (qsizetype i = header + 1; i < m_lines.size() && m_lines[i].kind != Line::Section; ++i)
        if (!m_lines[i].text.trimmed().isEmpty())
            end = i + 1;
    return end;
}

qsizetype IniFile::findKey(const QString& section, const QString& key) const {
    const qsizetype header = findSection(section);
    if (header < 0)
        return -1;
    for (qsizetype i = header + 1; i < m_lines.size() && m_lines[i].kind != Line::Section; ++i)
        if (m_lines[i].kind == Line::Entry && sameName(m_lines[i].name, key))
            return i;
    return -1;
}

bool IniFile::sectionExists(const QString& section) const {
    return findSection(section) >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
    return findKey(section, key) >= 0;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const qsizetype i = findKey(section, key);
    return i < 0 ? def : m_lines[i].value;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    // A line break would write lines of its own: other keys, even other sections.
    for (const QString* part : {&section, &key, &value}) {
        if (part->contains(u'\n') || part->contains(u'\r')) {
            m_error = QStringLiteral("A line break cannot be written into %1 ([%2] %3)").arg(m_fileName, section, key);
            ReportError(EInvalidArgument(m_error));
            return false;
        }
    }
    Line entry;
    entry.kind = Line::Entry;
    entry.name = key;
    entry.value = value;
    entry.text = key + u'=' + value;
    // An existing key keeps the spelling of its name as stored. Its line is rebuilt, so the quotes
    // and spacing it had are lost.
    if (const qsizetype i = findKey(section, key); i >= 0) {
        entry.name = m_lines[i].name;
        entry.text = entry.name + u'=' + value;
        m_lines[i] = entry;
    } else if (const qsizetype header = findSection(section); header >= 0) {
        m_lines.insert(sectionEnd(header), entry);
    } else {
        // A missing section is added at the end of the file, together with its key.
        Line head;
        head.kind = Line::Section;
        head.name = section;
        head.text = u'[' + section + u']';
        m_lines << head << entry;
    }
    // The list is already changed when save() fails, so later reads see the new value though the
    // file does not hold it.
    return save();
}

bool IniFile::deleteKey(const QString& section, const QString& key) {
    const qsizetype i = findKey(section, key);
    // A missing key or section causes no write.
    if (i < 0)
        return true;
    m_lines.removeAt(i);
    return save();
}

bool IniFile::save() {
    QString text;
    for (const Line& line : m_lines)
        text += line.text + QStringLiteral("\r\n");
    // Written whole or not at all: a failed write must not cost the settings already there.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    // A UTF-8 file gets its byte-order mark back; any other file is written in Windows-1251.
    file.write(m_utf8 ? QByteArray("\xEF\xBB\xBF") + text.toUtf8() : Win1251::encode(text));
    if (!file.commit()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}
