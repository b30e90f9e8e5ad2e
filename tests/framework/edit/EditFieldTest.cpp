/*
 * Checks how each kind of control is bound to a column through the editor engine. A table of round
 * trips has the other connection write a starting value. Each case then opens an editor on that
 * row, compares the loaded text, applies a user edit, saves, and compares the stored column with
 * sameValue. entries builds fill procedures for list-like controls from fixed caption and id
 * pairs. Further tests check that a control of the wrong kind is refused, and that a dual-list
 * chooser and a field group read and write through the record.
 */
#include "EditFixture.h"

#include "core/base/IdList.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/choice/DualListParam.h"
#include "framework/edit/EditWidgets.h"
#include "platform/Exceptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeView>

#include <functional>

namespace {

// Gives the database fixture a name of its own for the field tests.
class EditFieldTest : public EditDbTest {};

// A fill procedure of fixed entries.
TFillProc entries(std::vector<std::pair<QString, qint64>> items) {
    // The pairs are captured by value, so the procedure outlives the argument; it clears the
    // target and the optional id list, then adds each pair in order, ignoring the other two
    // parameters.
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

// An invalid expected value stands for NULL and matches only an invalid value; otherwise both
// sides are converted to the expected value's type and compared.
bool sameValue(const QVariant& actual, const QVariant& expected) {
    if (!expected.isValid())
        return !actual.isValid();
    if (!actual.isValid())
        return false;
    switch (expected.typeId()) {
    case QMetaType::QString:
        return actual.toString() == expected.toString();
    case QMetaType::QDate:
        return actual.toDate() == expected.toDate();
    case QMetaType::QDateTime:
        return actual.toDateTime() == expected.toDateTime();
    case QMetaType::QTime:
        return actual.toTime() == expected.toTime();
    // Compared exactly; the values used, such as 12.5, are exact in binary.
    case QMetaType::Double:
        return actual.toDouble() == expected.toDouble();
    default:
        // Every other type is compared as a 64-bit integer, so 5'000'000'002 is not cut and an
        // expected 0 matches a stored 0 of any integer type.
        return actual.toLongLong() == expected.toLongLong();
    }
}

struct RoundTrip {
    // Shown through SCOPED_TRACE, so a failure names its case.
    const char* name;
    QString column;
    QVariant initial; // written by the other connection; invalid: NULL
    // Builds the control inside the window and returns the one to bind.
    std::function<QWidget*(QWidget* window)> make;
    // Empty for controls that take no list.
    TFillProc fill;
    QString loadedText; // GetText after loading
    // What the user does; the binding is handed over for what the user cannot do directly.
    std::function<void(QWidget* control, TDVControl& binding)> edit;
    QVariant saved; // the column afterwards; invalid: NULL
    // When set, Open must fail and log an error; the edit is skipped and the column must keep its
    // starting value.
    bool loadFails = false;
};

// Every editor from the column into its control and back, through the whole engine.
TEST_F(EditFieldTest, EditorsRoundTripTheirColumns) {
    // Shared list of a dash with id 0 and two letters with ids 1 and 2.
    const TFillProc letters =
        entries({{QStringLiteral("-"), 0}, {QStringLiteral("А"), 1}, {QStringLiteral("Б"), 2}});
    const std::vector<RoundTrip> cases = {
        {"spin edit that may be empty: NULL, empty, NULL",
         QStringLiteral("QTY"),
         QVariant(),
         [](QWidget* w) {
             auto* spin = new TSpinEdit(w);
             // Lets the spin edit hold no number, so NULL loads as an empty text instead of 0.
             spin->SetAllowNull(true);
             return spin;
         },
         {},
         QString(),
         [](QWidget* c, TDVControl&) {
             // Typing a number and then clearing it marks the binding modified, while the value
             // ends up NULL again.
             static_cast<TSpinEdit*>(c)->SetText(QStringLiteral("5"));
             static_cast<TSpinEdit*>(c)->SetText(QString());
         },
         QVariant()},
        {"spin edit that may be empty keeps a 0",
         QStringLiteral("QTY"),
         0,
         [](QWidget* w) {
             // With empty allowed, a stored 0 still shows as "0" and saves as 0.
             auto* spin = new TSpinEdit(w);
             spin->SetAllowNull(true);
             return spin;
         },
         {},
         QStringLiteral("0"),
         [](QWidget*, TDVControl& b) { b.SetModified(true); },
         0},
        {"spin edit that may not be empty shows 0 as empty and saves 0",
         QStringLiteral("QTY"),
         0,
         [](QWidget* w) { return new TSpinEdit(w); },
         {},
         QString(),
         [](QWidget*, TDVControl& b) { b.SetModified(true); },
         0},
        {"spin edit writes a fractional number into a BCD column",
         QStringLiteral("PRICE"),
         QVariant(),
         [](QWidget* w) { return new TSpinEdit(w); },
         {},
         QString(),
         [](QWidget* c, TDVControl&) { static_cast<TSpinEdit*>(c)->SetText(QStringLiteral("12,5")); },
         12.5},
        {"combo box without selection saves 0 into a number", QStringLiteral("KIND_ID"), 2,
         [](QWidget* w) { return new QComboBox(w); }, letters, QStringLiteral("Б"),
         [](QWidget* c, TDVControl&) { static_cast<QComboBox*>(c)->setCurrentIndex(-1); }, 0},
        {"combo box without selection saves an empty text", QStringLiteral("NAME"), QStringLiteral("б"),
         [](QWidget* w) { return new QComboBox(w); }, letters, QStringLiteral("Б"),
         [](QWidget* c, TDVControl&) { static_cast<QComboBox*>(c)->setCurrentIndex(-1); },
         QStringLiteral("")},
        {"typed combo text saves its item's 64-bit id", QStringLiteral("REF_ID"), QVariant(),
         [](QWidget* w) {
             // Editable combo whose typed text "большой" differs in case from the item "Большой";
             // the case expects that item's id, which needs more than 32 bits.
             auto* box = new QComboBox(w);
             box->setEditable(true);
             return box;
         },
         entries({{QStringLiteral("Один"), 1}, {QStringLiteral("Большой"), 5'000'000'002}}), QString(),
         [](QWidget* c, TDVControl&) { static_cast<QComboBox*>(c)->setEditText(QStringLiteral("большой")); },
         qlonglong(5'000'000'002)},
        {"checked combo box saves the ticked ids", QStringLiteral("IDS"), QStringLiteral("2"),
         [](QWidget* w) { return new TekCheckedComboBox(w); }, letters, QStringLiteral("Б"),
         [](QWidget*, TDVControl& b) { b.SetValue(QStringLiteral("1|2")); }, QStringLiteral("1|2")},
        {"checked combo box field with a piece that is no number fails to load",
         QStringLiteral("IDS"),
         QStringLiteral("5|x"),
         [](QWidget* w) { return new TekCheckedComboBox(w); },
         letters,
         QString(),
         {},
         QStringLiteral("5|x"),
         true},
        {"radio group with none ticked saves NULL",
         QStringLiteral("KIND_ID"),
         3,
         [](QWidget* w) {
             // Three buttons under a plain parent widget; the first is the one bound, and the
             // others are reached through its parent.
             auto* group = new QWidget(w);
             new QRadioButton(QStringLiteral("1"), group);
             new QRadioButton(QStringLiteral("2"), group);
             new QRadioButton(QStringLiteral("3"), group);
             return group->findChildren<QRadioButton*>().first();
         },
         {},
         QStringLiteral("3"),
         [](QWidget* c, TDVControl&) { c->parentWidget()->findChildren<QRadioButton*>().last()->click(); },
         QVariant()},
        {"radio group with a fill procedure saves the tag", QStringLiteral("KIND_ID"), QVariant(),
         [](QWidget* w) {
             // Buttons without captions; the fill procedure supplies their captions and the tags 7
             // and 9, and clicking the second is expected to store 9.
             auto* group = new QWidget(w);
             new QRadioButton(group);
             new QRadioButton(group);
             return group->findChildren<QRadioButton*>().first();
         },
         entries({{QStringLiteral("Продажа"), 7}, {QStringLiteral("Аренда"), 9}}), QString(),
         [](QWidget* c, TDVControl&) { c->parentWidget()->findChildren<QRadioButton*>().last()->click(); },
         9},
        {"date edit without a date saves NULL",
         QStringLiteral("REG_DATE"),
         QDate(2024, 3, 5),
         [](QWidget* w) { return new TDateEdit(w); },
         {},
         QStringLiteral("05.03.2024"),
         [](QWidget* c, TDVControl&) { static_cast<TDateEdit*>(c)->clear(); },
         QVariant()},
        {"date edit loads a timestamp as its date",
         QStringLiteral("REG_DT"),
         QDateTime(QDate(2024, 3, 5), QTime(14, 30)),
         [](QWidget* w) { return new TDateEdit(w); },
         {},
         QStringLiteral("05.03.2024"),
         [](QWidget*, TDVControl& b) { b.SetModified(true); },
         QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"time edit saves the time of day",
         QStringLiteral("START_TIME"),
         QVariant(),
         [](QWidget* w) { return new TTimeEdit(w); },
         {},
         QStringLiteral(":"),
         [](QWidget* c, TDVControl&) { static_cast<TTimeEdit*>(c)->setText(QStringLiteral("09:45")); },
         QVariant(QTime(9, 45))},
        {"check tree loads a negative and a positive id together", QStringLiteral("IDS"),
         QStringLiteral("-1|5"), [](QWidget* w) { return new QTreeView(w); },
         entries({{QStringLiteral("Любой"), -1}, {QStringLiteral("Пять"), 5}, {QStringLiteral("Шесть"), 6}}),
         QStringLiteral("Любой, Пять"), [](QWidget*, TDVControl& b) { b.SetModified(true); },
         QStringLiteral("-1|5")},
        {"edit keeps an empty text apart from NULL",
         QStringLiteral("NAME"),
         QVariant(),
         [](QWidget* w) { return new QLineEdit(w); },
         {},
         QString(),
         [](QWidget* c, TDVControl&) {
             // Typing and then clearing marks the edit as the user's, and the column gets an empty
             // string rather than NULL.
             static_cast<QLineEdit*>(c)->setText(QStringLiteral("а"));
             static_cast<QLineEdit*>(c)->clear();
         },
         QStringLiteral("")},
        {"edit drops control characters",
         QStringLiteral("NAME"),
         QStringLiteral("а"),
         [](QWidget* w) { return new QLineEdit(w); },
         {},
         QStringLiteral("а"),
         [](QWidget* c, TDVControl&) { static_cast<QLineEdit*>(c)->setText(QStringLiteral("б\x01в")); },
         QStringLiteral("бв")},
        {"memo round-trips a text column of a BLOB",
         QStringLiteral("MEMO"),
         QStringLiteral("строка"),
         [](QWidget* w) { return new QPlainTextEdit(w); },
         {},
         QStringLiteral("строка"),
         [](QWidget* c, TDVControl&) {
             // The line break in the memo text is expected to survive the round trip.
             static_cast<QPlainTextEdit*>(c)->setPlainText(QStringLiteral("раз\nдва"));
         },
         QStringLiteral("раз\nдва")},
        {"check box saves 1 and 0",
         QStringLiteral("FLAG"),
         1,
         [](QWidget* w) { return new QCheckBox(w); },
         {},
         QStringLiteral("1"),
         [](QWidget* c, TDVControl&) { static_cast<QCheckBox*>(c)->click(); },
         0},
    };

    // Ids start at 101, one row per case, so no case reads another's row.
    qint64 id = 100;
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        // Only the case's column is written; an invalid starting value leaves it NULL.
        otherInsert(id, c.column, c.initial);
        // A fresh window per case, destroyed with its controls at the end of each pass.
        QWidget window;
        QWidget* control = c.make(&window);
        TTestEditData ed(&window, *record, 0, 0, id);
        // AddField returns the binding's index, and GetControl turns it into the binding itself.
        TDVControl* binding = ed.GetControl(ed.AddField(control, c.column, QString(), c.fill));
        // Taken before Open, so a failed load can be shown to have added to the log.
        const QByteArray logBefore = errorLog();

        ed.Open();

        // A mismatch stops the whole test at the first wrong case.
        ASSERT_EQ(ed.Failed, c.loadFails);
        if (c.loadFails) {
            EXPECT_GT(errorLog().size(), logBefore.size());
            // The piece "x" in "5|x" cannot be read as a number, which raises the conversion
            // error.
            EXPECT_TRUE(errorLog().contains("EConvertError"));
        } else {
            EXPECT_EQ(binding->GetText(), c.loadedText);
            EXPECT_FALSE(binding->GetModified());
            c.edit(control, *binding);
            EXPECT_TRUE(binding->GetModified());
            ASSERT_TRUE(ed.Save());
        }
        // Both paths end here: after a save, or, for a failed load, with the column as it was
        // first written.
        const QVariant stored = otherValue(id, c.column);
        EXPECT_TRUE(sameValue(stored, c.saved)) << stored.toString().toStdString();
    }
}

TEST_F(EditFieldTest, BindingAControlOfNoKindFails) {
    // The list is built straight over the record, without an editor.
    TEditFieldsList list(record.get());
    QWidget window;
    auto* widget = new QWidget(&window);
    try {
        // A plain QWidget is no editor kind the list can bind.
        list.Add(widget, QStringLiteral("NAME"));
        FAIL() << "no error";
    } catch (const EInvalidCast& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не определен элемент управления для поля 'NAME'"));
    }
    auto* edit = new QLineEdit(&window);
    try {
        // A line edit is refused for a memo field, and the message names the class actually given.
        list.AddMemo(edit, QStringLiteral("MEMO"), QString(), false, 0, false, 40, 120);
        FAIL() << "no error";
    } catch (const EInvalidCast& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Неверный элемент управления для поля 'MEMO'. Необходим элемент TMemo. "
                                 "Используется QLineEdit"));
    }
    // Neither refused control was added.
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(EditFieldTest, ChoosersReadAndWriteThroughTheRecord) {
    otherExec(QStringLiteral("INSERT INTO EDIT_TEST_REF (ID, CAPTION) VALUES (2, 'Справка')"));
    otherExec(
        QStringLiteral("INSERT INTO EDIT_TEST (ID, NAME, NOTE, KIND_ID, IDS) VALUES (30, 'а', 'б', 2, '2')"));
    QWidget window;
    auto* left = new QListView(&window);
    auto* right = new QListView(&window);
    auto* add = new QPushButton(&window);
    auto* remove = new QPushButton(&window);
    auto* edPhone = new QLineEdit(&window);
    auto* laPhone = new QLabel(&window);
    auto* btPhone = new QToolButton(&window);
    TTestEditData ed(&window, *record, 0, 0, 30);
    int dualChanges = 0;
    // The callback counts change notices from the dual list.
    const int dual = ed.AddDualListField(
        left, right, add, remove, [&](TDualListParam*) { ++dualChanges; }, QStringLiteral("IDS"), QString(),
        entries({{QStringLiteral("А"), 1}, {QStringLiteral("Б"), 2}, {QStringLiteral("В"), 3}}));
    // The index column picks the second field; the joined caption is shown but never written.
    const int group =
        ed.AddFieldGroup(edPhone, laPhone, btPhone, QStringLiteral("KIND_ID"), QStringLiteral("Телефон"),
                         {QStringLiteral("NAME"), QStringLiteral("NOTE"), QStringLiteral("CAPTION")},
                         {QStringLiteral("Первый"), QStringLiteral("Второй"), QStringLiteral("Справка")}, {});
    ed.Open();
    ASSERT_FALSE(ed.Failed);
    EXPECT_EQ(ed.GetControl(dual)->GetValue(), QStringLiteral("2"));
    // Loading sets the dual list without firing its change callback.
    EXPECT_EQ(dualChanges, 0);
    EXPECT_EQ(edPhone->text(), QStringLiteral("б"));
    EXPECT_FALSE(ed.GetModified());
    // The joined CAPTION is read-only in the record, while an ordinary column is not.
    EXPECT_TRUE(record->ReadOnly(QStringLiteral("CAPTION")));
    EXPECT_FALSE(record->ReadOnly(QStringLiteral("NOTE")));

    ed.GetControl(dual)->SetValue(QStringLiteral("3|1"));
    edPhone->setText(QStringLiteral("новый"));
    // Editing the shown field marks the group binding modified.
    EXPECT_TRUE(ed.GetControl(group)->GetModified());

    ASSERT_TRUE(ed.Save());
    // The ids "3|1" are stored in ascending order as "1|3".
    EXPECT_EQ(otherValue(30, QStringLiteral("IDS")).toString(), QStringLiteral("1|3"));
    EXPECT_EQ(otherValue(30, QStringLiteral("NOTE")).toString(), QStringLiteral("новый"));
    EXPECT_EQ(otherValue(30, QStringLiteral("NAME")).toString(), QStringLiteral("а"));
    // Only the picked field is written; NAME and the index column keep their values.
    EXPECT_EQ(otherValue(30, QStringLiteral("KIND_ID")).toInt(), 2);
}

} // namespace
