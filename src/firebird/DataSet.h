#pragma once

#include "Query.h"


namespace fb {

// A select whose rows are fetched and kept, so that list views can reach any row
// by number. BLOB contents are read while fetching; values are decoded on access.
class DataSet {
public:
    explicit DataSet(Transaction& tr, const QString& sql = {});
    ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    Query& query() { return m_query; }
    Transaction& transaction() const { return m_query.transaction(); }
    void setTransaction(Transaction& tr) { m_query.setTransaction(tr); }

    void setSql(const QString& sql);
    const QString& sql() const { return m_query.sql(); }
    bool hasParam(const QString& name) const { return m_query.hasParam(name); }
    void setParam(const QString& name, const QVariant& v);
    QVariant param(const QString& name) const { return m_params.value(name.toUpper()); }

    // The main WHERE of the select text, without the keyword.
    QString mainWhere() const;
    void setMainWhere(const QString& condition);

    void open();  // runs the select and fetches every row
    void close(); // drops the rows
    bool isOpen() const { return m_open; }

    int rowCount() const { return m_rowCount; }
    int fieldCount() const { return m_layout.count(); }
    const FieldInfo& fieldInfo(int i) const { return m_layout.info(i); }
    int fieldIndex(const QString& name) const { return m_layout.indexOf(name); }
    bool hasColumn(const QString& name) const { return fieldIndex(name) >= 0; }

    // Row positioning, 0-based.
    int recNo() const { return m_recNo; }
    void setRecNo(int row);
    bool isEmpty() const { return m_rowCount == 0; }

    FieldValue field(int row, int column) const;
    FieldValue field(int row, const QString& name) const;
    FieldValue field(const QString& name) const { return field(m_recNo, name); }
    QVariant value(int row, const QString& name) const { return field(row, name).asVariant(); }

    // Context of the display texts of its rows: the city key of reference lookups and
    // "ALL" or the openness level that decides which guarded columns show.
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    const QString& description() const { return m_description; }
    void setDescription(const QString& text) { m_description = text; }

    // Re-reads one row by its key (keyExpr as the select names it, e.g. "m.ID").
    // Returns false, and drops the row, when the record no longer matches.
    bool refreshRow(int row, const QString& keyExpr, const QVariant& keyValue);
    // Reads one more record by key and appends it; returns its row or -1.
    int appendByKey(const QString& keyExpr, const QVariant& keyValue);

private:
    // Rows are kept compact: a null flag per column, the fixed-size values, and the
    // used bytes of each VARCHAR behind them (an output message holds every VARCHAR
    // at its full width, which for UTF8 is four bytes a character).
    struct Column {
        unsigned offset;     // in the compact row
        unsigned msgOffset;  // in the output message
        unsigned nullOffset; // of the null indicator in the output message
        unsigned length;
        bool varying;
        bool blob;
    };
    void buildColumns();
    unsigned char* storeRow(const Query& q);
    // Room for size bytes in the current chunk; take() then claims what the row used.
    unsigned char* reserve(size_t size);
    void take(size_t size) { m_chunkUsed += size; }
    bool fetchByKey(const QString& keyExpr, const QVariant& keyValue, unsigned char*& stored);

    Query m_query;
    QHash<QString, QVariant> m_params;
    Internal::RowLayout m_layout;
    std::vector<Column> m_columns;
    size_t m_fixedSize = 0;
    size_t m_maxRowSize = 0; // with every VARCHAR at its full width
    std::vector<std::unique_ptr<unsigned char[]>> m_chunks;   // of one size, shared by rows
    std::vector<std::unique_ptr<unsigned char[]>> m_bigRows;  // rows too big for a chunk
    size_t m_chunkUsed = 0;
    size_t m_chunkSize = 0;
    std::vector<unsigned char*> m_rows;
    std::vector<QByteArray> m_blobs;
    FieldValue::BlobReader m_blobReader;
    int m_rowCount = 0;
    int m_recNo = 0;
    bool m_open = false;
    int m_tag = 0;
    QString m_description;
};

} // namespace fb
