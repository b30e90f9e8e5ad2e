#include "core/base/ErrorLog.h"

#include "core/base/CoreServices.h"
#include "core/base/FormatSettings.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "platform/Win1251.h"

#include "firebird/Error.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRecursiveMutex>
#include <QRegularExpression>
#include <QThread>

namespace {

// One entry at a time, and no upload while an entry is half written. Recursive: an
// uploader may itself write an entry.
QRecursiveMutex logMutex;
thread_local bool sending = false;
QString logFolder;
bool noSendError = false;

const QString kRule = QString(50, u'-');
const QString kCrLf = QStringLiteral("\r\n");

// Appends the entry whole or not at all: a half-written entry is cut off again, so the
// next one starts on a line of its own.
bool appendEntry(const QString& fileName, const QByteArray& bytes) {
    QFile f(fileName);
    if (!f.open(QIODevice::Append)) {
        qWarning("Error.log cannot be opened: %s", qPrintable(f.errorString()));
        return false;
    }
    const qint64 before = f.size();
    if (f.write(bytes) == bytes.size() && f.flush())
        return true;
    qWarning("Error.log cannot be written: %s", qPrintable(f.errorString()));
    f.resize(before);
    return false;
}

// The call stack of an error as the logs write it: the program is named "DV".
QString logStack(const std::exception& e) {
    QString stack = GetLastExceptionStack(e);
    const QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    if (!exe.isEmpty())
        stack.replace(exe, QStringLiteral("DV"));
    stack.replace(QStringLiteral("Dorvanta"), QStringLiteral("DV"));
    return stack;
}

QString nowText() {
    const TFormatSettings& fs = SystemFormatSettings();
    return QDateTime::currentDateTime().toString(fs.shortDateFormat + u' ' + fs.longTimeFormat);
}

void appendWebLog(const QString& entry) {
    QMutexLocker lock(&logMutex);
    if (!logFolder.isEmpty())
        appendEntry(QDir(logFolder).filePath(QStringLiteral("Web.log")),
                    Win1251::encode(MaskWebLogSecrets(entry)));
}

bool isSecretName(QStringView name) {
    return name.compare(u"password", Qt::CaseInsensitive) == 0 ||
           name.compare(u"skey", Qt::CaseInsensitive) == 0 || name.compare(u"pass", Qt::CaseInsensitive) == 0;
}

// A table of the server's answer: header, names and rows split by 0x02, the values of a
// part by 0x01. The values under a secret name are masked.
QString maskTable(const QString& table) {
    QStringList parts = table.split(QChar(0x02));
    if (parts.size() < 3)
        return table;
    const QStringList names = parts[1].split(QChar(0x01));
    QList<qsizetype> secret;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (isSecretName(names[i].trimmed()))
            secret << i;
    if (secret.isEmpty())
        return table;
    for (qsizetype r = 2; r < parts.size(); ++r) {
        QStringList values = parts[r].split(QChar(0x01));
        for (qsizetype i : secret)
            if (i < values.size() && !values[i].isEmpty())
                values[i] = QStringLiteral("***");
        parts[r] = values.join(QChar(0x01));
    }
    return parts.join(QChar(0x02));
}

// The system stand-ins report the failures they swallow into this log.
[[maybe_unused]] const bool kSinkPlugged = (SetErrorSink([](const std::exception& e) { WriteErrorLog(QString(), &e, true); }), true);

} // namespace

void SetErrorLogFolder(const QString& folder) {
    QMutexLocker lock(&logMutex);
    logFolder = folder;
}

QString ErrorLogFileName() {
    QMutexLocker lock(&logMutex);
    return logFolder.isEmpty() ? QString() : QDir(logFolder).filePath(QStringLiteral("Error.log"));
}

QString WebLogFileName() {
    QMutexLocker lock(&logMutex);
    return logFolder.isEmpty() ? QString() : QDir(logFolder).filePath(QStringLiteral("Web.log"));
}

void SetNoSendError(bool on) {
    QMutexLocker lock(&logMutex);
    noSendError = on;
}

QString ExceptionClassName(const std::exception& e) {
    if (auto* own = dynamic_cast<const Exception*>(&e))
        return own->className();
    if (dynamic_cast<const fb::Error*>(&e))
        return QStringLiteral("EFIBError");
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? QString::fromLatin1(name.get()) : QString::fromLatin1(typeid(e).name());
}

QString ExceptionMessage(const std::exception& e) {
    if (auto* own = dynamic_cast<const Exception*>(&e))
        return own->message();
    if (auto* db = dynamic_cast<const fb::Error*>(&e))
        return db->message();
    return QString::fromUtf8(e.what());
}

QString FormatErrorLogEntry(const QString& text, const std::exception* e, bool header, const QDateTime& now) {
    QString out;
    if (header) {
        out += kRule + kCrLf;
        const TFormatSettings& fs = SystemFormatSettings();
        out += now.toString(fs.shortDateFormat + u' ' + fs.longTimeFormat) + kCrLf;
        out += kRule + kCrLf;
    }
    if (!text.isEmpty())
        out += text + kCrLf;
    if (e) {
        out += u"ErrorClass: "_qs + ExceptionClassName(*e) + kCrLf;
        out += u"Message: "_qs + ExceptionMessage(*e) + kCrLf;
        if (auto* db = dynamic_cast<const fb::Error*>(e)) {
            out += u"SQLCode: "_qs + QString::number(db->sqlCode()) + kCrLf;
            out += u"IBErrorCode: "_qs + QString::number(db->gdsCode()) + kCrLf;
        }
        out += u"Win: "_qs + GetOSVersionText() + kCrLf;
        // The stack's own last line break and one more: the entry ends with an empty line.
        out += u"CallStack:"_qs + kCrLf + logStack(*e) + kCrLf;
    }
    return out;
}

void WriteErrorLog(const QString& text, const std::exception* e, bool header) {
    try {
        const QString entry = FormatErrorLogEntry(text, e, header, QDateTime::currentDateTime());
        {
            QMutexLocker lock(&logMutex);
            if (logFolder.isEmpty())
                return;
            if (!appendEntry(QDir(logFolder).filePath(QStringLiteral("Error.log")), Win1251::encode(entry)))
                return; // a log that cannot be written is skipped: the caller is already reporting an error
        }
        SendErrorLog(LogKindError);
    } catch (...) {
    }
}

QString MaskWebLogSecrets(const QString& text) {
    static const QRegularExpression pair(
        QStringLiteral("(?<![A-Za-z0-9_])(password|skey|pass)=[^&\\r\\n\\x01-\\x04]*"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(pair, QStringLiteral("\\1=***"));
    if (!out.contains(QChar(0x02)))
        return out;
    // Answer tables lie between the frame's and the tables' separators.
    static const QRegularExpression separators(QStringLiteral("[\\x03\\x04]"));
    QString masked;
    qsizetype from = 0;
    for (auto it = separators.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        masked += maskTable(out.mid(from, m.capturedStart() - from)) + m.captured();
        from = m.capturedEnd();
    }
    return masked + maskTable(out.mid(from));
}

void WriteWebLogHeader(const QString& text) {
    try {
        appendWebLog(kCrLf + kRule + kCrLf + nowText() + u" - "_qs + text + kCrLf + kRule + kCrLf);
    } catch (...) {
    }
}

void WriteWebLog(const QString& text, const std::exception* e, bool withDate) {
    try {
        QString entry;
        if (withDate)
            entry += nowText() + kCrLf;
        if (!text.isEmpty())
            entry += text + kCrLf;
        if (e) {
            entry += u"ErrorClass="_qs + ExceptionClassName(*e) + kCrLf;
            entry += u"Message="_qs + ExceptionMessage(*e) + kCrLf;
            entry += u"CallStack:"_qs + kCrLf + logStack(*e);
        }
        appendWebLog(entry);
    } catch (...) {
    }
}

void DeleteWebLog() {
    QMutexLocker lock(&logMutex);
    if (!logFolder.isEmpty())
        QFile::remove(QDir(logFolder).filePath(QStringLiteral("Web.log")));
}

void SendErrorLog(int kind) {
    std::function<void(int kind, const QString& fileName)> u;
    QString file;
    {
        QMutexLocker lock(&logMutex);
        u = CoreServices().UploadLog;
        if (noSendError || !u || logFolder.isEmpty())
            return;
        file = QDir(logFolder).filePath(kind == LogKindWeb ? QStringLiteral("Web.log") : QStringLiteral("Error.log"));
    }
    QCoreApplication* app = QCoreApplication::instance();
    auto run = [u, kind, file] {
        if (sending)
            return; // an entry written by the upload itself waits for the next one
        sending = true;
        try {
            QMutexLocker lock(&logMutex);
            u(kind, file);
        } catch (...) {
            // an upload that fails leaves the file for the next entry
        }
        sending = false;
    };
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, run, Qt::QueuedConnection);
    else
        run();
}
