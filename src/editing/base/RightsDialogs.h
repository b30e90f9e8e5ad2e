#pragma once

#include "core/ui/DVForm.h"
#include "framework/objects/ObjectServices.h"

#include <QAbstractTableModel>
#include <QList>

class QLabel;
class QModelIndex;
class QPushButton;
class QTreeView;

namespace fb {
class Transaction;
}

// The agency's active users a record's rights may go to: id and name, by name.
class TDBUserListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    struct TRow {
        int Id = 0;
        QString Name;
    };
    // The users of the agency other than the excluded one (0: none), not blocked; raises on a
    // failed query and then keeps the rows it had.
    void Load(fb::Transaction& tr, int agencyId, int excludedId);
    int IdAt(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row].Id : 0; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<TRow> m_rows;
};

// "Передача прав пользователю": the user who receives a record's rights.
class TfmChoiceDBUser : public TParentedForm {
    Q_OBJECT
public:
    // dataClass 0: no line about the record.
    TfmChoiceDBUser(QWidget* owner, int excludedAgentId, DataClass dataClass);

    // Reloads the users; the error box on failure.
    void RefreshList();
    int ChosenId() const { return m_chosenId; }

    QLabel* laCaption;
    QTreeView* DataGrid;
    QPushButton* btOK;
    QPushButton* btCancel;
    TDBUserListModel* Model;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void chooseFocused();

    int m_excludedId;
    int m_chosenId = 0;
};

// The receiving user of a record's rights (the record's agent excluded, 0: none); 0 when the
// user cancelled.
int ChooseRightsRecipient(QWidget* owner, int excludedAgentId, DataClass dataClass);

// The clients of a record whose rights the user may pass on, each marked for the transfer of its
// rights, for opening its information only, or neither; the two marks exclude each other.
class TRightsContactsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    enum TMark { mkNone = 0, mkTransfer = 1, mkOpen = 2 };
    struct TRow {
        qint64 Id = 0;
        QString Note;
        TMark Mark = mkNone;
    };
    // The listed clients (ids separated by "," or "|") whose rights the user may pass on; raises
    // on a failed query or an id that is no number.
    void Load(fb::Transaction& tr, const QString& clientIds, int userId);
    // Flips the mark of the column (0 transfer, 1 open) and clears the other one.
    void ToggleMark(int row, int column);
    bool AnyMarked() const;
    // Data class 11, mode 1 for a transfer and 2 for opening, in list order.
    TChangeRights MarkedRights() const;
    const QList<TRow>& Rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void MarksChanged();

private:
    QList<TRow> m_rows;
};

// "Передача прав на контакты": which clients of a record go with its rights.
class TfmChangeRightObjectContacts : public TParentedForm {
    Q_OBJECT
public:
    // Closes with 6 ("Передать") or 2 ("Отмена").
    TfmChangeRightObjectContacts(QWidget* owner, fb::Transaction& tr, DataClass dataClass, int receiverId,
                                 const QString& clientIds, qint64 objectId);

    // Fills the list; a failure is logged and leaves it empty.
    void LoadRightsContacts();
    TChangeRights Rights() const { return Model->MarkedRights(); }

    QLabel* laCaption;
    QTreeView* DataGrid;
    QPushButton* btOK;
    QPushButton* btCancel;
    TRightsContactsModel* Model;

protected:
    void showEvent(QShowEvent* event) override;

private:
    fb::Transaction& m_tr;
    QString m_clientIds;
    bool m_loaded = false;
};

// The dialog's modal result; on 6 the chosen clients are in rights, otherwise it is empty.
int ShowChangeRightObjectContacts(QWidget* owner, fb::Transaction& tr, DataClass dataClass, TChangeRights& rights,
                                  int receiverId, const QString& clientIds, qint64 objectId);
