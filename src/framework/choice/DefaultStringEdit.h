#pragma once

#include "core/ui/DVForm.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class TfmDefaultStringEdit;

// Kinds of rows of the field dialog.
enum TDefaultFieldKind : quint8 {
    dfkEdit = 0,     // a line edit
    dfkCombo = 1,    // an editable combo box
    dfkCheckBox = 2, // a check box: "1" ticked, "0" not
    dfkMemo = 3,     // a multi-line edit
};

// One row of the dialog: its caption label and its value control, both freed with it.
class TDefaultField {
public:
    // The control's change calls onChange with the control.
    TDefaultField(QWidget* dialog, const QString& caption, quint8 kind,
                  const std::function<void(QObject*)>& onChange, int top);
    ~TDefaultField();
    TDefaultField(const TDefaultField&) = delete;
    TDefaultField& operator=(const TDefaultField&) = delete;

    QLabel* Label() const { return m_label; }
    // nullptr for a kind that has no control.
    QWidget* Control() const { return m_control; }

    // The edit's, combo box's or memo's text; "1" or "0" for a check box.
    QString GetValue() const;
    // A check box is ticked by exactly "1".
    void SetValue(const QString& text);

private:
    QLabel* m_label = nullptr;
    QWidget* m_control = nullptr;
};

class TDefaultFieldList {
public:
    explicit TDefaultFieldList(TfmDefaultStringEdit& dialog) : m_dialog(dialog) {}

    TfmDefaultStringEdit& Dialog() const { return m_dialog; }
    int Count() const { return int(m_items.size()); }
    TDefaultField* GetItem(int index) const { return m_items.at(size_t(index)).get(); }
    // The row whose value control it is; -1 when none.
    int IndexOfControl(const QObject* control) const;
    int Add(const QString& caption, quint8 kind, const std::function<void(QObject*)>& onChange, int top);

private:
    TfmDefaultStringEdit& m_dialog;
    std::vector<std::unique_ptr<TDefaultField>> m_items;
};

using TDefaultValidate = std::function<bool(TfmDefaultStringEdit* dialog, TDefaultFieldList& fields)>;
using TDefaultFill = std::function<void(TDefaultFieldList& fields)>;
using TDefaultFieldChange = std::function<void(TDefaultFieldList& fields, int index)>;

// The modal dialog that asks for a few values at once: one row per value, built at run time.
class TfmDefaultStringEdit : public TParentedForm {
    Q_OBJECT
public:
    // EInvalidArgument for no rows or arrays of different lengths.
    TfmDefaultStringEdit(QWidget* owner, const QString& caption, const QString& header,
                         TDefaultValidate onValidate, TDefaultFill onFill, TDefaultFieldChange onFieldChange,
                         const QList<quint8>& kinds, const QStringList& values, const QStringList& captions);
    ~TfmDefaultStringEdit() override;

    TDefaultFieldList& Fields() { return m_fields; }

    QLabel* laHeader = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    TDefaultValidate OnValidate;
    TDefaultFill OnFill;
    TDefaultFieldChange OnFieldChange;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void okClick();
    void placeButtons();
    void fieldChanged(QObject* control);
    bool formKeyDown(QKeyEvent* event);

    TDefaultFieldList m_fields;
    bool m_shown = false;
};

// Asks for the values in a modal dialog; true and the values typed, in row order, when the
// user confirmed; false and the values untouched when cancelled. The three arrays have one
// entry per row (EInvalidArgument otherwise, or for no row); values gives the starting texts.
bool AskFieldValues(QWidget* owner, const QString& caption, const QString& header,
                    TDefaultValidate onValidate, TDefaultFill onFill, TDefaultFieldChange onFieldChange,
                    const QList<quint8>& kinds, QStringList& values, const QStringList& captions);
