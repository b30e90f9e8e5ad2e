/*
 * Generates the rows of a synchronisation run from their index alone, gives each value's expected
 * text, and writes the rows into FLAT by a bare prepared statement. kColumns is the contract tying
 * these together: makeRow fills, answerValue formats and bareApply binds column c by its position
 * in that table. Its order is therefore the order of the statement's parameters. count reads the
 * result back, and bestOfTurns times two competing runs alternately, with a set-up before and a
 * check after each.
 */
#pragma once

// What the synchronisation benchmarks share: the FLAT rows of a download, their answer texts,
// the bare apply of them over Firebird's interface, and the timing of turns.
#include "firebird/Database.h"
#include "firebird/Error.h"
#include "firebird/Transaction.h"

#include <firebird/Interface.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

namespace syncbench {

using namespace Firebird;

// Rows per transaction in bareApply, and the spacing of its beforePage calls.
inline constexpr int kPage = 1000;
// Row i gets the ID kFirstId + i, so row 5 is 50000000005.
inline constexpr qint64 kFirstId = 50000000000;

// The columns of the answer, in order, with how the bare loop writes each.
enum class Col { BigInt, Int, SmallInt, Text, Timestamp, Date, Double, Money };
struct Column {
    const char* name;
    Col kind;
};
// Positions here index Row's arrays and the parameters of bareApply's statement, so reordering
// changes both alike.
inline const Column kColumns[] = {
    {"ID", Col::BigInt},           {"CODE", Col::Text},           {"AGENCY_ID", Col::Int},
    {"FILIAL_ID", Col::Int},       {"AGENT_ID", Col::Int},        {"REG_DT", Col::Timestamp},
    {"EDIT_DT", Col::Timestamp},   {"SERVER_DT", Col::Timestamp}, {"ACTIVE_SALE", Col::SmallInt},
    {"STATE_ID", Col::Int},        {"CITY_ID", Col::Int},         {"ADDRESS_NOTE", Col::Text},
    {"BUILDING_NUM", Col::Int},    {"CORPUS", Col::Text},         {"STREET_NAME", Col::Text},
    {"LATITUDE", Col::Double},     {"LONGITUDE", Col::Double},    {"INT_POSSIBLE_COMMISSION", Col::Money},
    {"AGREEMENT_WRITE_DT", Col::Date}, {"AGENT_NAME", Col::Text},
};
// Counted from the array: twenty with the entries above.
constexpr int kColumnCount = int(sizeof kColumns / sizeof kColumns[0]);

// One row's values: integers (money in cents), doubles, texts, date-times.
struct Row {
    // Each array is indexed by column position. Only the array that matches the column's kind is
    // filled; the others keep zeros or empty values.
    qint64 ints[kColumnCount] = {};
    double reals[kColumnCount] = {};
    QString texts[kColumnCount];
    QDateTime times[kColumnCount];
};

// The same i gives the same row every time. For i = 3: CODE "K-3", AGENCY_ID (3·7+2) mod 5000 =
// 23, ACTIVE_SALE 1, commission 3849 cents.
inline Row makeRow(int i) {
    Row r;
    const QDateTime base(QDate(2024, 1, 1), QTime(9, 0));
    for (int c = 0; c < kColumnCount; ++c) {
        const QString name = QString::fromLatin1(kColumns[c].name);
        switch (kColumns[c].kind) {
        case Col::BigInt:
            r.ints[c] = kFirstId + i;
            break;
        case Col::Int:
        case Col::SmallInt:
            // ACTIVE_SALE alternates 0 and 1; the others stay under 5000, which fits a SMALLINT
            // too.
            r.ints[c] = name == u"ACTIVE_SALE" ? i % 2 : (i * 7 + c) % 5000;
            break;
        case Col::Money:
            r.ints[c] = qint64(i) * 1250 + 99; // cents
            break;
        case Col::Double:
            // Adding c keeps LATITUDE and LONGITUDE one apart. For i = 8, LATITUDE (index 15) is
            // 47 + 0.001 + 15 = 62.001.
            r.reals[c] = 47.0 + (i % 10000) * 0.000125 + c;
            break;
        case Col::Timestamp:
            // 37 seconds per row and one hour per column index. For i = 100, REG_DT (index 5) is
            // 09:00 + 5 h + 3700 s = 2024-01-01 15:01:40.
            r.times[c] = base.addSecs(qint64(i) * 37 + c * 3600);
            break;
        case Col::Date:
            // Cycles through 700 days from 2023-01-01, at midnight.
            r.times[c] = QDateTime(QDate(2023, 1, 1).addDays(i % 700), QTime(0, 0));
            break;
        case Col::Text:
            // Chosen by name; ADDRESS_NOTE is the one text column left to the last branch, which
            // varies with i mod 300. The Cyrillic texts take more UTF-8 bytes than characters.
            r.texts[c] = name == u"CODE"         ? QStringLiteral("K-%1").arg(i)
                         : name == u"CORPUS"     ? QStringLiteral("%1").arg(i % 4)
                         : name == u"AGENT_NAME" ? QStringLiteral("Иванов Иван Иванович")
                         : name == u"STREET_NAME"
                             ? QStringLiteral("улица Ленина")
                             : QStringLiteral("Квартира с видом на море, дом %1, подъезд 2, этаж 5, "
                                              "состояние отличное, д'Артаньян")
                                   .arg(i % 300);
            break;
        }
    }
    return r;
}

// Money splits into whole and cents parts, the cents padded to two digits: 3849 gives "38.49" and
// 305 gives "3.05".
inline QString answerValue(const Row& r, int c) {
    switch (kColumns[c].kind) {
    case Col::BigInt:
    case Col::Int:
    case Col::SmallInt:
        return QString::number(r.ints[c]);
    case Col::Money:
        return QStringLiteral("%1.%2").arg(r.ints[c] / 100).arg(r.ints[c] % 100, 2, 10, QChar(u'0'));
    case Col::Double:
        // Six decimals, so 62.001 reads "62.001000".
        return QString::number(r.reals[c], 'f', 6);
    case Col::Timestamp:
        return r.times[c].toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case Col::Date:
        return r.times[c].toString(QStringLiteral("yyyy-MM-dd"));
    case Col::Text:
        return r.texts[c];
    }
    // Reached only for a value outside the enumeration, since each kind above returns.
    return QString();
}

// Commits without waiting for the disk, on both sides alike: the disk is shared with other
// work here, and its flushes would drown the difference measured.
inline void writeAsync(const QString& path) {
    IMaster* master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    // isc_dpb_force_write 0 switches forced writes off as a property stored in the database. One
    // attach and detach therefore leaves it off for every later connection.
    dpb->insertInt(&st, isc_dpb_force_write, 0);
    IProvider* provider = master->getDispatcher();
    IAttachment* att = provider->attachDatabase(&st, path.toUtf8().constData(), dpb->getBufferLength(&st),
                                                dpb->getBuffer(&st));
    att->detach(&st);
    dpb->dispose();
    provider->release();
}

struct Times {
    // Start at 1e300 so that the first counted run replaces them through std::min.
    double wall = 1e300; // ms
    double cpu = 1e300;  // ms of this process, the embedded engine's threads included
};

inline double cpuMs() {
    timespec ts{};
    // CLOCK_PROCESS_CPUTIME_ID sums the processor time of every thread of the process.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Best of the rounds after a warm-up of each; the two runs take turns within a round, so
// that both meet the same load of the machine. The processor time is the steadier figure
// on a machine shared with other work.
inline std::pair<Times, Times> bestOfTurns(int rounds, const std::function<void()>& setup, const std::function<void()>& first,
                                    const std::function<void()>& second, const std::function<void()>& check) {
    Times a, b;
    // setup runs before the clock starts and check after it stops, so neither is counted; check
    // still runs after every run, the warm-up included.
    auto timed = [&](const std::function<void()>& run, Times& best, bool counts) {
        setup();
        QElapsedTimer timer;
        const double cpu = cpuMs();
        timer.start();
        run();
        const double wall = double(timer.nsecsElapsed()) / 1e6;
        const double used = cpuMs() - cpu;
        check();
        if (counts) {
            best.wall = std::min(best.wall, wall);
            best.cpu = std::min(best.cpu, used);
        }
    };
    // Round 0 is the uncounted warm-up, so rounds = 5 runs each side six times and keeps the best
    // of five.
    for (int round = 0; round <= rounds; ++round) {
        timed(first, a, round > 0);
        timed(second, b, round > 0);
    }
    return {a, b};
}

// Copies through memcpy because an offset in a message need not be aligned for T. Callers name T
// so that the bytes written match the column's width: four for store<qint32>, two for
// store<qint16>.
template <typename T>
inline void store(unsigned char* p, T value) {
    std::memcpy(p, &value, sizeof value);
}

// The bare limit: one prepared statement, values written straight into its message.

inline void bareApply(fb::Database& db, const std::vector<Row>& rows,
                      const std::function<void(size_t first)>& beforePage = {}) {
    // One transaction is open at a time and is committed every kPage rows. beforePage, when set,
    // runs before the first row of each page with that row's index.
    IMaster* master = fb_get_master_interface();
    IUtil* util = master->getUtilInterface();
    ThrowStatusWrapper st(master->getStatus());
    // Builds "UPDATE OR INSERT INTO FLAT (ID, CODE, …) VALUES (?, ?, …) MATCHING (ID)", one
    // placeholder per entry of kColumns. An ID already present updates that row instead of adding
    // one, so applying the same rows twice leaves their count unchanged.
    QString sql = QStringLiteral("UPDATE OR INSERT INTO FLAT (");
    for (int c = 0; c < kColumnCount; ++c)
        sql += (c ? QStringLiteral(", ") : QString()) + QString::fromLatin1(kColumns[c].name);
    sql += QStringLiteral(") VALUES (");
    for (int c = 0; c < kColumnCount; ++c)
        sql += c ? QStringLiteral(", ?") : QStringLiteral("?");
    sql += QStringLiteral(") MATCHING (ID)");

    fb::Transaction tr(db, fb::TransactionParams::snapshot()); // as the client's
    tr.start();
    IStatement* stmt = db.attachment()->prepare(&st, tr.handle(), 0, sql.toUtf8().constData(), 3, 0);
    IMessageMetadata* meta = stmt->getInputMetadata(&st);
    std::vector<unsigned char> buf(meta->getMessageLength(&st));
    unsigned offset[kColumnCount], nullOffset[kColumnCount], length[kColumnCount], type[kColumnCount];
    for (unsigned c = 0; c < unsigned(kColumnCount); ++c) {
        offset[c] = meta->getOffset(&st, c);
        nullOffset[c] = meta->getNullOffset(&st, c);
        // The declared length bounds the bytes copied into a VARCHAR below.
        length[c] = meta->getLength(&st, c);
        type[c] = meta->getType(&st, c) & ~1u;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        // Called with 0, 1000, 2000 and so on, after the previous page's commit.
        if (beforePage && i % kPage == 0)
            beforePage(i);
        const Row& r = rows[i];
        for (unsigned c = 0; c < unsigned(kColumnCount); ++c) {
            unsigned char* p = buf.data() + offset[c];
            // Every parameter goes as not null. The buffer is reused across rows, so each slot is
            // rewritten for every row.
            store<short>(buf.data() + nullOffset[c], 0);
            switch (type[c]) {
            case SQL_INT64:
                // Money columns take their cents unscaled here. If such a column is described as
                // SQL_INT64 with a scale of -2, 3849 reads back as 38.49.
                store<qint64>(p, r.ints[c]);
                break;
            case SQL_LONG:
                store<qint32>(p, qint32(r.ints[c]));
                break;
            case SQL_SHORT:
                store<qint16>(p, qint16(r.ints[c]));
                break;
            case SQL_DOUBLE:
                store<double>(p, r.reals[c]);
                break;
            case SQL_VARYING: {
                const QByteArray bytes = r.texts[c].toUtf8();
                // Text longer than the column's byte length is cut to it, and the two-byte length
                // prefix precedes the bytes.
                const quint16 n = quint16(std::min<qsizetype>(bytes.size(), length[c]));
                store<quint16>(p, n);
                std::memcpy(p + 2, bytes.constData(), n);
                break;
            }
            case SQL_TIMESTAMP: {
                const QDate d = r.times[c].date();
                const QTime t = r.times[c].time();
                store<ISC_DATE>(p, util->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day())));
                // A timestamp is an ISC_DATE followed by an ISC_TIME; the seconds are encoded with
                // zero fractions.
                store<ISC_TIME>(p + sizeof(ISC_DATE), util->encodeTime(unsigned(t.hour()), unsigned(t.minute()),
                                                                       unsigned(t.second()), 0));
                break;
            }
            case SQL_TYPE_DATE: {
                const QDate d = r.times[c].date();
                store<ISC_DATE>(p, util->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day())));
                break;
            }
            default:
                // Any other column type stops the apply with an error naming the type number.
                throw fb::Error(QStringLiteral("Unexpected column type %1").arg(type[c]));
            }
        }
        stmt->execute(&st, tr.handle(), meta, buf.data(), nullptr, nullptr);
        // For 2500 rows this commits after rows 1000, 2000 and 2500, each time starting a new
        // transaction.
        if ((i + 1) % kPage == 0 || i + 1 == rows.size()) {
            tr.commit();
            tr.start();
        }
    }
    // Ends the transaction started after the last page, which holds no rows.
    tr.commit();
    meta->release();
    stmt->free(&st);
}

// The number of FLAT rows that meet the condition.

inline qint64 count(fb::Database& db, const QString& where) {
    // Returns 0 when no row is fetched. where is pasted into the SQL as it stands.
    fb::Transaction tr(db);
    tr.start();
    IMaster* master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    const QByteArray sql = (QStringLiteral("SELECT COUNT(*) FROM FLAT WHERE ") + where).toUtf8();
    IStatement* stmt = db.attachment()->prepare(&st, tr.handle(), 0, sql.constData(), 3,
                                                IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* meta = stmt->getOutputMetadata(&st);
    std::vector<unsigned char> buf(meta->getMessageLength(&st));
    IResultSet* rs = stmt->openCursor(&st, tr.handle(), nullptr, nullptr, meta, 0);
    qint64 n = 0;
    // COUNT(*) is a BIGINT in dialect 3, hence the eight bytes copied from the first column.
    if (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK)
        std::memcpy(&n, buf.data() + meta->getOffset(&st, 0), sizeof n);
    rs->close(&st);
    meta->release();
    stmt->free(&st);
    tr.commit();
    return n;
}


} // namespace syncbench
