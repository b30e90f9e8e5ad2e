#pragma once

#include "firebird/Services.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class TProgress;

// Backup and restore of the database: through the database server's backup service to a
// ".bkp" file, and back from such a file or from a plain copy of the database file
// (".cdb"). Each routine works on the data module's connection, shows its own progress
// window and boxes, and logs its failures.

// Backs the database up to a new file in the backup folder; the success box unless silent.
bool BackupDatabase(bool silent);
// Restores from the file, or from a file the user picks when none is given; true when the
// database is back and connected.
bool RestoreDatabase(const QString& file);
bool RestoreFromBackupFile(const QString& file);
bool RestoreFromFileCopy(const QString& file);
// Whether the restore may go on: no other program is attached to the database, or the
// user closed them and confirmed.
bool CheckOtherConnections();
// The question of CheckOtherConnections, naming the other computers when they are known.
QString OtherConnectionsMessage(const QStringList& computers);

// BackupFolder + "DB dd.mm.yyyy hh;nn;ss.bkp" for that moment.
QString DbBackupFileName(const QDateTime& at);
// Where the services find the database: the configured server or the local engine, with
// the ini file's credentials.
fb::ServiceParams BackupServiceParams();
// The database file as the services name it: DbFileName, in the program folder when it is
// a relative name of a local database.
QString BackupDatabaseName();

// Follows the output of a service run on a progress bar: each line is shown and counted,
// and every tenth line moves the bar to the count, first raising a passed maximum by half
// (10000, 15000, 22500, ...).
class TServiceOutputProgress {
public:
    explicit TServiceOutputProgress(TProgress& progress) : m_progress(progress) {}
    void operator()(const QString& line);
    int Lines() const { return m_lines; }

private:
    TProgress& m_progress;
    int m_lines = 0;
};
