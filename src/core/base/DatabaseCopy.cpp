/*
 * Restores a database from a plain file copy in three steps. copyFile streams the copy into a
 * ".restoring" file beside the database. prove attaches that file, reads CONFIG's VERSION rows and
 * runs the engine's validation. Only then does std::rename put it in the database's place. Any
 * failure removes the beside file and rethrows, so the rename is the only step that touches the
 * database file.
 */
#include "core/base/DatabaseCopy.h"

#include "firebird/Query.h"
#include "firebird/Services.h"
#include "firebird/Transaction.h"
#include "platform/Exceptions.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace {

QString systemText() {
    // Reads errno at once, so the text describes the call that just failed; any call made before
    // this one could overwrite it.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Works on a copy, so the caller's credentials keep their own database field.
fb::ConnectParams at(const fb::ConnectParams& credentials, const QString& database) {
    fb::ConnectParams p = credentials;
    p.database = database;
    return p;
}

// CONFIG's VERSION row of that parameter; nothing when the row is missing.
std::optional<QString> versionValue(fb::Database& db, const QString& param) {
    fb::Transaction tr(db);
    fb::Query q(tr, QStringLiteral("SELECT VAL FROM CONFIG WHERE SECTION = 'VERSION' AND PARAM = :PARAM"));
    q.setParam(QStringLiteral("PARAM"), param);
    q.open();
    // A missing row gives nullopt, while a row with an empty VAL still counts as present.
    if (!q.next())
        return std::nullopt;
    return q.field(0).asString();
}

void copyFile(const QString& source, const QString& target,
              const std::function<void(qint64, qint64)>& progress) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw EInvalidData(QStringLiteral("Cannot open file \"%1\". %2").arg(source, in.errorString()));
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInvalidData(QStringLiteral("Cannot create file \"%1\". %2").arg(target, out.errorString()));
    const qint64 total = in.size();
    qint64 copied = 0;
    // Uses a 1 MiB buffer, and progress is reported after each chunk: a 2.5 MiB file gives calls
    // at 1, 2 and 2.5 MiB, each with total 2.5 MiB.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            throw EInvalidData(QStringLiteral("Cannot read file \"%1\". %2").arg(source, in.errorString()));
        // A read of 0 bytes means end of file, so an empty source yields an empty target and no
        // progress call; prove then rejects it.
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n)
            throw EInvalidData(QStringLiteral("Cannot write file \"%1\". %2").arg(target, out.errorString()));
        copied += n;
        if (progress)
            progress(copied, total);
    }
    // On the disk before it takes the database's place.
    if (!out.flush() || ::fsync(out.handle()) != 0)
        throw EInvalidData(QStringLiteral("Cannot write file \"%1\". %2").arg(target, systemText()));
}

// The copy beside the database is a whole database of this installation.
void prove(const QString& beside, const std::optional<QString>& appCode, const fb::ConnectParams& credentials,
           const QString& copy) {
    const QString notOurs = QStringLiteral("The file \"%1\" is not a database of this program: %2");
    {
        fb::Database db;
        try {
            db.attach(at(credentials, beside));
        } catch (const std::exception& e) {
            throw EInvalidData(notOurs.arg(copy, QString::fromUtf8(e.what())));
        }
        std::optional<QString> version, code;
        try {
            version = versionValue(db, QStringLiteral("DB_VER"));
            code = versionValue(db, QStringLiteral("APP_CODE"));
        } catch (const std::exception& e) {
            throw EInvalidData(notOurs.arg(copy, QString::fromUtf8(e.what())));
        }
        if (!version)
            throw EInvalidData(notOurs.arg(copy, QStringLiteral("its CONFIG has no database version")));
        // With no appCode any application code passes; with one, a missing APP_CODE row compares
        // as an empty string.
        if (appCode && code.value_or(QString()) != *appCode)
            throw EInvalidData(notOurs.arg(copy, QStringLiteral("its application code is \"%1\", not \"%2\"")
                                                     .arg(code.value_or(QString()), *appCode)));
    }
    try {
        fb::ServiceParams sp;
        sp.user = credentials.user;
        sp.password = credentials.password;
        fb::validateDatabase(sp, beside);
    } catch (const std::exception& e) {
        throw EInvalidData(QStringLiteral("The database in the file \"%1\" is damaged: %2")
                               .arg(copy, QString::fromUtf8(e.what())));
    }
}

} // namespace

void RestoreDatabaseFromFileCopy(const QString& copy, const QString& database, const std::optional<QString>& appCode,
                                 const fb::ConnectParams& credentials,
                                 const std::function<void(qint64, qint64)>& progress) {
    // Sits in the database's own folder, so the rename stays on one file system.
    const QString beside = database + QStringLiteral(".restoring");
    try {
        copyFile(copy, beside, progress);
        prove(beside, appCode, credentials, copy);
        if (std::rename(QFile::encodeName(beside).constData(), QFile::encodeName(database).constData()) != 0)
            throw EInvalidData(QStringLiteral("Cannot replace file \"%1\". %2").arg(database, systemText()));
    } catch (...) {
        // Runs on every failure, including a failed rename, then the original exception propagates
        // unchanged.
        QFile::remove(beside);
        throw;
    }
}
