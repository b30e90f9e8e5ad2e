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

// Read a piece at a time, so that the reading can show how far it is.
constexpr qint64 kReadPiece = qint64(4) << 20;
// The memory a file's reading takes per byte: one for its text, which is held as the file's
// bytes, and up to two for the fields of the row being taken (a file of one line is one row).
// Its lines cost nothing of their own.
constexpr qint64 kMemoryPerByte = 3;

QString megabytes(qint64 bytes) {
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}

// Of the bytes, only the code page's undefined one decodes to a character the database cannot
// hold: dropped as the text is read, the fields need no look at each of their characters.
constexpr char kUndefined = char(0x98);

// The byte of a separator or quote character; false when the text cannot hold it.
bool textByte(QChar c, char& byte) {
    return Win1251::fitsColumn(c) && Win1251::encodeChar(c, byte);
}

// A field's text: a doubled quote as one, and each line break as CR LF whatever the file's
// lines end with. Decoded in one pass, with no second copy of a field that may be most of the file.
QString decodeField(const char* field, qsizetype size, bool quotes, char quote) {
    const auto holds = [&](char c) { return std::memchr(field, c, size_t(size)) != nullptr; };
    if (!(quotes && holds(quote)) && !holds('\r') && !holds('\n'))
        return Win1251::decode(field, size);
    // A line break that is not CR LF grows by a character.
    qsizetype length = size;
    for (qsizetype i = 0; i < size; ++i)
        if ((field[i] == '\n' && (i == 0 || field[i - 1] != '\r')) ||
            (field[i] == '\r' && (i + 1 == size || field[i + 1] != '\n')))
            ++length;
    QString out;
    out.reserve(length);
    for (qsizetype i = 0; i < size; ++i) {
        const char c = field[i];
        if (c == '\r' || c == '\n') {
            out += QLatin1String("\r\n");
            if (c == '\r' && i + 1 < size && field[i + 1] == '\n')
                ++i;
        } else {
            out += Win1251::decodeByte(static_cast<unsigned char>(c));
            if (quotes && c == quote && i + 1 < size && field[i + 1] == quote)
                ++i;
        }
    }
    return out;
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

    m_text.clear();
    m_text.reserve(size);
    m_pos = 0;
    m_lineCount = m_next = 0;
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
        if (piece.contains(kUndefined))
            piece.removeIf([](char b) { return b == kUndefined; });
        m_text += piece;
        CountLines(false);
        if (progress && !progress(done, size)) {
            m_text = QByteArray();
            m_lineCount = 0;
            return false;
        }
        if (nul >= 0)
            break;
    }
    CountLines(true);
    return true;
}

void TCSVReader::SetText(const QString& input) {
    // A character the database cannot hold (the code page's undefined byte among them) is
    // dropped as the file is read, as the editors drop it where it is typed; what is left has
    // a byte of the code page each.
    const qsizetype nul = input.indexOf(QChar(0));
    m_text = Win1251::encode(Win1251::dropUnfit(nul < 0 ? input : input.left(nul)));
    m_pos = 0;
    m_lineCount = m_next = 0;
    m_lineBegin = m_scanned = 0;
    CountLines(true);
}

void TCSVReader::CountLines(bool atEnd) {
    const qsizetype end = m_text.size();
    const char* chars = m_text.constData();
    qsizetype i = m_scanned;
    for (; i < end; ++i) {
        const char c = chars[i];
        if (c != '\r' && c != '\n')
            continue;
        // A CR that ends the text read so far may be the first half of a CR LF.
        if (c == '\r' && i + 1 == end && !atEnd)
            break;
        ++m_lineCount;
        if (c == '\r' && i + 1 < end && chars[i + 1] == '\n')
            ++i;
        m_lineBegin = i + 1;
    }
    m_scanned = i;
    // A final line break ends the last line; it does not start another.
    if (atEnd && m_lineBegin < end) {
        ++m_lineCount;
        m_lineBegin = end;
    }
}

qsizetype TCSVReader::TakeLine() {
    const char* chars = m_text.constData();
    const qsizetype size = m_text.size();
    qsizetype end = m_pos;
    while (end < size && chars[end] != '\r' && chars[end] != '\n')
        ++end;
    m_pos = end;
    if (m_pos < size)
        m_pos += chars[m_pos] == '\r' && m_pos + 1 < size && chars[m_pos + 1] == '\n' ? 2 : 1;
    ++m_next;
    return end;
}

void TCSVReader::AddField(qsizetype from, qsizetype to, bool quotes, char quote) {
    if (m_fieldCount >= TCSVRow::Size)
        return;
    const char* field = m_text.constData() + from;
    qsizetype size = to - from;
    if (quotes && size >= 2 && field[0] == quote && field[size - 1] == quote) {
        ++field;
        size -= 2;
    }
    m_row.Set(++m_fieldCount, decodeField(field, size, quotes, quote));
}

// A row is a stretch of the text that grows by a line while a quote is open; the fields already
// read stay in front of `start`, and the positions of the next separator and quote are kept
// while the search has not passed them, so that a row is read in one pass.
bool TCSVReader::ReadRow() {
    m_row.Clear();
    m_fieldCount = 0;
    if (m_next >= m_lineCount)
        return false;
    char separator = 0, quote = 0;
    const bool separators = textByte(Separator, separator), quotes = textByte(QuoteChar, quote);
    const char* chars = m_text.constData();
    const qsizetype rowBegin = m_pos;
    qsizetype rowEnd = TakeLine();
    const auto find = [&](bool searched, char c, qsizetype from) -> qsizetype {
        if (!searched || from >= rowEnd)
            return -1;
        const void* at = std::memchr(chars + from, c, size_t(rowEnd - from));
        return at ? static_cast<const char*>(at) - chars : -1;
    };
    constexpr qsizetype kUnknown = -2;
    qsizetype start = rowBegin; // where the next field begins
    qsizetype pos = rowBegin;   // where the search goes on
    qsizetype sepAt = kUnknown, quoteAt = kUnknown;
    for (;;) {
        if (sepAt == kUnknown || (sepAt >= 0 && sepAt < pos))
            sepAt = find(separators, separator, pos);
        if (quoteAt == kUnknown || (quoteAt >= 0 && quoteAt < pos))
            quoteAt = find(quotes, quote, pos);
        qsizetype sep = sepAt;
        if (sep < 0 && start < rowEnd)
            sep = rowEnd; // the last field runs to the end
        if (sep < 0)
            break; // nothing left
        if (quoteAt < 0 || quoteAt > sep) {
            AddField(start, sep, quotes, quote);
            start = pos = qMin(sep + 1, rowEnd);
            continue;
        }
        // A quote before the separator opens a quoted stretch, wherever it stands in the field;
        // its closing quote may lie lines further on. Never closed, the quote is an ordinary
        // character, and the lines after it stay rows of their own rather than vanish into
        // this field. Nothing follows an unclosed quote but text without quotes, so the search
        // to the end of the text runs once in a reading.
        const void* found =
            std::memchr(chars + quoteAt + 1, quote, size_t(m_text.size() - quoteAt - 1));
        if (!found) {
            pos = quoteAt + 1;
            continue;
        }
        const qsizetype close = static_cast<const char*>(found) - chars;
        if (close >= rowEnd) {
            while (close >= rowEnd && m_next < m_lineCount)
                rowEnd = TakeLine();
            sepAt = quoteAt = kUnknown;
        }
        pos = close + 1;
    }
    return true;
}
