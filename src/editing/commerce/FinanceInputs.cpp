/*
 * Ties each kind of editor control to one TFinanceInput of a TCommerceFinance, so that a user
 * action on the control calls finance.Input with that input. The spin box overload reaches the
 * same line edit connection through the spin box's child edit.
 */
#include "editing/commerce/FinanceInputs.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>

void ConnectFinanceInput(QLineEdit* edit, TCommerceFinance& finance, TFinanceInput input) {
    // The lambda keeps finance by reference, so the finance object must outlive the control; the
    // connection's context is the control itself, so the connection ends when the control is
    // destroyed.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [&finance, input] { finance.Input(input); });
}

// A spin box with no child QLineEdit gets no connection and never reports input.
void ConnectFinanceInput(QAbstractSpinBox* spin, TCommerceFinance& finance, TFinanceInput input) {
    // A spin box's own signals fire for set values too; its edit tells typing apart.
    if (auto* edit = spin->findChild<QLineEdit*>())
        ConnectFinanceInput(edit, finance, input);
}

void ConnectFinanceInput(QComboBox* combo, TCommerceFinance& finance, TFinanceInput input) {
    QObject::connect(combo, &QComboBox::activated, combo, [&finance, input] { finance.Input(input); });
}

void ConnectFinanceInput(QAbstractButton* button, TCommerceFinance& finance, TFinanceInput input) {
    QObject::connect(button, &QAbstractButton::clicked, button, [&finance, input] { finance.Input(input); });
}
