#pragma once

#include "firebird/Field.h"
#include "platform/Exceptions.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace fb {
class Transaction;
}

// The BLOB side file of an answer could not be written whole (a full disk, a file-size
// limit): the answer is refused.
DV_DECLARE_EXCEPTION(EBlobFileError, Exception)

// How a value of an answer field is read, from the local column's type.
enum TWebResponseFieldKind : quint8 {
    fkInteger = 0,
    fkFloat = 1,
    fkString = 2,
    fkDateTime = 3,
    fkBlob = 4,
    fkOther = 5,
    fkMissing = 6,
};

struct TWebResponseField {
    QString Name;
    TWebResponseFieldKind Kind = fkInteger;
    // The local column's own name (statements use it, never the answer's text) and
    // whether it is a scaled NUMERIC.
    QString Column;
    bool Decimal = false;
};

// The columns of the local tables as one client's answers meet them: each table's are read
// once, from its prepared "SELECT * FROM T ROWS 1 TO 1" on the client's own transaction.
class TWebColumnKinds {
public:
    explicit TWebColumnKinds(fb::Transaction* transaction);
    ~TWebColumnKinds();
    TWebColumnKinds(const TWebColumnKinds&) = delete;
    TWebColumnKinds& operator=(const TWebColumnKinds&) = delete;

    // The columns of a local table (a plain identifier); nullptr when it cannot be read,
    // for a table this database lacks for instance. A failed read is tried again next time.
    const std::vector<fb::FieldInfo>* Columns(const QString& tableName);
    // How many tables were read from the database so far.
    int Reads() const { return m_reads; }

private:
    fb::Transaction* m_transaction;
    std::deque<std::pair<QString, std::vector<fb::FieldInfo>>> m_tables; // stays in place as it grows
    int m_reads = 0;
};

class TWebResponseFieldList {
public:
    void ParseNames(const QString& text);
    // Kinds from the columns of the local table; a lookup that fails leaves them as they
    // are and Resolved() false.
    void ResolveKinds(const QString& tableName, TWebColumnKinds* kinds);
    bool Resolved() const { return m_resolved; }

    int Count() const { return int(m_fields.size()); }
    bool HasBlobs() const;
    int IndexOf(const QString& name) const;
    const TWebResponseField* FindField(const QString& name) const;
    const TWebResponseField& GetField(int index) const { return m_fields.at(size_t(index)); }
    TWebResponseField& GetField(int index) { return m_fields.at(size_t(index)); }

    QString MissingFields(const QString& names) const;
    QString SelectFields(const QString& names, std::vector<int>& indexes) const;
    QString GetFieldNames() const;

private:
    std::vector<TWebResponseField> m_fields;
    bool m_resolved = false;
};

class TWebResponseRow {
public:
    // Binary BLOB values are appended to blobStream and replaced by their references.
    TWebResponseRow(const TWebResponseFieldList& fields, QFile* blobStream, const QString& text);

    const TWebResponseFieldList& Fields() const { return *m_fields; }
    bool Matched = false;

    QString GetValue(int index) const { return m_values.at(index); }
    QString GetValueByName(const QString& name) const;
    void SetValue(int index, const QString& text) { m_values[index] = text; }
    void SetValueByName(const QString& name, const QString& text);

    // SQL literals: for "Web.log" only, never run.
    QString GetSQLValue(int index, TWebResponseFieldKind kind) const;
    QString GetSQLValueByName(const QString& name) const;
    QString GetValueList(const std::vector<int>& indexes) const;
    QString GetAssignList(const std::vector<int>& indexes, const QString& separator) const;
    QString GetUpdateOrInsert(const QString& table, const std::vector<int>& fields, const QString& keys) const;
    QString GetUpdate(const QString& table, const std::vector<int>& setFields, const std::vector<int>& whereFields,
                      const QString& condition) const;
    QString GetInsert(const QString& table, const std::vector<int>& fields) const;

private:
    void append(QFile* blobStream, const QString& value);

    const TWebResponseFieldList* m_fields;
    QStringList m_values;
};

class TWebResponseRowIndexer {
public:
    void Add(const QString& key, TWebResponseRow* row) { m_items.emplace_back(key, row); }
    void Sort();
    TWebResponseRow* Find(const QString& key) const;
    void Clear() { m_items.clear(); }

private:
    std::vector<std::pair<QString, TWebResponseRow*>> m_items;
};

class TWebResponseTable;

// One value ready to be bound: a converted value, or a slice of the BLOB side file.
struct TWebBoundValue {
    QVariant Value;
    qint64 BlobOffset = -1;
    qint64 BlobLength = 0;
};

// The statements that apply an answer: one parameterised statement per table and field set,
// with the rows' values converted for their columns. The statement is prepared once. A
// Program step is a statement of the program's own, without values, run once.
struct TWebApplyStep {
    enum class Kind { UpdateOrInsert, Update, Insert, Program };
    Kind StatementKind = Kind::UpdateOrInsert;
    const TWebResponseTable* Table = nullptr;
    QString Sql;
    std::vector<int> Fields;      // values bound first, in order
    std::vector<int> WhereFields; // then these (UPDATE)
    QString Keys;                 // as the caller passed them (UPDATE OR INSERT)
    QString Condition;            // UPDATE's extra condition, the program's own text
    std::vector<int> Rows;
    std::vector<std::vector<TWebBoundValue>> Values; // one list per row
    std::vector<qint64> Ids;                          // Program: run once for each, bound to :ID
    // The literal statement of one row, for the log.
    QString LiteralText(size_t row) const;
};

struct TWebApplyPlan {
    std::vector<TWebApplyStep> Steps;
    bool IsEmpty() const { return Steps.empty(); }
    void Clear() { Steps.clear(); }
    // Adds a statement of the program (names and numbers of its own, never answer text).
    void AddProgramStatement(const QString& sql);
    // The same, prepared once and run for each id bound to its parameter :ID: a long IN list
    // costs the server far more to compile than the rows cost to touch.
    void AddProgramStatement(const QString& sql, std::vector<qint64> ids);
};

class TWebResponseTable {
public:
    TWebResponseTable(const QString& text, QFile* blobStream, TWebColumnKinds* kinds);

    QString Name;
    QString Command;
    QString Status;
    QString KeyField = QStringLiteral("ID");
    // The key fields the last generation did not find, or the value it could not read.
    QString MissingFields;

    TWebResponseFieldList& Fields() { return m_fields; }
    const TWebResponseFieldList& Fields() const { return m_fields; }
    int Count() const { return int(m_rows.size()); }
    TWebResponseRow& GetRow(int index) const { return *m_rows.at(size_t(index)); }
    TWebResponseRow* FindRow(qint64 id) const;
    QString GetKeyList() const;
    void RemoveRow(int index);

    // Each adds one step for all rows to the plan; false (and nothing added) when a key
    // field is missing, the table is not a local one or a value does not read as its kind.
    bool GetUpdateOrInsertScript(const QString& fieldNames, const QString& keyNames, TWebApplyPlan& plan);
    bool GetUpdateScript(const QString& setNames, const QString& whereNames, TWebApplyPlan& plan,
                         const QString& condition = QString());
    bool GetInsertScript(const QString& fieldNames, TWebApplyPlan& plan);

    // The log text of a refused generation.
    QString RefusalText() const;

private:
    bool applicable();
    bool bindRows(TWebApplyStep& step);

    TWebResponseFieldList m_fields;
    std::vector<std::unique_ptr<TWebResponseRow>> m_rows;
    TWebResponseRowIndexer m_index;
    bool m_badValue = false;
};

class TWebResponse {
public:
    // transaction: the owning client's, for the column types of the local tables.
    TWebResponse(const QString& blobFileName, fb::Transaction* transaction);
    ~TWebResponse();
    TWebResponse(const TWebResponse&) = delete;
    TWebResponse& operator=(const TWebResponse&) = delete;

    const QString& BlobFileName() const { return m_blobFileName; }
    void Parse(const QString& payload);
    void Clear() { m_tables.clear(); }

    int Count() const { return int(m_tables.size()); }
    TWebResponseTable& GetTable(int index) const { return *m_tables.at(size_t(index)); }
    int IndexOfTable(const QString& name, const QString& command) const;
    TWebResponseTable* FindTable(const QString& name, const QString& command) const;

    void OpenBlobFile();
    void CloseBlobFile();
    // Raises EBlobFileError when what was written cannot be flushed to the file.
    // Bytes of the side file, for a bound BLOB value.
    QByteArray ReadBlob(qint64 offset, qint64 length) const;
    TWebColumnKinds& ColumnKinds() { return m_kinds; }

private:
    QString m_blobFileName;
    TWebColumnKinds m_kinds;
    std::unique_ptr<QFile> m_blobStream;
    std::vector<std::unique_ptr<TWebResponseTable>> m_tables;
};

// A name that may stand in a statement as it is.
bool IsPlainIdentifier(const QString& name);
