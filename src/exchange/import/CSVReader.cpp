#include "exchange/import/CSVReader.h"

#include "platform/SysUtils.h"
#include "platform/Win1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// Read and decoded a piece at a time, so that the reading can show how far it is.
constexpr qint64 kReadPiece = qint64(4) << 20;
// The memory a file's reading takes per byte: two for its text and about one for the table of
// its lines and the rows taken from it.
constexpr qint64 kMemoryPerByte = 3;

QString megabytes(qint64 bytes) {
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}

} // namespace

bool TCSVReader::Open(const std::function<bool(qint64 done, qint64 total)>& progress) {
    const QString shown = QDir::toNativeSeparators(FileName);
    const auto openError = [&](const QString& why) {
        return EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(shown, why));
    };
    // Without waiting: a pipe would hold the opening until something writes to it.
    const int fd = ::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw openError(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // A device, pipe or folder has no text of an end the program could read.
        throw openError(QStringLiteral("Not a regular file"));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw openError(file.errorString());
    }
    const qint64 size = st.st_size;
    const qint64 available = AvailableMemory();
    // The lines are counted in int, as are the gauges that show them.
    const qint64 limit = available < 0 ? qint64(INT_MAX) : std::min<qint64>(INT_MAX, available / kMemoryPerByte);
    if (size > limit)
        throw EFileTooLarge(QStringLiteral("Файл %1 слишком велик для импорта: его размер %2 МБ, а прочитать "
                                           "программа может не больше %3 МБ (по доступной ей памяти).")
                                .arg(shown, megabytes(size), QString::number(limit >> 20)));

    m_lines.clear();
    m_next = 0;
    m_text.clear();
    m_text.reserve(size);
    m_lineBegin = m_scanned = 0;
    qint64 done = 0;
    QByteArray piece;
    // What was there when the size was checked: a file that grows meanwhile is read up to it.
    while (done < size) {
        piece = file.read(std::min(kReadPiece, size - done));
        if (piece.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                throw openError(file.errorString());
            break;
        }
        done += piece.size();
        const qsizetype nul = piece.indexOf('\0');
        if (nul >= 0)
            piece.truncate(nul);
        // Of the bytes, only the code page's undefined one decodes to a character the database
        // cannot hold: dropped here, the decoded text needs no look at each of its characters.
        constexpr char kUndefined = char(0x98);
        if (piece.contains(kUndefined))
            piece.removeIf([](char b) { return b == kUndefined; });
        m_text += Win1251::decode(piece);
        FindLines(false);
        if (progress && !progress(done, size)) {
            m_text = QString();
            m_lines.clear();
            return false;
        }
        if (nul >= 0)
            break;
    }
    FindLines(true);
    return true;
}

void TCSVReader::SetText(const QString& input) {
    // A character the database cannot hold (the code page's undefined byte) is dropped as the
    // file is read, as the editors drop it where it is typed.
    const qsizetype nul = input.indexOf(QChar(0));
    m_lines.clear();
    m_next = 0;
    m_text = Win1251::dropUnfit(nul < 0 ? input : input.left(nul));
    m_lineBegin = m_scanned = 0;
    FindLines(true);
}

void TCSVReader::FindLines(bool atEnd) {
    const qsizetype end = m_text.size();
    const QChar* chars = m_text.constData();
    qsizetype i = m_scanned;
    for (; i < end; ++i) {
        const QChar c = chars[i];
        if (c != u'\r' && c != u'\n')
            continue;
        // A CR that ends the text read so far may be the first half of a CR LF.
        if (c == u'\r' && i + 1 == end && !atEnd)
            break;
        m_lines.push_back({m_lineBegin, i - m_lineBegin});
        if (c == u'\r' && i + 1 < end && chars[i + 1] == u'\n')
            ++i;
        m_lineBegin = i + 1;
    }
    m_scanned = i;
    // A final line break ends the last line; it does not start another.
    if (atEnd && m_lineBegin < end)
        m_lines.push_back({m_lineBegin, end - m_lineBegin});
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
