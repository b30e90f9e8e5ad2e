#pragma once

#include "core/ui/DVForm.h"
#include "editing/contacts/FixedListData.h"

#include <QString>

#include <memory>
#include <vector>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace fb {
class DataSet;
}

// The base of the modal choosers of an existing client or company: the list of the select under
// the chooser's own columns (the user's stored columns left aside), quick filters that hide rows,
// "ОК" and a button that makes a new record in its modal editor.
class TfmChoiceRecord : public TParentedForm {
    Q_OBJECT
public:
    ~TfmChoiceRecord() override;

    TFixedListData* ViewData() const { return m_viewData.get(); }
    // What was chosen: 0 and an empty name until "ОК".
    qint64 ChosenId() const { return m_chosenId; }
    const QString& ChosenName() const { return m_chosenName; }

    // "ОК": the focused row; nothing without one.
    void acChoiceExecute();
    // "Создать нового" / "Создать новую": the new record, once saved, joins the list focused.
    void acAddExecute();
    // Any filter edit changed.
    virtual void edNameChange() = 0;

    QTreeView* DataGrid = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btAdd = nullptr;
    QPushButton* btCancel = nullptr;

protected:
    TfmChoiceRecord(QWidget* owner, DataClass dataClass, const QString& sql,
                    std::vector<TFixedListData::TColumn> columns, const QString& addCaption);

    // A filter edit in the line above the list.
    QLineEdit* AddFilterEdit(const char* name, const QString& caption);
    QPushButton* AddButton(const char* name, const QString& caption);
    // The modal editor of a new record: its id once saved, else 0.
    virtual qint64 CreateNew() = 0;

    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<fb::DataSet> m_dataQuery;
    std::unique_ptr<TFixedListData> m_viewData;
    QLayout* m_filters = nullptr;
    QHBoxLayout* m_buttons = nullptr;
    int m_recordButtons = 0;
    qint64 m_chosenId = 0;
    QString m_chosenName;
    bool m_loaded = false;
};

// "Выбор клиента": the agency's clients the user may see (his own and those shared with him; a
// filial boss the filial's, a boss all), filtered by name, company and phone.
class TfmChoiceContact : public TfmChoiceRecord {
    Q_OBJECT
public:
    explicit TfmChoiceContact(QWidget* owner);

    // The select with the user's scope.
    static QString Select();
    void edNameChange() override;

    QLineEdit* edName = nullptr;
    QLineEdit* edCompany = nullptr;
    QLineEdit* edPhone = nullptr;

protected:
    qint64 CreateNew() override;
};

// "Выбор организации": the agency's companies, filtered by any of their three names; a double
// click or "Редактировать" opens the company in its editor (or its card without the right).
class TfmChoiceCompany : public TfmChoiceRecord {
    Q_OBJECT
public:
    explicit TfmChoiceCompany(QWidget* owner);

    void edNameChange() override;
    void acEditExecute();

    QLineEdit* edSearch = nullptr;
    QPushButton* btEdit = nullptr;

protected:
    qint64 CreateNew() override;
};

// The choosers, modal, under the caption given: the id chosen and its display name, 0 and an
// empty name when cancelled.
qint64 ChooseContact(QWidget* owner, const QString& caption, QString& name);
qint64 ChooseCompany(QWidget* owner, const QString& caption, QString& name);
