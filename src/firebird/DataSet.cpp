/*
 * Fetches every row of a select at open and keeps a compact copy of each, so rows can be reached
 * by number after the query is closed. buildColumns turns the query's output layout into
 * per-column offsets. storeRow copies each fetched message into memory from reserve, which carves
 * rows out of 1 MiB chunks recycled through a process-wide pool. BLOB contents go to m_blobs, and
 * the row keeps only their index. field decodes a stored row on access, and fetchByKey reruns the
 * same select narrowed to one key so that refreshRow and appendByKey can replace or add single
 * rows without reopening.
 */
#include "DataSet.h"

#include "Client.h"
#include "Error.h"

#include <cstring>
#include <mutex>

namespace fb {

DataSet::DataSet(Transaction& tr, const QString& sql) : m_query(tr, sql) {
    // Turns the 8-byte index that storeRow writes into a BLOB column back into the contents kept
    // in m_blobs; an index past the end gives an empty array.
    m_blobReader = [this](const unsigned char* p) {
        quint64 idx;
        std::memcpy(&idx, p, sizeof idx);
        return idx < m_blobs.size() ? m_blobs[idx] : QByteArray();
    };
}

void DataSet::setSql(const QString& sql) {
    close();
    m_query.setSql(sql);
    // Keep the values of parameters that the new text still has.
    for (auto it = m_params.begin(); it != m_params.end();) {
        // Stored names are upper case (see setParam). A name the new text lacks is erased, so
        // param() no longer reports it and fetchByKey does not apply it.
        if (m_query.hasParam(it.key())) {
            m_query.setParam(it.key(), it.value());
            ++it;
        } else {
            it = m_params.erase(it);
        }
    }
}

void DataSet::setParam(const QString& name, const QVariant& v) {
    m_query.setParam(name, v);
    // Kept apart from the query so that setSql and fetchByKey can apply it again to a new text.
    m_params.insert(name.toUpper(), v);
}

QString DataSet::mainWhere() const { return sqltext::mainWhere(sql()); }

void DataSet::setMainWhere(const QString& condition) { setSql(sqltext::setMainWhere(sql(), condition)); }

namespace {
constexpr size_t kChunk = size_t(1) << 20;
} // namespace

void DataSet::buildColumns() {
    m_columns.clear();
    // Example with INTEGER, VARCHAR of 40 bytes and DOUBLE: the flags take bytes 0..2, the INTEGER
    // sits at 3, the VARCHAR's 4-byte offset slot at 7 and the DOUBLE at 11, so m_fixedSize is 19
    // and m_maxRowSize is 19 + 42 = 61.
    size_t off = size_t(m_layout.count()); // the null flags come first
    size_t tail = 0;
    for (int i = 0; i < m_layout.count(); ++i) {
        const FieldInfo& f = m_layout.info(i);
        Column c;
        c.offset = unsigned(off);
        c.msgOffset = m_layout.offset(i);
        c.nullOffset = m_layout.nullOffset(i);
        c.varying = f.kind == FieldKind::VarChar;
        c.blob = f.kind == FieldKind::Blob;
        // A VARCHAR keeps only a 32-bit offset in the fixed part. Its length prefix and bytes go
        // to the tail, whose worst case is 2 plus the full width.
        c.length = c.varying ? 4u : unsigned(f.length);
        if (c.varying)
            tail += 2 + size_t(f.length);
        off += c.length;
        m_columns.push_back(c);
    }
    m_fixedSize = off;
    m_maxRowSize = off + tail;
}

namespace {

// Chunks of closed datasets, kept for the next open: lists are read again and again, and
// fresh memory costs a page fault per page, and giving it back a flush of every thread's
// address cache.
class ChunkPool {
public:
    // Reuses a pooled chunk under the lock; a fresh one is allocated only after the lock is
    // released.
    std::unique_ptr<unsigned char[]> take() {
        {
            std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                std::unique_ptr<unsigned char[]> p = std::move(m_free.back());
                m_free.pop_back();
                return p;
            }
        }
        return std::unique_ptr<unsigned char[]>(new unsigned char[kChunk]);
    }
    // Keeps chunks until kKeep are pooled, and the rest are freed when chunks is cleared, so the
    // caller is left with no chunks either way.
    void give(std::vector<std::unique_ptr<unsigned char[]>>& chunks) {
        std::lock_guard lock(m_mutex);
        for (auto& c : chunks)
            if (m_free.size() < kKeep)
                m_free.push_back(std::move(c));
        chunks.clear();
    }

private:
    static constexpr size_t kKeep = 64; // at most 64 MB kept
    std::mutex m_mutex;
    std::vector<std::unique_ptr<unsigned char[]>> m_free;
};

ChunkPool& chunkPool() {
    static ChunkPool* pool = new ChunkPool; // never destroyed: datasets may outlive statics
    return *pool;
}

} // namespace

// Big rows are freed with m_bigRows itself; only chunks go back to the pool.
DataSet::~DataSet() { chunkPool().give(m_chunks); }

unsigned char* DataSet::reserve(size_t size) {
    if (size > kChunk / 4) { // a row that big gets memory of its own
        m_bigRows.emplace_back(new unsigned char[size]);
        return m_bigRows.back().get();
    }
    // A row that does not fit the rest of the current chunk starts a new one, and the unused end
    // of the old chunk stays empty. Nothing is claimed here: the caller calls take() with what it
    // wrote.
    if (m_chunks.empty() || m_chunkUsed + size > m_chunkSize) {
        m_chunks.push_back(chunkPool().take());
        m_chunkSize = kChunk;
        m_chunkUsed = 0;
    }
    return m_chunks.back().get() + m_chunkUsed;
}

unsigned char* DataSet::storeRow(const Query& q) {
    const unsigned char* msg = q.rowBuffer();
    const size_t n = m_columns.size();
    // A row is written once into room for its widest form; a row that could be wider than
    // a quarter of a chunk is measured first, so that it takes only what it uses.
    size_t room = m_maxRowSize;
    // For example, when m_maxRowSize is above 256 KiB, a row whose wide VARCHARs hold little is
    // measured; if it comes to 300 bytes, it shares a chunk instead of taking its full width.
    if (room > kChunk / 4) {
        room = m_fixedSize;
        for (const Column& c : m_columns)
            if (c.varying && Internal::loadUnaligned<short>(msg + c.nullOffset) == 0)
                room += 2 + Internal::loadUnaligned<quint16>(msg + c.msgOffset);
    }
    unsigned char* row = reserve(room);
    // t runs along the tail, where each non-null VARCHAR is appended after the fixed part.
    size_t t = m_fixedSize;
    for (size_t i = 0; i < n; ++i) {
        const Column& c = m_columns[i];
        const bool null = Internal::loadUnaligned<short>(msg + c.nullOffset) != 0;
        row[i] = null ? 1 : 0;
        if (null)
            continue;
        const unsigned char* src = msg + c.msgOffset;
        if (c.varying) {
            // Only the 2-byte length prefix and the used bytes are copied, not the message's full
            // width. With the example layout, a VARCHAR holding 3 bytes moves t from 19 to 24.
            const size_t len = 2 + Internal::loadUnaligned<quint16>(src);
            std::memcpy(row + t, src, len);
            const quint32 at = quint32(t);
            std::memcpy(row + c.offset, &at, sizeof at);
            t += len;
        } else if (c.blob) {
            // BLOB ids live only as long as the transaction: keep the contents.
            const quint64 idx = m_blobs.size();
            m_blobs.push_back(q.readBlob(src));
            std::memcpy(row + c.offset, &idx, sizeof idx);
        } else {
            switch (c.length) { // the common widths copied inline
            case 2:
                std::memcpy(row + c.offset, src, 2);
                break;
            case 4:
                std::memcpy(row + c.offset, src, 4);
                break;
            case 8:
                std::memcpy(row + c.offset, src, 8);
                break;
            default:
                std::memcpy(row + c.offset, src, c.length);
                break;
            }
        }
    }
    // Chunk memory is claimed only for the t bytes actually written, which can be less than room.
    // A measured row above a quarter chunk has its own memory from reserve and claims nothing.
    if (room <= kChunk / 4)
        take(t);
    return row;
}

void DataSet::open() {
    close();
    m_query.open();
    // The layout is taken after open, so the columns match the statement's current output message.
    m_layout = m_query.layout();
    buildColumns();
    try {
        while (m_query.next())
            m_rows.push_back(storeRow(m_query));
        m_query.close();
    } catch (...) {
        close();
        throw;
    }
    m_rowCount = int(m_rows.size());
    m_open = true;
    m_recNo = 0;
}

void DataSet::close() {
    m_query.close();
    // The pool keeps at most 64 chunks. Zeroing m_chunkUsed and m_chunkSize makes the next reserve
    // take a fresh chunk.
    chunkPool().give(m_chunks);
    m_bigRows.clear();
    m_chunkUsed = m_chunkSize = 0;
    m_rows.clear();
    m_blobs.clear();
    m_rowCount = 0;
    m_recNo = 0;
    m_open = false;
}

void DataSet::setRecNo(int row) {
    if (row < 0 || row >= m_rowCount)
        throw Error(QStringLiteral("Row %1 out of range (%2 rows)").arg(row).arg(m_rowCount));
    m_recNo = row;
}

FieldValue DataSet::field(int row, int column) const {
    if (!m_open || row < 0 || row >= m_rowCount)
        throw Error(QStringLiteral("Row %1 out of range (%2 rows)").arg(row).arg(m_rowCount));
    if (column < 0 || column >= m_layout.count())
        throw Error(QStringLiteral("Field index %1 out of range").arg(column));
    const unsigned char* r = m_rows[size_t(row)];
    const Column& c = m_columns[size_t(column)];
    // A VARCHAR's data is found through its stored 32-bit offset and points at its 2-byte length
    // prefix; any other value lies at its column's offset. The null flag is the column's byte at
    // the start of the row.
    const unsigned char* data = c.varying ? r + Internal::loadUnaligned<quint32>(r + c.offset) : r + c.offset;
    return FieldValue(m_layout.info(column), data, r[column] != 0, &m_blobReader);
}

FieldValue DataSet::field(int row, const QString& name) const {
    int c = m_layout.indexOf(name);
    if (c < 0)
        throw Error(QStringLiteral("Field %1 not found").arg(name));
    return field(row, c);
}

bool DataSet::fetchByKey(const QString& keyExpr, const QVariant& keyValue, unsigned char*& stored) {
    // Only a plain or dotted identifier is allowed, because keyExpr is pasted into the SQL text:
    // "m.ID" is checked as "mID".
    if (!sqltext::isIdentifier(QString(keyExpr).remove(u'.')))
        throw Error(QStringLiteral("Invalid key expression %1").arg(keyExpr));
    const QString base = sql();
    const QString where = sqltext::mainWhere(base);
    const QString keyCond = keyExpr + u" = :DV_ROW_KEY"_qs;
    // The old WHERE is put in parentheses so that an OR in it cannot widen the key condition: "a =
    // 1 OR b = 2" becomes "(a = 1 OR b = 2) AND m.ID = :DV_ROW_KEY".
    const QString cond = where.isEmpty() ? keyCond : u"("_qs + where + u") AND "_qs + keyCond;
    // The rows limit is removed, so a record beyond the first page is still found. storeRow reads
    // this query's message with the columns built from the main query, whose select list the
    // changed WHERE leaves as it was.
    Query q(m_query.transaction(), sqltext::withoutRowsLimit(sqltext::setMainWhere(base, cond)));
    for (auto it = m_params.cbegin(); it != m_params.cend(); ++it)
        if (q.hasParam(it.key()))
            q.setParam(it.key(), it.value());
    q.setParam(QStringLiteral("DV_ROW_KEY"), keyValue);
    q.open();
    // Only the first matching row is stored, and its BLOBs are appended to m_blobs.
    if (!q.next())
        return false;
    stored = storeRow(q);
    return true;
}

bool DataSet::refreshRow(int row, const QString& keyExpr, const QVariant& keyValue) {
    if (row < 0 || row >= m_rowCount)
        throw Error(QStringLiteral("Row %1 out of range (%2 rows)").arg(row).arg(m_rowCount));
    unsigned char* stored = nullptr;
    // The row's previous bytes stay in their chunk until close; only the pointer is replaced.
    if (fetchByKey(keyExpr, keyValue, stored)) {
        m_rows[size_t(row)] = stored;
        return true;
    }
    m_rows.erase(m_rows.begin() + row);
    --m_rowCount;
    // Example: with 5 rows and recNo 4, dropping a row leaves 4 rows and recNo 3. Dropping the
    // only row leaves recNo 0.
    if (m_recNo >= m_rowCount)
        m_recNo = qMax(0, m_rowCount - 1);
    return false;
}

int DataSet::appendByKey(const QString& keyExpr, const QVariant& keyValue) {
    if (!m_open)
        throw Error(QStringLiteral("The dataset is not open"));
    unsigned char* stored = nullptr;
    if (!fetchByKey(keyExpr, keyValue, stored))
        return -1;
    m_rows.push_back(stored);
    // Returns the new row's index: with 10 rows it returns 10, and the count becomes 11.
    return m_rowCount++;
}

} // namespace fb
