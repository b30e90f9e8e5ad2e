#pragma once

#include "firebird/Database.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace dvtest {

// The project's source folder (db/, resources/).
QString sourceRoot();
QString schemaDir();
QString demoDir();

// A database made from db/schema (plus extra script folders, such as the demo data)
// in a fresh temporary folder, attached as SYSDBA through the embedded engine, and
// deleted with its folder at the end. Each instance is a copy of a template.
class TempDatabase {
public:
    explicit TempDatabase(const QStringList& extraFolders = {});
    ~TempDatabase();

    fb::Database& db() { return m_db; }
    const QString& path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    fb::ConnectParams params() const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    fb::Database m_db;
};

// Removes the demo agency's records (offers, demands, clients, companies, private adverts and
// what belongs to them) for tests that count the records they write themselves; users and books
// stay.
void clearDemoRecords(fb::Database& db);

// A template made from db/schema plus the given folders: the one the build made, or
// else one made once per process.
QString templateDatabase(const QStringList& extraFolders);

} // namespace dvtest
