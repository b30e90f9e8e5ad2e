/*
 * Runs every fill procedure of the reference strings into three choice controls and checks them
 * against a plain string-list fill. The controls are a tree view, a dual list and a checked combo
 * box. The fixture copies the demo database, sets the current user's agency, region and city,
 * loads the reference list, installs it as the shared instance, and undoes all three in TearDown.
 * Each procedure runs in modes 0 and 1, always with 5401 as its id argument.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/data/CurrentUser.h"
#include "core/data/ReferenceStrings.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/choice/DualListParam.h"
#include "framework/choice/TreeViewParam.h"

#include "firebird/Transaction.h"

#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Every choice control is filled by the same procedures over the demo agency's books.
class ChoiceFillTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Errors logged during the test go to the temporary folder. TearDown resets the folder to
        // an empty string.
        SetErrorLogFolder(logDir.path());
        // Reset first so no field from an earlier test survives, then only the agency, region and
        // city are set.
        CurrentUser() = TCurrentUser();
        CurrentUser().AgencyId = 1;
        CurrentUser().AgencyRegionId = 54;
        CurrentUser().AgencyCityId = 5401;
        list.LoadAll();
        ASSERT_FALSE(list.Error());
        // TearDown clears this before the fixture's members, including the list, are destroyed.
        TReferenceList::setInstance(&list);
    }
    void TearDown() override {
        TReferenceList::setInstance(nullptr);
        CurrentUser() = TCurrentUser();
        SetErrorLogFolder(QString());
    }

    QTemporaryDir logDir;
    // Declaration order matters: the database is built before the transaction opened on it, and
    // the transaction before the list reading through it. They are destroyed in reverse.
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    fb::Transaction tr{tdb.db()};
    TReferenceList list{tr};
};

TEST_F(ChoiceFillTest, EveryControlHoldsTheEntriesOfTheStringListInItsOrder) {
    struct Proc {
        QString name;
        TReferenceStrings::TFillProc fill;
    };
    std::vector<Proc> procs;
    for (const auto& g : TReferenceStrings::GenericFills())
        procs.push_back({QStringLiteral("kind %1").arg(g.kind), TReferenceStrings::Generic(g.kind)});
    procs.push_back({"purposes", &TReferenceStrings::FillPurposes});
    procs.push_back({"cities", &TReferenceStrings::FillCities});
    procs.push_back({"subregions", &TReferenceStrings::FillSubregions});
    procs.push_back({"agents", &TReferenceStrings::FillAgents});
    procs.push_back({"partner sites", &TReferenceStrings::FillPartnerSites});

    QTreeView treeView;
    // The same controls are reused for every procedure and mode. Each fill must replace what the
    // last one left, or the equality checks would see extra rows.
    TTreeViewParam tree(&treeView);
    QListView left;
    QListView right;
    QPushButton add;
    QPushButton remove;
    TDualListParam dual(&left, &right, &add, &remove, nullptr, QString());
    TekCheckedComboBox box;
    TComboBoxStrings boxLines(&box);

    int nested = 0;
    for (const Proc& p : procs) {
        for (const quint8 mode : {0, 1}) {
            SCOPED_TRACE(p.name.toStdString() + " mode " + std::to_string(mode));
            TStringListTarget strings;
            TIdList ids;
            p.fill(strings, &ids, 5401, mode);
            // The "-" line of no choice goes to string lists only.
            QStringList lines = strings.Lines;
            QList<qint64> entryIds = ids.ids();
            // Only a first line that is both "-" and id 0 is dropped. A "-" with another id stays
            // expected in every control.
            if (!lines.isEmpty() && lines.first() == u"-" && entryIds.first() == 0) {
                lines.removeFirst();
                entryIds.removeFirst();
            }

            tree.FillFrom(5401, mode, p.fill);
            QStringList treeLines;
            QList<qint64> treeIds;
            tree.Model()->ForEach([&](TTreeViewNode* node) {
                // Top-level nodes hang under a root that has no parent. A node counts as a child
                // when its parent has a parent, so only the two levels are told apart.
                const bool child = node->Parent()->Parent() != nullptr;
                // Summed over all procedures and modes. The final check needs at least one child,
                // so the indented-line path is compared at least once.
                nested += child;
                // Child lines of a string list are indented by three blanks.
                treeLines << (child ? QStringLiteral("   ") : QString()) + node->Data.Caption;
                treeIds << node->Data.Id;
            });
            EXPECT_EQ(treeLines, lines);
            EXPECT_EQ(treeIds, entryIds);

            dual.FillFrom(5401, mode, p.fill);
            QList<qint64> dualIds;
            for (int row = 0; row < dual.Model()->Count(); ++row)
                dualIds << dual.Model()->Rec(row).Id;
            EXPECT_EQ(dualIds, entryIds);
            // The dual list must hold exactly the stripped lines, with no "-" row of its own.
            EXPECT_EQ(dual.Model()->Count(), lines.size());

            TIdList boxIds;
            p.fill(boxLines, &boxIds, 5401, mode);
            QStringList boxItems;
            for (int i = 0; i < box.count(); ++i)
                boxItems << box.itemText(i);
            // The combo box keeps the "-" line, so it is compared with the unstripped lines and
            // ids.
            EXPECT_EQ(boxItems, strings.Lines);
            EXPECT_EQ(boxIds.ids(), ids.ids());
        }
    }
    EXPECT_GT(nested, 0) << "some book has child entries";
}

} // namespace
