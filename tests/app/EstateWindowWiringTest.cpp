// The estate edit window in the program as it ships, on the demo agency, over the least kind editor
// of the editing tests: its save runs auto-matching's run and stores the matches.
#include "support/DemoIds.h"
#include "DemoProgram.h"

#include "core/data/Data.h"
#include "core/ui/FormManager.h"
#include "editing/TestEditEstateForm.h"
#include "editing/commerce/EditCommerce.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/DVControlKinds.h"
#include "framework/edit/EditWidgets.h"
#include "framework/list/ViewData.h"
#include "framework/objects/ViewFormObject.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using dvtest::demo::kFlat1;

// Fixture whose TearDown removes every estate editor a test leaves open and unregisters the test
// estate editor.
class EstateWindowWiringTest : public DemoProgramTest {
protected:
    void TearDown() override {
        // Editors are gathered as QPointers first and deleted after the scan, so topLevelWidgets
        // is not changed while it is walked. A pointer whose widget is already gone is null, and
        // deleting it does nothing.
        QList<QPointer<QWidget>> editors;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<TEditFormEstate*>(w))
                editors << w;
        qDeleteAll(editors);
        // Unregisters before the base teardown, so the next test's program does not open the test
        // editor.
        TTestEditEstateForm::Unregister();
        DemoProgramTest::TearDown();
    }
};

} // namespace

TEST_F(EstateWindowWiringTest, SavingAnOfferWithItsSearchOnStoresItsMatches) {
    start("IVANOV", "agent1", false);
    // Registered after start, so OpenEditForm below builds the test estate editor for DC_FLAT.
    TTestEditEstateForm::Register();
    TDM* dm = TDM::instance();
    ASSERT_NE(dm, nullptr);
    // Turns on the auto-match switch of kFlat1, then empties AUTO_MATCH_OBJECT. Any match counted
    // after Save therefore comes from this save.
    ASSERT_TRUE(dm->SetAutoMatchSwitch(dm->DBUpdateTransaction, DC_FLAT, kFlat1, true));
    sql("DELETE FROM AUTO_MATCH_OBJECT");
    // A colleague's demand that Кв-1 fits by its price.
    sql(QStringLiteral("UPDATE FLAT SET PRICE_FULL_RUR=5400000 WHERE ID=%1").arg(kFlat1));
    sql("INSERT INTO FLAT_DEMAND (ID, CODE, AGENCY_ID, FILIAL_ID, AGENT_ID, ACTIVE_SALE, ACTIVE_RENT, ACTIVE_NOT, "
        "REGION_ID, CITY_ID, PRICE_FULL_MIN_RUR, PRICE_FULL_MAX_RUR) VALUES (1030009001, 'КвЗ-тест', 1, 11, 103, 1, "
        "0, 0, 54, 5401, 5000000, 6000000)");
    auto* form = dynamic_cast<TTestEditEstateForm*>(
        TFormManager::instance()->OpenEditForm(nullptr, DC_FLAT, kFlat1, false));
    // On failure the recorded message boxes are printed, since an editor that did not open usually
    // leaves one.
    ASSERT_NE(form, nullptr) << takeBoxes().toStdString();
    ASSERT_TRUE(form->MatchCounts());
    // Changes a field before Save, so the save is of an edited record.
    form->edROOM_COUNT->SetText(QStringLiteral("3"));
    ASSERT_TRUE(form->Save()) << takeBoxes().toStdString();
    // Only rows for this flat are counted; more than zero means the save stored its matches.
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
    // No error was written to the program's log during the saves and opens.
    EXPECT_EQ(errorLog(), QString());
}

// IVANOV enters an office for rent in the commercial list: 120 sq. m at 800 a square metre. The
// unit box shows the square metre, so the record holds it, its rent per square metre in roubles
// follows, and the list's filter by that rent finds the office.
TEST_F(EstateWindowWiringTest, ANewOfficeForRentHoldsItsRentUnitAndIsFoundByTheRentPerMetre) {
    start("IVANOV", "agent1");
    auto* list = dynamic_cast<TViewFormObject*>(TFormManager::instance()->ShowView(window->pnMain, DC_COMMERCE, 1, true));
    ASSERT_NE(list, nullptr);
    list->findChild<QAction*>(QStringLiteral("NewItem"))->trigger();
    TfmEditCommerce* form = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = dynamic_cast<TfmEditCommerce*>(w))
            form = e;
    ASSERT_NE(form, nullptr) << takeBoxes().toStdString();
    form->resize(1100, 760);
    // Made the active window so the setFocus calls in typeInto give focus to its widgets.
    QApplication::setActiveWindow(form);
    const qint64 id = form->ObjectId();
    // Replaces the text of the line edit inside the named spin edit. Focus then moves to
    // ckActive_Sale, so the editor sees the field left as a user would leave it.
    auto typeInto = [&form](const char* name, const char* keys) {
        auto* edit = form->Control<TSpinEdit>(QLatin1String(name))->findChild<QLineEdit*>();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(keys));
        form->Control<QWidget>(QStringLiteral("ckActive_Sale"))->setFocus();
    };
    // Checks a node of the named tree parameter through its model, as a click on the node's box
    // would.
    auto tick = [&form](const char* tree, qint64 node) {
        TTreeViewParam* p = dynamic_cast<TDVTreeView*>(form->Binding(QLatin1String(tree)))->Param.get();
        p->Model()->SetCheckState(p->FindNode(node), Qt::Checked);
    };
    form->Control<QCheckBox>(QStringLiteral("ckActive_Rent"))->click();
    tick("tvPurpose_IDS", 2000);
    typeInto("edSquare_House_Min", "120");
    typeInto("edRent_m2_Min", "800");
    tick("tvRent_Period_Id", 1175);
    auto* unit = form->Control<QComboBox>(QStringLiteral("cbRENT_M2_UNIT_ID"));
    EXPECT_EQ(unit->currentText(), QStringLiteral("Квадратный метр"));
    // The full rent follows from the typed values: 120 square metres at 800 each gives 96000.
    EXPECT_EQ(form->Control<TSpinEdit>(QStringLiteral("edRent_Full"))->Value(), 96000);
    ProcessEventsFor(50);
    saveScreenshot(form, QStringLiteral("commerce-editor-new-office-for-rent"));
    form->findChild<QAction*>(QStringLiteral("acSave"))->trigger();
    // The save ends with the success message, so only the end of the collected boxes is compared.
    EXPECT_TRUE(takeBoxes().endsWith(QStringLiteral("Информация: Данные успешно сохранены!")));
    // Read as RENT_M2_MIN/RENT_M2_UNIT_ID/PRICE_M2_UNIT_ID/RENT_M2_RUR. Both unit ids hold the
    // unit box's id, and the rent per square metre in roubles equals the 800 typed.
    EXPECT_EQ(scalar(QStringLiteral("SELECT RENT_M2_MIN || '/' || RENT_M2_UNIT_ID || '/' || PRICE_M2_UNIT_ID || '/' || "
                                    "CAST(RENT_M2_RUR AS INTEGER) FROM COMMERCE WHERE ID=%1")
                         .arg(id)),
              QStringLiteral("800.00/1177/1177/800"));
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Edited: a record that held no unit (written before) shows the square metre and keeps it.
    sql(QStringLiteral("UPDATE COMMERCE SET RENT_M2_UNIT_ID=0, RENT_M2_RUR=0 WHERE ID=%1").arg(id));
    form = dynamic_cast<TfmEditCommerce*>(TFormManager::instance()->OpenEditForm(nullptr, DC_COMMERCE, id, false));
    ASSERT_NE(form, nullptr);
    // An unchanged record opened alone must not count as modified, even though its unit was
    // zeroed.
    EXPECT_FALSE(form->EditData()->GetModified()) << "opening alone changes nothing";
    typeInto("edRent_m2_Min", "750");
    form->findChild<QAction*>(QStringLiteral("acSave"))->trigger();
    // After typing 750 and saving, the unit is stored again and the rent per square metre in
    // roubles follows the new value.
    EXPECT_EQ(scalar(QStringLiteral("SELECT RENT_M2_UNIT_ID || '/' || CAST(RENT_M2_RUR AS INTEGER) FROM COMMERCE "
                                    "WHERE ID=%1")
                         .arg(id)),
              QStringLiteral("1177/750"));
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Drops the boxes of the second save so the final check sees only those of the filter.
    takeBoxes();

    // "Фильтр": a rent per square metre of 700 to 800 a month.
    QPointer<QTimer> filter = whenModalShows<QDialog>([](QDialog* dialog) {
        dialog->findChild<TSpinEdit*>(QStringLiteral("edRENT_M2_RUR1"))->SetValue(700);
        dialog->findChild<TSpinEdit*>(QStringLiteral("edRENT_M2_RUR2"))->SetValue(800);
        dialog->findChild<QPushButton*>(QStringLiteral("btOK"))->click();
    });
    list->findChild<QAction*>(QStringLiteral("FilterButton"))->trigger();
    ProcessEventsFor(50);
    // Deletes the watch timer, or nothing if its QPointer is already null.
    delete filter.data();
    TViewData& data = *list->ViewData();
    // The new office is among the filtered rows, and the demo's commercial offer is not.
    EXPECT_NE(data.FindRecordNode(id), nullptr);
    EXPECT_EQ(data.FindRecordNode(dvtest::demo::kCommerce), nullptr)
        << "the demo's office is for sale only";
    EXPECT_EQ(takeBoxes(), QString());
}
