#pragma once

#include "framework/itemlist/ItemListInt.h"

#include <QDialog>
#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

// Row controls ----------------------------------------------------------------------

// One row of the editor: a caption label and a value control, both made on the parent
// window and freed with it.
class TekControl {
public:
    virtual ~TekControl();
    TekControl(const TekControl&) = delete;
    TekControl& operator=(const TekControl&) = delete;

    virtual void CreateCaption(QWidget* parent, const QString& caption);
    virtual QWidget* GetControl() const = 0;
    // '' without a caption label.
    virtual QString GetCaption() const;
    virtual QString GetText() const = 0;
    virtual void SetText(const QString& text) = 0;
    virtual bool IsEmpty() const { return GetText().isEmpty(); }

    QLabel* CaptionLabel() const { return m_caption; }

    // The value was changed since it was loaded.
    bool Modified = false;
    // Marked by the validators.
    bool Invalid = false;

protected:
    TekControl() = default;

private:
    QPointer<QLabel> m_caption;
};

// A read-only value; never modified.
class TekLabel : public TekControl {
public:
    TekLabel(QWidget* parent, const QString& caption);
    QWidget* GetControl() const override;
    QString GetText() const override;
    void SetText(const QString& text) override;

private:
    QPointer<QLabel> m_value;
};

// An edit box; any change of its text marks the row modified.
class TekEdit : public TekControl {
public:
    TekEdit(QWidget* parent, const QString& caption);
    ~TekEdit() override;
    QWidget* GetControl() const override;
    QString GetText() const override;
    void SetText(const QString& text) override;

private:
    QPointer<QLineEdit> m_edit;
    QMetaObject::Connection m_changed;
};

// The rows' controls, in row order.
class TekControlList {
public:
    virtual ~TekControlList() = default;
    // Kind 1 a label, 2 an edit box; -1 and nothing for any other kind.
    int Add(QWidget* parent, const QString& caption, quint8 controlKind);
    // EListError for an index outside the list.
    TekControl* GetControl(int index) const;
    void GetText(int index, QString& text) const;
    void SetText(int index, const QString& text);
    int Count() const { return int(m_controls.size()); }

private:
    std::vector<std::unique_ptr<TekControl>> m_controls;
};

// Validators ------------------------------------------------------------------------

class TekValidator {
public:
    explicit TekValidator(TekControl* control) : m_control(control) {}
    virtual ~TekValidator() = default;
    virtual bool IsValid() const = 0;
    TekControl* Control() const { return m_control; }

private:
    TekControl* m_control;
};

// Valid when the control is not empty.
class TekRequiredValidator : public TekValidator {
public:
    using TekValidator::TekValidator;
    bool IsValid() const override;
};

class TekCustomValidatorList {
public:
    // The form is the parent of the message; the control list is not owned.
    TekCustomValidatorList(QWidget* form, TekControlList* controls) : Form(form), Controls(controls) {}
    virtual ~TekCustomValidatorList() = default;

    // %s: the captions of the bad fields.
    QString MessageFormat =
        QStringLiteral("Следующие поля не заполнены или содержат некорректные данные:\r\n%s");

    virtual void ResetMarks() = 0;
    virtual bool Check() = 0;
    virtual void Report() = 0;
    // Bit 0 of the flags: the control must not be empty.
    virtual void AddValidators(TekControl* control, quint16 flags);
    // Marks the bad controls and, when there are any, reports them; true when none.
    virtual bool Validate();

protected:
    QWidget* Form;
    TekControlList* Controls;
    std::vector<std::unique_ptr<TekValidator>> Validators;
};

class TekValidatorList : public TekCustomValidatorList {
public:
    using TekCustomValidatorList::TekCustomValidatorList;
    void ResetMarks() override;
    bool Check() override;
    // One warning naming every bad field; the first of them gets the focus.
    void Report() override;
};

// Editor ----------------------------------------------------------------------------

class TekItemEditorFormInt : public QDialog {
public:
    using QDialog::QDialog;
    virtual TekItemEditorInt* GetEditor() const = 0;
    virtual void SetEditor(TekItemEditorInt* editor) = 0;
};

// Edits one item in a modal dialog made from the field list: one row per field that is
// an editor row.
class TekCustomItemEditor : public TekItemEditorInt {
public:
    explicit TekCustomItemEditor(QWidget* owner) : OwnerWindow(owner) {}

    // The dialog's window caption.
    QString Caption;

    TekItemFieldInt* GetField(int row) const override;
    TekItemValueInt* GetValue(int row) const override;
    TekItemInt* GetItem() const override { return Item; }
    int Count() const override { return m_rows.Count(); }
    // True when the dialog closed with OK. The dialog is new for each call.
    bool Edit(TekItemFieldListInt& fields, TekItemInt& item) override;

protected:
    // Makes the dialog and hands this editor to it.
    virtual std::unique_ptr<TekItemEditorFormInt> CreateForm(QWidget* owner) = 0;

    QPointer<QWidget> OwnerWindow;
    TekItemEditorFormInt* Form = nullptr; // during Edit only
    TekItemFieldListInt* FieldList = nullptr;
    TekItemInt* Item = nullptr;

private:
    TekIdList m_rows; // field indexes of the editor's rows
};

// The dialog's rules without its layout: rows built and loaded when it is shown,
// validated and written back by SaveValues.
class TekCustomItemEditorForm : public TekItemEditorFormInt {
public:
    explicit TekCustomItemEditorForm(QWidget* owner);
    ~TekCustomItemEditorForm() override;

    TekItemEditorInt* GetEditor() const override { return m_editor; }
    void SetEditor(TekItemEditorInt* editor) override { m_editor = editor; }

    void setVisible(bool visible) override;

    // Each row's control takes its value's text and is not modified.
    virtual void LoadValues();
    // True without a validator list.
    virtual bool Validate();
    // When the values pass validation, every modified row's text goes into its value and
    // the item is marked changed; a text that does not convert raises EConvertError.
    virtual bool SaveValues();

    TekControlList* Controls() const { return m_controls.get(); }
    TekCustomValidatorList* ValidatorList() const { return m_validators.get(); }

protected:
    virtual std::unique_ptr<TekControlList> CreateControlList() = 0;
    // May answer none: no validation.
    virtual std::unique_ptr<TekCustomValidatorList> CreateValidatorList(QWidget* form) = 0;
    virtual void BuildControls(QWidget* parent);
    virtual void PlaceControl(int row);
    virtual void PlaceLabelRow(TekControl* control) = 0;
    virtual void PlaceEditRow(TekControl* control) = 0;
    virtual void FitSize() = 0;

    // The control of the row, nullptr when its field has no control kind.
    TekControl* RowControl(int row) const;

private:
    TekItemEditorInt* m_editor = nullptr;
    std::unique_ptr<TekControlList> m_controls;
    std::unique_ptr<TekCustomValidatorList> m_validators;
    std::vector<int> m_rowControls;
    bool m_built = false;
};

// Rows one under another: captions on the left, values on the right, sized by the
// screen's pixels per inch.
class TekItemEditorForm : public TekCustomItemEditorForm {
public:
    explicit TekItemEditorForm(QWidget* owner);

    // To the nearest integer, halves to even.
    static int Rnd(double value);

protected:
    std::unique_ptr<TekControlList> CreateControlList() override;
    std::unique_ptr<TekCustomValidatorList> CreateValidatorList(QWidget* form) override;
    void BuildControls(QWidget* parent) override;
    void PlaceLabelRow(TekControl* control) override;
    void PlaceEditRow(TekControl* control) override;
    void FitSize() override;

    double Scale;
    int Margin;
    int ValueLeft;
    int CaptionWidth;
    int ValueWidth;
    int Top = 0;           // where the next row goes
    int BottomReserve = 0; // below the rows, for a descendant's buttons
};

// The program's simple editor dialog: "ОК" confirms when the values pass, Enter clicks
// it, "Отмена" and Escape close the dialog.
class TDVItemEditorForm : public TekItemEditorForm {
public:
    explicit TDVItemEditorForm(QWidget* owner);

    QPushButton* btOK;
    QPushButton* btCancel;

protected:
    void FitSize() override;

private:
    void OkClick();
};

// An editor with the program's simple dialog.
class TDVItemEditor : public TekCustomItemEditor {
public:
    using TekCustomItemEditor::TekCustomItemEditor;

protected:
    std::unique_ptr<TekItemEditorFormInt> CreateForm(QWidget* owner) override;
};
