#pragma once

#include "editing/commerce/CommerceFinance.h"

class QAbstractButton;
class QAbstractSpinBox;
class QComboBox;
class QLineEdit;

// The editors hand the arithmetic only what the user did: text he typed (textEdited), an item he
// chose (activated), a box he clicked (clicked). A value the arithmetic writes into a control
// emits none of these, so it starts no further recalculation.
void ConnectFinanceInput(QLineEdit* edit, TCommerceFinance& finance, TFinanceInput input);
void ConnectFinanceInput(QAbstractSpinBox* spin, TCommerceFinance& finance, TFinanceInput input);
void ConnectFinanceInput(QComboBox* combo, TCommerceFinance& finance, TFinanceInput input);
void ConnectFinanceInput(QAbstractButton* button, TCommerceFinance& finance, TFinanceInput input);
