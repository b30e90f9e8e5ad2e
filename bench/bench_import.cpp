// A CSV import of 10 000 flats, each with a client of its own phones, from a generated
// Windows-1251 file: the importer's check, build and save in mode 0 (adding), against a bare
// loop of the same FLAT and CONTACT INSERTs and SET_OBJECT_CONTACT calls, each prepared once,
// in one transaction. Each run works on a fresh copy of one demo database. Prints both times,
// their processor times and the ratio; best of three after a warm-up.
// Before that, the preview of a file of 200 000 flats in the import wizard (the check, the
// reading with the objects page's progress shown, until the grid has painted its rows) against a
// bare parse of the same file into the same cells, with the peak memory of each and the longest
// time the wizard's window went without a paint.
//
//   bench_import [DATABASE [ROUNDS [preview|save]]]   DATABASE: the demo database, made there
//   when missing; the third argument runs one of the two alone. DV_BENCH_PREVIEW_DUMP=FILE writes
//   the preview's cells and values of the first round there, to compare two builds' readings.
#include "exchange/import/ImportRepositories.h"
#include "exchange/import/ImportWizard.h"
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
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

using namespace Firebird;

namespace {

// Flats in the save benchmark's file. Each run must add exactly this many rows to FLAT, CONTACT
// and OBJECT_CONTACT.
constexpr int kRows = 10000;
// DV_BENCH_PREVIEW_ROWS makes the preview's file smaller (for a profile); 0 leaves it out.
const int kPreviewRows = qEnvironmentVariableIsSet("DV_BENCH_PREVIEW_ROWS")
                             ? qEnvironmentVariableIntValue("DV_BENCH_PREVIEW_ROWS")
                             : 200000;
// The logged-in user of every Session, and the DBUSER_ID bound by the bare loop.
constexpr int kUser = 102; // IVANOV of the demo agency
// Counted rounds after the warm-up; the second argument replaces it, never with less than 1.
int rounds = 3;

struct Times {
    // Start at 1e300 so that the first counted run replaces them through std::min.
    double wall = 1e300; // ms
    double cpu = 1e300;  // ms of this process, the embedded engine's threads included
};

double cpuMs() {
    // CLOCK_PROCESS_CPUTIME_ID sums every thread of the process.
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
    // isc_dpb_force_write 0 turns forced writes off as a property stored in the database. One
    // attach and detach sets it for every later connection and for copies of the file.
    dpb->insertInt(&st, isc_dpb_force_write, 0);
    IProvider* provider = master->getDispatcher();
    IAttachment* att = provider->attachDatabase(&st, path.toUtf8().constData(), dpb->getBufferLength(&st),
                                                dpb->getBuffer(&st));
    att->detach(&st);
    dpb->dispose();
    provider->release();
}

// The first line is a title, the second the header, then one row per i. Lines end in CRLF and the
// text is written in Windows-1251. Row 12345, for example, has the phones "8-910-123-45,
// 2-123-45".
void writeImportFile(const QString& path, int rows) {
    const QStringList streets{QStringLiteral("Ленина"), QStringLiteral("Советская"), QStringLiteral("Мира"),
                              QStringLiteral("Садовая улица")};
    QStringList lines{
        QStringLiteral("Квартиры"),
        QStringLiteral("Тип предложения;Улица;Номер дома;Число комнат;Этаж;Площадь;Цена;Имя клиента;"
                       "Телефоны клиента;Комментарий")};
    // The streets cycle through four, one of them written with " улица", which bareParse strips
    // before its lookup. %7 appears twice, and arg fills both. The last phone group widens past
    // two digits once i/100 reaches 100.
    for (int i = 0; i < rows; ++i)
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
    // A trailing CRLF ends the last row as well.
    f.write(Win1251::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

// The program's data module on a database, logged in, with the books loaded.
struct Session {
    // Opens the database and sets and loads the user. It then makes the books on DBTransaction and
    // registers them as the process-wide instances before reloading them. Any failure throws.
    explicit Session(const QString& path) {
        fb::ConnectParams p;
        p.database = path;
        dm.setConnectParams(p);
        if (!dm.OpenDatabase())
            throw fb::Error(QStringLiteral("Cannot open ") + path);
        // CurrentUser is process-wide and a Session is made for every run, so it is reset before
        // the id is set.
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
    // Clears the registered instances in the body, which runs before refs and levels are
    // destroyed, so no global pointer outlives its object.
    ~Session() {
        TPublicLevelList::setInstance(nullptr);
        TReferenceList::setInstance(nullptr);
    }
    // The importer writes through DBUpdateTransaction, for flats, on the agency and filial of the
    // session's user.
    std::unique_ptr<TImporter> importer(const QString& file) {
        auto run =
            std::make_unique<TImporter>(file, TProgramSettings::MultiListingCaption, CurrentUser().AgencyId,
                                        CurrentUser().FilialId, kUser, QString(), 0, DC_FLAT);
        run->Transaction = &dm.DBUpdateTransaction;
        return run;
    }
    qint64 count(const char* table) {
        // The table name is pasted into the SQL, so only fixed names are passed.
        fb::Query q(dm.DBTransaction, QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table));
        q.open();
        q.next();
        const qint64 n = q.field(0).asInt64();
        q.close();
        dm.DBTransaction.commit();
        return n;
    }

    // Declared first, so destroyed last, after refs and levels that were built on its
    // DBTransaction.
    TDM dm;
    std::unique_ptr<TReferenceList> refs;
    std::unique_ptr<TPublicLevelList> levels;
};

// The values of one statement's parameters for one row.
using Params = std::vector<std::pair<QString, QVariant>>;

QVariant itemValue(const TImportEntity& entity, const TekItemInt& item, int field) {
    // Converts by the field's data kind. Any kind not listed is read as a date-time, and 0 there
    // gives a null QVariant.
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
    // Keeps the order of names, so the Params match the statement's placeholders one for one.
    Params params;
    for (const QString& name : names) {
        QVariant value;
        // Names that are not read from the file take session values, and EDIT_DT is taken now,
        // before any timing starts. A name that is neither these nor a field of the entity gets an
        // invalid QVariant.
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
    // Runs the importer's check and build but not its save, and takes from it the two insert texts
    // and every row's values.
    auto run = session.importer(file);
    run->CheckFile();
    run->BuildItems();
    BareRows rows;
    rows.flatSql = dynamic_cast<TekItemListSQLProvider*>(run->Objects()->Repository())->InsertSQL;
    rows.contactSql = dynamic_cast<TekItemListSQLProvider*>(run->Clients()->Repository())->InsertSQL;
    // Never started; it only serves to build the queries whose paramNames give each statement's
    // placeholder names.
    fb::Transaction tr(session.dm.Database);
    const QStringList flatNames = fb::Query(tr, rows.flatSql).paramNames();
    const QStringList contactNames = fb::Query(tr, rows.contactSql).paramNames();
    for (int i = 0; i < run->Objects()->Items().Count(); ++i) {
        const TekItemInt& flat = *run->Objects()->Items().GetItem(i);
        rows.flats.push_back(rowParams(*run->Objects(), flat, flatNames));
        // The flat's own client, found by the index the build gave it.
        const TekItemInt& client = *run->Clients()->Items().GetItem(run->Objects()->GetClientIndex(flat));
        rows.contacts.push_back(rowParams(*run->Clients(), client, contactNames));
    }
    // Whatever the build left open on the update transaction is rolled back, so none of it stays
    // in the database.
    if (session.dm.DBUpdateTransaction.isActive())
        session.dm.DBUpdateTransaction.rollback();
    return rows;
}

void bareImport(Session& session, const BareRows& rows) {
    // One transaction for all rows, committed once at the end. The three statements are built once
    // and reused for every row.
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
        // Reads back the ID column the insert gives after execute, which the link needs.
        const qint64 flatId = flat.field(QStringLiteral("ID")).asInt64();
        for (const auto& [name, value] : rows.contacts[i])
            contact.setParam(name, value);
        contact.execute();
        const qint64 contactId = contact.field(QStringLiteral("ID")).asInt64();
        link.setParam(QStringLiteral("DATA_CLASS"), 3);
        link.setParam(QStringLiteral("OBJECT_ID"), flatId);
        // Sent as the contact's id followed by "=1190", e.g. "57=1190" for contact 57.
        link.setParam(QStringLiteral("CONTACTS"), QString::number(contactId) + QStringLiteral("=1190"));
        link.execute();
    }
    tr.commit();
}

// Peak memory of the process since the last reset, in MB.
void resetPeakMemory() {
    // On Linux, writing 5 to clear_refs resets the process's peak resident size (VmHWM). When the
    // file cannot be opened, the peak stays the one since the start.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
double peakMemoryMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // VmHWM is given in kB, so "VmHWM: 409600 kB" yields 400. It returns 0 when the line or the
    // file is missing.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// The paints of any widget of one window, and the longest time the window went without one.
class PaintGaps : public QObject {
public:
    // Filters at the application, which sees the events of every widget, and keeps only those of
    // the watched window.
    explicit PaintGaps(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~PaintGaps() override { qApp->removeEventFilter(this); }
    // Gaps count from here; until restart is called the timer is not started.
    void restart() {
        longest = 0;
        paints = 0;
        timer.start();
    }
    // Adds the time since the last paint, so a long stretch at the end counts too.
    void stop() { longest = std::max(longest, timer.elapsed()); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            // restart gives the time since the last paint or the last restart(), then starts anew.
            longest = std::max(longest, timer.restart());
            ++paints;
            if (onPaint)
                onPaint(static_cast<QWidget*>(watched));
        }
        // Never consumes the event, so painting goes on as usual.
        return false;
    }
    qint64 longest = 0;
    int paints = 0;
    QElapsedTimer timer;
    std::function<void(QWidget*)> onPaint;

private:
    QWidget* m_window;
};

// One row of the preview as a plain parse keeps it: the values of the same cells.
struct BareFlat {
    // One field per preview cell, kept as values and as display texts.
    bool sale = false;
    QString offerType, streetName, address, floorText, squaresText, note;
    qint64 streetId = 0;
    int building = 0, rooms = 0, floor = 0, floors = 0;
    double regDate = 0, latitude = 0, longitude = 0, squares[3] = {0, 0, 0}, price = 0, priceM2 = 0;
    QString clientName, phones[3], phonesText;
};

// The same file read plainly into the same cells: the text decoded and split, each number
// converted, the street found in a hash of the city's streets made once, the building's
// coordinates read by one prepared statement, the display texts joined.
qsizetype bareParse(Session& session, const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw fb::Error(QStringLiteral("Cannot read ") + file);
    // The whole file is decoded at once, then split into views without copying.
    const QString text = Win1251::decode(f.readAll());
    const int city = UserSettings().CityId;
    // Filled once per parse from the city's streets; lower-case keys make the lookup case-blind.
    QHash<QString, std::pair<qint64, QString>> streets; // lower-case name: id, display name
    fb::Transaction tr(session.dm.Database);
    {
        fb::Query q(
            tr, QStringLiteral("SELECT ID, NAME, ABBR FROM ADDRESS2 WHERE CITY_ID=:CITY_ID and TYPE_ID=9"));
        q.setParam(QStringLiteral("CITY_ID"), city);
        q.open();
        // The display name is the ABBR, a space, then the NAME.
        while (q.next())
            streets.insert(q.field(1).asString().toLower(),
                           {q.field(0).asInt64(), q.field(2).asString() + u' ' + q.field(1).asString()});
    }
    // Prepared once and opened again for each row with a known street; only a building without a
    // corpus matches.
    fb::Query building(
        tr, QStringLiteral(
                "SELECT PARAMS FROM ADDRESS3 WHERE STREET_ID=:S and BUILDING_NUM=:B and LOWER(CORPUS)=''"));
    // Taken once, so every row has the same registration time.
    const double now = DateTimeToDays(QDateTime::currentDateTime());
    std::vector<BareFlat> rows;
    // SkipEmptyParts also drops the empty piece after the final CRLF. The loop starts at 2 to skip
    // the title and the header.
    const QList<QStringView> lines = QStringView(text).split(u"\r\n", Qt::SkipEmptyParts);
    for (qsizetype l = 2; l < lines.size(); ++l) {
        const QList<QStringView> cells = lines[l].split(u';');
        BareFlat r;
        r.regDate = now;
        // Any first cell other than this word, in any case, makes an archive offer.
        r.sale = cells.value(0).trimmed().compare(u"Продажа", Qt::CaseInsensitive) == 0;
        r.offerType = r.sale ? QStringLiteral("Продажа") : QStringLiteral("Архив");
        const QString street = cells.value(1).trimmed().toString();
        QString lower = street.toLower();
        // "Садовая улица" is looked up as "садовая".
        lower.replace(QStringLiteral(" улица"), QString());
        const auto found = streets.constFind(lower);
        r.building = cells.value(2).trimmed().toInt();
        if (found != streets.cend()) {
            r.streetId = found->first;
            r.streetName = street;
            // Parameters go by position: 0 is :S and 1 is :B.
            building.setParam(0, r.streetId);
            building.setParam(1, r.building);
            building.open();
            // PARAMS holds '|'-separated items. The one keyed 1997 carries latitude and longitude
            // separated by ';', and without it both stay 0.
            if (building.next())
                for (const QStringView item : QStringView(building.field(0).asString()).split(u'|'))
                    if (item.startsWith(u"1997=")) {
                        const QList<QStringView> both = item.mid(5).split(u';');
                        r.latitude = both.value(0).toDouble();
                        r.longitude = both.value(1).toDouble();
                    }
            building.close();
            r.address = found->second + QStringLiteral(", ") + QString::number(r.building);
        } else {
            // An unknown street keeps the file's text and no id.
            r.streetName = street;
            r.address = street + QStringLiteral(", ") + QString::number(r.building);
        }
        r.rooms = cells.value(3).trimmed().toInt();
        // "1/9" gives floor 1 of 9; a missing part reads as 0 through value().
        const QList<QStringView> floor = cells.value(4).split(u'/');
        r.floor = floor.value(0).toInt();
        r.floors = floor.value(1).toInt();
        r.floorText = QString::number(r.floor) + u'/' + QString::number(r.floors);
        const QList<QStringView> squares = cells.value(5).split(u'/');
        QStringList squareTexts;
        for (int i = 0; i < 3; ++i) {
            r.squares[i] = squares.value(i).toDouble();
            // Regenerated from the numbers, so "40/30/9" comes back unchanged but "40.0" would
            // show as "40".
            squareTexts << QString::number(r.squares[i]);
        }
        r.squaresText = squareTexts.join(u'/');
        r.price = cells.value(6).trimmed().toDouble();
        // 3000000 over 40 gives 75000; no area leaves it 0.
        r.priceM2 = r.squares[0] != 0 ? r.price / r.squares[0] : 0;
        r.clientName = cells.value(7).trimmed().toString();
        const QList<QStringView> phones = cells.value(8).split(u',');
        QStringList phoneTexts;
        // At most three phones. Each keeps only digits and dashes, so " 2-00-00" becomes
        // "2-00-00".
        for (qsizetype i = 0; i < phones.size() && i < 3; ++i) {
            QString digits;
            for (const QChar c : phones[i])
                if (c.isDigit() || c == u'-')
                    digits += c;
            r.phones[i] = digits;
            phoneTexts << digits;
        }
        r.phonesText = phoneTexts.join(QStringLiteral(", "));
        r.note = cells.value(9).trimmed().toString();
        rows.push_back(std::move(r));
    }
    // Only the count leaves; the caller checks it against kPreviewRows.
    return qsizetype(rows.size());
}

// The preview's cells and the values of its objects and clients, one row a line, into the file
// DV_BENCH_PREVIEW_DUMP names: the same file must give the same dump whatever the reading's code.
// The times of the run (the record's creation) are written as such.
void dumpPreview(TfmImport& wizard, const QString& path) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw fb::Error(QStringLiteral("Cannot write ") + path);
    const double now = DateTimeToDays(QDateTime::currentDateTime());
    const auto days = [&](double v) {
        // Values within a day of the run's start read "now", so record-creation times do not
        // differ between runs. Others keep 17 significant digits, enough to tell any two doubles
        // apart.
        return std::fabs(v - now) < 1 ? QStringLiteral("now") : QString::number(v, 'g', 17);
    };
    const QAbstractItemModel* model = wizard.gdImportingObjects->model();
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(r, c);
            QString text = model->data(index).toString();
            // Cells holding today's date become "today" for the same reason.
            if (text.startsWith(today))
                text = QStringLiteral("today");
            cells << text << model->data(index, Qt::BackgroundRole).toString();
        }
        // Each cell gives its text, then its background, and all are joined by the unit separator
        // 0x1F.
        out.write(cells.join(u'\x1f').toUtf8() + '\n');
    }
    // Objects first, then clients, one item per line.
    for (TImportEntity* entity : {static_cast<TImportEntity*>(wizard.Importer()->Objects()),
                                  static_cast<TImportEntity*>(wizard.Importer()->Clients())}) {
        for (int i = 0; i < entity->Items().Count(); ++i) {
            const TekItemInt& item = *entity->Items().GetItem(i);
            QStringList values;
            for (int f = 0; f < entity->Fields().Count(); ++f) {
                const TekItemValueInt* v = item.GetValue(f);
                switch (entity->Fields().GetField(f)->GetDataKind()) {
                case ekString:
                    // "<null>" tells a null string from an empty one.
                    values << (v->GetAsString().isNull() ? QStringLiteral("<null>") : v->GetAsString());
                    break;
                case ekInteger:
                    values << QString::number(v->GetAsInt64());
                    break;
                case ekFloat:
                    values << QString::number(v->GetAsFloat(), 'g', 17);
                    break;
                case ekBoolean:
                    values << QString::number(v->GetAsBoolean());
                    break;
                default:
                    values << days(v->GetAsDateTime());
                }
            }
            out.write(values.join(u'\x1f').toUtf8() + '\n');
        }
    }
}

// The import wizard on a file of 200 000 flats, clicked through as a user does from the options
// page: the file's check, then the objects page reading the rows with its progress shown, until
// the grid has painted its rows, all in the window's own event loop; against a bare parse of the
// same file. The window's longest time without a paint is taken from the check's end on.
void benchPreview(const QString& database, const QString& file) {
    // The file is written fresh and removed at the end, and one session serves all rounds of both
    // sides.
    writeImportFile(file, kPreviewRows);
    Session session(database);
    Times ours, bare;
    double oursPeak = 0, barePeak = 0, checkMs = 0;
    QList<qint64> gapsByRound;
    int paints = 0;
    for (int round = 0; round <= rounds; ++round) {
        {
            // A fresh wizard each round, destroyed at the end of the block before the bare parse
            // runs.
            TfmImport wizard(nullptr, session.dm);
            wizard.show();
            // The same clicks a user makes on the first pages; processEvents lets the window
            // settle before measuring.
            wizard.cbEstateDataClass->setCurrentIndex(wizard.cbEstateDataClass->findData(int(DC_FLAT)));
            wizard.Next();
            wizard.rbAdd->setChecked(true);
            wizard.edFileName->setText(file);
            QCoreApplication::processEvents();
            PaintGaps gaps(&wizard);
            QEventLoop loop;
            QTreeView* grid = wizard.gdImportingObjects;
            // The loop ends on the first paint of the grid's viewport once its model holds every
            // row.
            gaps.onPaint = [&](QWidget* painted) {
                if (painted == grid->viewport() && grid->model() && grid->model()->rowCount() == kPreviewRows)
                    loop.quit();
            };
            resetPeakMemory();
            QElapsedTimer timer;
            const double cpu = cpuMs();
            timer.start();
            // This click runs the file check before returning. Staying off the columns page means
            // the wizard refused the file.
            wizard.btNext->click();
            if (wizard.pgPages->currentWidget() != wizard.wpColumns)
                throw fb::Error(QStringLiteral("The wizard refused the file"));
            const double checked = double(timer.nsecsElapsed()) / 1e6;
            // Paint gaps are counted only from the check's end.
            gaps.restart();
            // Queued, so that the second click and the reading it starts run inside loop.exec,
            // where paints are watched.
            QTimer::singleShot(0, wizard.btNext, &QAbstractButton::click);
            // A ten-minute guard: exit(1) makes the round fail instead of hanging.
            QTimer::singleShot(600000, &loop, [&] { loop.exit(1); });
            if (loop.exec() != 0 || wizard.Importer()->Objects()->Items().Count() != kPreviewRows)
                throw fb::Error(QStringLiteral("The preview lost rows"));
            gaps.stop();
            const double wall = double(timer.nsecsElapsed()) / 1e6;
            const double used = cpuMs() - cpu;
            // The peak is the highest over all rounds, warm-up included.
            oursPeak = std::max(oursPeak, peakMemoryMb());
            if (round == 0 && qEnvironmentVariableIsSet("DV_BENCH_PREVIEW_DUMP"))
                dumpPreview(wizard, qEnvironmentVariable("DV_BENCH_PREVIEW_DUMP"));
            if (round > 0) {
                ours.wall = std::min(ours.wall, wall);
                ours.cpu = std::min(ours.cpu, used);
                // One gap per counted round; paints and the check's time keep the last round's.
                gapsByRound << gaps.longest;
                paints = gaps.paints;
                checkMs = checked;
            }
        }
        {
            resetPeakMemory();
            QElapsedTimer timer;
            const double cpu = cpuMs();
            timer.start();
            const qsizetype rows = bareParse(session, file);
            const double wall = double(timer.nsecsElapsed()) / 1e6;
            const double used = cpuMs() - cpu;
            // The times are taken before this check, so it adds nothing to them.
            if (rows != kPreviewRows)
                throw fb::Error(QStringLiteral("The bare parse lost rows"));
            barePeak = std::max(barePeak, peakMemoryMb());
            if (round > 0) {
                bare.wall = std::min(bare.wall, wall);
                bare.cpu = std::min(bare.cpu, used);
            }
        }
    }
    // Never empty, since rounds is at least 1.
    const qint64 longestGap = *std::max_element(gapsByRound.begin(), gapsByRound.end());
    QStringList gapTexts;
    for (const qint64 gap : gapsByRound)
        gapTexts << QString::number(gap);
    std::printf(
        "preview of %d flats (%.1f MB of file): the file check %.0f ms of it; %d paints of the window "
        "after it, the longest time without one %lld ms (by round: %s)\n",
        kPreviewRows, double(QFileInfo(file).size()) / 1e6, checkMs, paints, longestGap,
        qPrintable(gapTexts.join(QStringLiteral(", "))));
    std::printf("%-8s %10s %10s %10s\n", "", "ms", "cpu ms", "peak MB");
    std::printf("%-8s %10.1f %10.1f %10.0f\n", "preview", ours.wall, ours.cpu, oursPeak);
    std::printf("%-8s %10.1f %10.1f %10.0f\n", "bare", bare.wall, bare.cpu, barePeak);
    // Pipe-separated: the case, the program's ms, the bare ms, the processor-time ratio, and a
    // fixed figure printed with it, as in the save's line.
    std::printf("table|import preview, %d lines|%.1f|%.1f|%.2f|1.5\n", kPreviewRows, ours.wall, bare.wall,
                ours.cpu / bare.cpu);
    std::printf("table|import preview: peak memory, MB|%.0f|%.0f|-|400\n", oursPeak, barePeak);
    std::printf("table|import preview: longest time unpainted, ms|%lld|-|-|200\n", longestGap);
    std::fflush(stdout);
    QFile::remove(file);
}

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is made, so the widgets work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Without a first argument, the database goes into the temporary directory and is made afresh
    // each time; a given path is kept and reused.
    QString path = app.arguments().value(1);
    if (path.isEmpty())
        path = dir.filePath(QStringLiteral("import.fdb"));
    path = QFileInfo(path).absoluteFilePath();
    if (app.arguments().size() > 2)
        rounds = std::max(1, app.arguments().at(2).toInt());
    // "preview" or "save" runs only that part; anything else runs both.
    const QString only = app.arguments().value(3);
    const QDir root(QStringLiteral(DV_SOURCE_ROOT_DEFAULT));
    try {
        if (!QFileInfo::exists(path)) {
            std::printf("making %s ...\n", qPrintable(path));
            std::fflush(stdout);
            // Made from the schema and demo scripts under the source root.
            fb::createDatabaseFromScripts(
                path, {root.filePath(QStringLiteral("db/schema")), root.filePath(QStringLiteral("db/demo"))});
            writeAsync(path);
        }
        SetErrorLogFolder(dir.path());
        ProgramSettings().AppCode = QStringLiteral("DV");
        const QString file = dir.filePath(QStringLiteral("flats.csv"));
        writeImportFile(file, kRows);
        const QString copy = dir.filePath(QStringLiteral("run.fdb"));
        // QFile::copy does not overwrite, hence the remove. Each run starts from the same
        // untouched copy.
        const auto fresh = [&] {
            QFile::remove(copy);
            if (!QFile::copy(path, copy))
                throw fb::Error(QStringLiteral("Cannot copy ") + path);
        };
        // The preview works on a clean copy too.
        fresh();
        if (kPreviewRows > 0 && only != u"save")
            benchPreview(copy, dir.filePath(QStringLiteral("preview.csv")));
        if (only == u"preview")
            return 0;
        // The bare loop's values are taken once, outside any timing, and the session that took
        // them ends with the block.
        BareRows rows;
        {
            Session session(copy);
            rows = bareRows(session, file);
        }
        std::printf("%d flats with their clients, %.1f MB of file\n", int(rows.flats.size()),
                    double(QFileInfo(file).size()) / 1e6);

        Times ours, bare;
        // Copying, logging in and the counts before and after all lie outside the timing.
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
            // Each table is compared with its count before the run and must have grown by exactly
            // kRows, so a database already holding rows still passes.
            if (session.count("FLAT") != flats + kRows || session.count("CONTACT") != contacts + kRows ||
                session.count("OBJECT_CONTACT") != links + kRows)
                throw fb::Error(QStringLiteral("The rows did not land"));
            if (counts) {
                best.wall = std::min(best.wall, wall);
                best.cpu = std::min(best.cpu, used);
            }
        };
        for (int round = 0; round <= rounds; ++round) {
            // For the importer, the check, the build, the save and the print of their phase times
            // are all timed.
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
            // The bare loop replays the values prepared before the rounds.
            timed(bare, round > 0, [&](Session& s) { bareImport(s, rows); });
        }
        std::printf("%-8s %10s %10s\n", "", "ms", "cpu ms");
        std::printf("%-8s %10.1f %10.1f\n", "import", ours.wall, ours.cpu);
        std::printf("%-8s %10.1f %10.1f\n", "bare", bare.wall, bare.cpu);
        // Ratios above 1 mean the importer took longer than the bare loop.
        std::printf("ratio %.2f, of processor time %.2f (goal 1.3 or less)\n", ours.wall / bare.wall,
                    ours.cpu / bare.cpu);
        std::printf("table|import: 10 000 flats, mode 0|%.1f|%.1f|%.2f|1.3\n", ours.wall, bare.wall,
                    ours.cpu / bare.cpu);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_import: %s\n", e.what());
        return 1;
    }
}
