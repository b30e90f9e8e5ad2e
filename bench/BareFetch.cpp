/*
 * Runs one select straight through Firebird's interface and folds every fetched value into a
 * single qint64 sum, so that another reader of the same rows can be checked against it. The output
 * metadata is read once into tables of offsets, null offsets and types. Each fetched row is then
 * decoded from the one reused message buffer by those tables. Integer parameters, when given, are
 * written into an input message before the cursor opens, and the cursor, metadata, statement and
 * status are released in turn at the end.
 */
#include "BareFetch.h"

#include "firebird/Database.h"
#include "firebird/Transaction.h"

#include <firebird/Interface.h>
#include <QByteArray>
#include <cstring>
#include <vector>

using namespace Firebird;

// Forwards with an empty list, so no input message is built and the cursor opens without
// parameters.
qint64 BareFetch(fb::Database& db, fb::Transaction& tr, const QString& sql) { return BareFetch(db, tr, sql, {}); }

qint64 BareFetch(fb::Database& db, fb::Transaction& tr, const QString& sql, const QList<qint64>& params) {
    IMaster* master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    qint64 sum = 0;
    const QByteArray text = sql.toUtf8();
    // Length 0 takes the text up to its terminating zero, which QByteArray's constData supplies; 3
    // is the SQL dialect.
    IStatement* stmt = db.attachment()->prepare(&st, tr.handle(), 0, text.constData(), 3,
                                                IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* meta = stmt->getOutputMetadata(&st);
    const unsigned n = meta->getCount(&st);
    std::vector<unsigned> off(n), nul(n), type(n);
    for (unsigned i = 0; i < n; ++i) {
        off[i] = meta->getOffset(&st, i);
        nul[i] = meta->getNullOffset(&st, i);
        // The low bit of a Firebird type marks a nullable column; clearing it lets the switch
        // below match, for example, SQL_LONG + 1 as SQL_LONG.
        type[i] = meta->getType(&st, i) & ~1u;
    }
    std::vector<unsigned char> buf(meta->getMessageLength(&st));
    std::vector<char> segment(65535);
    IMessageMetadata* in = nullptr;
    std::vector<unsigned char> inBuf;
    if (!params.isEmpty()) {
        in = stmt->getInputMetadata(&st);
        inBuf.assign(in->getMessageLength(&st), 0);
        // Placeholders beyond the list keep the zero bytes of inBuf, and list entries beyond the
        // placeholders are ignored.
        for (unsigned i = 0; i < in->getCount(&st) && int(i) < params.size(); ++i) {
            unsigned char* p = inBuf.data() + in->getOffset(&st, i);
            const qint64 v = params[int(i)];
            switch (in->getType(&st, i) & ~1u) {
            case SQL_SHORT: {
                const qint16 x = qint16(v);
                std::memcpy(p, &x, 2);
                break;
            }
            case SQL_LONG: {
                const qint32 x = qint32(v);
                std::memcpy(p, &x, 4);
                break;
            }
            default:
                // Every type other than SMALLINT and INTEGER gets all eight bytes of the value.
                std::memcpy(p, &v, 8);
                break;
            }
            const qint16 notNull = 0;
            // A zero indicator marks the parameter as not null.
            std::memcpy(inBuf.data() + in->getNullOffset(&st, i), &notNull, 2);
        }
    }
    IResultSet* rs = stmt->openCursor(&st, tr.handle(), in, in ? inBuf.data() : nullptr, meta, 0);
    while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
        for (unsigned i = 0; i < n; ++i) {
            short ind;
            std::memcpy(&ind, buf.data() + nul[i], 2);
            // A nonzero indicator means NULL, and such a value adds nothing to the sum.
            if (ind)
                continue;
            const unsigned char* p = buf.data() + off[i];
            switch (type[i]) {
            case SQL_INT64: {
                qint64 v;
                std::memcpy(&v, p, 8);
                sum += v;
                break;
            }
            case SQL_LONG: {
                qint32 v;
                std::memcpy(&v, p, 4);
                sum += v;
                break;
            }
            case SQL_SHORT: {
                qint16 v;
                std::memcpy(&v, p, 2);
                sum += v;
                break;
            }
            case SQL_DOUBLE: {
                double v;
                std::memcpy(&v, p, 8);
                // Truncated toward zero, so 2.9 adds 2 and -2.9 adds -2.
                sum += qint64(v);
                break;
            }
            case SQL_VARYING: {
                quint16 l;
                std::memcpy(&l, p, 2);
                // Adds the count of UTF-16 units after decoding, not the byte length, so a
                // two-byte Cyrillic letter counts once.
                sum += QString::fromUtf8(reinterpret_cast<const char*>(p + 2), l).size();
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_DATE d;
                std::memcpy(&d, p, 4);
                // Only the day number at the start of the timestamp is added; its time of day is
                // left out.
                sum += d;
                break;
            }
            case SQL_BLOB: {
                ISC_QUAD id;
                std::memcpy(&id, p, sizeof id);
                IBlob* blob = db.attachment()->openBlob(&st, tr.handle(), &id, 0, nullptr);
                QByteArray bytes;
                unsigned got = 0;
                for (;;) {
                    const int r = blob->getSegment(&st, unsigned(segment.size()), segment.data(), &got);
                    // RESULT_SEGMENT means the piece was longer than the buffer and more follows.
                    // Any other result ends the blob, and errors throw through the status wrapper.
                    if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT)
                        break;
                    bytes.append(segment.data(), int(got));
                }
                blob->close(&st);
                sum += QString::fromUtf8(bytes).size();
                break;
            }
            default:
                // Each non-null value of any other type adds one.
                sum += 1;
                break;
            }
        }
    }
    rs->close(&st);
    if (in)
        in->release();
    meta->release();
    stmt->release();
    st.dispose();
    return sum;
}
