/*
 * Runs an item list's load, update, insert and delete against a database. The base class fixes the
 * order of steps. The SQL layer adds preparing each statement and calling the caller's events
 * around it. The database layer binds item values to parameters and reads columns back into
 * values. Between Prepare and Finish the statement being run is held in m_query, which
 * CurrentQuery and the SetParam methods depend on, so those only work inside a sequence, for
 * instance from an event. With KeepStatements the prepared queries and their parameter indexes
 * stay alive between runs, keyed by their SQL text.
 */
#include "framework/itemlist/ItemListProvider.h"

#include "framework/itemlist/ItemList.h"
#include "framework/itemlist/ItemValues.h"
#include "platform/Exceptions.h"

#include "firebird/Query.h"
#include "firebird/Transaction.h"

// The sequences ---------------------------------------------------------------------

void TekItemListProvider::Load() {
    OpenSelect();
    // ReadRows clears the list first, so a row that fails to read leaves only the rows read before
    // it, and Finish is then skipped.
    ReadRows();
    Finish();
}

void TekItemListProvider::Update(TekItemInt& item) {
    RunUpdate(item);
    Finish();
    // Runs after Finish, so with AutoCommit the event sees the change committed; a failed
    // statement or commit means the event never runs.
    DoAfterUpdate(item);
}

void TekItemListProvider::Insert(TekItemInt& item) {
    RunInsert(item);
    // Must come before Finish, which closes the query whose result holds the RETURNING columns.
    ReadReturned(item);
    Finish();
    DoAfterInsert(item);
}

void TekItemListProvider::Delete(TekItemInt& item) {
    RunDelete(item);
    Finish();
    DoAfterDelete(item);
}

// SQL -------------------------------------------------------------------------------

void TekItemListSQLProvider::OpenSelect() {
    PrepareSelect();
    // BeforeLoad runs after the statement is prepared and before it executes, so it can bind the
    // select's parameters through the SetParam methods.
    DoBeforeLoad();
    Execute();
}

void TekItemListSQLProvider::DoBeforeLoad() {
    if (BeforeLoad)
        BeforeLoad();
}

void TekItemListSQLProvider::RunUpdate(TekItemInt& item) {
    PrepareUpdate();
    SetUpdateParams(item);
    Execute();
}

void TekItemListSQLProvider::SetUpdateParams(TekItemInt& item) {
    // The event runs after SetParams, so a value it sets for a field's own parameter replaces the
    // item's value.
    SetParams(item);
    if (OnUpdateParams)
        OnUpdateParams(item);
}

void TekItemListSQLProvider::DoAfterUpdate(TekItemInt& item) {
    if (AfterUpdate)
        AfterUpdate(item);
}

void TekItemListSQLProvider::RunInsert(TekItemInt& item) {
    PrepareInsert();
    SetInsertParams(item);
    Execute();
}

void TekItemListSQLProvider::SetInsertParams(TekItemInt& item) {
    SetParams(item);
    if (OnInsertParams)
        OnInsertParams(item);
}

void TekItemListSQLProvider::DoAfterInsert(TekItemInt& item) {
    if (AfterInsert)
        AfterInsert(item);
}

void TekItemListSQLProvider::RunDelete(TekItemInt& item) {
    PrepareDelete();
    SetDeleteParams(item);
    Execute();
}

void TekItemListSQLProvider::SetDeleteParams(TekItemInt& item) {
    SetParams(item);
    if (OnDeleteParams)
        OnDeleteParams(item);
}

void TekItemListSQLProvider::DoAfterDelete(TekItemInt& item) {
    if (AfterDelete)
        AfterDelete(item);
}

// Database --------------------------------------------------------------------------

TekFIBItemListProvider::TekFIBItemListProvider(fb::Transaction* tr, TekItemListInt* items,
                                               TekItemFieldListInt* fields)
    : TekItemListSQLProvider(items, fields) {
    SetTransaction(tr);
}

TekFIBItemListProvider::~TekFIBItemListProvider() = default;

fb::Query& TekFIBItemListProvider::CurrentQuery() const {
    if (!m_query)
        throw EInvalidOperation(QStringLiteral("No statement is being run"));
    return *m_query;
}

void TekFIBItemListProvider::Prepare(const QString& sql) {
    // Drops whatever an earlier sequence left behind when it threw before Finish; an earlier
    // one-off query is destroyed here.
    m_query = nullptr;
    m_fieldParams = nullptr;
    m_once.reset();
    if (!m_tr)
        throw EInvalidOperation(QStringLiteral("The provider has no transaction"));
    if (KeepStatements) {
        // operator[] adds an empty entry on a text's first use; two of the four texts that are
        // equal share one query and one set of parameter indexes.
        KeptStatement& kept = m_kept[sql];
        if (kept.query) {
            kept.query->clearParams();
            // The transaction may have been swapped through SetTransaction since this query was
            // made.
            if (&kept.query->transaction() != m_tr)
                kept.query->setTransaction(*m_tr);
        } else {
            kept.query = std::make_unique<fb::Query>(*m_tr, sql);
            kept.query->setAutoStart(true);
        }
        m_query = kept.query.get();
        m_fieldParams = &kept.fieldParams;
        return;
    }
    // Without KeepStatements each run builds a fresh query and m_fieldParams stays null, so
    // SetParams looks up every parameter index by name each time.
    m_once = std::make_unique<fb::Query>(*m_tr, sql);
    m_once->setAutoStart(true);
    m_query = m_once.get();
}

void TekFIBItemListProvider::PrepareSelect() {
    Prepare(SelectSQL);
}
void TekFIBItemListProvider::PrepareUpdate() {
    Prepare(UpdateSQL);
}
void TekFIBItemListProvider::PrepareInsert() {
    Prepare(InsertSQL);
}
void TekFIBItemListProvider::PrepareDelete() {
    Prepare(DeleteSQL);
}

void TekFIBItemListProvider::Execute() {
    try {
        CurrentQuery().execute();
    } catch (...) {
        if (AutoCommit && m_tr->isActive())
            m_tr->release(); // rolls back; the statement's own error is the one to report
        throw;
    }
}

void TekFIBItemListProvider::Finish() {
    // Commits before the query is closed; without AutoCommit the caller's transaction stays open
    // and uncommitted.
    if (AutoCommit && m_tr->isActive())
        m_tr->commit();
    if (m_query)
        m_query->close();
    // Clearing the pointers makes SetParam calls outside a sequence throw through CurrentQuery
    // instead of reaching a closed query.
    m_query = nullptr;
    m_fieldParams = nullptr;
    m_once.reset();
}

void TekFIBItemListProvider::ReadRows() {
    ItemList->Clear();
    fb::Query& q = CurrentQuery();
    while (q.next()) {
        auto item = std::make_unique<TekItem>();
        ReadRow(*item);
        ItemList->Add(std::move(item));
    }
}

void TekFIBItemListProvider::ReadRow(TekItemInt& item) {
    const fb::Query& q = CurrentQuery();
    // Values are added in field order, so an item's value at index i belongs to field i;
    // ReadReturned and SetParams look values up by that index.
    for (int i = 0; i < FieldList->Count(); ++i) {
        const TekItemFieldInt* field = FieldList->GetField(i);
        const fb::FieldValue column = q.field(field->GetName());
        switch (field->GetDataKind()) {
        case ekString:
            item.AddValue(std::make_unique<TekStringItemValue>(column.asString()));
            break;
        case ekInteger:
            item.AddValue(std::make_unique<TekIntegerItemValue>(column.asInt64()));
            break;
        case ekFloat:
            item.AddValue(std::make_unique<TekFloatItemValue>(column.asDouble()));
            break;
        case ekBoolean:
            item.AddValue(std::make_unique<TekBooleanItemValue>(column.asBool()));
            break;
        case ekDateTime:
            // Date-times are kept on the item as a day count, which SetParams turns back with
            // DaysToDateTime.
            item.AddValue(std::make_unique<TekDateTimeItemValue>(DateTimeToDays(column.asDateTime())));
            break;
        default:
            item.AddValue(CreateItemValue(field->GetDataKind())); // raises for the unknown kind
        }
    }
}

void TekFIBItemListProvider::ReadReturned(TekItemInt& item) {
    const fb::Query& q = CurrentQuery();
    for (int i = 0; i < FieldList->Count(); ++i) {
        const TekItemFieldInt* field = FieldList->GetField(i);
        // Only fields returned as columns are copied; the item's other values keep what the caller
        // set.
        if (!q.hasColumn(field->GetName()))
            continue;
        const fb::FieldValue column = q.field(field->GetName());
        TekItemValueInt* value = item.GetValue(i);
        switch (field->GetDataKind()) {
        case ekString:
            value->SetAsString(column.asString());
            break;
        case ekInteger:
            value->SetAsInt64(column.asInt64());
            break;
        case ekFloat:
            value->SetAsFloat(column.asDouble());
            break;
        case ekBoolean:
            value->SetAsBoolean(column.asBool());
            break;
        case ekDateTime:
            value->SetAsDateTime(DateTimeToDays(column.asDateTime()));
            break;
        default:
            break;
        }
    }
}

void TekFIBItemListProvider::SetParams(TekItemInt& item) {
    fb::Query& q = CurrentQuery();
    // A statement run for many items finds its parameters by name once.
    std::vector<int> found;
    // A kept statement stores the indexes in its own entry, so they are looked up once; for a
    // one-off statement found starts empty and is filled on every call.
    std::vector<int>& params = m_fieldParams ? *m_fieldParams : found;
    // With 4 fields, a kept vector of size 4 is reused as is; if the field count changes, the
    // vector is refilled.
    if (params.size() != size_t(FieldList->Count())) {
        params.clear();
        for (int i = 0; i < FieldList->Count(); ++i)
            params.push_back(q.paramIndex(FieldList->GetField(i)->GetName()));
    }
    for (int i = 0; i < FieldList->Count(); ++i) {
        const int param = params[size_t(i)];
        // A field with no parameter of its name in the statement has index -1 and is not bound.
        if (param < 0)
            continue;
        const TekItemValueInt* value = item.GetValue(i);
        switch (FieldList->GetField(i)->GetDataKind()) {
        case ekString:
            q.setParam(param, value->GetAsString());
            break;
        case ekInteger:
            q.setParam(param, value->GetAsInt64());
            break;
        case ekFloat:
            q.setParam(param, value->GetAsFloat());
            break;
        case ekBoolean:
            q.setParam(param, value->GetAsBoolean());
            break;
        case ekDateTime:
            // A day count of 0 is bound as NULL, the same rule SetParamDateTime follows.
            if (const double days = value->GetAsDateTime(); days == 0)
                q.setParam(param, QVariant());
            else
                q.setParam(param, DaysToDateTime(days));
            break;
        default:
            break;
        }
    }
}

void TekFIBItemListProvider::SetParamString(const QString& name, const QString& value) {
    CurrentQuery().setParam(name, value);
}

void TekFIBItemListProvider::SetParamInt64(const QString& name, qint64 value) {
    CurrentQuery().setParam(name, value);
}

void TekFIBItemListProvider::SetParamFloat(const QString& name, double value) {
    CurrentQuery().setParam(name, value);
}

void TekFIBItemListProvider::SetParamBoolean(const QString& name, bool value) {
    CurrentQuery().setParam(name, value);
}

void TekFIBItemListProvider::SetParamDateTime(const QString& name, double value) {
    if (value == 0)
        SetParamNull(name);
    else
        CurrentQuery().setParam(name, DaysToDateTime(value));
}

void TekFIBItemListProvider::SetParamNull(const QString& name) {
    CurrentQuery().setNull(name);
}

std::unique_ptr<TekFIBItemListProvider> CreateFIBItemListProvider(
    fb::Transaction* tr, TekItemFieldListInt* fields, TekItemListInt* items, TekItemEvent afterDelete,
    TekItemEvent afterInsert, TekItemEvent afterUpdate, TekItemEvent onDeleteParams,
    TekItemEvent onInsertParams, TekItemEvent onUpdateParams, TekNotifyEvent beforeLoad, bool autoCommit,
    const QString& deleteSQL, const QString& insertSQL, const QString& updateSQL, const QString& selectSQL) {
    // The constructor only stores the transaction; Prepare checks it, so a null transaction fails
    // when a sequence runs, not here.
    auto p = std::make_unique<TekFIBItemListProvider>(tr, items, fields);
    p->AfterDelete = std::move(afterDelete);
    p->AfterInsert = std::move(afterInsert);
    p->AfterUpdate = std::move(afterUpdate);
    p->OnDeleteParams = std::move(onDeleteParams);
    p->OnInsertParams = std::move(onInsertParams);
    p->OnUpdateParams = std::move(onUpdateParams);
    p->BeforeLoad = std::move(beforeLoad);
    p->AutoCommit = autoCommit;
    p->DeleteSQL = deleteSQL;
    p->InsertSQL = insertSQL;
    p->UpdateSQL = updateSQL;
    p->SelectSQL = selectSQL;
    return p;
}
