/*
 * Turns a sync server's text answer into tables of rows and then into parameterised Firebird
 * statements with bound values. TWebResponse::Parse splits the payload into TWebResponseTable
 * objects; each one reads its header, resolves its field names against the live database through a
 * shared TWebColumnKinds cache, and builds TWebResponseRow objects. Base64 BLOB values are written
 * to one scratch file and replaced by offset/length references. The Get...Script methods then
 * check names, build SQL with :Pn parameters, and bind every row's values into a TWebApplyStep of
 * a TWebApplyPlan. A failure leaves a reason that RefusalText reports.
 */
#include "sync/WebResponse.h"

#include "sync/WebTransfer.h"

#include "core/base/FormatSettings.h"
#include "platform/Exceptions.h"
#include "platform/Win1251.h"

#include "firebird/Field.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kNull = QStringLiteral("NULL");
const QString kZeroDate = QStringLiteral("0000-00-00 00:00:00");

// Cuts at every separator; a trailing one adds no empty part.
QStringList cutValues(const QString& text) {
    // A trailing separator leaves an empty last part that is dropped. For "1|2|" (with | as the
    // separator) the parts are "1" and "2"; for "1||2" the empty middle part is kept.
    QStringList parts = text.split(QChar(WebProtocol::ValueSeparator));
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

QStringList nameList(const QString& names) {
    QStringList out;
    for (const QString& n : names.split(u','))
        out << n.trimmed();
    return out;
}

// Writes the reference that readBlobReference reads back as upper-case, zero-padded hexadecimal.
// Offset 255 and length 16 give ":h000000FF_00000010", which is always 19 characters.
QString blobReference(qint64 offset, qint64 length) {
    return u":h"_s + QStringLiteral("%1").arg(offset, 8, 16, QChar(u'0')).toUpper() + u'_' +
           QStringLiteral("%1").arg(length, 8, 16, QChar(u'0')).toUpper();
}

// Maps an engine column type to the kind that decides how a value is checked and bound. Blob
// sub-type 1 (text) is handled as a string, and unknown types become fkOther.
TWebResponseFieldKind kindOf(const fb::FieldInfo& info) {
    switch (info.kind) {
    case fb::FieldKind::SmallInt:
    case fb::FieldKind::Integer:
    case fb::FieldKind::BigInt:
    case fb::FieldKind::Numeric:
    case fb::FieldKind::Boolean:
        return fkInteger;
    case fb::FieldKind::Float:
    case fb::FieldKind::Double:
        return fkFloat;
    case fb::FieldKind::Char:
    case fb::FieldKind::VarChar:
        return fkString;
    case fb::FieldKind::Date:
    case fb::FieldKind::Time:
    case fb::FieldKind::Timestamp:
        return fkDateTime;
    case fb::FieldKind::Blob:
        return info.subType == 1 ? fkString : fkBlob;
    case fb::FieldKind::Unknown:
        break;
    }
    return fkOther;
}

// Readers of the value forms an answer may carry. Hand-written rather than regular
// expressions: a download checks every value of tens of thousands of rows.
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Digits from pos on, at least min and at most max; pos moves past them.
bool digits(const QString& v, qsizetype& pos, int min, int max) {
    const qsizetype start = pos;
    while (pos < v.size() && pos - start < max && isDigit(v[pos]))
        ++pos;
    return pos - start >= min;
}

// The sign is optional, so this always succeeds; it returns bool only so it can be chained with
// &&.
bool sign(const QString& v, qsizetype& pos) {
    if (pos < v.size() && (v[pos] == u'-' || v[pos] == u'+'))
        ++pos;
    return true;
}

// [-+]digits{1,19}
bool isInteger(const QString& v) {
    qsizetype pos = 0;
    return sign(v, pos) && digits(v, pos, 1, 19) && pos == v.size();
}

// [-+]digits{1,18}[.digits{1,18}]
bool isDecimal(const QString& v) {
    qsizetype pos = 0;
    if (!sign(v, pos) || !digits(v, pos, 1, 18))
        return false;
    if (pos < v.size() && v[pos] == u'.') {
        ++pos;
        if (!digits(v, pos, 1, 18))
            return false;
    }
    return pos == v.size();
}

// [-+](digits[.digits] | .digits)[(e|E)[-+]digits{1,3}]
bool isNumber(const QString& v) {
    qsizetype pos = 0;
    sign(v, pos);
    // Whole and fraction parts may each be missing, but not both: ".5" and "5." read, a bare "."
    // does not.
    const bool whole = digits(v, pos, 1, int(v.size()));
    bool fraction = false;
    if (pos < v.size() && v[pos] == u'.') {
        ++pos;
        fraction = digits(v, pos, 1, int(v.size()));
    }
    if (!whole && !fraction)
        return false;
    if (pos < v.size() && (v[pos] == u'e' || v[pos] == u'E')) {
        ++pos;
        sign(v, pos);
        if (!digits(v, pos, 1, 3))
            return false;
    }
    return pos == v.size();
}

// Assumes the caller has already checked that every character in the range is a digit.
int number(const QString& v, qsizetype from, qsizetype count) {
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i)
        n = n * 10 + (v[i].unicode() - u'0');
    return n;
}

// "yyyy-mm-dd[ hh:nn:ss[.z{1,3}]]" naming a real date and time; invalid otherwise. The
// wall-clock value is kept as it stands (no time zone: the database has none), so that no
// clock change of this computer can shift or refuse it.
QDateTime readDateTime(const QString& v) {
    const qsizetype n = v.size();
    auto digitsAt = [&](std::initializer_list<qsizetype> positions) {
        for (qsizetype p : positions)
            if (p >= n || !isDigit(v[p]))
                return false;
        return true;
    };
    // Checks character positions before building a QDate, so a short or misplaced string is
    // refused before any number is read.
    if (n < 10 || !digitsAt({0, 1, 2, 3, 5, 6, 8, 9}) || v[4] != u'-' || v[7] != u'-')
        return QDateTime();
    const QDate date(number(v, 0, 4), number(v, 5, 2), number(v, 8, 2));
    // A bare date reads as midnight on that date.
    if (n == 10)
        return date.isValid() ? QDateTime(date, QTime(0, 0), Qt::UTC) : QDateTime();
    if (n < 19 || v[10] != u' ' || !digitsAt({11, 12, 14, 15, 17, 18}) || v[13] != u':' || v[16] != u':')
        return QDateTime();
    int ms = 0;
    if (n > 19) {
        // At most three fraction digits are allowed, and a dot with no digit after it is refused.
        if (v[19] != u'.' || n > 23 || n == 20)
            return QDateTime();
        // Pads the fraction to milliseconds: ".5" gives 500, ".05" gives 50, ".123" gives 123.
        for (qsizetype i = 20; i < 23; ++i) {
            if (i < n && !isDigit(v[i]))
                return QDateTime();
            ms = ms * 10 + (i < n ? v[i].unicode() - u'0' : 0);
        }
    }
    // QDate and QTime reject impossible values such as month 13 or 25 hours, so the result is
    // invalid rather than rolled over.
    const QTime time(number(v, 11, 2), number(v, 14, 2), number(v, 17, 2), ms);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

// A date value of an answer: false when it does not read; out null for NULL. Empty,
// "0000-00-00 00:00:00" and the zero date-time are NULL: the last is what every
// workstation sends for an empty date, so that its own NULL comes back as NULL.
bool readDateValue(const QString& v, QDateTime& out) {
    out = QDateTime();
    if (v.isEmpty() || v == kZeroDate)
        return true;
    const QDateTime dt = readDateTime(v);
    if (!dt.isValid())
        return false;
    if (!IsZeroDateTime(dt))
        out = dt;
    return true;
}

// ":hOOOOOOOO_LLLLLLLL" with upper-case hexadecimal digits.
bool readBlobReference(const QString& v, qint64& offset, qint64& length) {
    auto hex = [&](qsizetype from, qint64& out) {
        out = 0;
        for (qsizetype i = from; i < from + 8; ++i) {
            const char16_t c = v[i].unicode();
            const int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
            if (d < 0)
                return false;
            out = out * 16 + d;
        }
        return true;
    };
    return v.size() == 19 && v.startsWith(u":h"_s) && v[10] == u'_' && hex(2, offset) && hex(11, length);
}

// Reads a value as its field's kind; false when it does not read.
bool bindValue(const TWebResponseField& field, const QString& v, TWebBoundValue& out) {
    switch (field.Kind) {
    case fkInteger:
        // An integer column accepts "NULL" as null and empty text as 0.
        if (v == kNull) {
            out.Value = QVariant();
        } else if (v.isEmpty()) {
            out.Value = qint64(0);
        } else if (field.Decimal) {
            if (!isDecimal(v))
                return false;
            out.Value = v;
        } else {
            bool ok = false;
            // isInteger caps the length at 19 digits, and toLongLong still fails on 19 digits that
            // overflow qint64, so such a value is refused rather than cut.
            const qint64 n = isInteger(v) ? v.toLongLong(&ok) : 0;
            if (!ok)
                return false;
            out.Value = n;
        }
        return true;
    case fkFloat:
        if (v == kNull) {
            out.Value = QVariant();
        } else if (v.isEmpty()) {
            out.Value = 0.0;
        } else {
            bool ok = false;
            // The C locale always takes '.' as the decimal point, whatever this computer's locale
            // is.
            const double d = isNumber(v) ? QLocale::c().toDouble(v, &ok) : 0;
            if (!ok)
                return false;
            out.Value = d;
        }
        return true;
    case fkDateTime: {
        QDateTime dt;
        if (!readDateValue(v, dt))
            return false;
        // A NULL date (empty, the zero string or the zero date-time) binds as a null QVariant,
        // never as a date.
        out.Value = dt.isValid() ? QVariant(dt) : QVariant();
        return true;
    }
    case fkString:
    case fkOther:
        // A NUL or a character the database's code page lacks would fail the whole plan in
        // the engine, download after download: only its table is refused.
        if (!Win1251::fitsColumn(v))
            return false;
        out.Value = v;
        return true;
    case fkBlob:
        if (v == kNull || v.isEmpty()) {
            out.Value = QVariant();
            return true;
        }
        // The bound value holds only the position in the scratch file; the bytes are read later.
        return readBlobReference(v, out.BlobOffset, out.BlobLength);
    case fkMissing:
        break;
    }
    return false;
}

} // namespace

// Allows a letter followed by at most 62 letters, digits, '_' or '$'. This is the only form of
// table or column name ever put into SQL text.
bool IsPlainIdentifier(const QString& name) {
    static const QRegularExpression re(u"^[A-Za-z][A-Za-z0-9_$]{0,62}$"_s);
    return re.match(name).hasMatch();
}

// Fields -------------------------------------------------------------------------------

void TWebResponseFieldList::ParseNames(const QString& text) {
    // Every name starts as fkInteger and unresolved until ResolveKinds has matched it against real
    // columns.
    m_fields.clear();
    m_resolved = false;
    for (const QString& name : cutValues(text))
        m_fields.push_back(TWebResponseField{name, fkInteger, QString(), false});
}

TWebColumnKinds::TWebColumnKinds(fb::Transaction* transaction) : m_transaction(transaction) {}

TWebColumnKinds::~TWebColumnKinds() = default;

// Returns the column descriptions of a table, cached under the upper-cased name so each table is
// prepared once per transaction. The pointer points into the cache.
const std::vector<fb::FieldInfo>* TWebColumnKinds::Columns(const QString& tableName) {
    // The name comes from the answer: only a plain identifier is ever put into the query.
    if (!m_transaction || !IsPlainIdentifier(tableName))
        return nullptr;
    // Cache keys are upper case, so a name that differs only in case finds the cached entry.
    const QString key = tableName.toUpper();
    for (const auto& [name, columns] : m_tables)
        if (name == key)
            return &columns;
    try {
        // The statement is only prepared, never run; preparing is enough to learn the columns, and
        // ROWS 1 TO 1 limits it anyway.
        fb::Query q(*m_transaction, u"SELECT * FROM "_s + tableName + u" ROWS 1 TO 1"_s);
        q.prepare();
        // Counts only successful lookups; a failed one is not cached and is tried again on the
        // next call.
        ++m_reads;
        std::vector<fb::FieldInfo> columns;
        columns.reserve(size_t(q.fieldCount()));
        for (int i = 0; i < q.fieldCount(); ++i)
            columns.push_back(q.fieldInfo(i));
        m_tables.emplace_back(key, std::move(columns));
        return &m_tables.back().second;
    } catch (const std::exception&) {
        // A table this database lacks: nothing of it is applied.
        return nullptr;
    }
}

// Marks each field that has no matching column, or has an unsafe name, as fkMissing. Such a field
// is then left out of every statement instead of refusing the whole table.
void TWebResponseFieldList::ResolveKinds(const QString& tableName, TWebColumnKinds* kinds) {
    m_resolved = false;
    const std::vector<fb::FieldInfo>* columns = kinds ? kinds->Columns(tableName) : nullptr;
    if (!columns)
        return;
    for (TWebResponseField& f : m_fields) {
        const QString up = f.Name.toUpper();
        const auto column = std::find_if(columns->begin(), columns->end(),
                                         [&](const fb::FieldInfo& c) { return c.name.toUpper() == up; });
        if (column == columns->end() || !IsPlainIdentifier(f.Name)) {
            f.Kind = fkMissing;
            continue;
        }
        f.Kind = kindOf(*column);
        f.Column = column->name;
        f.Decimal = column->kind == fb::FieldKind::Numeric && column->scale < 0;
    }
    // Stays false when there is no kinds object or the table cannot be read, so applicable()
    // refuses the table.
    m_resolved = true;
}

bool TWebResponseFieldList::HasBlobs() const {
    return std::any_of(m_fields.begin(), m_fields.end(), [](const TWebResponseField& f) { return f.Kind == fkBlob; });
}

int TWebResponseFieldList::IndexOf(const QString& name) const {
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].Name == name)
            return int(i);
    return -1;
}

const TWebResponseField* TWebResponseFieldList::FindField(const QString& name) const {
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &m_fields[size_t(i)];
}

// Returns the listed names that are absent from the answer header. A field marked fkMissing still
// counts as present here.
QString TWebResponseFieldList::MissingFields(const QString& names) const {
    QStringList out;
    for (const QString& n : nameList(names))
        if (IndexOf(n) < 0)
            out << n;
    return out.join(u", "_s);
}

// Keeps the order of the names list, skips absent and fkMissing fields, and fills indexes in the
// same order as the returned names.
QString TWebResponseFieldList::SelectFields(const QString& names, std::vector<int>& indexes) const {
    indexes.clear();
    QStringList out;
    for (const QString& n : nameList(names)) {
        const int i = IndexOf(n);
        if (i >= 0 && m_fields[size_t(i)].Kind != fkMissing) {
            out << n;
            indexes.push_back(i);
        }
    }
    return out.join(u", "_s);
}

QString TWebResponseFieldList::GetFieldNames() const {
    QStringList out;
    for (const TWebResponseField& f : m_fields)
        if (f.Kind != fkMissing)
            out << f.Name;
    return out.join(u", "_s);
}

// Rows ---------------------------------------------------------------------------------

TWebResponseRow::TWebResponseRow(const TWebResponseFieldList& fields, QFile* blobStream, const QString& text)
    : m_fields(&fields) {
    QStringList values = cutValues(text);
    // More values than header fields is an error; fewer are padded below.
    if (values.size() > fields.Count())
        throw EInvalidArgument(u"List index out of bounds (%1)"_s.arg(fields.Count()));
    // Fast path: with no BLOB fields and an exact count, the split list is taken as it is.
    if (!fields.HasBlobs() && values.size() == fields.Count()) {
        m_values = std::move(values);
        return;
    }
    m_values.reserve(fields.Count());
    for (const QString& v : values)
        append(blobStream, v);
    // Pads short rows with empty text, which becomes NULL in a BLOB field and empty in any other.
    while (m_values.size() < fields.Count())
        append(blobStream, QString());
}

void TWebResponseRow::append(QFile* blobStream, const QString& value) {
    // Values are appended in header order, so the next value's field is the one at the current
    // count.
    const TWebResponseField& field = m_fields->GetField(int(m_values.size()));
    if (field.Kind != fkBlob) {
        m_values << value;
    } else if (value.isEmpty() || !blobStream) {
        m_values << kNull;
    } else {
        // Each BLOB is appended at the end of the scratch file. For example, after 40 bytes a
        // 16-byte BLOB is stored as offset 40 (hex 28) and length 16.
        const qint64 offset = blobStream->size();
        blobStream->seek(offset);
        const qint64 length = Base64ToStream(value.toLatin1(), *blobStream);
        m_values << blobReference(offset, length);
    }
}

QString TWebResponseRow::GetValueByName(const QString& name) const {
    const int i = m_fields->IndexOf(name);
    return i < 0 ? QString() : m_values.at(i);
}

void TWebResponseRow::SetValueByName(const QString& name, const QString& text) {
    const int i = m_fields->IndexOf(name);
    if (i >= 0)
        m_values[i] = text;
}

// Builds a literal for inline SQL text. Numbers go in unquoted, with empty text as 0. A NULL date
// becomes NULL. Any other date is quoted as it came. Strings have their quotes doubled, so it's
// becomes 'it''s'. An empty result becomes a single space.
QString TWebResponseRow::GetSQLValue(int index, TWebResponseFieldKind kind) const {
    const QString v = m_values.at(index);
    QString out;
    switch (kind) {
    case fkInteger:
    case fkFloat:
        out = v.isEmpty() ? u"0"_s : v;
        break;
    case fkDateTime: {
        QDateTime dt;
        out = readDateValue(v, dt) && !dt.isValid() ? kNull : u'\'' + v + u'\'';
        break;
    }
    case fkBlob:
        out = v;
        break;
    case fkString:
    case fkOther:
    case fkMissing:
        out = u'\'' + QString(v).replace(u"'"_s, u"''"_s) + u'\'';
        break;
    }
    return out.isEmpty() ? u" "_s : out;
}

QString TWebResponseRow::GetSQLValueByName(const QString& name) const {
    const int i = m_fields->IndexOf(name);
    return i < 0 ? QString() : GetSQLValue(i, m_fields->GetField(i).Kind);
}

QString TWebResponseRow::GetValueList(const std::vector<int>& indexes) const {
    QStringList out;
    for (int i : indexes)
        out << GetSQLValue(i, m_fields->GetField(i).Kind);
    return out.join(u", "_s);
}

QString TWebResponseRow::GetAssignList(const std::vector<int>& indexes, const QString& separator) const {
    QStringList out;
    for (int i : indexes)
        out << m_fields->GetField(i).Name + u'=' + GetSQLValue(i, m_fields->GetField(i).Kind);
    return out.join(separator);
}

namespace {
QString namesOf(const TWebResponseFieldList& fields, const std::vector<int>& indexes) {
    QStringList out;
    for (int i : indexes)
        out << fields.GetField(i).Name;
    return out.join(u", "_s);
}
} // namespace

// Builds the literal form of a step for one row; the column names come from the answer, not from
// the resolved Column.
QString TWebResponseRow::GetUpdateOrInsert(const QString& table, const std::vector<int>& fields,
                                           const QString& keys) const {
    return u"UPDATE OR INSERT INTO "_s + table + u" ("_s + namesOf(*m_fields, fields) + u") VALUES ("_s +
           GetValueList(fields) + u") MATCHING ("_s + keys + u");"_s;
}

QString TWebResponseRow::GetUpdate(const QString& table, const std::vector<int>& setFields,
                                   const std::vector<int>& whereFields, const QString& condition) const {
    // The extra condition is wrapped in parentheses so any OR inside it cannot escape the AND with
    // the key fields.
    QString where = GetAssignList(whereFields, u" AND "_s);
    if (!condition.isEmpty())
        where = where.isEmpty() ? u'(' + condition + u')' : where + u" AND ("_s + condition + u')';
    QString s = u"UPDATE  "_s + table + u" SET "_s + GetAssignList(setFields, u", "_s);
    if (!where.isEmpty())
        s += u" WHERE "_s + where;
    return s + u';';
}

QString TWebResponseRow::GetInsert(const QString& table, const std::vector<int>& fields) const {
    return u"INSERT INTO "_s + table + u" ("_s + namesOf(*m_fields, fields) + u") VALUES ("_s +
           GetValueList(fields) + u");"_s;
}

// Index --------------------------------------------------------------------------------

void TWebResponseRowIndexer::Sort() {
    // The sort is stable, so among equal keys the row added first comes first, and Find returns
    // it.
    std::stable_sort(m_items.begin(), m_items.end(), [](const auto& a, const auto& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
}

// Binary search needs Sort to have run after the last Add. The comparison is case-insensitive,
// matching the sort order.
TWebResponseRow* TWebResponseRowIndexer::Find(const QString& key) const {
    auto it = std::lower_bound(m_items.begin(), m_items.end(), key, [](const auto& item, const QString& k) {
        return item.first.compare(k, Qt::CaseInsensitive) < 0;
    });
    return it != m_items.end() && it->first.compare(key, Qt::CaseInsensitive) == 0 ? it->second : nullptr;
}

// Apply steps --------------------------------------------------------------------------

QString TWebApplyStep::LiteralText(size_t row) const {
    // Program steps, and steps without a table, carry their statement text in Sql; the others are
    // rebuilt for the given row with its values inlined.
    if (StatementKind == Kind::Program || !Table)
        return Sql;
    const TWebResponseRow& r = Table->GetRow(Rows.at(row));
    switch (StatementKind) {
    case Kind::UpdateOrInsert:
        return r.GetUpdateOrInsert(Table->Name, Fields, Keys);
    case Kind::Update:
        return r.GetUpdate(Table->Name, Fields, WhereFields, Condition);
    case Kind::Insert:
        return r.GetInsert(Table->Name, Fields);
    case Kind::Program:
        break;
    }
    return Sql;
}

void TWebApplyPlan::AddProgramStatement(const QString& sql) {
    TWebApplyStep step;
    step.StatementKind = TWebApplyStep::Kind::Program;
    step.Sql = sql;
    Steps.push_back(std::move(step));
}

// Ids are attached after the step has been pushed, so Steps.back() is that step.
void TWebApplyPlan::AddProgramStatement(const QString& sql, std::vector<qint64> ids) {
    AddProgramStatement(sql);
    Steps.back().Ids = std::move(ids);
}

// Tables -------------------------------------------------------------------------------

TWebResponseTable::TWebResponseTable(const QString& text, QFile* blobStream, TWebColumnKinds* kinds) {
    if (text.isEmpty())
        return;
    // Part 0 is the header "Name=Command[:Status]", part 1 the field names, and every further part
    // one row.
    const QStringList parts = text.split(QChar(WebProtocol::RowSeparator));
    const QString& header = parts.at(0);
    const qsizetype eq = header.indexOf(u'=');
    if (eq >= 0) {
        Name = header.left(eq);
        Command = header.mid(eq + 1);
        const qsizetype colon = Command.indexOf(u':');
        if (colon >= 0) {
            Status = Command.mid(colon + 1);
            Command = Command.left(colon);
        }
    }
    if (parts.size() > 1) {
        m_fields.ParseNames(parts.at(1));
        // Resolution uses the header's table name, so a table with no field line stays unresolved.
        m_fields.ResolveKinds(Name, kinds);
    }
    for (qsizetype i = 2; i < parts.size(); ++i) {
        m_rows.push_back(std::make_unique<TWebResponseRow>(m_fields, blobStream, parts.at(i)));
        // The index is filled only when KeyField is "ID" at this point; otherwise FindRow scans
        // the rows.
        if (KeyField == u"ID"_s)
            m_index.Add(m_rows.back()->GetValueByName(u"ID"_s), m_rows.back().get());
    }
    m_index.Sort();
}

TWebResponseRow* TWebResponseTable::FindRow(qint64 id) const {
    // Matches by exact text, so a stored "007" is not found for id 7.
    const QString key = QString::number(id);
    if (KeyField == u"ID"_s)
        return m_fields.IndexOf(KeyField) < 0 ? nullptr : m_index.Find(key);
    const int field = m_fields.IndexOf(KeyField);
    if (field < 0)
        return nullptr;
    for (const auto& row : m_rows)
        if (row->GetValue(field) == key)
            return row.get();
    return nullptr;
}

void TWebResponseTable::RemoveRow(int index) {
    m_rows.erase(m_rows.begin() + index);
    // Erasing a row leaves its pointer in the index, so the index is rebuilt from the remaining
    // rows.
    m_index.Clear();
    if (KeyField != u"ID"_s)
        return;
    for (const auto& row : m_rows)
        m_index.Add(row->GetValueByName(u"ID"_s), row.get());
    m_index.Sort();
}

QString TWebResponseTable::GetKeyList() const {
    QStringList out;
    for (const auto& row : m_rows)
        out << row->GetValueByName(KeyField);
    return out.join(u',');
}

// Refuses a table whose name is not a plain identifier or whose fields were not resolved. It sets
// m_badValue so RefusalText gives the value message with "Table=".
bool TWebResponseTable::applicable() {
    m_badValue = false;
    if (IsPlainIdentifier(Name) && m_fields.Resolved())
        return true;
    MissingFields = u"Table="_s + Name;
    m_badValue = true;
    return false;
}

bool TWebResponseTable::bindRows(TWebApplyStep& step) {
    // Field values come first and WHERE values after them, matching the parameter numbers: :P0 up
    // to :P(n-1) for Fields, then from :Pn on for WhereFields.
    std::vector<int> all = step.Fields;
    all.insert(all.end(), step.WhereFields.begin(), step.WhereFields.end());
    step.Rows.reserve(m_rows.size());
    step.Values.reserve(m_rows.size());
    for (size_t r = 0; r < m_rows.size(); ++r) {
        std::vector<TWebBoundValue> values(all.size());
        for (size_t k = 0; k < all.size(); ++k) {
            const TWebResponseField& f = m_fields.GetField(all[k]);
            const QString v = m_rows[r]->GetValue(all[k]);
            // The first value that does not read stops the table; the caller then adds no step for
            // it.
            if (!bindValue(f, v, values[k])) {
                m_badValue = true;
                MissingFields = u"Field="_s + f.Name + u"\r\nID="_s + m_rows[r]->GetValueByName(KeyField);
                return false;
            }
        }
        step.Rows.push_back(int(r));
        step.Values.push_back(std::move(values));
    }
    return true;
}

namespace {
QString columnList(const TWebResponseFieldList& fields, const std::vector<int>& indexes) {
    QStringList out;
    for (int i : indexes)
        out << fields.GetField(i).Column;
    return out.join(u", "_s);
}

QString paramList(size_t from, size_t count) {
    QStringList out;
    for (size_t i = 0; i < count; ++i)
        out << u":P"_s + QString::number(from + i);
    return out.join(u", "_s);
}

// Numbers parameters from from. With set fields A and B and a WHERE field ID, GetUpdateScript
// gives "A=:P0, B=:P1" and "ID=:P2".
QString assignParams(const TWebResponseFieldList& fields, const std::vector<int>& indexes, size_t from,
                     const QString& separator) {
    QStringList out;
    for (size_t i = 0; i < indexes.size(); ++i)
        out << fields.GetField(indexes[i]).Column + u"=:P"_s + QString::number(from + i);
    return out.join(separator);
}

bool plainNames(const QString& names) {
    const QStringList list = nameList(names);
    return std::all_of(list.begin(), list.end(), IsPlainIdentifier);
}
} // namespace

// Every key name must be in the header and be a plain identifier. With no selectable fields the
// call succeeds and adds nothing.
bool TWebResponseTable::GetUpdateOrInsertScript(const QString& fieldNames, const QString& keyNames,
                                                TWebApplyPlan& plan) {
    m_badValue = false;
    MissingFields = m_fields.MissingFields(keyNames);
    if (!MissingFields.isEmpty())
        return false;
    if (!applicable() || !plainNames(keyNames))
        return false;
    TWebApplyStep step;
    step.StatementKind = TWebApplyStep::Kind::UpdateOrInsert;
    step.Table = this;
    step.Keys = keyNames;
    m_fields.SelectFields(fieldNames, step.Fields);
    if (step.Fields.empty())
        return true;
    // MATCHING names the keys as the answer spells them, after trimming; the column list uses the
    // database's spelling.
    step.Sql = u"UPDATE OR INSERT INTO "_s + Name + u" ("_s + columnList(m_fields, step.Fields) + u") VALUES ("_s +
               paramList(0, step.Fields.size()) + u") MATCHING ("_s + nameList(keyNames).join(u", "_s) + u')';
    if (!bindRows(step))
        return false;
    // A table with no rows adds no step.
    if (!step.Rows.empty())
        plan.Steps.push_back(std::move(step));
    return true;
}

bool TWebResponseTable::GetUpdateScript(const QString& setNames, const QString& whereNames, TWebApplyPlan& plan,
                                        const QString& condition) {
    m_badValue = false;
    // Only the WHERE names must be present; a missing SET name is simply left out by SelectFields.
    MissingFields = m_fields.MissingFields(whereNames);
    if (!MissingFields.isEmpty())
        return false;
    if (!applicable())
        return false;
    TWebApplyStep step;
    step.StatementKind = TWebApplyStep::Kind::Update;
    step.Table = this;
    step.Condition = condition;
    m_fields.SelectFields(setNames, step.Fields);
    m_fields.SelectFields(whereNames, step.WhereFields);
    if (step.Fields.empty())
        return true;
    // WHERE parameters are numbered after the SET parameters, in the same order that bindRows
    // binds them.
    QString where = assignParams(m_fields, step.WhereFields, step.Fields.size(), u" AND "_s);
    if (!condition.isEmpty())
        where = where.isEmpty() ? u'(' + condition + u')' : where + u" AND ("_s + condition + u')';
    step.Sql = u"UPDATE "_s + Name + u" SET "_s + assignParams(m_fields, step.Fields, 0, u", "_s);
    if (!where.isEmpty())
        step.Sql += u" WHERE "_s + where;
    if (!bindRows(step))
        return false;
    if (!step.Rows.empty())
        plan.Steps.push_back(std::move(step));
    return true;
}

bool TWebResponseTable::GetInsertScript(const QString& fieldNames, TWebApplyPlan& plan) {
    if (!applicable())
        return false;
    TWebApplyStep step;
    step.StatementKind = TWebApplyStep::Kind::Insert;
    step.Table = this;
    m_fields.SelectFields(fieldNames, step.Fields);
    if (step.Fields.empty())
        return true;
    step.Sql = u"INSERT INTO "_s + Name + u" ("_s + columnList(m_fields, step.Fields) + u") VALUES ("_s +
               paramList(0, step.Fields.size()) + u')';
    if (!bindRows(step))
        return false;
    if (!step.Rows.empty())
        plan.Steps.push_back(std::move(step));
    return true;
}

// Gives a value-error message with the table and the details in MissingFields, or else a
// key-fields-not-found message listing the missing names.
QString TWebResponseTable::RefusalText() const {
    if (m_badValue)
        return u"Ошибка при генерации скрипта, значение в ответе сервера не подходит к полю!\r\nTable="_s + Name +
               u"\r\n"_s + MissingFields;
    return u"Ошибка при генерации скрипта, в ответе сервера не найдены ключевые поля!\r\nTable="_s + Name +
           u"\r\nFields="_s + MissingFields;
}

// Response -----------------------------------------------------------------------------

TWebResponse::TWebResponse(const QString& blobFileName, fb::Transaction* transaction)
    : m_blobFileName(blobFileName), m_kinds(transaction) {}

// The tables are dropped and the stream closed before the scratch file is deleted.
TWebResponse::~TWebResponse() {
    m_tables.clear();
    m_blobStream.reset();
    if (!m_blobFileName.isEmpty() && QFile::exists(m_blobFileName))
        QFile::remove(m_blobFileName);
}

void TWebResponse::OpenBlobFile() {
    m_blobStream.reset();
    // Truncating makes each parse start with an empty file, so BLOB offsets count from 0.
    m_blobStream = std::make_unique<QFile>(m_blobFileName);
    if (!m_blobStream->open(QIODevice::ReadWrite | QIODevice::Truncate))
        throw Exception(u"Cannot create file "_s + m_blobFileName + u": "_s + m_blobStream->errorString());
}

void TWebResponse::CloseBlobFile() {
    if (!m_blobStream)
        return;
    // The last bytes may still sit in the file's buffer: a failure to flush them is a cut file too.
    const bool flushed = !m_blobStream->isOpen() || m_blobStream->flush();
    // The error text is taken before the reset, because the QFile it belongs to is destroyed
    // there.
    const QString error = m_blobStream->errorString();
    m_blobStream.reset();
    if (!flushed)
        throw EBlobFileError(u"Cannot write file "_s + m_blobFileName + u": "_s + error);
}

// Opens the file again by name, so it relies on CloseBlobFile having flushed everything. A short
// read throws instead of returning part of a BLOB.
QByteArray TWebResponse::ReadBlob(qint64 offset, qint64 length) const {
    QFile f(m_blobFileName);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        throw Exception(u"Cannot read file "_s + m_blobFileName);
    QByteArray bytes = f.read(length);
    if (bytes.size() != length)
        throw Exception(u"The BLOB file ends early: "_s + m_blobFileName);
    return bytes;
}

void TWebResponse::Parse(const QString& payload) {
    m_tables.clear();
    // Opened before the tables are built, because building a row may write BLOB bytes.
    OpenBlobFile();
    try {
        QStringList parts = payload.split(QChar(WebProtocol::TableSeparator));
        // A leading separator would give an empty first table, so that part is dropped.
        if (payload.startsWith(QChar(WebProtocol::TableSeparator)))
            parts.removeFirst();
        // An empty payload holds no table: a bare acknowledgement.
        if (payload.isEmpty())
            parts.clear();
        for (const QString& part : parts)
            m_tables.push_back(std::make_unique<TWebResponseTable>(part, m_blobStream.get(), &m_kinds));
    } catch (...) {
        m_blobStream.reset();
        m_tables.clear();
        throw;
    }
    try {
        // Closing is a separate step so that a failed flush also clears the tables: their BLOB
        // references would point at bytes that were never written.
        CloseBlobFile();
    } catch (...) {
        m_tables.clear();
        throw;
    }
}

// Returns the first table with that name. A command of "*" matches any command.
int TWebResponse::IndexOfTable(const QString& name, const QString& command) const {
    for (size_t i = 0; i < m_tables.size(); ++i)
        if (m_tables[i]->Name == name && (command == u"*"_s || m_tables[i]->Command == command))
            return int(i);
    return -1;
}

TWebResponseTable* TWebResponse::FindTable(const QString& name, const QString& command) const {
    const int i = IndexOfTable(name, command);
    return i < 0 ? nullptr : m_tables[size_t(i)].get();
}
