/*
 * Provides the shared machinery of import entities: cell clean-up and number conversions, a field
 * table looked up by key with per-field length or value limits, and the TImportEntity base. Init
 * must run first; it clears the previous state, lets the subclass add its fields through
 * CreateFields, and only then hands the field kinds to the item store. Each ParseRow sets the
 * current row and adds a fresh current item; Value, SetText, AddError and the readers all work on
 * that item. Readers skip empty cells and report unreadable values as warnings on the item rather
 * than exceptions. Reference lookups are cached in m_referenceIds until the next Init.
 */
#include "exchange/import/ImportEntity.h"

#include "core/base/FormatSettings.h"
#include "core/base/TextUtils.h"
#include "core/data/References.h"
#include "framework/itemlist/ItemValues.h"
#include "platform/Exceptions.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

QString keepChars(const QString& text, bool (*keep)(QChar)) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (keep(c))
            out += c;
    return out;
}

} // namespace

// --- preparation steps and conversions ---------------------------------------------------

QString KeepDigits(const QString& text) {
    // Dashes are kept with the digits, so "т. 8-900" yields "8-900".
    return keepChars(text, [](QChar c) { return c == u'-' || isDigit(c); });
}

QString KeepNumberChars(const QString& text) {
    // A "," or "." counts as a decimal mark only between two digits: the dots of unit
    // abbreviations ("руб.", "кв.м.") are dropped like any other letter.
    QString out;
    out.reserve(text.size());
    // For example, "12.5 кв.м." gives "12.5". The first dot sits between 2 and 5, while the later
    // dots follow letters and are dropped. A "-" is kept wherever it stands.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'-' || isDigit(c))
            out += c;
        else if ((c == u',' || c == u'.') && i > 0 && i + 1 < text.size() && isDigit(text[i - 1]) &&
                 isDigit(text[i + 1]))
            out += c;
    }
    return out;
}

bool ImportTextToFloat(const QString& text, double& value) {
    const TFormatSettings& fs = SystemFormatSettings();
    qsizetype mark = -1;
    // A second "," or "." rejects the text, so "1.234,5" fails instead of being read as a wrong
    // number.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u',' || text[i] == u'.') {
            if (mark >= 0)
                return false;
            mark = i;
        }
    // Most cells have no mark, or the one the reading expects: their text is read as it is.
    QString t = text;
    // The single mark is swapped for the system decimal separator, so "12,5" and "12.5" read alike
    // under any locale.
    if (mark >= 0 && t[mark] != fs.decimalSeparator)
        t[mark] = fs.decimalSeparator;
    double v = 0;
    // Infinite or NaN results are rejected, and value is left untouched on any failure.
    if (!TryTextToFloat(t, v, fs) || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

QString NormalizeImportPhone(const QString& phone) {
    QString p = phone;
    p.remove(u'-');
    if (p.startsWith(u'8') || (p.startsWith(u'7') && p.size() == 11))
        p.remove(0, 1);
    return p;
}

// --- TImportFields -----------------------------------------------------------------------

void TImportFields::AddFields(std::span<const TImportFieldDef> defs) {
    // A duplicate key throws before anything is added for it. One limit is pushed per field, in
    // the order the fields are added, for Limit to read by index.
    for (const TImportFieldDef& d : defs) {
        const QString key = QString::fromLatin1(d.key);
        if (m_keys.contains(key))
            throw EListError(QStringLiteral("Field '%1' is listed twice").arg(key));
        const QString name = key.startsWith(u'#') ? QString() : key;
        const QString caption = d.caption ? QString::fromUtf16(d.caption) : QString();
        const int index =
            Add(name, caption, d.dataKind, 0, 0, d.visible ? ekColumn : 0, d.alignment, d.width);
        m_keys.insert(key, index);
        m_limits.push_back(d.limit);
    }
}

int TImportFields::FieldIndex(const QString& key) const {
    const int index = IndexOf(key);
    if (index < 0)
        throw EListError(QStringLiteral("Field '%1' not found").arg(key));
    return index;
}

int TImportFields::FieldIndex(const char* key) const {
    // Results for literal keys are cached in m_literalKeys, so later lookups of the same key skip
    // the string conversion and the search.
    if (const auto known = m_literalKeys.constFind(key); known != m_literalKeys.cend())
        return *known;
    const int index = FieldIndex(QString::fromLatin1(key));
    m_literalKeys.insert(key, index);
    return index;
}

// --- TImportEntity -----------------------------------------------------------------------

TImportEntity::TImportEntity(const TImportColumnsEstate& columns, const TImportRunParams& run)
    : m_columns(columns), m_run(run) {}

TImportEntity::~TImportEntity() = default;

void TImportEntity::Init() {
    m_fields.Clear();
    m_items.Clear();
    m_current = nullptr;
    m_referenceIds.clear();
    // Fields must exist before the store takes their kinds, so this order is needed.
    CreateFields();
    m_store.SetKinds(m_fields);
}

void TImportEntity::ParseRow(const TCSVRow& row) {
    m_row = &row;
    // Every row gets a new item sharing m_store, and it becomes the target of all later reads and
    // writes until the next row.
    m_current = m_items.GetItem(m_items.Add(std::make_unique<TImportItem>(m_store)));
}

TekItemValueInt* TImportEntity::ValueOf(const TekItemInt& item, const QString& key) const {
    return item.GetValue(m_fields.FieldIndex(key));
}

TekItemValueInt* TImportEntity::Value(const char* key) const {
    if (!m_current)
        throw EInvalidOperation(QStringLiteral("No current import item"));
    return m_current->GetValue(m_fields.FieldIndex(key));
}

void TImportEntity::SetText(const char* key, const QString& text) const {
    const int index = m_fields.FieldIndex(key);
    const double limit = m_fields.Limit(index);
    // A positive limit cuts the text to that many characters. A limit of 0 or less keeps the text
    // whole.
    m_current->GetValue(index)->SetAsString(limit > 0 ? text.left(qsizetype(limit)) : text);
}

int TImportEntity::GetState(const TekItemInt& item) const {
    return int(item.GetValue(m_fields.FieldIndex(ImportKey::State))->GetAsInt64());
}

QString TImportEntity::GetErrorText(const TekItemInt& item) const {
    return item.GetValue(m_fields.FieldIndex(ImportKey::ErrorText))->GetAsString();
}

void TImportEntity::AddError(int level, const QString& text) {
    TekItemValueInt* state = Value(ImportKey::State);
    // The state only rises: a warning after an error leaves the error level. The texts pile up,
    // separated by CR LF.
    if (state->GetAsInt64() < level)
        state->SetAsInt64(level);
    TekItemValueInt* errors = Value(ImportKey::ErrorText);
    QString all = errors->GetAsString();
    AppendDelimited(all, text, QStringLiteral("\r\n"));
    errors->SetAsString(all);
}

bool TImportEntity::IsDescriptionRow(const TCSVRow& row) const {
    const int count = qMin(m_columns.Count(), TCSVRow::Size);
    // Cell i+1 is compared with the description of column i, since cells are numbered from 1. A
    // single match is enough to mark the row as the template's description line.
    for (int i = 0; i < count; ++i)
        if (row.At(i + 1) == m_columns.GetColumn(i)->Description)
            return true;
    return false;
}

QString TImportEntity::GetCell(const TImportColumn* column) const {
    // An absent column (Index -1) or no current row gives an empty cell, which every reader treats
    // as "nothing to read".
    return HasColumn(column) && m_row ? TrimBlanks(m_row->At(column->Index)) : QString();
}

QString TImportEntity::ColumnName(TImportRole role) const {
    const TImportColumn* column = Column(role);
    return column ? column->Name : QString();
}

// --- readers -------------------------------------------------------------------------------

void TImportEntity::ReadDate(TImportRole role, const char* key, TPrepareStep prepare) {
    const TImportColumn* column = Column(role);
    const QString cell = GetCell(column);
    if (cell.isEmpty())
        return;
    try {
        // The optional prepare step runs on the cell before conversion. A failed conversion
        // becomes a warning, and the field keeps its previous value.
        Value(key)->SetAsDateTime(TextToDays(prepare ? prepare(cell) : cell));
    } catch (const EConvertError&) {
        AddError(kImportWarning,
                 column->Name + QStringLiteral(" - не удалось выделить дату из строки '") + cell + u'\'');
    }
}

bool TImportEntity::CellToFloat(const TImportColumn* column, const QString& text, double limit,
                                double& value) {
    double v = 0;
    // A limit of 0 or less means no bound. With a limit of 100, both 150 and -150 are rejected.
    // The warning quotes the raw cell, not the prepared text.
    if (ImportTextToFloat(text, v) && (limit <= 0 || std::fabs(v) <= limit)) {
        value = v;
        return true;
    }
    AddError(kImportWarning, column->Name + QStringLiteral(" - не удалось выделить число из строки '") +
                                 GetCell(column) + u'\'');
    return false;
}

bool TImportEntity::CellToInt64(const TImportColumn* column, const QString& text, double limit,
                                qint64& value) {
    bool ok = false;
    // Only whole numbers pass, so "12.5" fails here and is reported.
    const qint64 v = TrimBlanks(text).toLongLong(&ok);
    if (ok && (limit <= 0 || std::fabs(double(v)) <= limit)) {
        value = v;
        return true;
    }
    AddError(kImportWarning, column->Name + QStringLiteral(" - не удалось выделить число из строки '") +
                                 GetCell(column) + u'\'');
    return false;
}

void TImportEntity::ReadFloat(TImportRole role, const char* key, TPrepareStep prepare) {
    const TImportColumn* column = Column(role);
    const QString cell = GetCell(column);
    if (cell.isEmpty())
        return;
    const int index = m_fields.FieldIndex(key);
    double value = 0;
    if (CellToFloat(column, prepare ? prepare(cell) : cell, m_fields.Limit(index), value))
        m_current->GetValue(index)->SetAsFloat(value);
}

void TImportEntity::ReadInt64(TImportRole role, const char* key, TPrepareStep prepare) {
    const TImportColumn* column = Column(role);
    const QString cell = GetCell(column);
    if (cell.isEmpty())
        return;
    const int index = m_fields.FieldIndex(key);
    qint64 value = 0;
    if (CellToInt64(column, prepare ? prepare(cell) : cell, m_fields.Limit(index), value))
        m_current->GetValue(index)->SetAsInt64(value);
}

void TImportEntity::ReadFlag(TImportRole role, const char* flagKey, const QString& expected,
                             const char* displayKey) {
    const TImportColumn* column = Column(role);
    const QString cell = GetCell(column);
    if (cell.isEmpty())
        return;
    // Only the expected word, in any letter case, sets the flag. Any other non-empty text is a
    // warning, and the flag is never cleared here.
    if (cell.compare(expected, Qt::CaseInsensitive) == 0) {
        Value(flagKey)->SetAsBoolean(true);
        if (displayKey)
            SetText(displayKey, expected);
    } else {
        AddError(kImportWarning,
                 column->Name + QStringLiteral(" - не распознано значение: '") + cell + u'\'');
    }
}

qint64 TImportEntity::ReadReference(TImportRole role, const char* idKey, const QString& keyText,
                                    int keyAttribute, TPrepareStep prepare, bool reportMissing,
                                    int nameAttribute, int kind, int city, const char* displayKey) {
    const TImportColumn* column = Column(role);
    const QString cell = GetCell(column);
    if (cell.isEmpty())
        return 0;
    const TReferenceList& refs = References();
    // The cache key holds every lookup input, including the prepare step and the raw cell. A value
    // repeated across rows is therefore looked up once, and misses (0) are cached as well.
    const ReferenceLookup lookup{city, kind, keyAttribute, nameAttribute, prepare, keyText, cell};
    auto known = m_referenceIds.constFind(lookup);
    if (known == m_referenceIds.cend()) {
        const QString name = prepare ? prepare(cell) : cell;
        // With keyAttribute 0 the entry is matched by name alone. Otherwise it must match both
        // keyText and the name.
        qint64 found = keyAttribute != 0
                           ? refs.GetValueByKeys(city, kind, {quint8(keyAttribute), quint8(nameAttribute)},
                                                 {keyText, name}, rfID)
                           : refs.GetValueByKeys(city, kind, {quint8(nameAttribute)}, {name}, rfID);
        if (found == 0) {
            // Books of places also offer the general choices ("Другое", ...) of the location book.
            const TReference* general = refs.FindReference(0, kind);
            if (general && general->Level != 0)
                found = refs.GetValueByKeys(city, RefKind::Location, {quint8(nameAttribute)}, {name}, rfID);
        }
        // The location-book fallback result is cached under the same key as a direct hit.
        known = m_referenceIds.insert(lookup, found);
    }
    const qint64 id = *known;
    // The id field is written even when nothing was found, so 0 clears any earlier id.
    Value(idKey)->SetAsInt64(id);
    if (id != 0 && displayKey)
        SetText(displayKey, refs.GetValueText(city, kind, id, rfNAME));
    if (id == 0 && reportMissing)
        ReportMissingReference(column);
    return id;
}

void TImportEntity::ReadReferenceList(TImportRole role, const char* idsKey, const QString& keyText,
                                      int keyAttribute, TPrepareStep prepare, bool reportMissing,
                                      int nameAttribute, int kind, int city, const char* displayKey) {
    const TImportColumn* column = Column(role);
    const QString cell = GetCell(column);
    if (cell.isEmpty())
        return;
    std::array<QString, 30> parts;
    // Up to 30 parts separated by ";" are looked up one by one. Names not found are collected and
    // reported once, after the loop.
    const int count = SplitToArray(cell, QStringLiteral(";"), parts);
    const TReferenceList& refs = References();
    const TReference* book = refs.GetReference(city, kind);
    const bool children = book && book->HasChildren;
    QHash<qint64, QList<qint64>> childrenOf;
    if (children)
        for (int i = 0; i < book->Count(); ++i)
            childrenOf[book->GetItem(i)->PARENT_ID] << book->GetItem(i)->ID;

    QList<qint64> ids;
    QSet<qint64> listed;
    // The lambda drops duplicates while keeping the first-seen order of the ids.
    auto add = [&](qint64 id) {
        if (!listed.contains(id)) {
            listed.insert(id);
            ids << id;
        }
    };
    QString missing;
    for (int i = 0; i < count; ++i) {
        if (parts[size_t(i)].isEmpty())
            continue;
        const QString part = prepare ? prepare(parts[size_t(i)]) : parts[size_t(i)];
        const qint64 id = keyAttribute != 0
                              ? refs.GetValueByKeys(city, kind, {quint8(keyAttribute), quint8(nameAttribute)},
                                                    {keyText, part}, rfID)
                              : refs.GetValueByKeys(city, kind, {quint8(nameAttribute)}, {part}, rfID);
        if (id == 0) {
            AppendDelimited(missing, part, QStringLiteral(", "));
            continue;
        }
        add(id);
        for (const qint64 child : childrenOf.value(id))
            add(child);
    }
    // A top-level entry all of whose children are chosen counts as chosen itself.
    if (children)
        for (int i = 0; i < book->Count(); ++i) {
            const TReferenceItem* e = book->GetItem(i);
            // An entry whose PARENT_ID equals the kind is taken as top-level. For example, for
            // parent A with children B and C, the cell "B;C" yields ids B, C, A.
            if (e->PARENT_ID != kind || listed.contains(e->ID))
                continue;
            const QList<qint64> own = childrenOf.value(e->ID);
            if (!own.isEmpty() &&
                std::all_of(own.begin(), own.end(), [&](qint64 c) { return listed.contains(c); }))
                add(e->ID);
        }

    QStringList texts;
    for (const qint64 id : ids)
        texts << QString::number(id);
    // The ids are stored as one text joined by "|", for example "5|7|3", and cut to the field's
    // limit by SetText.
    const QString idList = texts.join(u'|');
    SetText(idsKey, idList);
    if (!idList.isEmpty() && displayKey)
        SetText(displayKey, refs.GetValuesText(city, kind, idList, rfNAME));
    if (reportMissing && !missing.isEmpty())
        ReportMissingReference(column, missing);
}

void TImportEntity::ReportMissingReference(const TImportColumn* column, const QString& values) {
    // Given the missing names, the plural message lists them. Otherwise the singular message
    // quotes the whole cell.
    if (!values.isEmpty())
        AddError(kImportWarning,
                 column->Name + QStringLiteral(" - значения '%1' отсутствуют в справочнике").arg(values));
    else
        AddError(kImportWarning,
                 column->Name +
                     QStringLiteral(" - значение '%1' отсутствует в справочнике").arg(GetCell(column)));
}

void TImportEntity::ReadRegDate() {
    ReadDate(TImportRole::RegDate, ImportKey::RegDate);
    TekItemValueInt* value = Value(ImportKey::RegDate);
    // A missing or unreadable date (0) falls back to the current day, so every item has a
    // registration date.
    if (value->GetAsDateTime() == 0)
        value->SetAsDateTime(CurrentDays());
}
