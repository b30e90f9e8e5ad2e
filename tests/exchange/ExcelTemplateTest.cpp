// The stored templates, sheets and blocks through their collections, on a fresh database.
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/ui/MainServices.h"
#include "exchange/PlugExchange.h"
#include "exchange/template/ExcelTemplate.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <gtest/gtest.h>

namespace {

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
    fb::Transaction tr{tdb.db()};
};

TEST_F(ExcelTemplateTest, SheetsMoveDeleteAndCloneInOrder) {
    TExcelSections sections(tr);
    sections.Load(1);
    ASSERT_FALSE(sections.Failed);
    EXPECT_EQ(sectionIds(sections), (QList<qint64>{10, 20, 30, 40}));
    EXPECT_TRUE(sections.GetItem(0)->IsTable());

    sections.CurrentIndex = 0;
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
    sections.CloneCurrent();
    sections.Reload();
    ASSERT_EQ(sections.Count(), 4);
    EXPECT_EQ(sections.GetItem(3)->Name, QStringLiteral("Лист20"));

    TExcelBlocks blocks(tr);
    blocks.Load(10);
    EXPECT_EQ(blocks.Count(), 0) << "a deleted sheet takes its blocks along";
}

TEST_F(ExcelTemplateTest, TemplatesAndTheMenuEntries) {
    TExcelTemplates templates(tr);
    templates.Add(QStringLiteral("Аренда"), true);
    templates.Load();
    ASSERT_EQ(templates.Count(), 2);
    EXPECT_EQ(templates.GetItem(0)->Name, QStringLiteral("Аренда"));
    EXPECT_TRUE(templates.GetItem(0)->AutoChoice);
    templates.Clone(1, QStringLiteral("Копия"), false);
    templates.Load();
    ASSERT_EQ(templates.Count(), 3);
    EXPECT_EQ(templates.GetItem(0)->AgentId, 12);

    const QList<TExcelTemplateEntry> menu = LoadExcelTemplateEntries(tr);
    QStringList names;
    for (const TExcelTemplateEntry& e : menu)
        names << e.Name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Аренда"), QStringLiteral("Копия"), QStringLiteral("Прайс")}));
    EXPECT_EQ(menu.last().Id, 1);

    // A failing operation sets Failed and raises nothing.
    templates.Rename(7, QStringLiteral("нет такого"));
    EXPECT_TRUE(templates.Failed);
    templates.SetAutoChoice(0, false);
    EXPECT_FALSE(templates.Failed);
    EXPECT_FALSE(templates.GetItem(0)->AutoChoice);
}

TEST_F(ExcelTemplateTest, BlocksMoveAndTheLastGoesNoLower) {
    TExcelBlocks blocks(tr);
    blocks.Load(10);
    ASSERT_EQ(blocks.Count(), 2);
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
    params.Add(QStringLiteral("ROOM_COUNT"), QString(), QStringLiteral("1|3"), QString(), 5, false);
    params.Add(QStringLiteral("OFFER_TYPE"), QString(), QStringLiteral("4"), QString(), 7, true);
    params.Save();
    tr.commit();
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

    EXPECT_TRUE(DeleteSectionBlockParams(tr, QStringLiteral("OFFER_TYPE"), 10));
    tr.commit();
    again.Load(50);
    EXPECT_EQ(again.Count(), 1);
    EXPECT_EQ(again.IndexOf(QStringLiteral("OFFER_TYPE"), true), -1);
}

} // namespace
