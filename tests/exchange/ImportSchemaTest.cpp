/*
 * Tests that the import's field definitions match the real tables of a temporary database, and
 * that parsed rows of every kind can be written to them. Columns reads a table's column
 * descriptions. CheckFields compares each named field's data kind and length limit with its
 * column. Insert builds one INSERT from the named fields and writes every item through the
 * item-list provider in a single transaction. The last test fills the address book first, so that
 * parsing can look buildings up through a data module opened on the same database.
 */
#include "ImportFixture.h"

#include "support/TestDatabase.h"

#include "framework/itemlist/ItemListProvider.h"

#include "firebird/Error.h"
#include "firebird/Field.h"
#include "firebird/Query.h"
#include "firebird/RowWriter.h"

#include "core/base/ErrorLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace importtest;

// The items of the import against the real tables: every field with a database name is a
// column that holds whatever the readers may put into it.
class ImportSchemaTest : public ImportTest {
protected:
    // The columns of a table as the engine describes them.
    std::map<QString, fb::FieldInfo> Columns(const QString& table) {
        fb::Transaction tr(tdb.db());
        // The condition "1 = 0" returns no rows, so opening the query yields only the column
        // descriptions.
        fb::Query q(tr, QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1 = 0"));
        q.open();
        std::map<QString, fb::FieldInfo> columns;
        for (int i = 0; i < q.fieldCount(); ++i)
            columns[q.fieldInfo(i).name] = q.fieldInfo(i);
        return columns;
    }

    void CheckFields(const TImportEntity& entity, const QString& table) {
        const auto columns = Columns(table);
        const TImportFields& fields = entity.Fields();
        for (int i = 0; i < fields.Count(); ++i) {
            const QString name = fields.GetField(i)->GetName();
            // A field without a database name is not stored, so it has no column to check.
            if (name.isEmpty())
                continue;
            // Every failure message names "table.column", so the broken field can be found.
            const std::string where = (table + u'.' + name).toStdString();
            const auto it = columns.find(name);
            ASSERT_NE(it, columns.end()) << where;
            const fb::FieldInfo& c = it->second;
            const double limit = fields.Limit(i);
            switch (fields.GetField(i)->GetDataKind()) {
            case ekString:
                // A VARCHAR column must fit the reader's limit: for example, a limit of 100 in a
                // VARCHAR(80) fails. Columns ending in _IDS only need to be text.
                if (c.kind == fb::FieldKind::VarChar && !name.endsWith(QStringLiteral("_IDS")))
                    EXPECT_TRUE(limit > 0 && limit <= c.size) << where << " holds " << c.size;
                else
                    EXPECT_TRUE(c.kind == fb::FieldKind::VarChar || c.isTextBlob()) << where;
                break;
            case ekInteger:
                EXPECT_TRUE(c.isInteger()) << where;
                // Only ids from the books, flags and values checked on reading go into
                // columns narrower than the readers' numbers.
                if (c.kind == fb::FieldKind::SmallInt && name != QStringLiteral("FULL_PRICE_DEPEND")) {
                    // 32767 is the largest SMALLINT value, so a reader's limit above it could
                    // overflow the column.
                    EXPECT_TRUE(limit > 0 && limit <= 32767) << where;
                }
                break;
            case ekFloat:
                // NUMERIC keeps a scaled 64-bit integer, and 9.2e18 is near its maximum. With
                // scale -2 the bound is 9.2e18 / 100 = 9.2e16.
                if (c.kind == fb::FieldKind::Numeric)
                    EXPECT_TRUE(limit > 0 && limit <= 9.2e18 / std::pow(10, -c.scale)) << where;
                else
                    EXPECT_EQ(c.kind, fb::FieldKind::Double) << where;
                break;
            case ekBoolean:
                // Booleans are stored as SMALLINT flags.
                EXPECT_EQ(c.kind, fb::FieldKind::SmallInt) << where;
                break;
            case ekDateTime:
                EXPECT_EQ(c.kind, fb::FieldKind::Timestamp) << where;
                break;
            }
        }
    }

    // Inserts every item through the item-list provider by the fields with database names.
    void Insert(TImportEntity& entity, const QString& table) {
        QStringList names, params;
        for (int i = 0; i < entity.Fields().Count(); ++i)
            if (const QString name = entity.Fields().GetField(i)->GetName(); !name.isEmpty()) {
                names << name;
                // Each value is bound by a parameter named after its own column.
                params << u':' + name;
            }
        fb::Transaction tr(tdb.db());
        // Fields() gives a const reference, but the provider takes a non-const pointer.
        TImportFields& fields = const_cast<TImportFields&>(entity.Fields());
        // Besides the named fields, the statement writes AGENT_ID as kUser and returns the new ID.
        auto provider = CreateFIBItemListProvider(
            &tr, &fields, &entity.Items(), {}, {}, {}, {}, {}, {}, {}, false, {},
            QStringLiteral("INSERT INTO %1 (AGENT_ID, %2) VALUES (%3, %4) RETURNING ID")
                .arg(table, names.join(u','))
                .arg(kUser)
                .arg(params.join(u',')),
            {}, {});
        for (int i = 0; i < entity.Items().Count(); ++i) {
            TekItemInt& item = *entity.Items().GetItem(i);
            try {
                // A failed insert is recorded and the loop goes on, so every bad row is reported.
                provider->Insert(item);
            } catch (const fb::Error& e) {
                ADD_FAILURE() << table.toStdString() << " row " << i << ": " << e.message().toStdString();
            }
            // Expects the ID returned by the statement to be set on the item.
            EXPECT_NE(entity.ValueOf(item, QStringLiteral("ID"))->GetAsInt64(), 0);
        }
        // The commit comes only after all rows, so the rows are written together.
        tr.commit();
    }

    dvtest::TempDatabase tdb;
};

TEST_F(ImportSchemaTest, EveryNamedFieldIsAColumnThatHoldsItsValues) {
    // Each of the five kinds is checked against its own table.
    for (const DataClass dataClass : {DC_COMMERCE, DC_FLAT, DC_HOUSE, DC_GARAGE, DC_LAND}) {
        ImportRun run(dataClass);
        CheckFields(*run.objects, DataClassToTableName(dataClass));
    }
    // The clients entity is checked once against CONTACT, using a flat run.
    ImportRun run(DC_FLAT);
    CheckFields(*run.clients, QStringLiteral("CONTACT"));
}

// Rows of every kind with overlong texts, oversized numbers and ordinary values are written
// whole; what does not fit a column was turned into a warning while reading.
TEST_F(ImportSchemaTest, ParsedRowsOfEveryKindAreWritten) {
    for (const DataClass dataClass : {DC_COMMERCE, DC_FLAT, DC_HOUSE, DC_GARAGE, DC_LAND}) {
        ImportRun run(dataClass);
        const int count = run.columns->Count();
        // The fills are an overlong text of 400 characters, 25 nines beyond any integer, a
        // negative value, a slash-separated triple and a decimal comma. Each fill goes into every
        // column of one row.
        const QStringList fills{QString(400, u'Я'), QStringLiteral("9").repeated(25),
                                QStringLiteral("-99999"), QStringLiteral("99999/99999/99999"),
                                QStringLiteral("7,5")};
        for (const QString& fill : fills) {
            TCSVRow header, data;
            for (int i = 0; i < count; ++i) {
                // CSV cells are numbered from 1.
                header.Set(i + 1, run.columns->GetColumn(i)->Name);
                data.Set(i + 1, fill);
            }
            // The header is matched again before each row, so every column stays mapped to its
            // field.
            run.columns->MatchHeader(header);
            run.objects->ParseRow(data);
            run.clients->ParseRow(data);
        }
        // Prices per metre derived beyond what their columns hold, and a delivery date read
        // only for new buildings.
        run.Parse({{"Тип предложения", "Продажа"},
                   {"Цена", "80000000000000000"},
                   {"Цена за объект", "80000000000000000"},
                   {"Площадь", "0,001/0/0"},
                   {"Площадь помещения", "0,001"},
                   {"Новостройка", "Новостройка"},
                   {"Срок сдачи", "99999/99999"},
                   {"Этаж", "подвал, 1-3"},
                   {"Клиент", "Иванов 8-912-345-67-89"}});
        // The objects and clients parsed for this kind are inserted before the next kind starts.
        Insert(*run.objects, DataClassToTableName(dataClass));
        Insert(*run.clients, QStringLiteral("CONTACT"));
    }
}

// The coordinates and the district of a known building come from the address book through
// the data module; a building whose parameters cannot be read leaves the object without them.
TEST_F(ImportSchemaTest, BuildingsComeFromTheAddressBook) {
    // The error log goes to a temporary folder, so the Error.log that the unreadable building
    // leaves can be checked at the end.
    QTemporaryDir logs;
    SetErrorLogFolder(logs.path());
    {
        fb::Transaction tr(tdb.db());
        // Building 12 with corpus А carries the parameters whose coordinates and district 11 are
        // expected below. Building 14's parameters cannot be read as numbers.
        fb::insertRow(tr, QStringLiteral("ADDRESS3"),
                      {{QStringLiteral("ID"), 1},
                       {QStringLiteral("CITY_ID"), kCity},
                       {QStringLiteral("STREET_ID"), kStreet},
                       {QStringLiteral("BUILDING_NUM"), 12},
                       {QStringLiteral("CORPUS"), QStringLiteral("А")},
                       {QStringLiteral("PARAMS"), QStringLiteral("1997=55.75,37.61|1004=11")}});
        fb::insertRow(tr, QStringLiteral("ADDRESS3"),
                      {{QStringLiteral("ID"), 2},
                       {QStringLiteral("CITY_ID"), kCity},
                       {QStringLiteral("STREET_ID"), kStreet},
                       {QStringLiteral("BUILDING_NUM"), 14},
                       {QStringLiteral("CORPUS"), QString()},
                       {QStringLiteral("PARAMS"), QStringLiteral("1997=north")}});
        tr.commit();
    }
    // The data module connects to the same temporary database, so parsing can look buildings up in
    // ADDRESS3.
    TDM dm;
    dm.setConnectParams(tdb.params());
    ASSERT_TRUE(dm.OpenDatabase());

    const auto columns = CreateImportColumns(DC_FLAT, false, TProgramSettings::MultiListingCaption);
    TImportRunParams params;
    params.dataClass = DC_FLAT;
    const auto objects = CreateImportEstate(*columns, params);
    TCSVRow header, row;
    header.Set(1, QStringLiteral("Улица"));
    header.Set(2, QStringLiteral("Номер дома"));
    columns->MatchHeader(header);
    row.Set(1, QStringLiteral("Ленина"));
    // "12а" is expected to match building 12 with corpus А, and "14" to match building 14.
    for (const char* number : {"12а", "14"}) {
        row.Set(2, QString::fromUtf8(number));
        objects->ParseRow(row);
    }
    const TekItemInt& known = *objects->Items().GetItem(0);
    EXPECT_EQ(objects->ValueOf(known, QStringLiteral("LATITUDE"))->GetAsFloat(), 55.75);
    EXPECT_EQ(objects->ValueOf(known, QStringLiteral("LONGITUDE"))->GetAsFloat(), 37.61);
    EXPECT_EQ(objects->ValueOf(known, QStringLiteral("DISTRICT_ID"))->GetAsInt64(), 11);
    // The district's name comes from the address book through the data module, not from the row.
    EXPECT_EQ(objects->ValueOf(known, QStringLiteral("#DISTRICT"))->GetAsString(), QStringLiteral("Арбат"));
    const TekItemInt& damaged = *objects->Items().GetItem(1);
    EXPECT_EQ(objects->ValueOf(damaged, QStringLiteral("LATITUDE"))->GetAsFloat(), 0);
    // The damaged building leaves the row without a remark; its failure goes to the log instead.
    EXPECT_EQ(objects->GetState(damaged), kImportNoRemark);
    EXPECT_TRUE(QFile::exists(QDir(logs.path()).filePath(QStringLiteral("Error.log"))));
    // Resets the log folder, because the temporary folder is removed when the test ends.
    SetErrorLogFolder(QString());
}

} // namespace
