/*
 * Tests the TDVControl bindings, each of which ties a widget to a named field. A binding reads and
 * writes the widget's value as an id or text, tracks Modified, and works together with handlers
 * set through SetControlHandler. Tests check the messages for operations a kind lacks, caption and
 * flag handling, emptiness rules per control class, combo box refills, the id rules of the checked
 * combo and the radio group, and that the binding acts before the window's handler. They also
 * check TEditFieldsList's clearing of unavailable controls and its required-field checks.
 * fixedEntries supplies lookup lists, and clickItem performs what a click on a popup row does.
 */
#include "support/Printers.h"

#include "core/base/IdList.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/edit/ControlEvents.h"
#include "framework/edit/DVControlKinds.h"
#include "framework/edit/EditField.h"
#include "framework/edit/EditWidgets.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A detail list that overrides nothing of its own.
class TTestDetail : public TDVDetail {
public:
    using TDVDetail::TDVDetail;
    // These overrides give fixed answers so the detail can be built. SetBaseDetailInfo is left to
    // the base, which throws EAbstractError naming TTestDetail.
    QObject* GetControl() const override { return nullptr; }
    bool GetEnabled() const override { return true; }
    void SetEnabled(bool) override {}
    bool GetVisible() const override { return true; }
    void SetVisible(bool) override {}
    void Clear() override {}
    bool IsEmpty() const override { return true; }
};

namespace {

// The returned procedure clears the target, and the id list if one is given, then adds every pair
// as a top-level item in list order.
TFillProc fixedEntries(std::vector<std::pair<QString, qint64>> items) {
    return [items](TFillTarget& target, TIdList* ids, int, quint8) {
        target.Clear();
        if (ids)
            ids->Clear();
        for (const auto& [caption, id] : items) {
            target.AddItem(caption, id, false);
            if (ids)
                ids->Add(id);
        }
    };
}

// Returns the message of an EAbstractError, or a marker text when nothing is thrown, so a failed
// comparison shows the difference. Other exceptions pass through.
QString abstractMessage(const std::function<void()>& call) {
    try {
        call();
    } catch (const EAbstractError& e) {
        return e.message();
    }
    return QStringLiteral("no EAbstractError");
}

// Each message names the binding's class and the method, for example TEFLabel with GetId.
TEST(DVControlTest, OperationsAKindLacksNameTheKindAndTheOperation) {
    QLabel label;
    QTreeView tree;
    TEFLabel wrapper(nullptr, &label, QStringLiteral("NAME"));
    TDVTreeView treeWrapper(nullptr, &tree, QStringLiteral("IDS"));
    TTestDetail detail(nullptr, QString());
    EXPECT_EQ(abstractMessage([&] { wrapper.GetId(); }),
              QStringLiteral("У класса TEFLabel не определен метод GetId"));
    EXPECT_EQ(abstractMessage([&] { wrapper.AddLookupItem(QStringLiteral("a"), 1); }),
              QStringLiteral("У класса TEFLabel не определен метод AddLookupItem"));
    EXPECT_EQ(abstractMessage([&] { treeWrapper.AddLookupItem(QStringLiteral("a"), 1); }),
              QStringLiteral("У класса TDVTreeView не определен метод AddLookupItem"));
    EXPECT_EQ(abstractMessage([&] { treeWrapper.Save(); }),
              QStringLiteral("У класса TDVTreeView не определен метод Save"));
    EXPECT_EQ(abstractMessage([&] { detail.SetBaseDetailInfo(1, 2, 3); }),
              QStringLiteral("У класса TTestDetail не определен метод SetBaseDetailInfo"));
}

TEST(DVControlTest, CaptionsFlagsAndLookupByField) {
    struct Case {
        QString given;
        QString kept;
    };
    // Only one trailing colon is dropped: "Цена::" keeps one.
    for (const Case& c : {Case{QStringLiteral("Цена:"), QStringLiteral("Цена")},
                          Case{QStringLiteral("Цена::"), QStringLiteral("Цена:")},
                          Case{QStringLiteral("Цена"), QStringLiteral("Цена")}}) {
        QLabel label;
        EXPECT_EQ(TDVLabel(nullptr, &label, QStringLiteral("X"), c.given).Caption, c.kept);
    }

    QLabel label;
    TDVLabel wrapper(nullptr, &label, QStringLiteral("PRICE"), QString(), false, dcfRequired);
    // Traced: Flags holds only dcfRequired, so excluding dcfRequired | dcfWarnIfEmpty leaves it
    // unchanged. Once dcfWarnIfEmpty is added, the same exclusion clears both and gives 0.
    wrapper.ExcludeFlags(dcfRequired | dcfWarnIfEmpty);
    EXPECT_EQ(wrapper.Flags, dcfRequired);
    wrapper.IncludeFlags(dcfWarnIfEmpty);
    wrapper.ExcludeFlags(dcfRequired | dcfWarnIfEmpty);
    EXPECT_EQ(wrapper.Flags, 0);

    TEditFieldsList list(nullptr);
    QLineEdit edit;
    list.Add(&edit, QStringLiteral("PRICE"));
    // Field lookup is case-sensitive, and the added item reports FieldIndex -1.
    EXPECT_EQ(list.IndexOfField(QStringLiteral("PRICE")), 0);
    EXPECT_EQ(list.IndexOfField(QStringLiteral("price")), -1);
    EXPECT_EQ(list.GetItem(0)->FieldIndex, -1);
    QComboBox unbound;
    // For a combo box not in the list, GetComboId answers 0 and SetComboId returns -1.
    EXPECT_EQ(list.GetComboId(&unbound), 0);
    EXPECT_EQ(list.SetComboId(&unbound, 5), -1);
}

TEST(DVControlTest, EmptinessByControlClass) {
    QLabel zero(QStringLiteral("0"));
    QLabel text(QStringLiteral("1"));
    QComboBox dash;
    dash.addItems({QStringLiteral("-"), QStringLiteral("Да")});
    QComboBox chosen;
    chosen.addItems({QStringLiteral("-"), QStringLiteral("Да")});
    chosen.setCurrentIndex(1);
    TSpinEdit spinZero;
    spinZero.SetText(QStringLiteral("0"));
    TSpinEdit spinValue;
    // The comma is the decimal mark here, and 2,5 counts as a value.
    spinValue.SetText(QStringLiteral("2,5"));
    TDateEdit noDate;
    TDateEdit date;
    date.SetDate(QDate(2024, 1, 2));
    QWidget group;
    auto* r1 = new QRadioButton(&group);
    new QRadioButton(&group);
    QWidget other;
    struct Case {
        const char* name;
        const QObject* control;
        bool empty;
    };
    // A label showing 0, a combo showing "-", a spin edit at 0, a date edit without a date and a
    // radio group with nothing ticked all count as empty. So does any other class.
    for (const Case& c :
         {Case{"label 0", &zero, true}, Case{"label 1", &text, false},
          Case{"combo box showing -", &dash, true}, Case{"combo box with a choice", &chosen, false},
          Case{"spin edit 0", &spinZero, true}, Case{"spin edit 2.5", &spinValue, false},
          Case{"date edit without date", &noDate, true}, Case{"date edit", &date, false},
          Case{"radio group with none ticked", r1, true}, Case{"anything else", &other, true}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsControlEmpty(c.control), c.empty);
    }
    // Ticking a sibling of r1 makes r1 non-empty, so the radio check looks at the whole parent
    // group.
    group.findChildren<QRadioButton*>().last()->setChecked(true);
    EXPECT_FALSE(IsControlEmpty(r1));
}

TEST(DVControlTest, ComboRefillKeepsAPresentChoiceAndDropsAMissingOne) {
    // Each check runs for both list-only and editable combo boxes.
    for (const bool editable : {false, true}) {
        SCOPED_TRACE(editable ? "editable" : "list only");
        QComboBox box;
        box.setEditable(editable);
        int windowChanges = 0;
        // Counts the window's Change calls. None of the refills below may trigger it.
        SetControlHandler(&box, TControlEventKind::Change, [&](QObject*) { ++windowChanges; });
        TDVComboBox wrapper(
            nullptr, &box, QStringLiteral("KIND_ID"), QString(),
            fixedEntries({{QStringLiteral("-"), 0}, {QStringLiteral("А"), 1}, {QStringLiteral("Б"), 2}}));
        // RefillLookup uses the procedure given at construction, and InternalSetId does not set
        // Modified.
        wrapper.RefillLookup(0, 0);
        wrapper.InternalSetId(2);
        EXPECT_FALSE(wrapper.Modified);

        // Id 2 is still listed, so both its id and its text are kept and nothing counts as
        // modified.
        wrapper.FillLookup(
            0, 0, fixedEntries({{QStringLiteral("-"), 0}, {QStringLiteral("Б"), 2}, {QStringLiteral("В"), 3}}));
        EXPECT_EQ(wrapper.GetId(), 2);
        EXPECT_EQ(wrapper.GetText(), QStringLiteral("Б"));
        EXPECT_FALSE(wrapper.Modified);

        // Id 2 is gone, so the box shows no item and empty text. Modified is set, yet the window's
        // handler is not called.
        wrapper.FillLookup(0, 0, fixedEntries({{QStringLiteral("-"), 0}, {QStringLiteral("В"), 3}}));
        EXPECT_EQ(wrapper.GetId(), 0);
        EXPECT_EQ(box.currentIndex(), -1);
        EXPECT_EQ(box.currentText(), QString());
        EXPECT_TRUE(wrapper.Modified);
        EXPECT_EQ(windowChanges, 0);

        // Ids shorter than the items: no id for the item shown.
        box.addItem(QStringLiteral("без id"));
        wrapper.InternalSetItemIndex(2);
        EXPECT_EQ(wrapper.GetId(), 0);
    }
}

// The combo box ticks the clicked item, then reports the click.
void clickItem(TekCheckedComboBox& box, int row) {
    // Sets the current row and flips its tick before emitting clicked, so the binding sees the new
    // state.
    box.setCurrentIndex(row);
    box.SetChecked(row, !box.GetChecked(row));
    emit box.clicked();
}

TEST(DVControlTest, CheckedComboNegativeAndPositiveIdsExcludeEachOther) {
    TekCheckedComboBox box;
    int windowClicks = 0;
    SetControlHandler(&box, TControlEventKind::Click, [&](QObject*) { ++windowClicks; });
    // Ids 0 appear twice. After the refill, 4 items remain and the leading "-" is gone.
    TDVCheckedComboBox wrapper(nullptr, &box, QStringLiteral("IDS"), QString(),
                               fixedEntries({{QStringLiteral("-"), 0},
                                        {QStringLiteral("Любой"), -1},
                                        {QStringLiteral("А"), 1},
                                        {QStringLiteral("Б"), 2},
                                        {QStringLiteral("Ноль"), 0}}));
    wrapper.RefillLookup(0, 0);
    ASSERT_EQ(box.count(), 4); // the "-" entry of no choice is gone
    struct Step {
        int row;
        QString value;
    };
    // Rows: 0 Любой (-1), 1 А (1), 2 Б (2), 3 Ноль (0).
    for (const Step& s :
         {Step{1, QStringLiteral("1")}, Step{2, QStringLiteral("1|2")}, Step{3, QStringLiteral("1|2|0")},
          Step{0, QStringLiteral("-1|0")}, Step{2, QStringLiteral("2|0")}, Step{2, QStringLiteral("0")}}) {
        // Traced: ticking rows 1, 2 and 3 gives "1|2|0". Row 0 (-1) removes 1 and 2 but keeps 0,
        // and row 2 then removes -1. The last click unticks 2. Only the first five clicks were
        // ticks, hence the count of 5.
        clickItem(box, s.row);
        EXPECT_EQ(wrapper.GetValue(), s.value) << "after a click on row " << s.row;
    }
    // The window hears the ticks, not the unticks.
    EXPECT_EQ(windowClicks, 5);

    // Unknown 7 is skipped. In these two cases the current row follows the last id of the text: 2
    // lands on row 2, while a trailing 7 leaves no current row.
    wrapper.InternalSetValue(QStringLiteral("1|7|2"));
    EXPECT_EQ(wrapper.GetValue(), QStringLiteral("1|2"));
    EXPECT_EQ(box.currentIndex(), 2);
    wrapper.InternalSetValue(QStringLiteral("1|7"));
    EXPECT_EQ(box.currentIndex(), -1);
}

TEST(DVControlTest, RadioGroupIsExclusiveByHandAndAClickOnTheTickedButtonEmptiesIt) {
    QWidget group;
    auto* r1 = new QRadioButton(QStringLiteral("1"), &group);
    auto* r2 = new QRadioButton(QStringLiteral("2"), &group);
    auto* r3 = new QRadioButton(QStringLiteral("3"), &group);
    int windowClicks = 0;
    for (QRadioButton* r : {r1, r2, r3})
        SetControlHandler(r, TControlEventKind::Click, [&](QObject*) { ++windowClicks; });
    // Bound through r1, the binding covers all three sibling buttons. A click on r2 gives id 2.
    TDVRadioGroup wrapper(nullptr, r1, QStringLiteral("KIND_ID"));

    r2->click();
    EXPECT_EQ(wrapper.GetId(), 2);
    EXPECT_TRUE(wrapper.Modified);
    r3->click();
    EXPECT_FALSE(r2->isChecked());
    EXPECT_EQ(wrapper.GetValue(), QStringLiteral("3"));
    // Id 4 has no button, so 3 stays ticked.
    wrapper.InternalSetId(4);
    EXPECT_EQ(wrapper.GetId(), 3);
    r3->click();
    EXPECT_EQ(wrapper.GetId(), 0);
    EXPECT_EQ(wrapper.GetText(), QString());
    EXPECT_EQ(windowClicks, 3);

    // InternalSetId does not call the window's handler, but Clear does, and Clear also sets
    // Modified.
    wrapper.InternalSetId(1);
    EXPECT_TRUE(r1->isChecked());
    EXPECT_EQ(windowClicks, 3);
    wrapper.Modified = false;
    wrapper.Clear();
    EXPECT_TRUE(IsControlEmpty(r1));
    EXPECT_TRUE(wrapper.Modified);
    EXPECT_EQ(windowClicks, 4);
}

TEST(DVControlTest, NonNegativeSpinEditEmptiesANegativeNumber) {
    TSpinEdit spin;
    QStringList seen;
    SetControlHandler(&spin, TControlEventKind::Change, [&](QObject*) { seen << spin.Text(); });
    // With dcfNonNegative, a negative entry is emptied: the text becomes empty, the value 0, and
    // the window's handler sees the emptied text exactly once.
    TDVSpinEdit wrapper(nullptr, &spin, QStringLiteral("QTY"), QString(), false, dcfNonNegative);

    spin.SetText(QStringLiteral("-3"));
    EXPECT_EQ(spin.Text(), QString());
    EXPECT_EQ(spin.Value(), 0);
    EXPECT_TRUE(wrapper.Modified);
    EXPECT_EQ(seen, QStringList{QString()});

    spin.SetText(QStringLiteral("4"));
    EXPECT_EQ(wrapper.GetValue(), QStringLiteral("4"));
}

// For every kind that takes over an event: the binding's work comes first, then the window's
// handler; once the binding is gone, the window's handler alone runs.
TEST(DVControlTest, WindowHandlersRunAfterTheBindingAndAloneOnceItIsGone) {
    struct Kind {
        const char* name;
        std::function<QWidget*(QWidget* parent)> make;
        TControlEventKind event;
        std::function<std::unique_ptr<TDVControl>(QWidget*)> bind;
        std::function<void(QWidget*)> touch;
    };
    // Each entry gives a factory, the event the binding takes over, a bind function, and a touch
    // that changes the value.
    const std::vector<Kind> kinds = {
        {"edit", [](QWidget* p) { return new QLineEdit(p); }, TControlEventKind::Change,
         [](QWidget* c) {
             return std::make_unique<TDVEdit>(nullptr, static_cast<QLineEdit*>(c), QStringLiteral("A"));
         },
         [](QWidget* c) { static_cast<QLineEdit*>(c)->insert(QStringLiteral("x")); }},
        {"memo", [](QWidget* p) { return new QPlainTextEdit(p); }, TControlEventKind::Change,
         [](QWidget* c) {
             return std::make_unique<TDVMemo>(nullptr, static_cast<QPlainTextEdit*>(c), QStringLiteral("A"));
         },
         [](QWidget* c) { static_cast<QPlainTextEdit*>(c)->insertPlainText(QStringLiteral("x")); }},
        {"spin edit", [](QWidget* p) { return new TSpinEdit(p); }, TControlEventKind::Change,
         [](QWidget* c) {
             return std::make_unique<TDVSpinEdit>(nullptr, static_cast<TSpinEdit*>(c), QStringLiteral("A"));
         },
         [](QWidget* c) { static_cast<TSpinEdit*>(c)->stepBy(1); }},
        {"combo box",
         [](QWidget* p) {
             auto* box = new QComboBox(p);
             box->addItems({QStringLiteral("а"), QStringLiteral("б")});
             return box;
         },
         TControlEventKind::Change,
         [](QWidget* c) {
             return std::make_unique<TDVComboBox>(nullptr, static_cast<QComboBox*>(c), QStringLiteral("A"));
         },
         [](QWidget* c) {
             auto* box = static_cast<QComboBox*>(c);
             // Flips between the two items, so each touch is a change.
             box->setCurrentIndex(1 - box->currentIndex());
         }},
        {"check box", [](QWidget* p) { return new QCheckBox(p); }, TControlEventKind::Click,
         [](QWidget* c) {
             return std::make_unique<TDVCheckBox>(nullptr, static_cast<QCheckBox*>(c), QStringLiteral("A"));
         },
         [](QWidget* c) { static_cast<QCheckBox*>(c)->click(); }},
        {"radio group", [](QWidget* p) { return new QRadioButton(QStringLiteral("1"), p); },
         TControlEventKind::Click,
         [](QWidget* c) {
             return std::make_unique<TDVRadioGroup>(nullptr, static_cast<QRadioButton*>(c),
                                                    QStringLiteral("A"));
         },
         [](QWidget* c) { static_cast<QRadioButton*>(c)->click(); }},
        {"date edit", [](QWidget* p) { return new TDateEdit(p); }, TControlEventKind::Change,
         [](QWidget* c) {
             return std::make_unique<TDVDateEdit>(nullptr, static_cast<TDateEdit*>(c), QStringLiteral("A"));
         },
         [](QWidget* c) {
             auto* edit = static_cast<TDateEdit*>(c);
             // Alternates between no date and a date, so every touch changes the value.
             edit->SetDate(edit->Date().isValid() ? QDate() : QDate(2024, 1, 2));
         }},
        {"time edit (a key press)", [](QWidget* p) { return new TTimeEdit(p); }, TControlEventKind::KeyPress,
         [](QWidget* c) {
             return std::make_unique<TDVTimeEdit>(nullptr, static_cast<TTimeEdit*>(c), QStringLiteral("A"));
         },
         [](QWidget* c) { QTest::keyClick(c, Qt::Key_5); }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        QWidget window;
        QWidget* control = k.make(&window);
        std::unique_ptr<TDVControl> wrapper;
        int windowCalls = 0;
        bool modifiedFirst = false;
        // Registered before binding. It records whether Modified was already set when it ran,
        // which shows the binding acted first.
        SetControlHandler(control, k.event, [&](QObject* sender) {
            ++windowCalls;
            EXPECT_EQ(sender, control);
            modifiedFirst = wrapper && wrapper->Modified;
        });
        // The binding is made after the handler, so it has to take over an existing handler.
        wrapper = k.bind(control);

        k.touch(control);
        EXPECT_TRUE(wrapper->Modified);
        EXPECT_TRUE(modifiedFirst);
        EXPECT_EQ(windowCalls, 1);

        // Once the binding is destroyed, the window's handler still runs on its own.
        wrapper.reset();
        k.touch(control);
        EXPECT_EQ(windowCalls, 2);
    }
}

TEST(DVControlTest, DateEditShowsBlanksForUnfilledPositions) {
    TDateEdit date;
    // The mask blank is "_", yet unfilled positions show as spaces. Binding does not set Modified,
    // and a date reads back as dd.MM.yyyy.
    date.setInputMask(QStringLiteral("99.99.9999;_"));
    TDVDateEdit wrapper(nullptr, &date, QStringLiteral("D"));
    EXPECT_EQ(date.displayText(), QStringLiteral("  .  .    "));
    EXPECT_FALSE(wrapper.Modified);
    date.SetDate(QDate(2024, 5, 6));
    EXPECT_EQ(wrapper.GetValue(), QStringLiteral("06.05.2024"));
    EXPECT_TRUE(wrapper.Modified);
}

TEST(DVControlTest, UnavailableControlsAreClearedOnlyWhenMarkedAndNeverWarnedAbout) {
    QWidget window;
    auto* disabledMarked = new QLineEdit(QStringLiteral("старое"), &window);
    auto* hiddenUnmarked = new QLineEdit(QStringLiteral("своё"), &window);
    auto* requiredDisabled = new QLineEdit(&window);
    auto* warnDisabled = new QLineEdit(&window);
    auto* noCaption = new QLineEdit(&window);
    TEditFieldsList list(nullptr);
    // Only A gets the final true argument, which the test name calls marked. ClearUnavailable
    // empties the disabled A and sets Modified, while the hidden, unmarked B keeps its text.
    list.Add(disabledMarked, QStringLiteral("A"), QString(), {}, false, 0, true);
    list.Add(hiddenUnmarked, QStringLiteral("B"));
    list.Add(requiredDisabled, QStringLiteral("C"), QStringLiteral("Обязательное:"), {}, false, dcfRequired);
    list.Add(warnDisabled, QStringLiteral("D"), QStringLiteral("Желательное"), {}, false, dcfWarnIfEmpty);
    list.Add(noCaption, QStringLiteral("E"), QString(), {}, false, dcfRequired);
    disabledMarked->setEnabled(false);
    hiddenUnmarked->hide();
    requiredDisabled->setEnabled(false);
    warnDisabled->setEnabled(false);

    list.ClearUnavailable();
    EXPECT_EQ(disabledMarked->text(), QString());
    EXPECT_TRUE(list.GetItem(0)->Modified);
    EXPECT_EQ(hiddenUnmarked->text(), QStringLiteral("своё"));

    // C is disabled yet still reported. Missing fields are listed by caption without its trailing
    // colon, or by field name when there is no caption, as with E.
    EXPECT_FALSE(list.CheckRequired());
    EXPECT_EQ(list.MissingFields, QStringLiteral("Обязательное, E"));
    EXPECT_FALSE(list.FocusDone); // neither can take the focus: the window is not shown
    // An empty caption is listed as [unknown].
    list.AddMissingField(&window, QString());
    EXPECT_EQ(list.MissingFields, QStringLiteral("Обязательное, E, [unknown]"));
    // No box: a disabled control is not asked about.
    int boxes = 0;
    // The answerer counts message boxes. The disabled D raises none, CheckWarnIfEmpty passes, and
    // the answerer is reset afterwards.
    SetMessageBoxAnswerer([&](const MessageBoxRequest&) {
        ++boxes;
        return QMessageBox::Yes;
    });
    EXPECT_TRUE(list.CheckWarnIfEmpty(&window));
    SetMessageBoxAnswerer({});
    EXPECT_EQ(boxes, 0);
}

} // namespace
