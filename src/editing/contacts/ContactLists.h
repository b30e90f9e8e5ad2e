#pragma once

#include "core/base/DataClasses.h"
#include "editing/base/EditDataObject.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>

#include <array>
#include <vector>

class QTreeView;

namespace fb {
class Transaction;
}

// The edit data of the contact and company editors: that of every record editor, under a class
// of its own so that both editors name one.
class TEditDataContact : public TEditDataObject {
public:
    using TEditDataObject::TEditDataObject;
};

// One record shown by a list of related records: what opens on a double click, and what its
// line is made of (the model composes the line when it is asked for it).
struct TRelatedRecord {
    DataClass RecordDataClass = 0;
    qint64 Id = 0;
    // An offer's or demand's note text.
    QString Note;
    // A company's employee: the display name, the default phones and e-mail, and the five
    // companies with the post held at each.
    QString NameAs;
    QString PhoneWork;
    QString PhoneMobile;
    QString Email;
    std::array<qint64, 5> CompanyIds{};
    std::array<QString, 5> CompanyPosts;
};

// An employee's line in his company's list: the display name, then "должность: " with the post of
// the first slot that holds the company, "раб.тел.: ", "сот.тел.: " and "e-mail: ", each only when
// not empty, joined by ", ".
QString CompanyContactLine(const TRelatedRecord& contact, qint64 companyId);

// The rows of one list in one column; a row's text may have several lines.
class TRelatedRecordsModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void SetRows(std::vector<TRelatedRecord> rows, qint64 companyId);
    // Keeps the rows read so far when a later one fails.
    void Append(TRelatedRecord row);
    void Clear();
    const TRelatedRecord* At(int row) const;

private:
    std::vector<TRelatedRecord> m_rows;
    qint64 m_companyId = 0;
};

// The base of the three read-only lists of the contact and company editors: a tree with one
// multi-line row per record, read by Load in the editor's transaction; a double click opens the
// record through the window manager (the editor, or the card without the right to edit). A
// failed Load sets Error (logged), keeping the rows read so far.
class TRelatedRecordList : public QObject {
    Q_OBJECT
public:
    TRelatedRecordList(fb::Transaction& tr, qint64 ownerId, QTreeView* tree);
    ~TRelatedRecordList() override;

    bool Load();
    // The double click on the focused row; nothing without one.
    void OpenFocused();
    // A new record gets its id when it is saved.
    void SetOwnerId(qint64 id) { m_ownerId = id; }
    qint64 OwnerId() const { return m_ownerId; }

    QTreeView* Tree() const { return m_tree; }
    TRelatedRecordsModel* Model() const { return m_model; }
    bool Error = false;

protected:
    // Reads the rows into the model.
    virtual void Read(fb::Transaction& tr) = 0;

    TRelatedRecordsModel* m_model;

private:
    fb::Transaction& m_tr;
    qint64 m_ownerId;
    QPointer<QTreeView> m_tree;
    const QObject* m_treeObject; // compared only, never called
};

// The offers (1, 3, 5, 7, 9) a contact is linked to, with their notes.
class TContactObjectList : public TRelatedRecordList {
    Q_OBJECT
public:
    using TRelatedRecordList::TRelatedRecordList;
    static QString Select();

protected:
    void Read(fb::Transaction& tr) override;
};

// The demands (2, 4, 6, 8, 10) a contact is linked to, with their notes.
class TContactDemandList : public TRelatedRecordList {
    Q_OBJECT
public:
    using TRelatedRecordList::TRelatedRecordList;
    static QString Select();

protected:
    void Read(fb::Transaction& tr) override;
};

// The contacts who work at a company, those the user fully sees.
class TCompanyContactList : public TRelatedRecordList {
    Q_OBJECT
public:
    using TRelatedRecordList::TRelatedRecordList;
    static QString Select();

protected:
    void Read(fb::Transaction& tr) override;
};
