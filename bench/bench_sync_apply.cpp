// A download landing in the database: the answer bytes of 50 000 changed FLAT rows (half of
// them already stored) checked, parsed and applied through the client's apply plans in pages
// of 1000 rows with a commit each, as downloads do; against the same UPDATE OR INSERT prepared
// once and run directly over Firebird's interface with the same values and commits. Prints
// both times, their ratio and the rows per second; best of five after a warm-up.
//
//   bench_sync_apply [DATABASE [ROUNDS]]   reuses DATABASE when it exists, else makes it there;
//                                          ROUNDS timed runs of each (5)
#include "core/base/ErrorLog.h"
#include "platform/Win1251.h"
#include "sync/WebTransfer.h"

#include "firebird/Database.h"
#include "firebird/Error.h"
#include "firebird/SchemaBuilder.h"
#include "firebird/Transaction.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <cstring>
#include <functional>
#include <vector>

using namespace Firebird;

namespace {

constexpr int kRows = 50000;
constexpr int kPage = 1000;
int rounds = 5;
constexpr qint64 kFirstId = 50000000000;

// The columns of the answer, in order, with how the bare loop writes each.
enum class Col { BigInt, Int, SmallInt, Text, Timestamp, Date, Double, Money };
struct Column {
    const char* name;
    Col kind;
};
const Column kColumns[] = {
    {"ID", Col::BigInt},           {"CODE", Col::Text},           {"AGENCY_ID", Col::Int},
    {"FILIAL_ID", Col::Int},       {"AGENT_ID", Col::Int},        {"REG_DT", Col::Timestamp},
    {"EDIT_DT", Col::Timestamp},   {"SERVER_DT", Col::Timestamp}, {"ACTIVE_SALE", Col::SmallInt},
    {"STATE_ID", Col::Int},        {"CITY_ID", Col::Int},         {"ADDRESS_NOTE", Col::Text},
    {"BUILDING_NUM", Col::Int},    {"CORPUS", Col::Text},         {"STREET_NAME", Col::Text},
    {"LATITUDE", Col::Double},     {"LONGITUDE", Col::Double},    {"INT_POSSIBLE_COMMISSION", Col::Money},
    {"AGREEMENT_WRITE_DT", Col::Date}, {"AGENT_NAME", Col::Text},
};
constexpr int kColumnCount = int(sizeof kColumns / sizeof kColumns[0]);

// One row's values: integers (money in cents), doubles, texts, date-times.
struct Row {
    qint64 ints[kColumnCount] = {};
    double reals[kColumnCount] = {};
    QString texts[kColumnCount];
    QDateTime times[kColumnCount];
};

Row makeRow(int i) {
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
            r.ints[c] = name == u"ACTIVE_SALE" ? i % 2 : (i * 7 + c) % 5000;
            break;
        case Col::Money:
            r.ints[c] = qint64(i) * 1250 + 99; // cents
            break;
        case Col::Double:
            r.reals[c] = 47.0 + (i % 10000) * 0.000125 + c;
            break;
        case Col::Timestamp:
            r.times[c] = base.addSecs(qint64(i) * 37 + c * 3600);
            break;
        case Col::Date:
            r.times[c] = QDateTime(QDate(2023, 1, 1).addDays(i % 700), QTime(0, 0));
            break;
        case Col::Text:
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

QString answerValue(const Row& r, int c) {
    switch (kColumns[c].kind) {
    case Col::BigInt:
    case Col::Int:
    case Col::SmallInt:
        return QString::number(r.ints[c]);
    case Col::Money:
        return QStringLiteral("%1.%2").arg(r.ints[c] / 100).arg(r.ints[c] % 100, 2, 10, QChar(u'0'));
    case Col::Double:
        return QString::number(r.reals[c], 'f', 6);
    case Col::Timestamp:
        return r.times[c].toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case Col::Date:
        return r.times[c].toString(QStringLiteral("yyyy-MM-dd"));
    case Col::Text:
        return r.texts[c];
    }
    return QString();
}

// The HTTP body of one page as the server sends it, in Windows-1251.
QByteArray answerBytes(const std::vector<Row>& rows, int first, int count) {
    const QChar v(WebProtocol::ValueSeparator), rs(WebProtocol::RowSeparator), f(WebProtocol::FrameSeparator);
    QStringList names;
    for (const Column& c : kColumns)
        names << QString::fromLatin1(c.name);
    QString s = f + QStringLiteral("OK") + f + QStringLiteral("FLAT=ALL:OK") + rs + names.join(v);
    for (int i = first; i < first + count; ++i) {
        s += rs;
        for (int c = 0; c < kColumnCount; ++c) {
            if (c)
                s += v;
            s += answerValue(rows[size_t(i)], c);
        }
    }
    return Win1251::encode(s + WebProtocol::EndMark());
}

// Half of the rows stored as an earlier download left them; the rest of the table empty.
void resetTable(fb::Database& db) {
    db.executeImmediate(QStringLiteral("DELETE FROM FLAT"));
    db.executeImmediate(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN"
        " INSERT INTO FLAT (ID, CODE, AGENCY_ID, AGENT_ID, ADDRESS_NOTE) VALUES (%2 + :I, 'OLD', 1, 5, 'old');"
        " I = I + 2; END END")
                            .arg(kRows)
                            .arg(kFirstId));
}

// Commits without waiting for the disk, on both sides alike: the disk is shared with other
// work here, and its flushes would drown the difference measured.
void writeAsync(const QString& path) {
    IMaster* master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    dpb->insertInt(&st, isc_dpb_force_write, 0);
    IProvider* provider = master->getDispatcher();
    IAttachment* att = provider->attachDatabase(&st, path.toUtf8().constData(), dpb->getBufferLength(&st),
                                                dpb->getBuffer(&st));
    att->detach(&st);
    dpb->dispose();
    provider->release();
}

struct Times {
    double wall = 1e300; // ms
    double cpu = 1e300;  // ms of this process, the embedded engine's threads included
};

double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Best of the rounds after a warm-up of each; the two runs take turns within a round, so
// that both meet the same load of the machine. The processor time is the steadier figure
// on a machine shared with other work.
std::pair<Times, Times> bestOfTurns(const std::function<void()>& setup, const std::function<void()>& first,
                                    const std::function<void()>& second, const std::function<void()>& check) {
    Times a, b;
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
    for (int round = 0; round <= rounds; ++round) {
        timed(first, a, round > 0);
        timed(second, b, round > 0);
    }
    return {a, b};
}

template <typename T>
void store(unsigned char* p, T value) {
    std::memcpy(p, &value, sizeof value);
}

// The bare limit: one prepared statement, values written straight into its message.
void bareApply(fb::Database& db, const std::vector<Row>& rows) {
    IMaster* master = fb_get_master_interface();
    IUtil* util = master->getUtilInterface();
    ThrowStatusWrapper st(master->getStatus());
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
        length[c] = meta->getLength(&st, c);
        type[c] = meta->getType(&st, c) & ~1u;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        for (unsigned c = 0; c < unsigned(kColumnCount); ++c) {
            unsigned char* p = buf.data() + offset[c];
            store<short>(buf.data() + nullOffset[c], 0);
            switch (type[c]) {
            case SQL_INT64:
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
                const quint16 n = quint16(std::min<qsizetype>(bytes.size(), length[c]));
                store<quint16>(p, n);
                std::memcpy(p + 2, bytes.constData(), n);
                break;
            }
            case SQL_TIMESTAMP: {
                const QDate d = r.times[c].date();
                const QTime t = r.times[c].time();
                store<ISC_DATE>(p, util->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day())));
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
                throw fb::Error(QStringLiteral("Unexpected column type %1").arg(type[c]));
            }
        }
        stmt->execute(&st, tr.handle(), meta, buf.data(), nullptr, nullptr);
        if ((i + 1) % kPage == 0 || i + 1 == rows.size()) {
            tr.commit();
            tr.start();
        }
    }
    tr.commit();
    meta->release();
    stmt->free(&st);
}

// The download's way: bytes decoded, the frame checked, the table parsed and applied.
void clientApply(fb::Database& db, const std::vector<QByteArray>& pages, const TSyncContext& context) {
    TWebTransfer web(db, QStringLiteral("blob.tmp"), false, context);
    for (const QByteArray& page : pages) {
        if (web.CheckAnswer(Win1251::decode(page)) != wrOK)
            throw fb::Error(QStringLiteral("Answer refused"));
        TWebResponseTable* table = web.Response().FindTable(QStringLiteral("FLAT"), QStringLiteral("ALL"));
        TWebApplyPlan plan;
        if (!table || !table->GetUpdateOrInsertScript(table->Fields().GetFieldNames(), QStringLiteral("ID"), plan))
            throw fb::Error(QStringLiteral("Plan refused: ") + (table ? table->RefusalText() : QString()));
        if (!web.ExecutePlan(plan))
            throw fb::Error(QStringLiteral("Apply failed: ") + web.ScriptErrorText());
    }
}

qint64 count(fb::Database& db, const QString& where) {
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
    if (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK)
        std::memcpy(&n, buf.data() + meta->getOffset(&st, 0), sizeof n);
    rs->close(&st);
    meta->release();
    stmt->free(&st);
    tr.commit();
    return n;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QString path = app.arguments().value(1);
    if (path.isEmpty())
        path = dir.filePath(QStringLiteral("sync_apply.fdb"));
    path = QFileInfo(path).absoluteFilePath();
    if (app.arguments().size() > 2)
        rounds = std::max(1, app.arguments().at(2).toInt());
    const QDir root(QStringLiteral(DV_SOURCE_ROOT_DEFAULT));
    try {
        if (!QFileInfo::exists(path)) {
            std::printf("making %s ...\n", qPrintable(path));
            std::fflush(stdout);
            fb::createDatabaseFromScripts(path, {root.filePath(QStringLiteral("db/schema"))});
        }
        writeAsync(path);
        fb::Database db;
        fb::ConnectParams p;
        p.database = path;
        db.attach(p);
        SetErrorLogFolder(dir.path());

        TSyncContext context;
        context.UserId = 5;
        context.AgencyId = 1;
        context.TempFolder = dir.path() + QStringLiteral("/Temp/");

        std::vector<Row> rows;
        rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i)
            rows.push_back(makeRow(i));
        std::vector<QByteArray> pages;
        qint64 bytes = 0;
        for (int first = 0; first < kRows; first += kPage) {
            pages.push_back(answerBytes(rows, first, std::min(kPage, kRows - first)));
            bytes += pages.back().size();
        }
        std::printf("%d FLAT rows of %d columns, %d pages, %.1f MB of answers\n", kRows, kColumnCount,
                    int(pages.size()), double(bytes) / 1e6);

        const auto reset = [&] { resetTable(db); };
        // Both leave the same rows: every id, none of the old texts.
        const auto landed = [&] {
            if (count(db, QStringLiteral("ID >= %1").arg(kFirstId)) != kRows ||
                count(db, QStringLiteral("CODE = 'OLD'")) != 0)
                throw fb::Error(QStringLiteral("The rows did not land"));
        };
        const auto [bare, client] = bestOfTurns(
            reset, [&] { bareApply(db, rows); }, [&] { clientApply(db, pages, context); }, landed);

        std::printf("%-8s %10s %10s %12s\n", "", "ms", "cpu ms", "rows/s");
        std::printf("%-8s %10.1f %10.1f %12.0f\n", "bare", bare.wall, bare.cpu, kRows / bare.wall * 1000.0);
        std::printf("%-8s %10.1f %10.1f %12.0f\n", "client", client.wall, client.cpu, kRows / client.wall * 1000.0);
        std::printf("ratio %.2f, of processor time %.2f (goal 1.15 or less)\n", client.wall / bare.wall,
                    client.cpu / bare.cpu);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_sync_apply: %s\n", e.what());
        return 1;
    }
}
