#pragma once

#include "framework/itemlist/ItemListInt.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace fb {
class Query;
class Transaction;
} // namespace fb

// Loads an item list and writes single items back, in fixed sequences of steps:
//   Load:   OpenSelect, ReadRows, Finish
//   Update: RunUpdate, Finish, DoAfterUpdate
//   Insert: RunInsert, ReadReturned, Finish, DoAfterInsert
//   Delete: RunDelete, Finish, DoAfterDelete
// A step that fails ends the sequence; the error goes to the caller.
class TekItemListProvider : public TekItemListProviderInt {
public:
    // The lists are not owned.
    TekItemListProvider(TekItemListInt* items, TekItemFieldListInt* fields)
        : ItemList(items), FieldList(fields) {}

    void Load() override;
    void Update(TekItemInt& item) override;
    void Insert(TekItemInt& item) override;
    void Delete(TekItemInt& item) override;

    virtual fb::Transaction* GetTransaction() const = 0;
    virtual void SetTransaction(fb::Transaction* tr) = 0;

protected:
    virtual void ReadRows() = 0;
    virtual void ReadReturned(TekItemInt& item) = 0;
    virtual void ReadRow(TekItemInt& item) = 0;
    virtual void SetParams(TekItemInt& item) = 0;
    virtual void OpenSelect() = 0;
    virtual void RunUpdate(TekItemInt& item) = 0;
    virtual void DoAfterUpdate(TekItemInt& item) = 0;
    virtual void RunInsert(TekItemInt& item) = 0;
    virtual void DoAfterInsert(TekItemInt& item) = 0;
    virtual void RunDelete(TekItemInt& item) = 0;
    virtual void DoAfterDelete(TekItemInt& item) = 0;
    virtual void Finish() = 0;

    TekItemListInt* ItemList;
    TekItemFieldListInt* FieldList;
};

using TekNotifyEvent = std::function<void()>;
using TekItemEvent = std::function<void(TekItemInt& item)>;

// The SQL form of the sequences: four statement texts with ":NAME" parameters and
// the events around them. Each parameter named like a field is bound from the item;
// the select binds only what BeforeLoad sets.
class TekItemListSQLProvider : public TekItemListProvider {
public:
    using TekItemListProvider::TekItemListProvider;

    // Commit after each statement, roll back when it fails; when clear the caller's
    // transaction is neither committed nor rolled back.
    bool AutoCommit = false;
    QString SelectSQL, UpdateSQL, InsertSQL, DeleteSQL;
    // Sets the select's parameters once it is prepared.
    TekNotifyEvent BeforeLoad;
    // Set further parameters after the item's own are bound.
    TekItemEvent OnUpdateParams, OnInsertParams, OnDeleteParams;
    // Run once the statement ran and was finished.
    TekItemEvent AfterUpdate, AfterInsert, AfterDelete;

    // The parameters of the statement being run (the events use them); an unknown name
    // raises the database layer's error. A date-time of 0 is NULL.
    virtual void SetParamString(const QString& name, const QString& value) = 0;
    virtual void SetParamInt64(const QString& name, qint64 value) = 0;
    virtual void SetParamFloat(const QString& name, double value) = 0;
    virtual void SetParamBoolean(const QString& name, bool value) = 0;
    virtual void SetParamDateTime(const QString& name, double value) = 0;
    virtual void SetParamNull(const QString& name) = 0;

protected:
    void OpenSelect() override;
    void RunUpdate(TekItemInt& item) override;
    void DoAfterUpdate(TekItemInt& item) override;
    void RunInsert(TekItemInt& item) override;
    void DoAfterInsert(TekItemInt& item) override;
    void RunDelete(TekItemInt& item) override;
    void DoAfterDelete(TekItemInt& item) override;

    virtual void PrepareSelect() = 0;
    virtual void DoBeforeLoad();
    virtual void PrepareUpdate() = 0;
    virtual void SetUpdateParams(TekItemInt& item);
    virtual void PrepareInsert() = 0;
    virtual void SetInsertParams(TekItemInt& item);
    virtual void PrepareDelete() = 0;
    virtual void SetDeleteParams(TekItemInt& item);
    virtual void Execute() = 0;
};

// The SQL provider over the database layer: each statement is a query of its own on the
// provider's transaction (started when not active), kept from its Prepare step to Finish.
class TekFIBItemListProvider : public TekItemListSQLProvider {
public:
    TekFIBItemListProvider(fb::Transaction* tr, TekItemListInt* items, TekItemFieldListInt* fields);
    ~TekFIBItemListProvider() override;

    fb::Transaction* GetTransaction() const override { return m_tr; }
    void SetTransaction(fb::Transaction* tr) override { m_tr = tr; }

    // Keeps each statement prepared from one item to the next, for providers that write
    // many items in one run.
    bool KeepStatements = false;

    void SetParamString(const QString& name, const QString& value) override;
    void SetParamInt64(const QString& name, qint64 value) override;
    void SetParamFloat(const QString& name, double value) override;
    void SetParamBoolean(const QString& name, bool value) override;
    void SetParamDateTime(const QString& name, double value) override;
    void SetParamNull(const QString& name) override;

protected:
    void PrepareSelect() override;
    void PrepareUpdate() override;
    void PrepareInsert() override;
    void PrepareDelete() override;
    // Runs the statement; on failure rolls back (auto-commit only) and passes the error on.
    void Execute() override;
    // Commits (auto-commit only) and frees the query.
    void Finish() override;
    // Clears the list, then appends one item per result row.
    void ReadRows() override;
    // One value per field, of the field's kind, from the column of the field's name.
    void ReadRow(TekItemInt& item) override;
    // The fields that are columns of the statement's result (INSERT ... RETURNING).
    void ReadReturned(TekItemInt& item) override;
    // The fields that are parameters of the statement; the others are skipped.
    void SetParams(TekItemInt& item) override;

    fb::Query& CurrentQuery() const;

private:
    void Prepare(const QString& sql);

    // A kept statement with the index of each field's parameter (-1: none), found once.
    struct KeptStatement {
        std::unique_ptr<fb::Query> query;
        std::vector<int> fieldParams;
    };

    fb::Transaction* m_tr = nullptr;
    fb::Query* m_query = nullptr; // the statement being run
    std::vector<int>* m_fieldParams = nullptr; // its kept parameter indexes, when kept
    std::unique_ptr<fb::Query> m_once;
    std::map<QString, KeptStatement> m_kept; // by SQL text
};

// A database provider with every event and text set; any of them may be empty.
std::unique_ptr<TekFIBItemListProvider> CreateFIBItemListProvider(
    fb::Transaction* tr, TekItemFieldListInt* fields, TekItemListInt* items, TekItemEvent afterDelete,
    TekItemEvent afterInsert, TekItemEvent afterUpdate, TekItemEvent onDeleteParams,
    TekItemEvent onInsertParams, TekItemEvent onUpdateParams, TekNotifyEvent beforeLoad, bool autoCommit,
    const QString& deleteSQL, const QString& insertSQL, const QString& updateSQL, const QString& selectSQL);
