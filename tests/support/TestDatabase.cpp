/*
 * Finds the source tree and builds test databases. templateDatabase prefers a template the build
 * left in the template folder and otherwise creates one from scripts, once per folder list,
 * keeping its path for the rest of the process. TempDatabase copies that template into its own
 * temporary folder and attaches to the copy; clearDemoRecords empties the record tables in one
 * transaction.
 */
#include "TestDatabase.h"

#include "firebird/Error.h"
#include "firebird/Query.h"
#include "firebird/SchemaBuilder.h"
#include "firebird/Transaction.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <mutex>
#include <stdexcept>

namespace dvtest {

QString sourceRoot() {
    // The environment variable overrides the folder compiled in.
    const QByteArray env = qgetenv("DV_SOURCE_ROOT");
    return env.isEmpty() ? QStringLiteral(DV_SOURCE_ROOT_DEFAULT) : QString::fromLocal8Bit(env);
}

QString schemaDir() { return sourceRoot() + QStringLiteral("/db/schema"); }
QString demoDir() { return sourceRoot() + QStringLiteral("/db/demo"); }

namespace {

// The template the build made for these folders, or an empty text.
QString builtTemplate(const QStringList& extraFolders) {
    QString dir = qEnvironmentVariable("DV_TEMPLATE_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(DV_TEMPLATE_DIR_DEFAULT);
    QString name;
    // Only two lists have a built template: none, or exactly the demo folder; any other list
    // leaves the name empty and falls through to the scripts.
    if (extraFolders.isEmpty())
        name = QStringLiteral("schema.fdb");
    else if (extraFolders == QStringList{demoDir()})
        name = QStringLiteral("demo.fdb");
    const QString path = dir + u'/' + name;
    return !name.isEmpty() && QFile::exists(path) ? path : QString();
}

} // namespace

QString templateDatabase(const QStringList& extraFolders) {
    const QString built = builtTemplate(extraFolders);
    if (!built.isEmpty())
        return built;
    // Static and locked, so that concurrent callers create each template only once in the process.
    static std::mutex mutex;
    static QTemporaryDir dir;
    static QHash<QString, QString> made;
    std::lock_guard lock(mutex);
    // The key keeps the folders' order: {a, b} and {b, a} create two templates.
    const QString key = extraFolders.join(u'|');
    auto it = made.find(key);
    if (it != made.end())
        return it.value();
    // The count of templates made so far gives each new file a distinct name.
    const QString path = dir.filePath(QStringLiteral("template-%1.fdb").arg(made.size()));
    QStringList folders{schemaDir()};
    folders += extraFolders;
    fb::createDatabaseFromScripts(path, folders);
    made.insert(key, path);
    return path;
}

TempDatabase::TempDatabase(const QStringList& extraFolders) {
    if (!m_dir.isValid())
        throw std::runtime_error("cannot make a temporary folder");
    m_path = m_dir.filePath(QStringLiteral("test.fdb"));
    if (!QFile::copy(templateDatabase(extraFolders), m_path))
        throw std::runtime_error("cannot copy the template database");
    // The file is made readable and writable by owner and group.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    m_db.attach(params());
}

TempDatabase::~TempDatabase() {
    try {
        // Errors of the detach are swallowed, because a destructor must not throw.
        m_db.detach();
    } catch (...) {
    }
}

fb::ConnectParams TempDatabase::params() const {
    fb::ConnectParams p;
    p.database = m_path;
    return p;
}

void clearDemoRecords(fb::Database& db) {
    // The record tables' delete triggers take the rows that belong to each record along.
    fb::Transaction tr(db);
    for (const char* table : {"COMMERCE", "COMMERCE_DEMAND", "FLAT", "FLAT_DEMAND", "HOUSE", "HOUSE_DEMAND", "GARAGE",
                              "GARAGE_DEMAND", "LAND", "LAND_DEMAND", "CONTACT", "COMPANY", "CONTACT_CATEGORY",
                              "OWN_COMMERCE", "OWN_FLAT", "OWN_HOUSE", "OWN_GARAGE", "OWN_LAND", "OWN_PHOTO"})
        fb::Query(tr, QStringLiteral("DELETE FROM ") + QString::fromLatin1(table)).execute();
    tr.commit();
}

} // namespace dvtest
