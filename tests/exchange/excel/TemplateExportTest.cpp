// The export by template on a copy of the demo agency as its administrator, read back by a real
// reader.
#include "ExcelFixture.h"

#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "exchange/excel/ExcelExport.h"
#include "exchange/template/ExcelColumnsForm.h"
#include "exchange/template/ExcelColumnTrees.h"
#include "firebird/Query.h"
#include "firebird/ScriptRunner.h"
#include "firebird/Transaction.h"

#include <QJsonArray>
#include <QPushButton>
#include <QTreeView>

#include <memory>

namespace {

// The user id SetUp loads as the current user. The script writes the same 101 as AGENT_ID into its
// template, level and flat rows, so keep the two equal.
constexpr int kAdmin = 101;

// Fixture for the template export. It opens dm on a temporary copy of the demo database as user
// kAdmin, installs the reference and public-level singletons, and adds the test template. TearDown
// puts every global it touched back to its default.
class TemplateExportTest : public ExcelFixture {
protected:
    // The order matters. The base fixture runs first, then the connection, the user and that
    // user's config. Next come the lists bound to dm.DBTransaction, then the script, then the
    // reload.
    void SetUp() override {
        ExcelFixture::SetUp();
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        ProgramSettings().AppCode = QStringLiteral("DV");
        // The global user is replaced by a default before only its Id is set, so nothing from an
        // earlier test carries over.
        CurrentUser() = TCurrentUser();
        CurrentUser().Id = kAdmin;
        ASSERT_TRUE(dm.LoadCurrentUser(kAdmin));
        ASSERT_TRUE(dm.LoadUserConfig());
        // The fixture owns both lists through unique_ptr, while setInstance only publishes a raw
        // pointer. TearDown clears that pointer before the members are destroyed.
        refs = std::make_unique<TReferenceList>(dm.DBTransaction);
        TReferenceList::setInstance(refs.get());
        levels = std::make_unique<TPublicLevelList>(dm.DBTransaction);
        TPublicLevelList::setInstance(levels.get());
        // The script builds template 900 'Проверка' with two sheets and template 901 'Пустой' with
        // none. Sheet 910 'Квартиры' (city 5401) has a two-line text block (type 2), a sales block
        // taking OFFER_TYPE 1 and excluding 4, a block asking ROOM_COUNT 7 or 9, and a rents block
        // with its caption hidden. Its columns include group 941 'Адрес', whose members 942 and
        // 943 name it as GROUP_ID. Sheet 911 'Область' (CITY_ID 0) joins its columns with '; '.
        // OBJECT_DETAIL marks every agency-1 flat for template 900.
        sql(QStringLiteral(R"(
            /* A web level without the agent and with the street alone of the address; a sixth flat
               of the region in another city. */
            INSERT INTO PUBLIC_LEVEL (ID, DATA_CLASS, AGENCY_ID, AGENT_ID, NAME, FIELD_IDS)
              VALUES (9001, 3, 1, 101, 'Сайт', '301|303|305|308|351|352|' ||
                      (SELECT ID FROM REFERENCE_VIEW_FIELD WHERE DATA_CLASS = 3 AND FIELD_NAME = 'STREET_ID'));
            UPDATE FLAT SET PUBLIC_LEVEL_WEB_ID = 9001 WHERE CODE IN ('Кв-1', 'Кв-5');
            UPDATE FLAT SET PUBLIC_LEVEL_WEB_ID = NULL WHERE CODE = 'Кв-2';
            UPDATE FLAT SET NOTE_OBJECT = 'первая' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'вторая' || ASCII_CHAR(9) || 'конец'
              WHERE CODE = 'Кв-1';
            UPDATE FLAT SET URGENT_SALE = 1 WHERE CODE = 'Кв-5';
            INSERT INTO FLAT (ID, CODE, AGENCY_ID, FILIAL_ID, AGENT_ID, ACTIVE_SALE, REGION_ID, CITY_ID, PUBLIC_LEVEL_WEB_ID)
              VALUES (1010000190, 'Кв-6', 1, 0, 101, 1, 54, 5, 9001);
            INSERT INTO EXCEL_TEMPLATE (ID, AGENCY_ID, AGENT_ID, NAME) VALUES (900, 1, 101, 'Проверка');
            INSERT INTO EXCEL_TEMPLATE (ID, AGENCY_ID, AGENT_ID, NAME) VALUES (901, 1, 101, 'Пустой');
            INSERT INTO EXCEL_SECTION (ID, TEMPLATE_ID, NAME, DATA_CLASS, NPP, REGION_ID, CITY_ID, HEADER_FONT_STYLE,
                                       HEADER_BG_COLOR)
              VALUES (910, 900, 'Квартиры', 3, 1, 54, 5401, 1, -1);
            INSERT INTO EXCEL_SECTION (ID, TEMPLATE_ID, NAME, DATA_CLASS, NPP, REGION_ID, CITY_ID, COLUMN_SEPARATOR)
              VALUES (911, 900, 'Область', 3, 2, 54, 0, '; ');
            INSERT INTO EXCEL_BLOCK (ID, SECTION_ID, BLOCK_TYPE, NPP, CAPTION, FONT_SIZE, FONT_STYLE)
              VALUES (920, 910, 2, 1, 'Шапка' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'вторая строка', 14, 2);
            INSERT INTO EXCEL_BLOCK (ID, SECTION_ID, BLOCK_TYPE, NPP, CAPTION, BG_COLOR) VALUES (921, 910, 1, 2, 'Продажа', 255);
            INSERT INTO EXCEL_BLOCK (ID, SECTION_ID, BLOCK_TYPE, NPP, CAPTION) VALUES (922, 910, 1, 3, 'Пусто');
            INSERT INTO EXCEL_BLOCK (ID, SECTION_ID, BLOCK_TYPE, NPP, CAPTION, HIDE_CAPTION) VALUES (923, 910, 1, 4, 'Аренда', 1);
            INSERT INTO EXCEL_BLOCK (ID, SECTION_ID, BLOCK_TYPE, NPP, CAPTION) VALUES (924, 911, 1, 1, 'Все');
            INSERT INTO EXCEL_BLOCK_PARAM (ID, BLOCK_ID, FIELD_NAME, EXCLUDE, PARAM_TYPE, VAL) VALUES (930, 921, 'OFFER_TYPE', 0, 7, '1');
            INSERT INTO EXCEL_BLOCK_PARAM (ID, BLOCK_ID, FIELD_NAME, EXCLUDE, PARAM_TYPE, VAL) VALUES (931, 921, 'OFFER_TYPE', 1, 7, '4');
            INSERT INTO EXCEL_BLOCK_PARAM (ID, BLOCK_ID, FIELD_NAME, EXCLUDE, PARAM_TYPE, VAL) VALUES (932, 922, 'ROOM_COUNT', 0, 5, '7|9');
            INSERT INTO EXCEL_BLOCK_PARAM (ID, BLOCK_ID, FIELD_NAME, EXCLUDE, PARAM_TYPE, VAL) VALUES (933, 923, 'OFFER_TYPE', 0, 7, '2');
            INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, GROUP_ID, FIELD_ID, CAPTION, NPP, WIDTH) VALUES (940, 910, 0, 301, 'Код', 1, 300);
            INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, GROUP_ID, FIELD_ID, CAPTION, SEPARATOR, PREFIX, SUFFIX, NPP, BG_COLOR)
              VALUES (941, 910, 0, 0, 'Адрес', ', ', '[', ']', 2, 65280);
            INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, GROUP_ID, FIELD_ID, NPP) VALUES (942, 910, 941, 303, 3);
            INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, GROUP_ID, FIELD_ID, SOCR_LIST, NPP)
              VALUES (943, 910, 941, 352, '540101=Центр', 4);
            INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, GROUP_ID, FIELD_ID, CAPTION, REPLACE_LIST, NPP)
              VALUES (944, 910, 0, 308, 'Примечание', 'доступ коллеге=для коллег', 5);
            INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, GROUP_ID, FIELD_ID, CAPTION, NPP) VALUES (945, 910, 0, 351, 'Срочно', 6);
            INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, GROUP_ID, FIELD_ID, CAPTION, BLOCK_VALUE_LIST, NPP)
              VALUES (946, 910, 0, 306, 'Агент', '4=аренда', 7);
            INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, GROUP_ID, FIELD_ID, CAPTION, SUFFIX, NPP, ALIGN)
              VALUES (947, 910, 0, -1, 'Тел', '"555"', 8, 2);
            /* The price in roubles converted from its currency, in hundreds of thousands. */
            INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, GROUP_ID, FIELD_ID, CAPTION, NPP, RECALC_UNIT_ID, DIV_BY)
              VALUES (948, 910, 0, 305, 'Цена', 9, 1180, 100000);
            INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, GROUP_ID, FIELD_ID, CAPTION, NPP) VALUES (950, 911, 0, 301, 'Код', 1);
            INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, GROUP_ID, FIELD_ID, CAPTION, NPP) VALUES (951, 911, 0, 306, 'Агент', 2);
            INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, GROUP_ID, FIELD_ID, CAPTION, SUFFIX, NPP) VALUES (952, 911, 0, -1, 'Тел', '555', 3);
            /* Four flats of the city marked (one archived), the sixth too; Кв-4 is another agency's. */
            INSERT INTO OBJECT_DETAIL (DATA_CLASS, OBJECT_ID, TYPE_ID, DETAIL_ID)
              SELECT 3, ID, 1008, 900 FROM FLAT WHERE AGENCY_ID = 1;
        )"));
        // The references are reloaded after the script, so the load comes after the level and
        // flats the script added.
        ASSERT_TRUE(dm.ReloadReferences());
        // The user's own city: the sheet without a city leaves it out.
        UserSettings().CityId = 5;
    }
    // The instance pointers are cleared first, while refs and levels still live. The user, user
    // settings and program settings are reset so the next test starts from defaults.
    void TearDown() override {
        TPublicLevelList::setInstance(nullptr);
        TReferenceList::setInstance(nullptr);
        CurrentUser() = TCurrentUser();
        UserSettings() = TUserSettings();
        ProgramSettings() = TProgramSettings();
        ExcelFixture::TearDown();
    }
    // Runs a script with several statements in its own transaction on tdb's database, outside dm's
    // transactions. It commits only if the transaction is still active once the script is done.
    void sql(const QString& text) {
        fb::Transaction tr(tdb.db());
        fb::ScriptRunner(tr).run(text);
        if (tr.isActive())
            tr.commit();
    }
    // Returns the first column of the first row, or -1 when the query yields no row. The
    // transaction is never committed, so this is only for reads.
    qint64 count(const QString& text) {
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, text);
        q.open();
        return q.next() ? q.field(0).asInt64() : -1;
    }
    // Builds an exporter with no parent on dm's update transaction and runs the template. Success
    // is the negation of Failed. The tests read the messages from boxes and the written workbook
    // through opened.
    bool exportTemplate(qint64 id) {
        TExcelExport exporter(nullptr, dm.DBUpdateTransaction);
        exporter.ExportTemplate(id);
        return !exporter.Failed;
    }
    // Builds each cell address from one column letter and the row, then reads it. For example,
    // columns "AB" on row 4 read "A4" then "B4", giving one value per letter in order.
    static QStringList rowValues(const QJsonObject& sheet, int row, const QString& columns) {
        QStringList values;
        for (QChar c : columns)
            values << valueOf(sheet, (QString(c) + QString::number(row)).toLatin1().constData());
        return values;
    }
    // The sheet's "merges" array as strings such as "A2:G2"; empty when the sheet has none.
    static QStringList merges(const QJsonObject& sheet) {
        QStringList out;
        for (const QJsonValue& m : sheet[QStringLiteral("merges")].toArray())
            out << m.toString();
        return out;
    }

    // The values of the sheet's row whose first cell is the text; empty when there is none.
    static QStringList rowOf(const QJsonObject& sheet, const QString& first, const QString& columns) {
        // Only rows 1 to 30 are searched, so a match further down returns an empty list.
        // Non-breaking spaces become plain ones, so a price such as "5 400 000 руб." compares with
        // typed text.
        for (int row = 1; row <= 30; ++row)
            if (valueOf(sheet, QStringLiteral("A%1").arg(row).toLatin1().constData()) == first)
                return rowValues(sheet, row, columns).replaceInStrings(QChar(0xA0), QStringLiteral(" "));
        return {};
    }
    // The sheet columns window of the demo template's sheet: the fields taken in by "->", then OK.
    static void takeFields(qint64 sheetId, const QStringList& captions) {
        // Opens the window for city 5401 and the sheet. For each caption it selects the first
        // top-level row with that text in column 0 and clicks "->". Then it clicks OK and requires
        // the dialog to be accepted. A failed ASSERT here returns from this helper only, not from
        // the calling test.
        TfmViewExcelColumns w(nullptr, 5401, sheetId);
        ASSERT_FALSE(w.Failed());
        const QAbstractItemModel* fields = w.tvFields->model();
        for (const QString& caption : captions) {
            QModelIndex found;
            // The search stops at the first match and looks at top-level rows only; a field nested
            // under a group is never found.
            for (int row = 0; row < fields->rowCount() && !found.isValid(); ++row)
                if (fields->index(row, 0).data().toString() == caption)
                    found = fields->index(row, 0);
            ASSERT_TRUE(found.isValid()) << caption.toStdString();
            w.tvFields->setCurrentIndex(found);
            w.btAdd->click();
        }
        w.btOK->click();
        ASSERT_EQ(w.result(), QDialog::Accepted);
    }

    // Declared before dm, so the database is built first and destroyed last. Members are destroyed
    // in the order levels, refs, dm, tdb.
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    TDM dm;
    std::unique_ptr<TReferenceList> refs;
    std::unique_ptr<TPublicLevelList> levels;
};

TEST_F(TemplateExportTest, SheetsOfMarkedObjectsInBlocksWithTheirTextsAndFormats) {
    // The ASSERT stops the test if the export fails, and prints the shown messages and the error
    // log.
    ASSERT_TRUE(exportTemplate(900)) << boxes.join(" | ").toStdString() << errorLog().toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    ASSERT_EQ(opened.size(), 1);
    // The workbook's file name starts with the template's name.
    EXPECT_TRUE(QFileInfo(opened.first()).fileName().startsWith(QStringLiteral("Проверка")));
    const QJsonObject flats = openedSheet(0);
    EXPECT_EQ(flats[QStringLiteral("name")].toString(), QStringLiteral("Квартиры"));

    const QString all = QStringLiteral("ABCDEFGHI");
    EXPECT_EQ(rowValues(flats, 1, all),
              (QStringList{"Код", "Адрес", "Примечание", "Срочно", "Агент", "Тел", "Цена", "", ""}));
    // The text block's caption on one row; the sales under their caption; the empty block
    // adds nothing; the rents without their hidden caption.
    EXPECT_EQ(valueOf(flats, "A2"),
              QStringLiteral("Шапка") + QString(200, u' ') + QStringLiteral("вторая строка"));
    // Block 921's caption takes row 3; its BG_COLOR 255 arrives as fill "FF0000" (checked below).
    EXPECT_EQ(valueOf(flats, "A3"), QStringLiteral("Продажа"));
    // Row 4 is Кв-1. Group 941 joins its members with ", " and wraps them in '[' and ']'. Column
    // 943's SOCR_LIST shows 540101 as "Центр". The note's line break and tab come out as spaces.
    // The price is 5 400 000 divided by DIV_BY 100000, which gives 54.
    EXPECT_EQ(rowValues(flats, 4, all),
              (QStringList{"Кв-1", "[Ленина ул., Центр]", "первая вторая    конец", " ", " ", " \"555\"", "54",
                           " ", ""}));
    // Кв-5 has URGENT_SALE = 1, so 'Срочно' shows. Column 944's REPLACE_LIST turns "доступ
    // коллеге" into "для коллег" in its note.
    EXPECT_EQ(rowValues(flats, 5, all),
              (QStringList{"Кв-5", "[Лесной б-р, Ленинский]", "Демо: квартира, продажа, для коллег", "Срочно",
                           " ", " \"555\"", "54", " ", ""}));
    // Without a web level: only the constant and the block's value; the composite of empty
    // members is empty, without its brackets.
    EXPECT_EQ(rowValues(flats, 6, all), (QStringList{" ", " ", " ", " ", "аренда", " \"555\"", " ", " ", ""}));
    // Row 7 is empty, so the table ends with the single rents row.
    EXPECT_EQ(rowValues(flats, 7, all), (QStringList{"", "", "", "", "", "", "", "", ""}));

    // Only the two shown caption rows are merged, each across A..G. The hidden caption and the
    // block with no objects add no merge.
    EXPECT_EQ(merges(flats), (QStringList{"A2:G2", "A3:G3"}));
    const QJsonObject widths = flats[QStringLiteral("widths")].toObject();
    // Column 940's WIDTH of 300 comes out as 255; column H, past the table, gets width 1.
    EXPECT_EQ(widths[QStringLiteral("A")].toDouble(), 255);
    EXPECT_EQ(widths[QStringLiteral("H")].toDouble(), 1);
    // The column's fill is cleared on the header row by the header's colour -1.
    EXPECT_FALSE(cellOf(flats, "B1")[QStringLiteral("fill")].isString())
        << cellOf(flats, "B1")[QStringLiteral("fill")].toString().toStdString();
    // Column 941's BG_COLOR 65280 shows as fill "00FF00" on its data rows.
    EXPECT_EQ(cellOf(flats, "B4")[QStringLiteral("fill")].toString(), QStringLiteral("00FF00"));
    EXPECT_EQ(cellOf(flats, "A3")[QStringLiteral("fill")].toString(), QStringLiteral("FF0000"));
    // The header is bold through HEADER_FONT_STYLE 1, and block 920's text is italic through its
    // FONT_STYLE 2.
    EXPECT_TRUE(cellOf(flats, "A1")[QStringLiteral("font")].toObject()[QStringLiteral("bold")].toBool());
    EXPECT_TRUE(cellOf(flats, "A2")[QStringLiteral("font")].toObject()[QStringLiteral("italic")].toBool());
    // Column 947's ALIGN 2 right-aligns the phone.
    EXPECT_EQ(cellOf(flats, "F4")[QStringLiteral("halign")].toString(), QStringLiteral("right"));
    // Cells inside the table have thin borders on all four sides; H4, outside it, has none.
    EXPECT_EQ(bordersOf(flats, "G6"), QStringLiteral("thin thin thin thin"));
    EXPECT_EQ(bordersOf(flats, "H4"), QStringLiteral("- - - -"));

    // The region outside the user's city 5, one object a line.
    const QJsonObject region = openedSheet(1);
    // Neither A1 nor B1 of the region sheet carries a value.
    EXPECT_EQ(rowValues(region, 1, QStringLiteral("AB")), (QStringList{"", ""}));
    // The caption of the sheet's only block, 924, is on row 2.
    EXPECT_EQ(valueOf(region, "A2"), QStringLiteral("Все"));
    QStringList lines;
    // Each object is one cell in A, its columns joined by the sheet's '; '. Кв-2 has no web level,
    // so only the constant "555" is left. Row 6 is empty because Кв-6 lies in the user's city 5,
    // set at the end of SetUp.
    for (int row = 3; row <= 6; ++row)
        lines << valueOf(region, QStringLiteral("A%1").arg(row).toLatin1().constData());
    // In the order of their buildings: 3 (Кв-2, no level), 10, 14; Кв-6 is in city 5.
    EXPECT_EQ(lines, (QStringList{"555", "Кв-1; 555", "Кв-5; 555", ""}));
}

// Without marked objects and text blocks: the header alone, framed, and an empty sheet; nothing
// else reaches them.
TEST_F(TemplateExportTest, SheetsWithoutObjectsKeepOnlyTheirHeader) {
    // Dropping the marks of template 900 and the text block 920 leaves both sheets with no objects
    // and no text caption.
    sql(QStringLiteral("DELETE FROM OBJECT_DETAIL WHERE DETAIL_ID = 900; DELETE FROM EXCEL_BLOCK WHERE ID = 920;"));
    ASSERT_TRUE(exportTemplate(900)) << boxes.join(" | ").toStdString();
    const QJsonObject flats = openedSheet(0);
    EXPECT_EQ(rowValues(flats, 1, QStringLiteral("ABCDEFGH")),
              (QStringList{"Код", "Адрес", "Примечание", "Срочно", "Агент", "Тел", "Цена", ""}));
    // Blocks without objects add no caption row, so row 2 stays empty.
    EXPECT_EQ(rowValues(flats, 2, QStringLiteral("AB")), (QStringList{"", ""}));
    // The header is still framed on its first and last columns.
    EXPECT_EQ(bordersOf(flats, "A1"), QStringLiteral("thin thin thin thin"));
    EXPECT_EQ(bordersOf(flats, "G1"), QStringLiteral("thin thin thin thin"));
    EXPECT_TRUE(merges(flats).isEmpty());
    QStringList values;
    // Collects every cell of the region sheet whose value is not empty; none is expected, so even
    // the block caption 'Все' is absent.
    const QJsonObject cells = openedSheet(1)[QStringLiteral("cells")].toObject();
    for (auto it = cells.begin(); it != cells.end(); ++it)
        if (!it.value()[QStringLiteral("value")].toString().isEmpty())
            values << it.key();
    EXPECT_TRUE(values.isEmpty()) << values.join(u' ').toStdString();
}

TEST_F(TemplateExportTest, RefusalsAndFailuresWriteNoWorkbook) {
    // Template 901 has no sheets, so the export is refused with a warning and writes no file.
    EXPECT_FALSE(exportTemplate(901));
    EXPECT_EQ(boxes,
              QStringList{"Внимание: В выбранном шаблоне не настроено ни одного листа.\r\nНастройте шаблон и "
                          "повторите операцию еще раз."});
    EXPECT_TRUE(files().isEmpty());

    // A condition value that is no number of its field stops the export before any SQL runs.
    boxes.clear();
    // ROOM_COUNT takes numbers and this value is not one. The message names the sheet, block 922
    // by its number 3 and caption, the value and the field.
    sql(QStringLiteral("UPDATE EXCEL_BLOCK_PARAM SET VAL = '1) or (1=1' WHERE ID = 932;"));
    EXPECT_FALSE(exportTemplate(900));
    EXPECT_EQ(boxes, QStringList{"Ошибка: Шаблон настроен неверно. Лист \"Квартиры\": блок 3 \"Пусто\": Недопустимое "
                                 "значение \"1) or (1=1\" в условии отбора по полю ROOM_COUNT.\r\nИсправьте шаблон "
                                 "и повторите операцию."});
    EXPECT_TRUE(files().isEmpty());
    // Nothing was opened, and the error log names the field too.
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(errorLog().contains(QStringLiteral("ROOM_COUNT"))) << errorLog().toStdString();
}

// A price field taken into a sheet, an existing one and a new one, shows its value with its
// currency as stored.
TEST_F(TemplateExportTest, APriceFieldTakenIntoASheetKeepsItsUnits) {
    // Row ids in the demo database: the template, its flats sheet, and the id given to the new
    // sheet below.
    constexpr qint64 kGazeta = 1010000050, kFlats = 1010000051, kNewSheet = 1010000059;
    // Drops the price column from the existing sheet and every other sheet of the template. It
    // then adds the empty sheet 'Новый' for city 5401 with one unfiltered block 'Все'.
    sql(QStringLiteral(
        "DELETE FROM EXCEL_COLUMN WHERE SECTION_ID = 1010000051 AND FIELD_ID = 305;"
        "DELETE FROM EXCEL_SECTION WHERE TEMPLATE_ID = 1010000050 AND ID <> 1010000051;"
        "INSERT INTO EXCEL_SECTION (ID, TEMPLATE_ID, NAME, DATA_CLASS, NPP, REGION_ID, CITY_ID) "
        "  VALUES (1010000059, 1010000050, 'Новый', 3, 2, 54, 5401);"
        "INSERT INTO EXCEL_BLOCK (ID, SECTION_ID, BLOCK_TYPE, NPP, CAPTION) VALUES (1010000069, 1010000059, 1, 1, 'Все');"));
    // The window adds the price to the existing sheet, then the code and price to the new one.
    takeFields(kFlats, {QStringLiteral("Цена")});
    takeFields(kNewSheet, {QStringLiteral("Код"), QStringLiteral("Цена")});
    // Both added price columns are stored with FIELD_ID 305, USE_UNIT 1 and caption 'Цена', so the
    // count is 2.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EXCEL_COLUMN WHERE FIELD_ID = 305 AND USE_UNIT = 1 AND "
                                   "CAPTION = 'Цена' AND SECTION_ID IN (1010000051, 1010000059)")),
              2);

    ASSERT_TRUE(exportTemplate(kGazeta)) << boxes.join(" | ").toStdString() << errorLog().toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    // The price comes last in the demo's sheet, after the phone.
    EXPECT_EQ(rowOf(openedSheet(0), QStringLiteral("Кв-1"), QStringLiteral("AG")),
              (QStringList{"Кв-1", "5 400 000 руб."}));
    // In the new sheet, column A holds the code and B the price in its stored currency.
    EXPECT_EQ(rowOf(openedSheet(1), QStringLiteral("Кв-1"), QStringLiteral("AB")),
              (QStringList{"Кв-1", "5 400 000 руб."}));
}

// Rows of a template that the export cannot follow: the message names the sheet, the item and
// the cause, and no workbook is left.
TEST_F(TemplateExportTest, ADamagedTemplateRowIsNamedInTheMessage) {
    // Each case holds a statement that damages one row of template 900, the statement that
    // restores it, and the cause the message should contain.
    const struct {
        const char* change;
        const char* undo;
        const char* cause;
    } cases[] = {
        {"UPDATE EXCEL_SECTION SET DATA_CLASS = 42 WHERE ID = 910;", "UPDATE EXCEL_SECTION SET DATA_CLASS = 3 WHERE ID = 910;",
         "неизвестный вид объектов 42"},
        {"INSERT INTO EXCEL_BLOCK_PARAM (ID, BLOCK_ID, FIELD_NAME, EXCLUDE, PARAM_TYPE, VAL) "
         "VALUES (939, 921, 'NO_SUCH_FIELD', 0, 1, '5');",
         "DELETE FROM EXCEL_BLOCK_PARAM WHERE ID = 939;",
         "блок 2 \"Продажа\": условие отбора по полю NO_SUCH_FIELD, которого нет у объектов этого вида"},
        {"UPDATE EXCEL_COLUMN SET WIDTH = -5 WHERE ID = 940;", "UPDATE EXCEL_COLUMN SET WIDTH = 300 WHERE ID = 940;",
         "колонка 1 \"Код\": недопустимая ширина столбца -5"},
        {"UPDATE EXCEL_COLUMN SET FONT_SIZE = 5000 WHERE ID = 945;", "UPDATE EXCEL_COLUMN SET FONT_SIZE = 0 WHERE ID = 945;",
         "колонка 4 \"Срочно\": недопустимый размер шрифта 5000"},
        {"UPDATE EXCEL_SECTION SET HEADER_FONT_SIZE = -3 WHERE ID = 910;",
         "UPDATE EXCEL_SECTION SET HEADER_FONT_SIZE = 0 WHERE ID = 910;", "шапка таблицы: недопустимый размер шрифта -3"},
        {"UPDATE EXCEL_BLOCK SET FONT_SIZE = 1000 WHERE ID = 920;", "UPDATE EXCEL_BLOCK SET FONT_SIZE = 14 WHERE ID = 920;",
         "блок 1 \"Шапка\r\nвторая строка\": недопустимый размер шрифта 1000"},
    };
    // Each case is undone before the next one. A failed EXPECT does not stop the loop, so the undo
    // still runs and the later cases start from the intact template. Column numbers count the
    // top-level columns, the address group as one. That is why column 945 is "колонка 4" although
    // its NPP is 6.
    for (const auto& c : cases) {
        boxes.clear();
        sql(QString::fromUtf8(c.change));
        EXPECT_FALSE(exportTemplate(900)) << c.change;
        EXPECT_EQ(boxes, QStringList{QStringLiteral("Ошибка: Шаблон настроен неверно. Лист \"Квартиры\": ") +
                                     QString::fromUtf8(c.cause) +
                                     QStringLiteral(".\r\nИсправьте шаблон и повторите операцию.")})
            << c.change;
        EXPECT_TRUE(files().isEmpty()) << c.change;
        sql(QString::fromUtf8(c.undo));
    }
    // None of the failed exports opened a workbook.
    EXPECT_TRUE(opened.isEmpty());
    // Undone, the template exports again.
    boxes.clear();
    // After every undo the same template exports again, which shows the undo statements restored
    // it.
    EXPECT_TRUE(exportTemplate(900)) << boxes.join(" | ").toStdString();
}

} // namespace
