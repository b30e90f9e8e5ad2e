/*
 * Drives the commerce editor through the window manager the way an agent would: it ticks purpose
 * tree nodes, chooses combo entries and types into fields, then checks which controls are enabled,
 * hidden or modified and what Save writes to COMMERCE. SetUp plugs editing into the core and
 * builds a form manager over a bare window. Each test then calls Open, and every helper assumes a
 * form is open. The helpers find controls by object name through the form and read saved values
 * back with scalar SQL. TearDown deletes the form before the manager and resets the simplified
 * address setting that one test turns on.
 */
#include "EditingFixture.h"

#include "core/data/ProgramSettings.h"
#include "core/ui/FormManager.h"
#include "editing/PlugEditing.h"
#include "editing/RecordEditing.h"
#include "editing/base/EditDataObject.h"
#include "editing/commerce/EditCommerce.h"
#include "editing/details/ComplexObjects.h"
#include "editing/frames/FrameBindings.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/ControlEvents.h"
#include "framework/edit/DVControlKinds.h"
#include "framework/edit/EditWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace edtest;

namespace {

using dvtest::demo::kCommerce;

// IVANOV's commercial offer "К-1" (sale, office purpose 2000, 120.5 sq. m) in a commerce editor
// opened through the window manager, as the list's "Открыть" opens it.
class EditCommerceTest : public EditingTest {
public:
    // Runs after the base set-up, so the manager is built over the fixture's window with editing
    // already plugged into the core.
    void SetUp() override {
        EditingTest::SetUp();
        PlugEditingIntoCore();
        manager = std::make_unique<TFormManager>(&window, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // The form is deleted while the manager that opened it still exists. The QPointer reads
        // null once the form is gone, which makes this delete a no-op.
        delete form.data();
        manager.reset();
        // The setting lives in the shared program settings, so it is switched off here or it would
        // carry into later tests.
        ProgramSettings().SimplifiedAddressMode = false;
        EditingTest::TearDown();
    }
    void Open(qint64 id = kCommerce) {
        // Deleting any earlier form lets a test open the record again after changing rows with
        // SQL, as two tests do.
        delete form.data();
        // The dynamic_cast yields null when the manager opens some other form class, and the
        // assertion then prints the logged errors.
        form = dynamic_cast<TfmEditCommerce*>(manager->OpenEditForm(nullptr, DC_COMMERCE, id, false));
        ASSERT_NE(form, nullptr) << errorLog().toStdString();
        // Showing and activating the form gives its widgets real focus, which the focus checks and
        // the leave-warning test depend on.
        form->show();
        QApplication::setActiveWindow(form);
    }
    template <class T = QWidget> T* W(const char* name) const {
        // A missing control records a failure naming it, but the null is still returned to the
        // caller.
        T* w = form->Control<T>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    TDVControl* B(const char* name) const { return form->Binding(QLatin1String(name)); }
    // Casts the binding to a tree view and hands back its parameter object, whose model holds the
    // check state of each node.
    TTreeViewParam* Tree(const char* name) const { return dynamic_cast<TDVTreeView*>(B(name))->Param.get(); }
    // As the agent ticks or unticks the node: the tree's click rule.
    void Tick(const char* tree, qint64 id, bool on) {
        TTreeViewParam* p = Tree(tree);
        // The check state is set on the model node found by id rather than on a field, so whatever
        // the model does on a changed check runs.
        p->Model()->SetCheckState(p->FindNode(id), on ? Qt::Checked : Qt::Unchecked);
    }
    void Purposes(std::initializer_list<qint64> ids) {
        // Unticks each of the seven purpose nodes first, so afterwards exactly the given ids are
        // ticked; an empty list leaves none ticked.
        for (const qint64 id : {1006, 2000, 2001, 2002, 1008, 1009, 2003})
            Tick("tvPurpose_IDS", id, false);
        for (const qint64 id : ids)
            Tick("tvPurpose_IDS", id, true);
    }
    // As the agent chooses the entry: the combo's change event follows.
    void Choose(const char* combo, qint64 id) {
        // The id is set on the binding before the event fires, so the change handler sees the new
        // entry.
        B(combo)->SetId(id);
        FireControlEvent(W(combo), TControlEventKind::Change);
    }
    QStringList ModifiedFields() const {
        QStringList names;
        // Walks every binding in the edit data, in binding order, and keeps the field names whose
        // modified flag is set.
        for (int i = 0; i < form->EditData()->Count(); ++i)
            if (TDVControl* c = form->EditData()->GetControl(i); c->GetModified())
                names << c->FieldName;
        return names;
    }
    // Typed by the agent (the keys of Latin text and digits; other text as an input method puts it).
    void Type(const char* name, const QString& text) {
        QWidget* w = W(name);
        // A memo gets the text inserted at its cursor without clearing what it holds.
        if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
            memo->setFocus();
            memo->insertPlainText(text);
            return;
        }
        QLineEdit* edit = qobject_cast<QLineEdit*>(w);
        // When the named widget is not a line edit itself, its first line edit child is used, as
        // for the spin and date editors.
        if (!edit)
            edit = w->findChild<QLineEdit*>();
        edit->setFocus();
        // Selecting all first makes the typed text replace the old value.
        edit->selectAll();
        bool latin = true;
        // A text counts as Latin only if every character is below 128, so "6000000" is typed key
        // by key and "Петров" is inserted at once. An empty text counts as Latin and types
        // nothing.
        for (const QChar c : text)
            latin = latin && c.unicode() < 128;
        if (latin)
            QTest::keyClicks(edit, text);
        else
            edit->insert(text);
    }
    QVariant Field(const char* field, qint64 id = kCommerce) {
        // Reads the committed row rather than the form, so a check sees only what Save wrote. The
        // field name is pasted into the SQL text.
        return Scalar(QStringLiteral("SELECT %1 FROM COMMERCE WHERE ID=%2").arg(QLatin1String(field)).arg(id));
    }
    bool Enabled(const char* name) const { return form->Control(QLatin1String(name))->isEnabled(); }
    // isHidden reports the widget's own hidden flag, not whether an ancestor hides it.
    bool Hidden(const char* name) const { return form->Control(QLatin1String(name))->isHidden(); }

    QWidget window;
    std::unique_ptr<TFormManager> manager;
    // Turns null by itself when the form is destroyed, which the deletes in Open and TearDown rely
    // on.
    QPointer<TfmEditCommerce> form;
    // Lives as long as the fixture, so its scope covers SetUp, the test and TearDown.
    TScopedFormFactories scopedFormFactories;
};

} // namespace

// Ticking only 1009 sets GroundOnly. The placing group then closes, the land minimum area stays
// visible in the collapsed group, both per-metre unit combos open, and the house maximum hides.
TEST_F(EditCommerceTest, LandOnlyPurposeSwitchesPlacingAreasAndUnits) {
    Open();
    EXPECT_TRUE(Enabled("gbPlacing"));
    EXPECT_FALSE(Enabled("cbPRICE_M2_UNIT_ID"));
    Purposes({1009});
    EXPECT_TRUE(form->GroundOnly);
    EXPECT_FALSE(Enabled("gbPlacing"));
    EXPECT_TRUE(B("edSQUARE_GROUND_MIN")->AlwaysVisible) << "the land area shows in the collapsed group";
    EXPECT_FALSE(B("edSquare_House_Min")->AlwaysVisible);
    EXPECT_TRUE(Enabled("cbPRICE_M2_UNIT_ID"));
    EXPECT_TRUE(Enabled("cbRENT_M2_UNIT_ID"));
    EXPECT_TRUE(Hidden("edSquare_House_Max"));
    EXPECT_TRUE(Enabled("gbGroundPlacing"));

    // Leaving land-only puts both units on the square metre.
    Choose("cbSQUARE_GROUND_UNIT_ID", 1178);
    Purposes({1009, 2000});
    EXPECT_FALSE(form->GroundOnly);
    EXPECT_EQ(B("cbPRICE_M2_UNIT_ID")->GetId(), refid::SquareMetre);
    EXPECT_EQ(B("cbRENT_M2_UNIT_ID")->GetId(), refid::SquareMetre);
    EXPECT_FALSE(Enabled("cbPRICE_M2_UNIT_ID"));
    EXPECT_TRUE(Enabled("gbPlacing"));

    // The complex purpose without a complex opens the complex group and its button.
    EXPECT_FALSE(Enabled("btAddComplexObject"));
    // Ticking 1008 with no complex opens the complex group and its add button; ticking 2000 alone
    // closes the group again.
    Purposes({1008});
    EXPECT_TRUE(Enabled("gbComplex"));
    EXPECT_TRUE(Enabled("btAddComplexObject"));
    Purposes({2000});
    EXPECT_FALSE(Enabled("gbComplex"));
}

// Equal floors load into the single floor editor and leave both range editors empty. None of the
// three fields is marked modified, and saving writes 3 back to both columns.
TEST_F(EditCommerceTest, SingleFloorStandsForAnEqualRange) {
    Sql(QStringLiteral("UPDATE COMMERCE SET OBJECT_FLOOR_MIN=3, OBJECT_FLOOR_MAX=3 WHERE ID=%1").arg(kCommerce));
    Open();
    EXPECT_EQ(W<TSpinEdit>("edObject_Floor")->Text(), QStringLiteral("3"));
    EXPECT_TRUE(W<TSpinEdit>("edObject_Floor_Min")->Text().isEmpty());
    EXPECT_TRUE(W<TSpinEdit>("edObject_Floor_Max")->Text().isEmpty());
    for (const char* field : {"OBJECT_FLOOR", "OBJECT_FLOOR_MIN", "OBJECT_FLOOR_MAX"})
        EXPECT_FALSE(ModifiedFields().contains(QLatin1String(field))) << field << ": the load changes nothing";
    ASSERT_TRUE(form->Save()) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(Field("OBJECT_FLOOR_MIN").toInt(), 3);
    EXPECT_EQ(Field("OBJECT_FLOOR_MAX").toInt(), 3);

    // A range typed empties the single floor; a single floor typed empties the range.
    Type("edObject_Floor_Max", QStringLiteral("7"));
    EXPECT_TRUE(W<TSpinEdit>("edObject_Floor")->Text().isEmpty());
    Type("edObject_Floor_Min", QStringLiteral("2"));
    Type("edObject_Floor", QStringLiteral("5"));
    EXPECT_TRUE(W<TSpinEdit>("edObject_Floor_Min")->Text().isEmpty());
    EXPECT_TRUE(W<TSpinEdit>("edObject_Floor_Max")->Text().isEmpty());
    ASSERT_TRUE(form->Save()) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(Field("OBJECT_FLOOR_MIN").toInt(), 5);
    EXPECT_EQ(Field("OBJECT_FLOOR_MAX").toInt(), 5);
}

TEST_F(EditCommerceTest, SaveWithoutOfferTypeWritesNothing) {
    Open();
    const QVariant edited = Field("EDIT_DT");
    // Unticking the sale leaves no deal, which ticks the archive. Unticking the archive too leaves
    // no offer type at all.
    W<QCheckBox>("ckActive_Sale")->setChecked(false);
    EXPECT_TRUE(W<QCheckBox>("ckActive_Not")->isChecked()) << "no deal ticks the archive";
    W<QCheckBox>("ckActive_Not")->setChecked(false);
    // Cleared so that only the boxes raised by this save are compared.
    boxes.clear();
    EXPECT_FALSE(form->Save());
    EXPECT_EQ(boxes, QStringList{"Внимание: Необходимо заполнить Тип предложения"});
    // The failed save puts the focus on the sale box and leaves EDIT_DT unchanged, which shows
    // nothing was written.
    EXPECT_EQ(QApplication::focusWidget(), W("ckActive_Sale"));
    EXPECT_EQ(Field("EDIT_DT"), edited);
}

TEST_F(EditCommerceTest, SaveWritesDefaultsAndAsksForTheDealsCurrency) {
    Open();
    // An empty purpose is saved as the default one.
    Purposes({});
    ASSERT_TRUE(form->Save()) << boxes.join(u'\n').toStdString();
    // 1007 is not one of the seven nodes that Purposes unticks, so it comes from the save itself.
    EXPECT_EQ(Field("PURPOSE_IDS").toString(), QStringLiteral("1007"));

    // A unit price for sale needs the price currency.
    W<QCheckBox>("ckOffer_parts")->click();
    Choose("cbPrice_Currency_Id", 0);
    Type("edPrice_m2_Min", QStringLiteral("1000"));
    boxes.clear();
    EXPECT_FALSE(form->Save());
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.join(u'\n').contains(QStringLiteral("Валюта цены"))) << boxes.join(u'\n').toStdString();

    // A rent needs its currency and period.
    Choose("cbPrice_Currency_Id", 1172);
    W<QCheckBox>("ckActive_Rent")->click();
    Choose("cbRent_Currency_Id", 0);
    Tick("tvRent_Period_Id", 1175, false);
    Type("edRent_Full", QStringLiteral("50000"));
    boxes.clear();
    EXPECT_FALSE(form->Save());
    const QString all = boxes.join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("Валюта арендной ставки"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Период аренды"))) << all.toStdString();
}

TEST_F(EditCommerceTest, SaveClearsWhatCannotApply) {
    // The row is seeded so that the dependent fields start open. Clearing the intermediary,
    // unticking the business box and setting status and conditions to 0 must make Save zero the
    // commissions and the business price, null both dates and empty the agreement number.
    Sql(QStringLiteral("UPDATE COMMERCE SET INTERMEDIARY_NAME='Петров', COMMISSION_INT_SALE=100, "
                       "COMMISSION_INT_SALE_PROCENT=1, COMMISSION_INT_RENT=50, COMMISSION_INT_RENT_PROCENT=2, "
                       "WITH_BUSINESS=1, PRICE_WITH_BUSINESS=12000000, STATUS_ID=1744, RENT_UNTIL_DT='2030-01-01', "
                       "INT_CONDITIONS_ID=1459, INT_AGREEMENT_NUM='7', INT_AGREEMENT_WRITE_DT='2024-01-01' "
                       "WHERE ID=%1")
            .arg(kCommerce));
    Open();
    EXPECT_TRUE(Enabled("dtRENT_UNTIL_DT"));
    EXPECT_TRUE(Enabled("edINT_AGREEMENT_NUM"));
    W<QLineEdit>("edIntermediary_Name")->clear();
    W<QCheckBox>("ckWITH_BUSINESS")->click();
    Choose("cbSTATUS_ID", 0);
    Choose("cbINT_CONDITIONS_ID", 0);
    EXPECT_FALSE(Enabled("edINT_AGREEMENT_NUM"));
    ASSERT_TRUE(form->Save()) << boxes.join(u'\n').toStdString();
    for (const char* field : {"COMMISSION_INT_SALE", "COMMISSION_INT_SALE_PROCENT", "COMMISSION_INT_RENT",
                              "COMMISSION_INT_RENT_PROCENT", "PRICE_WITH_BUSINESS"})
        EXPECT_EQ(Field(field).toDouble(), 0.0) << field;
    EXPECT_TRUE(Field("RENT_UNTIL_DT").isNull());
    EXPECT_TRUE(Field("INT_AGREEMENT_WRITE_DT").isNull());
    EXPECT_TRUE(Field("INT_AGREEMENT_NUM").toString().isEmpty());
}

TEST_F(EditCommerceTest, ComplexMembershipAndTheComplexPurposeExcludeEachOther) {
    Open();
    // An offer with the complex purpose cannot join a complex.
    Purposes({1008});
    // With purpose 1008 ticked the click does not stick, and the box stays unticked.
    W<QCheckBox>("ckIn_Complex")->click();
    EXPECT_FALSE(W<QCheckBox>("ckIn_Complex")->isChecked());

    // A cancelled chooser leaves the box unticked and no complex.
    Purposes({2000});
    // The hook rejects the complex chooser when it shows. It is reset straight after the click so
    // it cannot catch a later dialog.
    auto cancel = WhenModalShows<TfmChoiceCommerceComplex>([](TfmChoiceCommerceComplex* d) { d->reject(); });
    W<QCheckBox>("ckIn_Complex")->click();
    cancel.reset();
    EXPECT_FALSE(W<QCheckBox>("ckIn_Complex")->isChecked());
    EXPECT_EQ(form->ComplexId, 0);
    ASSERT_TRUE(form->Save()) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(Field("COMPLEX_ID").toLongLong(), 0);

    // A member of a complex keeps its purposes free of the complex one.
    Sql(QStringLiteral("UPDATE COMMERCE SET PURPOSE_IDS='1008' WHERE ID=1030000105"));
    Sql(QStringLiteral("UPDATE COMMERCE SET COMPLEX_ID=1030000105 WHERE ID=%1").arg(kCommerce));
    Open();
    EXPECT_TRUE(W<QCheckBox>("ckIn_Complex")->isChecked());
    EXPECT_EQ(form->ComplexId, 1030000105);
    // Ticking 1008 on a member still leaves IsComplexPurpose false.
    Tick("tvPurpose_IDS", 1008, true);
    EXPECT_FALSE(form->IsComplexPurpose());
    // Leaving the complex frees the purpose again and is saved.
    W<QCheckBox>("ckIn_Complex")->click();
    EXPECT_TRUE(form->ComplexModified());
    ASSERT_TRUE(form->Save()) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(Field("COMPLEX_ID").toLongLong(), 0);
}

TEST_F(EditCommerceTest, RulesFollowTheStateOfTheForm) {
    Open();
    // Each case applies a change and then checks one control's enabled state.
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* control;
        bool enabled;
    };
    // Cases run in order on one open form and each change persists into later cases. An entry with
    // an empty change checks the state an earlier entry left; for example, "rent only" stays in
    // force for the next two entries.
    const Case cases[] = {
        {"sale", [] {}, "laPrice_m2_Currency", true},
        {"sale: rent closed", [] {}, "laRent_Full_Currency", false},
        {"rent only", [this] { W<QCheckBox>("ckActive_Rent")->click(); W<QCheckBox>("ckActive_Sale")->click(); },
         "laRent_Full_Currency", true},
        {"rent only: price closed", [] {}, "laPrice_m2_Currency", false},
        {"rent only: delay of sale", [] {}, "ckDelay_Sale", false},
        {"archive: facts", [this] { W<QCheckBox>("ckActive_Not")->click(); }, "edFact_Sale", true},
        {"status 1744", [this] { Choose("cbSTATUS_ID", 1744); }, "dtRENT_UNTIL_DT", true},
        {"conditions 1459", [this] { Type("edIntermediary_Name", QStringLiteral("Петров")); Choose("cbINT_CONDITIONS_ID", 1459); },
         "dtINT_AGREEMENT_WRITE_DT", true},
        {"no electricity", [this] { W<QCheckBox>("ckElectro_Not")->click(); }, "edElectro_Power", false},
        {"refrigerator none", [this] { Choose("cbREFRIGERATOR_ID", -1001); }, "edREFRIGERATOR_CAPACITY", false},
        {"cargo lift", [this] { W<QCheckBox>("ckLift_Cargo")->click(); }, "edLift_Cargo_Weight", true},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(Enabled(c.control), c.enabled) << c.name;
    }
    // Parts show the maxima; the rent-until row hides with another status.
    EXPECT_TRUE(Hidden("edPrice_m2_Max"));
    W<QCheckBox>("ckOffer_parts")->click();
    EXPECT_FALSE(Hidden("edPrice_m2_Max"));
    EXPECT_FALSE(Hidden("edSquare_House_Max"));
    Choose("cbSTATUS_ID", 0);
    // LineOf returns the row holding the date, and setting the status to 0 hides that whole row.
    EXPECT_TRUE(LineOf(W("dtRENT_UNTIL_DT"))->isHidden());
}

TEST_F(EditCommerceTest, AgreementDatesWarnOnLeavingForAnotherControl) {
    Open();
    Type("edIntermediary_Name", QStringLiteral("Петров"));
    Choose("cbINT_CONDITIONS_ID", 1459);
    auto* written = W<TDateEdit>("dtINT_AGREEMENT_WRITE_DT");
    auto* finish = W<TDateEdit>("dtINT_AGREEMENT_FINISH_DT");
    // The finish date is one day before the written date. Both are set directly, without typing.
    written->SetDate(QDate(2024, 5, 10));
    finish->SetDate(QDate(2024, 5, 9));
    finish->setFocus();
    boxes.clear();
    // Moving focus between the two dates raises no warning. Leaving to the agreement number raises
    // exactly one, and the focus returns to the written date.
    written->setFocus(); // to the other date: no leaving
    EXPECT_TRUE(boxes.isEmpty());
    W("edINT_AGREEMENT_NUM")->setFocus();
    EXPECT_EQ(boxes,
              QStringList{"Внимание: Срок действия договора не может быть ранее, чем дата заключения договора"});
    EXPECT_EQ(QApplication::focusWidget(), written);
}

TEST_F(EditCommerceTest, ThePriceLinkRemembersTheLastTypedField) {
    Open();
    Type("edPrice_Full", QStringLiteral("6000000"));
    ASSERT_TRUE(form->Save()) << boxes.join(u'\n').toStdString();
    // FULL_PRICE_DEPEND records which price was typed last: 1 after the full price, 0 after the
    // per-metre minimum.
    EXPECT_EQ(Field("FULL_PRICE_DEPEND").toInt(), 1);
    Type("edPrice_m2_Min", QStringLiteral("60000"));
    ASSERT_TRUE(form->Save()) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(Field("FULL_PRICE_DEPEND").toInt(), 0);
    // 120.5 × 60 000 = 7 230 000, which is already a whole number of ten thousands, so rounding
    // leaves it unchanged.
    EXPECT_EQ(Field("PRICE_FULL").toDouble(), 7230000.0) << "120.5 sq. m at 60 000, to ten thousands";
}

TEST_F(EditCommerceTest, MatchRelevanceCountsOnlyBoundRelevantFields) {
    Open();
    EXPECT_FALSE(form->IsMatchRelevantChanged());
    // A technical note is not relevant to matching, but a purpose change is.
    Type("mmTechnical_Note", QStringLiteral("Кран"));
    EXPECT_FALSE(form->IsMatchRelevantChanged());
    Purposes({2001});
    EXPECT_TRUE(form->IsMatchRelevantChanged());

    // The small location frame binds no region, city or street: the save still runs.
    ProgramSettings().SimplifiedAddressMode = true;
    // The form is opened again after the setting changes, so it is rebuilt with the small location
    // frame. TearDown switches the setting back.
    Open();
    EXPECT_EQ(form->FullLocation, nullptr);
    Purposes({2001});
    EXPECT_TRUE(form->IsMatchRelevantChanged());
    ASSERT_TRUE(form->Save()) << boxes.join(u'\n').toStdString() << errorLog().toStdString();
    EXPECT_EQ(Field("PURPOSE_IDS").toString(), QStringLiteral("2001"));
}

TEST_F(EditCommerceTest, NavigatorNamesTheGroupsButTheComplex) {
    Open();
    QStringList top;
    for (int i = 0; i < form->Navigator->topLevelItemCount(); ++i)
        top << form->Navigator->topLevelItem(i)->text(0);
    // Several navigator texts end with a space and are matched exactly.
    EXPECT_TRUE(top.contains(QStringLiteral("Фото, изображения, файлы, ссылки "))) << top.join(u'|').toStdString();
    EXPECT_FALSE(top.contains(QStringLiteral("Имущественный комплекс")));
    EXPECT_EQ(top.value(0), QStringLiteral("Тип предложения"));
    EXPECT_EQ(top.value(1), QStringLiteral("Назначение"));
    // indexOf gives -1 when the group is absent, and the assertion stops the test before
    // topLevelItem would use it.
    const int financial = int(top.indexOf(QStringLiteral("Финансовые условия")));
    ASSERT_GE(financial, 0);
    QStringList children;
    for (int i = 0; i < form->Navigator->topLevelItem(financial)->childCount(); ++i)
        children << form->Navigator->topLevelItem(financial)->child(i)->text(0);
    EXPECT_EQ(children, (QStringList{"Цена ", "Арендная ставка ", "Условия оплаты (сл)", "Комиссия агентства (сл)",
                                     "Результат сделки (сл)"}));
}
