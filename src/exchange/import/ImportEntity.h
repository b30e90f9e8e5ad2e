#pragma once

#include "exchange/import/CSVReader.h"
#include "exchange/import/ImportColumns.h"
#include "exchange/import/ImportItems.h"

#include "framework/itemlist/ItemList.h"

#include <QHash>
#include <QString>

#include <span>
#include <vector>

// The largest magnitudes that the database columns of imported values hold.
constexpr double kImportSmallInt = 32767; // SMALLINT
constexpr double kImportMoney = 9e16;     // NUMERIC(18,2)

// One row of a field table: a field of the item list of an import entity.
struct TImportFieldDef {
    const char* key;         // the database name; "#..." names a field that has none
    const char16_t* caption; // nullptr: none
    quint8 dataKind;
    bool visible;
    qint32 width = 0;
    quint8 alignment = ekAlignByKind;
    // Texts: the column's length, to which every value is cut. Numbers: the largest
    // magnitude the column holds; a cell beyond it is no number. 0: no limit.
    double limit = 0;
};

// The fields of an import entity, addressed by key.
class TImportFields : public TekItemFieldList {
public:
    void AddFields(std::span<const TImportFieldDef> defs);
    // -1 when the list has no such field.
    int IndexOf(const QString& key) const { return m_keys.value(key, -1); }
    // EListError when the list has no such field.
    int FieldIndex(const QString& key) const;
    // The same for a key that is a string literal: its index is kept by the literal's address.
    int FieldIndex(const char* key) const;
    double Limit(int index) const { return m_limits.at(size_t(index)); }

private:
    QHash<QString, int> m_keys;
    mutable QHash<const char*, int> m_literalKeys;
    std::vector<double> m_limits;
};

// Keys of the fields every entity has.
namespace ImportKey {
inline const char* const Id = "ID";
inline const char* const State = "#ITEM_STATE";
inline const char* const ErrorText = "#ERROR_TEXT";
inline const char* const RegDate = "REG_DT";
} // namespace ImportKey

// What one import run is: the kind, the user and the mode.
struct TImportRunParams {
    DataClass dataClass = 0;
    int userId = 0;
    int filialId = 0;
    int agencyId = 0;
    // 0 adds, 1 replaces all, 2 replaces by external ids, 3 replaces by key.
    int mode = 0;
    QString key; // empty unless mode 3
};

// Item states: no remark, warnings (imported), an error (not imported).
constexpr int kImportNoRemark = 0;
constexpr int kImportWarning = 1;
constexpr int kImportError = 2;

// A preparation step: what of a cell's text is kept before it is read.
using TPrepareStep = QString (*)(const QString& text);
// "-" and the digits.
QString KeepDigits(const QString& text);
// "-", the digits and either decimal mark ("," or ".").
QString KeepNumberChars(const QString& text);
// A number written with "," or "." as the decimal mark (at most one of them), blanks
// around it allowed; false for any other text.
bool ImportTextToFloat(const QString& text, double& value);
// "-" removed, then a leading "8", or the "7" of an 11-character number: the phone as the
// database's phone index compares it.
QString NormalizeImportPhone(const QString& phone);

// The parsed rows of one kind: one item per data row, in file order, with its state and
// remarks; the readers turn the cells of the current row into values of the current item.
class TImportEntity {
public:
    TImportEntity(const TImportColumnsEstate& columns, const TImportRunParams& run);
    virtual ~TImportEntity();
    TImportEntity(const TImportEntity&) = delete;
    TImportEntity& operator=(const TImportEntity&) = delete;

    // Makes the fields and the empty item list.
    virtual void Init();
    // Appends an item for the row and makes it current; the kinds then read its cells.
    virtual void ParseRow(const TCSVRow& row);
    // Writes the item; false when it is not written.
    virtual bool Save(TekItemInt& item) = 0;

    const TImportFields& Fields() const { return m_fields; }
    TekItemList& Items() { return m_items; }
    const TekItemList& Items() const { return m_items; }
    const TImportColumnsEstate& Columns() const { return m_columns; }
    const TImportRunParams& Run() const { return m_run; }
    TekItemInt* CurrentItem() const { return m_current; }
    void SetCurrentItem(TekItemInt* item) { m_current = item; }

    // The value of a field of an item; EListError for a key the list lacks.
    TekItemValueInt* ValueOf(const TekItemInt& item, const QString& key) const;
    int GetState(const TekItemInt& item) const;
    QString GetErrorText(const TekItemInt& item) const;

    // Raises the current item's state to the level (never lowers it) and adds the text as
    // a line of its remarks.
    void AddError(int level, const QString& text);

    // Whether the row is the description line of the template: one of its fields equals
    // exactly the description of the column at the same position.
    bool IsDescriptionRow(const TCSVRow& row) const;

protected:
    virtual void CreateFields() = 0;

    TImportFields& MutableFields() { return m_fields; }
    // The value of a field of the current item.
    TekItemValueInt* Value(const char* key) const;
    // Texts are cut to their field's length.
    void SetText(const char* key, const QString& text) const;

    bool HasColumn(const TImportColumn* column) const { return column && column->Index != -1; }
    // The trimmed field at the column's position; empty when the file lacks the column.
    QString GetCell(const TImportColumn* column) const;
    QString GetCell(TImportRole role) const { return GetCell(m_columns.Column(role)); }
    const TImportColumn* Column(TImportRole role) const { return m_columns.Column(role); }
    QString ColumnName(TImportRole role) const;

    // Each reader does nothing when the file lacks the column or the cell is empty; a value
    // that cannot be read is a warning and leaves the field as it was.
    void ReadDate(TImportRole role, const char* key, TPrepareStep prepare = nullptr);
    void ReadFloat(TImportRole role, const char* key, TPrepareStep prepare = nullptr);
    void ReadInt64(TImportRole role, const char* key, TPrepareStep prepare = nullptr);
    // Sets the flag (and the expected text into the display) when the cell is the
    // expected text, letter case aside; never clears it.
    void ReadFlag(TImportRole role, const char* flagKey, const QString& expected, const char* displayKey);
    // The id of the book's entry named by the cell (with the key text in the key attribute
    // when one is given) into the id field, 0 when none; the entry's name into the display.
    // Returns the id.
    qint64 ReadReference(TImportRole role, const char* idKey, const QString& keyText, int keyAttribute,
                         TPrepareStep prepare, bool reportMissing, int nameAttribute, int kind, int city,
                         const char* displayKey);
    // The ";"-separated entries of the cell (at most 30; ERangeError beyond) as a "|" list,
    // children of a listed entry and parents whose children are all listed included.
    void ReadReferenceList(TImportRole role, const char* idsKey, const QString& keyText, int keyAttribute,
                           TPrepareStep prepare, bool reportMissing, int nameAttribute, int kind, int city,
                           const char* displayKey);
    // The warning about values missing from a book: the listed values, or else the cell.
    void ReportMissingReference(const TImportColumn* column, const QString& values = QString());
    // "Дата создания", or the current date and time when it gives none.
    void ReadRegDate();

    // The prepared text of the column's cell as a number whose magnitude is within the limit
    // (0: any), or false after the warning about the cell.
    bool CellToFloat(const TImportColumn* column, const QString& text, double limit, double& value);
    bool CellToInt64(const TImportColumn* column, const QString& text, double limit, qint64& value);

private:
    // What a cell names in a book, by the lookup's terms, for the run: the books stay as they are
    // while a file is read, and most cells repeat (the same streets, the same districts).
    struct ReferenceLookup {
        int city, kind, keyAttribute, nameAttribute;
        TPrepareStep prepare;
        QString keyText, cell;
        bool operator==(const ReferenceLookup&) const = default;
        friend size_t qHash(const ReferenceLookup& l, size_t seed = 0) {
            return qHashMulti(seed, l.city, l.kind, l.keyAttribute, l.nameAttribute,
                              reinterpret_cast<quintptr>(l.prepare), l.keyText, l.cell);
        }
    };
    QHash<ReferenceLookup, qint64> m_referenceIds;
    // The row being parsed, held only while ParseRow runs: copying its 256 cells for each item
    // cost more than reading it.
    const TCSVRow* m_row = nullptr;
    const TImportColumnsEstate& m_columns;
    TImportRunParams m_run;
    TImportFields m_fields;
    TImportItemStore m_store; // outlives the items
    TekItemList m_items;
    TekItemInt* m_current = nullptr;
};

// The entities whose items are records of their own (objects and clients).
class TImportObject : public TImportEntity {
public:
    using TImportEntity::TImportEntity;
};
