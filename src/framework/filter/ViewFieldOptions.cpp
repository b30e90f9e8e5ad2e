/*
 * Keeps the columns of a user's list. TViewFieldOptions loads the stored settings of one data
 * class and sub-class through a stored procedure and derives how each value is shown from the
 * dataset's field types. It pushes the shown settings to a grid through IViewColumns, of which
 * TTreeViewColumns is the tree-view form. Width and order changes are written back at once and
 * committed. TTableTemplates lists the user's named templates for a menu and copies one into the
 * current layout. Each database step runs in RunGuarded on the shared transaction, so a failure is
 * logged, a write is rolled back, and Failed is set.
 */
#include "framework/filter/ViewFieldOptions.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "firebird/DataSet.h"
#include "firebird/Error.h"
#include "firebird/Query.h"
#include "framework/filter/GuardedRun.h"
#include "platform/Exceptions.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

// A setting stores the position of a name in this list as LookupAttribute. An empty name maps to
// 0, and a name not in the list maps to 255.
const QStringList kLookupAttributes = {
    QString(),          QStringLiteral("ID"),      QStringLiteral("NPP"),     QStringLiteral("PARENT_ID"),
    QStringLiteral("NAME"),    QStringLiteral("ABBR"),    QStringLiteral("VAL"),     QStringLiteral("EXTRA_1"),
    QStringLiteral("EXTRA_2"), QStringLiteral("EXTRA_3"), QStringLiteral("EXTRA_4"), QStringLiteral("EXTRA_5")};

} // namespace

QColor StoredColorToQColor(int stored) {
    if (stored == -1)
        return {};
    // Red is in the low byte, so stored 0x0000FF gives QColor(255, 0, 0).
    return QColor(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF);
}

int QColorToStoredColor(const QColor& color) {
    if (!color.isValid())
        return -1;
    // This is the inverse of StoredColorToQColor; alpha is dropped.
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

int StoredColorToRgb(int stored) {
    if (stored == -1)
        return -1;
    // rgb() yields 0xAARRGGBB and the mask drops alpha, so stored 0x0000FF (red) gives 0xFF0000.
    return StoredColorToQColor(stored).rgb() & 0xFFFFFF;
}

QColor PaletteColor(int index) {
    switch (index) {
    case 35:
        return QColor(0xCC, 0xFF, 0xCC);
    case 36:
        return QColor(0xFF, 0xFF, 0x99);
    default:
        return {};
    }
}

// For example, code X yields "|X|", which Position() in the queries looks up in a "|A|X|" code
// list.
QString DelimitedAppCode() { return u'|' + ProgramSettings().AppCode + u'|'; }

bool ColumnAllowed(const QString& fieldName) {
    // A field starting with CONTACT_ passes only when the agency settings allow object contacts;
    // every other field passes.
    return AgencySettings().ShowObjectContact || !fieldName.startsWith(QStringLiteral("CONTACT_"));
}

// TTreeViewColumns --------------------------------------------------------------------

TTreeViewColumns::TTreeViewColumns(QTreeView* view) : m_view(view), m_model(new QStandardItemModel(view)) {
    // The model has the view as its parent, and the header items added later live in it.
    m_view->setModel(m_model);
}

TTreeViewColumns::~TTreeViewColumns() = default;

// Painting stays off while columns are rebuilt until EndUpdate turns it on again.
void TTreeViewColumns::BeginUpdate() { m_view->setUpdatesEnabled(false); }
void TTreeViewColumns::EndUpdate() { m_view->setUpdatesEnabled(true); }
// Dropping all columns also drops their header items.
void TTreeViewColumns::ClearColumns() { m_model->setColumnCount(0); }

void TTreeViewColumns::AddColumn(const TViewFieldOption& option) {
    const int c = m_model->columnCount();
    // Each call appends one column at the next index, so the caller must add the columns in grid
    // order.
    m_model->setColumnCount(c + 1);
    auto* header = new QStandardItem(option.Caption);
    // Cells of numbers are right-aligned, their caption keeps the default alignment.
    if (option.ValueKind == 2 || option.ValueKind == 3)
        header->setData(QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)), Qt::UserRole);
    // The header gets a background only when the setting has a colour of its own (-1 means the
    // default).
    if (option.BgColor != -1)
        header->setData(StoredColorToQColor(option.BgColor), Qt::BackgroundRole);
    m_model->setHorizontalHeaderItem(c, header);
    // A width of 0 or less keeps the view's own width.
    if (option.Width > 0)
        m_view->setColumnWidth(c, option.Width);
}

int TTreeViewColumns::ColumnWidth(int column) const { return m_view->columnWidth(column); }

// TViewFieldOptions --------------------------------------------------------------------

TViewFieldOptions::TViewFieldOptions(fb::DataSet* dataSet, quint8 dataClass, IViewColumns* grid,
                                     fb::Transaction& transaction)
    : DataClass(dataClass), DataSet(dataSet), Grid(grid), m_tr(transaction) {}

int TViewFieldOptions::AddOption(int fieldId, const QString& fieldName, const QString& rawField,
                                 const QString& caption, int width, int bgColor, int fgColor, int lookupId,
                                 const QString& lookupAttribute, const QString& unit, bool shown) {
    // Builds a setting from stored values and returns its index. ValueKind starts as text and is
    // refined only when a dataset is attached.
    auto o = std::make_unique<TViewFieldOption>();
    o->FieldId = fieldId;
    o->FieldName = fieldName;
    o->RawField = rawField;
    o->Caption = caption;
    o->Width = qint16(width);
    o->BgColor = bgColor;
    o->FgColor = fgColor;
    o->LookupId = lookupId;
    const int attr = kLookupAttributes.indexOf(lookupAttribute);
    o->LookupAttribute = attr < 0 ? 255 : quint8(attr);
    o->Unit = unit;
    o->Shown = shown;
    o->ValueKind = 1;
    if (DataSet) {
        // The picture test looks at FieldName, and the type tests look at RawField when it is set,
        // else at FieldName.
        const int blob = DataSet->fieldIndex(fieldName);
        const QString valueField = rawField.isEmpty() ? fieldName : rawField;
        const int i = DataSet->fieldIndex(valueField);
        // A blob of sub-type -1 becomes a picture column even when it has a lookup. A lookup
        // column otherwise stays text, as do fields missing from the dataset and types such as
        // strings.
        if (blob >= 0 && DataSet->fieldInfo(blob).kind == fb::FieldKind::Blob && DataSet->fieldInfo(blob).subType == -1)
            o->ValueKind = 6;
        else if (i >= 0 && lookupId == 0) {
            const fb::FieldInfo& info = DataSet->fieldInfo(i);
            if (info.isInteger() || info.kind == fb::FieldKind::Numeric)
                o->ValueKind = 2;
            else if (info.kind == fb::FieldKind::Float || info.kind == fb::FieldKind::Double)
                o->ValueKind = 3;
            else if (info.kind == fb::FieldKind::Boolean)
                o->ValueKind = 4;
            else if (info.kind == fb::FieldKind::Date || info.kind == fb::FieldKind::Timestamp ||
                     info.kind == fb::FieldKind::Time)
                o->ValueKind = 5;
        }
    }
    // The setting is appended, so the returned index is its position.
    m_items.push_back(std::move(o));
    return int(m_items.size()) - 1;
}

int TViewFieldOptions::IndexOf(const QString& fieldName) const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->FieldName == fieldName)
            return int(i);
    return -1;
}

TViewFieldOption* TViewFieldOptions::GetItem(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[size_t(index)].get();
}

void TViewFieldOptions::Load(quint8 subClass) {
    // State is reset first, so after a failure Loaded ends false and the list holds only the rows
    // read before the error.
    Failed = false;
    Applied = false;
    m_items.clear();
    // With UseStored off the list stays empty unless OnLoaded fills it.
    if (UseStored) {
        // Rows come in the procedure's order, each marked shown, so Apply adds every loaded
        // setting unless OnLoaded changes that.
        Failed = !RunGuarded(m_tr, true, [&] {
            fb::Query q(m_tr, QStringLiteral("SELECT * FROM GET_VIEW_FIELD_SETTINGS(:DBUSER_ID, :DATA_CLASS, "
                                             ":DATA_SUB_CLASS, :APP_CODE)"));
            q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
            q.setParam(QStringLiteral("DATA_CLASS"), DataClass);
            q.setParam(QStringLiteral("DATA_SUB_CLASS"), subClass);
            q.setParam(QStringLiteral("APP_CODE"), ProgramSettings().AppCode);
            q.open();
            while (q.next()) {
                const QString name = q.value(QStringLiteral("FIELD_NAME")).toString();
                // Contact columns the user may not see are skipped, so they never reach the list
                // or the grid.
                if (!ColumnAllowed(name))
                    continue;
                AddOption(q.value(QStringLiteral("FIELD_ID")).toInt(), name, q.value(QStringLiteral("RAW_FIELD")).toString(),
                          q.value(QStringLiteral("CAPTION")).toString(), q.value(QStringLiteral("WIDTH")).toInt(),
                          q.value(QStringLiteral("BG_COLOR")).toInt(), q.value(QStringLiteral("FG_COLOR")).toInt(),
                          q.value(QStringLiteral("LOOKUP_ID")).toInt(), q.value(QStringLiteral("LOOKUP_FIELD")).toString(),
                          q.value(QStringLiteral("UNIT")).toString(), true);
            }
            // SubClass is recorded only after all rows were read. MoveColumn later uses it for the
            // stored layout.
            SubClass = subClass;
            q.close();
            // The commit is inside the guard, so a failed commit also counts as a failed load.
            m_tr.commit();
        });
    }
    // OnLoaded also runs after a failure and when UseStored is off, and sees whatever the list
    // holds.
    if (OnLoaded)
        OnLoaded(*this);
    // Loaded is set after OnLoaded, and it stays false on failure, so the next Apply loads again.
    Loaded = !Failed;
}

void TViewFieldOptions::Apply(bool force, quint8 subClass) {
    // Loads on the first call or when forced. A failed load returns before the grid is touched.
    if (force || !Loaded) {
        Load(subClass);
        if (Failed)
            return;
    }
    if (!Grid)
        return;
    Grid->BeginUpdate();
    Grid->ClearColumns();
    // This stops at the first hidden setting, as shown settings come first, so grid column i shows
    // setting i.
    for (const auto& o : m_items) {
        if (!o->Shown)
            break;
        Grid->AddColumn(*o);
    }
    Grid->EndUpdate();
    // Applied is set even when no column was added.
    Applied = true;
}

void TViewFieldOptions::SaveWidth(int column) {
    // The column is a grid index, which equals a setting index because Apply adds settings in
    // order.
    if (!UseStored || !Grid || column < 0 || column >= Count())
        return;
    // The grid's width is kept in the setting before the update, so the setting holds it even when
    // the write fails.
    const int width = Grid->ColumnWidth(column);
    GetItem(column)->Width = qint16(width);
    // The update matches user, data class and field but not sub-class, so the width is stored for
    // that field in every sub-class.
    if (!RunGuarded(m_tr, true, [&] {
            fb::Query q(m_tr, QStringLiteral("UPDATE view_field_settings SET width=:width WHERE (dbuser_id=:dbuser_id) "
                                             "and (data_class=:data_class) and (field_id=:field_id)"));
            q.setParam(QStringLiteral("width"), width);
            q.setParam(QStringLiteral("dbuser_id"), CurrentUser().Id);
            q.setParam(QStringLiteral("data_class"), DataClass);
            q.setParam(QStringLiteral("field_id"), GetItem(column)->FieldId);
            q.execute();
            m_tr.commit();
        }))
        Failed = true;
}

void TViewFieldOptions::MoveColumn(int from, int to) {
    // Positions are 1-based, and both ends must be shown settings.
    if (from == to || from < 1 || to < 1 || from > Count() || to > Count() || !GetItem(from - 1)->Shown ||
        !GetItem(to - 1)->Shown)
        return;
    const int movedId = GetItem(from - 1)->FieldId;
    const int targetId = GetItem(to - 1)->FieldId;
    // Grid column i shows setting i, also after the drag.
    auto moved = std::move(m_items[size_t(from - 1)]);
    m_items.erase(m_items.begin() + (from - 1));
    m_items.insert(m_items.begin() + (to - 1), std::move(moved));
    if (!UseStored)
        return;
    if (!RunGuarded(m_tr, true, [&] {
            // The stored layout also holds the columns the grid leaves out (object contacts the
            // user may not see, columns of other programs), so grid positions are not stored ones.
            QList<int> stored;
            {
                // Reads the field order of the first template with this name for this user, class
                // and sub-class, with field id breaking ties in NPP.
                fb::Query q(m_tr, QStringLiteral(
                                      "SELECT TF.FIELD_ID FROM VIEW_TABLE_TEMPLATE_FIELD TF WHERE TF.TEMPLATE_ID = "
                                      "(SELECT FIRST 1 T.ID FROM VIEW_TABLE_TEMPLATE T WHERE T.DBUSER_ID=:DBUSER_ID "
                                      "AND T.DATA_CLASS=:DATA_CLASS AND T.DATA_SUB_CLASS=:DATA_SUB_CLASS AND "
                                      "T.NAME=:NAME ORDER BY T.ID) ORDER BY TF.NPP, TF.FIELD_ID"));
                q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
                q.setParam(QStringLiteral("DATA_CLASS"), DataClass);
                q.setParam(QStringLiteral("DATA_SUB_CLASS"), SubClass);
                q.setParam(QStringLiteral("NAME"), QStringLiteral("Текущий"));
                q.open();
                while (q.next())
                    stored << q.value(QStringLiteral("FIELD_ID")).toInt();
                q.close();
            }
            // indexOf gives -1 for a missing id, which becomes 0 here. For example, with stored
            // ids 7, 3 and 9, moving 9 onto 3 gives FROM_POS 3 and TO_POS 2.
            const int fromPos = int(stored.indexOf(movedId)) + 1;
            const int toPos = int(stored.indexOf(targetId)) + 1;
            // Throwing inside the guard rolls back and logs, so the procedure is not called with a
            // position of 0.
            if (fromPos == 0 || toPos == 0)
                throw Exception(QStringLiteral("The column layout changed in the database"));
            fb::Query q(m_tr, QStringLiteral("EXECUTE PROCEDURE MOVE_VIEW_FIELD(:NAME, :DBUSER_ID, :DATA_CLASS, "
                                             ":DATA_SUB_CLASS, :FROM_POS, :TO_POS)"));
            q.setParam(QStringLiteral("NAME"), QStringLiteral("Текущий"));
            q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
            q.setParam(QStringLiteral("DATA_CLASS"), DataClass);
            q.setParam(QStringLiteral("DATA_SUB_CLASS"), SubClass);
            q.setParam(QStringLiteral("FROM_POS"), fromPos);
            q.setParam(QStringLiteral("TO_POS"), toPos);
            q.execute();
            m_tr.commit();
        }))
        Failed = true;
}

// TTableTemplates ----------------------------------------------------------------------

TTableTemplates::TTableTemplates(fb::Transaction& transaction, quint8 dataClass)
    : DataClass(dataClass), m_tr(transaction) {}

void TTableTemplates::Load() {
    m_entries.clear();
    // The fixed first entry has id -1 and is added before the query, so it is present even if
    // loading fails.
    m_entries.append({-1, QStringLiteral("По умолчанию")});
    // This is a read, so a failure is logged without rollback. Only templates of sub-class 0 are
    // listed, sorted by name.
    Failed = !RunGuarded(m_tr, false, [&] {
        fb::Query q(m_tr, QStringLiteral("SELECT ID, NAME FROM VIEW_TABLE_TEMPLATE WHERE (DATA_CLASS=:DATA_CLASS) and "
                                         "(DATA_SUB_CLASS=0) and (DBUSER_ID=:DBUSER_ID) ORDER BY NAME"));
        q.setParam(QStringLiteral("DATA_CLASS"), DataClass);
        q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
        q.open();
        while (q.next())
            m_entries.append({q.value(QStringLiteral("ID")).toInt(), q.value(QStringLiteral("NAME")).toString()});
        q.close();
    });
}

void TTableTemplates::GetNames(QStringList& names, QList<int>& ids) const {
    // names and ids are appended to and not cleared; entry k is names[k] with ids[k].
    for (const Entry& e : m_entries) {
        names << e.Name;
        ids << e.Id;
    }
}

void TTableTemplates::FillMenu(QMenu* menu, const std::function<void(int id)>& onClick) {
    const QList<QAction*> actions = menu->actions();
    // Old template actions are recognized by having data. The loop walks a copy of the action
    // list, so removing and deleting does not disturb it.
    for (auto it = actions.crbegin(); it != actions.crend(); ++it)
        if ((*it)->data().isValid()) {
            menu->removeAction(*it);
            delete *it;
        }
    // New actions go above the first action left. For an empty menu value(0) is null, and
    // insertAction then appends.
    QAction* before = menu->actions().value(0);
    for (const Entry& e : m_entries) {
        auto* a = new QAction(e.Name, menu);
        a->setData(e.Id);
        const int id = e.Id;
        // The id is captured by value, so each action reports its own template.
        QObject::connect(a, &QAction::triggered, menu, [onClick, id] { onClick(id); });
        menu->insertAction(before, a);
    }
}

bool TTableTemplates::ApplyTemplate(int templateId, quint8 subClass) {
    // Copies the chosen template, including the -1 default entry as given, into the current layout
    // of the sub-class. It returns false after a logged rollback.
    return RunGuarded(m_tr, true, [&] {
        fb::Query q(m_tr, QStringLiteral("EXECUTE PROCEDURE COPY_VIEW_FIELD_TEMPLATE(:SOURCE_ID, :NAME, :DBUSER_ID, "
                                         ":DATA_CLASS, :DATA_SUB_CLASS, :APP_CODE)"));
        q.setParam(QStringLiteral("SOURCE_ID"), templateId);
        q.setParam(QStringLiteral("NAME"), QStringLiteral("Текущий"));
        q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
        q.setParam(QStringLiteral("DATA_CLASS"), DataClass);
        q.setParam(QStringLiteral("DATA_SUB_CLASS"), subClass);
        q.setParam(QStringLiteral("APP_CODE"), ProgramSettings().AppCode);
        q.execute();
        m_tr.commit();
    });
}
