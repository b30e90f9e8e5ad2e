// The estate edit window in the program as it ships, on the demo agency, over the least kind editor
// of the editing tests: its save runs auto-matching's run and stores the matches.
#include "support/DemoIds.h"
#include "DemoProgram.h"

#include "core/data/Data.h"
#include "core/ui/FormManager.h"
#include "editing/TestEditEstateForm.h"

#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using dvtest::demo::kFlat1;

class EstateWindowWiringTest : public DemoProgramTest {
protected:
    void TearDown() override {
        QList<QPointer<QWidget>> editors;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<TEditFormEstate*>(w))
                editors << w;
        qDeleteAll(editors);
        TTestEditEstateForm::Unregister();
        DemoProgramTest::TearDown();
    }
};

} // namespace

TEST_F(EstateWindowWiringTest, SavingAnOfferWithItsSearchOnStoresItsMatches) {
    start("IVANOV", "agent1", false);
    TTestEditEstateForm::Register();
    TDM* dm = TDM::instance();
    ASSERT_NE(dm, nullptr);
    ASSERT_TRUE(dm->SetAutoMatchSwitch(dm->DBUpdateTransaction, DC_FLAT, kFlat1, true));
    sql("DELETE FROM AUTO_MATCH_OBJECT");
    // A colleague's demand that Кв-1 fits by its price.
    sql(QStringLiteral("UPDATE FLAT SET PRICE_FULL_RUR=5400000 WHERE ID=%1").arg(kFlat1));
    sql("INSERT INTO FLAT_DEMAND (ID, CODE, AGENCY_ID, FILIAL_ID, AGENT_ID, ACTIVE_SALE, ACTIVE_RENT, ACTIVE_NOT, "
        "REGION_ID, CITY_ID, PRICE_FULL_MIN_RUR, PRICE_FULL_MAX_RUR) VALUES (1030009001, 'КвЗ-тест', 1, 11, 103, 1, "
        "0, 0, 54, 5401, 5000000, 6000000)");
    auto* form = dynamic_cast<TTestEditEstateForm*>(
        TFormManager::instance()->OpenEditForm(nullptr, DC_FLAT, kFlat1, false));
    ASSERT_NE(form, nullptr) << takeBoxes().toStdString();
    ASSERT_TRUE(form->MatchCounts());
    form->edROOM_COUNT->SetText(QStringLiteral("3"));
    ASSERT_TRUE(form->Save()) << takeBoxes().toStdString();
    EXPECT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM AUTO_MATCH_OBJECT WHERE DATA_CLASS=3 AND OBJECT_ID=%1")
                         .arg(kFlat1))
                  .toInt(),
              0);
    EXPECT_EQ(takeBoxes(), QString());
    form->resize(1100, 700);
    ProcessEventsFor(50);
    saveScreenshot(form, QStringLiteral("estate-edit-window"));
    // A new flat: its groups collapsed to what must show.
    auto* fresh = dynamic_cast<TTestEditEstateForm*>(TFormManager::instance()->OpenNewEditForm(nullptr, DC_FLAT, 0, 0));
    ASSERT_NE(fresh, nullptr);
    fresh->resize(1100, 700);
    ProcessEventsFor(50);
    saveScreenshot(fresh, QStringLiteral("estate-edit-window-new"));
    EXPECT_EQ(errorLog(), QString());
}
