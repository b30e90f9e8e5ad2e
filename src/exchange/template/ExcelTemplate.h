#pragma once

// The Excel templates as stored: templates, their sheets and the sheets' blocks. Every
// operation runs on the transaction the collection was given; a failure is logged and sets
// Failed (cleared at the start of every operation); nothing is raised.

#include "core/fieldtexts/ExcelColumn.h"
#include "framework/filter/FilterValue.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace fb {
class Transaction;
}

class TExcelTemplate {
public:
    qint64 Id = 0;
    int AgencyId = 0;
    int AgentId = 0;
    QString Name;
    bool AutoChoice = false;
};

class TExcelTemplates {
public:
    explicit TExcelTemplates(fb::Transaction& transaction);

    // By name.
    void Load();
    int Count() const { return int(m_items.size()); }
    TExcelTemplate* GetItem(int index) const;
    // For the current user; committed.
    void Add(const QString& name, bool autoChoice);
    void Rename(int index, const QString& name);
    void SetAutoChoice(int index, bool value);
    void Delete(int index);
    // A full copy owned by the current user.
    void Clone(int index, const QString& name, bool autoChoice);

    bool Failed = false;

private:
    template <typename F>
    void run(F&& body);
    fb::Transaction& m_tr;
    std::vector<std::unique_ptr<TExcelTemplate>> m_items;
};

class TExcelSection {
public:
    qint64 Id = 0;
    int DataClass = 0;
    int Npp = 0;
    QString Name;
    int RegionId = 0;
    int CityId = 0;
    TExcelFont HeaderFont;
    QString ColumnSeparator;
    bool IsTable() const { return ColumnSeparator.isEmpty(); }
    // The city, else the region: what the editors fill district and reference lists for.
    int Location() const { return CityId != 0 ? CityId : RegionId; }
};

class TExcelBlock {
public:
    qint64 Id = 0;
    int BlockType = 0; // 1 objects, 2 text
    int Npp = 0;
    QString Caption;
    bool HideCaption = false;
    TExcelFont Font;
    // The sheet row of the caption while an export runs; 0 until placed.
    int CaptionRow = 0;
};

// The ordered items of one parent (sheets of a template, blocks of a sheet) with the
// current one that the moves, the delete and the clone work on.
template <typename Item>
class TExcelOrderedList {
public:
    int Count() const { return int(m_items.size()); }
    Item* GetItem(int index) const { return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr; }
    Item* Current() const { return GetItem(CurrentIndex); }
    // -1: none.
    int CurrentIndex = -1;
    bool Failed = false;

protected:
    std::vector<std::unique_ptr<Item>> m_items;
};

class TExcelSections : public TExcelOrderedList<TExcelSection> {
public:
    explicit TExcelSections(fb::Transaction& transaction);
    void Load(qint64 templateId);
    // Loads again; the item of that id (0: the current one) becomes current.
    void Reload(qint64 id = 0);
    void MoveUp() { Move(-1); }
    void MoveDown() { Move(1); }
    void Move(int delta);
    // The sheets after it move up one place.
    void DeleteCurrent();
    // The copy goes last; the caller reloads.
    void CloneCurrent();
    qint64 TemplateId() const { return m_templateId; }

private:
    fb::Transaction& m_tr;
    qint64 m_templateId = 0;
};

class TExcelBlocks : public TExcelOrderedList<TExcelBlock> {
public:
    explicit TExcelBlocks(fb::Transaction& transaction);
    void Load(qint64 sectionId);
    void Reload(qint64 id = 0);
    void MoveUp() { Move(-1); }
    void MoveDown() { Move(1); }
    void Move(int delta);
    void DeleteCurrent();
    void Clear();
    qint64 SectionId() const { return m_sectionId; }

private:
    fb::Transaction& m_tr;
    qint64 m_sectionId = 0;
};

// The conditions of one objects block.
class TExcelBlockParams : public TFilterValueList {
public:
    explicit TExcelBlockParams(fb::Transaction& transaction);
    void Load(qint64 blockId);
    // Every condition, also an empty one, so that a cleared condition overwrites its old
    // value; not committed: the block's save commits it.
    void Save();
    qint64 BlockId() const { return m_blockId; }
    bool Failed = false;

private:
    fb::Transaction& m_tr;
    qint64 m_blockId = 0;
};

// Removes the conditions on a field from every block of a sheet; not committed. False
// (logged) on failure.
bool DeleteSectionBlockParams(fb::Transaction& transaction, const QString& fieldName, qint64 sectionId);

// The columns of one sheet in the view's order: stored columns first (a composite column
// followed by its members), then, in the editors' load, every field that could become one.
class TExcelColumns {
public:
    explicit TExcelColumns(fb::Transaction& transaction);

    // Saved only: the sheet's stored columns alone. Otherwise the available fields follow,
    // after one separator line.
    void Load(bool savedOnly, qint64 sectionId);
    // Deletes the sheet's columns and writes the selected ones: each top-level column
    // followed by its members, numbered from 1; committed. Fields taken into the sheet with
    // ID 0 get an id from the database.
    void Save();
    // The same with the columns in the given order (the sheet's tree walked depth first):
    // a column not in it is deleted.
    void Save(const std::vector<const TExcelColumn*>& order);
    int Count() const { return int(m_items.size()); }
    TExcelColumn* GetItem(int index) const;
    // A new column at the end (a composite or constant column of an editor).
    TExcelColumn& Add();
    TExcelColumn& Append(std::unique_ptr<TExcelColumn> column);
    // A fresh column of the same field at the end, with the settings of a field newly taken
    // into a sheet: a field can be a column of its sheet more than once.
    TExcelColumn& CopyField(const TExcelColumn& field);
    // The columns of the output table: those that belong to no composite column.
    int TopLevelCount() const;
    qint64 SectionId() const { return m_sectionId; }
    bool Failed = false;

private:
    fb::Transaction& m_tr;
    qint64 m_sectionId = 0;
    std::vector<std::unique_ptr<TExcelColumn>> m_items;
};

// One abbreviation of a reference entry.
struct TExcelSocr {
    qint64 Id = 0;
    QString Text;
    QString Socr;
};

// The abbreviations of a column's reference values: the entries of a book with the text
// to show instead of each, and their stored form.
class TExcelSocrs {
public:
    // Every entry of the book that serves the location, text = the display attribute.
    void LoadReference(int kind, int location, int displayAttr);
    // Only the entries whose filter attribute equals the value.
    void LoadReferenceWhere(int kind, int location, const QString& filterValue, int filterAttr, int displayAttr);
    // Each entry's abbreviation from the line named by its id, else its own text; lines of
    // ids not in the list are dropped.
    void ApplySocrList(const QString& text);
    // Only entries whose abbreviation differs from the text; an emptied one as "id=".
    QString GetSocrList() const;

    QList<TExcelSocr> Items;
    int Kind = 0;
    int Location = 0;
};

// One replacement of an output text.
struct TExcelReplace {
    QString Text;
    QString Replacement;
};

// A column's replace list. A boolean column has exactly two pairs: "Есть" (the text of
// true, the caption unless a line named by the caption says otherwise) and "Нет" (the text
// of false, from a line with an empty name).
class TExcelReplaces {
public:
    explicit TExcelReplaces(bool booleanMode = false) : BooleanMode(booleanMode) {}
    // Ordinary mode: one pair per line and one empty pair at the end.
    void ApplyReplaceList(const QString& caption, const QString& text);
    QString GetReplaceList(const QString& caption) const;

    QList<TExcelReplace> Items;
    bool BooleanMode;
};
