// The estate edit windows' match-count grid as record editing gets it in the program as it ships.
#include "support/DemoIds.h"
#include "DemoProgram.h"

#include "core/data/Data.h"
#include "editing/base/EditingServices.h"
#include "firebird/Transaction.h"

#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using dvtest::demo::kFlat1;
constexpr qint64 kFlat2 = 1030000109;   // PETROVA's "Кв-2"
constexpr qint64 kDemand1 = 1020000109; // IVANOV's "КвЗ-1"

class MatchCountWiringTest : public DemoProgramTest {};

TEST_F(MatchCountWiringTest, EstateWindowsGetTheGridOfAutoMatching) {
    // КвЗ-1 took Кв-1 into work and has Кв-2 stored untouched.
    for (const auto& [flat, status] : {std::pair{kFlat1, 1772}, std::pair{kFlat2, 0}})
        sql(QStringLiteral(
                "INSERT INTO AUTO_MATCH_OBJECT (DATA_CLASS, OBJECT_ID, MATCH_DATA_CLASS, MATCH_OBJECT_ID, "
                "AGENT_ID, STATUS_ID, RESULT_ID) VALUES (4, %1, 3, %2, 102, %3, 0)")
                .arg(kDemand1)
                .arg(flat)
                .arg(status));
    start("IVANOV", "agent1", false);
    // Asserting the hook first turns an unwired service into a failed test instead of a crash on
    // the call below.
    ASSERT_TRUE(EditingServices().CreateMatchCountGrid);

    // The tree sits in a laid-out host widget so the screenshot below shows the grid as placed in
    // a window.
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* tree = new QTreeView(&host);
    layout->addWidget(tree);
    layout->addStretch();
    // The grid reads through this transaction, opened on the program's database after the login
    // above.
    fb::Transaction tr(TDM::instance()->Database);
    const auto grid = EditingServices().CreateMatchCountGrid(tree, kDemand1, DC_FLAT_DEMAND, tr);
    // Show runs only after Load succeeds, and the tree model is read only when both asserts pass.
    ASSERT_TRUE(grid->Load());
    ASSERT_TRUE(grid->Show());
    // Each row becomes its caption from column 0 and its count from column 1, joined by one space.
    QStringList rows;
    for (int r = 0; r < tree->model()->rowCount(); ++r)
        rows << tree->model()->index(r, 0).data().toString() + u' ' +
                    tree->model()->index(r, 1).data().toString();
    EXPECT_EQ(rows, (QStringList{"В работе 1", "Мое агентство 1"}));
    host.show();
    saveScreenshot(&host, QStringLiteral("match-count-grid"));
    // An empty error log means loading and showing the grid reported nothing.
    EXPECT_EQ(errorLog(), QString());
}

} // namespace
