#include "exchange/import/CSVReader.h"

#include "platform/Win1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

// --- TCSVRow ---------------------------------------------------------------------------

QString TCSVRow::At(int position) const {
    if (position < 1 || position > Size)
        return QString();
    return m_fields[size_t(position - 1)];
}

void TCSVRow::Set(int position, const QString& value) {
    if (position < 1 || position > Size)
        throw ERangeError(QStringLiteral("Range check error"));
    m_fields[size_t(position - 1)] = value;
    m_used = std::max(m_used, position);
}

void TCSVRow::Clear() {
    for (int i = 0; i < m_used; ++i)
        m_fields[size_t(i)].clear();
    m_used = 0;
}

// --- TCSVReader ------------------------------------------------------------------------

TCSVReader::TCSVReader(const QString& fileName) : FileName(fileName) {}

QChar TCSVReader::SeparatorForFile(const QString& fileName) {
    return QFileInfo(fileName).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0 ? QChar(u'\t')
                                                                                                : QChar(u';');
}

void TCSVReader::Open() {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(QDir::toNativeSeparators(FileName), file.errorString()));
    QByteArray bytes = file.readAll();
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    // Of the bytes, only the code page's undefined one decodes to a character the database
    // cannot hold: dropped here, the decoded text needs no look at each of its characters.
    constexpr char kUndefined = char(0x98);
    if (bytes.contains(kUndefined))
        bytes.removeIf([](char b) { return b == kUndefined; });
    Load(Win1251::decode(bytes));
}

void TCSVReader::SetText(const QString& input) {
    // A character the database cannot hold (the code page's undefined byte) is dropped as the
    // file is read, as the editors drop it where it is typed.
    const qsizetype nul = input.indexOf(QChar(0));
    Load(Win1251::dropUnfit(nul < 0 ? input : input.left(nul)));
}

void TCSVReader::Load(const QString& text) {
    m_lines.clear();
    m_next = 0;
    m_text = text;
    const qsizetype end = m_text.size();
    qsizetype begin = 0;
    const QChar* chars = m_text.constData();
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = chars[i];
        if (c != u'\r' && c != u'\n')
            continue;
        m_lines.push_back({begin, i - begin});
        if (c == u'\r' && i + 1 < end && chars[i + 1] == u'\n')
            ++i;
        begin = i + 1;
    }
    // A final line break ends the last line; it does not start another.
    if (begin < end)
        m_lines.push_back({begin, end - begin});
}

bool TCSVReader::NextLine(QString& text) {
    if (size_t(m_next) >= m_lines.size())
        return false;
    const Line line = m_lines[size_t(m_next++)];
    const QStringView view = QStringView(m_text).mid(line.begin, line.size);
    if (text.isEmpty()) {
        text = view.toString();
        return true;
    }
    text += QStringLiteral("\r\n");
    text += view;
    return true;
}

void TCSVReader::AddField(const QString& text, qsizetype from, qsizetype to) {
    if (m_fieldCount >= TCSVRow::Size)
        return;
    QStringView field = QStringView(text).mid(from, to - from);
    if (field.size() >= 2 && field.front() == QuoteChar && field.back() == QuoteChar)
        field = field.mid(1, field.size() - 2);
    // Most fields hold no quote: they are copied once, without a search for doubled ones.
    QString value = field.toString();
    if (field.contains(QuoteChar))
        value.replace(QString(2, QuoteChar), QString(QuoteChar));
    m_row.Set(++m_fieldCount, value);
}

// The text of the row grows as lines are taken; the fields already read stay in front of
// `start` instead of being cut off, and the positions of the next separator and quote are
// kept while the search has not passed them, so that a row is read in one pass.
bool TCSVReader::ReadRow() {
    m_row.Clear();
    m_fieldCount = 0;
    QString text;
    if (!NextLine(text))
        return false;
    constexpr qsizetype kUnknown = -2;
    qsizetype start = 0; // where the next field begins
    qsizetype pos = 0;   // where the search goes on
    qsizetype sepAt = kUnknown, quoteAt = kUnknown;
    for (;;) {
        if (sepAt == kUnknown || (sepAt >= 0 && sepAt < pos))
            sepAt = text.indexOf(Separator, pos);
        if (quoteAt == kUnknown || (quoteAt >= 0 && quoteAt < pos))
            quoteAt = text.indexOf(QuoteChar, pos);
        qsizetype sep = sepAt;
        if (sep < 0 && start < text.size())
            sep = text.size(); // the last field runs to the end
        if (sep < 0)
            break; // nothing left
        if (quoteAt < 0 || quoteAt > sep) {
            AddField(text, start, sep);
            start = pos = qMin(sep + 1, text.size());
            continue;
        }
        // A quote before the separator opens a quoted stretch, wherever it stands in the field.
        const qsizetype lengthBefore = text.size();
        const int nextBefore = m_next;
        qsizetype close = text.indexOf(QuoteChar, quoteAt + 1);
        while (close < 0) {
            const qsizetype from = text.size();
            if (!NextLine(text))
                break;
            close = text.indexOf(QuoteChar, from);
        }
        if (close >= 0) {
            pos = close + 1;
            if (text.size() != lengthBefore)
                sepAt = quoteAt = kUnknown;
        } else {
            // Never closed: the quote is an ordinary character, and the lines read in search
            // of its end go back to be rows of their own rather than vanish into this field.
            text.truncate(lengthBefore);
            m_next = nextBefore;
            pos = quoteAt + 1;
        }
    }
    return true;
}
