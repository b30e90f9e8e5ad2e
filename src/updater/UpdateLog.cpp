/*
 * Keeps one log file name under a mutex, and every write opens the file, writes Windows-1251
 * bytes, flushes and closes it, throwing EInOutError on failure. The name must be set before any
 * entry is written. Reading takes the same lock.
 */
#include "updater/UpdateLog.h"

#include "core/base/ErrorLog.h"
#include "core/base/FormatSettings.h"
#include "platform/Win1251.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>

namespace upd {

namespace {

// Guards both the file name and each whole open-write-close, so entries from different threads
// never interleave.
QMutex logMutex;
QString logFile;

const QString kCrLf = QStringLiteral("\r\n");
const QString kRule = QString(50, u'-');

QString nowText() {
    const TFormatSettings& fs = SystemFormatSettings();
    return QDateTime::currentDateTime().toString(fs.shortDateFormat + u' ' + fs.longTimeFormat);
}

void writeFile(const QString& text, QIODevice::OpenMode mode) {
    QMutexLocker lock(&logMutex);
    QFile f(logFile);
    // An empty name is refused without trying to open it.
    if (logFile.isEmpty() || !f.open(mode))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(logFile, f.errorString()));
    const QByteArray bytes = Win1251::encode(text);
    // A short write or a failed flush both raise, so a partly written entry is never silent.
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(logFile, f.errorString()));
}

} // namespace

void SetUpdateLogFile(const QString& fileName) {
    QMutexLocker lock(&logMutex);
    logFile = fileName;
}

QString UpdateLogFile() {
    QMutexLocker lock(&logMutex);
    return logFile;
}

void ClearLog() {
    // An empty write with Truncate leaves a zero-length file.
    writeFile(QString(), QIODevice::WriteOnly | QIODevice::Truncate);
}

void LogHeader(const QString& text) {
    writeFile(kRule + kCrLf + nowText() + QStringLiteral(" - ") + text + kCrLf + kRule + kCrLf,
              QIODevice::Append);
}

void WriteLog(const QString& text, const std::exception* e, const QString& location, bool withDate) {
    QString entry;
    if (withDate)
        entry += nowText() + kCrLf;
    if (!text.isEmpty())
        entry += text + kCrLf;
    if (!location.isEmpty())
        entry += QStringLiteral("Location=") + location + kCrLf;
    if (e) {
        entry += QStringLiteral("ErrorClass=") + ExceptionClassName(*e) + kCrLf;
        entry += QStringLiteral("Message=") + ExceptionMessage(*e) + kCrLf;
    }
    writeFile(entry, QIODevice::Append);
}

QByteArray ReadLogText() {
    QMutexLocker lock(&logMutex);
    QFile f(logFile);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(logFile, f.errorString()));
    const QByteArray bytes = f.readAll();
    // Lines as a text list gives them back: any line break becomes CR LF, and the last
    // line gets one too.
    QByteArray out;
    out.reserve(bytes.size() + 2);
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        out += bytes.mid(start, i - start);
        out += "\r\n";
        // Example: "a\r\nb" becomes "a\r\nb\r\n", since the CR at index 1 skips its LF, while
        // "\n\n" gives two empty lines.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Only text after the last break needs its own CR LF here.
    if (start < bytes.size())
        out += bytes.mid(start) + "\r\n";
    return out;
}

} // namespace upd
