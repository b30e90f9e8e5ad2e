#pragma once

#include "framework/filterform/FilterForm.h"
#include "framework/objects/ViewFormObject.h"

#include <memory>

class QTreeView;

// Contacts: the rows the user sees in each owner mode, and the phone search besides the text.
class TViewDataContact : public TViewDataObject {
public:
    using TViewDataObject::TViewDataObject;

protected:
    void GetBaseWhere(QString& text) override;
    bool HasExtraSearch() override { return true; }
    void GetExtraSearchSelect(const QString& phone, QString& text) override;
};

// Companies: the same for the companies list.
class TViewDataCompany : public TViewDataObject {
public:
    using TViewDataObject::TViewDataObject;

protected:
    void GetBaseWhere(QString& text) override;
    bool HasExtraSearch() override { return true; }
    void GetExtraSearchSelect(const QString& phone, QString& text) override;
};

// The contacts list: sub-class 9 the active clients (the default), 6 by category with one group
// per category whose expansion the user keeps, 7 by company.
class TfmViewContact : public TViewFormObject {
    Q_OBJECT
public:
    TfmViewContact(TFormManager* ownerList, QWidget* owner, QToolBar* mergeTarget, QLabel* countLabel,
                   QLineEdit* searchBox);
    ~TfmViewContact() override;

    // The select of the sub-class; empty for a sub-class that keeps the current one.
    static QString SubClassSelect(int subClass);
    void Refresh(int subClass, bool force) override;

    fb::DataSet* GroupQuery() const { return m_groupQuery.get(); }

private:
    void restoreExpandState();
    void storeExpandState(const QModelIndex& index, bool expanded);

    std::unique_ptr<fb::DataSet> m_groupQuery;
    QString m_select;
    bool m_restoring = false;
};

// The companies list.
class TfmViewCompany : public TViewFormObject {
    Q_OBJECT
public:
    TfmViewCompany(TFormManager* ownerList, QWidget* owner, QToolBar* mergeTarget, QLabel* countLabel,
                   QLineEdit* searchBox);

    static QString Select();
};

// The filter dialog of the companies: business types and their sub-types, creation and edit dates.
class TfmFilterCompany : public TFilterForm {
    Q_OBJECT
public:
    TfmFilterCompany(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 subClass, quint8 fillParam);

    QTreeView* tvBUSINESS_TYPE_IDS = nullptr;
    QTreeView* tvBUSINESS_SUBTYPE_IDS = nullptr;

protected:
    void RegisterItems() override;
    void AfterLoad() override;

private:
    // The sub-types of the ticked types, keeping the sub-types still ticked.
    void refillSubtypes(bool loadValue);
};

TfmViewContact* CreateViewContact(TFormManager& manager, QWidget* owner, QLabel* countLabel);
TfmViewCompany* CreateViewCompany(TFormManager& manager, QWidget* owner, QLabel* countLabel);
