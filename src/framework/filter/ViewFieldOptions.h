#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QObject;
class QTreeView;
class QStandardItemModel;

namespace fb {
class DataSet;
class Transaction;
} // namespace fb

// A stored colour (0x00BBGGRR, -1 = the default) as a QColor (invalid for -1), and back.
QColor StoredColorToQColor(int stored);
int QColorToStoredColor(const QColor& color);
// The same colour as a workbook writes it, 0xRRGGBB; -1 stays -1.
int StoredColorToRgb(int stored);
// A colour of the spreadsheet's standard palette by its index (35 light green, 36 light
// yellow); invalid for an index it does not know.
QColor PaletteColor(int index);

class TViewFieldOption {
public:
    int FieldId = 0;
    QString FieldName;
    QString RawField;
    QString Caption;
    quint8 ValueKind = 1; // 1 text, 2 integer, 3 float, 4 boolean, 5 date-time, 6 picture
    qint16 Width = 100;
    int BgColor = -1;
    int FgColor = -1;
    int LookupId = 0;
    quint8 LookupAttribute = 255;
    QString Unit;
    bool Shown = true;
    // A yes/no column drawn as a check mark (set by the window that defines it).
    bool CheckMark = false;
};

// What a list grid offers the column settings.
class IViewColumns {
public:
    virtual ~IViewColumns() = default;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void ClearColumns() = 0;
    virtual void AddColumn(const TViewFieldOption& option) = 0;
    virtual int ColumnWidth(int column) const = 0;
};

// The columns of a tree view over a model of its own.
class TTreeViewColumns : public IViewColumns {
public:
    explicit TTreeViewColumns(QTreeView* view);
    ~TTreeViewColumns() override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void ClearColumns() override;
    void AddColumn(const TViewFieldOption& option) override;
    int ColumnWidth(int column) const override;
    QStandardItemModel* model() const { return m_model; }

private:
    QTreeView* m_view;
    QStandardItemModel* m_model;
};

// The user's columns of one list kind; shown settings come first and grid column i shows
// setting i.
class TViewFieldOptions {
public:
    TViewFieldOptions(fb::DataSet* dataSet, quint8 dataClass, IViewColumns* grid, fb::Transaction& transaction);

    int AddOption(int fieldId, const QString& fieldName, const QString& rawField, const QString& caption, int width,
                  int bgColor, int fgColor, int lookupId, const QString& lookupAttribute, const QString& unit,
                  bool shown);
    int IndexOf(const QString& fieldName) const;
    TViewFieldOption* GetItem(int index) const;
    int Count() const { return int(m_items.size()); }

    void Load(quint8 subClass);
    void Apply(bool force, quint8 subClass);
    void SaveWidth(int column);
    // 1-based positions.
    void MoveColumn(int from, int to);

    bool Loaded = false;
    bool Applied = false;
    bool Failed = false;
    bool UseStored = true;
    const quint8 DataClass;
    quint8 SubClass = 0;
    fb::DataSet* DataSet;
    IViewColumns* Grid;
    std::function<void(TViewFieldOptions&)> OnLoaded;

private:
    fb::Transaction& m_tr;
    std::vector<std::unique_ptr<TViewFieldOption>> m_items;
};

// The template menu of a list toolbar.
class TTableTemplates {
public:
    struct Entry {
        int Id;
        QString Name;
    };
    TTableTemplates(fb::Transaction& transaction, quint8 dataClass);

    void Load();
    void GetNames(QStringList& names, QList<int>& ids) const;
    // Replaces the entries of the menu (the actions with an id) by one action per template,
    // above the actions without one; each carries its id in data().
    void FillMenu(QMenu* menu, const std::function<void(int id)>& onClick);
    bool ApplyTemplate(int templateId, quint8 subClass);

    const QList<Entry>& Entries() const { return m_entries; }
    const quint8 DataClass;
    bool Failed = false;

private:
    fb::Transaction& m_tr;
    QList<Entry> m_entries;
};

// "|code|" of the running program, as the catalogue's code lists hold it.
QString DelimitedAppCode();
// False when the user may not see the columns of an object's contact.
bool ColumnAllowed(const QString& fieldName);
