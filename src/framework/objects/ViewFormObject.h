#pragma once

#include "framework/list/ViewData.h"
#include "framework/list/ViewFormToolbar.h"

class QAction;
class TPublicLevel;

// The list data of the record lists (estate, contacts, companies): the full-text search
// through the search table, and the row colour of the user's mark.
class TViewDataObject : public TViewData {
public:
    using TViewData::TViewData;

    // The hidden "MARK_COLOR" setting; -1 until the columns were loaded.
    int MarkColorIndex() const { return m_markColorIndex; }
    int GetRowColor(TViewNode* node, int column) override;

    // The select of the ids that the search text finds (with the phone select when the list
    // has one and the text reads as a phone number).
    QString SearchSelect();

protected:
    void Prepare() override;
    void GetCustomWhere(QString& text) override;
    void AfterColumnsLoaded() override;

    // Fills TMP_SEARCH_IDS in the list's read transaction.
    virtual void RunSearch();
    virtual void GetSearchSelect(QString& text);
    virtual bool HasExtraSearch() { return false; }
    // The second select for phone-like texts; it binds the digits as :PHONE.
    virtual void GetExtraSearchSelect(const QString& phone, QString& text) {
        (void)phone;
        text.clear();
    }

private:
    int m_markColorIndex = -1;
};

// The estate lists: the section's and the owner mode's condition, and the fields that another
// agency's openness level does not disclose left empty.
class TViewDataEstate : public TViewDataObject {
public:
    using TViewDataObject::TViewDataObject;

    bool FullAccess() const { return m_fullAccess; }
    const TPublicLevel* Level() const { return m_level; }

protected:
    void GetBaseWhere(QString& text) override;
    void InitRecord(fb::DataSet& dataSet) override;
    bool NeedsValue(const QString& fieldName) override;

private:
    bool m_fullAccess = true;
    TPublicLevel* m_level = nullptr;
};

// The window of the record lists: create, open, card, withdraw, transfer of rights, mark colour
// and message.
class TViewFormObject : public TViewFormToolbar {
    Q_OBJECT
public:
    TViewFormObject(TFormManager* ownerList, QWidget* owner, DataClass dataClass, const QString& selectSql,
                    QToolBar* mergeTarget, QLabel* countLabel, TFilterFormClass filterFormClass,
                    QLineEdit* searchBox, const TViewDataMaker& makeViewData);

    void NewRecord();
    void OpenRecord();
    void Withdraw();
    void TransferRights();
    // Owner mode 3 (other agencies' records) hides and disables the items of the user's own work.
    void UpdatePopupItems();

    QAction* NewAction() const { return m_newAction; }
    QAction* OpenItem() const { return m_openItem; }
    QAction* WithdrawItem() const { return m_withdrawItem; }
    QAction* TransferItem() const { return m_transferItem; }

protected:
    TFormManager* Manager() const;

private:
    QAction* m_newAction = nullptr;
    QAction* m_openItem = nullptr;
    QAction* m_withdrawItem = nullptr;
    QAction* m_transferItem = nullptr;
};

// The estate lists (DataClass 1-10): their list data, the row limit of 500 and, for offers,
// "На карте".
class TViewFormEstate : public TViewFormObject {
    Q_OBJECT
public:
    TViewFormEstate(TFormManager* ownerList, QWidget* owner, DataClass dataClass, const QString& selectSql,
                    QToolBar* mergeTarget, QLabel* countLabel, TFilterFormClass filterFormClass,
                    QLineEdit* searchBox);

    void ShowOnMap();
    QAction* MapAction() const { return m_mapAction; }

private:
    QAction* m_mapAction = nullptr;
};
