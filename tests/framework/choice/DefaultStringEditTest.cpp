/*
 * Tests on the field-values dialog for four rows: a line, a combo, a check box and a memo. They
 * cover its layout with and without a header, the argument checks of AskFieldValues, confirming
 * and cancelling, and the validate, fill and change callbacks. ask() runs the modal dialog and
 * queues a zero-delay timer, so the script acts on the open dialog from inside its event loop.
 * kRows, kCaptions and each values list are parallel, one entry per row.
 */
#include "support/Printers.h"

#include "framework/choice/DefaultStringEdit.h"
#include "platform/Exceptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Row kinds and captions line up index by index with any values list passed along.
const QList<quint8> kRows{dfkEdit, dfkCombo, dfkCheckBox, dfkMemo};
const QStringList kCaptions{"Фамилия", "Показывать как", "Автоматически отмечать объекты для выгрузки",
                            "Заметка"};

// Builds the dialog without showing it, for layout checks. The caller owns the returned object.
TfmDefaultStringEdit* make(const QString& header, const QStringList& values = {"Иванов", "", "1", ""}) {
    return new TfmDefaultStringEdit(nullptr, "Имя", header, {}, {}, {}, kRows, values, kCaptions);
}

// Runs the dialog: the script acts on it once it is up.
bool ask(QStringList& values, const std::function<void(TfmDefaultStringEdit&)>& script,
         TDefaultValidate validate = {}, TDefaultFill fill = {}, TDefaultFieldChange change = {}) {
    // The timer fires only once the modal loop is running, so the active modal widget is the
    // dialog. A failed ASSERT here leaves only the lambda.
    QTimer::singleShot(0, [script] {
        auto* dialog = qobject_cast<TfmDefaultStringEdit*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        script(*dialog);
        // Closing a dialog the script left open makes AskFieldValues return instead of waiting
        // forever.
        if (dialog->isVisible())
            dialog->reject(); // a script that left it open
    });
    return AskFieldValues(nullptr, "Имя", "", std::move(validate), std::move(fill), std::move(change), kRows,
                          values, kCaptions);
}

TEST(DefaultStringEditTest, RowsArePlacedBelowTheHeaderOrAtTheTop) {
    std::unique_ptr<TfmDefaultStringEdit> withHeader(make("Введите наименование агентства"));
    std::unique_ptr<TfmDefaultStringEdit> without(make(""));
    // The header pushes the first control down by 48 pixels: top 56 instead of 8.
    EXPECT_EQ(withHeader->Fields().GetItem(0)->Control()->geometry().topLeft(), QPoint(136, 56));
    EXPECT_EQ(without->Fields().GetItem(0)->Control()->geometry().topLeft(), QPoint(136, 8));
    EXPECT_EQ(without->Fields().GetItem(0)->Label()->pos(), QPoint(8, 12));
    EXPECT_EQ(withHeader->height() - without->height(), 48);
    EXPECT_EQ(without->width(), 345);
    // Each row starts on the next multiple of 8 below the one before; the buttons follow
    // the bottom edge.
    int top = 8;
    for (int i = 0; i < without->Fields().Count(); ++i) {
        const QWidget* control = without->Fields().GetItem(i)->Control();
        EXPECT_EQ(control->y(), top);
        EXPECT_EQ(control->width(), 201);
        // An exact multiple still adds a step. A 21-pixel control gives (2 + 1) * 8 = 24, and so
        // does a 16-pixel one, so the next row starts 24 below.
        top += (control->height() / 8 + 1) * 8;
    }
    EXPECT_EQ(without->height(), top + 49);
    // The buttons sit 16 below the last row step and are 25 tall, leaving 8 pixels before the
    // height of top + 49.
    EXPECT_EQ(without->btOK->geometry(), QRect(168, top + 16, 81, 25));
    EXPECT_EQ(without->btCancel->geometry(), QRect(256, top + 16, 81, 25));

    // A check box carries its own caption and has no separate label.
    const TDefaultField* check = without->Fields().GetItem(2);
    EXPECT_TRUE(check->Label()->isHidden());
    EXPECT_EQ(qobject_cast<QCheckBox*>(check->Control())->text(), kCaptions[2]);
    EXPECT_EQ(without->Fields().IndexOfControl(check->Control()), 2);
    // Only controls map to rows; a label, even a hidden one, gives -1.
    EXPECT_EQ(without->Fields().IndexOfControl(check->Label()), -1);
}

TEST(DefaultStringEditTest, ArraysOfDifferentLengthsOrNoRowsAreRefused) {
    QStringList values{"a"};
    // One value for four rows is refused, and so is a call with no rows at all.
    EXPECT_THROW(AskFieldValues(nullptr, "Имя", "", {}, {}, {}, kRows, values, kCaptions), EInvalidArgument);
    values.clear();
    EXPECT_THROW(AskFieldValues(nullptr, "Имя", "", {}, {}, {}, {}, values, {}), EInvalidArgument);
}

TEST(DefaultStringEditTest, ConfirmedValuesComeBackPerRowAndCancelKeepsThem) {
    QStringList values{"Иванов", "Иван", "1", "строка"};
    int filled = 0;
    EXPECT_TRUE(ask(
        values,
        [](TfmDefaultStringEdit& d) {
            EXPECT_EQ(d.windowTitle(), "Имя");
            EXPECT_EQ(d.focusWidget(), d.Fields().GetItem(0)->Control());
            qobject_cast<QLineEdit*>(d.Fields().GetItem(0)->Control())->setText("Петров");
            qobject_cast<QCheckBox*>(d.Fields().GetItem(2)->Control())->click();
            // Enter in the line confirms. The check box click turns "1" into "0", and the rows
            // left alone come back unchanged.
            QTest::keyClick(d.Fields().GetItem(0)->Control(), Qt::Key_Return);
        },
        {}, [&filled](TDefaultFieldList& fields) { filled += fields.Count(); }));
    EXPECT_EQ(values, (QStringList{"Петров", "Иван", "0", "строка"}));
    // Four fields counted once means the fill callback ran a single time, over all four rows.
    EXPECT_EQ(filled, 4);

    EXPECT_FALSE(ask(values, [](TfmDefaultStringEdit& d) {
        qobject_cast<QLineEdit*>(d.Fields().GetItem(0)->Control())->setText("Сидоров");
        QTest::keyClick(d.Fields().GetItem(0)->Control(), Qt::Key_Escape);
    }));
    // Escape makes ask return false and leaves values as the first call set them, so "Сидоров"
    // never arrives.
    EXPECT_EQ(values[0], "Петров");
}

TEST(DefaultStringEditTest, EnterInAMemoMakesALineAndARefusedOkKeepsTheDialogOpen) {
    QStringList values{"", "", "0", "первая"};
    int asked = 0;
    std::vector<int> changes;
    EXPECT_TRUE(ask(
        values,
        [&asked](TfmDefaultStringEdit& d) {
            auto* memo = qobject_cast<QPlainTextEdit*>(d.Fields().GetItem(3)->Control());
            memo->setFocus();
            memo->moveCursor(QTextCursor::End);
            // Enter in the memo adds a line break and leaves the dialog open, unlike Enter in the
            // line row above.
            QTest::keyClick(memo, Qt::Key_Return);
            memo->insertPlainText("вторая");
            EXPECT_TRUE(d.isVisible());
            d.btOK->click();
            EXPECT_EQ(asked, 1);
            EXPECT_TRUE(d.isVisible()) << "refused: still open with what was typed";
            qobject_cast<QComboBox*>(d.Fields().GetItem(1)->Control())->setCurrentText("Иван Петров");
            d.btOK->click();
        },
        [&asked](TfmDefaultStringEdit*, TDefaultFieldList& fields) {
            // The first call fails whatever the fields hold. Later calls pass only once the combo
            // row is non-empty, so the first OK is refused and the second accepted.
            return ++asked > 1 && !fields.GetItem(1)->GetValue().isEmpty();
        },
        {}, [&changes](TDefaultFieldList&, int index) { changes.push_back(index); }));
    EXPECT_EQ(values[3], "первая\nвторая");
    EXPECT_EQ(values[1], "Иван Петров");
    EXPECT_EQ(asked, 2);
    ASSERT_FALSE(changes.empty());
    // The last change reported comes from the combo row (1), and the memo row (3) is reported at
    // some point before it.
    EXPECT_EQ(changes.back(), 1);
    EXPECT_NE(std::find(changes.begin(), changes.end(), 3), changes.end());
}

} // namespace
