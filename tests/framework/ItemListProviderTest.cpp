/*
 * Tests a provider that moves the items of a TekItemList to and from the TEST_ITEMS table through
 * its delete, insert, update and select SQL texts. Each test gets a fresh temporary database with
 * the table, the field list and one shared transaction, and the provider gets raw pointers to all
 * three. NewItem appends to the same list that Load fills. The tests check that Insert writes a
 * RETURNING id back into the item, that only fields named as parameters are bound, and the order
 * in which the hooks run. They also check how autoCommit decides whether the provider commits or
 * rolls back the transaction itself or leaves it to the caller.
 */
#include "ItemListFixture.h"
#include "support/Printers.h"

#include "framework/itemlist/ItemListProvider.h"
#include "framework/itemlist/ItemValues.h"

#include "firebird/Error.h"

#include <gtest/gtest.h>

namespace {

using namespace itemlisttest;

class ItemListProviderTest : public ::testing::Test {
protected:
    // Runs before every test, so each test starts with an empty table; fields must be built here
    // because MakeProvider passes its raw pointer.
    void SetUp() override {
        CreateItemsTable(tdb.db());
        fields = ItemsFields();
    }

    // The seven default-constructed hooks follow the order the events test fills them: after
    // delete, after insert, after update, delete params, insert params, update params, before
    // load.
    std::unique_ptr<TekFIBItemListProvider> MakeProvider(bool autoCommit) {
        return CreateFIBItemListProvider(&tr, fields.get(), &items, {}, {}, {}, {}, {}, {}, {}, autoCommit,
                                         kDelete, kInsert, kUpdate, kSelect);
    }

    // The values line up with ID, PARENT_ID, NAME, LINK, QTY, PRICE, ACTIVE, CREATED, the columns
    // the events test selects. ID starts at 0, so a nonzero ID after Insert can only come from the
    // database.
    TekItemInt* NewItem(const QString& name, double created = 0) {
        return items.GetItem(items.AddValues(
            *fields, {0, 0, name, QStringLiteral("https://example.org"), 3, 2.5, true, created}));
    }

    // Declared before tr so the database exists when tr is initialised from it, and is destroyed
    // after it.
    dvtest::TempDatabase tdb;
    fb::Transaction tr{tdb.db()};
    std::unique_ptr<TekItemFieldList> fields;
    // The provider loads into this list and NewItem appends to it, so items a test creates and
    // loaded rows share it.
    TekItemList items;
};

TEST_F(ItemListProviderTest, InsertReadsTheReturnedIdAndLoadReadsEveryKind) {
    auto provider = MakeProvider(true);
    TekItemInt* first = NewItem(QStringLiteral("Первая"), 45000.25);
    provider->Insert(*first);
    TekItemInt* second = NewItem(QStringLiteral("Вторая"));
    provider->Insert(*second);
    const qint64 firstId = first->GetValue(fID)->GetAsInt64();
    EXPECT_GT(firstId, 0);
    // Ids come from the table's generator, so the second insert gets the next number.
    EXPECT_EQ(second->GetValue(fID)->GetAsInt64(), firstId + 1);
    // With autoCommit the provider ends the transaction after each statement.
    EXPECT_FALSE(tr.isActive()); // committed by the provider
    // A date-time of 0 is stored as NULL.
    EXPECT_EQ(CountRows(tdb.db(), QStringLiteral("CREATED IS NULL")), 1);

    // Clearing first shows that the values below come from the database, not from the items just
    // inserted.
    items.Clear();
    provider->Load();
    ASSERT_EQ(items.Count(), 2);
    const TekItemInt* row = items.GetItem(0);
    EXPECT_EQ(row->GetValue(fID)->GetAsInt64(), firstId);
    EXPECT_EQ(row->GetValue(fNAME)->GetAsString(), QStringLiteral("Первая"));
    EXPECT_EQ(row->GetValue(fLINK)->GetAsString(), QStringLiteral("https://example.org"));
    EXPECT_EQ(row->GetValue(fQTY)->GetAsInt64(), 3);
    EXPECT_EQ(row->GetValue(fPRICE)->GetAsFloat(), 2.5);
    EXPECT_TRUE(row->GetValue(fACTIVE)->GetAsBoolean());
    EXPECT_EQ(row->GetValue(fCREATED)->GetAsDateTime(), 45000.25);
    // The NULL written for the second item's date-time reads back as 0.
    EXPECT_EQ(items.GetItem(1)->GetValue(fCREATED)->GetAsDateTime(), 0);
}

TEST_F(ItemListProviderTest, InsertWithoutReturningLeavesTheItemAlone) {
    auto provider = MakeProvider(true);
    // Without RETURNING there is nothing to read back, and only NAME and QTY are bound.
    provider->InsertSQL = QStringLiteral("INSERT INTO TEST_ITEMS (NAME, QTY) VALUES (:NAME, :QTY)");
    TekItemInt* item = NewItem(QStringLiteral("a"));
    item->GetValue(fID)->SetAsInt64(77);
    provider->Insert(*item);
    EXPECT_EQ(item->GetValue(fID)->GetAsInt64(), 77);
    // QTY is 3 from NewItem's default values.
    EXPECT_EQ(CountRows(tdb.db(), QStringLiteral("NAME = 'a' AND QTY = 3")), 1);
}

TEST_F(ItemListProviderTest, UpdateBindsOnlyTheFieldsThatAreParameters) {
    // The row starts with QTY 5, so a bound QTY would show as 99.
    const qint64 id = InsertRow(tdb.db(), QStringLiteral("old"), 0, {}, 5);
    auto provider = MakeProvider(true);
    // QTY, PRICE and the others are no parameters here: skipped without an error.
    provider->UpdateSQL = QStringLiteral("UPDATE TEST_ITEMS SET NAME = :NAME WHERE ID = :ID");
    TekItemInt* item = NewItem(QStringLiteral("new"));
    item->GetValue(fID)->SetAsInt64(id);
    item->GetValue(fQTY)->SetAsInt64(99);
    provider->Update(*item);
    EXPECT_EQ(CountRows(tdb.db(), QStringLiteral("NAME = 'new' AND QTY = 5")), 1);
}

TEST_F(ItemListProviderTest, EventsRunInTheirPlaceAndSetFurtherParameters) {
    const qint64 parent = InsertRow(tdb.db(), QStringLiteral("parent"));
    InsertRow(tdb.db(), QStringLiteral("child"), parent);
    InsertRow(tdb.db(), QStringLiteral("other"));
    QStringList log;
    TekFIBItemListProvider* p = nullptr;
    auto provider = CreateFIBItemListProvider(
        &tr, fields.get(), &items, [&](TekItemInt&) { log << QStringLiteral("after delete"); },
        [&](TekItemInt& item) {
            // The expected active=0 shows the commit happens before this hook runs.
            log << QStringLiteral("after insert %1 active=%2")
                       .arg(item.GetValue(fID)->GetAsInt64())
                       .arg(tr.isActive());
        },
        [&](TekItemInt&) { log << QStringLiteral("after update"); },
        [&](TekItemInt&) { log << QStringLiteral("delete params"); },
        [&](TekItemInt&) {
            log << QStringLiteral("insert params");
            // Without this the new row would get the item's PARENT_ID of 0.
            p->SetParamInt64(QStringLiteral("PARENT_ID"), parent); // overrides the item's own
        },
        [&](TekItemInt&) { log << QStringLiteral("update params"); },
        [&] {
            log << QStringLiteral("before load");
            // Binds :P before the select runs, so only the child of parent is loaded.
            p->SetParamInt64(QStringLiteral("P"), parent);
        },
        true, kDelete, kInsert, kUpdate,
        QStringLiteral("SELECT ID, PARENT_ID, NAME, LINK, QTY, PRICE, ACTIVE, CREATED FROM TEST_ITEMS"
                       " WHERE PARENT_ID = :P ORDER BY ID"));
    p = provider.get();

    provider->Load();
    ASSERT_EQ(items.Count(), 1);
    EXPECT_EQ(items.GetItem(0)->GetValue(fNAME)->GetAsString(), QStringLiteral("child"));

    TekItemInt* item = NewItem(QStringLiteral("second child"));
    provider->Insert(*item);
    const qint64 id = item->GetValue(fID)->GetAsInt64();
    provider->Update(*item);
    provider->Delete(*item);
    // Load runs only the before-load hook, and each statement runs its params hook before and its
    // after hook once it is done.
    EXPECT_EQ(log, QStringList({QStringLiteral("before load"), QStringLiteral("insert params"),
                                QStringLiteral("after insert %1 active=0").arg(id),
                                QStringLiteral("update params"), QStringLiteral("after update"),
                                QStringLiteral("delete params"), QStringLiteral("after delete")}));
    // The inserted child is deleted again, leaving the original child and three rows in all.
    EXPECT_EQ(CountRows(tdb.db(), QStringLiteral("PARENT_ID = %1").arg(parent)), 1);
    EXPECT_EQ(CountRows(tdb.db()), 3);

    // A parameter the statement does not have is the database layer's error.
    provider->OnDeleteParams = [&](TekItemInt&) { p->SetParamInt64(QStringLiteral("NOPE"), 1); };
    EXPECT_THROW(provider->Delete(*items.GetItem(0)), fb::Error);
}

TEST_F(ItemListProviderTest, LoadReplacesTheListAndAnEmptyResultEmptiesIt) {
    InsertRow(tdb.db(), QStringLiteral("a"));
    auto provider = MakeProvider(true);
    // This stale item must be gone after Load.
    NewItem(QStringLiteral("stale"));
    provider->Load();
    ASSERT_EQ(items.Count(), 1);
    EXPECT_EQ(items.GetItem(0)->GetValue(fNAME)->GetAsString(), QStringLiteral("a"));

    provider->SelectSQL = kSelect;
    // The added condition matches no row, and the result is an empty list rather than the old one.
    provider->SelectSQL.replace(QStringLiteral("ORDER BY"), QStringLiteral("WHERE ID < 0 ORDER BY"));
    provider->Load();
    EXPECT_EQ(items.Count(), 0);
}

// Compare the last test: there a failing statement leaves the list alone, while here the statement
// runs and the clear has already happened.
TEST_F(ItemListProviderTest, ASelectWithoutAFieldsColumnFailsAfterTheRowsBefore) {
    InsertRow(tdb.db(), QStringLiteral("a"));
    auto provider = MakeProvider(false);
    provider->SelectSQL = QStringLiteral("SELECT ID, NAME FROM TEST_ITEMS");
    NewItem(QStringLiteral("stale"));
    EXPECT_THROW(provider->Load(), fb::Error);
    EXPECT_EQ(items.Count(), 0); // cleared before the first row failed
}

TEST_F(ItemListProviderTest, WithoutAutoCommitTheCallersTransactionDecides) {
    auto provider = MakeProvider(false);
    // The caller opens the transaction; without autoCommit the provider neither commits nor rolls
    // back.
    tr.start();
    TekItemInt* item = NewItem(QStringLiteral("uncommitted"));
    provider->Insert(*item);
    EXPECT_GT(item->GetValue(fID)->GetAsInt64(), 0);
    EXPECT_TRUE(tr.isActive());

    // A second connection sees nothing of it.
    fb::Database other;
    // A separate attachment with the same parameters cannot see uncommitted rows.
    other.attach(tdb.params());
    EXPECT_EQ(CountRows(other), 0);

    // A failing statement leaves the caller's work and transaction alone.
    provider->UpdateSQL = QStringLiteral("UPDATE TEST_ITEMS SET NAME = NULL WHERE ID = :ID");
    EXPECT_THROW(provider->Update(*item), fb::Error);
    EXPECT_TRUE(tr.isActive());
    tr.commit();
    // After the failed update the commit still carries the earlier insert with its original name.
    EXPECT_EQ(CountRows(other, QStringLiteral("NAME = 'uncommitted'")), 1);
}

TEST_F(ItemListProviderTest, AFailingStatementWithAutoCommitRollsBackAndKeepsTheList) {
    InsertRow(tdb.db(), QStringLiteral("a"));
    auto provider = MakeProvider(true);
    provider->Load();
    ASSERT_EQ(items.Count(), 1);

    provider->SelectSQL = QStringLiteral("SELECT * FROM NO_SUCH_TABLE");
    // The select fails before any row is read, so the list still has its row, and autoCommit rolls
    // back.
    EXPECT_THROW(provider->Load(), fb::Error);
    EXPECT_EQ(items.Count(), 1);
    EXPECT_FALSE(tr.isActive());

    // The insert's row would break NOT NULL: nothing stays, the item is unchanged.
    TekItemInt* item = NewItem(QString());
    provider->InsertSQL =
        QStringLiteral("INSERT INTO TEST_ITEMS (NAME) VALUES (NULLIF(:NAME, '')) RETURNING ID");
    EXPECT_THROW(provider->Insert(*item), fb::Error);
    EXPECT_FALSE(tr.isActive());
    EXPECT_EQ(item->GetValue(fID)->GetAsInt64(), 0);
    // The provider does not remove the item that NewItem appended, even when its insert fails.
    EXPECT_EQ(items.Count(), 2);
    EXPECT_EQ(CountRows(tdb.db()), 1);
}

} // namespace
