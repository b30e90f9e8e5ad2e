/*
 * Drives the commerce demand editor end to end on the demo agency record. Each test opens the form
 * through a form manager and works it the way an agent would, by typing keys, clicking boxes and
 * activating combos. It then checks which controls are enabled, which message boxes the save
 * shows, and what lands in the COMMERCE_DEMAND row. The fixture answers message boxes from its
 * `answers` queue and records their texts in `boxes`. Tests that open several forms close each one
 * and process events before opening the next.
 */
#include "EditingFixture.h"

#include "core/base/IdList.h"

#include "support/Screenshot.h"

#include "core/ui/FormManager.h"
#include "editing/PlugEditing.h"
#include "editing/RecordEditing.h"
#include "editing/base/EditDataObject.h"
#include "editing/base/EditingServices.h"
#include "editing/commerce/EditCommerceDemand.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/DVControlKinds.h"
#include "framework/edit/EditDataSet.h"
#include "framework/edit/EditWidgets.h"
#include "framework/objects/ObjectServices.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTreeView>

using namespace edtest;

namespace {

// Every test here edits this single demo row, so a test's saves change what the next form opened
// on it loads.
constexpr qint64 kCommerceDemand1 = 1020000107; // IVANOV's commerce demand "КЗ-1"

// The window manager with the program's editors on the demo agency; message boxes answered by
// the fixture's queue.
class CommerceDemandEditorTest : public EditingTest {
protected:
    // The upload and transfer-rights services are swapped for lambdas that just return true, so no
    // dialog of theirs can block a test. `EditingTest::SetUp` runs first, because editing must be
    // plugged in before the form manager is built over the hidden `window`.
    void SetUp() override {
        EditingTest::SetUp();
        PlugEditingIntoCore();
        TObjectListServices services = ObjectListServices();
        services.RunUploadChanges = [](QWidget*) { return true; };
        services.RunTransferRights = [](QWidget*) { return true; };
        SetObjectListServices(services);
        manager = std::make_unique<TFormManager>(&window, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // Editors are held through QPointer. An editor already destroyed by deleting an earlier
        // one reads as null, and deleting null does nothing, so each editor is deleted at most
        // once before the manager goes.
        QList<QPointer<QWidget>> editors;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<TEditFormObject*>(w))
                editors << w;
        qDeleteAll(editors);
        manager.reset();
        // The matching test leaves simplified address mode on, so it is switched back here so that
        // later tests are not affected.
        ProgramSettings().SimplifiedAddressMode = false;
        EditingTest::TearDown();
    }

    // Opens the saved record `id` in the commerce demand editor. This uses EXPECT rather than
    // ASSERT because an ASSERT cannot return a value, so each caller asserts on the null itself.
    TfmEditCommerceDemand* Open(qint64 id) {
        auto* form = dynamic_cast<TfmEditCommerceDemand*>(manager->OpenEditForm(nullptr, DC_COMMERCE_DEMAND, id, false));
        EXPECT_NE(form, nullptr) << errorLog().toStdString();
        return form;
    }
    // Opens a blank commerce demand editor, with no record id, through the manager's new-form
    // path.
    TfmEditCommerceDemand* OpenNew() {
        auto* form = dynamic_cast<TfmEditCommerceDemand*>(manager->OpenNewEditForm(nullptr, DC_COMMERCE_DEMAND, 0, 0));
        EXPECT_NE(form, nullptr) << errorLog().toStdString();
        return form;
    }
    // Reads one column of row `id` directly from the database, so a check sees what `Save` wrote
    // rather than what the form shows.
    QVariant Column(qint64 id, const QString& column) {
        return Scalar(QStringLiteral("SELECT %1 FROM COMMERCE_DEMAND WHERE ID=%2").arg(column).arg(id));
    }

    // `window` is declared before `manager`, so the manager, which was given the window as a
    // parent, is destroyed first.
    QWidget window;
    std::unique_ptr<TFormManager> manager;
    TScopedFormFactories scopedFormFactories;
    TScopedObjectListServices scopedObjectListServices;
    TScopedEditingServices scopedEditingServices;
};

} // namespace

// One screenshot is taken with the groups as they open and one after `ExpandAllGroups`. The check
// box test confirms the demo demand loads with buying ticked.
TEST_F(CommerceDemandEditorTest, OpensTheDemoDemandWithItsGroupsAndFrames) {
    TfmEditCommerceDemand* form = Open(kCommerceDemand1);
    ASSERT_NE(form, nullptr);
    form->resize(1100, 800);
    form->show();
    QApplication::processEvents();
    dvtest::saveScreenshot(*form, QStringLiteral("CommerceDemandEditor"));
    form->ExpandAllGroups(false);
    QApplication::processEvents();
    dvtest::saveScreenshot(*form, QStringLiteral("CommerceDemandEditorExpanded"));
    EXPECT_TRUE(form->Control<QCheckBox>("ckActive_Sale")->isChecked());
}

namespace {

// The user's hands on the commerce demand form.
TDVControl* bindingOf(TfmEditCommerceDemand* form, const char* name) {
    // Returns the binding between a control and its data field. A missing binding fails the test
    // under the control's name but still returns null.
    TDVControl* c = form->Binding(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}
// Types the text into an edit as the agent would (an empty text clears it).
void typeInto(TfmEditCommerceDemand* form, const char* name, const QString& text) {
    // The control is focused and its text selected with Ctrl+A and removed with Delete before any
    // keys are sent. That way each key reaches the form's change handlers just as typing would.
    QWidget* w = form->Control(QLatin1String(name));
    ASSERT_NE(w, nullptr) << name;
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete);
    if (!text.isEmpty())
        QTest::keyClicks(w, text);
}
// The box is clicked only when its state differs, so the form's click handler runs only when the
// state really changes.
void tick(TfmEditCommerceDemand* form, const char* name, bool on) {
    auto* box = form->Control<QCheckBox>(QLatin1String(name));
    ASSERT_NE(box, nullptr) << name;
    if (box->isChecked() != on)
        box->click();
}
// A combo's item chosen as the agent chooses it (its change event runs); another control's id set.
void chooseIndex(TfmEditCommerceDemand* form, const char* name, int index) {
    // `setCurrentIndex` does not emit `activated`, which Qt raises only on user choice. The signal
    // is emitted by hand so that the form's handler for an agent's pick runs. Controls that are
    // not combos get the index through their binding.
    if (auto* combo = form->Control<QComboBox>(QLatin1String(name))) {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    } else
        bindingOf(form, name)->SetItemIndex(index);
}
// For a combo with an id list, the id is turned into its position and chosen as an agent would.
// `IndexOf` gives -1 for an id that is not in the list, as the parking check relies on, so
// choosing id 0 leaves the combo showing nothing. Other controls take the id directly.
void choose(TfmEditCommerceDemand* form, const char* name, qint64 id) {
    TDVControl* c = bindingOf(form, name);
    if (form->Control<QComboBox>(QLatin1String(name)) && c->GetIds())
        chooseIndex(form, name, c->GetIds()->IndexOf(id));
    else
        c->SetId(id);
}
// What an emptied control writes: NULL, or 0 for a number or a choice.
bool emptied(const QVariant& value) {
    // A double of 0 counts as empty here, so a column holding 0 and a NULL column both pass.
    return value.isNull() || value.toDouble() == 0;
}
// A missing control fails the test and then reads as disabled.
bool enabled(TfmEditCommerceDemand* form, const char* name) {
    QWidget* w = form->Control(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w && w->isEnabled();
}
// Ticks exactly these purposes in the tree, each as a click of the agent.
void setPurposes(TfmEditCommerceDemand* form, const QList<qint64>& ids) {
    // All node ids are gathered first, and only purposes whose ticked state differs from `ids` are
    // toggled. An empty list therefore unticks every purpose.
    auto* tree = dynamic_cast<TDVTreeView*>(bindingOf(form, "tvPurpose_IDS"));
    ASSERT_NE(tree, nullptr);
    QList<qint64> all;
    tree->Param->Model()->ForEach([&](TTreeViewNode* node) { all << node->Data.Id; });
    for (qint64 id : all)
        if (tree->Param->IsChecked(id) != ids.contains(id))
            tree->Param->SetChecked(ids.contains(id), id);
    // `Modified` is set by hand because `SetChecked` here stands in for a click. The form then
    // treats the purposes as edited.
    tree->Param->Modified = true;
}

} // namespace

TEST_F(CommerceDemandEditorTest, NoPurposeAsksBeforeSavingAndCancelReturnsToThePurposes) {
    TfmEditCommerceDemand* form = Open(kCommerceDemand1);
    ASSERT_NE(form, nullptr);
    form->show();
    // The demo row stores the purposes "2000|2001". Unticking them all triggers the warning that
    // the demand will take no part in matching.
    setPurposes(form, {});
    const QString warning = QStringLiteral("Внимание: Не заполнено поле назначение!\r\nДанная заявка не будет участвовать "
                                           "в процессе поиска совпадений с объектами.");

    // Cancel aborts the save, leaves the row unchanged and puts focus back on the purposes tree so
    // the agent can fill them in.
    answers = {QMessageBox::Cancel};
    EXPECT_FALSE(form->Save());
    EXPECT_TRUE(boxes.contains(warning)) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(form->focusWidget(), form->Control("tvPurpose_IDS"));
    EXPECT_EQ(Column(kCommerceDemand1, "PURPOSE_IDS").toString(), "2000|2001");

    boxes.clear();
    // Ok accepts the warning, and the save then stores an empty purpose list.
    answers = {QMessageBox::Ok};
    EXPECT_TRUE(form->Save()) << errorLog().toStdString();
    EXPECT_TRUE(boxes.contains(warning));
    EXPECT_TRUE(Column(kCommerceDemand1, "PURPOSE_IDS").toString().isEmpty());
}

TEST_F(CommerceDemandEditorTest, PricesAndRentsAskOrRequireWhatTheirDealNeeds) {
    // `box` is compared with the first recorded box only. `saved` is what `Save` returns when
    // every question is answered No.
    struct Case {
        const char* name;
        std::function<void(TfmEditCommerceDemand*)> edit;
        QString box; // the first box of the save, "" none
        bool saved;  // after answering No to a question
    };
    const QString missing = QStringLiteral("Внимание: Необходимо заполнить следующие поля:\r\n");
    // Answering No to the full-price question lets the save go on. The required-field message
    // lists the missing field names after a shared heading and stops the save.
    const Case cases[] = {
        {"buy without prices asks about the full price",
         [](TfmEditCommerceDemand* f) { typeInto(f, "edPrice_Full", ""); },
         QStringLiteral("Внимание!: Не заполнено поле 'Цена За весь объект не дороже'.\r\n\r\nВернуться и заполнить?"),
         true},
        {"a unit price alone makes the price currency required",
         [](TfmEditCommerceDemand* f) {
             // Clearing the full price and typing a unit price requires the price currency.
             // Choosing id 0 empties the currency combo.
             typeInto(f, "edPrice_Full", "");
             typeInto(f, "edPrice_m2", "50000");
             choose(f, "cbPrice_Currency_Id", 0);
         },
         missing + QStringLiteral("Валюта цены"), false},
        {"a rent requires its currency and period",
         [](TfmEditCommerceDemand* f) {
             // Renting is ticked first, because a rent amount needs its currency and period only
             // while renting is on.
             tick(f, "ckActive_Rent", true);
             typeInto(f, "edRent_Full", "90000");
             choose(f, "cbRent_Currency_Id", 0);
             choose(f, "tvRent_Period_id", 0);
         },
         missing + QStringLiteral("Валюта арендной ставки, Период аренды"), false},
        {"a land area requires its unit",
         [](TfmEditCommerceDemand* f) {
             typeInto(f, "edSQUARE_GROUND_MIN", "10");
             choose(f, "cbSQUARE_GROUND_UNIT_ID", 0);
         },
         missing + QStringLiteral("Единица площади"), false},
        {"no land area needs no unit",
         [](TfmEditCommerceDemand* f) {
             // A full price is typed so that the first case's question cannot appear. With the
             // land area cleared, an empty land unit raises nothing.
             typeInto(f, "edPrice_Full", "12000000");
             typeInto(f, "edSQUARE_GROUND_MIN", "");
             choose(f, "cbSQUARE_GROUND_UNIT_ID", 0);
         },
         QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens a fresh form on the same row. A case that saves changes the row the next
        // case loads.
        TfmEditCommerceDemand* form = Open(kCommerceDemand1);
        ASSERT_NE(form, nullptr);
        form->show();
        c.edit(form);
        boxes.clear();
        // The single No answers whichever question the save asks first.
        answers = {QMessageBox::No};
        EXPECT_EQ(form->Save(), c.saved) << errorLog().toStdString();
        EXPECT_EQ(boxes.value(0), c.box) << boxes.join(u'\n').toStdString();
        // Closing, then processing events, lets the close finish before the next case opens the
        // same record.
        form->CloseWithoutAskingLater();
        QApplication::processEvents();
    }
}

TEST_F(CommerceDemandEditorTest, WishedUtilitiesEnableTheirKindsAndClearThemWhenNotWanted) {
    struct Case {
        const char* want;
        const char* kind;
        const char* label;
        const char* kindField;
        qint64 kindId;
    };
    // The three rows run the same checks on water, sewerage and gas. `kindId` is not read by the
    // loops below.
    const Case cases[] = {
        {"cbWATER_WANT_ID", "cbWater_Id", "laWater_Id", "WATER_ID", 0},
        {"cbSEWERAGE_WANT_ID", "cbSewerage_Id", "laSewerage_Id", "SEWERAGE_ID", 0},
        {"cbGAS_WANT_ID", "cbGas_Id", "laGas_Id", "GAS_ID", 0},
    };
    TfmEditCommerceDemand* form = Open(kCommerceDemand1);
    ASSERT_NE(form, nullptr);
    // The wish id this test treats as "wanted". Choosing it enables the matching kind combo and
    // its label.
    const qint64 wanted = 1194;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        auto* kind = form->Control<QComboBox>(QLatin1String(c.kind));
        ASSERT_NE(kind, nullptr);
        choose(form, c.want, wanted);
        EXPECT_TRUE(enabled(form, c.kind));
        EXPECT_TRUE(enabled(form, c.label));
        // The last item of the kind combo is picked, so the saved kind must be non-zero.
        ASSERT_GT(kind->count(), 1);
        chooseIndex(form, c.kind, kind->count() - 1);
    }
    // The reserve box is ticked while water is wanted, and it is stored as 1.
    tick(form, "ckWater_Reserve", true);
    EXPECT_TRUE(enabled(form, "ckWater_Reserve"));
    ASSERT_TRUE(form->Save()) << errorLog().toStdString();
    for (const Case& c : cases)
        EXPECT_NE(Column(kCommerceDemand1, c.kindField).toLongLong(), 0) << c.kindField;
    EXPECT_EQ(Column(kCommerceDemand1, "WATER_RESERVE").toInt(), 1);

    // Any other wish disables the kind (and the reserve well with the water) and empties it.
    auto* want = form->Control<QComboBox>("cbWATER_WANT_ID");
    // The last item of the water wish combo is chosen for all three wishes, so the test assumes
    // the three lists are the same length. The ASSERT makes sure that item is not the wanted id.
    for (const Case& c : cases) {
        chooseIndex(form, c.want, want->count() - 1);
        ASSERT_NE(bindingOf(form, c.want)->GetId(), wanted);
        EXPECT_FALSE(enabled(form, c.kind)) << c.kind;
        EXPECT_FALSE(enabled(form, c.label)) << c.label;
    }
    EXPECT_FALSE(enabled(form, "ckWater_Reserve"));
    // Saving with the kinds disabled empties their columns and stores the reserve as 0.
    ASSERT_TRUE(form->Save()) << errorLog().toStdString();
    for (const Case& c : cases)
        EXPECT_TRUE(emptied(Column(kCommerceDemand1, c.kindField))) << c.kindField;
    EXPECT_EQ(Column(kCommerceDemand1, "WATER_RESERVE").toInt(), 0);
}

TEST_F(CommerceDemandEditorTest, ParkingDeadlineAndExtendedRangesFollowTheirRules) {
    TfmEditCommerceDemand* form = Open(kCommerceDemand1);
    ASSERT_NE(form, nullptr);
    // The parking list never offers "Есть возможность организовать" (1134).
    EXPECT_EQ(bindingOf(form, "cbPARKING_IDS")->GetIds()->IndexOf(1134), -1);
    // The parking list must still offer other items after the excluded one is dropped.
    EXPECT_GT(bindingOf(form, "cbPARKING_IDS")->GetIds()->count(), 1);

    // The date is typed with its dots. Ticking "undefined" disables the date, and the save stores
    // the date as NULL with the flag set to 1.
    typeInto(form, "dtDEAL_DEADLINE_DT", "01.06.2027");
    EXPECT_TRUE(enabled(form, "dtDEAL_DEADLINE_DT"));
    tick(form, "ckDEAL_DEADLINE_UNDEFINED", true);
    EXPECT_FALSE(enabled(form, "dtDEAL_DEADLINE_DT"));

    // The demo's premises range 80..200 opens the extended range; cleared, it closes and empties.
    EXPECT_TRUE(enabled(form, "edSQUARE_HOUSE_EXT_MIN"));
    // The house's extended range is open because the demo has a premises range. The land's stays
    // closed because the demo has no land range.
    EXPECT_TRUE(enabled(form, "laSQUARE_HOUSE_EXT_MAX_unit"));
    EXPECT_FALSE(enabled(form, "edSQUARE_GROUND_EXT_MIN"));
    // Widening the range to 70..250 is stored as it was typed.
    typeInto(form, "edSQUARE_HOUSE_EXT_MIN", "70");
    typeInto(form, "edSQUARE_HOUSE_EXT_MAX", "250");
    ASSERT_TRUE(form->Save()) << errorLog().toStdString();
    EXPECT_EQ(Column(kCommerceDemand1, "SQUARE_HOUSE_EXT_MAX").toDouble(), 250);
    EXPECT_TRUE(Column(kCommerceDemand1, "DEAL_DEADLINE_DT").isNull());
    EXPECT_EQ(Column(kCommerceDemand1, "DEAL_DEADLINE_UNDEFINED").toInt(), 1);

    // Clearing only the minimum keeps the extended range open. Clearing the maximum as well closes
    // it and its label, and the save empties both extended bounds.
    typeInto(form, "edSquare_House_Min", "");
    EXPECT_TRUE(enabled(form, "edSQUARE_HOUSE_EXT_MIN"));
    typeInto(form, "edSquare_House_Max", "");
    EXPECT_FALSE(enabled(form, "edSQUARE_HOUSE_EXT_MIN"));
    EXPECT_FALSE(enabled(form, "laSQUARE_HOUSE_EXT"));
    ASSERT_TRUE(form->Save()) << errorLog().toStdString();
    EXPECT_TRUE(emptied(Column(kCommerceDemand1, "SQUARE_HOUSE_EXT_MIN")));
    EXPECT_TRUE(emptied(Column(kCommerceDemand1, "SQUARE_HOUSE_EXT_MAX")));
}

TEST_F(CommerceDemandEditorTest, NeitherBuyNorRentDisablesTheDealsAndArchivesTheDemand) {
    TfmEditCommerceDemand* form = Open(kCommerceDemand1);
    ASSERT_NE(form, nullptr);
    // The actual-deal fields stay disabled while a deal is ticked.
    EXPECT_FALSE(enabled(form, "edFact_Sale"));
    // Renting is not ticked on the demo, so unticking buying leaves no deal. Every price, rent and
    // commission control then goes disabled.
    tick(form, "ckActive_Sale", false);
    for (const char* name : {"edPrice_Full", "edPrice_m2", "cbPrice_Currency_Id", "edRent_Full", "edRent_m2",
                             "cbRent_Currency_Id", "tvRent_Period_id", "edCommission_Sale", "ckDelay_Sale"})
        EXPECT_FALSE(enabled(form, name)) << name;
    // With no deal, the actual sale, rent and profit fields and their label open up, and the
    // withdraw action turns off.
    for (const char* name : {"edFact_Sale", "edFact_Rent", "edFact_Profit", "laFact"})
        EXPECT_TRUE(enabled(form, name)) << name;
    EXPECT_FALSE(form->findChild<QAction*>("acWithdraw")->isEnabled());

    // The save asks whether to move the demand to the archive, and Yes is the only box shown. The
    // row becomes inactive with buying cleared.
    answers = {QMessageBox::Yes};
    ASSERT_TRUE(form->Save()) << errorLog().toStdString();
    EXPECT_EQ(boxes, QStringList{"Снять заявку?: Переместить заявку в раздел «Архив»?"});
    EXPECT_EQ(Column(kCommerceDemand1, "ACTIVE_NOT").toInt(), 1);
    EXPECT_EQ(Column(kCommerceDemand1, "ACTIVE_SALE").toInt(), 0);
}

TEST_F(CommerceDemandEditorTest, ALandPlotAloneChangesPlacingSizesAndUnits) {
    constexpr qint64 kLand = 1009;
    TfmEditCommerceDemand* form = Open(kCommerceDemand1);
    ASSERT_NE(form, nullptr);
    form->show();
    // The land category combo starts hidden or not visible. Both tests are accepted because
    // `isHidden` only reports an explicit hide.
    EXPECT_TRUE(form->Control("cbGROUND_CATEGORY_IDS")->isHidden() || !form->Control("cbGROUND_CATEGORY_IDS")->isVisible());
    EXPECT_FALSE(enabled(form, "mmGROUND_USE_ALLOW"));
    EXPECT_FALSE(enabled(form, "cbPRICE_M2_UNIT_ID"));

    // Ticking only the land purpose switches the form to land-only. Placing, floor and door
    // controls go disabled, the unit combos and the permitted-use memo open, and the land area
    // becomes the one size that always shows.
    setPurposes(form, {kLand});
    EXPECT_TRUE(form->GroundOnly);
    for (const char* name : {"gbPlacing", "edObject_Floor_Min", "tvOBJECT_FLOOR_LIMIT_ID", "ckPLACING_SEPARATE_DOOR"})
        EXPECT_FALSE(enabled(form, name)) << name;
    EXPECT_TRUE(enabled(form, "cbPRICE_M2_UNIT_ID"));
    EXPECT_TRUE(enabled(form, "cbRENT_M2_UNIT_ID"));
    EXPECT_TRUE(enabled(form, "mmGROUND_USE_ALLOW"));
    EXPECT_TRUE(bindingOf(form, "edSQUARE_GROUND_MIN")->AlwaysVisible);
    EXPECT_FALSE(bindingOf(form, "edSquare_House_Min")->AlwaysVisible);
    EXPECT_FALSE(bindingOf(form, "edHeight_Max")->AlwaysVisible);
    EXPECT_FALSE(bindingOf(form, "edObject_Floor_Min")->AlwaysVisible);

    // The land wishes are saved while a land purpose is ticked...
    const TIdList* categories = bindingOf(form, "cbGROUND_CATEGORY_IDS")->GetIds();
    // The category is set through the binding as the text of the last listed id. The unit is set
    // to 1177, the id the test expects the units to return to later.
    bindingOf(form, "cbGROUND_CATEGORY_IDS")->SetValue(QString::number(categories->GetId(categories->count() - 1)));
    form->Control<QPlainTextEdit>("mmGROUND_USE_ALLOW")->setPlainText(QStringLiteral("склад"));
    choose(form, "cbSQUARE_GROUND_UNIT_ID", 1177);
    // The land-only save keeps the land purpose alone along with the use text and a non-empty
    // category list.
    ASSERT_TRUE(form->Save()) << errorLog().toStdString() << boxes.join(u'\n').toStdString();
    EXPECT_EQ(Column(kCommerceDemand1, "PURPOSE_IDS").toString(), "1009");
    EXPECT_EQ(Column(kCommerceDemand1, "GROUND_USE_ALLOW").toString(), "склад");
    EXPECT_FALSE(Column(kCommerceDemand1, "GROUND_CATEGORY_IDS").toString().isEmpty());

    // ...and leaving the land-only state puts both units back to the square metre.
    chooseIndex(form, "cbPRICE_M2_UNIT_ID", form->Control<QComboBox>("cbPRICE_M2_UNIT_ID")->count() - 1);
    // The price unit is first moved off 1177, so that resetting it can be seen.
    ASSERT_NE(bindingOf(form, "cbPRICE_M2_UNIT_ID")->GetId(), 1177);
    // Switching to purpose 2000 leaves land-only. Both unit combos return to 1177, placing opens
    // again, and the memo closes.
    setPurposes(form, {2000});
    EXPECT_FALSE(form->IsGround);
    EXPECT_EQ(bindingOf(form, "cbPRICE_M2_UNIT_ID")->GetId(), 1177);
    EXPECT_EQ(bindingOf(form, "cbRENT_M2_UNIT_ID")->GetId(), 1177);
    EXPECT_TRUE(enabled(form, "gbPlacing"));
    EXPECT_FALSE(enabled(form, "mmGROUND_USE_ALLOW"));
    // Outside land-only, the save empties the permitted use and the categories and stores the
    // price unit as 1177.
    ASSERT_TRUE(form->Save()) << errorLog().toStdString();
    EXPECT_TRUE(Column(kCommerceDemand1, "GROUND_USE_ALLOW").toString().isEmpty());
    EXPECT_TRUE(Column(kCommerceDemand1, "GROUND_CATEGORY_IDS").toString().isEmpty());
    EXPECT_EQ(Column(kCommerceDemand1, "PRICE_M2_UNIT_ID").toInt(), 1177);
}

TEST_F(CommerceDemandEditorTest, TheIntermediaryBlockChecksItsDatesAndClearsWithoutAName) {
    TfmEditCommerceDemand* form = Open(kCommerceDemand1);
    ASSERT_NE(form, nullptr);
    form->show();
    // The window is made active because focus changes, and the focus-out check they trigger, are
    // delivered only within the active window.
    QApplication::setActiveWindow(form);
    EXPECT_FALSE(enabled(form, "cbINT_CONDITIONS_ID"));
    // A name opens the conditions combo and the sale commission. The rent commission stays shut
    // because renting is not ticked, and the agreement date waits for a condition.
    typeInto(form, "edIntermediary_Name", "Partner");
    EXPECT_TRUE(enabled(form, "cbINT_CONDITIONS_ID"));
    EXPECT_TRUE(enabled(form, "edCommission_Int_Sale"));
    EXPECT_FALSE(enabled(form, "edCommission_Int_Rent"));
    EXPECT_FALSE(enabled(form, "dtINT_AGREEMENT_WRITE_DT"));
    // Choosing condition 1459 opens the agreement date and the files grid.
    choose(form, "cbINT_CONDITIONS_ID", 1459);
    EXPECT_TRUE(enabled(form, "dtINT_AGREEMENT_WRITE_DT"));
    EXPECT_TRUE(enabled(form, "gdIntDogFiles"));

    // An end before the signing warns when the date is left for another control.
    typeInto(form, "dtINT_AGREEMENT_WRITE_DT", "10052027");
    // The dates are typed as digits only, giving a finish on the first of a month before a signing
    // on the tenth. The warning comes when focus moves to the agreement number.
    typeInto(form, "dtINT_AGREEMENT_FINISH_DT", "01052027");
    // Earlier boxes are cleared so the comparison sees only the date warning.
    boxes.clear();
    form->Control("edINT_AGREEMENT_NUM")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(boxes, QStringList{"Внимание: Срок действия договора не может быть ранее, чем дата заключения договора"});

    // The intermediary's commissions go with his name; a budget of no price goes too.
    typeInto(form, "edCommission_Int_Sale", "100000");
    // A recommended price is typed so that clearing the full price later can be seen to empty it.
    typeInto(form, "edPrice_Full_Recomend", "11000000");
    ASSERT_TRUE(form->Save()) << errorLog().toStdString() << boxes.join(u'\n').toStdString();
    EXPECT_EQ(Column(kCommerceDemand1, "COMMISSION_INT_SALE").toDouble(), 100000);
    EXPECT_EQ(Column(kCommerceDemand1, "INTERMEDIARY_NAME").toString(), "Partner");
    // A typed name stores no intermediary id, which reads back as 0.
    EXPECT_EQ(Column(kCommerceDemand1, "INTERMEDIARY_ID").toLongLong(), 0);
    // With the name cleared, the save empties all four intermediary commission fields. With the
    // full price cleared as well, it stores the recommended price as 0 rather than NULL, as the
    // last two checks show.
    typeInto(form, "edIntermediary_Name", "");
    typeInto(form, "edPrice_Full", "");
    // No answers the full-price question that the cleared price raises.
    answers = {QMessageBox::No}; // the full price may stay empty
    ASSERT_TRUE(form->Save()) << errorLog().toStdString() << boxes.join(u'\n').toStdString();
    for (const char* field : {"COMMISSION_INT_SALE", "COMMISSION_INT_SALE_PROCENT", "COMMISSION_INT_RENT",
                              "COMMISSION_INT_RENT_PROCENT", "PRICE_FULL_RECOMEND"})
        EXPECT_TRUE(emptied(Column(kCommerceDemand1, field))) << field;
    EXPECT_EQ(Column(kCommerceDemand1, "PRICE_FULL_RECOMEND").toDouble(), 0);
    EXPECT_FALSE(Column(kCommerceDemand1, "PRICE_FULL_RECOMEND").isNull());
}

TEST_F(CommerceDemandEditorTest, MatchingRelevantFieldsAreThePartsOfTheMatch) {
    struct Case {
        const char* name;
        std::function<void(TfmEditCommerceDemand*)> edit;
        bool relevant;
    };
    // Price, rent, purposes and state count toward matching, and planned use and height do not.
    const Case cases[] = {
        {"nothing", [](TfmEditCommerceDemand*) {}, false},
        {"the price per unit", [](TfmEditCommerceDemand* f) { typeInto(f, "edPrice_m2", "1000"); }, true},
        {"the rent",
         [](TfmEditCommerceDemand* f) {
             tick(f, "ckActive_Rent", true);
             // The rent tick's own change is unmarked so that only the rent amount decides the
             // result.
             f->EditData()->FindByField("ACTIVE_RENT")->SetModified(false);
             typeInto(f, "edRent_Full", "1000");
         },
         true},
        {"the purposes", [](TfmEditCommerceDemand* f) { setPurposes(f, {2000}); }, true},
        {"the state", [](TfmEditCommerceDemand* f) { chooseIndex(f, "cbState_Id", 3); }, true},
        {"the planned use",
         [](TfmEditCommerceDemand* f) { f->Control<QPlainTextEdit>("mmUSE_PLAN")->setPlainText("office"); }, false},
        {"the height", [](TfmEditCommerceDemand* f) { typeInto(f, "edHeight_Min", "3"); }, false},
    };
    // Each case runs once in full address mode and once in simplified mode, where the form has no
    // full location frame.
    for (const bool simplified : {false, true}) {
        ProgramSettings().SimplifiedAddressMode = simplified;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (simplified ? " (simplified address)" : ""));
            TfmEditCommerceDemand* form = Open(kCommerceDemand1);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->FullLocation() == nullptr, simplified);
            c.edit(form);
            EXPECT_EQ(form->IsMatchRelevantChanged(), c.relevant);
            // Each case's form is closed without saving, so every case starts from the same stored
            // row.
            form->CloseWithoutAskingLater();
            QApplication::processEvents();
        }
    }
    // The small location frame binds no region, city or street: the demand saves all the same.
    TfmEditCommerceDemand* form = Open(kCommerceDemand1);
    ASSERT_NE(form, nullptr);
    typeInto(form, "edPrice_m2", "1000");
    // The save must succeed even though the location frame binds no region, city or street.
    EXPECT_TRUE(form->Save()) << errorLog().toStdString() << boxes.join(u'\n').toStdString();
    EXPECT_EQ(Column(kCommerceDemand1, "PRICE_M2").toDouble(), 1000);
}
