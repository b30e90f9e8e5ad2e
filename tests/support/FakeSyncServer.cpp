/*
 * Stands in for the sync server over loopback HTTP: it decodes each multipart request into tables,
 * commands, fields, rows, ids and params, and records it. It answers in one of several modes:
 * Recording gives every table a bare OK, scripted tables are served when a script exists, and
 * Stateful keeps in-memory tables that uploads change and later queries filter. Answers are
 * Win1251 frames built by frame() and tableText(), and per-request faults can delay, cut, redirect
 * or corrupt them. Every Impl member is guarded by one mutex, which handle() holds for the whole
 * of a request. seed() fills the tables from a Firebird database before tests run.
 */
#include "support/FakeSyncServer.h"

#include "platform/Win1251.h"

#include "firebird/Database.h"
#include "firebird/Field.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <zlib.h>

#include <atomic>
#include <deque>
#include <mutex>

namespace dvtest {

namespace {

// Separates the values of one row and the names of the field list, both in answers and in the
// FIELDS and DATA parts a client sends.
const QChar kValue(0x01);
// Starts the field list and each data row after a table's "NAME=COMMAND:STATUS" header.
const QChar kRow(0x02);
// Separates tables inside a frame; frame() writes the same character as a raw char.
const QChar kTable(0x03);
// Brackets the frame's status at the start and the THE=END mark at the end.
const QChar kFrame(0x04);

// Fields a check answers, when the table has them.
const QStringList kCheckFields{
    QStringLiteral("ID"),        QStringLiteral("TYPE_ID"),    QStringLiteral("AGENT_ID"),
    QStringLiteral("AGENCY_ID"), QStringLiteral("DATA_CLASS"), QStringLiteral("EDIT_DT"),
    QStringLiteral("SERVER_DT"), QStringLiteral("LAST_ID"),    QStringLiteral("FILE_HAVE"),
    QStringLiteral("LINK")};

// The tables a seed copies: the agency, its people, its books and settings ...
const QStringList kSeedTables{
    QStringLiteral("AGENCY"),         QStringLiteral("FILIAL"),          QStringLiteral("DBUSER"),
    QStringLiteral("DBUSER_LAST_ID"), QStringLiteral("CONFIG_AGENCY"),   QStringLiteral("SETTINGS"),
    QStringLiteral("VERSION"),        QStringLiteral("REFERENCE"),       QStringLiteral("REFERENCE_LOCAL"),
    QStringLiteral("REFERENCE_VIEW_FIELD"), QStringLiteral("ADDRESS1"),  QStringLiteral("ADDRESS2"),
    QStringLiteral("ADDRESS3"),       QStringLiteral("ADDRESS_GIS_EQUAL"), QStringLiteral("CURRENCY"),
    QStringLiteral("TERRORIST"),      QStringLiteral("PUBLIC_LEVEL"),    QStringLiteral("LAW_DOC")};
// ... and every record and detail a workstation loads, so that a workstation of the seed's
// agency stays whole. Left out: what is a workstation's own (its settings, marks, column
// settings, applied commands, derived rows) and the logs and command queues, which would be
// sent as news.
const QStringList kSeedRecordTables{
    QStringLiteral("COMMERCE"),        QStringLiteral("COMMERCE_DEMAND"), QStringLiteral("FLAT"),
    QStringLiteral("FLAT_DEMAND"),     QStringLiteral("HOUSE"),           QStringLiteral("HOUSE_DEMAND"),
    QStringLiteral("GARAGE"),          QStringLiteral("GARAGE_DEMAND"),   QStringLiteral("LAND"),
    QStringLiteral("LAND_DEMAND"),     QStringLiteral("CONTACT"),         QStringLiteral("COMPANY"),
    QStringLiteral("CONTACT_CATEGORY"), QStringLiteral("OBJECT_PHOTO"),   QStringLiteral("OBJECT_FILE"),
    QStringLiteral("OBJECT_WEBLINK"),  QStringLiteral("OBJECT_LAW_DOC"),  QStringLiteral("OBJECT_TOGETHER"),
    QStringLiteral("OBJECT_CONTACT"),  QStringLiteral("OBJECT_DETAIL"),   QStringLiteral("OBJECT_COMMENT"),
    QStringLiteral("OBJECT_VIEW_COUNT"), QStringLiteral("OBJECT_FROM_OWN"), QStringLiteral("TIRMALON_SITE_ADVERT"),
    QStringLiteral("AUTO_MATCH_SWITCH"), QStringLiteral("AUTO_MATCH_OBJECT"), QStringLiteral("AUTO_MATCH_SPAM"),
    QStringLiteral("BUILDING_SCHEME"), QStringLiteral("BUILDING_FLOOR"),  QStringLiteral("EXCEL_TEMPLATE"),
    QStringLiteral("EXCEL_SECTION"),   QStringLiteral("EXCEL_BLOCK"),     QStringLiteral("EXCEL_BLOCK_PARAM"),
    QStringLiteral("EXCEL_COLUMN"),    QStringLiteral("OWN_COMMERCE"),    QStringLiteral("OWN_FLAT"),
    QStringLiteral("OWN_HOUSE"),       QStringLiteral("OWN_GARAGE"),      QStringLiteral("OWN_LAND"),
    QStringLiteral("OWN_AGENCY"),      QStringLiteral("OWN_PHOTO")};

// Window bits of 15 + 16 make zlib write a gzip header and trailer rather than raw deflate. If
// setup fails, the body goes out uncompressed while handle() still labels it gzip.
QByteArray gzip(const QByteArray& plain) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return plain;
    // deflateBound gives the worst-case size, so the single Z_FINISH call below fits in this
    // buffer. The extra 32 bytes are headroom, and total_out then trims the buffer to what was
    // written.
    QByteArray out(int(deflateBound(&z, uLong(plain.size()))) + 32, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Accepts stamps with or without milliseconds, trimmed. It returns an invalid QDateTime for empty
// or unparsable text, which callers treat as "no stamp given".
QDateTime parseStamp(const QString& text) {
    QDateTime dt = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!dt.isValid())
        dt = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return dt;
}

// A value of a seeded row as the client would send it.
QString seedValue(const fb::FieldValue& v) {
    // A NULL column becomes an empty string, the same as an empty value, so the two cannot be told
    // apart once seeded.
    if (v.isNull())
        return {};
    const fb::FieldInfo& f = v.info();
    switch (f.kind) {
    case fb::FieldKind::Date:
        // A date becomes that day at 00:00:00.000 in the stamp format, so dates and timestamps
        // compare alike.
        return QDateTime(v.asDate(), QTime(0, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case fb::FieldKind::Timestamp:
        return FakeSyncServer::stamp(v.asDateTime());
    case fb::FieldKind::Float:
    case fb::FieldKind::Double:
        // Fifteen significant digits keep a double's usual precision without the noise of more
        // digits.
        return QString::number(v.asDouble(), 'g', 15);
    case fb::FieldKind::Blob:
        // Text blobs (sub-type 1) go as text, and any other blob as Base64 of its bytes.
        return f.subType == 1 ? v.asString() : QString::fromLatin1(v.asBytes().toBase64());
    default:
        return v.asString();
    }
}

} // namespace

// Returns the first value given for the key, or an empty string when the block has none.
QString SyncBlock::param(const QString& key) const {
    for (const auto& [k, v] : params)
        if (k == key)
            return v;
    return {};
}

// Returns every value given for the key in arrival order, such as each class sent under the key
// "DATA_CLASS][".
QStringList SyncBlock::paramList(const QString& key) const {
    QStringList out;
    for (const auto& [k, v] : params)
        if (k == key)
            out << v;
    return out;
}

// Strips the prefix from each matching key. For example, the key "CITY][7" under prefix "CITY]["
// maps "7" to its value. A repeated key keeps its last value.
QMap<QString, QString> SyncBlock::paramsWithPrefix(const QString& prefix) const {
    QMap<QString, QString> out;
    for (const auto& [k, v] : params)
        if (k.startsWith(prefix))
            out.insert(k.mid(prefix.size()), v);
    return out;
}

// Names of all multipart parts in request order, duplicates included.
QStringList SyncRequest::partNames() const {
    QStringList names;
    for (const LoopbackServer::Part& p : parts)
        names << p.name;
    return names;
}

// The first part with that name, decoded from Win1251. An absent part gives an empty string.
QString SyncRequest::value(const QString& name) const {
    for (const LoopbackServer::Part& p : parts)
        if (p.name == name)
            return Win1251::decode(p.data);
    return {};
}

// Returns the first block for the table whose command matches; "*" matches any command. Returns
// nullptr when there is none.
const SyncBlock* SyncRequest::block(const QString& table, const QString& command) const {
    for (const SyncBlock& b : blocks)
        if (b.table == table && (command == QStringLiteral("*") || b.command == command))
            return &b;
    return nullptr;
}

// The one stamp format used in answers, in SERVER_DT values and by the clock.
QString FakeSyncServer::stamp(const QDateTime& dt) {
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// Builds the header "NAME=COMMAND:STATUS", then the field list, then one kRow-prefixed line per
// row. A table with neither fields nor rows is the header alone, so an echo carries no field line.
QByteArray FakeSyncServer::tableText(const SyncTable& table) {
    QString text = table.name + u'=' + table.command + u':' + table.status;
    // The field line is written whenever rows exist, even with an empty field list, so row lines
    // always follow a header line.
    if (!table.fields.isEmpty() || !table.rows.isEmpty())
        text += kRow + table.fields.join(kValue);
    for (const QStringList& row : table.rows)
        text += kRow + row.join(kValue);
    return Win1251::encode(text);
}

// The status sits between two kFrame characters, the tables follow separated by 0x03, and the end
// mark closes the frame. With no tables the frame is only its status and the end mark, which is
// how rejected logins are answered.
QByteArray FakeSyncServer::frame(const QString& status, const QList<SyncTable>& tables) {
    QByteArray out = Win1251::encode(kFrame + status + kFrame);
    for (qsizetype i = 0; i < tables.size(); ++i) {
        // The separator goes only between tables, so a single table has none.
        if (i > 0)
            out += char(0x03);
        out += tableText(tables[i]);
    }
    // kFrame + "THE=END" + kFrame encodes to 9 bytes in Win1251; Faults::noEndMark chops exactly
    // these.
    return out + Win1251::encode(kFrame + QStringLiteral("THE=END") + kFrame);
}

// Part names look like TABLE[name][n][KIND]rest. Parts sharing a name and number fill one
// SyncBlock, and blocks are kept in the order their first part arrived. Parts that do not match
// are kept only in parts and in the plain values read above.
SyncRequest FakeSyncServer::decode(const LoopbackServer::Request& http) {
    static const QRegularExpression tableField(
        QStringLiteral("^TABLE\\[([^\\]]*)\\]\\[(\\d+)\\]\\[(COMMAND|FIELDS|DATA|IDS|PARAMS)\\](.*)$"));
    SyncRequest r;
    r.http = http;
    r.path = http.path;
    r.parts = http.parts;
    r.reqType = r.value(QStringLiteral("req_type"));
    r.user = r.value(QStringLiteral("user"));
    r.password = r.value(QStringLiteral("password"));
    r.skey = r.value(QStringLiteral("skey"));
    r.appVer = r.value(QStringLiteral("app_ver"));
    r.dbVer = r.value(QStringLiteral("db_ver"));
    for (const LoopbackServer::Part& p : http.parts) {
        const auto m = tableField.match(p.name);
        if (!m.hasMatch())
            continue;
        const QString table = m.captured(1);
        const int number = m.captured(2).toInt();
        SyncBlock* block = nullptr;
        for (SyncBlock& b : r.blocks)
            if (b.table == table && b.number == number)
                block = &b;
        if (!block) {
            // The pointer is taken after append, so a reallocation of blocks cannot leave it
            // dangling. It is used only inside this iteration.
            r.blocks.append(SyncBlock{table, number, {}, {}, {}, {}, {}});
            block = &r.blocks.last();
        }
        const QString value = Win1251::decode(p.data);
        const QString kind = m.captured(3);
        const QString rest = m.captured(4);
        if (kind == QStringLiteral("COMMAND")) {
            block->command = value;
        } else if (kind == QStringLiteral("FIELDS")) {
            // Splitting keeps empty values so that positions still line up with the row values.
            block->fields = value.split(kValue, Qt::KeepEmptyParts);
            // A field list ending with a separator, or empty, yields a trailing empty name, which
            // is dropped. For example, "ID", "NAME" and a trailing separator become ID, NAME,
            // while an empty value becomes an empty list.
            if (value.endsWith(kValue) || value.isEmpty())
                block->fields.removeLast();
        } else if (kind == QStringLiteral("DATA")) {
            // Each DATA part is one row. Its values are not trimmed, so they pair with fields by
            // position.
            block->rows.append(value.split(kValue, Qt::KeepEmptyParts));
        } else if (kind == QStringLiteral("IDS")) {
            // Each IDS part adds one id, in order.
            block->ids << value;
        } else {
            // "[KEY]": the key is what the client put between the outer brackets.
            const QString key = rest.mid(1, rest.size() - 2);
            // rest "[DATA_CLASS][]" (14 chars) gives mid(1, 12) = "DATA_CLASS][". An id sent as a
            // param, "[IDS][]", gives "IDS][" and joins ids. Every other key, repeats included,
            // stays in params in order.
            if (key == QStringLiteral("IDS]["))
                block->ids << value;
            else
                block->params.append({key, value});
        }
    }
    return r;
}

// Holds all server state behind a single mutex. handle() decodes and records a request, picks its
// faults and either serves a photo, stores a log upload or builds a frame through answer(). In
// Stateful mode, answer() calls login() and then stateful() for each block.
struct FakeSyncServer::Impl {
    // A stored table: its field order for answers, and rows kept as field-to-value maps, where a
    // missing field reads as empty.
    struct Table {
        QStringList fields;
        QList<Row> rows;
    };

    explicit Impl(int port) : http(port) {}

    LoopbackServer http;
    mutable std::mutex mutex;
    Mode mode = Mode::Recording;
    QList<SyncRequest> requests;
    // Scripted answers per (table, command), consumed front first. The last one is never popped,
    // so it answers every later matching block.
    QMap<QPair<QString, QString>, std::deque<SyncTable>> scripts;
    // Tables appended after the asked-for ones in every answer to a request that has at least one
    // block.
    QList<SyncTable> unasked;
    Faults faults;
    // Nonzero enables faults. A positive count is spent by each faulted request, and a negative
    // one never runs out.
    int faultCount = 0;
    // Source of every SERVER_DT the server writes and of the SERVER_DT ALL answer; tests replace
    // it with setClock.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    // Key fields that decide when an upload updates an existing row instead of adding one. Tables
    // not listed here are keyed by ID alone.
    QMap<QString, QStringList> keyFields{
        {QStringLiteral("DBUSER_LAST_ID"), {QStringLiteral("AGENT_ID"), QStringLiteral("TYPE_ID")}},
        // Books keep an entry per city, as the workstations store them.
        {QStringLiteral("REFERENCE"), {QStringLiteral("CITY_ID"), QStringLiteral("ID")}},
        {QStringLiteral("REFERENCE_LOCAL"), {QStringLiteral("TYPE_ID"), QStringLiteral("ID")}},
        {QStringLiteral("AUTO_MATCH_SWITCH"), {QStringLiteral("DATA_CLASS"), QStringLiteral("OBJECT_ID")}},
        {QStringLiteral("OBJECT_CONTACT"),
         {QStringLiteral("DATA_CLASS"), QStringLiteral("CONTACT_ID"), QStringLiteral("OBJECT_ID")}},
        {QStringLiteral("OBJECT_TOGETHER"),
         {QStringLiteral("DATA_CLASS"), QStringLiteral("TOGETHER_ID"), QStringLiteral("OBJECT_ID")}},
        {QStringLiteral("TIRMALON_SITE_ADVERT"),
         {QStringLiteral("DATA_CLASS"), QStringLiteral("SITE_ID"), QStringLiteral("OBJECT_ID")}}};
    // The server's commands to a workstation, dropped once confirmed.
    QSet<QString> queues{QStringLiteral("CHANGE_RIGHT"), QStringLiteral("CHANGE_DATA"),
                         QStringLiteral("DBUSER_PC_LINK"), QStringLiteral("DBUSER_COMMAND")};
    QMap<QString, Table> tables;
    // Photo bytes by object photo ID, served at /photo/<id>.jpg; FILE_HAVE of new OBJECT_PHOTO
    // rows reflects this map.
    QMap<qint64, QByteArray> photos;
    QList<QMap<QString, QString>> logs;
    std::function<void(const QMap<QString, QString>&)> logListener;
    // Mark uploads for OWN_ tables, each stored with a TABLE entry and the uploaded fields, so
    // they never touch the advert rows.
    QList<Row> advertMarks;
    // Atomic so that answeredCount can read it without taking the mutex.
    std::atomic<int> answered{0};

    // The loopback base URL with the listening port, used for photo links and for relative
    // redirects.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(http.port()); }
    QString link(qint64 id) const { return base() + QStringLiteral("photo/%1.jpg").arg(id); }

    QStringList keysOf(const QString& table) const {
        return keyFields.value(table, QStringList{QStringLiteral("ID")});
    }

    // A row lacking any key field never matches, so put() appends it as new. Otherwise the first
    // stored row equal on every key field is returned.
    Row* find(Table& t, const QStringList& keys, const Row& row) {
        for (const QString& k : keys)
            if (!row.contains(k))
                return nullptr; // a row without its key is a row of its own
        for (Row& r : t.rows) {
            bool same = true;
            for (const QString& k : keys)
                same = same && r.value(k) == row.value(k);
            if (same)
                return &r;
        }
        return nullptr;
    }

    // Fields new to the table join it in the order given, then the rest of the row's.
    void put(const QString& name, const Row& row, bool stamped, const QStringList& order = {}) {
        // Creates the table on first use. Field order grows only: known fields keep their place,
        // and new ones are appended.
        Table& t = tables[name];
        for (const QString& f : order)
            if (!t.fields.contains(f))
                t.fields << f;
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            if (!t.fields.contains(it.key()))
                t.fields << it.key();
        // The caller's row stays untouched; only the copy gets SERVER_DT and, for photos, LINK and
        // FILE_HAVE.
        Row copy = row;
        // Stamped rows get the clock's current time even when they carried a SERVER_DT, so seeded
        // and uploaded rows all look fresh to stamp filters.
        if (stamped) {
            copy.insert(QStringLiteral("SERVER_DT"), stamp(clock()));
            if (!t.fields.contains(QStringLiteral("SERVER_DT")))
                t.fields << QStringLiteral("SERVER_DT");
        }
        // A merge overwrites the sent fields and keeps the others, such as a stored LINK, and its
        // table position is unchanged.
        if (Row* existing = find(t, keysOf(name), copy)) {
            for (auto it = copy.cbegin(); it != copy.cend(); ++it)
                existing->insert(it.key(), it.value());
            return;
        }
        // Only a newly added photo row gets its LINK and FILE_HAVE, which replace any value the
        // row carried; merged rows keep theirs.
        if (name == QStringLiteral("OBJECT_PHOTO")) {
            const qint64 id = copy.value(QStringLiteral("ID")).toLongLong();
            copy.insert(QStringLiteral("LINK"), link(id));
            copy.insert(QStringLiteral("FILE_HAVE"),
                        photos.contains(id) ? QStringLiteral("1") : QStringLiteral("0"));
            for (const QString& f : {QStringLiteral("LINK"), QStringLiteral("FILE_HAVE")})
                if (!t.fields.contains(f))
                    t.fields << f;
        }
        t.rows.append(copy);
    }

    // The login's user row; nullptr when the server knows no users at all.
    struct Login {
        // A non-empty status is sent as the frame status and stops the request before any block is
        // handled.
        QString status; // empty: accepted
        QString agent;
        QString agency;
        QString skey = {};
    };
    // With no DBUSER rows every request passes as an empty Login, with an empty agent and agency.
    // The login name is matched case-insensitively, and the first row with that login alone
    // decides. The password's Win1251 bytes are hashed with SHA-1 and compared as hex with PASS,
    // ignoring case.
    Login login(const SyncRequest& r) const {
        const auto users = tables.constFind(QStringLiteral("DBUSER"));
        if (users == tables.cend() || users->rows.isEmpty())
            return {};
        for (const Row& u : users->rows) {
            if (u.value(QStringLiteral("LOGIN")).compare(r.user, Qt::CaseInsensitive) != 0)
                continue;
            const QString hash = QString::fromLatin1(
                QCryptographicHash::hash(Win1251::encode(r.password), QCryptographicHash::Sha1).toHex());
            if (u.value(QStringLiteral("PASS")).compare(hash, Qt::CaseInsensitive) != 0)
                return {QStringLiteral("INVALID PASSWORD"), {}, {}};
            // The request's skey is carried along so that CHECK_NOT_SELF of DBUSER_PC_LINK can
            // match links bound to this computer.
            return {{}, u.value(QStringLiteral("ID")), u.value(QStringLiteral("AGENCY_ID")), r.skey};
        }
        return {QStringLiteral("INVALID LOGIN"), {}, {}};
    }

    // A row with no AGENCY_ID, or with an empty or "0" one, counts as shared by every agency.
    static bool sameAgency(const Row& row, const QString& agency) {
        if (!row.contains(QStringLiteral("AGENCY_ID")))
            return true;
        const QString a = row.value(QStringLiteral("AGENCY_ID"));
        return a.isEmpty() || a == QStringLiteral("0") || a == agency;
    }

    // The rows of a block after its filters: ids, data classes, stamps, advert type, cities
    // and agencies.
    QList<Row> select(const QString& name, const SyncBlock& b,
                      const std::function<bool(const Row&)>& scope) const {
        // An unknown table answers no rows. Ids, when given, replace the scope test, but every
        // later filter still applies to them.
        QList<Row> out;
        const auto t = tables.constFind(name);
        if (t == tables.cend())
            return out;
        // Classes come both from the list key "DATA_CLASS][" and from a single DATA_CLASS param,
        // and either may be used alone.
        QStringList classes = b.paramList(QStringLiteral("DATA_CLASS]["));
        if (!b.param(QStringLiteral("DATA_CLASS")).isEmpty())
            classes << b.param(QStringLiteral("DATA_CLASS"));
        const QStringList agencies = b.paramList(QStringLiteral("AGENCY_ID]["));
        const QDateTime since = parseStamp(b.param(QStringLiteral("SERVER_DT")));
        const QString advertType = b.param(QStringLiteral("ADVERT_TYPE"));
        const QMap<QString, QString> cities = b.paramsWithPrefix(QStringLiteral("CITY]["));
        // City params filter addresses of the first level by REGION_ID and every other table by
        // CITY_ID.
        const QString cityField =
            name == QStringLiteral("ADDRESS1") ? QStringLiteral("REGION_ID") : QStringLiteral("CITY_ID");
        // Detail tables asked for by class name their rows by OBJECT_ID, so the ids are object ids
        // rather than the rows' own.
        const bool byObject = t->fields.contains(QStringLiteral("OBJECT_ID")) && !classes.isEmpty();
        for (const Row& r : t->rows) {
            if (!b.ids.isEmpty()) {
                // Ids name a row's ID where it has one, else its last key field.
                const QString idField = byObject                               ? QStringLiteral("OBJECT_ID")
                                        : t->fields.contains(QStringLiteral("ID")) ? QStringLiteral("ID")
                                                                                   : keysOf(name).last();
                const QString id = r.value(idField);
                // A joint-object link belongs to both of its objects.
                const bool together = byObject && name == QStringLiteral("OBJECT_TOGETHER") &&
                                      b.ids.contains(r.value(QStringLiteral("TOGETHER_ID")));
                // For example, with ids {5}, an OBJECT_TOGETHER row with OBJECT_ID 9 and
                // TOGETHER_ID 5 is still returned.
                if (!b.ids.contains(id) && !together)
                    continue;
            } else if (!scope(r)) {
                continue;
            }
            if (!classes.isEmpty() && !classes.contains(r.value(QStringLiteral("DATA_CLASS"))))
                continue;
            // The AGENCY table is filtered on its own ID, and every other table on AGENCY_ID.
            if (!agencies.isEmpty() && !agencies.contains(r.value(name == QStringLiteral("AGENCY")
                                                                       ? QStringLiteral("ID")
                                                                       : QStringLiteral("AGENCY_ID"))))
                continue;
            // Only rows stamped strictly after the given SERVER_DT pass, so a client resending its
            // last stamp gets no repeats.
            if (since.isValid() && parseStamp(r.value(QStringLiteral("SERVER_DT"))) <= since)
                continue;
            if (!advertType.isEmpty() && r.value(QStringLiteral("ADVERT_TYPE")) != advertType)
                continue;
            // A row passes only when its city is listed. If that city carries a valid stamp, the
            // row must also be newer than it, which gives each city its own starting point.
            if (!cities.isEmpty()) {
                const QString city = r.value(cityField);
                if (!cities.contains(city))
                    continue;
                const QDateTime cityStamp = parseStamp(cities.value(city));
                if (cityStamp.isValid() && parseStamp(r.value(QStringLiteral("SERVER_DT"))) <= cityStamp)
                    continue;
            }
            out << r;
        }
        return out;
    }

    // The agencies whose last multi-listing change is a joining, but the asker's own.
    QSet<QString> mlsPartners(const QString& own) const {
        // Keeps only the change with the highest ID for each agency, whatever order the rows are
        // stored in.
        QMap<qint64, QPair<qint64, QString>> last; // agency: (change id, type)
        for (const Row& r : tables.value(QStringLiteral("INSIDELIST_CHANGE_AGENCY")).rows) {
            const qint64 agency = r.value(QStringLiteral("AGENCY_INSIDE_ID")).toLongLong();
            const qint64 id = r.value(QStringLiteral("ID")).toLongLong();
            if (!last.contains(agency) || last.value(agency).first < id)
                last.insert(agency, {id, r.value(QStringLiteral("CHANGE_TYPE"))});
        }
        QSet<QString> out;
        // For example, agency 7 with changes ID 3 of type "1" and ID 5 of another type is left
        // out, because its latest change decides. The asker's own agency is never included.
        for (auto it = last.cbegin(); it != last.cend(); ++it)
            if (it.value().second == QStringLiteral("1") && QString::number(it.key()) != own)
                out.insert(QString::number(it.key()));
        return out;
    }

    SyncTable answerRows(const QString& name, const QString& command, const QStringList& fields,
                         const QList<Row>& rows) const {
        // Values follow the given field order, and a field a row lacks is sent as an empty string.
        SyncTable t{name, command, QStringLiteral("OK"), fields, {}};
        for (const Row& r : rows) {
            QStringList values;
            for (const QString& f : fields)
                values << r.value(f);
            t.rows << values;
        }
        return t;
    }

    // A check of the last ids names each row by its kind.
    SyncTable checkRows(const QString& name, const QString& command, QStringList fields, QList<Row> rows) const {
        // The ID column carries TYPE_ID, so each last-id row is named by its kind. The rows are
        // copies, so stored rows keep no ID.
        if (name == QStringLiteral("DBUSER_LAST_ID")) {
            if (!fields.contains(QStringLiteral("ID")))
                fields.prepend(QStringLiteral("ID"));
            for (Row& r : rows)
                r.insert(QStringLiteral("ID"), r.value(QStringLiteral("TYPE_ID")));
        }
        return answerRows(name, command, fields, rows);
    }

    // Dispatches on the command and table, with the first matching branch winning. Special cases
    // come before the generic ALL and CHECK branches, and any other command is echoed with OK and
    // no rows. Field lists come from the stored table, so a table the server never held answers
    // with no fields.
    SyncTable stateful(const SyncBlock& b, const Login& who) {
        const QString& name = b.table;
        const QString& cmd = b.command;
        SyncTable echo{name, cmd, QStringLiteral("OK"), {}, {}};
        // Mark uploads must be caught before the generic UPDATE branch, or they would be merged
        // into the advert rows.
        if (cmd == QStringLiteral("UPDATE") && name.startsWith(QStringLiteral("OWN_")) &&
            b.fields.contains(QStringLiteral("MARK_TYPE"))) {
            // An agent's mark on a private advert: kept apart, the advert stays as it is.
            for (const QStringList& values : b.rows) {
                Row mark{{QStringLiteral("TABLE"), name}};
                for (qsizetype i = 0; i < b.fields.size(); ++i)
                    mark.insert(b.fields[i], values.value(i));
                advertMarks << mark;
            }
            return echo;
        }
        if (cmd == QStringLiteral("UPDATE")) {
            Table& t = tables[name];
            // Only an UPDATE whose fields are exactly ID, on a queue table, confirms commands;
            // each given ID removes its rows. Any other UPDATE of a queue table stores rows like a
            // normal table.
            if (queues.contains(name) && b.fields == QStringList{QStringLiteral("ID")}) {
                // A command queue: the client confirms the commands it applied.
                for (const QStringList& row : b.rows)
                    t.rows.removeIf(
                        [&](const Row& r) { return r.value(QStringLiteral("ID")) == row.value(0); });
                return echo;
            }
            // A row shorter than the field list gets empty values for the missing fields. Each row
            // is stamped and merged by the table's keys.
            for (const QStringList& values : b.rows) {
                Row row;
                for (qsizetype i = 0; i < b.fields.size(); ++i)
                    row.insert(b.fields[i], values.value(i));
                // A workstation's re-binding asks for the key it sends, nothing more.
                QStringList order = b.fields;
                // PC_RELINK is left out of both the stored row and the field order, so it never
                // appears in later answers.
                if (name == QStringLiteral("DBUSER")) {
                    row.remove(QStringLiteral("PC_RELINK"));
                    order.removeAll(QStringLiteral("PC_RELINK"));
                }
                put(name, row, true, order);
            }
            return echo;
        }
        // Deletes by the last key field, so ids for a table keyed by (DATA_CLASS, OBJECT_ID) are
        // object ids. Ids that match nothing are ignored.
        if (cmd == QStringLiteral("DELETE")) {
            const QString key = keysOf(name).last();
            tables[name].rows.removeIf([&](const Row& r) { return b.ids.contains(r.value(key)); });
            return echo;
        }
        // A copy of the field order; an empty list when the table is unknown.
        const QStringList all = tables.value(name).fields;
        QStringList checkFields;
        for (const QString& f : kCheckFields)
            if (all.contains(f))
                checkFields << f;
        // Answers the clock's time as the server time, whatever params the block carries.
        if (cmd == QStringLiteral("ALL") && name == QStringLiteral("SERVER_DT"))
            return {name, cmd, QStringLiteral("OK"), {QStringLiteral("SERVER_DT")}, {{stamp(clock())}}};
        // Commands wait for the agent they are addressed to.
        if (cmd == QStringLiteral("ALL") &&
            (name == QStringLiteral("CHANGE_RIGHT") || name == QStringLiteral("CHANGE_DATA")))
            return answerRows(name, cmd, all, select(name, b, [&](const Row& r) {
                                  return r.value(QStringLiteral("TO_AGENT_ID")) == who.agent;
                              }));
        if (cmd == QStringLiteral("ALL") && name == QStringLiteral("INSIDELIST_CHANGE_AGENCY")) {
            // A missing LAST_ID reads as 0, so every change with a positive ID is answered.
            const qint64 last = b.param(QStringLiteral("LAST_ID")).toLongLong();
            SyncTable t = answerRows(name, cmd, all, select(name, b, [&](const Row& r) {
                                         return r.value(QStringLiteral("ID")).toLongLong() > last;
                                     }));
            return t;
        }
        // Links: CHECK_SELF the login's own, CHECK_NOT_SELF the other users' of this computer.
        if (name == QStringLiteral("DBUSER_PC_LINK") &&
            (cmd == QStringLiteral("CHECK_SELF") || cmd == QStringLiteral("CHECK_NOT_SELF"))) {
            // CHECK_NOT_SELF answers other agents' links that have no SKEY or carry the login's
            // own skey.
            const bool self = cmd == QStringLiteral("CHECK_SELF");
            return answerRows(name, cmd, all, select(name, b, [&](const Row& r) {
                                  const bool mine = r.value(QStringLiteral("TO_AGENT_ID")) == who.agent;
                                  const QString key = r.value(QStringLiteral("SKEY"));
                                  return self ? mine : !mine && (key.isEmpty() || key == who.skey);
                              }));
        }
        // Only the login's own commands, matched on AGENT_ID rather than TO_AGENT_ID.
        if (name == QStringLiteral("DBUSER_COMMAND") && cmd == QStringLiteral("CHECK_SELF"))
            return answerRows(name, cmd, all, select(name, b, [&](const Row& r) {
                                  return r.value(QStringLiteral("AGENT_ID")) == who.agent;
                              }));
        // The details of objects handed to the login: by class and object, whoever owns them.
        if (cmd == QStringLiteral("GET_RIGHT"))
            return answerRows(name, cmd, all, select(name, b, [](const Row&) { return true; }));
        // The multi-listing partners' agencies, filials and users: what changed after the
        // stamp, and everything of the agencies named (they have just joined).
        if (cmd == QStringLiteral("ALL") &&
            (name == QStringLiteral("AGENCY") || name == QStringLiteral("FILIAL") || name == QStringLiteral("DBUSER")) &&
            (!b.param(QStringLiteral("SERVER_DT")).isEmpty() || !b.paramList(QStringLiteral("AGENCY_ID][")).isEmpty())) {
            // This branch skips select(), so its filters by ids, class and city do not apply here.
            // Rows of the login's own agency are always left out.
            const QStringList named = b.paramList(QStringLiteral("AGENCY_ID]["));
            const QSet<QString> partners = mlsPartners(who.agency);
            const QDateTime since = parseStamp(b.param(QStringLiteral("SERVER_DT")));
            const QString field = name == QStringLiteral("AGENCY") ? QStringLiteral("ID") : QStringLiteral("AGENCY_ID");
            QList<Row> out;
            for (const Row& r : tables.value(name).rows) {
                const QString agency = r.value(field);
                if (agency == who.agency)
                    continue;
                // A named agency is returned whole, regardless of stamp or partnership. A
                // partner's rows come only when newer than the stamp, or all of them when no valid
                // stamp is given.
                if (named.contains(agency) ||
                    (partners.contains(agency) &&
                     (!since.isValid() || parseStamp(r.value(QStringLiteral("SERVER_DT"))) > since)))
                    out << r;
            }
            return answerRows(name, cmd, all, out);
        }
        // Plain ALL of any other table, with the scope decided per table in the lambda.
        if (cmd == QStringLiteral("ALL"))
            return answerRows(name, cmd, all, select(name, b, [&](const Row& r) {
                                  // The agency table answers the login's own agency alone, the
                                  // last ids the login's own.
                                  if (name == QStringLiteral("DBUSER_LAST_ID"))
                                      return r.value(QStringLiteral("AGENT_ID")) == who.agent;
                                  // With no known agency, as under a users-less login, AGENCY
                                  // falls back to sameAgency, so every AGENCY row without
                                  // AGENCY_ID passes.
                                  return name == QStringLiteral("AGENCY") && !who.agency.isEmpty()
                                             ? r.value(QStringLiteral("ID")) == who.agency
                                             : sameAgency(r, who.agency);
                              }));
        // Checks answer only the kCheckFields the table has, in kCheckFields order. CHECK_SELF
        // gives the login agent's rows.
        if (cmd == QStringLiteral("CHECK_SELF"))
            return checkRows(name, cmd, checkFields, select(name, b, [&](const Row& r) {
                                  return r.value(QStringLiteral("AGENT_ID")) == who.agent;
                              }));
        // The agency's rows of other agents; rows without AGENCY_ID never match here.
        if (cmd == QStringLiteral("CHECK_NOT_SELF"))
            return checkRows(name, cmd, checkFields, select(name, b, [&](const Row& r) {
                                  return r.value(QStringLiteral("AGENCY_ID")) == who.agency &&
                                         r.value(QStringLiteral("AGENT_ID")) != who.agent;
                              }));
        // Rows of every other agency, including rows without AGENCY_ID.
        if (cmd == QStringLiteral("CHECK_INSIDELIST"))
            return checkRows(name, cmd, checkFields, select(name, b, [&](const Row& r) {
                                  return r.value(QStringLiteral("AGENCY_ID")) != who.agency;
                              }));
        // Unknown commands, and commands on tables the branches do not cover, are acknowledged
        // without rows.
        return echo;
    }

    // The lock covers decoding, recording and answering, so requests are handled one at a time.
    // The log listener runs under it too, so it must not call FakeSyncServer methods that lock.
    LoopbackServer::Response handle(const LoopbackServer::Request& in) {
        std::lock_guard lock(mutex);
        SyncRequest r = decode(in);
        requests.append(r);
        Faults f;
        // Skipped requests pass clean without spending the count. For example, skip 1 with count 2
        // leaves request 1 clean, faults requests 2 and 3, and leaves request 4 clean.
        if (faultCount != 0 && faults.skip > 0) {
            --faults.skip;
        } else if (faultCount != 0) {
            f = faults;
            if (faultCount > 0)
                --faultCount;
        }
        LoopbackServer::Response out;
        out.contentType = QStringLiteral("text/html; charset=windows-1251");
        out.delayBeforeHeadersMs = f.delayBeforeHeadersMs;
        out.chunkSize = f.chunkSize;
        out.chunkDelayMs = f.chunkDelayMs;
        out.cutAfter = f.cutAfter;
        // A redirect replaces the whole answer and is still recorded. A target starting with '/'
        // is made absolute on this server, so "/x" becomes base() + "x".
        if (!f.redirectTo.isEmpty()) {
            out.status = f.redirectStatus;
            out.headers.insert(QStringLiteral("Location"),
                               f.redirectTo.startsWith(u'/') ? base() + f.redirectTo.mid(1) : f.redirectTo);
            return out;
        }

        QByteArray body;
        // Any GET other than a known photo path gets 404 with no body, and no other faults are
        // applied.
        if (in.method == QStringLiteral("GET")) {
            static const QRegularExpression photoPath(QStringLiteral("^/photo/(\\d+)\\.jpg$"));
            const auto m = photoPath.match(in.path);
            if (!m.hasMatch() || !photos.contains(m.captured(1).toLongLong())) {
                out.status = 404;
                return out;
            }
            body = photos.value(m.captured(1).toLongLong());
            out.contentType = QStringLiteral("image/jpeg");
        } else if (in.path == LogPath()) {
            // Every part is decoded into one map, where a repeated name keeps its last value. The
            // body is a bare "OK" rather than a frame.
            QMap<QString, QString> fields;
            for (const LoopbackServer::Part& p : r.parts)
                fields.insert(p.name, Win1251::decode(p.data));
            logs.append(fields);
            if (logListener)
                logListener(fields);
            body = "OK";
        } else {
            body = answer(r, f);
        }
        // Junk is added before the chop and before compression, so both faults apply to the same
        // final body.
        if (!f.junk.isEmpty())
            body.prepend(f.junk);
        // Removes the 9-byte end mark of a frame; on photo or log bodies it removes their last 9
        // bytes instead.
        if (f.noEndMark)
            body.chop(9);
        if (f.httpStatus > 0)
            out.status = f.httpStatus;
        // Compression runs last, so the compressed stream holds the junk-prefixed and possibly
        // chopped body.
        if (f.gzip) {
            body = gzip(body);
            out.headers.insert(QStringLiteral("Content-Encoding"), QStringLiteral("gzip"));
            out.contentType = QStringLiteral("application/octet-stream");
        }
        out.body = body;
        return out;
    }

    // Recording answers every block with a bare OK. Every mode but Recording prefers a script.
    // Only Stateful logs in, takes photo uploads and falls back to stateful() for blocks without a
    // script.
    QByteArray answer(const SyncRequest& r, const Faults& f) {
        Login who;
        // A rejected login gives a frame with no tables, whose status is the fault's when one is
        // set.
        if (mode == Mode::Stateful) {
            who = login(r);
            if (!who.status.isEmpty())
                return frame(f.status.isEmpty() ? who.status : f.status);
            // Photo bytes are stored under the numeric base name of the file, so "77.jpg" becomes
            // id 77; a non-numeric name gives 0. Stored rows with that ID are marked FILE_HAVE 1
            // in place, without a new SERVER_DT.
            if (r.reqType == QStringLiteral("upload_file") &&
                r.value(QStringLiteral("file_type")) == QStringLiteral("photo")) {
                for (const LoopbackServer::Part& p : r.parts) {
                    if (p.name != QStringLiteral("FILE"))
                        continue;
                    const qint64 id = QFileInfo(p.fileName).completeBaseName().toLongLong();
                    photos.insert(id, p.data);
                    Table& t = tables[QStringLiteral("OBJECT_PHOTO")];
                    for (Row& row : t.rows)
                        if (row.value(QStringLiteral("ID")) == QString::number(id))
                            row.insert(QStringLiteral("FILE_HAVE"), QStringLiteral("1"));
                }
            }
        }
        QList<SyncTable> answerTables;
        for (const SyncBlock& b : r.blocks) {
            auto script = scripts.find({b.table, b.command});
            SyncTable t;
            // A script wins over stateful answers, and in Stateful mode its scripted tables leave
            // the stored tables unchanged.
            if (mode != Mode::Recording && script != scripts.end() && !script->empty()) {
                t = script->front();
                if (script->size() > 1)
                    script->pop_front();
            } else if (mode == Mode::Stateful) {
                t = stateful(b, who);
            } else {
                t = {b.table, b.command, QStringLiteral("OK"), {}, {}};
            }
            if (!f.tableStatus.isEmpty())
                t.status = f.tableStatus;
            answerTables << t;
        }
        // Unasked tables follow every request that has blocks, so they reach the client in each
        // such answer until clearScripts.
        if (!r.blocks.isEmpty())
            answerTables << unasked;
        return frame(f.status.isEmpty() ? QStringLiteral("OK") : f.status, answerTables);
    }
};

// The handler runs on the loopback server's side. The count goes up only after handle() returns,
// so a test that sees answeredCount rise also finds the request in requests().
FakeSyncServer::FakeSyncServer(int port) : d(std::make_unique<Impl>(port)) {
    d->http.setHandler([this](const LoopbackServer::Request& r) {
        LoopbackServer::Response out = d->handle(r);
        ++d->answered;
        return out;
    });
}

FakeSyncServer::~FakeSyncServer() = default;

// Reads the port without the mutex; both calls use the loopback server's port.
int FakeSyncServer::port() const {
    return d->http.port();
}

QString FakeSyncServer::baseUrl() const {
    return d->base();
}

// Takes effect from the next request handled.
void FakeSyncServer::setMode(Mode mode) {
    std::lock_guard lock(d->mutex);
    d->mode = mode;
}

QList<SyncRequest> FakeSyncServer::requests() const {
    std::lock_guard lock(d->mutex);
    return d->requests;
}

void FakeSyncServer::clearRequests() {
    std::lock_guard lock(d->mutex);
    d->requests.clear();
}

// Scripts queue in the order given for the same table and command, and the last stays in force.
void FakeSyncServer::script(const SyncTable& table) {
    std::lock_guard lock(d->mutex);
    d->scripts[{table.name, table.command}].push_back(table);
}

// Also drops unasked tables, so a test starts with no scripted answers of either kind.
void FakeSyncServer::clearScripts() {
    std::lock_guard lock(d->mutex);
    d->scripts.clear();
    d->unasked.clear();
}

void FakeSyncServer::addUnaskedTable(const SyncTable& table) {
    std::lock_guard lock(d->mutex);
    d->unasked << table;
}

// A count of 0 disables the faults, a positive count limits how many requests they hit, and a
// negative count applies them to every request. Any skip in the faults is counted before the count
// starts.
void FakeSyncServer::setFaults(const Faults& faults, int count) {
    std::lock_guard lock(d->mutex);
    d->faults = faults;
    d->faultCount = count;
}

void FakeSyncServer::clearFaults() {
    setFaults({}, 0);
}

void FakeSyncServer::setClock(std::function<QDateTime()> clock) {
    std::lock_guard lock(d->mutex);
    d->clock = std::move(clock);
}

void FakeSyncServer::setKeyFields(const QString& table, const QStringList& fields) {
    std::lock_guard lock(d->mutex);
    d->keyFields.insert(table, fields);
}

void FakeSyncServer::setCommandQueue(const QString& table, bool queue) {
    std::lock_guard lock(d->mutex);
    if (queue)
        d->queues.insert(table);
    else
        d->queues.remove(table);
}

// Stored without a SERVER_DT stamp, but merged by the table's key fields like uploads; a new photo
// row still gets its LINK and FILE_HAVE.
void FakeSyncServer::putRow(const QString& table, const Row& row) {
    std::lock_guard lock(d->mutex);
    d->put(table, row, false);
}

QList<FakeSyncServer::Row> FakeSyncServer::rows(const QString& table) const {
    std::lock_guard lock(d->mutex);
    return d->tables.value(table).rows;
}

// Drops both rows and field order, so the next row put defines the order afresh.
void FakeSyncServer::clearTable(const QString& table) {
    std::lock_guard lock(d->mutex);
    d->tables.remove(table);
}

// Existing OBJECT_PHOTO rows keep their FILE_HAVE; only rows added afterwards see the photo.
void FakeSyncServer::putPhoto(qint64 id, const QByteArray& bytes) {
    std::lock_guard lock(d->mutex);
    d->photos.insert(id, bytes);
}

QByteArray FakeSyncServer::photo(qint64 id) const {
    std::lock_guard lock(d->mutex);
    return d->photos.value(id);
}

QString FakeSyncServer::photoLink(qint64 id) const {
    return d->link(id);
}

// Counts requests answered so far, including 404s, redirects and log uploads.
int FakeSyncServer::answeredCount() const {
    return d->answered;
}

QList<FakeSyncServer::Row> FakeSyncServer::advertMarks() const {
    std::lock_guard lock(d->mutex);
    return d->advertMarks;
}

QList<QMap<QString, QString>> FakeSyncServer::logUploads() const {
    std::lock_guard lock(d->mutex);
    return d->logs;
}

// The listener runs for each log upload with the mutex held.
void FakeSyncServer::setLogListener(std::function<void(const QMap<QString, QString>&)> listener) {
    std::lock_guard lock(d->mutex);
    d->logListener = std::move(listener);
}

// Copies the listed tables, and with withRecords the record tables too, into the server's tables
// as stamped rows. Tables missing from the database are skipped. It returns false on the first
// exception, and rows already copied stay in place.
bool FakeSyncServer::seed(fb::Database& db, bool withRecords) {
    try {
        // A read-only committed transaction, so seeding never changes the database.
        fb::Transaction tr(db, fb::TransactionParams::readOnlyCommitted());
        // One prepared query checks each table's presence in the system relations before it is
        // read.
        fb::Query exists(tr, QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NAME"));
        for (const QString& table : withRecords ? kSeedTables + kSeedRecordTables : kSeedTables) {
            exists.setParam(QStringLiteral("NAME"), table);
            exists.open();
            const bool present = exists.next();
            exists.close();
            if (!present)
                continue;
            fb::Query q(tr, QStringLiteral("SELECT * FROM ") + table);
            q.open();
            // A workstation's own mark stays there; pictures are files of the server.
            QStringList order;
            QList<int> columns;
            for (int i = 0; i < q.fieldCount(); ++i) {
                const fb::FieldInfo& f = q.fieldInfo(i);
                // Skips LOCAL_CHANGE_TYPE and binary blobs; a photo's bytes go to photos instead.
                if (f.name == QStringLiteral("LOCAL_CHANGE_TYPE") || (f.kind == fb::FieldKind::Blob && f.subType != 1))
                    continue;
                order << f.name;
                columns << i;
            }
            // A column index of -1 means the table carries no picture to copy.
            const int view = table == QStringLiteral("OBJECT_PHOTO") ? q.fieldIndex(QStringLiteral("PHOTO_VIEW")) : -1;
            while (q.next()) {
                Row row;
                for (qsizetype c = 0; c < columns.size(); ++c)
                    row.insert(order[c], seedValue(q.field(columns[c])));
                // The lock is taken per row, so requests can be handled between seeded rows. The
                // photo is stored before put(), so the new OBJECT_PHOTO row gets FILE_HAVE 1.
                std::lock_guard lock(d->mutex);
                if (view >= 0 && !q.field(view).isNull())
                    d->photos.insert(row.value(QStringLiteral("ID")).toLongLong(), q.field(view).asBytes());
                // Stamping replaces the database's SERVER_DT with the clock's time. The column
                // order of the query becomes the table's field order.
                d->put(table, row, true, order);
            }
        }
        tr.commit();
        return true;
    } catch (const std::exception& e) {
        qWarning("The seed database cannot be read: %s", e.what());
        return false;
    }
}

} // namespace dvtest
