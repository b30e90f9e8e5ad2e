/*
 * Runs one SQL statement with named parameters against a Transaction. setSql parses the markers
 * into distinct names, setParam stores values, and prepare, open and next, or execute then do the
 * engine work. prepare describes the output once into a RowLayout and a row buffer. Each open or
 * execute rebuilds the input message from the current values, keeping the previous layout when
 * their shape is unchanged. An open cursor registers with its transaction, which can call
 * transactionEnding to close it. A SELECT's text BLOB columns may be read inline through a
 * wrapping statement that adds short VARCHAR copies, and field() picks the copy or the BLOB for
 * each row.
 */
#include "Query.h"

#include "Client.h"
#include "Database.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>

using namespace Firebird;

namespace fb {
using namespace Internal;

namespace {

// memcpy writes the value without assuming alignment, since a message offset need not suit T.
template <typename T> void store(unsigned char* p, T v) { std::memcpy(p, &v, sizeof v); }

// The longest VARCHAR value a message carries (its length word is 16 bits; the engine
// takes at most this).
constexpr qsizetype kMaxVarChar = 32765;

// The room the inline text BLOBs of one row may take in the message (UTF-8, four bytes to a
// character): a table with many notes reads each of them inline up to a shorter length.
constexpr int kInlineBytes = 32768;

// A double for a NUMERIC column as that column's scaled integer, taken from the 15 significant
// digits a double holds exactly and rounded half away from zero to the scale: the engine's own
// conversion scales the binary value and shows its error in the last places (999999999999999
// became 999999999999999.04). False when the value does not fit 64 bits.
bool scaledInteger(double value, int scale, qint64& out) {
    // Example: 1.005 at scale -2 prints as 1.00500000000000e+00, giving digits 100500000000000 and
    // power 0 - 14 + 2 = -12. The divisor is then 10^12, and (100500000000000 + 5*10^11) / 10^12 =
    // 101, that is 1.01. The 128-bit mantissa lets the multiply loop see when it passes qint64.
    if (!std::isfinite(value))
        return false;
    // d.dddddddddddddde+XX: the 15 digits and the power of ten of the first one.
    const QByteArray text = QByteArray::number(value, 'e', 14);
    const qsizetype e = text.indexOf('e');
    if (e < 0)
        return false;
    const bool negative = text.startsWith('-');
    QByteArray digits = text.left(e);
    // The sign and the point are removed and the sign is put back at the end, so rounding works on
    // the magnitude and goes half away from zero.
    digits.replace("-", "").replace(".", "");
    __int128 mantissa = 0;
    for (const char c : digits)
        mantissa = mantissa * 10 + (c - '0');
    int power = text.mid(e + 1).toInt() - 14 - scale; // scale is negative
    if (power >= 0) {
        for (; power > 0; --power) {
            mantissa *= 10;
            if (mantissa > std::numeric_limits<qint64>::max())
                return false;
        }
    } else if (power < -18) {
        mantissa = 0;
    } else {
        __int128 divisor = 1;
        for (; power < 0; ++power)
            divisor *= 10;
        mantissa = (mantissa + divisor / 2) / divisor;
    }
    if (mantissa > std::numeric_limits<qint64>::max())
        return false;
    out = negative ? -qint64(mantissa) : qint64(mantissa);
    return true;
}

// Double-quotes an identifier and doubles any quote inside it: a"b becomes "a""b".
QString quotedName(const QString& name) {
    QString out = name;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

} // namespace

// Both readers are built once and handed by pointer to every FieldValue. The BLOB reader opens a
// BLOB by its id in this query's transaction. The inline reader unpacks a VARCHAR slot (length
// word, then bytes) already in the row buffer.
Query::Query(Transaction& tr, const QString& sql) : m_tr(&tr), m_status(std::make_unique<Status>()) {
    m_blobReader = [this](const unsigned char* id) { return readBlob(id); };
    m_inlineReader = [](const unsigned char* varying) {
        quint16 len;
        std::memcpy(&len, varying, sizeof len);
        return QByteArray(reinterpret_cast<const char*>(varying + sizeof len), len);
    };
    if (!sql.isEmpty())
        setSql(sql);
}

// close can throw from the engine and a destructor must not, so its error is dropped before the
// statement and metadata are released.
Query::~Query() {
    try {
        close();
    } catch (...) {
    }
    releaseStatement();
}

Database& Query::database() const { return m_tr->database(); }

// A cursor belongs to the old transaction, so it is closed; the prepared statement is kept.
void Query::setTransaction(Transaction& tr) {
    if (&tr == m_tr)
        return;
    close();
    m_tr = &tr;
}

// Releases the engine objects and cached layouts: the cursor first, also unregistered from the
// transaction, then the input and described metadata, the output metadata and the statement. The
// next prepare starts from scratch.
void Query::releaseStatement() {
    if (m_cursor) {
        m_tr->removeClient(this);
        m_cursor->release();
        m_cursor = nullptr;
    }
    if (m_inMeta) {
        m_inMeta->release();
        m_inMeta = nullptr;
    }
    if (m_describedIn) {
        m_describedIn->release();
        m_describedIn = nullptr;
    }
    m_inSlots.clear();
    m_describedSlots.clear();
    m_inOffsets.clear();
    if (m_outMeta) {
        m_outMeta->release();
        m_outMeta = nullptr;
    }
    if (m_stmt) {
        m_stmt->release();
        m_stmt = nullptr;
    }
    m_out = {};
    m_outBuf.clear();
    m_inlineOf.clear();
    m_hasRow = false;
}

// A negative limit counts as 0. Any change drops the prepared statement, because prepare decides
// whether to wrap.
void Query::setInlineTextBlobs(int maxChars) {
    maxChars = std::max(0, maxChars);
    if (maxChars == m_inlineChars)
        return;
    close();
    releaseStatement();
    m_inlineChars = maxChars;
}

// Each marker, in order, maps to a distinct parameter: markers named A, B, A give names [A, B] and
// m_markerParam [0, 1, 0], so one setParam fills both A markers. Every value starts invalid, which
// is sent as NULL.
void Query::setSql(const QString& sql) {
    close();
    releaseStatement();
    m_sql = sql;
    m_parsed = sqltext::parseParams(sql);
    m_paramNames.clear();
    m_markerParam.clear();
    m_markerParam.reserve(size_t(m_parsed.names.size()));
    for (const QString& n : std::as_const(m_parsed.names)) {
        qsizetype at = m_paramNames.indexOf(n);
        if (at < 0) {
            at = m_paramNames.size();
            m_paramNames.append(n);
        }
        m_markerParam.push_back(int(at));
    }
    m_values.assign(size_t(m_paramNames.size()), QVariant());
}

// Exact match first, then a case-insensitive scan in which the first match wins.
int Query::paramIndex(const QString& name) const {
    // The names are kept in upper case, as callers mostly write them.
    for (qsizetype i = 0; i < m_paramNames.size(); ++i)
        if (m_paramNames[i] == name)
            return int(i);
    for (qsizetype i = 0; i < m_paramNames.size(); ++i)
        if (m_paramNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool Query::hasParam(const QString& name) const { return paramIndex(name) >= 0; }

QStringList Query::paramNames() const { return m_paramNames; }

// An unknown name throws. The value is only stored here and is converted when the statement next
// runs.
void Query::setParam(const QString& name, const QVariant& value) {
    const int i = paramIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("Parameter %1 not found in the statement").arg(name));
    m_values[size_t(i)] = value;
}

void Query::setParam(int index, const QVariant& value) {
    if (index < 0 || size_t(index) >= m_values.size())
        throw Error(QStringLiteral("Parameter index %1 out of range").arg(index));
    m_values[size_t(index)] = value;
}

void Query::clearParams() { std::fill(m_values.begin(), m_values.end(), QVariant()); }

// With auto-start the transaction is started on demand; otherwise an inactive transaction is an
// error.
void Query::ensureTransaction() {
    if (!m_tr->isActive()) {
        if (!m_autoStart)
            throw Error(QStringLiteral("Transaction is not active"));
        m_tr->start();
    }
}

// Does nothing while a statement exists. It prepares the parsed SQL in dialect 3, refuses
// transaction-control statements and describes the output into m_out. Any failure, including one
// in the inline wrapping, releases everything so that a later call starts clean.
void Query::prepare() {
    if (m_stmt)
        return;
    if (m_sql.trimmed().isEmpty())
        throw Error(QStringLiteral("Empty SQL statement"));
    ensureTransaction();
    Status st;
    try {
        guard([&] {
            m_stmt = database().attachment()->prepare(&st, m_tr->handle(), 0, utf8(m_parsed.sql).constData(), 3,
                                                      IStatement::PREPARE_PREFETCH_METADATA);
            m_stmtType = m_stmt->getType(&st);
            refuseTransactionControl(m_stmtType, m_sql);
            m_outMeta = m_stmt->getOutputMetadata(&st);
            m_out.build(m_outMeta);
        });
        // Inline copies only serve a cursor. The wrapping may replace m_stmt, m_outMeta and m_out,
        // so the buffer is sized afterwards from whatever metadata is final.
        if (m_inlineChars > 0 && isSelect())
            wrapForInlineBlobs(st);
        guard([&] { m_outBuf.assign(m_outMeta->getMessageLength(&st), 0); });
    } catch (...) {
        releaseStatement();
        throw;
    }
}

// A nested Query in the same transaction looks up the declared character set of each text BLOB
// that comes from a table column. Nothing changes if any column is unnamed, a name repeats, or no
// column qualifies.
void Query::wrapForInlineBlobs(Status& st) {
    // The declared character set of each text BLOB that comes straight from a table column.
    std::vector<QString> charSets(size_t(m_out.count()));
    QStringList seen;
    int inlined = 0;
    {
        Query lookup(*m_tr, QStringLiteral(
                                "SELECT CS.RDB$CHARACTER_SET_NAME FROM RDB$RELATION_FIELDS RF "
                                "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                "JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
                                "WHERE RF.RDB$RELATION_NAME = :R AND RF.RDB$FIELD_NAME = :F"));
        for (int i = 0; i < m_out.count(); ++i) {
            const FieldInfo& f = m_out.info(i);
            // A derived table needs every column named, and named once.
            if (f.name.isEmpty() || seen.contains(f.name))
                return;
            seen << f.name;
            if (!f.isTextBlob() || f.relation.isEmpty() || f.field.isEmpty())
                continue;
            lookup.setParam(QStringLiteral("R"), f.relation);
            lookup.setParam(QStringLiteral("F"), f.field);
            lookup.open();
            const QString name = lookup.next() ? lookup.field(0).asString().trimmed() : QString();
            lookup.close();
            // Bytes without a character set travel as they are read; nothing to gain there.
            if (!name.isEmpty() && name != QStringLiteral("NONE") && name != QStringLiteral("OCTETS")) {
                charSets[size_t(i)] = name;
                ++inlined;
            }
        }
    }
    if (inlined == 0)
        return;
    // Each column's share of a 32768-byte budget at four bytes per character, capped by the
    // requested limit. With 4 inlined columns and a limit of 4000: 32768 / 4 / 4 = 2048, so 2048.
    // This one number serves as both the octet threshold and the VARCHAR width.
    const int bytes = std::min(m_inlineChars, kInlineBytes / 4 / inlined);
    // Only more than 8192 inlined columns round the share down to zero.
    if (bytes < 1)
        return;
    // A short text comes as a VARCHAR of its own character set, cast from its bytes: a text
    // BLOB in the row, or cast to text directly, has the engine convert it through a BLOB
    // filter, and each filter call sets up and undoes its signal handlers. The BLOB column
    // itself carries only the longer values.
    const QString limit = QString::number(bytes);
    QString columns;
    QString copies;
    for (int i = 0; i < m_out.count(); ++i) {
        const QString column = QStringLiteral("DV$Q.") + quotedName(m_out.info(i).name);
        if (i)
            columns += QStringLiteral(", ");
        const QString& charSet = charSets[size_t(i)];
        if (charSet.isEmpty()) {
            columns += column;
            continue;
        }
        // The original column keeps its name but is NULL when the text is short. Its copy,
        // appended after all the original columns, is NULL when the text is long, so at most one
        // of the pair carries a value.
        columns += QStringLiteral("IIF(OCTET_LENGTH(%1) > %2, %1, NULL) AS %3")
                       .arg(column, limit, quotedName(m_out.info(i).name));
        copies += QStringLiteral(", IIF(OCTET_LENGTH(%1) <= %2, CAST(CAST(%1 AS VARCHAR(%2) CHARACTER SET OCTETS) "
                                 "AS VARCHAR(%2) CHARACTER SET %3), NULL)")
                      .arg(column, limit, charSet);
    }
    // The statement becomes the derived table DV$Q inside SELECT originals, copies FROM (...), so
    // the copies sit at indices count, count + 1 and so on, in column order.
    const QString sql =
        QStringLiteral("SELECT ") + columns + copies + QStringLiteral(" FROM (") + m_parsed.sql + QStringLiteral(") DV$Q");
    IStatement* wrapped = nullptr;
    IMessageMetadata* meta = nullptr;
    try {
        guard([&] {
            wrapped = database().attachment()->prepare(&st, m_tr->handle(), 0, utf8(sql).constData(), 3,
                                                       IStatement::PREPARE_PREFETCH_METADATA);
            meta = wrapped->getOutputMetadata(&st);
        });
    } catch (const std::exception&) {
        // The statement is not one a derived table takes (a CTE, say): it runs as written.
        if (meta)
            meta->release();
        if (wrapped)
            wrapped->release();
        return;
    }
    // The wrapped layout must have exactly one extra column for each inlined BLOB. Otherwise the
    // wrapping is discarded and the original statement and layout stay.
    const RowLayout original = m_out;
    m_out.build(meta);
    if (m_out.count() != original.count() + inlined) {
        meta->release();
        wrapped->release();
        m_out = original;
        return;
    }
    // Names and sources as the statement itself reports them (an editor finds its table by them).
    m_out.takeNames(original);
    // From here on the wrapped statement and its metadata replace the originals, whose handles are
    // released.
    m_outMeta->release();
    m_outMeta = meta;
    m_stmt->release();
    m_stmt = wrapped;
    // Maps each original column to its copy's index, or -1: with inlined columns 1 and 3 of four,
    // the copies are 4 and 5, giving [-1, 4, -1, 5].
    m_inlineOf.assign(size_t(original.count()), -1);
    int copy = original.count();
    for (int i = 0; i < original.count(); ++i)
        if (!charSets[size_t(i)].isEmpty())
            m_inlineOf[size_t(i)] = copy++;
}

bool Query::isSelect() const { return m_stmtType == isc_info_sql_stmt_select || m_stmtType == isc_info_sql_stmt_select_for_upd; }

// Builds the input message in four steps. It describes each marker's slot from the statement's
// input metadata, cached, and reshapes each slot to fit its current value. It rebuilds the
// metadata only when that shape changed, then writes values and NULL indicators into m_inBuf.
// Slots go by marker, not by name, so a repeated name fills several slots with one value.
void Query::buildInput() {
    const int n = int(m_parsed.names.size());
    if (n == 0) {
        m_inBuf.clear();
        return;
    }
    Status& st = *m_status;
    // What each parameter's slot of the message looks like for these values. A statement run
    // again with values of the same shape (the rows of an import or a download) keeps the
    // message layout it has, instead of describing it anew.
    m_ins.resize(size_t(n));
    m_shape.resize(size_t(n));
    std::vector<InValue>& ins = m_ins;
    std::vector<InSlot>& shape = m_shape;
    guard([&] {
        // The statement's own description is read once per prepared statement, and each run starts
        // every slot from this copy.
        if (!m_describedIn) {
            m_describedIn = m_stmt->getInputMetadata(&st);
            m_describedSlots.resize(size_t(n));
            for (int i = 0; i < n; ++i) {
                const unsigned ui = unsigned(i);
                m_describedSlots[size_t(i)] = {m_describedIn->getType(&st, ui) & ~1u, m_describedIn->getSubType(&st, ui),
                                               m_describedIn->getCharSet(&st, ui), m_describedIn->getLength(&st, ui),
                                               m_describedIn->getScale(&st, ui)};
            }
        }
        IMessageMetadata* described = m_describedIn;
        for (int i = 0; i < n; ++i) {
            const QVariant& v = m_values[size_t(m_markerParam[size_t(i)])];
            InValue& in = ins[size_t(i)];
            InSlot& slot = shape[size_t(i)];
            slot = m_describedSlots[size_t(i)];
            const unsigned dtype = slot.type;
            // An invalid or null QVariant is sent as SQL NULL and keeps the described slot.
            if (!v.isValid() || v.isNull()) {
                in.kind = InKind::Null;
                continue;
            }
            const bool toBlob = dtype == SQL_BLOB;
            // Text goes into a declared BLOB as it is, otherwise into a VARCHAR slot. Set 1 is
            // OCTETS, sent as bytes; set 4 (UTF8) is used for strings converted here.
            auto asText = [&](const QByteArray& bytes, unsigned charSet) {
                in.bytes = bytes;
                if (toBlob) {
                    in.kind = InKind::Blob;
                    return;
                }
                if (bytes.size() > kMaxVarChar) {
                    // Too long for a VARCHAR of the message: a BLOB carries it whole, and the
                    // engine converts it or fails with its truncation error.
                    in.kind = InKind::Blob;
                    slot = {SQL_BLOB, charSet == 1 ? 0 : 1, charSet, unsigned(sizeof(ISC_QUAD)), 0};
                    return;
                }
                in.kind = charSet == 1 ? InKind::Bytes : InKind::Text;
                // A text column's own width holds any value that fits it; others get room
                // in steps, so that the layout seldom changes from row to row.
                const bool textColumn = (dtype == SQL_VARYING || dtype == SQL_TEXT) && slot.charSet == charSet;
                const unsigned size = unsigned(qMax<qsizetype>(1, bytes.size()));
                // A text column of the same character set keeps its declared width when the value
                // fits. Otherwise the width rounds up to steps of 64 bytes, capped at 32765: 100
                // bytes give 128, and 0 to 64 bytes give 64.
                const unsigned length = textColumn && size <= slot.length
                                            ? slot.length
                                            : unsigned(qMin<qsizetype>(kMaxVarChar, (size + 63) / 64 * 64));
                slot = {SQL_VARYING, 0, charSet, length, 0};
            };
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
            case QMetaType::ULong:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
                // An integer goes as a BIGINT of scale 0 and the engine converts it to the
                // column's type. A BLOB gets its decimal text and a BOOLEAN column 0 or 1.
                if (toBlob) {
                    asText(v.toString().toUtf8(), 4);
                } else if (dtype == SQL_BOOLEAN) {
                    in.kind = InKind::Bool;
                    in.i = v.toLongLong() != 0;
                } else {
                    in.kind = InKind::Int;
                    in.i = v.toLongLong();
                    slot.type = SQL_INT64;
                    slot.scale = 0;
                    slot.length = 8;
                }
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                // A double for a scaled integer column goes as that column's exact scaled integer,
                // keeping its scale: 12.345 at scale -2 sends 1235. Otherwise, or beyond 64 bits,
                // it goes as a DOUBLE. A BLOB gets 17 significant digits, enough to restore the
                // same double.
                if (toBlob) {
                    asText(QByteArray::number(v.toDouble(), 'g', 17), 4);
                } else if (slot.scale < 0 && (dtype == SQL_SHORT || dtype == SQL_LONG || dtype == SQL_INT64) &&
                           scaledInteger(v.toDouble(), slot.scale, in.i)) {
                    in.kind = InKind::Int;
                    slot.type = SQL_INT64;
                    slot.length = 8;
                } else {
                    in.kind = InKind::Double;
                    in.d = v.toDouble();
                    slot.type = SQL_DOUBLE;
                    slot.scale = 0;
                    slot.length = 8;
                }
                break;
            case QMetaType::QByteArray:
                asText(v.toByteArray(), 1);
                break;
            case QMetaType::QDate:
                in.kind = InKind::Date;
                in.v = v;
                slot.type = SQL_TYPE_DATE;
                slot.length = 4;
                break;
            case QMetaType::QTime:
                in.kind = InKind::Time;
                in.v = v;
                slot.type = SQL_TYPE_TIME;
                slot.length = 4;
                break;
            case QMetaType::QDateTime:
                in.kind = InKind::Timestamp;
                in.v = v;
                slot.type = SQL_TIMESTAMP;
                slot.length = 8;
                break;
            // Any other type, QString included, goes as UTF-8 text.
            default:
                asText(v.toString().toUtf8(), 4);
                break;
            }
        }
        // The metadata is rebuilt only when some slot's type, sub-type, character set, length or
        // scale differs from the last run; offsets and the buffer are then recomputed. With
        // stepped VARCHAR widths, rows of similar values keep reusing it.
        if (!m_inMeta || shape != m_inSlots) {
            if (m_inMeta) {
                m_inMeta->release();
                m_inMeta = nullptr;
            }
            IMetadataBuilder* b = described->getBuilder(&st);
            for (int i = 0; i < n; ++i) {
                const InSlot& slot = shape[size_t(i)];
                const unsigned ui = unsigned(i);
                // Every slot is declared nullable (low bit set) so that the NULL indicator written
                // below is honoured.
                b->setType(&st, ui, slot.type | 1);
                b->setSubType(&st, ui, slot.subType);
                b->setCharSet(&st, ui, slot.charSet);
                b->setLength(&st, ui, slot.length);
                b->setScale(&st, ui, slot.scale);
            }
            m_inMeta = b->getMetadata(&st);
            b->release();
            m_inSlots = shape;
            m_inOffsets.resize(size_t(n));
            for (int i = 0; i < n; ++i)
                m_inOffsets[size_t(i)] = {m_inMeta->getOffset(&st, unsigned(i)), m_inMeta->getNullOffset(&st, unsigned(i))};
            m_inBuf.assign(m_inMeta->getMessageLength(&st), 0);
        }
        for (int i = 0; i < n; ++i) {
            const InValue& in = ins[size_t(i)];
            unsigned char* p = m_inBuf.data() + m_inOffsets[size_t(i)].first;
            // Indicator -1 marks NULL and 0 a value; a NULL slot leaves its data bytes as they
            // were.
            store<short>(m_inBuf.data() + m_inOffsets[size_t(i)].second, in.kind == InKind::Null ? -1 : 0);
            switch (in.kind) {
            case InKind::Null:
                break;
            case InKind::Int:
                store<qint64>(p, in.i);
                break;
            case InKind::Bool:
                *p = in.i ? 1 : 0;
                break;
            case InKind::Double:
                store<double>(p, in.d);
                break;
            case InKind::Text:
            case InKind::Bytes:
                store<quint16>(p, quint16(in.bytes.size()));
                std::memcpy(p + 2, in.bytes.constData(), size_t(in.bytes.size()));
                break;
            case InKind::Date: {
                QDate d = in.v.toDate();
                store<ISC_DATE>(p, util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day())));
                break;
            }
            case InKind::Time: {
                QTime t = in.v.toTime();
                store<ISC_TIME>(p, util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()),
                                                      unsigned(t.msec()) * 10));
                break;
            }
            case InKind::Timestamp: {
                QDateTime dt = in.v.toDateTime();
                QDate d = dt.date();
                QTime t = dt.time();
                store<ISC_DATE>(p, util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day())));
                store<ISC_TIME>(p + sizeof(ISC_DATE),
                                util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()),
                                                   unsigned(t.msec()) * 10));
                break;
            }
            // The bytes go into a new BLOB in the query's transaction before the statement runs,
            // and only its id goes into the message.
            case InKind::Blob:
                writeBlob(*m_tr, in.bytes, p);
                break;
            }
        }
    });
}

// Closes any cursor, prepares if needed and binds the current values. The new cursor is registered
// with the transaction, and no row is current until next().
void Query::open() {
    close();
    prepare();
    ensureTransaction();
    buildInput();
    Status& st = *m_status;
    guard([&] {
        m_cursor = m_stmt->openCursor(&st, m_tr->handle(), m_inMeta, m_inBuf.empty() ? nullptr : m_inBuf.data(),
                                      m_outMeta, 0);
    });
    m_tr->addClient(this);
    m_hasRow = false;
}

// Any result other than RESULT_OK leaves no current row, so field() then reads every value as
// NULL.
bool Query::next() {
    if (!m_cursor)
        throw Error(QStringLiteral("The query is not open"));
    Status& st = *m_status;
    int rc = guard([&] { return m_cursor->fetchNext(&st, m_outBuf.data()); });
    m_hasRow = rc == IStatus::RESULT_OK;
    return m_hasRow;
}

// The cursor is detached from the query and unregistered before its close, so a failing close
// cannot leave it to be closed again; on failure the handle is released and the error rethrown.
void Query::close() {
    if (!m_cursor)
        return;
    m_tr->removeClient(this);
    Status st;
    IResultSet* c = m_cursor;
    m_cursor = nullptr;
    m_hasRow = false;
    try {
        guard([&] { c->close(&st); });
    } catch (...) {
        c->release();
        throw;
    }
}

// The transaction calls this as it ends; errors are dropped so they do not interrupt its ending.
void Query::transactionEnding() {
    if (m_cursor) {
        try {
            close();
        } catch (...) {
        }
    }
}

// A SELECT is opened instead and reports 0 rows. Any other statement runs once, and one with
// output fills m_outBuf and makes that single row current. With auto-commit the transaction
// commits on success; on failure release is called while it is still active.
qint64 Query::execute() {
    prepare();
    if (isSelect()) {
        open();
        m_rowsAffected = 0;
        return 0;
    }
    close();
    ensureTransaction();
    try {
        buildInput();
        Status& st = *m_status;
        guard([&] {
            const bool hasOut = m_out.count() > 0;
            m_stmt->execute(&st, m_tr->handle(), m_inMeta, m_inBuf.empty() ? nullptr : m_inBuf.data(),
                            hasOut ? m_outMeta : nullptr, hasOut ? m_outBuf.data() : nullptr);
            m_hasRow = hasOut;
            m_rowsAffected = qint64(m_stmt->getAffectedRecords(&st));
        });
        if (m_autoCommit)
            m_tr->commit();
    } catch (...) {
        if (m_autoCommit && m_tr->isActive())
            m_tr->release();
        throw;
    }
    return m_rowsAffected;
}

// With inline copies the extra columns stay hidden, and callers see only the original count.
int Query::fieldCount() const { return m_inlineOf.empty() ? m_out.count() : int(m_inlineOf.size()); }

const FieldInfo& Query::fieldInfo(int i) const { return m_out.info(i); }

// Prepares first, so names are known before open. An index that lands on a hidden copy column is
// reported as missing.
int Query::fieldIndex(const QString& name) const {
    const_cast<Query*>(this)->prepare();
    const int i = m_out.indexOf(name);
    return i < fieldCount() ? i : -1;
}

FieldValue Query::field(int i) const {
    if (i < 0 || i >= fieldCount())
        throw Error(QStringLiteral("Field index %1 out of range").arg(i));
    const unsigned char* buf = m_outBuf.data();
    // When the current row has a non-NULL inline copy, the value is that VARCHAR, read through the
    // inline reader but still described by the original column's FieldInfo. Otherwise the original
    // column gives the BLOB id, or NULL for a short text that was copied.
    if (m_hasRow && !m_inlineOf.empty()) {
        const int copy = m_inlineOf[size_t(i)];
        if (copy >= 0 && !m_out.isNull(buf, copy))
            return FieldValue(m_out.info(i), m_out.data(buf, copy), false, &m_inlineReader);
    }
    // Without a current row every field reads as NULL.
    bool null = !m_hasRow || m_out.isNull(buf, i);
    return FieldValue(m_out.info(i), m_out.data(buf, i), null, &m_blobReader);
}

FieldValue Query::field(const QString& name) const {
    int i = fieldIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("Field %1 not found").arg(name));
    return field(i);
}

// Reads the whole BLOB, opened in the query's current transaction, in segments of up to 32 KiB
// into one array. Any status other than OK or SEGMENT ends the loop.
QByteArray Query::readBlob(const unsigned char* blobId) const {
    ISC_QUAD id;
    std::memcpy(&id, blobId, sizeof id);
    QByteArray out;
    Status& st = *m_status;
    IBlob* blob = nullptr;
    try {
        guard([&] {
            blob = database().attachment()->openBlob(&st, m_tr->handle(), &id, 0, nullptr);
            char buf[32768];
            for (;;) {
                unsigned len = 0;
                int rc = blob->getSegment(&st, sizeof buf, buf, &len);
                if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT)
                    out.append(buf, int(len));
                else
                    break;
            }
            blob->close(&st);
            blob = nullptr;
        });
    } catch (...) {
        if (blob)
            blob->release();
        throw;
    }
    return out;
}

// Creates a BLOB in the given transaction and writes it in chunks of at most 32767 bytes. An empty
// array makes an empty BLOB, and the new id is copied out only after a successful close.
void Query::writeBlob(Transaction& tr, const QByteArray& data, unsigned char* blobId) {
    ISC_QUAD id;
    Status st;
    IBlob* blob = nullptr;
    try {
        guard([&] {
            blob = tr.database().attachment()->createBlob(&st, tr.handle(), &id, 0, nullptr);
            const char* p = data.constData();
            qsizetype left = data.size();
            while (left > 0) {
                unsigned chunk = unsigned(qMin<qsizetype>(left, 32767));
                blob->putSegment(&st, chunk, p);
                p += chunk;
                left -= chunk;
            }
            blob->close(&st);
            blob = nullptr;
        });
    } catch (...) {
        if (blob)
            blob->release();
        throw;
    }
    std::memcpy(blobId, &id, sizeof id);
}

} // namespace fb
