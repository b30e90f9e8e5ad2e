#pragma once

#include "Field.h"
#include "SqlText.h"
#include "Transaction.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace Firebird {
class IStatement;
class IResultSet;
class IMessageMetadata;
} // namespace Firebird

namespace fb {

class Database;
namespace Internal {
class Status;
}

// One SQL statement with ":NAME" parameters on a transaction. Parameters are set by
// name (case-insensitive; a name used several times binds once) or by their index in
// paramNames(), which a statement run for many rows looks up once; results are read by
// column name. Selects are read row by row; EXECUTE PROCEDURE and RETURNING leave
// their one output row readable after execute().
class Query : private TransactionClient {
public:
    Query(Transaction& tr, const QString& sql = {});
    ~Query() override;
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Transaction& transaction() const { return *m_tr; }
    // Moves the query to another transaction of the same attachment.
    void setTransaction(Transaction& tr);
    Database& database() const;

    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }

    // Starts the transaction when it is not active (on by default).
    void setAutoStart(bool on) { m_autoStart = on; }
    // Commits after execute() (off by default: the caller's transaction decides).
    void setAutoCommit(bool on) { m_autoCommit = on; }

    bool hasParam(const QString& name) const;
    QStringList paramNames() const; // unique, in order of first use
    // A null QVariant sets NULL. Unknown names raise fb::Error.
    void setParam(const QString& name, const QVariant& value);
    void setNull(const QString& name) { setParam(name, QVariant()); }
    // The index of a name in paramNames(), -1 when the statement has no such parameter.
    int paramIndex(const QString& name) const;
    // An index out of range raises fb::Error.
    void setParam(int index, const QVariant& value);
    void clearParams();

    // Text BLOB columns of a select, taken straight from a table, whose value is at most
    // maxChars bytes long in its own character set come inside the row: the engine converts a
    // text BLOB's characters through filters that set up and undo its signal handlers on every
    // call, which costs more than the rest of reading a short note. Longer values are read as
    // BLOBs as before; 0 (the default) reads every BLOB on its own. The statement then runs
    // inside a select that adds the inline columns after the others; layout() and rowBuffer()
    // show that select's message. A statement the wrapping does not fit (unnamed or repeated
    // column names) runs as it is.
    void setInlineTextBlobs(int maxChars);
    int inlineTextBlobs() const { return m_inlineChars; }
    // Whether the prepared statement reads some text BLOB inline.
    bool readsTextBlobsInline() const { return !m_inlineOf.empty(); }

    void prepare();
    // Runs the statement; returns the rows it inserted, updated or deleted.
    qint64 execute();
    qint64 rowsAffected() const { return m_rowsAffected; }

    // Selects.
    void open();
    bool next(); // fetches the next row; false at the end
    void close();
    bool isOpen() const { return m_cursor != nullptr; }
    bool hasRow() const { return m_hasRow; }

    int fieldCount() const;
    const FieldInfo& fieldInfo(int i) const;
    int fieldIndex(const QString& name) const; // -1 when missing
    bool hasColumn(const QString& name) const { return fieldIndex(name) >= 0; }
    // The value in the current row; an unknown column raises fb::Error.
    FieldValue field(const QString& name) const;
    FieldValue field(int i) const;
    QVariant value(const QString& name) const { return field(name).asVariant(); }

    // "ALL" or the openness level that decides which guarded columns of its rows show.
    const QString& description() const { return m_description; }
    void setDescription(const QString& text) { m_description = text; }

    // For the dataset: the raw current output message and its layout.
    const Internal::RowLayout& layout() const { return m_out; }
    const unsigned char* rowBuffer() const { return m_outBuf.data(); }
    QByteArray readBlob(const unsigned char* blobId) const;

    static void writeBlob(Transaction& tr, const QByteArray& data, unsigned char* blobId);

private:
    void transactionEnding() override;
    void ensureTransaction();
    void releaseStatement();
    void buildInput();
    bool isSelect() const;
    void wrapForInlineBlobs(Internal::Status& st);

    Transaction* m_tr;
    // One status for the calls made row after row (a fresh one costs an allocation).
    std::unique_ptr<Internal::Status> m_status;
    QString m_sql;
    sqltext::ParsedParams m_parsed;
    QStringList m_paramNames;        // unique, in order of first use
    std::vector<int> m_markerParam;  // for each "?" of the text, its index in m_paramNames
    std::vector<QVariant> m_values;  // by index in m_paramNames; an invalid one is NULL
    bool m_autoStart = true;
    bool m_autoCommit = false;

    Firebird::IStatement* m_stmt = nullptr;
    unsigned m_stmtType = 0;
    Firebird::IMessageMetadata* m_outMeta = nullptr;
    Firebird::IMessageMetadata* m_inMeta = nullptr;
    Firebird::IMessageMetadata* m_describedIn = nullptr;
    // The layout of m_inMeta, kept while the values keep its shape.
    struct InSlot {
        unsigned type = 0;
        int subType = 0;
        unsigned charSet = 0;
        unsigned length = 0;
        int scale = 0;
        bool operator==(const InSlot&) const = default;
    };
    std::vector<InSlot> m_inSlots;
    std::vector<InSlot> m_describedSlots; // as the statement describes its parameters
    std::vector<InSlot> m_shape;          // the slots the current values need
    enum class InKind { Null, Int, Double, Text, Bytes, Date, Time, Timestamp, Blob, Bool };
    struct InValue {
        InKind kind = InKind::Null;
        qint64 i = 0;
        double d = 0;
        QByteArray bytes;
        QVariant v;
    };
    std::vector<InValue> m_ins; // the current values, converted for the message
    std::vector<std::pair<unsigned, unsigned>> m_inOffsets; // data, null indicator
    Internal::RowLayout m_out;
    std::vector<unsigned char> m_outBuf;
    std::vector<unsigned char> m_inBuf;
    Firebird::IResultSet* m_cursor = nullptr;
    bool m_hasRow = false;
    qint64 m_rowsAffected = 0;
    FieldValue::BlobReader m_blobReader;
    // Inline text BLOBs: for each column of the statement, the index of its inline copy in the
    // message or -1; empty when none is read inline.
    int m_inlineChars = 0;
    std::vector<int> m_inlineOf;
    FieldValue::BlobReader m_inlineReader;
    QString m_description;
};

} // namespace fb
