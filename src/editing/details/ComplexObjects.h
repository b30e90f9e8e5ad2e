#pragma once

#include "core/base/DataClasses.h"
#include "editing/details/NumberedObjects.h"
#include "framework/edit/DVControl.h"

#include <QPointer>
#include <QTreeView>

#include <memory>

class QAbstractButton;
class QTreeView;
class TViewData;

namespace fb {
class DataSet;
class Transaction;
}

// What the commercial offer editor offers the complex dialogs when they open a new offer in it.
class TComplexMemberEditor {
public:
    virtual ~TComplexMemberEditor() = default;
    // Ticks "В составе Имущественного комплекса" without its click handler and keeps the complex,
    // which the editor writes when it saves.
    virtual void JoinComplex(qint64 complexId) = 0;
    // Ticks the complex purpose 1008.
    virtual void SetComplexPurpose() = 0;
};

// The members of a property complex (commercial offers whose COMPLEX_ID is the complex).
class TComplexObjects : public QObject {
    Q_OBJECT
public:
    TComplexObjects(fb::Transaction& tr, qint64 recordId, QTreeView* tree);
    ~TComplexObjects() override;

    // The members of the complex; rows found mark the list modified.
    void Load(qint64 complexId);
    void Add(const QString& text, qint64 id);
    void Clear();
    int Count() const;

    QTreeView* Tree() const { return m_tree; }
    TNumberedObjectModel* Model() const { return m_model; }
    fb::Transaction& Transaction() const { return m_tr; }

    qint64 RecordId;
    bool Modified = false;
    bool Error = false;

private:
    fb::Transaction& m_tr;
    QPointer<QTreeView> m_tree;
    TNumberedObjectModel* m_model;
};

// The binding of the member list to the commerce offer editor, with "Прикрепить объект".
class TComplexObjectsDVC : public TDVDetail {
public:
    TComplexObjectsDVC(QWidget* editor, QAbstractButton* btAdd, qint64 recordId, QTreeView* tree,
                       fb::Transaction& tr);
    ~TComplexObjectsDVC() override;

    TComplexObjects* List() const { return m_list.get(); }

    QObject* GetControl() const override;
    bool GetModified() const override { return m_list->Modified; }
    void SetModified(bool modified) override { m_list->Modified = modified; }
    bool GetEnabled() const override;
    void SetEnabled(bool enabled) override;
    bool GetVisible() const override;
    void SetVisible(bool visible) override;
    void Clear() override { m_list->Clear(); }
    bool IsEmpty() const override { return m_list->Count() == 0; }
    // The editor loads the members itself.
    bool Load() override { return true; }
    bool Save() override { return true; }
    void SetBaseDetailInfo(int agencyId, int agentId, qint64 recordId) override;
    void AfterClonePost() override {}

    bool LoadMembers(qint64 complexId);
    void AddClick();

private:
    QPointer<QWidget> m_editor;
    std::unique_ptr<TComplexObjects> m_list;
    QPointer<QAbstractButton> m_btAdd;
    QMetaObject::Connection m_addClick;
};

// "Прикрепить объект" of a complex: an offer of the agency that is neither a complex nor a member,
// by its code (attached at once in the given transaction), or a new offer that joins it on save.
class TfmChoiceCommerceNotComplex : public TfmChoiceByCode {
    Q_OBJECT
public:
    TfmChoiceCommerceNotComplex(QWidget* owner, fb::Transaction& tr, qint64 complexId);
    void acChoiceExecute() override;
    void acAddExecute() override;

private:
    fb::Transaction& m_tr;
    qint64 m_complexId;
};

// "Имущественные комплексы": the agency's complexes, one to choose, or a new one.
class TfmChoiceCommerceComplex : public TParentedForm {
    Q_OBJECT
public:
    explicit TfmChoiceCommerceComplex(QWidget* owner);
    ~TfmChoiceCommerceComplex() override;

    qint64 ResultId() const { return m_resultId; }
    TViewData* ViewData() const { return m_viewData.get(); }

    void acChoiceExecute();
    void acAddExecute();

    QTreeView* DataGrid;
    QPushButton* btChoice;
    QPushButton* btCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<fb::DataSet> m_dataQuery;
    std::unique_ptr<TViewData> m_viewData;
    qint64 m_resultId = 0;
    bool m_shown = false;
};

// The attached offer's id (0: none) and text.
qint64 AttachToComplex(QWidget* owner, fb::Transaction& tr, qint64 complexId, QString& text);
// The chosen complex's id; 0 when cancelled.
qint64 ChooseCommerceComplex(QWidget* owner);
