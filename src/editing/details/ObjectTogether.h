#pragma once

#include "core/base/DataClasses.h"
#include "editing/details/NumberedObjects.h"
#include "framework/edit/DVControl.h"

#include <QPointer>
#include <QTreeView>

#include <memory>

class QAbstractButton;
class QTreeView;

namespace fb {
class Transaction;
}

// The flats sold together with a flat offer (OBJECT_TOGETHER rows, one direction only), written at
// once in the editor's transaction.
class TObjectTogether : public QObject {
    Q_OBJECT
public:
    TObjectTogether(fb::Transaction& tr, qint64 recordId, DataClass dataClass, QTreeView* tree);
    ~TObjectTogether() override;

    void Load();
    // The row of the flat; none when absent.
    const TNumberedObjectInfo* Find(qint64 id) const;
    void AddNode(const QString& text, qint64 id);
    // Refuses the flat itself and a flat already listed (with a message); false also when the
    // insert failed (Error).
    bool Add(const QString& text, qint64 id);
    void DeleteFocused();
    // Stops at the first failure.
    void DeleteAll();
    // Deletes the rows whose flat no longer exists (a new flat whose editor was cancelled).
    void DeleteOrphans();

    QTreeView* Tree() const { return m_tree; }
    TNumberedObjectModel* Model() const { return m_model; }
    void SetRecordId(qint64 id) { m_recordId = id; }

    bool Modified = false;
    bool Error = false;

private:
    QWidget* owner() const;

    fb::Transaction& m_tr;
    qint64 m_recordId;
    DataClass m_dataClass;
    QPointer<QTreeView> m_tree;
    TNumberedObjectModel* m_model;
};

// The binding of the list to the flat offer editor, with "Прикрепить объект" and "Открепить объект".
class TObjectTogetherDVC : public TDVDetail {
public:
    TObjectTogetherDVC(fb::Transaction& tr, QAbstractButton* btDelete, QAbstractButton* btAdd, qint64 recordId,
                       DataClass dataClass, QTreeView* tree);
    ~TObjectTogetherDVC() override;

    TObjectTogether* List() const { return m_list.get(); }

    QObject* GetControl() const override;
    bool GetModified() const override { return m_list->Modified; }
    void SetModified(bool modified) override { m_list->Modified = modified; }
    bool GetEnabled() const override;
    void SetEnabled(bool enabled) override;
    bool GetVisible() const override;
    void SetVisible(bool visible) override;
    void Clear() override {}
    bool IsEmpty() const override { return m_list->Model()->rowCount() == 0; }
    bool Load() override;
    // Before the save commits, the rows of flats that are gone go too.
    bool Save() override;
    void SetBaseDetailInfo(int agencyId, int agentId, qint64 recordId) override;
    void AfterClonePost() override {}

    void AddClick();
    void DeleteClick();
    void DeleteAll();

private:
    std::unique_ptr<TObjectTogether> m_list;
    QPointer<QAbstractButton> m_btDelete, m_btAdd;
    qint64 m_recordId;
    QMetaObject::Connection m_deleteClick, m_addClick;
};

// "Прикрепить объект": a flat of the agency by its code, or a new flat offer.
class TfmChoiceFlat : public TfmChoiceByCode {
    Q_OBJECT
public:
    TfmChoiceFlat(QWidget* owner, qint64 recordId);
    void acChoiceExecute() override;
    void acAddExecute() override;

private:
    qint64 m_recordId;
};

// The chosen flat's id (0: none) and text.
qint64 ChooseFlatByCode(QWidget* owner, qint64 recordId, QString& text);
