#pragma once

#include "core/base/DataClasses.h"
#include "framework/edit/DVControl.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>
#include <vector>

class QTreeView;

namespace fb {
class Transaction;
}

// A node of the checklist: a group (its caption in Name) or a document with its row and ticks.
struct TObjectLawDocInfo {
    qint64 Id = 0;
    int LawDocId = 0;
    bool Have = false;
    bool Need = false;
    QString Name;
    bool Group = false;
};

// The columns of the checklist.
enum TObjectLawDocColumn { ldcMark = 0, ldcHave = 1, ldcNeed = 2, ldcName = 3, ldcScans = 4 };

// The groups that have documents, each with its documents under it.
class TObjectLawDocModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    TObjectLawDocInfo* Node(const QModelIndex& index) const;
    // Groups 1-3 with their documents, empty groups left out.
    void Reset(std::vector<std::pair<TObjectLawDocInfo, std::vector<TObjectLawDocInfo>>> groups);
    void Changed(const QModelIndex& index);
    bool AnyTick() const;

private:
    struct TGroup {
        std::unique_ptr<TObjectLawDocInfo> Info;
        std::vector<std::unique_ptr<TObjectLawDocInfo>> Docs;
    };
    std::vector<TGroup> m_groups;
};

// Group rows: 24 pixels high, the caption in bold across the row from the tree's indentation,
// on the row's bottom line. "скан-копии" is blue except on the focused row.
class TObjectLawDocDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TObjectLawDocDelegate(QTreeView* tree, double scale);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTreeView* m_tree;
    double m_scale;
};

// The law-document checklist of an offer: "Есть" and "Надо" per document of its data class, each
// click written at once into the editor's transaction (OBJECT_LAW_DOC).
class TObjectLawDocs : public QObject {
    Q_OBJECT
public:
    TObjectLawDocs(QWidget* owner, qint64 objectId, DataClass dataClass, QTreeView* tree, fb::Transaction& tr);
    ~TObjectLawDocs() override;

    void Load();
    // The click of a tick of a document: EInvalidData without agency and agent; a failure of the
    // database sets Error.
    void ToggleTick(const QModelIndex& index);
    // No document is ticked.
    bool IsEmpty() const { return !m_model->AnyTick(); }
    void SetBaseDetailInfo(int agencyId, int agentId, qint64 objectId);

    QTreeView* Tree() const { return m_tree; }
    TObjectLawDocModel* Model() const { return m_model; }

    bool Modified = false;
    bool Error = false;

private:
    void clicked(const QModelIndex& index);

    QPointer<QWidget> m_owner;
    qint64 m_objectId;
    DataClass m_dataClass;
    QPointer<QTreeView> m_tree;
    fb::Transaction& m_tr;
    int m_agencyId = 0;
    int m_agentId = 0;
    TObjectLawDocModel* m_model;
};

// The binding of the checklist to the law frame's edit data ("OBJ_OBJECT_LAW_DOCS").
class TObjectLawDocDVC : public TDVDetail {
public:
    TObjectLawDocDVC(QWidget* owner, qint64 objectId, DataClass dataClass, QTreeView* tree, fb::Transaction& tr);
    ~TObjectLawDocDVC() override;

    TObjectLawDocs* Docs() const { return m_docs.get(); }

    QObject* GetControl() const override;
    bool GetModified() const override { return m_docs->Modified; }
    void SetModified(bool modified) override { m_docs->Modified = modified; }
    bool GetEnabled() const override;
    void SetEnabled(bool enabled) override;
    bool GetVisible() const override;
    void SetVisible(bool visible) override;
    void Clear() override {}
    bool IsEmpty() const override { return m_docs->IsEmpty(); }
    bool Load() override;
    bool Save() override { return true; }
    void SetBaseDetailInfo(int agencyId, int agentId, qint64 objectId) override;
    void AfterClonePost() override {}

private:
    std::unique_ptr<TObjectLawDocs> m_docs;
};
