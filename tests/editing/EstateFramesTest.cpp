/*
 * Tests the editing frames of estate offer and demand forms by hosting only the frames a test asks
 * for in a test form, driving their controls as a user would, saving, and reading the columns back
 * through the fixture's own connection. EstateFramesTest builds on EditingTest: SetUp adds the
 * agency city, partner sites, the editing plug-in, the test form's registration and a form
 * manager, and TearDown deletes edit forms still open before the manager goes. Open<...> sets the
 * frames the test form builds before the manager opens it. Message boxes are answered from the
 * queue and recorded, so tests check their wording and count. One plain test checks the price
 * rounding of RecalcPriceValues alone.
 */
#include "EditingFixture.h"
#include "TestFramesForm.h"

#include "core/ui/FormManager.h"
#include "editing/PlugEditing.h"
#include "editing/base/EditingServices.h"
#include "editing/details/ObjectFiles.h"
#include "editing/details/ObjectPhoto.h"
#include "editing/frames/FinancialFrames.h"
#include "editing/frames/FrameBindings.h"
#include "editing/frames/LawFrames.h"
#include "editing/frames/LocationSmallFrame.h"
#include "editing/frames/MediaFrames.h"
#include "editing/frames/ObjectOptions.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/DVControlKinds.h"
#include "framework/edit/EditDataSet.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <algorithm>

using namespace edtest;

namespace {

// Opened with DC_FLAT_DEMAND in the law, note and layout tests; every other demand there is a new
// record with id 0.
constexpr qint64 kFlatDemand1 = 1020000109; // IVANOV's flat demand "КвЗ-1"

class EstateFramesTest : public EditingTest {
protected:
    // The base SetUp opens the database, logs IVANOV in and loads the books first; the city is set
    // before the partner sites are loaded for the agency location.
    void SetUp() override {
        EditingTest::SetUp();
        // The demo agency's city, with the kinds its partner sites take.
        CurrentUser().AgencyCityId = 5401;
        References().LoadPartnerSites(GetAgencyLocationId());
        PlugEditingIntoCore();
        TTestFramesForm::Register();
        manager = std::make_unique<TFormManager>(&window, nullptr, nullptr, nullptr, nullptr);
    }
    // Open edit forms are gathered as QPointer first, so a form deleted along with another one
    // reads as null, and deleting null does nothing. Forms go before the manager is reset, and the
    // settings the tests change are put back before the base teardown clears the user and the log
    // folder.
    void TearDown() override {
        QList<QPointer<QWidget>> editors;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<TEditFormObject*>(w))
                editors << w;
        qDeleteAll(editors);
        manager.reset();
        TTestFramesForm::Unregister();
        ProgramSettings().SimplifiedAddressMode = false;
        ProgramSettings().FilesFolder.clear();
        EditingTest::TearDown();
    }

    // The fold adds each frame type in the order given, all under the group caption "Часть";
    // MakeFrames is set before opening so the form opened next gets these frames. An id of 0 opens
    // a new record, any other id the stored one. A form of another class gives nullptr with a
    // failure and the error log, which callers then stop on.
    template <class... TFrames> TTestFramesForm* Open(DataClass dc, qint64 id) {
        TTestFramesForm::MakeFrames = [](TTestFramesForm& form) { (form.Add<TFrames>(QStringLiteral("Часть")), ...); };
        QWidget* w = id ? manager->OpenEditForm(nullptr, dc, id, false) : manager->OpenNewEditForm(nullptr, dc, 0, 0);
        auto* form = dynamic_cast<TTestFramesForm*>(w);
        EXPECT_NE(form, nullptr) << errorLog().toStdString();
        return form;
    }
    // Reads through the fixture's connection, so only committed data is seen; e.g. Row(DC_FLAT,
    // kFlat1, "FULL_PRICE_DEPEND") runs SELECT FULL_PRICE_DEPEND FROM <table of the class> WHERE
    // ID=<id>. Columns joined with '|' let one comparison cover several fields, and a missing row
    // gives an empty string.
    QString Row(DataClass dc, qint64 id, const QString& columns) {
        return Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID=%3").arg(columns, DataClassToTableName(dc)).arg(id))
            .toString();
    }
    // nullptr when no frame binds the field; tests use this to check that a kind has no such
    // column bound.
    static TDVControl* Binding(TTestFramesForm* form, const QString& field) {
        return form->EstateEditData()->FindByField(field);
    }
    // nullptr both when the field is unbound and when its control is not a tree view.
    static TTreeViewParam* Tree(TTestFramesForm* form, const QString& field) {
        auto* tree = dynamic_cast<TDVTreeView*>(Binding(form, field));
        return tree ? tree->Param.get() : nullptr;
    }
    // The control's line is shown in its group.
    static bool LineShown(QWidget* control) {
        // No panel around the control counts as not shown.
        TPanel* line = LineOf(control);
        return line && !line->isHidden();
    }
    // Chooses the item of the id in a bound combo box as a user does.
    static void Choose(TTestFramesForm* form, QComboBox* box, qint64 id) {
        // The item is found by id through the binding's Ids, not by position, so tests name items
        // as stored; the test stops if the box is unbound or lacks the id. Setting the index fires
        // the box's own change handling, as a user's choice would.
        auto* combo = dynamic_cast<TDVComboBox*>(form->EstateEditData()->FindByControl(box));
        ASSERT_NE(combo, nullptr) << box->objectName().toStdString();
        const int index = combo->Ids.IndexOf(id);
        ASSERT_GE(index, 0) << id;
        box->setCurrentIndex(index);
    }
    // Closed and gone, so that the record can be opened again.
    static void Close(QWidget* form) {
        // Posted deferred deletions run at once, so the form is gone before the test opens the
        // same record again.
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The form is the active window, so that focus moves as a user moves it.
    static void Activate(QWidget* form) {
        // qWait(0) lets the activation events through before the caller moves focus; the hasFocus
        // checks and the focus-leave warning rely on it.
        form->show();
        form->activateWindow();
        QApplication::setActiveWindow(form);
        QTest::qWait(0);
    }

    // Every column the frames bind is in the kind's table: a sale is saved, empty values and all.
    void SaveAsItIs(TTestFramesForm* form) {
        // Ticking sale makes the record a sale; ten No answers let each "not filled, go back?"
        // question go on with the save. The leftover answers and recorded boxes are cleared so the
        // next kind starts clean.
        form->ckSale->setChecked(true);
        answers.assign(10, QMessageBox::No);
        EXPECT_TRUE(form->Save()) << errorLog().toStdString();
        answers.clear();
        boxes.clear();
    }
    // The size is fixed so every kind lays out alike, and all groups are expanded before the lines
    // are measured.
    void CheckFrames(TTestFramesForm* form, const QString& name) {
        form->resize(1200, 800);
        form->show();
        form->ExpandAllGroups(false);
        QCoreApplication::processEvents();
        const QString shots = qEnvironmentVariable("DV_FRAME_SHOTS");
        for (TEditFrame* frame : form->Frames()) {
            SCOPED_TRACE(frame->objectName().toStdString());
            // Only shown panels that are direct children of the frame count as lines.
            QList<TPanel*> lines;
            for (QObject* child : frame->children())
                if (auto* line = qobject_cast<TPanel*>(child); line && !line->isHidden())
                    lines << line;
            // Children come in creation order, which need not be the order on screen, so lines are
            // sorted by their top.
            std::sort(lines.begin(), lines.end(), [](TPanel* a, TPanel* b) { return a->y() < b->y(); });
            // Each line is at least as tall as its layout's minimum, and starts at or below the
            // bottom of the one above: a line at y 40 and 30 high puts the next at y 70 or lower
            // down.
            for (int i = 0; i < lines.size(); ++i) {
                if (lines[i]->layout()) {
                    EXPECT_GE(lines[i]->height(), lines[i]->layout()->minimumSize().height())
                        << i << " " << lines[i]->y();
                }
                if (i > 0) {
                    EXPECT_GE(lines[i]->y(), lines[i - 1]->y() + lines[i - 1]->height()) << i;
                }
            }
            // Pictures are named "<name>-<frame>.png" per frame and "<name>.png" for the whole
            // form.
            if (!shots.isEmpty())
                frame->grab().save(QDir(shots).filePath(name + u'-' + frame->objectName() + QStringLiteral(".png")));
        }
        if (!shots.isEmpty())
            form->grab().save(QDir(shots).filePath(name + QStringLiteral(".png")));
    }

    QWidget window;
    std::unique_ptr<TFormManager> manager;
    TScopedFormFactories scopedFormFactories;
    TScopedEditingServices scopedEditingServices;
};

// --- Financial frames ------------------------------------------------------------------------------

TEST(PriceRecalcTest, TheDrivenPriceIsRoundedToTheStepOfItsCurrencyHalvesToEven) {
    // fullDrives tells which price was typed in: true derives the per-metre price from full, false
    // the full price from per-metre and area.
    struct Case {
        const char* name;
        double area;
        qint64 currency;
        bool fullDrives;
        double full;
        double m2;
        double expectFull;
        double expectM2;
    };
    // Traced: 3000000 / 7 = 428571.43 gives 428571 with no currency and 428570 in currency 1172;
    // 61234 * 50 = 3061700 gives 3060000 in 1172 and 3062000 in 1173; 25 / 2 = 12.5 gives 12, the
    // even neighbour of 12 and 13.
    const Case cases[] = {
        {"per metre from the full price, no currency", 7, 0, true, 3000000, 0, 3000000, 428571},
        {"per metre from the full price, in a currency", 7, 1172, true, 3000000, 0, 3000000, 428570},
        {"full price in roubles", 50, 1172, false, 0, 61234, 3060000, 61234},
        {"full price in another currency", 50, 1173, false, 0, 61234, 3062000, 61234},
        {"a half goes to the even neighbour", 2, 0, true, 25, 0, 25, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPriceRecalc v{c.area, c.currency, c.fullDrives, c.full, c.m2};
        ASSERT_TRUE(RecalcPriceValues(v));
        EXPECT_EQ(v.FullPrice, c.expectFull);
        EXPECT_EQ(v.PriceM2, c.expectM2);
    }
    // With zero area nothing is derived: the call returns false and the full price stays as it
    // was.
    TPriceRecalc none{0, 1172, false, 5000000, 61234};
    EXPECT_FALSE(RecalcPriceValues(none));
    EXPECT_EQ(none.FullPrice, 5000000);
}

// The focus decides which price drives, so the per-metre edit is focused before it is typed in: 50
// * 61234 = 3061700, shown as 3060000, and the save stores FULL_PRICE_DEPEND 0.
TEST_F(EstateFramesTest, TheFlatPriceFollowsTheEditTypedInLastAndTheSaveStoresWhichOne) {
    TTestFramesForm* form = Open<TfrObjectFinancial>(DC_FLAT, kFlat1);
    ASSERT_NE(form, nullptr);
    auto* fin = form->Frame<TfrObjectFinancial>();
    Activate(form);
    form->edSQUARE_HOUSE->SetText(QStringLiteral("50"));
    Choose(form, fin->cbPrice_Currency_Id, 1172);

    fin->edPRICE_M2->setFocus();
    ASSERT_TRUE(fin->edPRICE_M2->hasFocus());
    fin->edPRICE_M2->SetText(QStringLiteral("61234"));
    EXPECT_FALSE(fin->FullPriceDrives);
    EXPECT_EQ(fin->edPrice_Full->Value(), 3060000);
    ASSERT_TRUE(form->Save()) << errorLog().toStdString();
    EXPECT_EQ(Row(DC_FLAT, kFlat1, "FULL_PRICE_DEPEND || '|' || PRICE_FULL || '|' || PRICE_M2"),
              "0|3060000.00|61234.00");

    // Now the full price drives: 3000000 / 50 = 60000 per metre.
    fin->edPrice_Full->setFocus();
    fin->edPrice_Full->SetText(QStringLiteral("3000000"));
    EXPECT_TRUE(fin->FullPriceDrives);
    EXPECT_EQ(fin->edPRICE_M2->Value(), 60000);
    // The area typed in recalculates from the full price now.
    form->edSQUARE_HOUSE->SetText(QStringLiteral("7"));
    // Called after the area changes; 3000000 / 7 gives 428570 in currency 1172, as in the rounding
    // test, and the save stores FULL_PRICE_DEPEND 1.
    fin->RecalcFromArea();
    EXPECT_EQ(fin->edPRICE_M2->Value(), 428570);
    ASSERT_TRUE(form->Save());
    EXPECT_EQ(Row(DC_FLAT, kFlat1, "FULL_PRICE_DEPEND"), "1");
}

// The rows depend on both the deal boxes and the values already held: a filled price keeps its
// line while sale is off, and the line hides only once the value is cleared and the controls are
// refreshed.
TEST_F(EstateFramesTest, TheDealsDecideWhichPriceAndRentRowsAreUsableAndShown) {
    TTestFramesForm* form = Open<TfrObjectFinancial>(DC_FLAT, kFlat1);
    ASSERT_NE(form, nullptr);
    auto* fin = form->Frame<TfrObjectFinancial>();
    form->ExpandAllGroups(false);
    // The demo flat is for sale at a price: unticked, the price stays in sight but cannot change.
    form->ckSale->setChecked(false);
    EXPECT_FALSE(fin->edPrice_Full->isEnabled());
    EXPECT_TRUE(LineShown(fin->edPrice_Full));
    form->EstateEditData()->FindByControl(fin->edPrice_Full)->Clear();
    form->UpdateControls();
    EXPECT_FALSE(LineShown(fin->edPrice_Full));

    // A daily rent has no payment period and no minimum term.
    form->ckRent->setChecked(true);
    EXPECT_TRUE(fin->edRent_Full->isEnabled());
    EXPECT_TRUE(fin->edRENT_TERM->isEnabled());
    // The period tree keeps one checked node: ticking 1265 after 1267 replaces it, and the other
    // rent rows come back.
    Tree(form, "RENT_PERIOD_ID")->SetChecked(true, 1267);
    EXPECT_FALSE(fin->edRENT_PAY_PERIOD->isEnabled());
    EXPECT_FALSE(fin->edRENT_TERM->isEnabled());
    EXPECT_TRUE(fin->edRENT_DEPOSIT->isEnabled());
    Tree(form, "RENT_PERIOD_ID")->SetChecked(true, 1265);
    EXPECT_TRUE(fin->edRENT_TERM->isEnabled());
    // One period at a time.
    EXPECT_EQ(Binding(form, "RENT_PERIOD_ID")->GetValue(), "1265");
}

// A new demand ticked for sale with no price: the Yes answer goes back to fill it, so the save
// fails after one question.
TEST_F(EstateFramesTest, ADemandForSaleAsksForItsPriceAndABoundNeedsTheCurrency) {
    TTestFramesForm* form = Open<TfrDemandFinancial>(DC_FLAT_DEMAND, 0);
    ASSERT_NE(form, nullptr);
    auto* fin = form->Frame<TfrDemandFinancial>();
    form->ckSale->setChecked(true);
    answers = {QMessageBox::Yes};
    EXPECT_FALSE(form->Save());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("Не заполнено поле 'Цена за объект'.\r\n\r\nВернуться и заполнить?"))
        << boxes[0].toStdString();

    boxes.clear();
    // With a maximum price the currency is asked for; it is cleared both in the binding and in the
    // box so neither holds the old choice.
    fin->edPRICE_FULL_MAX->SetText(QStringLiteral("5000000"));
    form->EstateEditData()->SetComboId(fin->cbPrice_Currency_Id, 0);
    fin->cbPrice_Currency_Id->setCurrentIndex(-1);
    EXPECT_FALSE(form->Save());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("Валюта цены")) << boxes[0].toStdString();
}

// --- Options frame ---------------------------------------------------------------------------------

TEST_F(EstateFramesTest, MultilistingAndPartnerSite1663FollowEachOther) {
    // The demo switches the site off; here it takes part.
    for (int i = 0; i < References().Count(); ++i)
        if (TReferenceItem* site = References().Book(i)->Kind == 114 ? References().Book(i)->FindById(1663) : nullptr)
            site->VAL.clear();
    // The books of kind 114 were changed before the form opens, so the site tree is built with
    // site 1663 enabled; the next test, without this, finds it disabled.
    TTestFramesForm* form = Open<TfrObjectOptions>(DC_FLAT, kFlat1);
    ASSERT_NE(form, nullptr);
    auto* opt = form->Frame<TfrObjectOptions>();
    TTreeViewParam* sites = Tree(form, "PUBLISH_PARTNER_IDS");
    ASSERT_NE(sites, nullptr);
    ASSERT_NE(sites->FindNode(1663), nullptr);

    // Ticking multilisting ticks site 1663; off and on again leaves it listed once, not twice.
    opt->ckPublish_MLS->click();
    EXPECT_EQ(Binding(form, "PUBLISH_PARTNER_IDS")->GetValue(), "1663");
    opt->ckPublish_MLS->click();
    opt->ckPublish_MLS->click();
    EXPECT_EQ(Binding(form, "PUBLISH_PARTNER_IDS")->GetValue(), "1663");
    // Another site leaves multilisting on; unticking 1663 through the model turns it off, and the
    // save stores "0|1661".
    sites->SetChecked(true, 1661);
    EXPECT_TRUE(opt->ckPublish_MLS->isChecked());
    sites->Model()->SetCheckState(sites->FindNode(1663), Qt::Unchecked);
    EXPECT_FALSE(opt->ckPublish_MLS->isChecked());
    ASSERT_TRUE(form->Save()) << errorLog().toStdString();
    EXPECT_EQ(Row(DC_FLAT, kFlat1, "PUBLISH_MLS || '|' || PUBLISH_PARTNER_IDS"), "0|1661");
}

// With the demo's books the site is listed but disabled: the model refuses the tick and returns
// false.
TEST_F(EstateFramesTest, ADisabledSiteIsListedButCannotBeTicked) {
    TTestFramesForm* form = Open<TfrObjectOptions>(DC_FLAT, kFlat1);
    ASSERT_NE(form, nullptr);
    TTreeViewParam* sites = Tree(form, "PUBLISH_PARTNER_IDS");
    TTreeViewNode* node = sites->FindNode(1663);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->Disabled);
    EXPECT_FALSE(sites->Model()->SetCheckState(node, Qt::Checked));
    EXPECT_FALSE(sites->IsChecked(1663));
    // Site 1661 takes flats and houses only.
    EXPECT_NE(sites->FindNode(1661), nullptr);
    Close(form);
    // A new garage gets a site list of its own kind: 1661 is absent there, 1662 present.
    TTestFramesForm* garage = Open<TfrObjectOptions>(DC_GARAGE, 0);
    ASSERT_NE(garage, nullptr);
    EXPECT_EQ(Tree(garage, "PUBLISH_PARTNER_IDS")->FindNode(1661), nullptr);
    EXPECT_NE(Tree(garage, "PUBLISH_PARTNER_IDS")->FindNode(1662), nullptr);
}

// The ban locks the four publication controls but keeps the chosen site in the binding; lifting it
// unlocks them again.
TEST_F(EstateFramesTest, ThePublicationBanAndAMissingDealLockThePublication) {
    TTestFramesForm* form = Open<TfrObjectOptions>(DC_FLAT, kFlat1);
    ASSERT_NE(form, nullptr);
    auto* opt = form->Frame<TfrObjectOptions>();
    Binding(form, "PUBLISH_PARTNER_IDS")->SetValue(QStringLiteral("1661"));
    EXPECT_TRUE(opt->ckPublish_MLS->isEnabled());
    opt->ckPUBLISH_NOT->click();
    for (QWidget* w : {static_cast<QWidget*>(opt->ckPublish_MLS), static_cast<QWidget*>(opt->cbPromotion_Id),
                       static_cast<QWidget*>(opt->tvPUBLISH_PARTNER_IDS),
                       static_cast<QWidget*>(opt->tvEXCEL_TEMPLATE_IDS)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(Binding(form, "PUBLISH_PARTNER_IDS")->GetValue(), "1661");
    opt->ckPUBLISH_NOT->click();
    EXPECT_TRUE(opt->ckPublish_MLS->isEnabled());

    // Neither for sale nor for rent: nothing to show the agencies.
    Binding(form, "ACTIVE_SALE")->SetValue(QStringLiteral("0"));
    Binding(form, "ACTIVE_RENT")->SetValue(QStringLiteral("0"));
    form->UpdateControls();
    EXPECT_FALSE(opt->ckPublish_MLS->isEnabled());
}

// Item 0 "Все" stands for all agents and starts unticked, since the demo record does not grant
// access to every one.
TEST_F(EstateFramesTest, AllAgentsTickedShowAllAndAreStoredWithoutIt) {
    TTestFramesForm* form = Open<TfrObjectOptions>(DC_FLAT, kFlat1);
    ASSERT_NE(form, nullptr);
    auto* opt = form->Frame<TfrObjectOptions>();
    TekCheckedComboBox* box = opt->cbACCESS_AGENT_IDS;
    ASSERT_GT(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "Все");
    EXPECT_FALSE(box->GetChecked(0));

    // AccessChanged is called by hand with the changed index after each SetChecked, which ticks
    // every agent below it.
    box->SetChecked(0, true);
    opt->AccessChanged(0);
    for (int i = 1; i < box->count(); ++i)
        EXPECT_TRUE(box->GetChecked(i)) << i;
    EXPECT_EQ(box->CheckedText(), "Все");
    // The field is marked modified so the save writes it; the stored list holds the agents only,
    // no leading "0", one id per agent joined by '|'.
    Binding(form, "ACCESS_AGENT_IDS")->SetModified(true);
    ASSERT_TRUE(form->Save()) << errorLog().toStdString();
    const QString stored = Row(DC_FLAT, kFlat1, "ACCESS_AGENT_IDS");
    EXPECT_FALSE(stored.startsWith("0")) << stored.toStdString();
    EXPECT_EQ(stored.split('|').size(), box->count() - 1);

    // One unticked: "Все" goes; all ticked again: it comes back.
    box->SetChecked(1, false);
    opt->AccessChanged(1);
    EXPECT_FALSE(box->GetChecked(0));
    box->SetChecked(1, true);
    opt->AccessChanged(1);
    EXPECT_TRUE(box->GetChecked(0));
    Close(form);

    // Loaded with every agent, "Все" is ticked at once.
    TTestFramesForm* again = Open<TfrObjectOptions>(DC_FLAT, kFlat1);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->Frame<TfrObjectOptions>()->cbACCESS_AGENT_IDS->GetChecked(0));
}

// Typed letters are dropped: "8a(9x1)" leaves "8(91)".
TEST_F(EstateFramesTest, ThePhoneBoxTakesPhoneCharactersOnlyTypedOrPasted) {
    TTestFramesForm* form = Open<TfrObjectOptions>(DC_FLAT, kFlat1);
    ASSERT_NE(form, nullptr);
    auto* opt = form->Frame<TfrObjectOptions>();
    Activate(form);
    QLineEdit* phone = opt->edAGENT_PHONE;
    phone->setEnabled(true);
    phone->clear();
    phone->setFocus();
    QTest::keyClicks(phone, QStringLiteral("8a(9x1)"));
    EXPECT_EQ(phone->text(), "8(91)");
    phone->clear();
    // Pasted text is filtered the same way: letters and the dot go, while plus, spaces and
    // parentheses stay.
    QApplication::clipboard()->setText(QStringLiteral("+7 (912) abc.45"));
    QTest::keyClick(phone, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(phone->text(), "+7 (912) 45");
}

// --- Law frames -----------------------------------------------------------------------------------

TEST_F(EstateFramesTest, AnAuctionShowsOnlyForItsWaysOfSaleAndItsDateAndTimeMakeOneMoment) {
    // The house is chosen by id; its auction line is hidden until way 1183 is chosen.
    TTestFramesForm* form = Open<TfrObjectLaw>(DC_HOUSE, 1020000110);
    ASSERT_NE(form, nullptr);
    auto* law = form->Frame<TfrObjectLaw>();
    form->ExpandAllGroups(false);
    EXPECT_FALSE(LineShown(law->edAUCTION_INITIAL_PRICE));
    Choose(form, law->cbREALIZATION_WAY_ID, 1183);
    EXPECT_TRUE(LineShown(law->edAUCTION_INITIAL_PRICE));
    EXPECT_TRUE(law->edAUCTION_STEP->isEnabled());
    law->edAUCTION_INITIAL_PRICE->SetText(QStringLiteral("1000000"));
    law->edAUCTION_STEP->SetText(QStringLiteral("5000"));
    Choose(form, law->cbAUCTION_CURRENCY_ID, 1173);
    law->edAUCTION_TYPE->setText(QStringLiteral("Открытый"));
    // Date and time are two controls on one field, AUCTION_DTTM; it is marked modified so the save
    // writes the moment they make together.
    law->dtAUCTION_DTTM->SetDate(QDate(2024, 5, 10));
    law->tmAUCTION_DTTM->SetTime(QTime(14, 30));
    Binding(form, "AUCTION_DTTM")->SetModified(true);
    ASSERT_TRUE(form->Save()) << errorLog().toStdString();
    EXPECT_EQ(Scalar("SELECT AUCTION_DTTM FROM HOUSE WHERE ID=1020000110").toDateTime(),
              QDateTime(QDate(2024, 5, 10), QTime(14, 30)));
    EXPECT_EQ(law->laAUCTION_STEP_Currency->text(), "$");

    // Another way of sale: the auction goes, and its values with it but the currency.
    Choose(form, law->cbREALIZATION_WAY_ID, 2088);
    EXPECT_FALSE(LineShown(law->edAUCTION_INITIAL_PRICE));
    ASSERT_TRUE(form->Save()) << errorLog().toStdString();
    EXPECT_EQ(Row(DC_HOUSE, 1020000110,
                  "COALESCE(AUCTION_INITIAL_PRICE, -1) || '|' || COALESCE(AUCTION_STEP, -1) || '|' || "
                  "COALESCE(AUCTION_TYPE, '') || '|' || COALESCE(CAST(AUCTION_DTTM AS VARCHAR(30)), '-') || '|' || "
                  "AUCTION_CURRENCY_ID"),
              "0.00|0.00||-|1173");
}

// Focus moving between the two dates asks nothing; only when it leaves both is the order checked,
// once, and focus goes back to the write date.
TEST_F(EstateFramesTest, AFinishDateBeforeTheWriteDateWarnsOnceWhenTheFocusLeavesTheDates) {
    TTestFramesForm* form = Open<TfrDemandLaw>(DC_FLAT_DEMAND, kFlatDemand1);
    ASSERT_NE(form, nullptr);
    TAgreementBlock* a = form->Frame<TfrDemandLaw>()->Agreement;
    Activate(form);
    Choose(form, a->cbAgreement_id, 1153);
    a->dtAGREEMENT_WRITE_DT->SetDate(QDate(2024, 5, 10));
    a->dtAgreement_finish_Dt->SetDate(QDate(2024, 5, 9));
    a->dtAGREEMENT_WRITE_DT->setFocus();
    a->dtAgreement_finish_Dt->setFocus();
    a->dtAGREEMENT_WRITE_DT->setFocus();
    EXPECT_TRUE(boxes.isEmpty());
    a->edAgreement_Num->setFocus();
    EXPECT_EQ(boxes, QStringList{"Внимание: Срок действия договора не может быть ранее, чем дата заключения договора"});
    EXPECT_TRUE(a->dtAGREEMENT_WRITE_DT->hasFocus());
    // Equal dates pass.
    a->dtAgreement_finish_Dt->SetDate(QDate(2024, 5, 10));
    a->edAgreement_Num->setFocus();
    EXPECT_EQ(boxes.size(), 1);
}

// Until the flat is a new building, the way of sale line stays hidden and nothing about it is
// asked on saving.
TEST_F(EstateFramesTest, AFlatAsksForItsWayOfSaleOnlyAsANewBuilding) {
    TTestFramesForm* form = Open<TfrObjectLaw>(DC_FLAT, kFlat1);
    ASSERT_NE(form, nullptr);
    auto* law = form->Frame<TfrObjectLaw>();
    form->ExpandAllGroups(false);
    EXPECT_FALSE(LineShown(law->cbREALIZATION_WAY_ID));
    EXPECT_FALSE(law->edPROJECT_DECLARATION_LINK->isEnabled());
    ASSERT_TRUE(form->Save());
    EXPECT_TRUE(boxes.isEmpty());

    // Ticked as a new building, the way of sale shows and is required: Yes goes back to fill it
    // and the save fails.
    form->ckNEW_BUILDING->click();
    EXPECT_TRUE(LineShown(law->cbREALIZATION_WAY_ID));
    EXPECT_TRUE(law->edPROJECT_DECLARATION_LINK->isEnabled());
    answers = {QMessageBox::Yes};
    EXPECT_FALSE(form->Save());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("Не заполнено поле 'Способ реализации'")) << boxes[0].toStdString();
}

// Files are kept under a temporary folder, with the trailing slash the setting takes, removed at
// the end of the test.
TEST_F(EstateFramesTest, AnAgreementWithoutTermLocksItsNumberDatesAndFilesAndTheSaveClearsThemButTheFiles) {
    const QTemporaryDir files;
    ProgramSettings().FilesFolder = files.path() + QStringLiteral("/");
    TTestFramesForm* form = Open<TfrDemandLaw>(DC_FLAT_DEMAND, kFlatDemand1);
    ASSERT_NE(form, nullptr);
    auto* law = form->Frame<TfrDemandLaw>();
    TAgreementBlock* a = law->Agreement;
    // A flat demand has no deal kinds.
    EXPECT_EQ(Binding(form, "DEAL_RENT"), nullptr);
    EXPECT_FALSE(LineShown(law->ckdeal_rent));

    // The file row is inserted and committed through the fixture's connection before the save, so
    // the save sees it.
    Choose(form, a->cbAgreement_id, 1153);
    a->edAgreement_Num->setText(QStringLiteral("Д-17"));
    a->dtAGREEMENT_WRITE_DT->SetDate(QDate(2024, 5, 1));
    a->dtAgreement_finish_Dt->SetDate(QDate(2024, 12, 1));
    Sql(QStringLiteral("INSERT INTO OBJECT_FILE (ID, DATA_CLASS, OBJECT_ID, FILE_TYPE, FILENAME, AGENCY_ID, AGENT_ID) "
                       "VALUES (77, 4, %1, 2, 'dog.pdf', 1, 102)")
            .arg(kFlatDemand1));
    ASSERT_TRUE(form->Save()) << errorLog().toStdString();
    EXPECT_EQ(Row(DC_FLAT_DEMAND, kFlatDemand1, "AGREEMENT_NUM"), "Д-17");

    // With agreement 2076 number, dates and files are locked; the save stores an empty number and
    // null dates, but the file row stays.
    Choose(form, a->cbAgreement_id, 2076);
    for (QWidget* w : {static_cast<QWidget*>(a->edAgreement_Num), static_cast<QWidget*>(a->dtAGREEMENT_WRITE_DT),
                       static_cast<QWidget*>(a->dtAgreement_finish_Dt), static_cast<QWidget*>(a->gdDogFiles)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    ASSERT_TRUE(form->Save()) << errorLog().toStdString();
    EXPECT_EQ(Row(DC_FLAT_DEMAND, kFlatDemand1,
                  "COALESCE(AGREEMENT_NUM, '') || '|' || COALESCE(CAST(AGREEMENT_WRITE_DT AS VARCHAR(12)), '-') || "
                  "'|' || COALESCE(CAST(AGREEMENT_FINISH_DT AS VARCHAR(12)), '-')"),
              "|-|-");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM OBJECT_FILE WHERE ID=77"), 1);
}

// The chooser hands back the one PDF written here, so the add button copies it without a dialog.
TEST_F(EstateFramesTest, CancellingANewDemandRemovesItsAgreementFileCopiesAndFolder) {
    const QTemporaryDir files;
    ProgramSettings().FilesFolder = files.path() + QStringLiteral("/");
    QTemporaryDir source;
    const QString pdf = source.filePath(QStringLiteral("договор.pdf"));
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF");
    }
    SetObjectFileChooser([pdf](QWidget*, const QString&, const QString&) { return QStringList{pdf}; });
    TTestFramesForm* form = Open<TfrDemandLaw>(DC_FLAT_DEMAND, 0);
    ASSERT_NE(form, nullptr);
    TAgreementBlock* a = form->Frame<TfrDemandLaw>()->Agreement;
    Choose(form, a->cbAgreement_id, 1153);
    a->btAddDogFile->click();
    // The copy lies in the record's own folder; cancelling the new demand removes the copy and the
    // folder.
    const QString folder = a->DogFiles->List()->RecordFolder();
    ASSERT_TRUE(QFile::exists(folder + QStringLiteral("/договор.pdf"))) << errorLog().toStdString();
    form->EditData()->Cancel();
    EXPECT_FALSE(QDir(folder).exists());
    SetObjectFileChooser({});
}

// --- Small location frame ---------------------------------------------------------------------------

TEST_F(EstateFramesTest, AGarageInTheSimplifiedModeBindsOnlyItsPlaceAndMapAndAsksForAnEmptyOne) {
    // In the simplified mode the garage frame binds exactly three fields, in this order, and its
    // map list has photo type 3 and at most five pictures.
    ProgramSettings().SimplifiedAddressMode = true;
    TTestFramesForm* form = Open<TfrObjectLocationSmall>(DC_GARAGE, 0);
    ASSERT_NE(form, nullptr);
    auto* place = form->Frame<TfrObjectLocationSmall>();
    QStringList bound;
    for (int i = 0; i < form->EstateEditData()->Count(); ++i)
        if (const TDVControl* c = form->EstateEditData()->GetControl(i);
            place->isAncestorOf(qobject_cast<QWidget*>(c->GetControl())))
            bound << c->FieldName;
    EXPECT_EQ(bound, (QStringList{"DISTRICT_ID", "ADDRESS_NOTE", "MAP_WEBLINK"}));
    EXPECT_EQ(place->MapList()->PhotoType, 3);
    EXPECT_EQ(place->MapList()->MaxCount, 5);
    form->ExpandAllGroups(false);
    // The sea lines are hidden in this mode while the map grid is shown.
    for (QWidget* w : {static_cast<QWidget*>(place->ckFIRST_COAST_LINE), static_cast<QWidget*>(place->edAVAILABLE_SEA),
                       static_cast<QWidget*>(place->edAVAILABLE_CAR_SEA), static_cast<QWidget*>(place->ckSEASCAPE)})
        EXPECT_FALSE(LineShown(w)) << w->objectName().toStdString();
    EXPECT_TRUE(LineShown(place->gdMap));

    // Both are asked about; going on saves without them.
    form->ckSale->setChecked(true);
    answers = {QMessageBox::No, QMessageBox::No};
    ASSERT_TRUE(form->Save()) << errorLog().toStdString();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].contains("'Город (населенный пункт)'")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[1].contains("'Адрес'")) << boxes[1].toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GARAGE WHERE ID=%1").arg(form->ObjectId())), 1);
}

// --- Note frame ------------------------------------------------------------------------------------

TEST_F(EstateFramesTest, TheWebDescriptionCounterHintsTheMinimumForOffersOnly) {
    // For an offer the web counter shows the 50-character minimum, the Excel counter a bare count.
    TTestFramesForm* offer = Open<TfrObjectNote>(DC_FLAT, kFlat1);
    ASSERT_NE(offer, nullptr);
    auto* note = offer->Frame<TfrObjectNote>();
    note->mmNOTE_WEB->setPlainText(QStringLiteral("Тихий двор"));
    EXPECT_EQ(note->laNoteWebLength->text(), "символов: 10 (минимум 50)");
    note->mmNOTE_EXCEL->setPlainText(QStringLiteral("abc"));
    EXPECT_EQ(note->laNoteExcelLength->text(), "символов: 3");
    // A No is queued for the question the changed form may ask on closing; what it recorded is
    // then cleared.
    answers = {QMessageBox::No};
    Close(offer);
    boxes.clear();

    // A demand shows a bare count, hides the Excel note and binds no NOTE_EXCEL.
    TTestFramesForm* demand = Open<TfrObjectNote>(DC_FLAT_DEMAND, kFlatDemand1);
    ASSERT_NE(demand, nullptr);
    auto* dnote = demand->Frame<TfrObjectNote>();
    dnote->mmNOTE_WEB->setPlainText(QStringLiteral("Тихий двор"));
    EXPECT_EQ(dnote->laNoteWebLength->text(), "символов: 10");
    EXPECT_TRUE(dnote->pnNoteExcel->isHidden());
    EXPECT_EQ(Binding(demand, "NOTE_EXCEL"), nullptr);
    // An empty description is asked about for offers only.
    dnote->mmNOTE_WEB->setPlainText(QString());
    ASSERT_TRUE(demand->Save()) << errorLog().toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

// --- Layout -------------------------------------------------------------------------------------------

// Expanded, the lines of every frame follow one another without overlapping and none is lower
// than its content asks; with DV_FRAME_SHOTS set each frame is saved there as a picture.
TEST_F(EstateFramesTest, TheFramesLinesStackWithoutOverlapInEveryKind) {
    // The flat offer and flat demand are stored records; every other kind is opened new, with id
    // 0.
    struct Kind {
        DataClass dc;
        qint64 id;
    };
    // Each offer kind gets the seven offer frames, is checked, saved as it is and closed before
    // the next opens.
    for (const Kind& k :
         {Kind{DC_FLAT, kFlat1}, Kind{DC_COMMERCE, 0}, Kind{DC_HOUSE, 0}, Kind{DC_GARAGE, 0}, Kind{DC_LAND, 0}}) {
        SCOPED_TRACE(int(k.dc));
        TTestFramesForm* form =
            Open<TfrObjectLocationSmall, TfrObjectFinancial, TfrObjectIntermediary, TfrObjectLaw, TfrObjectPhoto,
                 TfrObjectNote, TfrObjectOptions>(k.dc, k.id);
        ASSERT_NE(form, nullptr);
        CheckFrames(form, QStringLiteral("offer%1").arg(k.dc));
        SaveAsItIs(form);
        Close(form);
    }
    // Demands use the demand financial, law and file frames in place of the offer ones, with no
    // location or photo frame.
    for (const Kind& k : {Kind{DC_FLAT_DEMAND, kFlatDemand1}, Kind{DC_COMMERCE_DEMAND, 0}, Kind{DC_HOUSE_DEMAND, 0},
                          Kind{DC_GARAGE_DEMAND, 0}, Kind{DC_LAND_DEMAND, 0}}) {
        SCOPED_TRACE(int(k.dc));
        TTestFramesForm* form = Open<TfrDemandFinancial, TfrObjectIntermediary, TfrDemandLaw, TfrDemandFile,
                                     TfrObjectNote, TfrObjectOptions>(k.dc, k.id);
        ASSERT_NE(form, nullptr);
        CheckFrames(form, QStringLiteral("demand%1").arg(k.dc));
        SaveAsItIs(form);
        Close(form);
    }
}

} // namespace
