// The publication marks on a database from db/schema, db/demo and bench/matching-data (20 000
// offers, site adverts on the partner sites), logged in as the administrator:
// (1) TObjectPublishProvider::Load, the rows of the multi-listing channel and the mark editor's
//     model filled with the flats for sale, against BareFetch of the same select with the same
//     parameters;
// (2) TObjectPublishProvider::Save of 5 000 changed marks (1 000 of each offer kind) against the
//     same two statements prepared once each (an UPDATE per table) and run bare over Firebird's
//     interface in one transaction.
// Best of five after a warm-up, wall clock and processor time.
//
//   bench_publish [DATABASE]   reuses DATABASE when it exists, else makes it there
#include "BareFetch.h"

#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "firebird/Database.h"
#include "firebird/SchemaBuilder.h"
#include "firebird/Transaction.h"
#include "sync/publish/PublishMarks.h"
#include "sync/publish/PublishProviders.h"
#include "sync/publish/PublishWindows.h"

#include <firebird/Interface.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

using namespace Firebird;

namespace {

// Each measured loop runs kRounds + 1 times; round 0 is a warm-up that is left out of the best.
constexpr int kRounds = 5;
// Used both as the logged-in user's id and as the AGENT_ID of the bare change rows.
constexpr int kAdmin = 101;
constexpr int kChangedPerKind = 1000;

qint64 CpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Times {
    double wall = 1e300, cpu = 1e300;
    // Keeps the two minima separately, so the best wall time and the best processor time may come
    // from different rounds.
    void keepBest(const Times& o) {
        wall = std::min(wall, o.wall);
        cpu = std::min(cpu, o.cpu);
    }
};

// Returns both times in milliseconds; processor time counts every thread of the process, so 2 500
// 000 ns becomes 2.5.
template <typename F> Times Measure(F&& work) {
    QElapsedTimer timer;
    const qint64 cpu0 = CpuNs();
    timer.start();
    work();
    return {timer.nsecsElapsed() / 1e6, (CpuNs() - cpu0) / 1e6};
}

// One statement prepared once, its parameters set by position straight into the message.
class BareStatement {
public:
    BareStatement(fb::Database& db, fb::Transaction& tr, const char* sql)
        : m_db(db), m_tr(tr), m_st(fb_get_master_interface()->getStatus()) {
        // Prepared once in dialect 3; the input and output metadata fix the message layout that
        // the setters write into.
        m_stmt = db.attachment()->prepare(&m_st, tr.handle(), 0, sql, 3, 0);
        m_in = m_stmt->getInputMetadata(&m_st);
        m_out = m_stmt->getOutputMetadata(&m_st);
        // The low bit of the type is cleared because Firebird sets it on parameters that allow
        // NULL; without that, a nullable SMALLINT would not equal SQL_SHORT and setInt would write
        // 8 bytes.
        for (unsigned i = 0; i < m_in->getCount(&m_st); ++i)
            m_slots.push_back(
                {m_in->getType(&m_st, i) & ~1u, m_in->getOffset(&m_st, i), m_in->getNullOffset(&m_st, i)});
        // Both buffers start zeroed and are reused for every execution; only the slots a setter
        // writes change.
        m_buf.assign(m_in->getMessageLength(&m_st), 0);
        m_outBuf.assign(m_out->getMessageLength(&m_st), 0);
    }
    // Frees the statement through the attachment, so this must run while the database is still
    // attached.
    ~BareStatement() {
        m_in->release();
        m_out->release();
        m_stmt->free(&m_st);
        m_st.dispose();
    }
    // Writes as many bytes as the slot's type holds: 2 for SQL_SHORT, 4 for SQL_LONG, otherwise 8;
    // the casts keep only the low bytes, so 70 000 in a SMALLINT slot arrives as 4 464.
    void setInt(unsigned i, qint64 v) {
        unsigned char* p = m_buf.data() + m_slots[i].offset;
        if (m_slots[i].type == SQL_SHORT) {
            const qint16 x = qint16(v);
            std::memcpy(p, &x, 2);
        } else if (m_slots[i].type == SQL_LONG) {
            const qint32 x = qint32(v);
            std::memcpy(p, &x, 4);
        } else {
            std::memcpy(p, &v, 8);
        }
        notNull(i);
    }
    // Lays out a VARCHAR as a two-byte length followed by the bytes: "1|2" is stored as 3 and then
    // its three bytes.
    void setText(unsigned i, const QByteArray& text) {
        const quint16 n = quint16(text.size());
        unsigned char* p = m_buf.data() + m_slots[i].offset;
        std::memcpy(p, &n, 2);
        std::memcpy(p + 2, text.constData(), n);
        notNull(i);
    }
    // Firebird's time counts tenths of a millisecond, hence the factor 10: 12:30:05.250 is encoded
    // with 2500 fractions.
    void setTimestamp(unsigned i, const QDateTime& dt) {
        IUtil* util = fb_get_master_interface()->getUtilInterface();
        const QDate d = dt.date();
        const QTime t = dt.time();
        ISC_TIMESTAMP ts{util->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day())),
                         util->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()),
                                          unsigned(t.msec()) * 10)};
        std::memcpy(m_buf.data() + m_slots[i].offset, &ts, sizeof ts);
        notNull(i);
    }
    // The blob is created in the statement's transaction, written as one segment and closed before
    // its id goes into the slot; the parameter carries only that id.
    void setBlob(unsigned i, const QByteArray& bytes) {
        ISC_QUAD id{};
        IBlob* blob = m_db.attachment()->createBlob(&m_st, m_tr.handle(), &id, 0, nullptr);
        blob->putSegment(&m_st, unsigned(bytes.size()), bytes.constData());
        blob->close(&m_st);
        std::memcpy(m_buf.data() + m_slots[i].offset, &id, sizeof id);
        notNull(i);
    }
    // Only a statement with output columns, here the INSERT with RETURNING ID, gets an output
    // buffer; the returned value stays in m_outBuf and is not read.
    void execute() {
        const bool out = m_out->getCount(&m_st) > 0;
        m_stmt->execute(&m_st, m_tr.handle(), m_in, m_buf.data(), out ? m_out : nullptr,
                        out ? m_outBuf.data() : nullptr);
    }

private:
    struct Slot {
        unsigned type, offset, nullOffset;
    };
    // Zero in the null indicator marks the value as present, and nothing in the class writes
    // another value, so no parameter is sent as NULL.
    void notNull(unsigned i) {
        const qint16 zero = 0;
        std::memcpy(m_buf.data() + m_slots[i].nullOffset, &zero, 2);
    }

    fb::Database& m_db;
    fb::Transaction& m_tr;
    ThrowStatusWrapper m_st;
    IStatement* m_stmt = nullptr;
    IMessageMetadata* m_in = nullptr;
    IMessageMetadata* m_out = nullptr;
    std::vector<Slot> m_slots;
    std::vector<unsigned char> m_buf;
    std::vector<unsigned char> m_outBuf;
};

// Turns the comma-separated list into the pipe-separated form written to the columns: "3,7"
// becomes "3|7".
QString idText(const TIdList& ids) {
    return ids.GetCommaText().replace(u',', u'|');
}

// The modified offers written bare: the same UPDATE and INSERT, each prepared once.
void BareSave(fb::Database& db, const TObjectPublishList& objects) {
    // One transaction holds every UPDATE and INSERT of the save and is committed once at the end.
    fb::Transaction tr(db);
    tr.start();
    // One UPDATE per data class, prepared the first time an offer of that class turns up and
    // reused for the rest, since the table name differs per class.
    std::map<quint8, std::unique_ptr<BareStatement>> updates;
    BareStatement insert(
        db, tr,
        "INSERT INTO CHANGE_DATA (CHANGE_TYPE, DATA_TABLE, DATA_ID, CHANGE_SET, AGENT_ID, TO_AGENT_ID, "
        "PROCESSED, EDIT_DT, LOCAL_CHANGE_TYPE) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?) RETURNING ID");
    for (int i = 0; i < objects.Count(); ++i) {
        const TObjectPublish& o = *objects.GetItem(i);
        // Only offers marked as modified are written; the others are passed over.
        if (!o.Modified)
            continue;
        auto& update = updates[o.DataClass];
        const QByteArray table = DataClassToTableName(o.DataClass).toUtf8();
        if (!update)
            update = std::make_unique<BareStatement>(
                db, tr,
                ("UPDATE " + table +
                 " SET EXCEL_TEMPLATE_IDS=?, PUBLISH_PARTNER_IDS=?, PUBLISH_MLS=? WHERE ID=?")
                    .constData());
        const QString templates = idText(o.TemplateIds);
        const QString partners = idText(o.PartnerIds);
        update->setText(0, templates.toUtf8());
        update->setText(1, partners.toUtf8());
        update->setInt(2, o.Mls ? 1 : 0);
        update->setInt(3, o.Id);
        update->execute();
        // Each UPDATE is followed by one CHANGE_DATA row: change type 1, the table and id, the
        // change set as a blob, kAdmin as AGENT_ID, the offer's agent as TO_AGENT_ID, the current
        // time and local change type 1.
        insert.setInt(0, 1);
        insert.setText(1, table);
        insert.setInt(2, o.Id);
        insert.setBlob(3, PublishChangeSet(templates, partners, o.Mls).toUtf8());
        insert.setInt(4, kAdmin);
        insert.setInt(5, o.AgentId);
        insert.setTimestamp(6, QDateTime::currentDateTime());
        insert.setInt(7, 1);
        insert.execute();
    }
    // The UPDATE statements are freed before the commit; the INSERT is freed after it, when the
    // function returns.
    updates.clear();
    tr.commit();
}

void Print(const char* what, const Times& ours, const Times& bare, const char* table, const char* goal) {
    std::printf("%-6s ours %9.1f ms (cpu %9.1f)  bare %9.1f ms (cpu %9.1f)  ratio %.2f (cpu %.2f)\n", what,
                ours.wall, ours.cpu, bare.wall, bare.cpu, ours.wall / bare.wall, ours.cpu / bare.cpu);
    std::printf("table|%s|%.1f|%.1f|%.2f|%s\n", table, ours.wall, bare.wall, ours.cpu / bare.cpu, goal);
}

} // namespace

int main(int argc, char** argv) {
    // Set only when unset, so a caller can still choose another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Line buffering makes each progress line appear at once, even when the output goes to a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir dir;
    QString path = app.arguments().value(1);
    if (path.isEmpty())
        path = dir.filePath(QStringLiteral("publish.fdb"));
    path = QFileInfo(path).absoluteFilePath();
    const QDir root(QStringLiteral(DV_SOURCE_ROOT_DEFAULT));
    try {
        // An existing database is reused; only a missing one is built, from the schema, the demo
        // data and the matching data.
        if (!QFileInfo::exists(path)) {
            std::printf("making %s ...\n", qPrintable(path));
            fb::createDatabaseFromScripts(path, {root.filePath(QStringLiteral("db/schema")),
                                                 root.filePath(QStringLiteral("db/demo")),
                                                 root.filePath(QStringLiteral("bench/matching-data"))});
        }
        SetErrorLogFolder(QDir::currentPath());
        TDM dm;
        fb::ConnectParams p;
        p.database = path;
        dm.setConnectParams(p);
        if (!dm.OpenDatabase())
            throw std::runtime_error("the database does not open");
        // The change table is emptied before the measurements, and again at the end.
        dm.Database.executeImmediate(QStringLiteral("DELETE FROM CHANGE_DATA"));
        ProgramSettings().AppCode = QStringLiteral("DV");
        CurrentUser().Id = kAdmin;
        TReferenceList refs(dm.DBTransaction);
        // Both lists are registered as instances here and unregistered at the end of the try
        // block, before these locals are destroyed.
        TReferenceList::setInstance(&refs);
        TPublicLevelList levels(dm.DBTransaction);
        TPublicLevelList::setInstance(&levels);
        if (!dm.LoadCurrentUser(kAdmin) || !dm.LoadUserConfig() || !dm.LoadAgency() || !dm.ReloadReferences())
            throw std::runtime_error("the user does not load");
        fb::Transaction tr(dm.Database);

        // (1) Load and fill.
        const bool byFilial = CurrentUser().IsFilialDivided;
        QString bareSql = TObjectPublishProvider::LoadSql(byFilial);
        // BareFetch binds by position, so the named parameters become question marks.
        bareSql.replace(QStringLiteral(":AGENCY_ID"), QStringLiteral("?"))
            .replace(QStringLiteral(":FILIAL_ID"), QStringLiteral("?"));
        QList<qint64> params;
        // Five agency ids, each followed by the filial id when the user is divided by filial: 5
        // values without filials, 10 alternating agency and filial with them; this fits the select
        // only if its parameters come in that order.
        for (int k = 0; k < 5; ++k) {
            params << CurrentUser().AgencyId;
            if (byFilial)
                params << CurrentUser().FilialId;
        }
        QTreeView tree;
        Times ours, bare;
        int objects = 0, rows = 0;
        for (int round = 0; round <= kRounds; ++round) {
            TObjectPublishList list;
            TPublisher mls{PublishKind::MultiListing, -1, TProgramSettings::MultiListingCaption,
                           QStringLiteral("|1|2|3|4|5|6|7|8|9|10|")};
            TObjectPublishMarkList marks;
            const Times o = Measure([&] {
                TObjectPublishProvider(list, tr).Load();
                list.FillMarks(marks, mls);
                TObjectPublishMarkViewer viewer(marks, &tree);
                viewer.Fill(DC_FLAT, 1, 0, 0);
                rows = viewer.rowCount();
                // Detaches the tree from any model before the viewer is destroyed at the end of
                // the lambda, and the time this takes counts as ours.
                tree.setModel(nullptr);
            });
            // The commit ends the load's transaction, so the bare fetch runs in a fresh one that
            // startIfNeeded opens inside its own timing.
            tr.commit();
            objects = list.Count();
            qint64 sum = 0;
            const Times b = Measure([&] {
                tr.startIfNeeded();
                sum = BareFetch(dm.Database, tr, bareSql, params);
            });
            tr.commit();
            if (round > 0) {
                ours.keepBest(o);
                bare.keepBest(b);
            }
            // Only the warm-up round prints the counts and the checksum, and printing the checksum
            // keeps the fetched values in use.
            if (round == 0)
                std::printf("load: %d offers, %d rows of flats for sale in the editor (checksum %lld)\n",
                            objects, rows, static_cast<long long>(sum));
        }
        Print("load", ours, bare, "publish: load 20 000 offers + editor", "1.15");

        // (2) Save of 5 000 changed marks.
        TObjectPublishList list;
        // Loaded once outside the timing; the same list with the same changes is saved in every
        // round.
        TObjectPublishProvider(list, tr).Load();
        tr.commit();
        std::map<quint8, int> changed;
        int total = 0;
        for (int i = 0; i < list.Count(); ++i) {
            TObjectPublish& o = *list.GetItem(i);
            // At most kChangedPerKind offers of each data class are changed, since a missing map
            // entry starts at 0.
            if (changed[o.DataClass] >= kChangedPerKind)
                continue;
            ++changed[o.DataClass];
            ++total;
            // Each chosen offer gets the AutoSite mark with 1661 and has its MultiListing mark
            // flipped.
            o.SetMark(PublishKind::AutoSite, true, 1661);
            o.SetMark(PublishKind::MultiListing, !o.Mls, -1);
        }
        Times saveOurs, saveBare;
        for (int round = 0; round <= kRounds; ++round) {
            const Times o = Measure([&] { TObjectPublishProvider(list, tr).Save(); });
            // The bare save follows the provider's save in each round and writes the same list.
            const Times b = Measure([&] { BareSave(dm.Database, list); });
            if (round > 0) {
                saveOurs.keepBest(o);
                saveBare.keepBest(b);
            }
        }
        std::printf("save: %d changed offers\n", total);
        Print("save", saveOurs, saveBare, "publish: save 5 000 marks", "1.5");
        // Removes the change rows that both saves wrote over all rounds.
        dm.Database.executeImmediate(QStringLiteral("DELETE FROM CHANGE_DATA"));
        TPublicLevelList::setInstance(nullptr);
        TReferenceList::setInstance(nullptr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_publish: %s\n", e.what());
        return 1;
    }
    return 0;
}
