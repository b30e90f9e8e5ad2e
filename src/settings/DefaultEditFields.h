#pragma once

#include "core/ui/DVForm.h"
#include "settings/FieldSelect.h"

#include "firebird/Transaction.h"

#include <QString>

#include <memory>

class QAction;
class QPushButton;
class QTreeWidget;
class TDM;

// The fields of one DataClass that edit windows show by default besides their own.
class TDefaultEditFields {
public:
    TDefaultEditFields(fb::Transaction& tr, QTreeWidget* available, QTreeWidget* chosen);

    // Load and SetChosen log a failure and answer false.
    bool Load(int dataClass);
    bool SetChosen(const QString& text);
    QString GetChosen() const { return m_list.GetChosenText(); }
    void Choose() { m_viewer.Choose(); }
    void Unchoose() { m_viewer.Unchoose(); }

private:
    TFieldSelectList m_list;
    TFieldReferenceLoader m_loader;
    TFieldSelectDualListViewer m_viewer;
};

// The chooser "Дополнительные поля по умолчанию".
class TfmEditDefaultFields : public TParentedForm {
    Q_OBJECT
public:
    TfmEditDefaultFields(QWidget* owner, TDM& dm, int dataClass, const QString& text);
    ~TfmEditDefaultFields() override;

    TDefaultEditFields& Fields() { return *m_fields; }
    // The chosen ids after "OK".
    const QString& ResultText() const { return m_text; }
    // Loads the choice; a failure shows the generic error box and closes the dialog.
    bool Prepare();

    QTreeWidget* gdSourceFields = nullptr;
    QTreeWidget* gdResultFields = nullptr;
    QAction* acAddField = nullptr;
    QAction* acDeleteField = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;

public slots:
    void btOkClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    fb::Transaction m_tr;
    std::unique_ptr<TDefaultEditFields> m_fields;
    int m_dataClass;
    QString m_text;
    bool m_prepared = false;
};

// Shows the chooser modally; after "OK" the text holds the chosen ids and the answer is true.
bool ShowDefaultFieldsEditor(QWidget* owner, TDM& dm, int dataClass, QString& text);
