/*
 * Checks the filter edit list, which binds form controls to stored filter conditions. Each test
 * registers controls through AddEdit with a field name, a caption, an optional fill procedure and
 * a mode, then drives the binding in both directions. LoadValues, or LoadValue for one control,
 * copies conditions from the value list into the controls. Apply validates the items and rewrites
 * the value list only when all of them pass. A failed Apply shows one message box, which
 * BoxRecorder captures, moves focus to the bad control and leaves the earlier conditions as they
 * were.
 */
#include "FilterFixture.h"

#include "framework/choice/CheckedComboBox.h"
#include "framework/edit/ControlEvents.h"
#include "framework/edit/EditWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

using namespace filtertest;

namespace {

// Members are built in declaration order, so the window and value list exist before the list takes
// their addresses. They are destroyed in reverse, so the list goes before the values and window it
// points at.
class FilterEditTest : public ::testing::Test {
protected:
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    TFilterValueList values;
    TFilterEditList list{&window, &values, 1};
    BoxRecorder recorder;

    // Adding the control to the window's layout reparents it to the window, which then deletes it.
    // The typed pointer is returned so a test can create and place a control in one expression.
    template <typename T> T* add(T* control) {
        layout->addWidget(control);
        return control;
    }
};

TEST_F(FilterEditTest, SpinRangeStoresItsBoundsAndRefusesAnUpperBelowTheLower) {
    auto* lo = add(new TSpinEdit);
    auto* hi = add(new TSpinEdit);
    lo->setProperty("prefix", QStringLiteral("от"));
    hi->SetPrompt(QStringLiteral("до"));
    // Lower and upper bounds of one item. The "prefix" property set on lo before this call is
    // taken as its prompt, the same as SetPrompt on hi.
    list.AddEdit(lo, hi, "PRICE", "", "Цена", {}, 5, false);
    TFilterEditItem* item = list.GetItem(0);
    // The prefix became the grey prompt of the empty edit.
    EXPECT_EQ(item->Prompt1, "от");
    EXPECT_EQ(item->Prompt2, "до");
    EXPECT_EQ(lo->Prompt(), "от");
    EXPECT_TRUE(lo->Text().isEmpty());
    // Entering an edit that shows 0 empties it for typing.
    lo->SetText("0");
    // The focus-in event is sent straight to the control, so the window need not be shown for this
    // part.
    QFocusEvent focusIn(QEvent::FocusIn);
    QCoreApplication::sendEvent(lo, &focusIn);
    EXPECT_TRUE(lo->Text().isEmpty());
    lo->SetText("7");
    QCoreApplication::sendEvent(lo, &focusIn);
    EXPECT_EQ(lo->Text(), "7");

    // The window is shown so that the failed Apply can really move focus to the upper edit.
    window.show();
    // This unrelated condition proves that a failing Apply leaves the value list untouched.
    values.Add("OLD", "", "1", "", 1, false);
    lo->SetValue(500);
    hi->SetValue(100);
    // 500 above 100 is refused. The message joins its header line and the item's caption with
    // \r\n.
    EXPECT_FALSE(list.Apply());
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, "Следующие поля содержат некорректные данные:\r\nЦена");
    EXPECT_EQ(recorder.boxes[0].caption, "Внимание");
    QWidget* focused = window.focusWidget();
    EXPECT_TRUE(focused == hi || hi->isAncestorOf(focused));
    EXPECT_EQ(conditions(values), QStringList{"OLD=1"});

    struct Case {
        QString lo, hi, stored;
    };
    // An upper "0" counts as no bound, the same as an empty upper. Both empty or both zero store
    // nothing. The comma decimal "2,5" is stored as "2.5". An empty lower with an upper of 300
    // stores "|300". Every case is valid, so the box count stays at one.
    for (const Case& c : {Case{"100", "", "PRICE=100|"}, Case{"100", "0", "PRICE=100|"},
                          Case{"", "", ""}, Case{"0", "0", ""}, Case{"2,5", "1000000", "PRICE=2.5|1000000"},
                          Case{"", "300", "PRICE=|300"}}) {
        SCOPED_TRACE((c.lo + " " + c.hi).toStdString());
        lo->SetText(c.lo);
        hi->SetText(c.hi);
        EXPECT_TRUE(list.Apply());
        EXPECT_EQ(conditions(values).join(u';'), c.stored);
    }
    EXPECT_EQ(recorder.boxes.size(), 1u);

    // Written back: a number with "." and a 0 that shows as the prompt.
    values.Clear();
    values.Add("PRICE", "", "2.5|0", "", 5, false);
    list.LoadValues();
    EXPECT_DOUBLE_EQ(lo->Value(), 2.5);
    EXPECT_TRUE(hi->Text().isEmpty());
}

// A ticked box stores its control tag when it has one and 1 otherwise. An unticked box stores
// nothing unless AddEmpty is set.
TEST_F(FilterEditTest, CheckBoxesStoreTheirTagOrOneAndAnUntickedBoxIsNoCondition) {
    auto* tagged = add(new QCheckBox("Три"));
    auto* plain = add(new QCheckBox("С фото"));
    auto* unticked = add(new QCheckBox("Ипотека"));
    // With this tag of 3, the first box stores A=3 instead of A=1.
    SetControlTag(tagged, 3);
    list.AddEdit(tagged, nullptr, "A", "", "Три", {}, 1, false);
    list.AddEdit(plain, nullptr, "B", "", "С фото", {}, 1, false);
    list.AddEdit(unticked, nullptr, "C", "", "Ипотека", {}, 1, false);
    tagged->setChecked(true);
    plain->setChecked(true);
    ASSERT_TRUE(list.Apply());
    EXPECT_EQ(conditions(values), (QStringList{"A=3", "B=1"}));

    list.AddEmpty = true;
    ASSERT_TRUE(list.Apply());
    // With AddEmpty on, the unticked box still gets a condition, with an empty value.
    EXPECT_EQ(conditions(values), (QStringList{"A=3", "B=1", "C="}));

    values.Clear();
    // Stored "0" and "x" leave their boxes unticked, while "7" ticks C.
    values.Add("A", "", "0", "", 1, false);
    values.Add("B", "", "x", "", 1, false);
    values.Add("C", "", "7", "", 1, false);
    list.LoadValues();
    EXPECT_FALSE(tagged->isChecked());
    EXPECT_FALSE(plain->isChecked());
    EXPECT_TRUE(unticked->isChecked());

    // One item is loaded alone; an excluded item has a condition of its own.
    auto* without = add(new QCheckBox("Без фото"));
    // A second item on field B with the exclude flag set. It matches only a stored B whose Exclude
    // is true.
    list.AddEdit(without, nullptr, "B", "", "Без фото", {}, 1, true);
    values.Clear();
    values.Add("A", "", "3", "", 1, false);
    values.Add("B", "", "1", "", 1, true);
    list.LoadValue(without);
    EXPECT_TRUE(without->isChecked());
    EXPECT_FALSE(tagged->isChecked());
    EXPECT_FALSE(plain->isChecked());
    list.AddEmpty = false;
    // Items are stored in AddEdit order. A and plain B are now unticked and AddEmpty is off, so
    // only C and the excluded B remain. The excluded B keeps its flag in the value list.
    ASSERT_TRUE(list.Apply());
    EXPECT_EQ(conditions(values), (QStringList{"C=1", "B=1"}));
    EXPECT_TRUE(values.GetItem(1)->Exclude);
}

TEST_F(FilterEditTest, ClickingTheTickedRadioButtonClearsTheGroupAndItsCondition) {
    auto* group = add(new QWidget);
    auto* groupLayout = new QHBoxLayout(group);
    QList<QRadioButton*> radios;
    for (int i = 0; i < 3; ++i) {
        radios << new QRadioButton(group);
        groupLayout->addWidget(radios.last());
    }
    // The fill gives the group's radio buttons their captions and control tags in order, even
    // though only the first button is registered. The second button becomes the one tagged 20.
    FixedFill fill{{{"Продажа", 10}, {"Аренда", 20}, {"Обмен", 30}}};
    list.AddEdit(radios[0], nullptr, "KIND", "", "Вид", fill.proc(), 1, false);
    values.Add("KIND", "", "20", "", 1, false);
    list.Fill();
    list.LoadValues();
    EXPECT_EQ(radios[1]->text(), "Аренда");
    EXPECT_EQ(ControlTag(radios[2]), 30);
    ASSERT_TRUE(radios[1]->isChecked());

    // Shown so that the simulated mouse click reaches the button.
    window.show();
    int clicks = 0;
    QObject::connect(radios[1], &QRadioButton::clicked, [&clicks] { ++clicks; });
    // Clicking the already ticked button unticks every button in the group, and clicked is still
    // emitted exactly once.
    QTest::mouseClick(radios[1], Qt::LeftButton);
    for (QRadioButton* r : radios)
        EXPECT_FALSE(r->isChecked());
    EXPECT_EQ(clicks, 1);
    // The condition stays until the next apply, which drops it.
    EXPECT_EQ(conditions(values), QStringList{"KIND=20"});
    ASSERT_TRUE(list.Apply());
    EXPECT_TRUE(conditions(values).isEmpty());

    // A click on an unticked button ticks it as usual.
    QTest::mouseClick(radios[2], Qt::LeftButton);
    EXPECT_TRUE(radios[2]->isChecked());
    ASSERT_TRUE(list.Apply());
    EXPECT_EQ(conditions(values), QStringList{"KIND=30"});
}

TEST_F(FilterEditTest, RadioButtonWithoutFillProcedureStandsForItsCaption) {
    auto* group = add(new QWidget);
    auto* groupLayout = new QHBoxLayout(group);
    auto* all = new QRadioButton("Все", group);
    auto* mine = new QRadioButton("Мои", group);
    groupLayout->addWidget(all);
    groupLayout->addWidget(mine);
    // With no fill procedure, the caption argument "1" is both the stored value that ticks this
    // button on load and the value Apply stores for it.
    list.AddEdit(mine, nullptr, "MINE", "", "1", {}, 1, false);
    values.Add("MINE", "", "1", "", 1, false);
    list.LoadValues();
    EXPECT_TRUE(mine->isChecked());
    ASSERT_TRUE(list.Apply());
    EXPECT_EQ(conditions(values), QStringList{"MINE=1"});
    // Ticking the other, unregistered button of the group unticks the registered one, so its
    // condition is dropped.
    all->setChecked(true);
    ASSERT_TRUE(list.Apply());
    EXPECT_TRUE(conditions(values).isEmpty());
}

TEST_F(FilterEditTest, ChoiceBoxesSelectByIdAndForgetIdsTheFillNoLongerHas) {
    auto* checked = add(new TekCheckedComboBox);
    auto* combo = add(new QComboBox);
    // Both fills start with "-" at id 0. The checked box leaves that entry out, so its items shift
    // down by one.
    FixedFill checkedFill{{{"-", 0}, {"Кирпич", 5}, {"Панель", 7}}};
    FixedFill comboFill{{{"-", 0}, {"Центр", 1}, {"Север", 3}}};
    list.AddEdit(checked, nullptr, "WALL", "", "Стены", checkedFill.proc(), 6, false);
    list.AddEdit(combo, nullptr, "DISTRICT", "", "Район", comboFill.proc(), 1, false);
    values.Add("WALL", "", "7|5", "", 6, false);
    values.Add("DISTRICT", "", "2", "", 1, false);
    // ParentId and the item's mode are passed to every fill procedure, as lastParent and lastMode
    // show.
    list.ParentId = 54;
    list.Fill();
    EXPECT_EQ(comboFill.lastParent, 54);
    EXPECT_EQ(comboFill.lastMode, 1);
    // The checked box does not show the "-" of no choice.
    ASSERT_EQ(checked->count(), 2);
    EXPECT_EQ(checked->itemText(0), "Кирпич");
    list.LoadValues();
    // Stored "7|5" ticks both entries whatever their order. Apply writes them back in list order
    // as "5|7".
    EXPECT_TRUE(checked->GetChecked(0));
    EXPECT_TRUE(checked->GetChecked(1));
    // Id 2 is not among the filled ones.
    EXPECT_EQ(combo->currentIndex(), -1);
    // GetComboId gives 0 when nothing is selected, and also for the checked box.
    EXPECT_EQ(list.GetComboId(combo), 0);

    list.SetComboId(combo, 3);
    EXPECT_EQ(combo->currentText(), "Север");
    EXPECT_EQ(list.GetComboId(combo), 3);
    EXPECT_EQ(list.GetComboId(checked), 0);
    ASSERT_TRUE(list.Apply());
    EXPECT_EQ(conditions(values), (QStringList{"WALL=5|7", "DISTRICT=3"}));

    // A new parent refills every item and keeps the choice that still exists.
    comboFill.entries = {{"-", 0}, {"Север", 3}};
    list.SetParentId(55);
    EXPECT_EQ(comboFill.lastParent, 55);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(list.GetComboId(combo), 3);
    const int calls = comboFill.calls;
    // Setting the same parent again does not call the fill procedure.
    list.SetParentId(55);
    EXPECT_EQ(comboFill.calls, calls);

    // "-" is no choice.
    list.SetComboId(combo, 0);
    ASSERT_TRUE(list.Apply());
    EXPECT_EQ(conditions(values), QStringList{"WALL=5|7"});
}

TEST_F(FilterEditTest, RangesOfEachControlPair) {
    auto* d1 = add(new TDateEdit);
    auto* d2 = add(new TDateEdit);
    auto* c1 = add(new QComboBox);
    auto* c2 = add(new QComboBox);
    auto* e1 = add(new QLineEdit);
    auto* e2 = add(new QLineEdit);
    auto* single = add(new QLineEdit);
    for (QComboBox* c : {c1, c2})
        c->addItems({"a", "b", "c"});
    list.AddEdit(d1, d2, "REG_DATE", "", "Дата", {}, 5, false);
    list.AddEdit(c1, c2, "FLOOR", "", "Этаж", {}, 5, false);
    list.AddEdit(e1, e2, "NAME", "", "Название", {}, 5, false);
    list.AddEdit(single, nullptr, "CODE", "", "Код", {}, 5, false);

    struct Case {
        const char* name;
        std::function<void()> set;
        QString invalid;
    };
    // Every control is cleared before each case, so a case sees only what its own setter sets.
    const auto reset = [&] {
        d1->ClearDate();
        d2->ClearDate();
        c1->setCurrentIndex(-1);
        c2->setCurrentIndex(-1);
        e1->clear();
        e2->clear();
        single->clear();
    };
    // Each pair is invalid when the lower value is above the upper one: dates by date, combos by
    // index, line edits by text. A missing upper value passes. A single line edit holding text is
    // reported invalid. Several bad captions are joined with ", " into one message.
    const std::vector<Case> cases{
        {"dates in order", [&] { d1->SetDate({2020, 1, 31}); d2->SetDate({2020, 2, 1}); }, ""},
        {"dates reversed", [&] { d1->SetDate({2020, 2, 1}); d2->SetDate({2020, 1, 31}); }, "Дата"},
        {"no upper date", [&] { d1->SetDate({2020, 2, 1}); }, ""},
        {"combo reversed", [&] { c1->setCurrentIndex(2); c2->setCurrentIndex(1); }, "Этаж"},
        {"no upper combo", [&] { c1->setCurrentIndex(2); }, ""},
        {"texts reversed", [&] { e1->setText("b"); e2->setText("a"); }, "Название"},
        {"no second control", [&] { single->setText("x"); }, "Код"},
        {"two invalid", [&] { c1->setCurrentIndex(2); c2->setCurrentIndex(0); single->setText("x"); },
         "Этаж, Код"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        c.set();
        // Cleared per case, so the count checks that each Validate shows at most one box.
        recorder.boxes.clear();
        EXPECT_EQ(list.Validate(), c.invalid.isEmpty());
        EXPECT_EQ(list.Invalid, c.invalid);
        EXPECT_EQ(list.InvalidFocused, !c.invalid.isEmpty());
        EXPECT_EQ(recorder.boxes.size(), c.invalid.isEmpty() ? 0u : 1u);
    }

    // Dates are stored day first whatever the display, and read back.
    reset();
    d1->SetDate({2020, 1, 31});
    ASSERT_TRUE(list.Apply());
    EXPECT_EQ(conditions(values), QStringList{"REG_DATE=31.01.2020|"});
    values.Clear();
    // The unreadable upper part leaves the second date edit with an invalid date instead of
    // failing the load.
    values.Add("REG_DATE", "", "01.02.2021|junk", "", 5, false);
    list.LoadValues();
    EXPECT_EQ(d1->Date(), QDate(2021, 2, 1));
    EXPECT_FALSE(d2->Date().isValid());
}

TEST_F(FilterEditTest, ComboRangeLeftAtNoChoiceHasNoBound) {
    auto* lo = add(new QComboBox);
    auto* hi = add(new QComboBox);
    FixedFill fill{{{"-", 0}, {"B", 2}, {"B+", 3}, {"A", 4}}};
    // Ids 0, 2, 3 and 4 sit at indexes 0 to 3. Each bound is read as the id at its box's index,
    // not as the text.
    list.AddEdit(lo, hi, "CLASS_ID", "", "Класс", fill.proc(), 5, false);
    list.Fill();
    // The form gives the upper box the lower box's entries; both read through the item's ids.
    for (int i = 0; i < lo->count(); ++i)
        hi->addItem(lo->itemText(i));
    struct Case {
        int lo, hi;
        QString stored;
        bool valid;
    };
    // Index 2 is id 3. An upper at index 0 ("-") or -1 gives no upper bound, so "3|" is stored.
    // Indexes 3 and 1 give ids 4 above 2, which is invalid.
    for (const Case& c : {Case{2, 0, "CLASS_ID=3|", true}, Case{2, -1, "CLASS_ID=3|", true},
                          Case{0, 3, "CLASS_ID=|4", true}, Case{1, 3, "CLASS_ID=2|4", true},
                          Case{0, 0, "", true}, Case{3, 1, "", false}}) {
        SCOPED_TRACE(QString("%1 %2").arg(c.lo).arg(c.hi).toStdString());
        lo->setCurrentIndex(c.lo);
        hi->setCurrentIndex(c.hi);
        recorder.boxes.clear();
        // Cleared before each Apply, so a refused case shows an empty list instead of the previous
        // result.
        values.Clear();
        EXPECT_EQ(list.Apply(), c.valid);
        EXPECT_EQ(conditions(values).join(u';'), c.stored);
    }
    // Loading "3|" leaves the upper box without a choice.
    values.Clear();
    values.Add("CLASS_ID", "", "3|", "", 5, false);
    list.LoadValues();
    EXPECT_EQ(lo->currentText(), "B+");
    EXPECT_EQ(hi->currentIndex(), -1);
}

TEST_F(FilterEditTest, CustomItemWithoutExtensionIsNeitherLoadedNorStored) {
    auto* edit = add(new QLineEdit);
    // In mode 7 with no extension object, the item neither reads the stored value nor writes a
    // condition.
    list.AddEdit(edit, nullptr, "SQLX", "", "Своё", {}, 7, false);
    edit->setText("kept");
    values.Add("SQLX", "", "stored", "", 7, false);
    list.LoadValues();
    EXPECT_EQ(edit->text(), "kept");
    ASSERT_TRUE(list.Apply());
    EXPECT_TRUE(conditions(values).isEmpty());
}

TEST_F(FilterEditTest, TreeAndButtonEditAreBoundThroughTheirChoosers) {
    auto* tree = add(new QTreeView);
    auto* edit = add(new QLineEdit);
    // The item registered with the tree is reached through GetControl(1) and ItemByControl, not as
    // the tree itself.
    MarkButtonEdit(edit, 0);
    FixedFill fill{{{"Кирпич", 5}, {"Панель", 7}, {"Монолит", 9}}};
    const int treeIndex = list.AddEdit(tree, nullptr, "WALL", "", "Стены", fill.proc(), 6, false);
    const int editIndex = list.AddEdit(edit, nullptr, "DISTRICT", "", "Районы", fill.proc(), 6, false);
    EXPECT_EQ(list.IndexOfControl(tree), treeIndex);
    EXPECT_EQ(list.IndexOfControl(edit), editIndex);
    // A control that was never registered gives -1.
    EXPECT_EQ(list.IndexOfControl(&window), -1);
    EXPECT_EQ(list.ItemByControl(tree)->Control1, list.GetItem(treeIndex)->GetControl(1));
    EXPECT_NE(list.GetItem(treeIndex)->Control1, tree);
    // With no second control, GetControl(2) is null.
    EXPECT_EQ(list.GetItem(treeIndex)->GetControl(2), nullptr);

    values.Add("WALL", "", "9|5", "", 6, false);
    values.Add("DISTRICT", "", "7", "", 6, false);
    list.Fill();
    // The stored "9|5" is written back as "5|9", in fill order. The line edit shows the caption of
    // id 7.
    list.LoadValues();
    EXPECT_EQ(edit->text(), "Панель");
    ASSERT_TRUE(list.Apply());
    EXPECT_EQ(conditions(values), (QStringList{"WALL=5|9", "DISTRICT=7"}));
    // Clear empties every control, so the next Apply stores no condition.
    list.Clear();
    ASSERT_TRUE(list.Apply());
    EXPECT_TRUE(conditions(values).isEmpty());
}

TEST_F(FilterEditTest, FillWithUsesTheGivenProcedureAndText) {
    auto* combo = add(new QComboBox);
    list.AddEdit(combo, nullptr, "STREET", "", "Улица", {}, 1, false);
    QString seenText;
    int seenParent = -1;
    // FillWith calls the given procedure with the text, mode and parent passed here. The procedure
    // keeps the target's entries and the id list parallel, clearing both before adding 41 to each,
    // so SetComboId can find 41 afterwards.
    list.GetItem(0)->FillWith(
        [&](TFillTarget& target, TIdList* ids, int parentId, quint8, const QString& text) {
            seenText = text;
            seenParent = parentId;
            target.Clear();
            ids->Clear();
            target.AddItem("Ленина", 41, false);
            ids->Add(41);
        },
        "Лен", 1, 5401);
    EXPECT_EQ(seenText, "Лен");
    EXPECT_EQ(seenParent, 5401);
    list.SetComboId(combo, 41);
    EXPECT_EQ(combo->currentText(), "Ленина");
    ASSERT_TRUE(list.Apply());
    EXPECT_EQ(conditions(values), QStringList{"STREET=41"});
}

} // namespace
