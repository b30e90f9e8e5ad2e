#pragma once

#include <QString>

#include <cstddef>
#include <functional>

namespace fb {

// The service manager to use: a server name, or empty for the embedded engine.
struct ServiceParams {
    QString server;
    QString user = QStringLiteral("SYSDBA");
    QString password;
};

using ServiceLineHandler = std::function<void(const QString& line)>;

// Backup and restore through the service manager; every verbose line goes to the
// handler. A failed or partial run raises fb::Error, judged by the service's own status
// and its output, not only by the files left behind.
void backupDatabase(const ServiceParams& sp, const QString& database, const QString& backupFile,
                    const ServiceLineHandler& onLine = {});
void restoreDatabase(const ServiceParams& sp, const QString& backupFile, const QString& database, bool replace = true,
                     const ServiceLineHandler& onLine = {});
// Restores the backup over the database only once it has been restored whole beside it,
// so that a cut or damaged backup leaves the database as it was. Nothing is left beside it.
void restoreDatabaseOver(const ServiceParams& sp, const QString& backupFile, const QString& database,
                         const ServiceLineHandler& onLine = {});

// The engine's full validation of the database's structure and records (it needs the
// database to itself); an error found, or a file that is no database, raises fb::Error.
void validateDatabase(const ServiceParams& sp, const QString& database);

namespace Internal {
// Reads one answer of the service to a request for its output lines: each line goes to
// onLine; true while the service may have more to say. Raises fb::Error for an answer
// whose line length runs past its end.
bool readServiceLines(const unsigned char* buf, std::size_t size, const ServiceLineHandler& onLine);
} // namespace Internal

} // namespace fb
