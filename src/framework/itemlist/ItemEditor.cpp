/*
 * Edits one item's fields in a modal dialog with one row per field. TekCustomItemEditor::Edit
 * collects the indexes of the fields marked as editor rows, makes the form through CreateForm and
 * runs it. On first show the form gets a control list and a validator list from its subclass,
 * builds a caption and a control per row, places them top to bottom and loads the values as
 * strings. OK validates, writes back only the modified rows, marks the item changed and closes the
 * dialog. TekItemEditorForm lays out in pixels scaled by the logical DPI over 96.
 */
#include "framework/itemlist/ItemEditor.h"

#include "framework/itemlist/ItemValues.h"

#include "core/ui/Application.h"
#include "core/ui/ControlUtils.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Row controls ----------------------------------------------------------------------

TekControl::~TekControl() = default;

// The caption is a separate label under parent, and GetCaption returns an empty string when none
// was made.
void TekControl::CreateCaption(QWidget* parent, const QString& caption) {
    m_caption = new QLabel(caption, parent);
}

QString TekControl::GetCaption() const {
    return m_caption ? m_caption->text() : QString();
}

TekLabel::TekLabel(QWidget* parent, const QString& caption) {
    m_value = new QLabel(parent);
    CreateCaption(parent, caption);
}

QWidget* TekLabel::GetControl() const {
    return m_value;
}
QString TekLabel::GetText() const {
    return m_value ? m_value->text() : QString();
}

void TekLabel::SetText(const QString& text) {
    if (m_value)
        m_value->setText(text);
}

TekEdit::TekEdit(QWidget* parent, const QString& caption) {
    m_edit = new QLineEdit(parent);
    // Any text change sets Modified, including SetText from LoadValues, which therefore clears the
    // flag afterwards. The destructor disconnects so the lambda cannot reach a destroyed TekEdit
    // while the line edit lives on.
    m_changed = QObject::connect(m_edit, &QLineEdit::textChanged, m_edit, [this] { Modified = true; });
    CreateCaption(parent, caption);
}

TekEdit::~TekEdit() {
    QObject::disconnect(m_changed);
}

QWidget* TekEdit::GetControl() const {
    return m_edit;
}
QString TekEdit::GetText() const {
    return m_edit ? m_edit->text() : QString();
}

void TekEdit::SetText(const QString& text) {
    if (m_edit)
        m_edit->setText(text);
}

// Returns the new control's index, or -1 for a kind other than label or edit, in which case
// nothing is added. Indexes therefore stay dense: adding a label and then an edit gives 0 and 1.
int TekControlList::Add(QWidget* parent, const QString& caption, quint8 controlKind) {
    switch (controlKind) {
    case ekLabel:
        m_controls.push_back(std::make_unique<TekLabel>(parent, caption));
        break;
    case ekEdit:
        m_controls.push_back(std::make_unique<TekEdit>(parent, caption));
        break;
    default:
        return -1;
    }
    return Count() - 1;
}

TekControl* TekControlList::GetControl(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_controls[size_t(index)].get();
}

void TekControlList::GetText(int index, QString& text) const {
    text = GetControl(index)->GetText();
}

void TekControlList::SetText(int index, const QString& text) {
    GetControl(index)->SetText(text);
}

// Validators ------------------------------------------------------------------------

bool TekRequiredValidator::IsValid() const {
    return !Control()->IsEmpty();
}

// Only the ekRequired bit adds a validator, and every other bit is ignored.
void TekCustomValidatorList::AddValidators(TekControl* control, quint16 flags) {
    if (flags & ekRequired)
        Validators.push_back(std::make_unique<TekRequiredValidator>(control));
}

// Marks are reset before checking, so a control corrected since the last attempt is not reported
// again. The message appears only on failure.
bool TekCustomValidatorList::Validate() {
    ResetMarks();
    const bool valid = Check();
    if (!valid)
        Report();
    return valid;
}

void TekValidatorList::ResetMarks() {
    for (const auto& v : Validators)
        v->Control()->Invalid = false;
}

// Every validator runs with no early exit, so all invalid controls get marked, not just the first.
bool TekValidatorList::Check() {
    bool valid = true;
    for (const auto& v : Validators) {
        if (!v->IsValid()) {
            v->Control()->Invalid = true;
            valid = false;
        }
    }
    return valid;
}

// Captions follow the control list's order, and the first invalid control is focused along with
// its page. Each %s in MessageFormat is replaced by the captions joined with ", ", for example
// "Name, Price".
void TekValidatorList::Report() {
    QStringList captions;
    TekControl* first = nullptr;
    for (int i = 0; i < Controls->Count(); ++i) {
        TekControl* control = Controls->GetControl(i);
        if (!control->Invalid)
            continue;
        captions << control->GetCaption();
        if (!first)
            first = control;
    }
    if (first)
        FocusControlWithPages(first->GetControl());
    QString text = MessageFormat;
    text.replace(QLatin1String("%s"), captions.join(QStringLiteral(", ")));
    ShowSystemMessageBox(Form, text, QStringLiteral("Внимание!"), MsgIcon::Warning, QMessageBox::Ok);
}

// Editor ----------------------------------------------------------------------------

TekItemFieldInt* TekCustomItemEditor::GetField(int row) const {
    // Maps a dialog row to a field id through the indexes collected in Edit, then fetches the
    // field by that id.
    return FieldList->GetField(int(m_rows.GetId(row)));
}

TekItemValueInt* TekCustomItemEditor::GetValue(int row) const {
    return Item->GetValue(int(m_rows.GetId(row)));
}

// FormScope is declared after form, so it is destroyed first: Form is cleared before the dialog is
// deleted, whether exec returns or throws. Edit returns true only when the dialog was accepted.
bool TekCustomItemEditor::Edit(TekItemFieldListInt& fields, TekItemInt& item) {
    FieldList = &fields;
    Item = &item;
    fields.CollectIndexes(m_rows, ekEditorRow);
    std::unique_ptr<TekItemEditorFormInt> form = CreateForm(OwnerWindow);
    struct FormScope {
        TekItemEditorFormInt*& form;
        ~FormScope() { form = nullptr; }
    } scope{Form};
    Form = form.get();
    form->setWindowTitle(Caption);
    return form->exec() == QDialog::Accepted;
}

// Forms -----------------------------------------------------------------------------

TekCustomItemEditorForm::TekCustomItemEditorForm(QWidget* owner) : TekItemEditorFormInt(owner) {}

TekCustomItemEditorForm::~TekCustomItemEditorForm() = default;

void TekCustomItemEditorForm::setVisible(bool visible) {
    // The rows are made when the form is first shown: only then are the descendants'
    // factories reachable, and the editor has been handed over.
    if (visible && !m_built) {
        // The flag makes the build run only once. The validator list must exist before
        // BuildControls, which adds validators to it, and values load only after all rows exist.
        m_built = true;
        m_controls = CreateControlList();
        m_validators = CreateValidatorList(this);
        BuildControls(this);
        DropUnfitCharsAsTyped(this);
        LoadValues();
    }
    TekItemEditorFormInt::setVisible(visible);
}

// Returns null for a row out of range or for a row whose kind made no control, which is stored as
// -1.
TekControl* TekCustomItemEditorForm::RowControl(int row) const {
    if (row < 0 || size_t(row) >= m_rowControls.size() || m_rowControls[size_t(row)] < 0)
        return nullptr;
    return m_controls->GetControl(m_rowControls[size_t(row)]);
}

void TekCustomItemEditorForm::BuildControls(QWidget* parent) {
    // m_rowControls keeps one entry per editor row, with -1 for an unsupported kind, so row
    // numbers and control indexes can differ.
    m_rowControls.clear();
    bool focused = false;
    const int rows = m_editor ? m_editor->Count() : 0;
    for (int row = 0; row < rows; ++row) {
        const TekItemFieldInt* field = m_editor->GetField(row);
        const int index = m_controls->Add(parent, field->GetCaption(), field->GetControlKind());
        m_rowControls.push_back(index);
        if (index < 0)
            continue;
        TekControl* control = m_controls->GetControl(index);
        if (m_validators)
            m_validators->AddValidators(control, field->GetValidators());
        PlaceControl(row);
        // Only the first focusable control takes the focus; label rows are skipped.
        if (!focused && control->GetControl()->focusPolicy() != Qt::NoFocus) {
            control->GetControl()->setFocus();
            focused = true;
        }
    }
    // Called after all rows are placed, since the size depends on the final Top.
    FitSize();
}

void TekCustomItemEditorForm::PlaceControl(int row) {
    TekControl* control = RowControl(row);
    if (!control)
        return;
    switch (m_editor->GetField(row)->GetControlKind()) {
    case ekLabel:
        PlaceLabelRow(control);
        break;
    case ekEdit:
        PlaceEditRow(control);
        break;
    default:
        break;
    }
}

void TekCustomItemEditorForm::LoadValues() {
    for (size_t row = 0; row < m_rowControls.size(); ++row) {
        if (TekControl* control = RowControl(int(row))) {
            control->SetText(m_editor->GetValue(int(row))->GetAsString());
            // Cleared after SetText because setText fires textChanged, which sets the flag.
            control->Modified = false;
        }
    }
}

bool TekCustomItemEditorForm::Validate() {
    return !m_validators || m_validators->Validate();
}

// Nothing is written unless validation passes. The item is marked changed only when at least one
// modified row is written; SetAsString may throw, which OkClick catches.
bool TekCustomItemEditorForm::SaveValues() {
    if (!Validate())
        return false;
    for (size_t row = 0; row < m_rowControls.size(); ++row) {
        TekControl* control = RowControl(int(row));
        if (!control || !control->Modified)
            continue;
        m_editor->GetValue(int(row))->SetAsString(control->GetText());
        m_editor->GetItem()->SetChanged(true);
    }
    return true;
}

TekItemEditorForm::TekItemEditorForm(QWidget* owner) : TekCustomItemEditorForm(owner) {
    // At 96 dpi Scale is 1, giving Margin 8, ValueLeft 136, CaptionWidth 136 - 8 - 8 = 120 and
    // ValueWidth 241.
    Scale = logicalDpiY() / 96.0;
    Margin = Rnd(8 * Scale);
    ValueLeft = Rnd(136 * Scale);
    CaptionWidth = ValueLeft - Margin - 8;
    ValueWidth = Rnd(241 * Scale);
}

int TekItemEditorForm::Rnd(double value) {
    return int(RoundToInt64(value));
}

std::unique_ptr<TekControlList> TekItemEditorForm::CreateControlList() {
    return std::make_unique<TekControlList>();
}

std::unique_ptr<TekCustomValidatorList> TekItemEditorForm::CreateValidatorList(QWidget* form) {
    return std::make_unique<TekValidatorList>(form, Controls());
}

void TekItemEditorForm::BuildControls(QWidget* parent) {
    // Top is reset at each build so the first row starts one scaled margin from the top.
    Top = Rnd(8 * Scale);
    TekCustomItemEditorForm::BuildControls(parent);
}

void TekItemEditorForm::PlaceLabelRow(TekControl* control) {
    QWidget* value = control->GetControl();
    value->setGeometry(ValueLeft, Top, ValueWidth, value->sizeHint().height());
    QLabel* caption = control->CaptionLabel();
    caption->setGeometry(Margin, Top, CaptionWidth, caption->sizeHint().height());
    Top += Rnd(16 * Scale);
}

void TekItemEditorForm::PlaceEditRow(TekControl* control) {
    QWidget* value = control->GetControl();
    value->setGeometry(ValueLeft, Top, ValueWidth, value->sizeHint().height());
    QLabel* caption = control->CaptionLabel();
    // An edit row is taller, so its caption sits 4 px lower to line up with the edit's text, and
    // the row advances by 24 scaled pixels against a label row's 16.
    caption->setGeometry(Margin, Top + 4, CaptionWidth, caption->sizeHint().height());
    Top += Rnd(24 * Scale);
}

void TekItemEditorForm::FitSize() {
    // At 96 dpi the width is 136 + 241 + 8 = 385, and the height is the last Top plus the space
    // reserved below the rows.
    resize(ValueLeft + ValueWidth + 8, Top + BottomReserve);
}

// The program's dialog --------------------------------------------------------------

TDVItemEditorForm::TDVItemEditorForm(QWidget* owner) : TekItemEditorForm(owner) {
    // This reserve is unscaled and set before any rows are built, because FitSize adds it below
    // the last row.
    BottomReserve = 36;
    btOK = new QPushButton(QStringLiteral("ОК"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOK, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TDVItemEditorForm::FitSize() {
    TekItemEditorForm::FitSize();
    const int w = Rnd(75 * Scale);
    const int h = Rnd(25 * Scale);
    // The buttons are centred vertically in the reserve, with Cancel right-aligned and OK to its
    // left. At 96 dpi with width 385, Cancel sits at x 302 and OK at x 219, and y is Top + 5.
    const int y = Top + (BottomReserve - h) / 2;
    btCancel->setGeometry(width() - Margin - w, y, w, h);
    btOK->setGeometry(btCancel->x() - Margin - w, y, w, h);
    // The buttons were made before the rows; the tab goes through the rows first.
    QWidget* previous = nullptr;
    for (int i = 0; i < Controls()->Count(); ++i) {
        QWidget* value = Controls()->GetControl(i)->GetControl();
        // Non-focusable values, such as label rows, are left out of the tab chain.
        if (value->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            setTabOrder(previous, value);
        previous = value;
    }
    if (previous)
        setTabOrder(previous, btOK);
    setTabOrder(btOK, btCancel);
}

void TDVItemEditorForm::OkClick() {
    // A value that does not convert aborts the save; the dialog stays open, as after
    // any error that reaches the event loop.
    try {
        if (SaveValues())
            accept();
    } catch (const std::exception& e) {
        DVApplication::HandleException(&e);
    }
}

std::unique_ptr<TekItemEditorFormInt> TDVItemEditor::CreateForm(QWidget* owner) {
    auto form = std::make_unique<TDVItemEditorForm>(owner);
    // The form needs its editor before it is shown, because setVisible reads the row count and
    // fields from it.
    form->SetEditor(this);
    return form;
}
