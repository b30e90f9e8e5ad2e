#pragma once

// The cards of clients (contacts) and organisations (companies), with the records that belong
// to them: a client's offers and demands, a company's employees.

#include "cards/CardFormObject.h"
#include "cards/CardObjectDetail.h"

// The offers of a contact (one line per record and status, from five UNIONed selects).
class TCardContactObjectObject : public TCardObjectDetail {
public:
    TCardContactObjectObject(fb::Transaction* transaction, qint64 contactId);
    TIdList DataClasses;
    void Load() override;
    void DblClick(QTreeView* tree, const QPoint& point, const QRect& cell) override;
    // The query text of the item.
    virtual QString Sql() const;

protected:
    void ClearLists() override { DataClasses.Clear(); }
};

// The demands of a contact.
class TCardContactDemandObject : public TCardContactObjectObject {
public:
    using TCardContactObjectObject::TCardContactObjectObject;
    QString Sql() const override;
};

// The employees of a company the viewer fully sees, with the post of the company's first slot.
class TCardCompanyContactObject : public TCardObjectDetail {
public:
    TCardCompanyContactObject(fb::Transaction* transaction, qint64 companyId);
    void Load() override;
    void DblClick(QTreeView* tree, const QPoint& point, const QRect& cell) override;
};

class TCardFormContact : public TCardFormObject {
    Q_OBJECT
public:
    TCardFormContact(TFormManager* manager, QWidget* owner, bool forPdf, qint64 objectId, DataClass dataClass,
                     const TCardDataMaker& makeData);
    void AddAgentLines() override;

protected:
    std::unique_ptr<TCardItemObject> MakeDetailObject(const QString& key) override;
    void RunLineBlock(const QString& key) override;
};

class TfmCardContact : public TCardFormContact {
    Q_OBJECT
public:
    TfmCardContact(TFormManager* manager, QWidget* owner, bool forPdf, qint64 objectId, DataClass dataClass,
                   const TCardDataMaker& makeData);
    static const QString SelectSql;
    void BuildItems() override;
    void GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) override;
};

class TfmCardCompany : public TCardFormContact {
    Q_OBJECT
public:
    TfmCardCompany(TFormManager* manager, QWidget* owner, bool forPdf, qint64 objectId, DataClass dataClass,
                   const TCardDataMaker& makeData);
    static const QString SelectSql;
    void BuildItems() override;
    void GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) override;
};

// Registers the contact and company cards and the card models of contacts, companies, offers
// and demands.
void RegisterObjectCards();
