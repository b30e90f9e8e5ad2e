/*
 * Drives the item editor dialog with scripted user actions. The tests check its DPI-scaled layout,
 * its check for empty required fields, which rows it writes back, and Return/Escape handling; the
 * last test covers the control list on its own. The fixture's Edit arms a zero-delay timer and
 * then calls the editor's Edit, so the script acts on the open modal form and the test then reads
 * Edit's result. SetUp routes message boxes to a recorder that answers Ok, so warnings land in
 * boxes instead of waiting for a user; TearDown removes it.
 */
#include "ItemListFixture.h"
#include "support/Printers.h"

#include "framework/itemlist/ItemEditor.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace itemlisttest;

// %1 is filled with the captions of the still-empty required fields, joined by ", " (see the first
// check in EmptyRequiredFieldsAreReportedInOneMessage).
const QString kRequiredMessage =
    QStringLiteral("Следующие поля не заполнены или содержат некорректные данные:\r\n%1");

class ItemEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        fields = ItemsFields();
        // The recorder captures this fixture, which is why TearDown must clear it.
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r;
            return QMessageBox::Ok;
        });
    }
    void TearDown() override { SetMessageBoxAnswerer({}); }

    // The caller's name, link and quantity fill the third to fifth values; the other values stay
    // fixed. Tests read them back through fNAME, fLINK and fQTY.
    TekItemInt* NewItem(const QString& name, const QString& link, int qty) {
        return items.GetItem(items.AddValues(*fields, {1, 0, name, link, qty, 2.5, true, 0.0}));
    }

    // Runs the editor; the script plays the user on the open dialog and should close it.
    bool Edit(TekItemInt& item, const std::function<void(TDVItemEditorForm&)>& script,
              TekItemFieldListInt* fieldList = nullptr) {
        // ran proves the timer found the dialog. If no TDVItemEditorForm was the active modal
        // widget, the script never ran and the EXPECT after Edit fails.
        bool ran = false;
        // A zero-delay single shot fires from the event loop, so it runs while editor.Edit is
        // waiting on the open dialog.
        QTimer::singleShot(0, [&] {
            auto* form = dynamic_cast<TDVItemEditorForm*>(QApplication::activeModalWidget());
            if (!form)
                return;
            ran = true;
            script(*form);
            if (form->isVisible()) // never hang on a script that left it open
                form->reject();
        });
        // A null fieldList falls back to the fixture's own fields.
        const bool result = editor.Edit(fieldList ? *fieldList : *fields, item);
        EXPECT_TRUE(ran);
        return result;
    }

    // Tests index the result as rows in layout order: 0 name, 1 link, 2 quantity.
    static QList<QLineEdit*> Edits(QWidget& form) { return form.findChildren<QLineEdit*>(); }

    std::unique_ptr<TekItemFieldList> fields;
    TekItemList items;
    TDVItemEditor editor{nullptr};
    QList<MessageBoxRequest> boxes;
};

// Positions scale with logical DPI over 96, each length rounded on its own: left 136, width 241,
// top 8, row step 24. At 144 dpi the scale is 1.5, giving left 204, width 362, rows at 12, 48 and
// 84, the label at 120, and a form width of 204 + 362 + 8 = 574.
TEST_F(ItemEditorTest, RowsAreLaidOutFromThePixelsPerInch) {
    editor.Caption = QStringLiteral("Ссылка");
    TekItemInt* item = NewItem(QStringLiteral("Альфа"), QStringLiteral("https://a.example"), 5);
    Edit(*item, [&](TDVItemEditorForm& form) {
        const double scale = form.logicalDpiY() / 96.0;
        auto rnd = [](double x) { return int(std::nearbyint(x)); };
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Ссылка"));
        // Rows: three edit boxes, then the label row.
        ASSERT_EQ(editor.Count(), 4);
        EXPECT_EQ(editor.GetField(1)->GetName(), QStringLiteral("LINK"));
        EXPECT_EQ(editor.GetValue(2)->GetAsInt64(), 5);
        const QList<QLineEdit*> edits = Edits(form);
        ASSERT_EQ(edits.size(), 3);
        EXPECT_EQ(edits[0]->text(), QStringLiteral("Альфа"));
        EXPECT_EQ(edits[2]->text(), QStringLiteral("5"));
        // The first edit row takes the focus when the dialog opens.
        EXPECT_EQ(form.focusWidget(), edits[0]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(edits[i]->geometry().left(), rnd(136 * scale)) << i;
            EXPECT_EQ(edits[i]->width(), rnd(241 * scale)) << i;
            EXPECT_EQ(edits[i]->y(), rnd(8 * scale) + i * rnd(24 * scale)) << i;
        }
        QLabel* active = nullptr;
        for (QLabel* l : form.findChildren<QLabel*>())
            if (l->text() == QStringLiteral("True"))
                active = l;
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(active->y(), rnd(8 * scale) + 3 * rnd(24 * scale));
        EXPECT_EQ(form.width(), rnd(136 * scale) + rnd(241 * scale) + 8);
        // Height adds a scaled 16 and a fixed 36 below the last row; the fixed part is the same 36
        // the bare dialog below consists of besides its margin.
        EXPECT_EQ(form.height(), rnd(8 * scale) + 3 * rnd(24 * scale) + rnd(16 * scale) + 36);
        // Exact caption geometry is checked only at exactly 96 dpi, where no rounding applies.
        if (scale == 1.0) {
            QLabel* caption = nullptr;
            for (QLabel* l : form.findChildren<QLabel*>())
                if (l->text() == QStringLiteral("Наименование"))
                    caption = l;
            ASSERT_NE(caption, nullptr);
            EXPECT_EQ(caption->geometry().topLeft(), QPoint(8, 12));
            EXPECT_EQ(caption->width(), 120);
        }
        form.btCancel->click();
    });

    // Without editable fields the dialog is only its margin and the buttons' reserve.
    TekItemFieldList columnsOnly;
    // NAME is only a column here, so the dialog gets no edit rows at all.
    columnsOnly.Add(QStringLiteral("NAME"), QStringLiteral("Наименование"), ekString, ekEdit, ekRequired,
                    ekColumn);
    TekItemList other;
    TekItemInt* bare = other.GetItem(other.AddNew(columnsOnly));
    // Cancelled, Edit returns false.
    EXPECT_FALSE(Edit(
        *bare,
        [&](TDVItemEditorForm& form) {
            EXPECT_EQ(form.height(), int(std::nearbyint(8 * form.logicalDpiY() / 96.0)) + 36);
            EXPECT_TRUE(Edits(form).isEmpty());
            form.btCancel->click();
        },
        &columnsOnly));
}

// Name and link start empty and both are required. The first OK, clicked with the focus on the
// quantity, must raise one box naming both fields, move the focus to the first empty one, keep the
// dialog open and leave the item unmarked.
TEST_F(ItemEditorTest, EmptyRequiredFieldsAreReportedInOneMessage) {
    TekItemInt* item = NewItem(QString(), QString(), 0);
    const bool confirmed = Edit(*item, [&](TDVItemEditorForm& form) {
        const QList<QLineEdit*> edits = Edits(form);
        edits[2]->setFocus();
        form.btOK->click();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, kRequiredMessage.arg(QStringLiteral("Наименование, Ссылка")));
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Внимание!"));
        EXPECT_EQ(boxes[0].icon, MsgIcon::Warning);
        EXPECT_EQ(form.focusWidget(), edits[0]);
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(item->GetChanged());

        // Only what is still empty is named, and the focus goes there.
        edits[0]->setText(QStringLiteral("Имя"));
        form.btOK->click();
        ASSERT_EQ(boxes.size(), 2);
        EXPECT_EQ(boxes[1].text, kRequiredMessage.arg(QStringLiteral("Ссылка")));
        EXPECT_EQ(form.focusWidget(), edits[1]);

        edits[1]->setText(QStringLiteral("https://b.example"));
        form.btOK->click();
        // With both fields filled, the check passes and OK closes the dialog.
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_TRUE(confirmed);
    // The successful save added no box to the two warnings.
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_TRUE(item->GetChanged());
    EXPECT_EQ(item->GetValue(fNAME)->GetAsString(), QStringLiteral("Имя"));
    EXPECT_EQ(item->GetValue(fLINK)->GetAsString(), QStringLiteral("https://b.example"));
}

// Row order in withPrice: 0 NAME edit, 1 PRICE edit, 2 ACTIVE label.
TEST_F(ItemEditorTest, OnlyModifiedEditRowsAreWrittenBack) {
    // A float shown with two decimals: untouched, it keeps all of its own.
    TekItemFieldList withPrice;
    withPrice.Add(QStringLiteral("NAME"), QStringLiteral("Наименование"), ekString, ekEdit, ekRequired,
                  ekEditorRow);
    withPrice.Add(QStringLiteral("PRICE"), QStringLiteral("Цена"), ekFloat, ekEdit, 0, ekEditorRow);
    withPrice.Add(QStringLiteral("ACTIVE"), QStringLiteral("Активна"), ekBoolean, ekLabel, 0, ekEditorRow);
    TekItemList list;
    TekItemInt* item = list.GetItem(list.AddValues(withPrice, {QStringLiteral("Альфа"), 1.234, true}));

    EXPECT_TRUE(Edit(
        *item,
        [&](TDVItemEditorForm& form) {
            // The float is shown with two decimals and a comma, so 1.234 appears as "1,23".
            EXPECT_EQ(Edits(form)[1]->text(), QStringLiteral("1,23"));
            form.btOK->click();
        },
        &withPrice));
    // OK with no row modified marks nothing changed and keeps 1.234, not the shown 1.23.
    EXPECT_FALSE(item->GetChanged());
    EXPECT_EQ(item->GetValue(1)->GetAsFloat(), 1.234);
    EXPECT_TRUE(boxes.isEmpty());

    // A label row is shown, never written back, even when its text changes.
    EXPECT_TRUE(Edit(
        *item,
        [&](TDVItemEditorForm& form) {
            // Row 2 is the label; setting its text never marks it modified, so ACTIVE stays true.
            form.Controls()->SetText(2, QStringLiteral("False"));
            Edits(form)[0]->setText(QStringLiteral("Бета"));
            form.btOK->click();
        },
        &withPrice));
    // Only the name edit was modified, so the price keeps all its decimals.
    EXPECT_TRUE(item->GetChanged());
    EXPECT_EQ(item->GetValue(0)->GetAsString(), QStringLiteral("Бета"));
    EXPECT_EQ(item->GetValue(1)->GetAsFloat(), 1.234);
    EXPECT_TRUE(item->GetValue(2)->GetAsBoolean());
}

// "abc" does not convert to the quantity. OK then raises one box captioned "Ошибка" and keeps the
// dialog open; Cancel then makes Edit return false.
TEST_F(ItemEditorTest, ATextThatDoesNotConvertAbortsTheSave) {
    TekItemInt* item = NewItem(QStringLiteral("Альфа"), QStringLiteral("https://a.example"), 5);
    const bool confirmed = Edit(*item, [&](TDVItemEditorForm& form) {
        const QList<QLineEdit*> edits = Edits(form);
        edits[0]->setText(QStringLiteral("Бета"));
        edits[2]->setText(QStringLiteral("abc"));
        form.btOK->click();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Ошибка"));
        EXPECT_TRUE(form.isVisible());
        form.btCancel->click();
    });
    EXPECT_FALSE(confirmed);
    // The rows before the bad one were written already.
    EXPECT_EQ(item->GetValue(fNAME)->GetAsString(), QStringLiteral("Бета"));
    EXPECT_EQ(item->GetValue(fQTY)->GetAsInt64(), 5);
}

// Return in an edit acts as OK and writes 12. Escape acts as Cancel: the typed name is dropped and
// no box is raised.
TEST_F(ItemEditorTest, EnterConfirmsAndEscapeCloses) {
    TekItemInt* item = NewItem(QStringLiteral("Альфа"), QStringLiteral("https://a.example"), 5);
    EXPECT_TRUE(Edit(*item, [&](TDVItemEditorForm& form) {
        QLineEdit* qty = Edits(form)[2];
        qty->setText(QStringLiteral("12"));
        QTest::keyClick(qty, Qt::Key_Return);
    }));
    EXPECT_EQ(item->GetValue(fQTY)->GetAsInt64(), 12);

    EXPECT_FALSE(Edit(*item, [&](TDVItemEditorForm& form) {
        QLineEdit* name = Edits(form)[0];
        name->setText(QStringLiteral("Бета"));
        QTest::keyClick(name, Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
    }));
    EXPECT_EQ(item->GetValue(fNAME)->GetAsString(), QStringLiteral("Альфа"));
    EXPECT_EQ(boxes.size(), 0);
}

// Add returns the new control's index, or -1 for a kind other than label or edit (3 here). That
// call adds nothing, so Count stays 2.
TEST(ItemEditorControls, ControlListMakesLabelsAndEditsOnly) {
    QWidget parent;
    TekControlList controls;
    EXPECT_EQ(controls.Add(&parent, QStringLiteral("Метка"), ekLabel), 0);
    EXPECT_EQ(controls.Add(&parent, QStringLiteral("Поле"), ekEdit), 1);
    EXPECT_EQ(controls.Add(&parent, QStringLiteral("Нет"), 3), -1);
    ASSERT_EQ(controls.Count(), 2);
    EXPECT_EQ(controls.GetControl(0)->GetCaption(), QStringLiteral("Метка"));

    // An edit is modified by any change of its text; a label never is.
    controls.SetText(0, QStringLiteral("a"));
    controls.SetText(1, QStringLiteral("b"));
    EXPECT_FALSE(controls.GetControl(0)->Modified);
    EXPECT_TRUE(controls.GetControl(1)->Modified);
    QString text;
    controls.GetText(1, text);
    EXPECT_EQ(text, QStringLiteral("b"));
    // The required validator passes non-empty text and fails once the text is emptied.
    EXPECT_TRUE(TekRequiredValidator(controls.GetControl(1)).IsValid());
    controls.SetText(1, QString());
    EXPECT_FALSE(TekRequiredValidator(controls.GetControl(1)).IsValid());
}

} // namespace
