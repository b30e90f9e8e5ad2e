// The stored templates, sheets and blocks through their collections, on a fresh database.
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/ProgramSettings.h"
#include "core/data/References.h"
#include "core/ui/MainServices.h"
#include "exchange/PlugExchange.h"
#include "exchange/template/ExcelTemplate.h"
#include "exchange/template/ExcelTexts.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <gtest/gtest.h>

namespace {

// Template 1 "Прайс" belongs to user 12 of agency 4 and has sheets 10 to 40 of data class 3; sheet
// 10 has blocks 50 and 60.
class ExcelTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        CurrentUser().Id = 12;
        CurrentUser().AgencyId = 4;
        exec(QStringLiteral("INSERT INTO EXCEL_TEMPLATE (ID, AGENCY_ID, AGENT_ID, NAME) VALUES (1, 4, 12, 'Прайс')"));
        for (int id : {10, 20, 30, 40})
            exec(QStringLiteral("INSERT INTO EXCEL_SECTION (ID, TEMPLATE_ID, NAME, DATA_CLASS) VALUES (%1, 1, 'Лист%1', 3)").arg(id));
        for (int id : {50, 60})
            exec(QStringLiteral("INSERT INTO EXCEL_BLOCK (ID, SECTION_ID, BLOCK_TYPE) VALUES (%1, 10, 1)").arg(id));
    }
    void TearDown() override { CurrentUser() = TCurrentUser(); }
    // Each statement runs in its own transaction and is committed at once.
    void exec(const QString& sql) {
        fb::Transaction t(tdb.db());
        fb::Query q(t, sql);
        q.execute();
        t.commit();
    }
    QList<qint64> sectionIds(TExcelSections& s) {
        QList<qint64> ids;
        for (int i = 0; i < s.Count(); ++i)
            ids << s.GetItem(i)->Id;
        return ids;
    }

    dvtest::TempDatabase tdb;
    // Declared after tdb, because members are built in declaration order and this transaction
    // needs the database open.
    fb::Transaction tr{tdb.db()};
};

TEST_F(ExcelTemplateTest, SheetsMoveDeleteAndCloneInOrder) {
    TExcelSections sections(tr);
    sections.Load(1);
    ASSERT_FALSE(sections.Failed);
    EXPECT_EQ(sectionIds(sections), (QList<qint64>{10, 20, 30, 40}));
    EXPECT_TRUE(sections.GetItem(0)->IsTable());

    sections.CurrentIndex = 0;
    // The sheet at index 0 cannot move higher; MoveDown then swaps 10 and 20, and the current
    // sheet follows 10.
    sections.MoveUp(); // the first goes no higher
    sections.MoveDown();
    EXPECT_FALSE(sections.Failed);
    EXPECT_EQ(sectionIds(sections), (QList<qint64>{20, 10, 30, 40}));
    EXPECT_EQ(sections.Current()->Id, 10);

    // Deleting the sheet at position 2 of 4 leaves positions 1, 2, 3.
    sections.DeleteCurrent();
    QList<int> npps;
    for (int i = 0; i < sections.Count(); ++i)
        npps << sections.GetItem(i)->Npp;
    EXPECT_EQ(npps, (QList<int>{1, 2, 3}));
    EXPECT_EQ(sectionIds(sections), (QList<qint64>{20, 30, 40}));

    sections.CurrentIndex = 0;
    // The copy of sheet 20 keeps its name; it shows only after Reload, as the last of four.
    sections.CloneCurrent();
    sections.Reload();
    ASSERT_EQ(sections.Count(), 4);
    EXPECT_EQ(sections.GetItem(3)->Name, QStringLiteral("Лист20"));

    TExcelBlocks blocks(tr);
    blocks.Load(10);
    // Sheet 10's blocks 50 and 60 were deleted with it.
    EXPECT_EQ(blocks.Count(), 0) << "a deleted sheet takes its blocks along";
}

TEST_F(ExcelTemplateTest, TemplatesAndTheMenuEntries) {
    TExcelTemplates templates(tr);
    templates.Add(QStringLiteral("Аренда"), true);
    templates.Load();
    // The new template and "Прайс"; loading lists them by name, so "Аренда" comes first.
    ASSERT_EQ(templates.Count(), 2);
    EXPECT_EQ(templates.GetItem(0)->Name, QStringLiteral("Аренда"));
    EXPECT_TRUE(templates.GetItem(0)->AutoChoice);
    // Index 1 is "Прайс" here.
    templates.Clone(1, QStringLiteral("Копия"), false);
    templates.Load();
    ASSERT_EQ(templates.Count(), 3);
    // "Аренда" carries the current user, 12, as its owner.
    EXPECT_EQ(templates.GetItem(0)->AgentId, 12);

    const QList<TExcelTemplateEntry> menu = LoadExcelTemplateEntries(tr);
    QStringList names;
    for (const TExcelTemplateEntry& e : menu)
        names << e.Name;
    // The menu entries are in name order as well, with "Прайс" (id 1) last.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Аренда"), QStringLiteral("Копия"), QStringLiteral("Прайс")}));
    EXPECT_EQ(menu.last().Id, 1);

    // A failing operation sets Failed and raises nothing.
    templates.Rename(7, QStringLiteral("нет такого"));
    EXPECT_TRUE(templates.Failed);
    templates.SetAutoChoice(0, false);
    // A call that succeeds clears Failed again.
    EXPECT_FALSE(templates.Failed);
    EXPECT_FALSE(templates.GetItem(0)->AutoChoice);
}

TEST_F(ExcelTemplateTest, BlocksMoveAndTheLastGoesNoLower) {
    TExcelBlocks blocks(tr);
    blocks.Load(10);
    ASSERT_EQ(blocks.Count(), 2);
    // Index 1 is the last block, so MoveDown leaves 60 in place; MoveUp then puts it first and the
    // current block follows it.
    blocks.CurrentIndex = 1;
    blocks.MoveDown();
    EXPECT_EQ(blocks.GetItem(1)->Id, 60);
    blocks.MoveUp();
    EXPECT_EQ(blocks.GetItem(0)->Id, 60);
    EXPECT_EQ(blocks.Current()->Id, 60);
}

// Conditions are written by block, field and sense; a cleared one overwrites its value.
TEST_F(ExcelTemplateTest, BlockConditionsSaveLoadAndLeaveASheet) {
    TExcelBlockParams params(tr);
    params.Load(50);
    EXPECT_EQ(params.Count(), 0);
    // The last two arguments are the kind and the sense; a condition is found again by field and
    // sense.
    params.Add(QStringLiteral("ROOM_COUNT"), QString(), QStringLiteral("1|3"), QString(), 5, false);
    params.Add(QStringLiteral("OFFER_TYPE"), QString(), QStringLiteral("4"), QString(), 7, true);
    params.Save();
    tr.commit();
    // The first condition is cleared and saved again: the row stays, with an empty value.
    params.GetItem(0)->Value.clear();
    params.Save();
    tr.commit();
    EXPECT_FALSE(params.Failed);

    TExcelBlockParams again(tr);
    again.Load(50);
    ASSERT_EQ(again.Count(), 2);
    EXPECT_EQ(again.GetValue(QStringLiteral("ROOM_COUNT"), false), QString());
    EXPECT_EQ(again.GetValue(QStringLiteral("OFFER_TYPE"), true), QStringLiteral("4"));
    EXPECT_EQ(again.GetItem(again.IndexOf(QStringLiteral("OFFER_TYPE"), true))->Kind, 7);

    // Conditions on OFFER_TYPE go from every block of sheet 10, block 50 included.
    EXPECT_TRUE(DeleteSectionBlockParams(tr, QStringLiteral("OFFER_TYPE"), 10));
    tr.commit();
    again.Load(50);
    EXPECT_EQ(again.Count(), 1);
    EXPECT_EQ(again.IndexOf(QStringLiteral("OFFER_TYPE"), true), -1);
}

// The fields of the flat sheets: a boolean by its domain, one by its name, a reference with
// an attribute name of no entry, a calculated field and one of another program.
class ExcelColumnsTest : public ExcelTemplateTest {
protected:
    void SetUp() override {
        ExcelTemplateTest::SetUp();
        ProgramSettings().AppCode = QStringLiteral("DV");
        // Each tuple holds ID, FIELD_NAME, CAPTION, NPP, APP_CODES, LOOKUP_ID and LOOKUP_FIELD.
        // ROOM_COUNT belongs to another program only, and PRICE_FULL_STR has no program codes.
        const char* fields[] = {
            "1, 'URGENT_SALE', 'Срочно', 3, '|DV|', NULL, NULL",
            "2, 'PRICE_FULL_STR', 'Цена', 1, NULL, NULL, NULL",
            "3, 'DISTRICT_ID', 'Район', 2, '|DV|', 1004, 'nosuch'",
            "4, 'ELEVATOR_BOOL', 'Лифт', 4, '|DV|', NULL, NULL",
            "5, 'ROOM_COUNT', 'Комнат', 5, '|XX|', NULL, NULL",
            "6, 'FLAT_TYPE_ID', 'Тип', 6, '|DV|', 27, 'abbr'",
        };
        // DATA_CLASS 3 matches the sheets, and TO_EXCEL 1 is appended to every field.
        for (const char* f : fields)
            exec(QStringLiteral("INSERT INTO REFERENCE_VIEW_FIELD (ID, FIELD_NAME, CAPTION, NPP, APP_CODES, LOOKUP_ID, "
                                "LOOKUP_FIELD, DATA_CLASS, TO_EXCEL) VALUES (%1, 3, 1)").arg(QString::fromUtf8(f)));
    }
    void TearDown() override {
        ProgramSettings() = TProgramSettings();
        ExcelTemplateTest::TearDown();
    }
    // Fields by name; composite, constant and line rows by their FIELD_ID, as they have no name.
    static QStringList names(const TExcelColumns& c) {
        QStringList out;
        for (int i = 0; i < c.Count(); ++i)
            out << (c.GetItem(i)->FIELD_NAME.isEmpty() ? QString::number(c.GetItem(i)->FIELD_ID) : c.GetItem(i)->FIELD_NAME);
        return out;
    }
};

TEST_F(ExcelColumnsTest, EditorAndSavedLoadsAndSaveWritesEveryTakenField) {
    TExcelColumns columns(tr);
    columns.Load(false, 10);
    ASSERT_FALSE(columns.Failed);
    // Nothing stored yet: the fields of this program in the catalogue's order, then the line.
    EXPECT_EQ(names(columns), (QStringList{"PRICE_FULL_STR", "DISTRICT_ID", "URGENT_SALE", "ELEVATOR_BOOL",
                                           "FLAT_TYPE_ID", "-10"}));
    EXPECT_EQ(columns.GetItem(5)->DEFAULT_CAPTION, QString(74, u'-'));
    // A field not taken has no caption of its own: taking it gives the default one and its units.
    EXPECT_EQ(columns.GetItem(0)->CAPTION, QString());
    EXPECT_EQ(columns.GetItem(0)->DEFAULT_CAPTION, QStringLiteral("Цена"));
    // URGENT_SALE and ELEVATOR_BOOL are the booleans, at positions 2 and 3.
    const QList<bool> booleans{false, false, true, true, false};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(columns.GetItem(i)->Selected);
        EXPECT_EQ(columns.GetItem(i)->IsBoolean, booleans[i]) << i;
    }
    EXPECT_EQ(columns.GetItem(1)->LOOKUP_FIELD, 0) << "an attribute name of no entry";
    EXPECT_EQ(columns.GetItem(4)->LOOKUP_FIELD, rfABBR);

    // Two fields taken with ID 0 become two rows; a width of 0 comes back as 10.
    columns.GetItem(2)->Selected = true;
    columns.GetItem(2)->CAPTION = QStringLiteral("Срочная продажа");
    columns.GetItem(4)->Selected = true;
    columns.GetItem(4)->WIDTH = 0;
    columns.GetItem(4)->SetSocrList(QStringLiteral("2099=ст.|2100="));
    columns.Save();
    ASSERT_FALSE(columns.Failed);
    // Load(true) reads the stored columns only.
    columns.Load(true, 10);
    ASSERT_EQ(names(columns), (QStringList{"URGENT_SALE", "FLAT_TYPE_ID"}));
    EXPECT_NE(columns.GetItem(0)->ID, 0);
    EXPECT_NE(columns.GetItem(1)->ID, 0);
    EXPECT_NE(columns.GetItem(0)->ID, columns.GetItem(1)->ID);
    EXPECT_EQ(columns.GetItem(0)->CAPTION, QStringLiteral("Срочная продажа"));
    EXPECT_EQ(columns.GetItem(0)->DEFAULT_CAPTION, QStringLiteral("Срочно"));
    EXPECT_EQ(columns.GetItem(1)->WIDTH, 10);
    EXPECT_EQ(columns.GetItem(1)->SocrLines(), (QStringList{"2099=ст.", "2100="}));

    // The editor's load puts the stored columns first, then the rest.
    columns.Load(false, 10);
    // The stored columns keep their stored order; the rest follow in catalogue order, with the
    // line still last.
    EXPECT_EQ(names(columns), (QStringList{"URGENT_SALE", "FLAT_TYPE_ID", "PRICE_FULL_STR", "DISTRICT_ID",
                                           "ELEVATOR_BOOL", "-10"}));
    EXPECT_TRUE(columns.GetItem(0)->Selected);

    // Removing a column from the sheet deletes it.
    columns.GetItem(0)->Selected = false;
    columns.Save();
    columns.Load(true, 10);
    EXPECT_EQ(names(columns), QStringList{"FLAT_TYPE_ID"});
}

// A composite column before its members, counted once; a cloned template owned by the user
// with its members pointing to the copied composite.
TEST_F(ExcelColumnsTest, CompositeColumnsCountOnceAndFollowTheirCopy) {
    exec(QStringLiteral("INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, GROUP_ID, FIELD_ID, CAPTION, NPP) VALUES "
                        "(500, 10, 0, 0, 'Адрес', 2)"));
    exec(QStringLiteral("INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, GROUP_ID, FIELD_ID, NPP) VALUES (501, 10, 500, 3, 3)"));
    exec(QStringLiteral("INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, GROUP_ID, FIELD_ID, NPP) VALUES (502, 10, 500, 6, 4)"));
    exec(QStringLiteral("INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, GROUP_ID, FIELD_ID, CAPTION, SUFFIX, NPP) VALUES "
                        "(503, 10, 0, -1, 'Тел', '555', 1)"));
    // In NPP order: the constant, the composite "Адрес" with members DISTRICT_ID and FLAT_TYPE_ID,
    // then URGENT_SALE.
    exec(QStringLiteral("INSERT INTO EXCEL_COLUMN (ID, SECTION_ID, GROUP_ID, FIELD_ID, NPP) VALUES (504, 10, 0, 1, 5)"));
    TExcelColumns columns(tr);
    columns.Load(true, 10);
    ASSERT_EQ(names(columns), (QStringList{"-1", "0", "DISTRICT_ID", "FLAT_TYPE_ID", "URGENT_SALE"}));
    EXPECT_TRUE(columns.GetItem(0)->IsConstant());
    EXPECT_TRUE(columns.GetItem(1)->IsComposite());
    // Three top-level columns: the constant, the composite and URGENT_SALE; its members do not
    // count.
    EXPECT_EQ(columns.TopLevelCount(), 3);

    TExcelTemplates templates(tr);
    templates.Load();
    // User 13 clones, so the copy belongs to 13 and not to the owner of "Прайс".
    CurrentUser().Id = 13;
    templates.Clone(0, QStringLiteral("Копия"), false);
    ASSERT_FALSE(templates.Failed);
    fb::Query q(tr, QStringLiteral("SELECT t.AGENT_ID, c.ID, m.GROUP_ID FROM EXCEL_TEMPLATE t JOIN EXCEL_SECTION s ON "
                                   "s.TEMPLATE_ID=t.ID JOIN EXCEL_COLUMN c ON c.SECTION_ID=s.ID AND c.FIELD_ID=0 JOIN "
                                   "EXCEL_COLUMN m ON m.SECTION_ID=s.ID AND m.FIELD_ID=3 WHERE t.NAME='Копия'"));
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.field(0).asInt(), 13);
    EXPECT_NE(q.field(1).asInt64(), 500);
    // The copied member points to the copied composite, not to 500.
    EXPECT_EQ(q.field(2).asInt64(), q.field(1).asInt64());
}

TEST(ExcelAttributes, NamesAndIndexes) {
    const struct {
        const char* name;
        int index;
        const char* back;
    } cases[] = {{"ID", 1, "ID"}, {"name", 4, "NAME"}, {" Extra_5 ", 11, "EXTRA_5"}, {"", 0, ""}, {"CODE", 0, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(ExcelAttrIndex(QString::fromUtf8(c.name)), c.index) << c.name;
        EXPECT_EQ(ExcelAttrName(c.index), QString::fromUtf8(c.back)) << c.name;
    }
}

// Abbreviations, replace lists and the purposes of a book held in memory.
TEST_F(ExcelTemplateTest, AbbreviationsReplacementsAndTopPurposes) {
    TReferenceList refs(tr);
    TReferenceList::setInstance(&refs);
    TReference* purposes = refs.AddReference(0, 1, 0);
    const struct {
        qint64 id, parent;
        const char* name;
    } entries[] = {{10, 1, "Офис"}, {11, 10, "Кабинет"}, {12, 1, "Склад"}, {13, 12, "Холодный склад"}};
    for (const auto& e : entries) {
        TReferenceItem* item = purposes->Add();
        item->ID = e.id;
        item->PARENT_ID = e.parent;
        item->NAME = QString::fromUtf8(e.name);
    }
    // Traced here: 11 drops because its parent 10 is listed, 13 stays because 12 is not, and 99,
    // which names no entry, stays.
    EXPECT_EQ(TopPurposeIds(QStringLiteral("11|10|13|99")), QStringLiteral("10|13|99"));
    EXPECT_EQ(TopPurposeIds(QString()), QString());

    TExcelSocrs socrs;
    socrs.LoadReference(1, 0, rfNAME);
    // All four entries; each abbreviation starts equal to its text.
    ASSERT_EQ(socrs.Items.size(), 4);
    socrs.ApplySocrList(QStringLiteral("11=каб.|77=нет такого"));
    EXPECT_EQ(socrs.Items[1].Socr, QStringLiteral("каб."));
    EXPECT_EQ(socrs.Items[0].Socr, QStringLiteral("Офис"));
    // Only abbreviations that differ from their text are written; 77 names no entry and is
    // dropped.
    EXPECT_EQ(socrs.GetSocrList(), QStringLiteral("11=каб.")) << "unknown ids are dropped";
    socrs.Items[2].Socr.clear();
    // A cleared abbreviation differs from its text and is written as "12=".
    EXPECT_EQ(socrs.GetSocrList(), QStringLiteral("11=каб.|12="));
    socrs.ApplySocrList(QString());
    EXPECT_EQ(socrs.GetSocrList(), QString()) << "every abbreviation equal to its text";
    // Only entries whose PARENT_ID is 12.
    socrs.LoadReferenceWhere(1, 0, QStringLiteral("12"), rfPARENT_ID, rfNAME);
    ASSERT_EQ(socrs.Items.size(), 1);
    EXPECT_EQ(socrs.Items[0].Text, QStringLiteral("Холодный склад"));
    // Reset before refs goes out of scope.
    TReferenceList::setInstance(nullptr);

    TExcelReplaces plain;
    plain.ApplyReplaceList(QString(), QStringLiteral("кирпич=к|=|панель="));
    // Three pairs from the list plus an empty one; the empty pair "=" is not written back.
    ASSERT_EQ(plain.Items.size(), 4) << "one pair per line and an empty one";
    EXPECT_EQ(plain.GetReplaceList(QString()), QStringLiteral("кирпич=к|панель="));

    TExcelReplaces flag(true);
    // A boolean's list keeps only the caption's pair as true, drops "Другая", and the later empty
    // pair "=ещё" wins as false.
    flag.ApplyReplaceList(QStringLiteral("Лифт"), QStringLiteral("Другая=x|Лифт=есть лифт|=без лифта|=ещё"));
    ASSERT_EQ(flag.Items.size(), 2);
    EXPECT_EQ(flag.Items[0].Replacement, QStringLiteral("есть лифт"));
    EXPECT_EQ(flag.Items[1].Replacement, QStringLiteral("ещё"));
    EXPECT_EQ(flag.GetReplaceList(QStringLiteral("Лифт")), QStringLiteral("Лифт=есть лифт|=ещё"));
    flag.ApplyReplaceList(QStringLiteral("Лифт"), QString());
    // An empty list shows the caption for true, and that default is written back as an empty list.
    EXPECT_EQ(flag.Items[0].Replacement, QStringLiteral("Лифт")) << "true shows the caption";
    EXPECT_EQ(flag.GetReplaceList(QStringLiteral("Лифт")), QString());
}

} // namespace
