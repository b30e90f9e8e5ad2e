#pragma once

#include "support/LoopbackServer.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace fb {
class Database;
}

namespace dvtest {

// One TABLE[T][n][...] block of a synchronisation request, decoded from Windows-1251.
struct SyncBlock {
    QString table;
    int number = 0;
    QString command;
    QStringList fields;
    QList<QStringList> rows;               // DATA[] and DATA[r], in the order they came
    QStringList ids;                       // IDS[] and PARAMS[IDS][]
    QList<QPair<QString, QString>> params; // PARAMS[key]: the key as the client wrote it ("CITY][7")
    // The first parameter of that key; empty when there is none.
    QString param(const QString& key) const;
    // Every parameter of that key, in order ("DATA_CLASS][" gives the classes of the lines
    // "DATA_CLASS][=3").
    QStringList paramList(const QString& key) const;
    // The values of the keys that begin with the prefix ("CITY][" gives the cities' stamps).
    QMap<QString, QString> paramsWithPrefix(const QString& prefix) const;
};

// A request as the central server receives it.
struct SyncRequest {
    LoopbackServer::Request http;
    QString path;
    // Every part of the form in the order it came, with its raw bytes.
    QList<LoopbackServer::Part> parts;
    QStringList partNames() const;
    // The decoded text of the first part of that name; empty when there is none.
    QString value(const QString& name) const;
    // The common fields.
    QString reqType, user, password, skey, appVer, dbVer;
    QList<SyncBlock> blocks;
    // The first block of the table with that command ("*": any).
    const SyncBlock* block(const QString& table, const QString& command = QStringLiteral("*")) const;
};

// A table of an answer: its header "NAME=COMMAND:STATUS", the field names and the rows.
struct SyncTable {
    QString name;
    QString command;
    QString status = QStringLiteral("OK");
    QStringList fields;
    QList<QStringList> rows;
};

// A stand-in of the agency's central server on the loopback interface. It speaks the
// synchronisation protocol: requests are multipart forms whose texts are Windows-1251, answers
// are the frame 0x04 status 0x04 payload 0x04 "THE=END" 0x04 whose tables are separated by
// 0x03, the parts of a table by 0x02 and values by 0x01, binary BLOBs travelling as Base64.
//
// Modes: Recording answers every block with "T=COMMAND:OK" and nothing else; Scripted
// answers the tables given by script() and echoes the rest; Stateful keeps rows per table
// (keyed by ID unless told otherwise), stamps SERVER_DT on UPDATE with its clock, deletes
// on DELETE, answers ALL and the checks in the scope of the login's agent and agency, drops
// the rows of command queues once the client confirms them, keeps uploaded photos at its
// own links and records log uploads; scripted tables override it. Every request is
// recorded in every mode. Stateful keys: ID, but AGENT_ID and TYPE_ID for DBUSER_LAST_ID, CITY_ID
// and ID for REFERENCE, TYPE_ID and ID for REFERENCE_LOCAL,
// DATA_CLASS and OBJECT_ID for AUTO_MATCH_SWITCH, and the whole link for OBJECT_CONTACT,
// OBJECT_TOGETHER and TIRMALON_SITE_ADVERT. DBUSER rows sent by a workstation bind or release
// their users (SKEY, PC_RELINK not kept) and AGENCY, FILIAL and DBUSER "ALL" answer the login's
// agency with SKEY and PASS, but with a SERVER_DT parameter or agency lines ("AGENCY_ID][=8")
// the rows of the multi-listing partners (the agencies whose last INSIDELIST_CHANGE_AGENCY row
// is a joining) newer than the stamp, and all rows of the agencies named; marks on private adverts (MARK_TYPE) are kept apart
// (advertMarks()). The checks answer DBUSER_LAST_ID with TYPE_ID as
// ID and photos with their LINK; SERVER_DT "ALL" answers the server's clock. Commands to
// workstations: CHANGE_RIGHT and CHANGE_DATA answer "ALL" with the rows whose TO_AGENT_ID is
// the login, DBUSER_PC_LINK "CHECK_SELF" the login's links and "CHECK_NOT_SELF" the other
// users' of the request's workstation (SKEY, empty for any), DBUSER_COMMAND "CHECK_SELF" the
// rows of the login's AGENT_ID, all of them whole; these four are command queues
// (setCommandQueue) from the start. INSIDELIST_CHANGE_AGENCY answers the rows above LAST_ID,
// "GET_RIGHT" the detail rows of the objects named (DATA_CLASS and ids) whoever owns them,
// and reference tables asked per city ("CITY][<id>=<stamp>") the rows of those cities newer
// than their stamps.
class FakeSyncServer {
public:
    enum class Mode { Recording, Scripted, Stateful };

    explicit FakeSyncServer(int port = 0);
    ~FakeSyncServer();
    FakeSyncServer(const FakeSyncServer&) = delete;
    FakeSyncServer& operator=(const FakeSyncServer&) = delete;

    int port() const;
    // "http://127.0.0.1:<port>/": the synchronisation base address.
    QString baseUrl() const;
    // The address of the log upload.
    static QString LogPath() { return QStringLiteral("/app/log/bdlog.html"); }

    void setMode(Mode mode);
    QList<SyncRequest> requests() const;
    // How many requests have had their answer made (it goes out right after).
    int answeredCount() const;
    void clearRequests();

    // Scripted answers per table and command; each given answer is used once, the last
    // one stays until clearScripts().
    void script(const SyncTable& table);
    void clearScripts();
    // A table the server adds to every answer, asked for or not, until clearScripts().
    void addUnaskedTable(const SyncTable& table);

    // Faults of the next `count` answers (-1: every answer until cleared).
    struct Faults {
        QString status = {};          // frame status instead of "OK" ("SERVICE", ...)
        QString tableStatus = {};     // the status of every table instead of "OK"
        int httpStatus = 0;           // an HTTP error status with the body as it is
        int delayBeforeHeadersMs = 0; // a server that does not answer in time
        int chunkSize = 0;            // a body that comes in pieces ...
        int chunkDelayMs = 0;         // ... with a pause before each
        qint64 cutAfter = -1;         // the connection closed after that many bytes
        QByteArray junk = {};         // bytes before the frame
        bool noEndMark = false;       // the frame without "THE=END"
        bool gzip = false;            // the body compressed with gzip
        QString redirectTo = {};      // a redirect to this address (a path of this server or a URL)
        int redirectStatus = 302;     // ... with this status
        int skip = 0;                 // answers given as usual before the faults begin
    };
    void setFaults(const Faults& faults, int count = -1);
    void clearFaults();

    // Stateful store.
    using Row = QMap<QString, QString>;
    void setClock(std::function<QDateTime()> clock);
    void setKeyFields(const QString& table, const QStringList& fields);
    void setCommandQueue(const QString& table, bool queue = true);
    // Adds or replaces a row (by its key fields) as it stands, without a new stamp.
    void putRow(const QString& table, const Row& row);
    QList<Row> rows(const QString& table) const;
    void clearTable(const QString& table);
    // Photos uploaded or given, by OBJECT_PHOTO id; served at photoLink(id).
    void putPhoto(qint64 id, const QByteArray& bytes);
    QByteArray photo(qint64 id) const;
    QString photoLink(qint64 id) const;
    // The marks agents sent on private adverts: the fields of each row and its TABLE.
    QList<Row> advertMarks() const;
    // The log uploads received (their form fields by name).
    QList<QMap<QString, QString>> logUploads() const;
    // Called with each log upload as it comes, on the server's thread.
    void setLogListener(std::function<void(const QMap<QString, QString>& fields)> listener);
    // Copies what a workstation of the database's agency loads (made from db/schema and
    // db/demo): the agency, its filials and users, the books and settings and, withRecords,
    // the records with their details, photos, templates and private adverts; true when it
    // could be read.
    bool seed(fb::Database& db, bool withRecords = true);

    // The answer bytes for a status and tables, as the server writes them.
    static QByteArray frame(const QString& status, const QList<SyncTable>& tables = {});
    static QByteArray tableText(const SyncTable& table);
    // The rows of a request decoded as the server decodes them.
    static SyncRequest decode(const LoopbackServer::Request& http);
    // The date-time text of the protocol.
    static QString stamp(const QDateTime& dt);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace dvtest
