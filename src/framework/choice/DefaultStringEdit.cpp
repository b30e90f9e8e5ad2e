/*
 * Builds a modal dialog with one labelled input row per caption and returns the edited texts.
 * TfmDefaultStringEdit lays the rows out from top to bottom through TDefaultFieldList. Each
 * TDefaultField creates a label plus a line edit, editable combo, wrapping check box or memo,
 * according to its kind; the dialog then fixes its size to fit and pins the buttons to the bottom
 * right. Values are loaded once all rows exist, and OnFill runs on the first show. OnFieldChange
 * hears each edit with its row index, and OnValidate decides whether OK closes. AskFieldValues
 * runs the dialog and copies every row's text back into the caller's list only on accept.
 */
#include "framework/choice/DefaultStringEdit.h"

#include "framework/choice/KeyPreview.h"
#include "platform/Exceptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// Layout in pixels: the dialog's client width, the height it starts with, and the left edge and
// width shared by every input control.
constexpr int kClientWidth = 345;
constexpr int kInitialHeight = 121;
constexpr int kControlLeft = 136;
constexpr int kControlWidth = 201;
// The height a memo is made with.
constexpr int kMemoHeight = 89;

// A check box whose caption wraps within it.
class WrapCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // The box is drawn without its caption, then the caption is drawn word-wrapped inside the
    // contents rectangle the style gives.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString caption = option.text;
        option.text.clear();
        painter.drawControl(QStyle::CE_CheckBox, option);
        option.text = caption;
        const QRect text = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
        painter.drawItemText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, palette(),
                             isEnabled(), caption, QPalette::WindowText);
    }
    // The whole widget, wrapped caption lines included, reacts to clicks.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

} // namespace

// --- TDefaultField --------------------------------------------------------------------------

TDefaultField::TDefaultField(QWidget* dialog, const QString& caption, quint8 kind,
                             const std::function<void(QObject*)>& onChange, int top) {
    m_label = new QLabel(dialog);
    // A check box shows its caption itself, so its label is made but hidden.
    if (kind != dfkCheckBox) {
        m_label->setText(caption);
        m_label->adjustSize();
        // The label sits at x 8, 4 pixels below the row's top.
        m_label->move(8, top + 4);
    } else {
        m_label->hide();
    }
    int height = 0;
    switch (kind) {
    case dfkEdit: {
        auto* edit = new QLineEdit(dialog);
        // Each kind reports changes with its own control, so the dialog can find the row by that
        // control.
        QObject::connect(edit, &QLineEdit::textChanged, edit, [onChange, edit] { onChange(edit); });
        m_control = edit;
        height = edit->sizeHint().height();
        break;
    }
    case dfkCombo: {
        auto* combo = new QComboBox(dialog);
        combo->setEditable(true);
        // Typed text stays as the combo's text and is never added to its list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        QObject::connect(combo, &QComboBox::currentTextChanged, combo,
                         [onChange, combo] { onChange(combo); });
        m_control = combo;
        height = combo->sizeHint().height();
        break;
    }
    case dfkCheckBox: {
        auto* box = new WrapCheckBox(caption, dialog);
        // clicked fires only for user clicks, so SetValue on a check box does not call onChange,
        // while the other kinds report programmatic changes too.
        QObject::connect(box, &QCheckBox::clicked, box, [onChange, box] { onChange(box); });
        // The caption wrapped within the width the box was made with.
        const QRect bounds(1, 1, box->width() - 1, 99);
        height = box->fontMetrics().boundingRect(bounds, Qt::TextWordWrap, caption).height();
        m_control = box;
        break;
    }
    case dfkMemo: {
        auto* memo = new QPlainTextEdit(dialog);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [onChange, memo] { onChange(memo); });
        m_control = memo;
        height = kMemoHeight;
        break;
    }
    default:
        return; // a kind without a control: the row keeps only its label
    }
    // Every row's control spans x 136 to 336 from the row's top; only the height varies by kind.
    m_control->setGeometry(kControlLeft, top, kControlWidth, height);
}

TDefaultField::~TDefaultField() {
    // The label and the control are also the dialog's children; deleting them here takes them out
    // of the dialog as well.
    delete m_control;
    delete m_label;
}

QString TDefaultField::GetValue() const {
    if (auto* edit = qobject_cast<QLineEdit*>(m_control))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(m_control))
        return combo->currentText();
    if (auto* box = qobject_cast<QCheckBox*>(m_control))
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* memo = qobject_cast<QPlainTextEdit*>(m_control))
        return memo->toPlainText();
    return {};
}

void TDefaultField::SetValue(const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(m_control))
        edit->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(m_control))
        combo->setCurrentText(text);
    else if (auto* box = qobject_cast<QCheckBox*>(m_control))
        box->setChecked(text == u"1");
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(m_control))
        memo->setPlainText(text);
}

// --- TDefaultFieldList ----------------------------------------------------------------------

int TDefaultFieldList::IndexOfControl(const QObject* control) const {
    // A null control, or one that no row owns, gives -1.
    for (int i = 0; i < Count(); ++i)
        if (control && m_items[size_t(i)]->Control() == control)
            return i;
    return -1;
}

int TDefaultFieldList::Add(const QString& caption, quint8 kind, const std::function<void(QObject*)>& onChange,
                           int top) {
    m_items.push_back(std::make_unique<TDefaultField>(&m_dialog, caption, kind, onChange, top));
    // The new row's index is its position in the list.
    return Count() - 1;
}

// --- TfmDefaultStringEdit -------------------------------------------------------------------

TfmDefaultStringEdit::TfmDefaultStringEdit(QWidget* owner, const QString& caption, const QString& header,
                                           TDefaultValidate onValidate, TDefaultFill onFill,
                                           TDefaultFieldChange onFieldChange, const QList<quint8>& kinds,
                                           const QStringList& values, const QStringList& captions)
    : TParentedForm(owner), OnValidate(std::move(onValidate)), OnFill(std::move(onFill)),
      OnFieldChange(std::move(onFieldChange)), m_fields(*this) {
    // Every row needs a kind, a value and a caption at the same position, and at least one row
    // must exist, which showEvent relies on when it focuses row 0.
    if (captions.isEmpty() || kinds.size() != captions.size() || values.size() != captions.size())
        throw EInvalidArgument(QStringLiteral("The field dialog needs one kind, value and caption per row"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(caption);
    resize(kClientWidth, kInitialHeight);

    laHeader = new QLabel(header, this);
    laHeader->setObjectName(QStringLiteral("laHeader"));
    laHeader->setGeometry(8, 8, 329, 41);
    laHeader->setWordWrap(true);
    laHeader->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    btOK = new QPushButton(QStringLiteral("ОК"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setGeometry(168, 88, 81, 25);
    // Neither button acts on Enter by itself; formKeyDown decides what Enter does.
    btOK->setAutoDefault(false);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setGeometry(256, 88, 81, 25);
    btCancel->setAutoDefault(false);
    connect(btOK, &QPushButton::clicked, this, &TfmDefaultStringEdit::okClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    new Internal::KeyPreview(this, [this](QKeyEvent* e) { return formKeyDown(e); });

    // Rows start below the header label, or near the top when there is no header.
    int top = header.isEmpty() ? 8 : 56;
    const auto onChange = [this](QObject* control) { fieldChanged(control); };
    for (int i = 0; i < captions.size(); ++i) {
        const int index = m_fields.Add(captions[i], kinds[i], onChange, top);
        const QWidget* control = m_fields.GetItem(index)->Control();
        // Each row advances by its control's height rounded down to a multiple of 8, plus 8: an
        // edit 22 high advances 24, one 24 high advances 32, the 89 high memo 96, and a row
        // without a control 8.
        top += ((control ? control->height() : 0) / 8 + 1) * 8;
    }
    // Example: a header and one edit 22 high end at 56 + 24 = 80, so the dialog is 129 high.
    setFixedSize(kClientWidth, top + 49);
    placeButtons();
    // Values are set only after all rows exist, so change handlers fired by setting them can reach
    // every row.
    for (int i = 0; i < m_fields.Count(); ++i)
        m_fields.GetItem(i)->SetValue(values[i]);
}

TfmDefaultStringEdit::~TfmDefaultStringEdit() = default;

void TfmDefaultStringEdit::resizeEvent(QResizeEvent* event) {
    TParentedForm::resizeEvent(event);
    placeButtons();
}

void TfmDefaultStringEdit::placeButtons() {
    // The buttons keep to the bottom right corner.
    const int y = height() - (kInitialHeight - 88);
    btOK->move(width() - (kClientWidth - 168), y);
    btCancel->move(width() - (kClientWidth - 256), y);
}

void TfmDefaultStringEdit::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    // Only the first show sets focus and fills, so hiding and showing again keeps the user's
    // edits.
    if (m_shown)
        return;
    m_shown = true;
    // Row 0 exists because the constructor refuses an empty caption list.
    if (QWidget* first = m_fields.GetItem(0)->Control())
        first->setFocus();
    // OnFill runs after the initial values are set, so it can overwrite or extend them.
    if (OnFill)
        OnFill(m_fields);
}

bool TfmDefaultStringEdit::formKeyDown(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (qobject_cast<QPlainTextEdit*>(focusWidget()))
            return false; // a memo takes its line break
        // Enter elsewhere goes through the OK button, so OnValidate still decides.
        btOK->click();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        return false;
    }
}

void TfmDefaultStringEdit::okClick() {
    // Without a validator OK always accepts; a false result keeps the dialog open.
    if (!OnValidate || OnValidate(this, m_fields))
        accept();
}

void TfmDefaultStringEdit::fieldChanged(QObject* control) {
    if (OnFieldChange)
        OnFieldChange(m_fields, m_fields.IndexOfControl(control));
}

bool AskFieldValues(QWidget* owner, const QString& caption, const QString& header,
                    TDefaultValidate onValidate, TDefaultFill onFill, TDefaultFieldChange onFieldChange,
                    const QList<quint8>& kinds, QStringList& values, const QStringList& captions) {
    TfmDefaultStringEdit dialog(owner, caption, header, std::move(onValidate), std::move(onFill),
                                std::move(onFieldChange), kinds, values, captions);
    // Cancelling leaves values as the caller passed them.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // values has one entry per row, as the constructor checked, so each row's text replaces the
    // value at its position.
    for (int i = 0; i < dialog.Fields().Count(); ++i)
        values[i] = dialog.Fields().GetItem(i)->GetValue();
    return true;
}
