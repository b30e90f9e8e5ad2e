// A CSV import of 10 000 flats, each with a client of its own phones, from a generated
// Windows-1251 file: the importer's check, build and save in mode 0 (adding), against a bare
// loop of the same FLAT and CONTACT INSERTs and SET_OBJECT_CONTACT calls, each prepared once,
// in one transaction. Each run works on a fresh copy of one demo database. Prints both times,
// their processor times and the ratio; best of three after a warm-up.
//
//   bench_import [DATABASE [ROUNDS]]   DATABASE: the demo database, made there when missing
#include "exchange/import/ImportRepositories.h"
#include "exchange/import/Importer.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "framework/itemlist/ItemValues.h"
#include "platform/Win1251.h"

#include "firebird/Database.h"
#include "firebird/Error.h"
#include "firebird/Query.h"
#include "firebird/SchemaBuilder.h"
#include "firebird/Transaction.h"

#include <firebird/Interface.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

using namespace Firebird;

namespace {

constexpr int kRows = 10000;
constexpr int kUser = 102; // IVANOV of the demo agency
int rounds = 3;

struct Times {
    double wall = 1e300; // ms
    double cpu = 1e300;  // ms of this process, the embedded engine's threads included
};

double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Writes go to the file without waiting for the disk, as on the other benchmarks' databases.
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

void writeImportFile(const QString& path) {
    const QStringList streets{QStringLiteral("Ленина"), QStringLiteral("Советская"), QStringLiteral("Мира"),
                              QStringLiteral("Садовая улица")};
    QStringList lines{
        QStringLiteral("Квартиры"),
        QStringLiteral("Тип предложения;Улица;Номер дома;Число комнат;Этаж;Площадь;Цена;Имя клиента;"
                       "Телефоны клиента;Комментарий")};
    for (int i = 0; i < kRows; ++i)
        lines << QStringLiteral(
                     "Продажа;%1;%2;%3;%4/9;%5/30/9;%6;Клиент %7;8-9%8-%9-%10, 2-%11-%12;Квартира %7")
                     .arg(streets[i % streets.size()])
                     .arg(1 + i % 40)
                     .arg(1 + i % 4)
                     .arg(1 + i % 9)
                     .arg(40 + i % 30)
                     .arg(3000000 + i * 100)
                     .arg(i)
                     .arg(10 + i / 100000, 2, 10, QLatin1Char('0'))
                     .arg(i / 100 % 1000, 3, 10, QLatin1Char('0'))
                     .arg(i % 100, 2, 10, QLatin1Char('0'))
                     .arg(i / 100, 2, 10, QLatin1Char('0'))
                     .arg(i % 100, 2, 10, QLatin1Char('0'));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw fb::Error(QStringLiteral("Cannot write ") + path);
    f.write(Win1251::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

// The program's data module on a database, logged in, with the books loaded.
struct Session {
    explicit Session(const QString& path) {
        fb::ConnectParams p;
        p.database = path;
        dm.setConnectParams(p);
        if (!dm.OpenDatabase())
            throw fb::Error(QStringLiteral("Cannot open ") + path);
        CurrentUser() = TCurrentUser();
        CurrentUser().Id = kUser;
        if (!dm.LoadCurrentUser(kUser) || !dm.LoadUserConfig())
            throw fb::Error(QStringLiteral("Cannot log in"));
        refs = std::make_unique<TReferenceList>(dm.DBTransaction);
        TReferenceList::setInstance(refs.get());
        levels = std::make_unique<TPublicLevelList>(dm.DBTransaction);
        TPublicLevelList::setInstance(levels.get());
        if (!dm.ReloadReferences())
            throw fb::Error(QStringLiteral("Cannot load the books"));
    }
    ~Session() {
        TPublicLevelList::setInstance(nullptr);
        TReferenceList::setInstance(nullptr);
    }
    std::unique_ptr<TImporter> importer(const QString& file) {
        auto run =
            std::make_unique<TImporter>(file, TProgramSettings::MultiListingCaption, CurrentUser().AgencyId,
                                        CurrentUser().FilialId, kUser, QString(), 0, DC_FLAT);
        run->Transaction = &dm.DBUpdateTransaction;
        return run;
    }
    qint64 count(const char* table) {
        fb::Query q(dm.DBTransaction, QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table));
        q.open();
        q.next();
        const qint64 n = q.field(0).asInt64();
        q.close();
        dm.DBTransaction.commit();
        return n;
    }

    TDM dm;
    std::unique_ptr<TReferenceList> refs;
    std::unique_ptr<TPublicLevelList> levels;
};

// The values of one statement's parameters for one row.
using Params = std::vector<std::pair<QString, QVariant>>;

QVariant itemValue(const TImportEntity& entity, const TekItemInt& item, int field) {
    const TekItemValueInt* v = item.GetValue(field);
    switch (entity.Fields().GetField(field)->GetDataKind()) {
    case ekString:
        return v->GetAsString();
    case ekInteger:
        return v->GetAsInt64();
    case ekFloat:
        return v->GetAsFloat();
    case ekBoolean:
        return v->GetAsBoolean();
    default:
        return v->GetAsDateTime() == 0 ? QVariant() : QVariant(DaysToDateTime(v->GetAsDateTime()));
    }
}

// What the importer binds, taken once from its parsed items: the bare loop gets it ready-made.
Params rowParams(const TImportEntity& entity, const TekItemInt& item, const QStringList& names) {
    Params params;
    for (const QString& name : names) {
        QVariant value;
        if (name == u"DBUSER_ID")
            value = kUser;
        else if (name == u"FILIAL_ID")
            value = CurrentUser().FilialId;
        else if (name == u"AGENCY_ID")
            value = CurrentUser().AgencyId;
        else if (name == u"EDIT_DT")
            value = QDateTime::currentDateTime();
        else if (name == u"IMPORT_TOKEN")
            value = QString();
        else if (const int field = entity.Fields().IndexOf(name); field >= 0)
            value = itemValue(entity, item, field);
        params.emplace_back(name, value);
    }
    return params;
}

struct BareRows {
    QString flatSql, contactSql;
    std::vector<Params> flats, contacts;
};

BareRows bareRows(Session& session, const QString& file) {
    auto run = session.importer(file);
    run->CheckFile();
    run->BuildItems();
    BareRows rows;
    rows.flatSql = dynamic_cast<TekItemListSQLProvider*>(run->Objects()->Repository())->InsertSQL;
    rows.contactSql = dynamic_cast<TekItemListSQLProvider*>(run->Clients()->Repository())->InsertSQL;
    fb::Transaction tr(session.dm.Database);
    const QStringList flatNames = fb::Query(tr, rows.flatSql).paramNames();
    const QStringList contactNames = fb::Query(tr, rows.contactSql).paramNames();
    for (int i = 0; i < run->Objects()->Items().Count(); ++i) {
        const TekItemInt& flat = *run->Objects()->Items().GetItem(i);
        rows.flats.push_back(rowParams(*run->Objects(), flat, flatNames));
        const TekItemInt& client = *run->Clients()->Items().GetItem(run->Objects()->GetClientIndex(flat));
        rows.contacts.push_back(rowParams(*run->Clients(), client, contactNames));
    }
    if (session.dm.DBUpdateTransaction.isActive())
        session.dm.DBUpdateTransaction.rollback();
    return rows;
}

void bareImport(Session& session, const BareRows& rows) {
    fb::Transaction tr(session.dm.Database);
    tr.start();
    fb::Query flat(tr, rows.flatSql);
    fb::Query contact(tr, rows.contactSql);
    fb::Query link(
        tr, QStringLiteral("EXECUTE PROCEDURE SET_OBJECT_CONTACT(:DATA_CLASS, :OBJECT_ID, :CONTACTS)"));
    for (size_t i = 0; i < rows.flats.size(); ++i) {
        for (const auto& [name, value] : rows.flats[i])
            flat.setParam(name, value);
        flat.execute();
        const qint64 flatId = flat.field(QStringLiteral("ID")).asInt64();
        for (const auto& [name, value] : rows.contacts[i])
            contact.setParam(name, value);
        contact.execute();
        const qint64 contactId = contact.field(QStringLiteral("ID")).asInt64();
        link.setParam(QStringLiteral("DATA_CLASS"), 3);
        link.setParam(QStringLiteral("OBJECT_ID"), flatId);
        link.setParam(QStringLiteral("CONTACTS"), QString::number(contactId) + QStringLiteral("=1190"));
        link.execute();
    }
    tr.commit();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QString path = app.arguments().value(1);
    if (path.isEmpty())
        path = dir.filePath(QStringLiteral("import.fdb"));
    path = QFileInfo(path).absoluteFilePath();
    if (app.arguments().size() > 2)
        rounds = std::max(1, app.arguments().at(2).toInt());
    const QDir root(QStringLiteral(DV_SOURCE_ROOT_DEFAULT));
    try {
        if (!QFileInfo::exists(path)) {
            std::printf("making %s ...\n", qPrintable(path));
            std::fflush(stdout);
            fb::createDatabaseFromScripts(
                path, {root.filePath(QStringLiteral("db/schema")), root.filePath(QStringLiteral("db/demo"))});
            writeAsync(path);
        }
        SetErrorLogFolder(dir.path());
        ProgramSettings().AppCode = QStringLiteral("DV");
        const QString file = dir.filePath(QStringLiteral("flats.csv"));
        writeImportFile(file);
        const QString copy = dir.filePath(QStringLiteral("run.fdb"));
        const auto fresh = [&] {
            QFile::remove(copy);
            if (!QFile::copy(path, copy))
                throw fb::Error(QStringLiteral("Cannot copy ") + path);
        };
        fresh();
        BareRows rows;
        {
            Session session(copy);
            rows = bareRows(session, file);
        }
        std::printf("%d flats with their clients, %.1f MB of file\n", int(rows.flats.size()),
                    double(QFileInfo(file).size()) / 1e6);

        Times ours, bare;
        const auto timed = [&](Times& best, bool counts, const std::function<void(Session&)>& work) {
            fresh();
            Session session(copy);
            const qint64 flats = session.count("FLAT"), contacts = session.count("CONTACT"),
                         links = session.count("OBJECT_CONTACT");
            QElapsedTimer timer;
            const double cpu = cpuMs();
            timer.start();
            work(session);
            const double wall = double(timer.nsecsElapsed()) / 1e6;
            const double used = cpuMs() - cpu;
            if (session.count("FLAT") != flats + kRows || session.count("CONTACT") != contacts + kRows ||
                session.count("OBJECT_CONTACT") != links + kRows)
                throw fb::Error(QStringLiteral("The rows did not land"));
            if (counts) {
                best.wall = std::min(best.wall, wall);
                best.cpu = std::min(best.cpu, used);
            }
        };
        for (int round = 0; round <= rounds; ++round) {
            timed(ours, round > 0, [&](Session& s) {
                QElapsedTimer phase;
                phase.start();
                auto run = s.importer(file);
                run->CheckFile();
                run->BuildItems();
                const qint64 built = phase.elapsed();
                run->Save();
                std::printf("import: built in %lld ms, saved in %lld ms\n", built, phase.elapsed() - built);
                std::fflush(stdout);
            });
            timed(bare, round > 0, [&](Session& s) { bareImport(s, rows); });
        }
        std::printf("%-8s %10s %10s\n", "", "ms", "cpu ms");
        std::printf("%-8s %10.1f %10.1f\n", "import", ours.wall, ours.cpu);
        std::printf("%-8s %10.1f %10.1f\n", "bare", bare.wall, bare.cpu);
        std::printf("ratio %.2f, of processor time %.2f (goal 2 or less)\n", ours.wall / bare.wall,
                    ours.cpu / bare.cpu);
        std::printf("table|import: 10 000 flats, mode 0|%.1f|%.1f|%.2f|2\n", ours.wall, bare.wall,
                    ours.cpu / bare.cpu);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_import: %s\n", e.what());
        return 1;
    }
}
