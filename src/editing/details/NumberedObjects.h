#pragma once

#include "core/base/DataClasses.h"
#include "core/ui/FormManager.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <vector>

class QLineEdit;
class QPushButton;
class QToolBar;
class QTreeView;

namespace fb {
class Transaction;
}

// A record of another table shown in a detail list: its id and its one-line text.
struct TNumberedObjectInfo {
    qint64 Id = 0;
    QString Text;
};

// The rows of the lists of objects of a complex and of flats sold together: the row number
// (position + 1) and the record's text.
class TNumberedObjectModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const TNumberedObjectInfo* Row(int row) const;
    int IndexOf(qint64 id) const;
    void Append(qint64 id, const QString& text);
    void RemoveRow(int row);
    void Clear();

private:
    std::vector<TNumberedObjectInfo> m_rows;
};

// Sets the tree up over a new model owned by the tree; a double click opens the focused record
// of the data class in its editor (or its card) through the window manager.
TNumberedObjectModel* SetUpNumberedObjects(QTreeView* tree, DataClass dataClass);

// The dialogs that find a record of the agency by the code typed ("Прикрепить"), or open a new
// one ("Создать новый"): the result is the record's id (0 for none) and its text.
class TfmChoiceByCode : public TParentedForm {
    Q_OBJECT
public:
    qint64 ResultId() const { return m_resultId; }
    QString ResultText() const { return m_resultText; }

    virtual void acChoiceExecute() = 0;
    virtual void acAddExecute() = 0;

    QToolBar* tbTop;
    QLineEdit* edCode;
    QPushButton* btChoice;
    QPushButton* btCancel;

protected:
    explicit TfmChoiceByCode(QWidget* owner);

    // The select's first row (ID, NOTE_STR) for the code as typed, through the transaction (none:
    // the data module's read transaction); the error box on a failure, and then none.
    bool FindByCode(const QString& sql, qint64& id, QString& text, fb::Transaction* tr = nullptr);
    // The new record's edit window of the data class, this dialog its opener; none when it did
    // not open.
    TEditFormBase* OpenNewEditor(DataClass dataClass);

    qint64 m_resultId = 0;
    QString m_resultText;
};
