/*
 * Draws a combo box whose popup items carry check boxes and whose closed face shows the ticked
 * captions. An item delegate paints each row's tick from the check-state role. The box filters its
 * popup view and viewport, turning mouse clicks and Space or Enter into toggles and swallowing the
 * events that would close the list. Every change of a tick or of the item set runs calcText, which
 * rebuilds the joined captions, offers them to OnCalcText and repaints. TComboBoxStrings lets fill
 * procedures write into a plain combo box.
 */
#include "framework/choice/CheckedComboBox.h"

#include "platform/Exceptions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <utility>

namespace {

// An item of the list: a flat check box from 1 to 14 pixels, the caption from 15.
class CheckedItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const bool highlighted = opt.state & QStyle::State_Selected;
        painter->fillRect(opt.rect, opt.palette.brush(highlighted ? QPalette::Highlight : QPalette::Base));
        QStyleOptionButton box;
        // Example: a row 18 high gives a 13 pixel box 2 pixels below the row's top; a row 12 high
        // shrinks the box to 10.
        const int side = qMin(13, opt.rect.height() - 2);
        box.rect = QRect(opt.rect.left() + 1, opt.rect.top() + (opt.rect.height() - side) / 2, side, side);
        // Only Qt::Checked draws as ticked; a partially checked state draws unticked.
        box.state =
            QStyle::State_Enabled |
            (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
        const QRect text = opt.rect.adjusted(15, 0, 0, 0);
        painter->setPen(opt.palette.color(highlighted ? QPalette::HighlightedText : QPalette::Text));
        // A caption too wide for the space right of the box ends in an ellipsis.
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, text.width()));
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Rows are at least 16 high: a font height of 13 gives 16, and 18 gives 20; the width
        // grows by the 15 pixels of the box column.
        size.setHeight(qMax(option.fontMetrics.height() + 2, 16));
        size.setWidth(size.width() + 15);
        return size;
    }
};

} // namespace

TekCheckedComboBox::TekCheckedComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setItemDelegate(new CheckedItemDelegate(this));
    // Filtering both the view and its viewport lets eventFilter see presses, releases and keys in
    // the open list before QComboBox does.
    view()->installEventFilter(this);
    view()->viewport()->installEventFilter(this);
    // The shown text follows the items, whoever adds or removes them.
    connect(model(), &QAbstractItemModel::rowsInserted, this, &TekCheckedComboBox::calcText);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, &TekCheckedComboBox::calcText);
    connect(model(), &QAbstractItemModel::modelReset, this, &TekCheckedComboBox::calcText);
}

bool TekCheckedComboBox::GetChecked(int position) const {
    if (position < 0 || position >= count())
        return false;
    // Out-of-range positions, -1 included, read as unticked.
    return itemData(position, Qt::CheckStateRole).toInt() == Qt::Checked;
}

void TekCheckedComboBox::SetChecked(int position, bool state) {
    if (position == -1)
        return;
    if (position < 0 || position >= count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(position));
    setItemData(position, state ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    // Each call rebuilds the text and calls OnCalcText, so UncheckAll runs it once per item.
    calcText();
}

void TekCheckedComboBox::InsertItem(int position, const QString& caption, bool state) {
    insertItem(position, caption);
    // QComboBox appends an item given a position past the end and prepends one given a negative
    // position, and the bound finds it there: with 3 items, position 10 lands at 3, which is
    // count()-1.
    SetChecked(qBound(0, position, count() - 1), state);
}

void TekCheckedComboBox::UncheckAll() {
    for (int i = 0; i < count(); ++i)
        SetChecked(i, false);
}

void TekCheckedComboBox::calcText() {
    QStringList captions;
    for (int i = 0; i < count(); ++i)
        if (GetChecked(i))
            captions << itemText(i);
    m_checkedText = captions.join(QStringLiteral(", "));
    // OnCalcText gets the text by reference, so whatever it leaves there is what the box paints.
    if (OnCalcText)
        OnCalcText(this, m_checkedText);
    update();
}

void TekCheckedComboBox::click(int row) {
    if (row < 0 || row >= count())
        return;
    // The clicked row also becomes the current item before its tick flips.
    setCurrentIndex(row);
    SetChecked(row, !GetChecked(row));
    emit clicked();
}

void TekCheckedComboBox::showPopup() {
    // Clears a press left over from before the list opened, so the release of the opening click
    // cannot tick.
    m_pressInList = false;
    QComboBox::showPopup();
}

void TekCheckedComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The face shows the ticked captions in place of the current item's text and icon.
    option.currentText = m_checkedText;
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void TekCheckedComboBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Down:
        if (event->modifiers() == Qt::NoModifier) {
            // Moves on without ticking, and opens the list.
            if (currentIndex() < count() - 1)
                setCurrentIndex(currentIndex() + 1);
            showPopup();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Space:
        // Ticks only in the open list.
        event->accept();
        return;
    default:
        break;
    }
    // Other keys, and Down with modifiers, keep QComboBox's handling.
    QComboBox::keyPressEvent(event);
}

bool TekCheckedComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonPress)
        m_pressInList = true;
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // The release of the click that opened the list lands on the item under the box: only a
        // click made in the open list ticks.
        const bool pressed = std::exchange(m_pressInList, false);
        // A release that lands on no item ticks nothing.
        const QModelIndex index = view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (pressed && index.isValid()) {
            click(index.row());
            view()->setCurrentIndex(index);
        }
        // Swallowed, so that the list stays open.
        return true;
    }
    // Space, Return and Enter in the open list toggle the highlighted item and are consumed, so
    // Return and Enter do not close the list; with no highlighted item the row is -1, which click
    // ignores.
    if (watched == view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QModelIndex current = view()->currentIndex();
            click(current.row());
            // Puts the view's highlight back on the toggled item after click changed the current
            // item.
            view()->setCurrentIndex(current);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

// Once the combo box is destroyed its QPointer is null and every call here does nothing, with
// Count giving 0.
void TComboBoxStrings::Clear() {
    if (m_box)
        m_box->clear();
}

// Only the text reaches the box; the id and the child flag are not kept.
void TComboBoxStrings::AddItem(const QString& text, qint64, bool) {
    if (m_box)
        m_box->addItem(text);
}

int TComboBoxStrings::Count() const {
    return m_box ? m_box->count() : 0;
}

QString TComboBoxStrings::Item(int index) const {
    return m_box ? m_box->itemText(index) : QString();
}

void TComboBoxStrings::Delete(int index) {
    if (m_box)
        m_box->removeItem(index);
}
