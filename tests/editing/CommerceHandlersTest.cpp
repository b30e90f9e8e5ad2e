/*
 * Tests the commerce handlers: how a deal's delay and urgent boxes interact, how a loaded delay
 * follows its date, and how ticked purpose nodes become flags. CommerceDealForm builds one window
 * holding the sale's and the rent's boxes under the names the handlers use, then connects them
 * with ConnectDealDelays. Each test then clicks or loads values and checks the ticks, captions and
 * dates that result.
 */
#include "editing/commerce/CommerceHandlers.h"

#include "framework/choice/TreeViewParam.h"
#include "framework/edit/EditWidgets.h"

#include <QCheckBox>
#include <QTreeView>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// One deal's boxes as the commerce forms name them.
struct CommerceDealForm {
    QWidget window;
    QCheckBox* delay = new QCheckBox(QStringLiteral("Отсроченная"), &window);
    TDateEdit* date = new TDateEdit(&window);
    QCheckBox* urgent = new QCheckBox(QStringLiteral("Срочная"), &window);
    QCheckBox* rentDelay = new QCheckBox(QStringLiteral("Отсроченная"), &window);
    QCheckBox* rentUrgent = new QCheckBox(QStringLiteral("Срочная"), &window);
    // Counts calls of the callback given to ConnectDealDelays; the first test only checks that it
    // ran at least once.
    int updates = 0;
    CommerceDealForm() {
        delay->setObjectName(QStringLiteral("ckDelay_Sale"));
        date->setObjectName(QStringLiteral("dtDelay_Sale_Dt"));
        urgent->setObjectName(QStringLiteral("ckUrgent_Sale"));
        rentDelay->setObjectName(QStringLiteral("ckDelay_Rent"));
        rentUrgent->setObjectName(QStringLiteral("ckUrgent_Rent"));
        // Runs after every box is created and named, so all five exist when they are connected.
        ConnectDealDelays(&window, [this] { ++updates; });
    }
};

} // namespace

TEST(CommerceHandlersTest, DelayAndUrgentExcludeEachOtherWithinOneDealOnly) {
    CommerceDealForm f;
    // Both urgent boxes start ticked, so the delay click below shows that it unticks only its own
    // deal's urgent box.
    f.urgent->setChecked(true);
    f.rentUrgent->setChecked(true);
    // Ticking the delay with no date: today's date, the caption with "с", the urgent box goes.
    f.delay->click();
    EXPECT_EQ(f.delay->text(), QStringLiteral("Отсроченная с"));
    EXPECT_EQ(f.date->Date(), QDate::currentDate());
    EXPECT_FALSE(f.urgent->isChecked());
    EXPECT_TRUE(f.rentUrgent->isChecked()) << "the rent's boxes are another deal";
    EXPECT_GT(f.updates, 0);

    // A date already there stays; ticking urgent unticks the delay and the caption comes back.
    f.date->SetDate(QDate(2020, 5, 1));
    f.urgent->click();
    EXPECT_FALSE(f.delay->isChecked());
    EXPECT_EQ(f.delay->text(), QStringLiteral("Отсроченная"));
    // Re-ticking the delay with a date already set must keep that date, not reset it to today.
    f.delay->click();
    EXPECT_EQ(f.date->Date(), QDate(2020, 5, 1));

    // The rent's urgent box unticks the rent's delay only.
    f.rentDelay->click();
    EXPECT_FALSE(f.rentUrgent->isChecked());
    f.rentUrgent->click();
    EXPECT_FALSE(f.rentDelay->isChecked());
    EXPECT_TRUE(f.delay->isChecked());
}

TEST(CommerceHandlersTest, LoadedDelayFollowsItsDate) {
    CommerceDealForm f;
    // The same deal value is loaded twice; each LoadDelay takes the tick and caption from the date
    // as it stands at that call.
    const TDealDelay deal = DealDelayOf(&f.window, true);
    f.date->SetDate(QDate(2021, 1, 10));
    LoadDelay(deal);
    EXPECT_TRUE(f.delay->isChecked());
    EXPECT_EQ(f.delay->text(), QStringLiteral("Отсроченная с"));
    f.date->ClearDate();
    LoadDelay(deal);
    EXPECT_FALSE(f.delay->isChecked());
    EXPECT_EQ(f.delay->text(), QStringLiteral("Отсроченная"));
}

TEST(CommerceHandlersTest, PurposeFlagsCountCheckedAndMixedNodes) {
    struct Case {
        const char* name;
        QList<qint64> ticked;
        TPurposeFlags flags;
    };
    // The complex purpose ticked alone yields all-false flags, the same as nothing ticked.
    const Case cases[] = {
        {"none", {}, {}},
        {"land only", {refid::PurposeGround}, {.IsGround = true, .GroundOnly = true}},
        {"land and production", {refid::PurposeGround, refid::PurposeProduction},
         {.IsGround = true, .GroundOnly = false, .IsPurpose1006 = true}},
        {"complex", {refid::PurposeComplex}, {}},
    };
    for (const Case& c : cases) {
        QTreeView tree;
        TTreeViewParam param(&tree);
        // Every case gets the same three top-level nodes, so only the ticked set differs between
        // cases.
        for (const qint64 id : {refid::PurposeProduction, refid::PurposeComplex, refid::PurposeGround})
            param.AddItem(nullptr, QString::number(id), id);
        for (const qint64 id : c.ticked)
            param.SetChecked(true, id);
        EXPECT_EQ(PurposeFlagsOf(&tree), c.flags) << c.name;
    }
    // A parent whose children are partly ticked shows mixed: it counts as ticked.
    QTreeView tree;
    // This tree is built with extra options under which a parent's state follows its children, as
    // the PartiallyChecked assertion below checks.
    TTreeViewParam param(&tree, TTreeCheckKind::CheckBox, true);
    TTreeViewNode* parent = param.AddItem(nullptr, QStringLiteral("Земля"), refid::PurposeGround);
    param.AddItem(parent, QStringLiteral("a"), 5001);
    param.AddItem(parent, QStringLiteral("b"), 5002);
    param.SetChecked(true, 5001);
    ASSERT_EQ(parent->State, Qt::PartiallyChecked);
    EXPECT_TRUE(PurposeFlagsOf(&tree).IsGround);
}
