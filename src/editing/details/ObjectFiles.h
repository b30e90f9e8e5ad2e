#pragma once

#include "core/base/DataClasses.h"
#include "framework/edit/DVControl.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QTreeView;

namespace fb {
class Transaction;
}

// One attached file of the list: its row and what this edit did to it and to its copy on disk.
struct TObjectFileInfo {
    qint64 Id = 0;
    QString FileName;
    // The row (of this name) was there before the edit began.
    bool Existing = false;
    // This edit copied the file into the record's folder.
    bool Copied = false;
    // The current row was deleted in this edit; the node is hidden.
    bool Deleted = false;
};

// The nodes of a file list; the one column "Имя файла" shows the files not deleted in this edit.
class TObjectFileModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Every node, hidden ones included.
    const std::vector<std::unique_ptr<TObjectFileInfo>>& Nodes() const { return m_nodes; }
    // The node shown in the row; none outside.
    TObjectFileInfo* NodeAt(int row) const;
    TObjectFileInfo* FindByName(const QString& fileName) const;
    void Clear();
    TObjectFileInfo* Append(std::unique_ptr<TObjectFileInfo> node);
    // The node's state changed: the shown rows follow.
    void Update();
    // Drops the nodes the predicate names.
    void RemoveIf(const std::function<bool(const TObjectFileInfo&)>& drop);

private:
    void rebuildVisible();

    std::vector<std::unique_ptr<TObjectFileInfo>> m_nodes;
    std::vector<TObjectFileInfo*> m_visible;
};

// How the files to attach are picked: a file dialog by default; tests answer it. Gets the owner,
// the title and the filter; an empty answer is Cancel.
using TObjectFileChooser =
    std::function<QStringList(QWidget* owner, const QString& title, const QString& filter)>;
void SetObjectFileChooser(TObjectFileChooser chooser);

// Whether a stored or typed name can be a file of the record's folder: not empty, no "/", "\",
// "..", control character, nor "." alone. Names come from the database too, which others write.
bool IsValidAttachedFileName(const QString& fileName);

// The files attached to one record (OBJECT_FILE rows of one FILE_TYPE) in a one-column tree, and
// their copies in the record's folder. Rows are written at once in the editor's transaction; the
// copies follow its save or cancel through AfterSave and AfterCancel.
class TObjectFileList : public QObject {
    Q_OBJECT
public:
    TObjectFileList(fb::Transaction& tr, qint64 recordId, DataClass dataClass, int fileType, QTreeView* tree);
    ~TObjectFileList() override;

    void Load();
    // The add button: EInvalidData without agency and agent.
    void AddFiles();
    // The delete button: EInvalidData without agency and agent.
    void DeleteSelectedFile();
    // The double click.
    void OpenSelectedFile();
    // afterSave: the copies of rows deleted in this edit go; afterCancel: the copies this edit made
    // of names without an earlier row go; all: every node's copy and then the folder when empty.
    void RemoveDiskFiles(bool afterSave, bool afterCancel, bool all);
    // The clean-up and the nodes' new state after the window's commit or rollback.
    void AfterSave();
    void AfterCancel(bool newRecord);

    void SetBaseDetailInfo(int agencyId, int agentId, qint64 recordId);
    // FilesFolder + the data class's folder + the record's number, "/"-separated.
    QString RecordFolder() const;
    // The file's path in the record's folder; empty for a name that is not valid or would lead
    // outside the folder.
    QString FilePath(const QString& fileName) const;

    QTreeView* Tree() const { return m_tree; }
    TObjectFileModel* Model() const { return m_model; }
    // Shown nodes.
    int Count() const { return m_model->rowCount(); }
    bool IsEmpty() const { return m_model->Nodes().empty(); }

    bool Modified = false;
    bool Error = false;

private:
    void checkBaseInfo() const;
    QWidget* owner() const;
    // The name a file is stored under: asks while it is taken or not valid; empty when cancelled.
    QString freeName(const QString& chosenName, const QString& folder);
    bool nameTaken(const QString& fileName, const QString& folder);
    void removeFile(const TObjectFileInfo& node) const;

    fb::Transaction& m_tr;
    qint64 m_recordId;
    DataClass m_dataClass;
    int m_fileType;
    int m_agencyId = 0;
    int m_agentId = 0;
    QPointer<QTreeView> m_tree;
    TObjectFileModel* m_model;
};

// The binding of a file list to an estate editor's edit data, with its add and delete buttons.
class TObjectFileDVC : public TDVDetail {
public:
    TObjectFileDVC(fb::Transaction& tr, QAbstractButton* btDelete, QAbstractButton* btAdd, int fileType,
                   qint64 recordId, DataClass dataClass, QTreeView* tree);
    ~TObjectFileDVC() override;

    TObjectFileList* List() const { return m_list.get(); }

    QObject* GetControl() const override;
    bool GetModified() const override { return m_list->Modified; }
    void SetModified(bool modified) override { m_list->Modified = modified; }
    bool GetEnabled() const override;
    void SetEnabled(bool enabled) override;
    bool GetVisible() const override;
    void SetVisible(bool visible) override;
    void Clear() override {}
    bool IsEmpty() const override { return m_list->IsEmpty(); }
    bool Load() override;
    bool Save() override { return true; }
    void SetBaseDetailInfo(int agencyId, int agentId, qint64 recordId) override;
    void AfterClonePost() override {}
    void AfterSave() override { m_list->AfterSave(); }
    void AfterCancel(bool newRecord) override { m_list->AfterCancel(newRecord); }

private:
    std::unique_ptr<TObjectFileList> m_list;
    QPointer<QAbstractButton> m_btDelete;
    QPointer<QAbstractButton> m_btAdd;
    QMetaObject::Connection m_deleteClick;
    QMetaObject::Connection m_addClick;
};
