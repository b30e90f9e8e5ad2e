#include "ImportDbFixture.h"

#include "exchange/import/ImportRepositories.h"

#include "framework/itemlist/ItemListTreeViewer.h"

#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QTreeView>

namespace {

using namespace importdb;

const QString kHeader = QStringLiteral("Внешний идентификатор;Тип предложения;Число комнат;Цена;Клиент");

// Three flats: IVANOV's "Кв-1" (stored as "abc-1"), PETROVA's "Кв-2" and a new one with a
// warning; the first client is IVANOV's Орлов with a new phone.
QStringList FlatRows() {
    return {QStringLiteral("Квартиры"), kHeader,
            QStringLiteral("ABC-1;Продажа;2;5000000;Орлов 8-913-501-11-11, 8-999-000-00-01"),
            QStringLiteral("PET-1;Продажа;1;100;Кто-то 8-900-000-00-02"),
            QStringLiteral("NEW-1;Аренда, Обмен;3;;Новиков 8-900-111-22-33")};
}

class ImportRunTest : public ImportDbTest {
protected:
    void SetUp() override {
        ImportDbTest::SetUp();
        Sql(QStringLiteral("UPDATE FLAT SET IMPORTING_ID='abc-1' WHERE ID=%1;"
                           "UPDATE FLAT SET IMPORTING_ID='pet-1' WHERE ID=%2;")
                .arg(kFlat1)
                .arg(kFlat2));
        AddOwnFlat(kSpareFlat, QStringLiteral("Кв-9"));
    }
    int Flats() { return Scalar(QStringLiteral("SELECT COUNT(*) FROM FLAT")).toInt(); }
};

// Mode 2 on the demo agency: the own object is updated, another agent's stays as it was and is
// reported, a new row is inserted with its client and link, and the own object that no row
// names is deleted and recorded for the server. A second run of the same file updates the same
// rows instead of adding them again.
TEST_F(ImportRunTest, ReplacingByExternalIdsUpdatesOwnObjectsAndKeepsOthersAndAReimportDoesNotDouble) {
    const QString before2 =
        Rows(QStringLiteral("SELECT ROOM_COUNT, PRICE_FULL, EDIT_DT FROM FLAT WHERE ID=%1").arg(kFlat2));
    const int flats = Flats();
    const QString file = File(QStringLiteral("flats.csv"), FlatRows());

    auto run = Import(file, 2);
    TImportEstate& objects = *run->Objects();
    ASSERT_EQ(objects.Items().Count(), 3);
    EXPECT_EQ(objects.GetState(*objects.Items().GetItem(1)), kImportError);
    EXPECT_EQ(objects.GetState(*objects.Items().GetItem(2)), kImportWarning);
    EXPECT_EQ(objects.InsertedCount, 1);
    EXPECT_EQ(objects.UpdatedCount, 1);
    EXPECT_EQ(objects.DeletedCount, 1);

    EXPECT_EQ(Rows(QStringLiteral(
                       "SELECT ROOM_COUNT, PRICE_FULL, IMPORTING_ID, EDIT_AGENT_ID, LOCAL_CHANGE_TYPE FROM "
                       "FLAT WHERE ID=%1")
                       .arg(kFlat1)),
              QStringLiteral("2|5000000|abc-1|102|0"));
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT ROOM_COUNT, PRICE_FULL, EDIT_DT FROM FLAT WHERE ID=%1").arg(kFlat2)),
        before2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM FLAT WHERE ID=%1").arg(kSpareFlat)).toInt(), 0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT DATA_TABLE, DATA_IDS FROM DELETE_DATA")),
              QStringLiteral("FLAT|%1").arg(kSpareFlat));
    EXPECT_EQ(Flats(), flats);

    // Орлов keeps his name and stored phone and gains the new one; the flat keeps its client
    // and gets Орлов as the second.
    EXPECT_EQ(
        Rows(QStringLiteral(
                 "SELECT NAME_AS, PHONE_MOBILE_1, PHONE_MOBILE_2, PHONE_WORK_1 FROM CONTACT WHERE ID=%1")
                 .arg(kOrlov)),
        QStringLiteral("Орлов А.В.|+7 (913) 501-11-11|8-999-000-00-01|"));
    EXPECT_EQ(Rows(QStringLiteral(
                       "SELECT CONTACT_ID, CONTACT_STATUS_ID, NPP FROM OBJECT_CONTACT WHERE DATA_CLASS=3 AND "
                       "OBJECT_ID=%1 ORDER BY NPP")
                       .arg(kFlat1)),
              QStringLiteral("1020000104|1189|1\n%1|1190|2").arg(kOrlov));
    const QString newFlat = QStringLiteral("(SELECT ID FROM FLAT WHERE IMPORTING_ID='new-1')");
    EXPECT_EQ(Rows(QStringLiteral(
                       "SELECT c.NAME_AS, c.PHONE_MOBILE_1, c.AGENT_ID, oc.CONTACT_STATUS_ID FROM "
                       "OBJECT_CONTACT oc JOIN CONTACT c ON c.ID=oc.CONTACT_ID WHERE oc.DATA_CLASS=3 AND "
                       "oc.OBJECT_ID=") +
                   newFlat),
              QStringLiteral("Новиков|8-900-111-22-33|102|1190"));
    EXPECT_EQ(Rows(QStringLiteral(
                       "SELECT ACTIVE_RENT, ROOM_COUNT, IMPORT_TOKEN, RENT_PERIOD_ID FROM FLAT WHERE ID=") +
                   newFlat),
              QStringLiteral("1|3||1265"));

    // The report: the counts, the row that was not imported with its fields and errors, and
    // the codes that could not be deleted.
    const QString report = run->ResultsText();
    EXPECT_TRUE(report.startsWith(
        QStringLiteral("Добавлено объектов - 1\n\nИзменено объектов - 1\n\nУдалено объектов - "
                       "1\n\nНе импортированные объекты:\n\n")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Внешний идентификатор: PET-1; Код ДВ: Кв-2;")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("\nОшибки:\nОбъект не может быть отредактирован так как "
                                               "принадлежит другому агенту\n\nНе удаленные объекты:\n")))
        << report.toStdString();
    QStringList notDeleted = run->NotDeletedText().split(QStringLiteral(", "));
    notDeleted.sort();
    EXPECT_EQ(notDeleted.join(QStringLiteral(", ")), QStringLiteral("Кв-3, Кв-5"));
    EXPECT_FALSE(report.contains(QStringLiteral("NEW-1")));

    // Again: nothing new, nothing deleted, no second link.
    const int contacts = Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT")).toInt();
    const int links = Scalar(QStringLiteral("SELECT COUNT(*) FROM OBJECT_CONTACT")).toInt();
    auto again = Import(file, 2);
    EXPECT_EQ(again->Objects()->InsertedCount, 0);
    EXPECT_EQ(again->Objects()->UpdatedCount, 2);
    EXPECT_EQ(again->Objects()->DeletedCount, 0);
    EXPECT_EQ(Flats(), flats);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT")).toInt(), contacts);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM OBJECT_CONTACT")).toInt(), links);
}

// A new object carries what one saved from an editor does: IVANOV's name and work phone from the
// users book as its agent, and his default openness level for colleagues (the demo's
// "Коллегам агентства" of flats), so that they see it in their lists.
TEST_F(ImportRunTest, ANewObjectCarriesItsAgentAndTheUsersDefaultOpenness) {
    auto run = Import(File(QStringLiteral("own.csv"), {QStringLiteral("Квартиры"), kHeader,
                                                       QStringLiteral("OWN-1;Продажа;2;100;")}),
                      0);
    ASSERT_EQ(run->Objects()->InsertedCount, 1) << run->ResultsText().toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT AGENT_ID, AGENT_NAME, AGENT_PHONE, PUBLIC_LEVEL_AGENT_ID FROM FLAT "
                                  "WHERE IMPORTING_ID='own-1'")),
              QStringLiteral("102|Иванов С.П.|+7 (3852) 20-30-42|1010000013"));
}

// The code page's undefined byte (0x98), which the database refuses to take, is dropped as the
// file is read: the row imports with the rest of its text.
TEST_F(ImportRunTest, AByteTheDatabaseCannotHoldIsDroppedFromTheFile) {
    const QString file = File(QStringLiteral("odd.csv"),
                              {QStringLiteral("Квартиры"), kHeader,
                               QStringLiteral("ODD-1;Продажа;2;100;Нови\u0098ков 8-900-111-22-34")});
    ASSERT_TRUE(QFileInfo(file).size() > 0);
    auto run = Import(file, 0);
    EXPECT_EQ(run->Objects()->InsertedCount, 1) << run->ResultsText().toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT c.NAME_AS FROM OBJECT_CONTACT oc JOIN CONTACT c ON c.ID=oc.CONTACT_ID "
                                  "WHERE oc.DATA_CLASS=3 AND oc.OBJECT_ID=(SELECT ID FROM FLAT WHERE "
                                  "IMPORTING_ID='odd-1')")),
              QStringLiteral("Новиков"));
}

// What each replacing mode deletes and lists as not deletable; mode 0 deletes nothing.
TEST_F(ImportRunTest, EachModeDeletesItsOwnSelection) {
    AddOwnFlat(kSpareFlat + 1, QStringLiteral("Кв-10"), {}, QStringLiteral("k1"));
    AddOwnFlat(kSpareFlat + 2, QStringLiteral("Кв-11"), {}, QStringLiteral("k1"), 103); // being handed over
    Sql(QStringLiteral("UPDATE FLAT SET IMPORT_TOKEN='k1' WHERE ID=%1;").arg(kFlat2));
    const QString file =
        File(QStringLiteral("one.csv"),
             {QStringLiteral("Квартиры"), QStringLiteral("Тип предложения"), QStringLiteral("Продажа")});
    auto ownFlats = [this] {
        return Rows(
            QStringLiteral("SELECT CODE FROM FLAT WHERE AGENT_ID=102 AND CODE IS NOT NULL ORDER BY CODE"));
    };
    struct Case {
        int mode;
        QString key;
        QString survivors; // IVANOV's coded flats after the run
        QString notDeleted;
        int deleted;
        int newWithKey; // rows of the runs that carry the key "k1"
    } cases[] = {
        {0, {}, QStringLiteral("Кв-1\nКв-10\nКв-11\nКв-9"), QString(), 0, 0},
        {3, QStringLiteral("k1"), QStringLiteral("Кв-1\nКв-11\nКв-9"), QStringLiteral("Кв-11, Кв-2"), 1, 1},
        // and the two rows the runs above added
        {1, {}, QStringLiteral("Кв-11"), QStringLiteral("Кв-11, Кв-2, Кв-3, Кв-5"), 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto run = Import(file, c.mode, DC_FLAT, c.key);
        EXPECT_EQ(run->Objects()->DeletedCount, c.deleted);
        EXPECT_EQ(ownFlats(), c.survivors);
        QStringList codes = run->NotDeletedText().split(QStringLiteral(", "), Qt::SkipEmptyParts);
        codes.sort();
        EXPECT_EQ(codes.join(QStringLiteral(", ")), c.notDeleted);
        EXPECT_TRUE(run->ResultsText().contains(QStringLiteral("Удалено объектов - %1\n").arg(c.deleted)));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM FLAT WHERE CODE IS NULL AND IMPORT_TOKEN='k1'"))
                      .toInt(),
                  c.newWithKey);
    }
}

// Objects found by external id survive the deletion however many there are: the except list
// goes to the database in pieces.
TEST_F(ImportRunTest, TwoThousandObjectsFoundByExternalIdAllSurvive) {
    Sql(QStringLiteral(
        "SET TERM ^ ;\n"
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 2000) DO BEGIN "
        "INSERT INTO FLAT (ID, AGENCY_ID, FILIAL_ID, AGENT_ID, IMPORTING_ID, ACTIVE_SALE) VALUES "
        "(1020100000 + :I, 1, 0, 102, 'x-' || :I, 1); I = I + 1; END END^\nSET TERM ; ^\n"));
    QStringList lines{QStringLiteral("Квартиры"), QStringLiteral("Внешний идентификатор;Тип предложения")};
    for (int i = 0; i < 2000; ++i)
        lines << QStringLiteral("X-%1;Продажа").arg(i);
    auto run = Import(File(QStringLiteral("many.csv"), lines), 2);
    EXPECT_EQ(run->Objects()->UpdatedCount, 2000);
    EXPECT_EQ(run->Objects()->InsertedCount, 0);
    // Кв-1 and Кв-9 were not in the file.
    EXPECT_EQ(run->Objects()->DeletedCount, 2);
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT COUNT(*) FROM FLAT WHERE IMPORTING_ID STARTING WITH 'x-'")).toInt(),
        2000);
}

// A row of every kind is written through its kind's statements; a commerce object without a
// floor stores NULL in both floor columns, one with floors stores them.
TEST_F(ImportRunTest, EveryKindIsWrittenAndCommerceWithoutFloorsStoresNull) {
    for (const DataClass kind : {DC_HOUSE, DC_GARAGE, DC_LAND}) {
        const QString table = DataClassToTableName(kind);
        auto run = Import(File(table + QStringLiteral(".csv"),
                               {DataClassSectionCaption(kind),
                                QStringLiteral("Внешний идентификатор;Тип предложения;Цена;Клиент"),
                                QStringLiteral("e-1;Продажа;100;Иванов 8-900-123-45-67")}),
                          0, kind);
        EXPECT_EQ(run->Objects()->InsertedCount, 1) << table.toStdString();
        EXPECT_EQ(Rows(QStringLiteral(
                           "SELECT PRICE_FULL, PRICE_CURRENCY_ID, AGENT_ID, FILIAL_ID, AGENCY_ID FROM ") +
                       table + QStringLiteral(" WHERE IMPORTING_ID='e-1'")),
                  QStringLiteral("100|1172|102|0|1"))
            << table.toStdString();
    }
    const QString file = File(QStringLiteral("commerce.csv"),
                              {QStringLiteral("Коммерческая недвижимость"),
                               QStringLiteral("Внешний идентификатор;Тип предложения;Этаж"),
                               QStringLiteral("c-1;Продажа;"), QStringLiteral("c-2;Продажа;подвал, 1-3")});
    Import(file, 0, DC_COMMERCE);
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT IMPORTING_ID, OBJECT_FLOOR_MIN, OBJECT_FLOOR_MAX, PURPOSE_IDS FROM COMMERCE "
                  "WHERE IMPORTING_ID STARTING WITH 'c-' ORDER BY 1")),
              QStringLiteral("c-1|null|null|1007\nc-2|-1|3|1007"));
}

// A failure in the last link, or in the deletion, leaves every table as it was.
TEST_F(ImportRunTest, AFailureInLinkingOrDeletingRollsEverythingBack) {
    Sql(QStringLiteral(
        "CREATE EXCEPTION E_INJECTED 'injected';\n"
        "SET TERM ^ ;\n"
        "CREATE TRIGGER T_LINK_FAILS FOR OBJECT_CONTACT BEFORE INSERT AS BEGIN "
        "IF (EXISTS(SELECT 1 FROM CONTACT WHERE ID=NEW.CONTACT_ID AND NAME_AS='Сбой')) THEN "
        "EXCEPTION E_INJECTED; END^\n"
        "CREATE TRIGGER T_DELETE_FAILS FOR FLAT BEFORE DELETE AS BEGIN "
        "IF (OLD.CODE='Кв-9' AND EXISTS(SELECT 1 FROM CONFIG WHERE SECTION='TEST' AND PARAM='FAIL')) "
        "THEN EXCEPTION E_INJECTED; END^\n"
        "SET TERM ; ^\n"));
    auto snapshot = [this] {
        return Rows(QStringLiteral(
                   "SELECT ID, ROOM_COUNT, PRICE_FULL, IMPORTING_ID, EDIT_DT FROM FLAT ORDER BY ID")) +
               Rows(QStringLiteral(
                   "SELECT ID, NAME_AS, PHONE_MOBILE_1, PHONE_MOBILE_2 FROM CONTACT ORDER BY ID")) +
               Rows(QStringLiteral(
                   "SELECT DATA_CLASS, OBJECT_ID, CONTACT_ID, NPP FROM OBJECT_CONTACT ORDER BY 1, 2, 4")) +
               Rows(QStringLiteral("SELECT COUNT(*) FROM DELETE_DATA"));
    };
    const QString before = snapshot();
    QStringList rows = FlatRows();
    rows << QStringLiteral("LAST-1;Продажа;1;1;Сбой 8-900-555-55-55");
    const QString linkFails = File(QStringLiteral("link.csv"), rows);
    const QString deleteFails = File(QStringLiteral("delete.csv"), FlatRows());

    for (const QString& file : {linkFails, deleteFails}) {
        SCOPED_TRACE(file.toStdString());
        if (file == deleteFails)
            Sql(QStringLiteral("INSERT INTO CONFIG (SECTION, PARAM, VAL) VALUES ('TEST', 'FAIL', '1');"));
        auto run = MakeImporter(file, 2);
        run->CheckFile();
        run->BuildItems();
        run->CollectNotOwnObjects();
        try {
            run->Save();
            ADD_FAILURE() << "saved";
        } catch (const fb::Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("injected"))) << e.message().toStdString();
        }
        EXPECT_FALSE(dm.DBUpdateTransaction.isActive());
        EXPECT_EQ(snapshot(), before);
    }
}

// The preview grid: its model passes Qt's checks, rows are coloured by their state, the
// client's cells come from the client item and focusing a row shows its errors.
TEST_F(ImportRunTest, PreviewGridShowsStatesClientsAndErrors) {
    auto run = MakeImporter(File(QStringLiteral("flats.csv"), FlatRows()), 2);
    run->CheckFile();
    QTreeView grid;
    run->BuildItems(&grid);
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(grid.model()->rowCount(), 3);
    TDVVSTItemListViewer& viewer = *run->Viewer();
    TekItemList& items = run->Objects()->Items();
    const TImportFields& fields = run->Objects()->Fields();
    auto column = [&](const QString& caption) {
        for (int i = 0; i < viewer.Columns().Count(); ++i)
            if (fields.GetField(int(viewer.Columns().GetId(i)))->GetCaption() == caption)
                return i;
        return -1;
    };
    EXPECT_EQ(viewer.CellText(items.GetItem(2), column(QStringLiteral("Имя клиента"))),
              QStringLiteral("Новиков"));
    EXPECT_EQ(viewer.CellText(items.GetItem(2), column(QStringLiteral("Телефоны клиента"))),
              QStringLiteral("8-900-111-22-33"));
    EXPECT_EQ(viewer.OnGetCellColor(items.GetItem(1), 0), QColor(255, 128, 128));
    EXPECT_EQ(viewer.OnGetCellColor(items.GetItem(2), 0), QColor(255, 255, 128));
    EXPECT_FALSE(viewer.OnGetCellColor(items.GetItem(0), 0).isValid());
    viewer.FocusItem(items.GetItem(1));
    EXPECT_EQ(run->ObjectErrorsText(),
              QStringLiteral("Объект не может быть отредактирован так как принадлежит другому агенту"));
}

} // namespace
