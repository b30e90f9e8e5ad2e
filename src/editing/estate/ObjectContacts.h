#pragma once

#include "core/base/DataClasses.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>

#include <memory>
#include <vector>

class QTreeView;

namespace fb {
class Query;
class Transaction;
} // namespace fb

// A client (contact) linked to an offer or demand, with what the client panel shows of him. The
// rights dialog uses only the id, the note and the two marks.
class TObjectContact {
public:
    // The thumbnail, decoded from its JPEG bytes when first asked for; null when there are none
    // or they are no picture.
    const QImage& Thumbnail() const;
    void SetThumbnailJpeg(const QByteArray& jpeg);

    qint64 Id = 0;
    int StatusId = 0;
    QString StatusText;
    QString Name;
    // The default company's text, then the five companies.
    QString Company;
    QStringList Companies{QString(), QString(), QString(), QString(), QString()};
    // 1-5; a stored 0 reads as 1.
    quint8 CompanyDefaultNum = 1;
    QString PhoneWork;
    QString PhoneMobile;
    QString PhoneHome;
    QString Email;
    QString Note;
    bool TransferMark = false;
    bool OpenMark = false;

private:
    QByteArray m_jpeg;
    mutable QImage m_thumbnail;
    mutable bool m_decoded = true;
};

// The clients of one record in their order; every change marks the list modified.
class TObjectContactList {
public:
    int Count() const { return int(m_items.size()); }
    TObjectContact* Item(int index) const { return m_items.at(size_t(index)).get(); }
    // -1 when the client is not in the list.
    int IndexOf(qint64 id) const;
    TObjectContact* Add(std::unique_ptr<TObjectContact> contact);
    TObjectContact* Add(qint64 id, const QString& note);
    void Remove(qint64 id);
    void RemoveAt(int index);
    // The entry ends at index to.
    void Move(int from, int to);
    void Clear();
    // SET_OBJECT_CONTACT's list: "contactId=statusId" in list order joined by "|"; "" for none.
    QString ArgumentText() const;

    bool Modified = false;

private:
    std::vector<std::unique_ptr<TObjectContact>> m_items;
};

// The client grid's rows: one column, one row per client of the list; the delegate draws them.
class TObjectContactModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum { ContactIdRole = Qt::UserRole + 1 };

    explicit TObjectContactModel(TObjectContactList& list, QObject* parent = nullptr);

    TObjectContact* ContactAt(const QModelIndex& index) const;
    // Tell the views what the list did.
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void BeginAppend() { beginInsertRows(QModelIndex(), rowCount(), rowCount()); }
    void EndAppend() { endInsertRows(); }
    void Removing(int row);
    void Removed();
    // Moves the selected rows (in ascending order) one by one to the target's place: before the
    // target when it stands above the row, after it otherwise; false when nothing may move (the
    // first row is the target, or a row is outside the list).
    bool MoveRows(QList<int> rows, int targetRow);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // Only rows of this model, dropped onto a row.
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    TObjectContactList& m_list;
};

// Where the blocks of a client's row go inside its cell, and the row's height.
struct TObjectContactRowLayout {
    QRect Status;
    QRect Name;
    QRect Company;
    QRect OtherCompanies;
    QRect Phones;
    QRect Thumbnail;
    int Height = 0;
    QString OtherCompaniesText;
    QString PhonesText;
};
// The layout for a cell of that width (the text runs between the margins).
TObjectContactRowLayout LayoutObjectContactRow(const TObjectContact& contact, const QFont& font, int width,
                                               int margin);

// Draws the status (bold, with a line to the right edge), the name, the default company (bold),
// the other companies (grey unless focused), the phones and e-mail beside the thumbnail.
class TObjectContactDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kMargin = 4;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The clients of a record in the client panel of its estate editor: loaded with the record,
// changed in memory and written back with it by SET_OBJECT_CONTACT in the editor's update
// transaction. After LoadClients, SaveClients, AddClient and RemoveFocusedClient, Error() tells
// whether it failed (the failure is in the error log).
class TViewObjectContacts : public QObject {
    Q_OBJECT
public:
    // mode: 1 offer, 2 demand (the statuses of that side).
    TViewObjectContacts(QTreeView* grid, quint8 mode, qint64 objectId, DataClass dataClass, fb::Transaction& tr);
    ~TViewObjectContacts() override;

    bool LoadClients();
    bool SaveClients();
    // Appends the client unless he is linked already; status 0 asks for it first. The new row,
    // or -1 when nothing was added (already linked, the question cancelled, an error).
    int AddClient(int statusId, const QString& statusText, qint64 contactId);
    void ChangeFocusedClientStatus();
    void RemoveFocusedClient();
    bool ClientsModified() const { return m_list.Modified; }
    void SetClientsModified(bool modified) { m_list.Modified = modified; }
    void SetObjectId(qint64 id) { m_objectId = id; }
    bool Error() const { return m_error; }

    TObjectContactList& List() { return m_list; }
    TObjectContactModel* Model() const { return m_model; }
    QTreeView* Grid() const;

    // "Изменение статуса": the statuses of the side, the current one chosen; true and the chosen
    // status on OK.
    static bool ChooseClientStatus(QWidget* owner, quint8 mode, int& statusId, QString& statusText);

private:
    void openFocused(const QModelIndex& index);
    int focusedRow() const;
    QWidget* owner() const;

    QPointer<QTreeView> m_grid;
    fb::Transaction& m_tr;
    TObjectContactList m_list;
    TObjectContactModel* m_model;
    qint64 m_objectId;
    DataClass m_dataClass;
    quint8 m_mode;
    bool m_error = false;
};

// The display data of a client from a row of V_OBJECT_CONTACT or of the same columns.
void ReadObjectContact(const fb::Query& q, TObjectContact& contact);
