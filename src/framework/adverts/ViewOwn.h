#pragma once

#include "framework/objects/ViewFormObject.h"

#include <functional>

class QAction;
class TFieldRow;

// The list data of the advert lists: the deal of the sub-class, the main window's processed
// mode and advert type, and the phone search.
class TViewDataOwn : public TViewDataObject {
public:
    using TViewDataObject::TViewDataObject;

protected:
    void GetBaseWhere(QString& text) override;
    bool HasExtraSearch() override { return true; }
    void GetExtraSearchSelect(const QString& phone, QString& text) override;
};

// The advert list window: card on Enter and double click, the map and the two reports.
class TViewFormOwn : public TViewFormToolbar {
    Q_OBJECT
public:
    TViewFormOwn(TFormManager* ownerList, QWidget* owner, DataClass dataClass, const QString& selectSql,
                 QToolBar* mergeTarget, QLabel* countLabel, TFilterFormClass filterFormClass, QLineEdit* searchBox);

    void ShowOnMap();
    void ReportSold();
    void ReportAgency();

    QAction* MapAction() const { return m_mapAction; }
    QAction* SoldItem() const { return m_soldItem; }
    QAction* AgencyItem() const { return m_agencyItem; }

private:
    QAction* m_mapAction = nullptr;
    QAction* m_soldItem = nullptr;
    QAction* m_agencyItem = nullptr;
};

class TfmViewOwn : public TViewFormOwn {
    Q_OBJECT
public:
    TfmViewOwn(TFormManager* ownerList, QWidget* owner, DataClass dataClass, QToolBar* mergeTarget,
               QLabel* countLabel, TFilterFormClass filterFormClass, QLineEdit* searchBox);

    static QString BuildQuery(DataClass dataClass);
};

// The advert list of the DataClass (21-29) with the window manager's toolbar and search box,
// its filter dialog and, when the user shows quick filters, its quick filter.
TfmViewOwn* CreateViewOwn(TFormManager& manager, QWidget* owner, DataClass dataClass, QLabel* countLabel);

// Registers the advert lists with the window manager; the makers of other classes stay.
void RegisterOwnLists();
