/*
 * Lists the .sql files of some folders and builds a new database from them. The database file is
 * created first. Each script then runs through its own ScriptRunner on one shared transaction,
 * which is committed after any file that leaves it active. On any failure, the database is dropped
 * if still connected, the file is deleted, and the exception is rethrown.
 */
#include "SchemaBuilder.h"

#include "Database.h"
#include "Error.h"
#include "ScriptRunner.h"
#include "Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace fb {

QStringList scriptFiles(const QStringList& folders) {
    QStringList out;
    for (const QString& folder : folders) {
        QDir dir(folder);
        if (!dir.exists())
            throw Error(QStringLiteral("No such folder: %1").arg(folder));
        const QStringList names = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
        for (const QString& n : names)
            out << dir.filePath(n);
    }
    return out;
}

void createDatabaseFromScripts(const QString& path, const QStringList& folders, const QString& user,
                               const QString& password) {
    // This check comes before anything is created, so the cleanup below can never delete a file
    // that existed beforehand.
    if (QFileInfo::exists(path))
        throw Error(QStringLiteral("The file %1 already exists").arg(path));
    // Files are listed before the database exists, so a missing folder fails with nothing to undo.
    const QStringList files = scriptFiles(folders);
    Database db;
    ConnectParams p;
    p.database = path;
    p.user = user;
    p.password = password;
    db.create(p);
    try {
        Transaction tr(db);
        for (const QString& f : files) {
            ScriptRunner runner(tr);
            try {
                runner.runFile(f);
            } catch (const ScriptError& e) {
                // The script error is rethrown with the file's name prefixed, keeping its SQL and
                // engine codes.
                throw Error(QFileInfo(f).fileName() + u": "_qs + e.message(), e.sqlCode(), e.gdsCode());
            }
            if (tr.isActive())
                tr.commit();
        }
        db.detach();
    } catch (...) {
        // Errors from the drop are swallowed so that the original exception, not the cleanup's,
        // reaches the caller.
        try {
            if (db.isConnected())
                db.drop();
        } catch (...) {
        }
        QFile::remove(path);
        throw;
    }
}

} // namespace fb
