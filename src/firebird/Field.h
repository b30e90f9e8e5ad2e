#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include <functional>
#include <vector>

namespace Firebird {
class IMessageMetadata;
}

namespace fb {

enum class FieldKind {
    SmallInt,
    Integer,
    BigInt,
    Numeric, // an integer with a negative scale (NUMERIC/DECIMAL)
    Float,
    Double,
    Char,
    VarChar,
    Date,
    Time,
    Timestamp,
    Blob,
    Boolean,
    Unknown
};

struct FieldInfo {
    QString name;     // the column's alias as the engine reports it
    QString relation; // the table it comes from, empty for expressions
    QString field;    // the column name in that table
    FieldKind kind = FieldKind::Unknown;
    int sqlType = 0;
    int subType = 0; // BLOB sub-type (1 text, 0 binary, ...)
    int scale = 0;
    int length = 0; // bytes in the message
    int size = 0;   // characters for text, bytes otherwise
    int charSet = 0;
    bool nullable = true;

    bool isText() const { return kind == FieldKind::Char || kind == FieldKind::VarChar; }
    bool isInteger() const {
        return kind == FieldKind::SmallInt || kind == FieldKind::Integer || kind == FieldKind::BigInt;
    }
    bool isNumeric() const { return isInteger() || kind == FieldKind::Numeric || kind == FieldKind::Float || kind == FieldKind::Double; }
    bool isTextBlob() const { return kind == FieldKind::Blob && subType == 1; }
};

namespace Internal {

// Offsets and kinds of one output message; decodes values out of a message buffer.
class RowLayout {
public:
    void build(Firebird::IMessageMetadata* meta);
    int count() const { return int(m_fields.size()); }
    const FieldInfo& info(int i) const { return m_fields[size_t(i)]; }
    const std::vector<FieldInfo>& infos() const { return m_fields; }
    unsigned messageLength() const { return m_length; }
    int indexOf(const QString& name) const; // case-insensitive, -1 when missing
    // The names and sources of the columns of another layout, for its first columns.
    void takeNames(const RowLayout& from);

    bool isNull(const unsigned char* buf, int i) const;
    const unsigned char* data(const unsigned char* buf, int i) const { return buf + m_offsets[size_t(i)]; }
    unsigned offset(int i) const { return m_offsets[size_t(i)]; }
    unsigned nullOffset(int i) const { return m_nullOffsets[size_t(i)]; }

private:
    std::vector<FieldInfo> m_fields;
    std::vector<unsigned> m_offsets;
    std::vector<unsigned> m_nullOffsets;
    std::vector<QString> m_upperNames;
    unsigned m_length = 0;
};

} // namespace Internal

// A read-only view of one value of a row; BLOB contents come through the resolver.
class FieldValue {
public:
    using BlobReader = std::function<QByteArray(const unsigned char* blobId)>;

    FieldValue(const FieldInfo& info, const unsigned char* data, bool null, const BlobReader* blobs)
        : m_info(info), m_data(data), m_null(null), m_blobs(blobs) {}

    const FieldInfo& info() const { return m_info; }
    bool isNull() const { return m_null; }

    // Conversions follow the value's kind; NULL gives 0, an empty text or an invalid date.
    QString asString() const;
    qint64 asInt64() const;
    int asInt() const { return int(asInt64()); }
    double asDouble() const;
    bool asBool() const { return asInt64() != 0; }
    QDate asDate() const;
    QTime asTime() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;
    QVariant asVariant() const;

private:
    QByteArray blob() const;

    const FieldInfo& m_info;
    const unsigned char* m_data;
    bool m_null;
    const BlobReader* m_blobs;
};

} // namespace fb
