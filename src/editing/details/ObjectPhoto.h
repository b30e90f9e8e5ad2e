#pragma once

#include "core/base/DataClasses.h"
#include "editing/details/DBImageList.h"
#include "framework/edit/DVControl.h"

#include <QPointer>

#include <memory>

class QAbstractButton;

// The pictures of one record and one photo type (1 photo, 2 plan, 3 map, 4 private photo) in
// OBJECT_PHOTO, with the four renditions of the record's data class.
class TObjectPhotoList : public TDBImageList {
    Q_OBJECT
public:
    // EInvalidArgument for a photo type outside 1..4.
    TObjectPhotoList(QWidget* owner, int photoType, qint64 objectId, ::DataClass dataClass, TDrawGrid* grid,
                     fb::Transaction& tr);

    // The most pictures a record may have of the type.
    static int MaxCountOf(int photoType);

    void BuildListSql(fb::Query& query) override;
    void BuildViewSql(fb::Query& query) override;
    // Opens the photo gallery of the cards (TEditingServices::ShowObjectPhotoGallery); the
    // full-size view until the cards plug it in.
    void ShowImage(int index) override;
    qint64 NewId() override;
    void BuildInsertSql(fb::Query& query) override;
    void BuildUpdateSql(fb::Query& query) override;
    void BuildDeleteSql(fb::Query& query) override;
    void BuildMoveSql(fb::Query& query) override;
    // Both raise EInvalidData until the agency and agent are known.
    void AfterInsert(qint64 id) override;
    void LogDeletion(qint64 id) override;

    // Writes the record's pictures of this type into a folder the user picks; sets HasError
    // when that failed.
    void SavePhotosToFolder();
    // The check of AfterInsert for every picture.
    void CheckAllImages();

    qint64 ObjectId;
    int PhotoType;
    ::DataClass PhotoDataClass;
    int AgencyId = 0;
    int AgentId = 0;

protected:
    void BeforeWrite() override { CheckIds(); }

private:
    void CheckIds() const;
};

// The photo list of an edit window as one of its detail lists: the grid and the optional
// add, edit, delete and save-to-folder buttons. Pictures are written when they change, in the
// window's transaction, which the window commits or rolls back with the record.
class TObjectPhotoDVC : public TDVDetail {
public:
    TObjectPhotoDVC(QWidget* owner, QAbstractButton* saveToFolderButton, QAbstractButton* deleteButton,
                    QAbstractButton* editButton, QAbstractButton* addButton, int photoType, qint64 objectId,
                    ::DataClass dataClass, TDrawGrid* grid, fb::Transaction& tr);
    ~TObjectPhotoDVC() override;

    QObject* GetControl() const override;
    bool GetModified() const override;
    void SetModified(bool modified) override;
    bool GetEnabled() const override;
    void SetEnabled(bool enabled) override;
    bool GetVisible() const override;
    void SetVisible(bool visible) override;
    void Clear() override {}
    bool Load() override;
    bool IsEmpty() const override;
    bool Save() override { return true; } // every change is written when it is made
    void SetBaseDetailInfo(int agencyId, int agentId, qint64 recordId) override;
    void AfterClonePost() override;

    void SetMirrorGrid(TDrawGrid* grid) { m_list->SetMirrorGrid(grid); }
    void UpdateLayout() { m_list->UpdateLayout(); }
    TObjectPhotoList& List() const { return *m_list; }

private:
    std::unique_ptr<TObjectPhotoList> m_list;
    QWidget* m_owner;
    QPointer<TDrawGrid> m_grid;
    std::vector<QPointer<QAbstractButton>> m_buttons;
    std::vector<QMetaObject::Connection> m_connections;
};
