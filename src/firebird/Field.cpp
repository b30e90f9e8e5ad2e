/*
 * Turns the engine's description of an output message into per-column facts and byte offsets, and
 * reads single values out of a raw row buffer. RowLayout::build runs once per described message;
 * afterwards isNull and data find a column's indicator and bytes in any buffer laid out by that
 * message. FieldValue pairs one such location with its FieldInfo and converts it to Qt types on
 * demand, choosing by FieldKind. BLOB contents are fetched only when asked, through the reader it
 * was handed. A FieldValue holds a reference and pointers, so the layout, the buffer and the
 * reader must outlive it.
 */
#include "Field.h"

#include "Client.h"

#include <cmath>
#include <cstring>

using namespace Firebird;

namespace fb {
namespace Internal {

namespace {

// An integer type with a negative scale holds a NUMERIC/DECIMAL: SQL_LONG with scale -2 stores
// 12.34 as 1234, so it maps to Numeric, while scale 0 keeps the plain integer kind. D_FLOAT reads
// as a double. Any type not listed becomes Unknown, which every conversion below turns into an
// empty or zero value.
FieldKind kindOf(unsigned type, int scale) {
    switch (type) {
    case SQL_SHORT:
        return scale < 0 ? FieldKind::Numeric : FieldKind::SmallInt;
    case SQL_LONG:
        return scale < 0 ? FieldKind::Numeric : FieldKind::Integer;
    case SQL_INT64:
        return scale < 0 ? FieldKind::Numeric : FieldKind::BigInt;
    case SQL_FLOAT:
        return FieldKind::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldKind::Double;
    case SQL_TEXT:
        return FieldKind::Char;
    case SQL_VARYING:
        return FieldKind::VarChar;
    case SQL_TYPE_DATE:
        return FieldKind::Date;
    case SQL_TYPE_TIME:
        return FieldKind::Time;
    case SQL_TIMESTAMP:
        return FieldKind::Timestamp;
    case SQL_BLOB:
        return FieldKind::Blob;
    case SQL_BOOLEAN:
        return FieldKind::Boolean;
    default:
        return FieldKind::Unknown;
    }
}

// The most bytes a character takes in the given character set id, used to turn a text column's
// byte length into characters; single-byte sets and any unknown id count one byte each.
int bytesPerChar(int charSet) {
    switch (charSet) {
    case 4: // UTF8
        return 4;
    case 3: // UNICODE_FSS
        return 3;
    default:
        return 1;
    }
}

} // namespace

// All four vectors are cleared first so a layout can be rebuilt for new metadata; index i of each
// vector describes the same column.
void RowLayout::build(IMessageMetadata* meta) {
    m_fields.clear();
    m_offsets.clear();
    m_nullOffsets.clear();
    m_upperNames.clear();
    Status st;
    guard([&] {
        unsigned n = meta->getCount(&st);
        m_fields.reserve(n);
        for (unsigned i = 0; i < n; ++i) {
            FieldInfo f;
            // An empty alias falls back to the column's field name.
            f.name = QString::fromUtf8(meta->getAlias(&st, i));
            if (f.name.isEmpty())
                f.name = QString::fromUtf8(meta->getField(&st, i));
            f.relation = QString::fromUtf8(meta->getRelation(&st, i));
            f.field = QString::fromUtf8(meta->getField(&st, i));
            // The lowest bit of the type only marks a nullable slot; clearing it lets the type
            // compare equal to the SQL_* constants.
            f.sqlType = int(meta->getType(&st, i) & ~1u);
            f.subType = meta->getSubType(&st, i);
            f.scale = meta->getScale(&st, i);
            f.length = int(meta->getLength(&st, i));
            f.charSet = int(meta->getCharSet(&st, i));
            f.nullable = meta->isNullable(&st, i);
            f.kind = kindOf(unsigned(f.sqlType), f.scale);
            // size counts characters for text: a UTF8 CHAR(10) has length 40 and size 40 / 4 = 10;
            // every other column keeps its byte length.
            f.size = f.isText() ? f.length / bytesPerChar(f.charSet) : f.length;
            m_fields.push_back(f);
            m_offsets.push_back(meta->getOffset(&st, i));
            m_nullOffsets.push_back(meta->getNullOffset(&st, i));
            // Upper-cased names are cached once here, so indexOf does not convert each column name
            // on every lookup.
            m_upperNames.push_back(f.name.toUpper());
        }
        // The whole message length, which callers use to size a row buffer.
        m_length = meta->getMessageLength(&st);
    });
}

int RowLayout::indexOf(const QString& name) const {
    // Called for every value read by name, so an ASCII name (nearly all) is compared in place,
    // without the upper-cased copy; for ASCII that is exactly what toUpper() gives.
    const qsizetype n = name.size();
    const QChar* s = name.constData();
    // Any character at or above 0x80 takes the slow path: Qt upper-cases the whole name and
    // compares it whole, since case mapping outside ASCII cannot be done by the letter offset used
    // below.
    for (qsizetype k = 0; k < n; ++k)
        if (s[k].unicode() >= 0x80) {
            const QString up = name.toUpper();
            for (size_t i = 0; i < m_upperNames.size(); ++i)
                if (m_upperNames[i] == up)
                    return int(i);
            return -1;
        }
    // ASCII path: lengths must match, then each a-z letter is shifted by 32 to its capital before
    // comparing with the cached upper name, so "id" matches "ID". When names repeat, the first
    // matching column wins.
    for (size_t i = 0; i < m_upperNames.size(); ++i) {
        const QString& u = m_upperNames[i];
        if (u.size() != n)
            continue;
        const QChar* t = u.constData();
        qsizetype k = 0;
        for (; k < n; ++k) {
            const char16_t c = s[k].unicode();
            if ((c >= u'a' && c <= u'z' ? char16_t(c - 32) : c) != t[k].unicode())
                break;
        }
        if (k == n)
            return int(i);
    }
    return -1;
}

// Copies only names and sources, not kinds or offsets, and only for the first min(both counts)
// columns; any further columns of this layout keep their own names. The cached upper names come
// along so that indexOf finds the borrowed names.
void RowLayout::takeNames(const RowLayout& from) {
    for (size_t i = 0; i < from.m_fields.size() && i < m_fields.size(); ++i) {
        m_fields[i].name = from.m_fields[i].name;
        m_fields[i].relation = from.m_fields[i].relation;
        m_fields[i].field = from.m_fields[i].field;
        m_upperNames[i] = from.m_upperNames[i];
    }
}

// The indicator is a short at the column's null offset; any nonzero value means NULL. memcpy reads
// it without assuming alignment.
bool RowLayout::isNull(const unsigned char* buf, int i) const {
    short ind;
    std::memcpy(&ind, buf + m_nullOffsets[size_t(i)], sizeof ind);
    return ind != 0;
}

} // namespace Internal

namespace {

// Reads the integer in its stored width and widens it to 64 bits; any type other than the three
// integers gives 0.
qint64 rawInteger(const FieldInfo& f, const unsigned char* p) {
    switch (f.sqlType) {
    case SQL_SHORT:
        return Internal::loadUnaligned<qint16>(p);
    case SQL_LONG:
        return Internal::loadUnaligned<qint32>(p);
    case SQL_INT64:
        return Internal::loadUnaligned<qint64>(p);
    default:
        return 0;
    }
}

// Powers 0 to 18 come from a table, each exactly representable in a double; any other exponent
// falls back to std::pow.
double pow10(int n) {
    static const double table[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
                                   1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    return n >= 0 && n <= 18 ? table[n] : std::pow(10.0, n);
}

// The client utility interface splits the engine's day number into year, month and day.
QDate decodeDate(const unsigned char* p) {
    unsigned y, m, d;
    Internal::util()->decodeDate(Internal::loadUnaligned<ISC_DATE>(p), &y, &m, &d);
    return QDate(int(y), int(m), int(d));
}

QTime decodeTime(const unsigned char* p) {
    unsigned h, mi, s, frac;
    Internal::util()->decodeTime(Internal::loadUnaligned<ISC_TIME>(p), &h, &mi, &s, &frac);
    // The engine's fraction counts ten-thousandths of a second, so dividing by 10 gives
    // milliseconds: 12345 becomes 1234 ms, its last digit dropped.
    return QTime(int(h), int(mi), int(s), int(frac / 10));
}

// Exact decimal text of a scaled integer, trailing zeros of the fraction dropped.
QString scaledText(qint64 v, int scale) {
    // Works on the magnitude as text: v = -1205 at scale -3 gives 3 digits, s "1205", integer part
    // "1", fraction "205", result "-1.205".
    const int digits = -scale;
    bool neg = v < 0;
    // Negating v + 1 and then adding 1 forms the magnitude without overflow, even for the smallest
    // qint64, whose direct negation does not fit.
    quint64 a = neg ? quint64(-(v + 1)) + 1 : quint64(v);
    QString s = QString::number(a);
    // Left-pads so that at least one integer digit stays: v = 5 at scale -2 pads "5" to "005",
    // which splits into "0" and "05", giving "0.05".
    if (s.size() <= digits)
        s = QString(digits - s.size() + 1, u'0') + s;
    QString intPart = s.left(s.size() - digits);
    QString frac = s.right(digits);
    // 1200 at scale -2 splits into "12" and "00"; the zeros all go, so the result is "12" with no
    // point.
    while (!frac.isEmpty() && frac.back() == u'0')
        frac.chop(1);
    QString out = frac.isEmpty() ? intPart : intPart + u'.' + frac;
    return neg ? u'-' + out : out;
}

QString textOf(const FieldInfo& f, const unsigned char* p) {
    if (f.sqlType == SQL_VARYING) {
        // A VARCHAR slot starts with a 16-bit byte count followed by the bytes. OCTETS (set 1) is
        // taken byte for byte as Latin-1, any other set as UTF-8.
        quint16 len = Internal::loadUnaligned<quint16>(p);
        if (f.charSet == 1) // OCTETS
            return QString::fromLatin1(reinterpret_cast<const char*>(p + 2), len);
        return QString::fromUtf8(reinterpret_cast<const char*>(p + 2), len);
    }
    // CHAR: fixed length, padded with blanks
    int len = f.length;
    const char* c = reinterpret_cast<const char*>(p);
    // Trailing blanks are stripped, so a CHAR(5) holding "ab" comes back as "ab". length counts
    // bytes, so a multibyte set is padded to its full byte width.
    while (len > 0 && c[len - 1] == ' ')
        --len;
    if (f.charSet == 1)
        return QString::fromLatin1(c, len);
    return QString::fromUtf8(c, len);
}

} // namespace

// NULL, a missing reader or an empty function gives an empty array. Otherwise the reader gets the
// pointer to the value's bytes: a BLOB id for a stored BLOB, or a VARCHAR slot for an inline copy
// that Query supplies.
QByteArray FieldValue::blob() const {
    if (m_null || !m_blobs || !*m_blobs)
        return {};
    return (*m_blobs)(m_data);
}

// Integers print in decimal, NUMERIC exactly through scaledText, floats with 15 significant
// digits, and dates and times in fixed ISO-like patterns with milliseconds. A text BLOB (sub-type
// 1) decodes as UTF-8, any other BLOB as Latin-1 byte for byte. A boolean reads its first byte.
QString FieldValue::asString() const {
    if (m_null)
        return {};
    switch (m_info.kind) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::BigInt:
        return QString::number(rawInteger(m_info, m_data));
    case FieldKind::Numeric:
        return scaledText(rawInteger(m_info, m_data), m_info.scale);
    case FieldKind::Float:
    case FieldKind::Double:
        return QString::number(asDouble(), 'g', 15);
    case FieldKind::Char:
    case FieldKind::VarChar:
        return textOf(m_info, m_data);
    case FieldKind::Date:
        return asDate().toString(Qt::ISODate);
    case FieldKind::Time:
        return asTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case FieldKind::Timestamp:
        return asDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case FieldKind::Blob: {
        QByteArray b = blob();
        return m_info.subType == 1 ? QString::fromUtf8(b) : QString::fromLatin1(b);
    }
    case FieldKind::Boolean:
        return *m_data ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return {};
    }
}

// Scaled and floating values are rounded through asDouble by llround, halves away from zero:
// NUMERIC 2.50 gives 3 and -2.5 gives -3. Text and BLOB content is parsed after trimming and
// throws an Error naming the column when it is not an integer.
qint64 FieldValue::asInt64() const {
    if (m_null)
        return 0;
    switch (m_info.kind) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::BigInt:
        return rawInteger(m_info, m_data);
    case FieldKind::Numeric:
    case FieldKind::Float:
    case FieldKind::Double:
        return qint64(std::llround(asDouble()));
    case FieldKind::Boolean:
        return *m_data ? 1 : 0;
    case FieldKind::Char:
    case FieldKind::VarChar:
    case FieldKind::Blob: {
        bool ok = false;
        qint64 v = asString().trimmed().toLongLong(&ok);
        if (!ok)
            throw Error(QStringLiteral("'%1' is not a valid integer value (%2)").arg(asString(), m_info.name));
        return v;
    }
    default:
        return 0;
    }
}

// NUMERIC divides the raw integer by 10 to the power of minus the scale: 1234 at scale -2 gives
// 12.34, within binary rounding. Text is parsed after trimming and throws when it is not a number;
// BLOB, date and time kinds fall to the default 0.
double FieldValue::asDouble() const {
    if (m_null)
        return 0;
    switch (m_info.kind) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::BigInt:
        return double(rawInteger(m_info, m_data));
    case FieldKind::Numeric:
        return double(rawInteger(m_info, m_data)) / pow10(-m_info.scale);
    case FieldKind::Float:
        return Internal::loadUnaligned<float>(m_data);
    case FieldKind::Double:
        return Internal::loadUnaligned<double>(m_data);
    case FieldKind::Boolean:
        return *m_data ? 1 : 0;
    case FieldKind::Char:
    case FieldKind::VarChar: {
        bool ok = false;
        double v = asString().trimmed().toDouble(&ok);
        if (!ok)
            throw Error(QStringLiteral("'%1' is not a valid floating point value (%2)").arg(asString(), m_info.name));
        return v;
    }
    default:
        return 0;
    }
}

// A TIMESTAMP starts with its ISC_DATE, so both kinds decode the same first bytes. Text uses only
// its first ten characters, the length of a yyyy-MM-dd date, so a timestamp written as text gives
// its date part.
QDate FieldValue::asDate() const {
    if (m_null)
        return {};
    switch (m_info.kind) {
    case FieldKind::Date:
        return decodeDate(m_data);
    case FieldKind::Timestamp:
        return decodeDate(m_data);
    case FieldKind::Char:
    case FieldKind::VarChar:
        return QDate::fromString(asString().left(10), Qt::ISODate);
    default:
        return {};
    }
}

// In a TIMESTAMP the time follows the ISC_DATE, hence the offset; a DATE has no time and gives an
// invalid QTime.
QTime FieldValue::asTime() const {
    if (m_null)
        return {};
    switch (m_info.kind) {
    case FieldKind::Time:
        return decodeTime(m_data);
    case FieldKind::Timestamp:
        return decodeTime(m_data + sizeof(ISC_DATE));
    default:
        return {};
    }
}

// A DATE becomes midnight of that day. Text is tried first in the pattern asString writes for
// timestamps, then as ISO, so text this class produced reads back.
QDateTime FieldValue::asDateTime() const {
    if (m_null)
        return {};
    switch (m_info.kind) {
    case FieldKind::Timestamp:
        return QDateTime(decodeDate(m_data), decodeTime(m_data + sizeof(ISC_DATE)));
    case FieldKind::Date:
        return QDateTime(decodeDate(m_data), QTime(0, 0));
    case FieldKind::Char:
    case FieldKind::VarChar: {
        QString s = asString().trimmed();
        QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (!dt.isValid())
            dt = QDateTime::fromString(s, Qt::ISODate);
        return dt;
    }
    default:
        return {};
    }
}

// Bytes without character decoding: a VARCHAR's counted bytes, a CHAR's whole byte length
// including its padding blanks, or a BLOB's content. Any other kind gives the UTF-8 of asString.
QByteArray FieldValue::asBytes() const {
    if (m_null)
        return {};
    if (m_info.kind == FieldKind::Blob)
        return blob();
    if (m_info.kind == FieldKind::VarChar) {
        quint16 len = Internal::loadUnaligned<quint16>(m_data);
        return QByteArray(reinterpret_cast<const char*>(m_data + 2), len);
    }
    if (m_info.kind == FieldKind::Char)
        return QByteArray(reinterpret_cast<const char*>(m_data), m_info.length);
    return asString().toUtf8();
}

// SMALLINT and INTEGER become int, BIGINT qlonglong, and NUMERIC a double. OCTETS text and
// non-text BLOBs become QByteArray; other text and text BLOBs become QString.
QVariant FieldValue::asVariant() const {
    if (m_null)
        return {};
    switch (m_info.kind) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
        return QVariant(int(rawInteger(m_info, m_data)));
    case FieldKind::BigInt:
        return QVariant(qlonglong(rawInteger(m_info, m_data)));
    case FieldKind::Numeric:
    case FieldKind::Float:
    case FieldKind::Double:
        return QVariant(asDouble());
    case FieldKind::Char:
    case FieldKind::VarChar:
        return m_info.charSet == 1 ? QVariant(asBytes()) : QVariant(asString());
    case FieldKind::Date:
        return QVariant(asDate());
    case FieldKind::Time:
        return QVariant(asTime());
    case FieldKind::Timestamp:
        return QVariant(asDateTime());
    case FieldKind::Blob:
        return m_info.subType == 1 ? QVariant(asString()) : QVariant(asBytes());
    case FieldKind::Boolean:
        return QVariant(bool(*m_data));
    default:
        return {};
    }
}

} // namespace fb
