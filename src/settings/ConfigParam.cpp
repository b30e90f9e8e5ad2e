/*
 * Binds each setting, named by storage kind, section and param, to one widget. It converts between
 * the stored text and that widget's state, tracks whether the user changed it, and writes it back
 * to the installation's CONFIG table, the user's DBUSER_CONFIG rows or the agency's CONFIG_AGENCY
 * rows; agency rows are also sent to the server and restored locally when that fails.
 * TConfigParamList owns the params in the order they were added. LoadAll refills the choice lists,
 * caches every row of the three tables in one pass, loads each param and then runs AfterLoad;
 * SaveAll runs BeforeSave, each param's Save and then AfterSave, turning logged exceptions into
 * its error flag. TConfigNavigator maps the page tree's nodes to pages and shows one page at a
 * time.
 */
#include "settings/ConfigParam.h"

#include "core/base/ErrorLog.h"
#include "core/base/ServerLink.h"
#include "core/data/Data.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/choice/ChoiceIds.h"
#include "framework/choice/TreeViewParam.h"
#include "platform/Exceptions.h"

#include "firebird/Error.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// The radio button's item id (set by a refill).
const char* const kTagProperty = "tag";

// Joins section and param with a newline into one hash key, e.g. ("Main", "Currency") ->
// "Main\nCurrency"; pairs such as ("ab", "c") and ("a", "bc") stay apart as long as neither name
// holds a newline.
QString rowKey(const QString& section, const QString& param) {
    return section + QLatin1Char('\n') + param;
}

// Accepts a comma as the decimal separator: " 12,5 " -> "12.5" -> 12.5; empty or non-numeric text
// gives 0.
double toFloat(const QString& text) {
    bool ok = false;
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const double v = t.toDouble(&ok);
    return ok ? v : 0.0;
}

// Empty or unparsable text gives id 0.
qint64 toId(const QString& text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// Up to 15 significant digits with no trailing zeros, so 12.5 -> "12.5" and a spin value 7 -> "7".
QString floatText(double v) {
    return QString::number(v, 'g', 15);
}

// A combo box's id of a position: the binding's parallel ids, else the item's data.
qint64 comboIdAt(const QComboBox* box, const TIdList* ids, int index) {
    // Any position out of range, including -1 for a combo with no current item, gives id 0.
    if (index < 0 || index >= box->count())
        return 0;
    // With parallel ids, a position past the end of the id list also gives 0.
    if (ids)
        return index < ids->count() ? ids->GetId(index) : 0;
    return box->itemData(index).toLongLong();
}

// First position whose id matches, or -1, which setCurrentIndex takes as no selection.
int comboIndexOf(const QComboBox* box, const TIdList* ids, qint64 id) {
    for (int i = 0; i < box->count(); ++i)
        if (comboIdAt(box, ids, i) == id)
            return i;
    return -1;
}

} // namespace

// --- TConfigParam ----------------------------------------------------------------------

TConfigParam::TConfigParam(TConfigParamList& list, TConfigStorage storage, const QString& section,
                           const QString& param, QWidget* control, TReferenceStrings::TFillProc fill,
                           const QString& def, bool radioTree)
    : m_list(list), m_storage(storage), m_section(section), m_param(param), m_default(def), m_control(control),
      m_fill(std::move(fill)) {
    // Only a param with a fill procedure gets the parallel id list; other combo boxes read ids
    // from their item data.
    if (m_fill)
        m_ids = std::make_unique<TIdList>();
    // A tree view is wrapped for ticking, single-choice when radioTree is set; the flag is cleared
    // so building the wrapper is not taken as an edit.
    if (auto* tree = qobject_cast<QTreeView*>(control)) {
        m_tree = std::make_unique<TTreeViewParam>(tree, radioTree ? TTreeCheckKind::Radio : TTreeCheckKind::CheckBox);
        m_tree->Modified = false;
    }
    connectControl();
}

TConfigParam::~TConfigParam() = default;

void TConfigParam::connectControl() {
    QWidget* c = m_control;
    // A param without a control keeps its value as text only; tree params need no signal here.
    if (!c || m_tree)
        return; // a check tree tracks its changes itself
    auto change = [this] { DoChange(); };
    if (auto* box = qobject_cast<TekCheckedComboBox*>(c))
        connect(box, &TekCheckedComboBox::clicked, this, change);
    else if (auto* combo = qobject_cast<QComboBox*>(c))
        connect(combo, &QComboBox::activated, this, change);
    else if (auto* spin = qobject_cast<QSpinBox*>(c))
        connect(spin, &QSpinBox::valueChanged, this, change);
    else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(c))
        connect(dspin, &QDoubleSpinBox::valueChanged, this, change);
    else if (auto* edit = qobject_cast<QLineEdit*>(c))
        connect(edit, &QLineEdit::textChanged, this, change);
    else if (auto* check = qobject_cast<QCheckBox*>(c))
        connect(check, &QCheckBox::toggled, this, change);
    else if (auto* slider = qobject_cast<QSlider*>(c))
        connect(slider, &QSlider::valueChanged, this, change);
    else if (auto* radio = qobject_cast<QRadioButton*>(c)) {
        // Every radio button beside it belongs to the group.
        const QObjectList siblings = radio->parent() ? radio->parent()->children() : QObjectList{radio};
        // m_radios collects every radio button among the parent's children in child order; Refill
        // later pairs these buttons with the fill's items by that position.
        for (QObject* o : siblings)
            if (auto* r = qobject_cast<QRadioButton*>(o)) {
                m_radios.append(r);
                connect(r, &QRadioButton::toggled, this, [this](bool on) {
                    // Only the button turning on counts, so one switch between two buttons, which
                    // toggles both, is taken as a single change.
                    if (on)
                        DoChange();
                });
            }
    }
}

// m_loading is held by Load and Refill, so the signals that putValue fires while they run never
// mark the param as modified.
void TConfigParam::DoChange() {
    if (!m_loading)
        m_modified = true;
}

// A tree param keeps its flag in the tree wrapper, which updates it on its own.
bool TConfigParam::Modified() const {
    return m_tree ? m_tree->Modified : m_modified;
}

void TConfigParam::SetModified(bool modified) {
    if (m_tree)
        m_tree->Modified = modified;
    else
        m_modified = modified;
}

// The selected id by widget kind: the ticked tree id, the id at the combo's current position, or
// the checked radio button's tag; any other widget gives 0.
qint64 TConfigParam::CurrentId() const {
    QWidget* c = m_control;
    if (m_tree)
        return m_tree->GetCheckedId();
    if (auto* combo = qobject_cast<QComboBox*>(c))
        return comboIdAt(combo, m_ids.get(), combo->currentIndex());
    if (qobject_cast<QRadioButton*>(c)) {
        for (const auto& r : m_radios)
            if (r && r->isChecked())
                return r->property(kTagProperty).toLongLong();
    }
    return 0;
}

// With a fill the stored value is the checked button's id tag, otherwise its caption; no checked
// button gives an empty string.
QString TConfigParam::radioValue() const {
    for (const auto& r : m_radios)
        if (r && r->isChecked())
            return m_fill ? QString::number(r->property(kTagProperty).toLongLong()) : r->text();
    return QString();
}

// The widget's state as stored text. A checked combo joins its ticked ids with "|": ticks at
// positions 0 and 2 with ids 5 and 9 give "5|9"; a check box goes through BoolToSetting.
QString TConfigParam::Value() const {
    QWidget* c = m_control;
    if (!c)
        return m_value;
    if (m_tree)
        return m_tree->GetCheckedIds();
    if (auto* box = qobject_cast<TekCheckedComboBox*>(c)) {
        QStringList ids;
        for (int i = 0; i < box->count(); ++i)
            if (box->GetChecked(i))
                ids << QString::number(comboIdAt(box, m_ids.get(), i));
        return ids.join(QLatin1Char('|'));
    }
    if (qobject_cast<QComboBox*>(c))
        return QString::number(CurrentId());
    if (auto* spin = qobject_cast<QSpinBox*>(c))
        return floatText(spin->value());
    if (auto* dspin = qobject_cast<QDoubleSpinBox*>(c))
        return floatText(dspin->value());
    if (auto* edit = qobject_cast<QLineEdit*>(c))
        return edit->text();
    if (auto* check = qobject_cast<QCheckBox*>(c))
        return BoolToSetting(check->isChecked());
    if (qobject_cast<QRadioButton*>(c))
        return radioValue();
    if (auto* slider = qobject_cast<QSlider*>(c))
        return QString::number(slider->value());
    return m_value;
}

// The reverse of Value: sets the widget from stored text, or keeps the text in m_value when there
// is no control or its kind is unknown.
void TConfigParam::putValue(const QString& text) {
    QWidget* c = m_control;
    if (!c) {
        m_value = text;
        return;
    }
    if (m_tree) {
        // Setting the ticks from stored text is not the user's change, so the tree's flag is put
        // back afterwards.
        const bool modified = m_tree->Modified;
        try {
            m_tree->SetCheckedIds(text);
        } catch (const EConvertError&) {
            // the ids before the bad piece stay ticked
        }
        m_tree->Modified = modified;
        return;
    }
    if (auto* box = qobject_cast<TekCheckedComboBox*>(c)) {
        // Ids that have no item are skipped, but the last id still decides the current position:
        // "3|8" with no item for 8 ticks 3 and leaves no current item.
        box->UncheckAll();
        qint64 last = 0;
        bool any = false;
        try {
            ForEachPipedId(text, [&](qint64 id) {
                const int i = comboIndexOf(box, m_ids.get(), id);
                if (i >= 0)
                    box->SetChecked(i, true);
                last = id;
                any = true;
            });
        } catch (const EConvertError&) {
        }
        box->setCurrentIndex(any ? comboIndexOf(box, m_ids.get(), last) : -1);
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(c)) {
        // Unparsable or empty text becomes id 0, which selects the item with id 0 if there is one
        // and otherwise clears the selection.
        combo->setCurrentIndex(comboIndexOf(combo, m_ids.get(), toId(text)));
        return;
    }
    if (auto* spin = qobject_cast<QSpinBox*>(c)) {
        // Rounded to the nearest integer: "2,6" -> 2.6 -> 3.
        spin->setValue(int(qRound64(toFloat(text))));
        return;
    }
    if (auto* dspin = qobject_cast<QDoubleSpinBox*>(c)) {
        dspin->setValue(toFloat(text));
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(c)) {
        edit->setText(text);
        return;
    }
    if (auto* check = qobject_cast<QCheckBox*>(c)) {
        check->setChecked(SettingToBool(text, false));
        return;
    }
    if (qobject_cast<QRadioButton*>(c)) {
        // The first button whose key equals the text is chosen; when none matches, all buttons end
        // up off.
        QAbstractButton* match = nullptr;
        for (const auto& r : m_radios) {
            if (!r)
                continue;
            const QString key = m_fill ? QString::number(r->property(kTagProperty).toLongLong()) : r->text();
            if (!match && key == text)
                match = r;
        }
        // Exclusive buttons cannot all be off unless exclusivity pauses.
        for (const auto& r : m_radios)
            if (r)
                r->setAutoExclusive(false);
        for (const auto& r : m_radios)
            if (r)
                r->setChecked(r == match);
        for (const auto& r : m_radios)
            if (r)
                r->setAutoExclusive(true);
        return;
    }
    if (auto* slider = qobject_cast<QSlider*>(c)) {
        // Read as an integer: "50" -> 50, while "50.5" fails to parse and gives 0.
        slider->setValue(int(toId(text)));
        return;
    }
    m_value = text;
}

// The stored text, passed through LoadFilter when set; an empty result, whether the row is missing
// or filtered to nothing, falls back to the default.
void TConfigParam::Load() {
    QString text = m_list.ReadStored(m_storage, m_section, m_param);
    if (LoadFilter)
        text = LoadFilter(text);
    if (text.isEmpty())
        text = m_default;
    m_loading = true;
    putValue(text);
    m_loading = false;
}

// Repopulates the choices from the fill procedure for the given parent and mode, keeping the
// selection wherever its id still exists.
void TConfigParam::Refill(int parentId, quint8 mode) {
    if (!m_fill)
        return;
    QWidget* c = m_control;
    if (m_tree) {
        // Ticking the kept ids again is no change of the user's: only a lost id counts.
        const bool modified = m_tree->Modified;
        const QString before = m_tree->GetCheckedIds();
        m_fill(*m_tree, nullptr, parentId, mode);
        putValue(before);
        auto ids = [](const QString& text) {
            QStringList list = text.split(u'|', Qt::SkipEmptyParts);
            list.sort();
            return list;
        };
        // Modified only if it already was or the sorted tick lists differ: "4|2" before and "2|4"
        // after is unchanged, while "2" after counts as a change.
        m_tree->Modified = modified || ids(before) != ids(m_tree->GetCheckedIds());
        return;
    }
    m_loading = true;
    if (auto* box = qobject_cast<TekCheckedComboBox*>(c)) {
        const QString before = Value();
        TComboBoxStrings items(box);
        m_fill(items, m_ids.get(), parentId, mode);
        // A check list has no item for no choice.
        if (box->count() > 0 && m_ids->count() > 0 && m_ids->GetId(0) == 0 && box->itemText(0) == u"-"_qs) {
            box->removeItem(0);
            m_ids->Delete(0);
        }
        putValue(before);
    } else if (auto* combo = qobject_cast<QComboBox*>(c)) {
        const qint64 before = CurrentId();
        TComboBoxStrings items(combo);
        m_fill(items, m_ids.get(), parentId, mode);
        // The previous id's new position, or -1 when the refill dropped it.
        combo->setCurrentIndex(comboIndexOf(combo, m_ids.get(), before));
    } else if (qobject_cast<QRadioButton*>(c)) {
        const qint64 before = CurrentId();
        TStringListTarget scratch;
        m_fill(scratch, m_ids.get(), parentId, mode);
        // Texts and ids are given to the buttons by position; extra items, or buttons beyond the
        // item count, keep what they had.
        for (int i = 0; i < scratch.Count() && i < m_radios.size(); ++i) {
            if (!m_radios[i])
                continue;
            m_radios[i]->setText(scratch.Item(i));
            m_radios[i]->setProperty(kTagProperty, i < m_ids->count() ? m_ids->GetId(i) : 0);
        }
        putValue(QString::number(before));
    }
    m_loading = false;
}

// An unmodified param writes nothing and counts as saved.
bool TConfigParam::Save() {
    if (!Modified())
        return true;
    QWidget* c = m_control;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(c)) {
        // Commits a number still being typed in a focused spin box, so it is saved rather than the
        // last committed value.
        if (spin->hasFocus())
            spin->interpretText(); // a typed number counts
    } else if (auto* combo = qobject_cast<QComboBox*>(c); combo && combo->isEditable() &&
                                                           !qobject_cast<TekCheckedComboBox*>(c)) {
        // An editable combo's typed text is matched to an item without regard to case and that
        // item becomes current, so the id saved belongs to it.
        const int i = combo->findText(combo->currentText(), Qt::MatchFixedString);
        if (i >= 0)
            combo->setCurrentIndex(i);
    }
    const QString text = SaveFilter ? SaveFilter(Value()) : Value();
    // Cleared before the write; a failed agency send sets it again so a later Save retries.
    SetModified(false);
    TDM& dm = m_list.dm();
    switch (m_storage) {
    case csConfig:
        dm.SetConfig(m_section, m_param, text);
        return true;
    case csUserConfig:
        dm.SetUserConfig(CurrentUser().Id, m_section, m_param, text);
        return true;
    case csAgencyConfig:
        break;
    }
    // The old agency value is read first so a failed send to the server can restore the local row;
    // the row id from SetAgencyConfig is what gets sent.
    const QString old = m_list.ReadStored(csAgencyConfig, m_section, m_param);
    const qint64 rowId = dm.SetAgencyConfig(m_section, m_param, text);
    if (ServerLink().SaveAgencySettings(rowId))
        return true;
    dm.SetAgencyConfig(m_section, m_param, old);
    SetModified(true);
    return false;
}

// --- TConfigParamList ------------------------------------------------------------------

TConfigParamList::TConfigParamList(TDM& dm, QWidget* form) : m_dm(dm), m_form(form) {}

TConfigParamList::~TConfigParamList() = default;

// Returns the new param's index; the order of adding is also the order of loading and saving.
int TConfigParamList::Add(TConfigStorage storage, const QString& section, const QString& param, QWidget* control,
                          TReferenceStrings::TFillProc fill, const QString& def) {
    m_items.push_back(std::make_unique<TConfigParam>(*this, storage, section, param, control, std::move(fill), def));
    return Count() - 1;
}

int TConfigParamList::AddRadioTree(TConfigStorage storage, const QString& section, const QString& param,
                                   QTreeView* tree, TReferenceStrings::TFillProc fill, const QString& def) {
    m_items.push_back(
        std::make_unique<TConfigParam>(*this, storage, section, param, tree, std::move(fill), def, true));
    return Count() - 1;
}

// Matches either the bound control or the tree view wrapped by a tree param; the first match wins,
// and null gives -1.
int TConfigParamList::IndexOfControl(const QWidget* control) const {
    if (!control)
        return -1;
    for (int i = 0; i < Count(); ++i) {
        const TConfigParam* p = Item(i);
        if (p->Control() == control)
            return i;
        if (p->TreeParam() && p->TreeParam()->Tree() == control)
            return i;
    }
    return -1;
}

TConfigParam* TConfigParamList::FindByControl(const QWidget* control) const {
    const int i = IndexOfControl(control);
    return i < 0 ? nullptr : Item(i);
}

// Any widget that is not a combo box, or that no param binds, gives 0.
qint64 TConfigParamList::GetComboId(const QWidget* combo) const {
    if (!qobject_cast<const QComboBox*>(combo))
        return 0;
    const TConfigParam* p = FindByControl(combo);
    return p ? p->CurrentId() : 0;
}

// Only params with a fill procedure are refilled; AfterRefill runs once after all of them.
void TConfigParamList::RefillAll(int parentId, quint8 mode) {
    for (const auto& p : m_items)
        if (p->HasFill())
            p->Refill(parentId, mode);
    if (AfterRefill)
        AfterRefill();
}

void TConfigParamList::openRows() {
    // One hash per storage kind, indexed by the TConfigStorage value; ReadStored uses them until
    // closeRows drops them.
    std::array<QHash<QString, QString>, 3> rows;
    fb::Transaction& tr = m_dm.DBTransaction;
    {
        fb::Query q(tr, QStringLiteral("SELECT SECTION, PARAM, VAL FROM CONFIG"));
        q.open();
        while (q.next())
            rows[csConfig].insert(rowKey(q.field(0).asString(), q.field(1).asString()), q.field(2).asString());
    }
    {
        fb::Query q(tr, QStringLiteral("SELECT SECTION, PARAM, VAL FROM DBUSER_CONFIG WHERE DBUSER_ID=:DBUSER_ID"));
        q.setParam(QStringLiteral("DBUSER_ID"), CurrentUser().Id);
        q.open();
        while (q.next())
            rows[csUserConfig].insert(rowKey(q.field(0).asString(), q.field(1).asString()), q.field(2).asString());
    }
    {
        // The first row of a key counts, as in the data module's reads.
        fb::Query q(tr, QStringLiteral("SELECT SECTION, PARAM, VAL FROM CONFIG_AGENCY WHERE AGENCY_ID=:AGENCY_ID "
                                       "ORDER BY ID"));
        q.setParam(QStringLiteral("AGENCY_ID"), CurrentUser().AgencyId);
        q.open();
        while (q.next()) {
            const QString key = rowKey(q.field(0).asString(), q.field(1).asString());
            // Rows come in ID order and only the first of each key is kept, so the lowest ID wins.
            if (!rows[csAgencyConfig].contains(key))
                rows[csAgencyConfig].insert(key, q.field(2).asString());
        }
    }
    m_rows = std::move(rows);
}

QString TConfigParamList::ReadStored(TConfigStorage storage, const QString& section, const QString& param) {
    // With the cache, a key that has no row gives an empty string, which Load replaces with the
    // default.
    if (m_rows)
        return (*m_rows)[storage].value(rowKey(section, param));
    QString sql;
    switch (storage) {
    case csConfig:
        sql = QStringLiteral("SELECT VAL FROM CONFIG WHERE SECTION=:SECTION AND PARAM=:PARAM");
        break;
    case csUserConfig:
        sql = QStringLiteral("SELECT VAL FROM DBUSER_CONFIG WHERE DBUSER_ID=:OWNER_ID AND SECTION=:SECTION AND "
                             "PARAM=:PARAM");
        break;
    case csAgencyConfig:
        sql = QStringLiteral("SELECT VAL FROM CONFIG_AGENCY WHERE AGENCY_ID=:OWNER_ID AND SECTION=:SECTION AND "
                             "PARAM=:PARAM ORDER BY ID");
        break;
    }
    // Without the cache each read is its own query; agency rows are ordered by ID, so the first
    // row wins as in the cache.
    fb::Query q(m_dm.DBTransaction, sql);
    if (storage == csUserConfig)
        q.setParam(QStringLiteral("OWNER_ID"), CurrentUser().Id);
    else if (storage == csAgencyConfig)
        q.setParam(QStringLiteral("OWNER_ID"), CurrentUser().AgencyId);
    q.setParam(QStringLiteral("SECTION"), section);
    q.setParam(QStringLiteral("PARAM"), param);
    q.open();
    return q.next() ? q.field(0).asString() : QString();
}

namespace {

// Exception and fb::Error are logged and turned into false; any other exception propagates to the
// caller.
template <typename F> bool guarded(F&& body) {
    try {
        return body();
    } catch (const Exception& e) {
        WriteErrorLog(QString(), &e, true);
    } catch (const fb::Error& e) {
        WriteErrorLog(QString(), &e, true);
    }
    return false;
}

} // namespace

void TConfigParamList::LoadAll() {
    m_error = false;
    const bool ok = guarded([&] {
        // Choices are refilled first so that the loaded ids can find their items; this is skipped
        // when there is no reference list instance.
        if (TReferenceList::instance())
            RefillAll(0, 0);
        openRows();
        for (const auto& p : m_items)
            p->Load();
        return !AfterLoad || AfterLoad();
    });
    // The cache is dropped after a load whether or not it succeeded.
    closeRows();
    m_error = !ok;
}

void TConfigParamList::SaveAll() {
    m_error = false;
    bool ok = true;
    const bool done = guarded([&] {
        // A false BeforeSave stops everything before any param is written.
        if (BeforeSave && !BeforeSave())
            return false;
        // Each param is saved even after another has failed, and AfterSave still runs; any failure
        // sets the error flag.
        for (const auto& p : m_items)
            if (!p->Save())
                ok = false;
        return !AfterSave || AfterSave();
    });
    m_error = !done || !ok;
}

// --- TConfigNavigator ------------------------------------------------------------------

TConfigNavigator::TConfigNavigator(QTreeWidget* tree, QWidget* form) : m_tree(tree), m_form(form) {
    connect(tree, &QTreeWidget::currentItemChanged, this, &TConfigNavigator::currentChanged);
}

// Cuts the tree's signal to this object so it is not called after destruction.
TConfigNavigator::~TConfigNavigator() {
    if (m_tree)
        disconnect(m_tree, nullptr, this, nullptr);
}

// The page stays hidden until its node becomes current; onShow runs every time the node is shown.
QTreeWidgetItem* TConfigNavigator::AddNode(QTreeWidgetItem* parent, const QString& caption, QWidget* page,
                                           std::function<void(QTreeWidgetItem*)> onShow) {
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    node->setText(0, caption);
    m_info.insert(node, TConfigNavigatorInfo{caption, page, std::move(onShow)});
    if (page)
        page->hide();
    return node;
}

const TConfigNavigatorInfo* TConfigNavigator::Info(QTreeWidgetItem* node) const {
    auto it = m_info.constFind(node);
    return it == m_info.constEnd() ? nullptr : &it.value();
}

// Hides the shown page, forgets every node's mapping and clears the tree, which deletes its items.
void TConfigNavigator::Clear() {
    if (m_shown)
        m_shown->hide();
    m_shown = nullptr;
    m_info.clear();
    if (m_tree)
        m_tree->clear();
}

void TConfigNavigator::currentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    if (m_reverting || !current)
        return;
    const TConfigNavigatorInfo* info = Info(current);
    if (!info || !info->Page) {
        // A grouping node shows nothing: the previous page stays.
        m_reverting = true;
        m_tree->setCurrentItem(previous);
        m_reverting = false;
        return;
    }
    if (m_shown && m_shown != info->Page)
        m_shown->hide();
    m_shown = info->Page;
    m_shown->show();
    // The page's help context is copied to the form, so help follows the visible page.
    if (m_form)
        m_form->setProperty("HelpContext", m_shown->property("HelpContext"));
    if (info->OnShow)
        info->OnShow(current);
}
