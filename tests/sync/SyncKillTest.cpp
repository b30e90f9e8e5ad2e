// A full update killed in the middle of its work and run again loses nothing committed and
// applies nothing twice: the probe program runs it on a copy of the demo database against the
// stateful fake, and is killed right after the fake answered a request picked by a seed.

#include "support/FakeSyncServer.h"
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/SyncServices.h"

#include "firebird/Field.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using Mode = dvtest::FakeSyncServer::Mode;
using Row = dvtest::FakeSyncServer::Row;

// The 400 rows carry IDs 1040100000 to 1040100399, so even a single downloaded table needs more
// than one page.
constexpr int kColleagueFlats = 400; // more than one page of the probe's downloads (300)
constexpr qint64 kFirstColleagueFlat = 1040100000;

// Builds a fixed-width text stamp on the scenario's day at 12:minute:second, e.g. stampAt(3, 30)
// gives "…12:03:30.000". Because the width is fixed, comparing two stamps as strings orders them
// by time, which the test's check relies on.
QString stampAt(int minute, int second = 0) {
    return QDateTime(QDate(2024, 3, 15), QTime(12, minute, second)).toString(u"yyyy-MM-dd HH:mm:ss.zzz"_qs);
}

// A database and its server in the state before the update.
struct Scenario {
    dvtest::TempDatabase db{{dvtest::demoDir()}};
    dvtest::FakeSyncServer server;
    qint64 priced = 0; // IVANOV's flat whose price the server's command raises
    qint64 edited = 0; // IVANOV's flat edited here and not sent yet
    QString price;     // its price before

    // The order matters: the fake is seeded from the database before the local inserts below, and
    // the attachment is detached only at the end, after every query here has run.
    Scenario() {
        server.setMode(Mode::Stateful);
        // The fake's clock always returns 13:00. That is later than every 12:xx stamp put below,
        // and it gives the reference run and the killed runs the same time.
        server.setClock([] { return QDateTime(QDate(2024, 3, 15), QTime(13, 0)); });
        EXPECT_TRUE(server.seed(db.db()));
        {
            fb::Transaction tr(db.db());
            // The scope closes this transaction before the executeImmediate inserts run on the
            // same attachment.
            EXPECT_TRUE(ResetLocalChanges(tr));
        }
        // Two flats of IVANOV's: one the server's command prices, one edited here and not sent.
        priced = 1020000901;
        edited = 1020000902;
        price = u"1000"_qs;
        // The priced flat has LOCAL_CHANGE_TYPE 0. The edited flat has 1 and a note, and the test
        // later expects that note among the server's FLAT rows.
        db.db().executeImmediate(
            u"INSERT INTO FLAT (ID, AGENCY_ID, AGENT_ID, EDIT_DT, PRICE_FULL, "
            u"LOCAL_CHANGE_TYPE) VALUES (1020000901, 1, 102, '2024-03-15 11:00:00', 1000, 0)"_qs);
        db.db().executeImmediate(u"INSERT INTO FLAT (ID, AGENCY_ID, AGENT_ID, EDIT_DT, NOTE_OBJECT, "
                                 u"LOCAL_CHANGE_TYPE) VALUES (1020000902, 1, 102, '2024-03-15 12:59:00', "
                                 u"'правка здесь', 1)"_qs);
        // A flat of PETROVA's that the server's deletion log removes.
        const QList<qint64> theirs = ids(u"SELECT ID FROM FLAT WHERE AGENT_ID=103 ORDER BY ID"_qs);
        // If PETROVA had no flat, theirs.value(0) would give 0, and the deletion row would name no
        // existing flat.
        EXPECT_GE(theirs.size(), 1);

        for (int i = 0; i < kColleagueFlats; ++i)
            server.putRow(u"FLAT"_qs, {{"ID", QString::number(kFirstColleagueFlat + i)},
                                       {"AGENCY_ID", "1"},
                                       {"AGENT_ID", "104"},
                                       {"PRICE_FULL", QString::number(2000 + i)},
                                       {"EDIT_DT", stampAt(1)},
                                       {"SERVER_DT", stampAt(2 + i / 100, i % 60)}});
        // The deletion is stamped 12:30, later than every flat row above.
        server.putRow(u"DELETE_DATA"_qs, {{"ID", "1"},
                                          {"DATA_TABLE", "FLAT"},
                                          {"DATA_IDS", QString::number(theirs.value(0))},
                                          {"AGENT_ID", "103"},
                                          {"AGENCY_ID", "1"},
                                          {"SERVER_DT", stampAt(30)}});
        // This hands colleague flat 1040100007, owned by agent 104, to agent 102.
        server.putRow(u"CHANGE_RIGHT"_qs, {{"ID", "1"},
                                           {"CHANGE_TYPE", "0"},
                                           {"DATA_CLASS", "3"},
                                           {"OBJECT_ID", QString::number(kFirstColleagueFlat + 7)},
                                           {"OBJECT_AGENT_ID", "104"},
                                           {"TO_AGENT_ID", "102"}});
        server.putRow(u"CHANGE_DATA"_qs, {{"ID", "1"},
                                          {"CHANGE_TYPE", "1"},
                                          {"DATA_TABLE", "FLAT"},
                                          {"DATA_ID", QString::number(priced)},
                                          {"CHANGE_SET", R"({"PUBLISH_MLS": "1"})"},
                                          {"TO_AGENT_ID", "102"}});
        // The command adds 1 to the price each time it runs. Running it twice leaves 1002, which
        // the test's match on 1001 catches.
        server.putRow(u"DBUSER_COMMAND"_qs,
                      {{"ID", "1"},
                       {"AGENT_ID", "102"},
                       {"TYPE", "1"},
                       {"DESCRIPTION", "Цена"},
                       {"COMMAND", u"UPDATE FLAT SET PRICE_FULL = PRICE_FULL + 1 WHERE ID = "_qs +
                                       QString::number(priced)}});
        // From here the probe holds the only attachment; tables() attaches again only to read and
        // then detaches.
        db.db().detach(); // the probe is the one attachment
    }

    // This runs on the scenario's own attachment, so it works only while the database is attached,
    // as it is in the constructor.
    QList<qint64> ids(const QString& sql) {
        QList<qint64> out;
        fb::Transaction tr(db.db());
        fb::Query q(tr, sql);
        q.open();
        while (q.next())
            out << q.field(0).asInt64();
        return out;
    }

    // The probe's exit code; -1 when it was killed. With killAt, it is killed delayMs after the
    // server answered request number killAt (counted from 1 over the server's life).
    int run(int killAt = 0, int delayMs = 0) {
        QProcess probe;
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The probe gets the database path, the fake's URL and the mode "full".
        probe.start(QStringLiteral(DV_SYNC_PROBE), {db.path(), server.baseUrl(), u"full"_qs});
        // If the probe does not start within 10 s, this returns 101.
        if (!probe.waitForStarted(10000))
            return 101;
        if (killAt > 0) {
            // Polls every millisecond for up to a minute. If the probe exits before request killAt
            // has been answered, it is not killed, and its own exit code is returned.
            QDeadlineTimer deadline(60000);
            while (server.answeredCount() < killAt && probe.state() == QProcess::Running &&
                   !deadline.hasExpired())
                QThread::msleep(1);
            if (probe.state() == QProcess::Running) {
                QThread::msleep(ulong(delayMs));
                probe.kill();
            }
        }
        // A run gets two minutes; after that it is killed and given five more seconds to end.
        if (!probe.waitForFinished(120000))
            probe.kill();
        probe.waitForFinished(5000);
        // A killed process ends with CrashExit, which maps to -1.
        return probe.exitStatus() == QProcess::CrashExit ? -1 : probe.exitCode();
    }

    // Every synchronised table as rows of text without SERVER_DT, each with its SERVER_DT.
    QMap<QString, QMultiMap<QString, QString>> tables() {
        db.db().attach(db.params());
        QMap<QString, QMultiMap<QString, QString>> out;
        {
            fb::Transaction tr(db.db());
            for (const QString& table : SyncTableNames()) {
                fb::Query q(tr, u"SELECT * FROM "_qs + table);
                q.open();
                QMultiMap<QString, QString>& rows = out[table];
                while (q.next()) {
                    QStringList values;
                    QString serverDt;
                    for (int i = 0; i < q.fieldCount(); ++i) {
                        const fb::FieldValue v = q.field(i);
                        const QString name = q.fieldInfo(i).name;
                        // Blobs are compared as hex, so binary content is matched byte for byte.
                        QString text = v.isNull() ? u"<null>"_qs
                                       : v.info().kind == fb::FieldKind::Blob
                                           ? QString::fromLatin1(v.asBytes().toHex())
                                           : v.asString();
                        if (name == u"SERVER_DT"_qs)
                            serverDt = v.isNull() ? QString() : text;
                        else
                            values << name + u'=' + text;
                    }
                    rows.insert(values.join(u'|'), serverDt);
                }
            }
        }
        db.db().detach();
        return out;
    }
};

// The rows only one side has, each with the fields that differ from the other side's row of
// the same first field (its key).
QString difference(const QStringList& got, const QStringList& want) {
    QString out;
    const auto fields = [](const QString& row) { return row.split(u'|'); };
    for (const QString& row : got) {
        if (want.contains(row))
            continue;
        const QStringList mine = fields(row);
        QStringList other;
        for (const QString& w : want)
            if (fields(w).value(0) == mine.value(0))
                other = fields(w);
        QStringList differs;
        for (qsizetype i = 0; i < mine.size(); ++i)
            if (other.value(i) != mine[i])
                differs << mine[i] + u" (want "_qs + (other.isEmpty() ? u"no row"_qs : other.value(i)) + u')';
        out += mine.value(0) + u": "_qs + differs.join(u", "_qs).left(600) + u'\n';
    }
    for (const QString& row : want)
        if (!got.contains(row) && std::none_of(got.cbegin(), got.cend(), [&](const QString& g) {
                return fields(g).value(0) == fields(row).value(0);
            }))
            out += u"missing "_qs + fields(row).value(0) + u'\n';
    return out;
}

TEST(SyncKillTest, AKilledFullUpdateLosesNothingAndAppliesNothingTwice) {
    Scenario reference;
    // The first reference run's request count bounds where a kill may land; the second run shows
    // the state that a repeat leaves.
    ASSERT_EQ(reference.run(), 0);
    const int requests = int(reference.server.requests().size());
    ASSERT_EQ(reference.run(), 0);
    const auto expected = reference.tables();

    QList<quint32> seeds;
    const QString given = qEnvironmentVariable("DV_SYNC_KILL_SEEDS");
    // Seeds come from a comma-separated list in the environment and are padded with random ones up
    // to three.
    for (const QString& s : given.split(u',', Qt::SkipEmptyParts))
        seeds << s.toUInt();
    while (seeds.size() < 3)
        seeds << QRandomGenerator::global()->generate();

    for (const quint32 seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " (DV_SYNC_KILL_SEEDS=" + std::to_string(seed) + ")");
        std::printf("kill test seed %u\n", seed);
        QRandomGenerator random(seed);
        // bounded(requests) yields 0…requests-1, so killAt covers every request. For example, with
        // 40 requests it ranges from 1 to 40.
        const int killAt = 1 + int(random.bounded(quint32(requests)));
        const int delay = int(random.bounded(200u));
        Scenario s;
        // After the kill, up to five more runs may finish the interrupted work. One further run
        // must then also succeed, matching the reference's repeated run.
        int code = s.run(killAt, delay);
        for (int tries = 0; code != 0 && tries < 5; ++tries)
            code = s.run();
        ASSERT_EQ(code, 0) << "request " << killAt << ", delay " << delay;
        ASSERT_EQ(s.run(), 0);

        const auto got = s.tables();
        for (auto t = expected.cbegin(); t != expected.cend(); ++t) {
            const QMultiMap<QString, QString>& mine = got.value(t.key());
            // The keys of a multimap include duplicates, so this also compares how often each row
            // appears.
            EXPECT_TRUE(mine.keys() == t.value().keys())
                << t.key().toStdString() << ": killed at request " << killAt << "\n"
                << difference(mine.keys(), t.value().keys()).toStdString();
            for (auto r = mine.cbegin(); r != mine.cend(); ++r) {
                const QString want = t.value().value(r.key());
                // A row may be older than in the reference, but never newer. A stamp where the
                // reference row has none fails the check.
                EXPECT_TRUE(r.value().isEmpty() || (!want.isEmpty() && r.value() <= want))
                    << t.key().toStdString() << " stampAt " << r.value().toStdString() << " newer than "
                    << want.toStdString();
            }
        }
        // The tables equal the reference's, whose price went up by one.
        const QRegularExpression raised(u"(^|\\|)ID="_qs + QString::number(s.priced) +
                                        u"\\|.*\\|PRICE_FULL="_qs + QString::number(s.price.toInt() + 1) +
                                        u"(\\.0+)?(\\||$)"_qs);
        const auto flats = got.value(u"FLAT"_qs).keys();
        EXPECT_EQ(flats.filter(raised).size(), 1) << "the price raised exactly once";
        // Empty server queues mean the probe confirmed every queued item.
        for (const char* queue : {"CHANGE_RIGHT", "CHANGE_DATA", "DBUSER_COMMAND"})
            EXPECT_TRUE(s.server.rows(QString::fromLatin1(queue)).isEmpty()) << queue << " confirmed";
        bool sent = false;
        for (const Row& r : s.server.rows(u"FLAT"_qs))
            sent = sent || (r.value(u"ID"_qs) == QString::number(s.edited) &&
                            r.value(u"NOTE_OBJECT"_qs) == u"правка здесь"_qs);
        EXPECT_TRUE(sent) << "the local edit reached the server";
        // The loop stops at the first failing seed, so its trace stays the last one printed.
        if (HasFailure())
            break;
    }
}

} // namespace
