/*
 * Tests that declarative row tables build and register filter controls, that values travel between
 * those controls and a condition list, and that forms keep in step with the windows that host
 * them. FixedFill procedures feed the choice controls from static entries, and TestFilterDialog
 * logs each hook so a test can check the order in which show, apply and clear call them. The
 * in-view tests go through TestInViewFilter, which picks a form class by sub-class, to check form
 * reuse, replacement, height toggling and apply notices. BoxRecorder answers message boxes with
 * OK, so a failed validation does not wait for a user.
 */
#include "FilterFixture.h"

#include "framework/choice/CheckedComboBox.h"
#include "framework/choice/DualListParam.h"
#include "framework/choice/MultiSelect.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/ControlEvents.h"
#include "framework/edit/EditWidgets.h"
#include "framework/filterform/FilterExtensions.h"
#include "framework/filterform/FilterForm.h"
#include "framework/filterform/FilterItemTable.h"
#include "platform/Exceptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace filtertest;

namespace {

// Each fill is a function-local static, so its recorded parent, mode and call count build up
// across every test that uses it, and the lambdas that proc() returns capture a pointer that
// outlives any dialog.
FixedFill& districts() {
    static FixedFill f{{{"-", 0}, {"Центр", 1}, {"Север", 3}}};
    return f;
}
FixedFill& walls() {
    static FixedFill f{{{"-", 0}, {"Кирпич", 5}, {"Панель", 7}}};
    return f;
}
// The radio group takes its button captions from this fill: the test expects the second button to
// read "Аренда", and checking it gives DEAL_ID=20.
FixedFill& kinds() {
    static FixedFill f{{{"Продажа", 10}, {"Аренда", 20}}};
    return f;
}
// Shared by the tree and the dual list, so both offer ids 11, 12 and 13.
FixedFill& materials() {
    static FixedFill f{{{"Дерево", 11}, {"Камень", 12}, {"Бетон", 13}}};
    return f;
}

using K = TFilterControlKind;

// One control of every kind the table makes.
std::vector<TFilterItemRow> everyKind() {
    // Eleven rows, one for each control kind, so a dialog built from them registers eleven items.
    // Rows with a Name2 produce a "from|to" value, as in PRICE=100|2500.5. The check box's Tag 2
    // becomes its value when checked (PHOTO=2), while the untagged box in quickRows gives PHOTO=1.
    return {
        {.Control = K::SpinEdit, .Name = "spPriceFrom", .Caption = "Цена", .Field = "PRICE", .Kind = 5,
         .Name2 = "spPriceTo", .Prompt = "от", .Prompt2 = "до"},
        {.Control = K::Edit, .Name = "edName", .Caption = "Название", .Field = "NAME"},
        {.Control = K::Memo, .Name = "mmNote", .Caption = "Примечание", .Field = "NOTE"},
        {.Control = K::CheckBox, .Name = "cbPhoto", .Caption = "С фото", .Field = "PHOTO", .Tag = 2},
        {.Control = K::ComboBox, .Name = "cbDistrict", .Caption = "Район", .Field = "DISTRICT_ID",
         .Fill = districts().proc()},
        {.Control = K::CheckedComboBox, .Name = "ccWall", .Caption = "Стены", .Field = "WALL_ID", .Kind = 6,
         .Fill = walls().proc()},
        {.Control = K::RadioGroup, .Name = "rgKind", .Caption = "Сделка", .Field = "DEAL_ID",
         .Fill = kinds().proc(), .Items = {"1", "2"}},
        {.Control = K::DateEdit, .Name = "deFrom", .Caption = "Дата", .Field = "REG_DATE", .Kind = 5,
         .Name2 = "deTo"},
        {.Control = K::CheckTree, .Name = "tvMaterial", .Caption = "Материал", .Field = "MATERIAL_ID", .Kind = 6,
         .Fill = materials().proc()},
        {.Control = K::DualList, .Name = "dlStreet", .Caption = "Улицы", .Field = "STREET_ID", .Kind = 6,
         .Fill = materials().proc()},
        {.Control = K::MultiSelect, .Name = "edRegion", .Caption = "Районы", .Field = "REGION_ID", .Kind = 6,
         .Fill = districts().proc(), .Tag = 0},
    };
}

// The dialog of a test list kind; its hooks say when they run.
class TestFilterDialog : public TFilterForm {
public:
    // The rows are kept until RegisterItems builds them, which the test shows running only on the
    // first show. Passing 1 as the sub-class gives SubClass 1.
    TestFilterDialog(TFilterValueList* values, std::vector<TFilterItemRow> rows)
        : TFilterForm(nullptr, values, 3, 1, 1), m_rows(std::move(rows)) {}

    // Hook names in call order. Tests clear it before each step whose hooks they check.
    QStringList log;

protected:
    // Controls go into the scroll content and are registered into Items under this form's
    // SubClass.
    void RegisterItems() override {
        log << "RegisterItems";
        BuildFilterItems(Items(), ScrollContent(), m_rows, SubClass);
    }
    void AfterFill() override { log << "AfterFill"; }
    void AfterValidate() override { log << "AfterValidate"; }
    void BeforeLoad() override { log << "BeforeLoad"; }
    void AfterLoad() override { log << "AfterLoad"; }
    void AfterApply() override { log << "AfterApply"; }
    void AfterClear() override { log << "AfterClear"; }

private:
    std::vector<TFilterItemRow> m_rows;
};

// Rows shared by QuickFilterDialog and TestInViewForm: a price range and one untagged check box.
std::vector<TFilterItemRow> quickRows() {
    return {
        {.Control = K::SpinEdit, .Name = "spPriceFrom", .Caption = "Цена", .Field = "PRICE", .Kind = 5,
         .Name2 = "spPriceTo", .Prompt = "от", .Prompt2 = "до"},
        {.Control = K::CheckBox, .Name = "cbPhoto", .Caption = "С фото", .Field = "PHOTO"},
    };
}

// A dialog as a list window makes it.
class QuickFilterDialog : public TFilterForm {
public:
    using TFilterForm::TFilterForm;

protected:
    // Builds a fresh row list on each call. The form itself calls RegisterItems only once.
    void RegisterItems() override { BuildFilterItems(Items(), ScrollContent(), quickRows(), SubClass); }
};

// An in-view form of the test list kind.
class TestInViewForm : public TInViewFilterForm {
public:
    using TInViewFilterForm::TInViewFilterForm;

    // Unscaled extended height. The test expects the panel to measure ScaleValue(250) when
    // extended and ScaleValue(121) otherwise.
    int ExtendedHeight() const override { return 250; }
    // Created before any RegisterItems call. SetToggleCaption writes to it, so the test can read
    // "Базовый" while extended and "Подробный" once back.
    QLabel* laToogleExtendedState = new QLabel(QStringLiteral("Подробный"), this);
    // Counts RegisterItems calls. Reuse of the form for the same list kind must leave it at 1.
    int registered = 0;

protected:
    // Builds into a child widget of its own named pnItems instead of a scroll box, and the lookups
    // by name still find the controls there.
    void RegisterItems() override {
        ++registered;
        auto* content = new QWidget(this);
        content->setObjectName("pnItems");
        BuildFilterItems(Items(), content, quickRows(), SubClass);
    }
    void SetToggleCaption(const QString& text) override { laToogleExtendedState->setText(text); }
};

// Sub-classes 1 and 2 have an in-view form, 3 has none.
class TestInViewFilter : public TInViewFilter {
protected:
    // A null class makes Show return false and drop any form already shown, as the sub-class 3
    // case checks.
    TInViewFilterFormClass GetFormClass(quint8, quint8 subClass) override {
        return subClass <= 2 ? &CreateInViewFilterForm<TestInViewForm> : nullptr;
    }
};

// Finds a descendant by type and object name. A miss is reported under that name as a non-fatal
// failure.
template <typename T> T* child(QWidget* parent, const char* name) {
    T* found = parent->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Only three of the seven rows carry a Field. SameLine rows without one just build their boxes for
// the extension to read.
TEST(FilterItemTableTest, BuildsNamedControlsAndRegistersTheRowsWithAFieldInOrder) {
    QWidget panel;
    TFilterValueList values;
    TFilterEditList list(&panel, &values, 0);
    std::vector<TFilterItemRow> rows{
        {.Control = K::CheckBox, .Name = "cbRoom1", .Caption = "1", .Field = "ROOM_COUNT", .Kind = 7,
         .Extension =
             [](const TFilterBuildContext& c) {
                 // The first row's extension looks up boxes built by later rows by name, so it can
                 // only run once every row's controls exist.
                 std::array<QCheckBox*, 5> boxes{};
                 for (int i = 0; i < 5; ++i)
                     boxes[size_t(i)] = c.Get<QCheckBox>(QStringLiteral("cbRoom%1").arg(i + 1));
                 return std::make_unique<TRoomCountExtention>(boxes);
             }},
        {.Control = K::CheckBox, .Name = "cbRoom2", .Caption = "2", .SameLine = true},
        {.Control = K::CheckBox, .Name = "cbRoom3", .Caption = "3", .SameLine = true},
        {.Control = K::CheckBox, .Name = "cbRoom4", .Caption = "4", .SameLine = true},
        {.Control = K::CheckBox, .Name = "cbRoom5", .Caption = "5 и более", .SameLine = true},
        {.Control = K::SpinEdit, .Name = "spFloorFrom", .Caption = "Этаж", .Field = "OBJECT_FLOOR", .Kind = 5,
         .Name2 = "spFloorTo", .Prompt = "от", .Prompt2 = "до"},
        {.Control = K::ComboBox, .Name = "cbOwn", .Caption = "Свои", .Field = "OWN", .Exclude = true,
         .Items = {"да", "нет"}},
    };
    // Builds and registers in one call, under sub-class 11.
    BuildFilterItems(list, &panel, rows, 11);

    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetItem(0)->FieldName, "ROOM_COUNT");
    EXPECT_EQ(list.GetItem(0)->Control1, child<QCheckBox>(&panel, "cbRoom1"));
    EXPECT_NE(list.GetItem(0)->Extension, nullptr);
    EXPECT_EQ(list.GetItem(1)->FieldName, "OBJECT_FLOOR");
    EXPECT_EQ(list.GetItem(1)->Control2, child<TSpinEdit>(&panel, "spFloorTo"));
    EXPECT_EQ(list.GetItem(1)->Prompt1, "от");
    EXPECT_EQ(list.GetItem(1)->Caption, "Этаж");
    EXPECT_EQ(list.GetItem(2)->FieldName, "OWN");
    EXPECT_TRUE(list.GetItem(2)->Exclude);
    EXPECT_EQ(child<QCheckBox>(&panel, "cbRoom5")->text(), "5 и более");

    // The boxes that only the extension reads make one condition with it.
    child<QCheckBox>(&panel, "cbRoom2")->setChecked(true);
    // With boxes 2 and 5 checked, the extension makes "ROOM_COUNT=2|5". Index 1 of cbOwn gives
    // "нет", and the row's Exclude flag is carried into its condition.
    child<QCheckBox>(&panel, "cbRoom5")->setChecked(true);
    child<QComboBox>(&panel, "cbOwn")->setCurrentIndex(1);
    ASSERT_TRUE(list.Apply());
    EXPECT_EQ(conditions(values), (QStringList{"ROOM_COUNT=2|5", "OWN=нет"}));
    EXPECT_TRUE(values.GetItem(1)->Exclude);

    // A row whose control is missing is a fault of the table, told at once.
    TFilterEditList other(&panel, &values, 0);
    // edMissing was never built on the panel, so registering against it throws EInvalidArgument
    // instead of leaving a row without a control.
    std::vector<TFilterItemRow> wrong{{.Control = K::Edit, .Name = "edMissing", .Field = "X"}};
    EXPECT_THROW(RegisterFilterItems(other, &panel, wrong), EInvalidArgument);
}

// On the first show the hooks run in the order RegisterItems, AfterFill, BeforeLoad, AfterLoad.
// The same dialog must also report ScrollBox, help context 206 and modality.
TEST(FilterFormTest, EveryKindOfControlRoundTripsWithoutFiringTheFormsHandlers) {
    BoxRecorder recorder;
    TFilterValueList values;
    TestFilterDialog dialog(&values, everyKind());
    dialog.show();
    EXPECT_EQ(dialog.log, (QStringList{"RegisterItems", "AfterFill", "BeforeLoad", "AfterLoad"}));
    QWidget* box = dialog.ScrollBox;
    EXPECT_EQ(box->objectName(), "ScrollBox");
    EXPECT_EQ(dialog.property("helpContext").toInt(), 206);
    EXPECT_TRUE(dialog.isModal());
    TFilterEditList& items = dialog.Items();
    ASSERT_EQ(items.Count(), 11);

    child<TSpinEdit>(box, "spPriceFrom")->SetValue(100);
    // Text with a decimal comma comes out with a point in the condition, as in 2500.5.
    child<TSpinEdit>(box, "spPriceTo")->SetText("2500,5");
    child<QLineEdit>(box, "edName")->setText("Дом");
    child<QPlainTextEdit>(box, "mmNote")->setPlainText("у реки");
    child<QCheckBox>(box, "cbPhoto")->setChecked(true);
    // Index 2 is the "Север" entry with id 3, so DISTRICT_ID=3.
    child<QComboBox>(box, "cbDistrict")->setCurrentIndex(2);
    // The expected list below has WALL_ID=7 for this check.
    child<TekCheckedComboBox>(box, "ccWall")->SetChecked(1, true);
    child<QRadioButton>(box, "rgKind_2")->setChecked(true);
    // Only the lower date is set, so the condition reads "01.03.2024|" with an empty upper part.
    child<TDateEdit>(box, "deFrom")->SetDate({2024, 3, 1});
    // Control1 of the item is the TTreeViewParam wrapper, not the QTreeView the item is found by.
    static_cast<TTreeViewParam*>(items.ItemByControl(child<QTreeView>(box, "tvMaterial"))->Control1)
        ->SetChecked(true, 13);
    static_cast<TDualListParam*>(items.GetItem(9)->Control1)->Select(12);
    // The ids keep the given order, so REGION_ID=3|1, and the edit shows "Выбрано (2)".
    static_cast<TDialogMultiSelectParam*>(items.GetItem(10)->Control1)->SetValue("3|1");
    EXPECT_EQ(child<QRadioButton>(box, "rgKind_2")->text(), "Аренда");

    dialog.log.clear();
    // A successful apply runs AfterValidate, then AfterApply.
    ASSERT_TRUE(dialog.Apply());
    EXPECT_EQ(dialog.log, (QStringList{"AfterValidate", "AfterApply"}));
    const QStringList expected{"PRICE=100|2500.5", "NAME=Дом",         "NOTE=у реки",      "PHOTO=2",
                               "DISTRICT_ID=3",    "WALL_ID=7",        "DEAL_ID=20",       "REG_DATE=01.03.2024|",
                               "MATERIAL_ID=13",   "STREET_ID=12",     "REGION_ID=3|1"};
    EXPECT_EQ(conditions(values), expected);

    dialog.log.clear();
    // Clear empties every control and calls AfterClear alone. The conditions stay as they were.
    items.Clear();
    EXPECT_EQ(dialog.log, QStringList{"AfterClear"});
    for (int i = 0; i < items.Count(); ++i)
        EXPECT_TRUE(items.GetItem(i)->IsEmpty()) << items.GetItem(i)->FieldName.toStdString();
    // Clearing the controls does not touch the conditions.
    EXPECT_EQ(conditions(values), expected);

    // The window's reactions to its controls, each naming what fired it.
    QStringList fired;
    // Every child's signals and handlers are hooked so that LoadValues can be shown to fire none
    // of them.
    for (QWidget* w : box->findChildren<QWidget*>()) {
        if (qobject_cast<TSpinEdit*>(w->parentWidget()))
            continue; // the spin edit's own line edit
        // The inner lambda takes any arguments, so one recorder fits every signal and handler it
        // is connected to.
        const auto note = [&fired, w](const char* what) {
            return [&fired, w, what](auto&&...) { fired << QLatin1String(what) + u' ' + w->objectName(); };
        };
        SetControlHandler(w, TControlEventKind::Change, note("change"));
        SetControlHandler(w, TControlEventKind::Click, note("click"));
        if (auto* e = qobject_cast<QLineEdit*>(w))
            QObject::connect(e, &QLineEdit::textChanged, note("text"));
        if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            QObject::connect(m, &QPlainTextEdit::textChanged, note("text"));
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            QObject::connect(b, &QAbstractButton::toggled, note("toggled"));
        if (auto* c = qobject_cast<QComboBox*>(w))
            QObject::connect(c, &QComboBox::currentIndexChanged, note("index"));
        if (auto* sp = qobject_cast<TSpinEdit*>(w))
            QObject::connect(sp, &TSpinEdit::changed, note("spin"));
    }
    // The tree, dual list and multi-select report through their own callbacks, not through widget
    // signals.
    static_cast<TTreeViewParam*>(items.GetItem(8)->Control1)->PreviousOnChecked = [&fired](auto*) {
        fired << "tree";
    };
    static_cast<TDualListParam*>(items.GetItem(9)->Control1)->OnChange = [&fired](auto*) { fired << "dual"; };
    static_cast<TDialogMultiSelectParam*>(items.GetItem(10)->Control1)->OnChange = [&fired](auto*) {
        fired << "multi";
    };

    // Loading must restore every control from the conditions silently. A second apply then
    // reproduces the same list.
    items.LoadValues();
    EXPECT_EQ(fired, QStringList());
    EXPECT_EQ(child<QLineEdit>(box, "edName")->text(), "Дом");
    EXPECT_DOUBLE_EQ(child<TSpinEdit>(box, "spPriceTo")->Value(), 2500.5);
    EXPECT_TRUE(child<QRadioButton>(box, "rgKind_2")->isChecked());
    EXPECT_EQ(child<QLineEdit>(box, "edRegion")->text(), "Выбрано (2)");
    ASSERT_TRUE(dialog.Apply());
    EXPECT_EQ(conditions(values), expected);

    // A second show registers nothing again.
    dialog.hide();
    dialog.log.clear();
    // A second show calls no hook and leaves the item count at eleven.
    dialog.show();
    EXPECT_TRUE(dialog.log.isEmpty());
    EXPECT_EQ(items.Count(), 11);
}

TEST(FilterFormTest, DialogCancelKeepsTheConditionsAndTheInViewFormShowsAnAppliedDialog) {
    BoxRecorder recorder;
    QWidget window;
    auto* panel = new QWidget(&window);
    panel->resize(400, 80);
    window.show();
    TFilterValueList values;
    // The only starting condition is PRICE with lower bound 100 and no upper bound.
    values.Add("PRICE", "", "100|", "", 5, false);

    TestInViewFilter inView;
    // The form becomes a non-window child of the panel, covers its rect and loads the price of
    // 100.
    ASSERT_TRUE(inView.Show(panel, values, 3, 1, 1));
    TInViewFilterForm* form = inView.Form();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->parentWidget(), panel);
    EXPECT_FALSE(form->isWindow());
    EXPECT_EQ(form->geometry(), panel->rect());
    EXPECT_DOUBLE_EQ(child<TSpinEdit>(form, "spPriceFrom")->Value(), 100);

    // The list window makes its dialog through its filter form class.
    const TFilterFormClass makeDialog = &CreateFilterForm<QuickFilterDialog>;
    {
        // The dialog is owned by the unique_ptr and deleted at the end of the block.
        std::unique_ptr<QDialog> made = makeDialog(&window, values, 3, 1, 1);
        auto* dialog = dynamic_cast<TFilterForm*>(made.get());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->SubClass, 1);
        dialog->show();
        EXPECT_DOUBLE_EQ(child<TSpinEdit>(dialog->ScrollBox, "spPriceFrom")->Value(), 100);
        child<TSpinEdit>(dialog->ScrollBox, "spPriceFrom")->SetValue(300);
        child<QCheckBox>(dialog->ScrollBox, "cbPhoto")->setChecked(true);
        // Rejecting discards the edited price and the check box, so only PRICE=100| remains.
        dialog->reject();
    }
    EXPECT_EQ(conditions(values), QStringList{"PRICE=100|"});

    {
        std::unique_ptr<QDialog> made = makeDialog(&window, values, 3, 1, 1);
        auto* dialog = static_cast<TFilterForm*>(made.get());
        dialog->show();
        child<TSpinEdit>(dialog->ScrollBox, "spPriceFrom")->SetValue(300);
        child<QCheckBox>(dialog->ScrollBox, "cbPhoto")->setChecked(true);
        // Apply writes the conditions; accept just closes the dialog.
        ASSERT_TRUE(dialog->Apply());
        dialog->accept();
    }
    EXPECT_EQ(conditions(values), (QStringList{"PRICE=300|", "PHOTO=1"}));

    // The same list kind keeps its form, which reloads the conditions.
    ASSERT_TRUE(inView.Show(panel, values, 3, 1, 1));
    EXPECT_EQ(inView.Form(), form);
    EXPECT_EQ(static_cast<TestInViewForm*>(form)->registered, 1);
    EXPECT_DOUBLE_EQ(child<TSpinEdit>(form, "spPriceFrom")->Value(), 300);
    EXPECT_TRUE(child<QCheckBox>(form, "cbPhoto")->isChecked());

    // Another section replaces it; a kind without an in-view form closes it.
    QPointer<TInViewFilterForm> old = form;
    // Sub-class 2 deletes the old form, which the QPointer sees as null.
    ASSERT_TRUE(inView.Show(panel, values, 3, 2, 1));
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(inView.Form()->SubClass, 2);
    old = inView.Form();
    // Sub-class 3 has no form class, so Show fails and deletes the form. A null panel fails as
    // well.
    EXPECT_FALSE(inView.Show(panel, values, 3, 3, 1));
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(inView.Form(), nullptr);
    EXPECT_FALSE(inView.Show(nullptr, values, 3, 1, 1));
}

TEST(FilterFormTest, InViewFormHeightToggleAndApplyNotice) {
    BoxRecorder recorder;
    QWidget window;
    auto* panel = new QWidget(&window);
    window.show();
    TFilterValueList values;
    TestInViewFilter inView;
    int notices = 0;
    TInViewFilterBase& asListSeesIt = inView;
    // The notice is set through the base interface, as a list window would set it.
    asListSeesIt.SetOnApplied([&notices] { ++notices; });
    ASSERT_TRUE(asListSeesIt.Show(panel, values, 3, 1, 1));
    auto* form = static_cast<TestInViewForm*>(inView.Form());
    // The basic height is 121, scaled.
    const int basic = form->ScaleValue(121);
    EXPECT_EQ(panel->height(), basic);
    EXPECT_FALSE(form->Extended);

    form->ToggleExtended();
    EXPECT_TRUE(form->Extended);
    EXPECT_EQ(panel->height(), form->ScaleValue(250));
    EXPECT_EQ(form->laToogleExtendedState->text(), "Базовый");
    form->ToggleExtended();
    EXPECT_FALSE(form->Extended);
    EXPECT_EQ(panel->height(), basic);
    EXPECT_EQ(form->laToogleExtendedState->text(), "Подробный");

    child<QCheckBox>(form, "cbPhoto")->setChecked(true);
    ASSERT_TRUE(form->Apply());
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(conditions(values), QStringList{"PHOTO=1"});
    // A failed apply tells nobody.
    child<TSpinEdit>(form, "spPriceFrom")->SetValue(500);
    child<TSpinEdit>(form, "spPriceTo")->SetValue(100);
    EXPECT_FALSE(form->Apply());
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(recorder.boxes.size(), 1u);

    // The form keeps covering its panel.
    panel->setFixedSize(500, 140);
    EXPECT_EQ(form->geometry(), panel->rect());

    // A notice set later reaches the form already shown; none leaves it silent.
    int later = 0;
    // The new notice replaces the old one on the form already shown. An empty one silences it, and
    // the old counter stays at 1.
    asListSeesIt.SetOnApplied([&later] { ++later; });
    child<TSpinEdit>(form, "spPriceTo")->SetValue(0);
    ASSERT_TRUE(form->Apply());
    EXPECT_EQ(later, 1);
    asListSeesIt.SetOnApplied({});
    ASSERT_TRUE(form->Apply());
    EXPECT_EQ(later, 1);
    EXPECT_EQ(notices, 1);
}

// Sixty edit rows make the scroll range exceed 300, so no case below hits either end.
TEST(FilterFormTest, WheelScrollsTheScrollBoxByHalfTheDelta) {
    TFilterValueList values;
    std::vector<TFilterItemRow> rows;
    for (int i = 0; i < 60; ++i)
        rows.push_back({.Control = K::Edit, .Name = QStringLiteral("ed%1").arg(i), .Caption = "Поле",
                        .Field = QStringLiteral("F%1").arg(i)});
    TestFilterDialog dialog(&values, rows);
    dialog.resize(300, 200);
    dialog.show();
    QScrollBar* bar = dialog.ScrollBox->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 300);
    bar->setValue(100);

    struct Case {
        int delta, expected;
    };
    // Each case starts where the last one ended and scrolls by half the delta, rounded toward
    // zero. From 100, -240 gives +120 = 220. Then 121 gives -60 = 160, -1 gives 0 = 160, and -3
    // gives +1 = 161.
    for (const Case& c : {Case{-240, 220}, Case{121, 160}, Case{-1, 160}, Case{-3, 161}}) {
        QWheelEvent wheel(QPointF(10, 10), dialog.ScrollBox->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, c.delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(dialog.ScrollBox->viewport(), &wheel);
        EXPECT_TRUE(wheel.isAccepted());
        EXPECT_EQ(bar->value(), c.expected) << c.delta;
    }
}

} // namespace
