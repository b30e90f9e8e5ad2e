/*
 * Builds an estate kind editor from tables: each TKindRow returned by Rows() describes a group, a
 * frame, a heading or one control of a line, and each TControlRule returned by Rules() pairs a
 * condition from the `when` namespace with an effect on named controls or actions. CreateKindForm
 * walks the rows once, makes the widgets and records them in m_controls, m_labels, m_rowOfLabel
 * and m_framesByBox. BindKindFields, FillNavigator and the rules then find widgets through those
 * maps by name. CreateKindForm must run first: before it sets m_made, UpdateControls does nothing,
 * and the bindings would find no controls.
 */
#include "editing/estate/EditFormKind.h"

#include "core/data/References.h"
#include "editing/base/EditDataObject.h"
#include "editing/base/EditFrame.h"
#include "editing/base/ScrollNavigator.h"
#include "editing/frames/FrameBindings.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/edit/EditWidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeView>
#include <QTreeWidgetItem>

namespace {

// Memos grow with their text up to this height (96 dots per inch).
constexpr int kMemoMaxHeight = 120;

// The fill fixes the reference kind and dash flag when it is made; the target, ids, parent id and
// mode come from each call, and References() fills with its name and id columns.
TFillProc refFill(int kind, bool dash) {
    return [kind, dash](TFillTarget& target, TIdList* ids, int parentId, quint8 mode) {
        References().Fill(target, ids, parentId, kind, mode, rfNAME, rfID, dash);
    };
}

// The row's own LabelName wins; otherwise "la" is put before the name minus its first two
// characters, e.g. "edPRICE" gives "laPRICE".
QString labelNameOf(const TKindRow& row) {
    return row.LabelName.isEmpty() ? QStringLiteral("la") + row.Name.mid(2) : row.LabelName;
}

// Structural rows and rows that show their caption themselves (check, radio, label, custom) get no
// separate caption label; every other row gets one only when its Caption is non-empty.
bool hasCaptionLabel(const TKindRow& row) {
    switch (row.Kind) {
    case TRowKind::Group:
    case TRowKind::Frame:
    case TRowKind::Heading:
    case TRowKind::Check:
    case TRowKind::Radio:
    case TRowKind::Custom:
    case TRowKind::Label:
        return false;
    default:
        return !row.Caption.isEmpty();
    }
}

// Message text from a label, e.g. " Price: " gives "Price"; only one trailing colon is dropped.
QString withoutColon(QString text) {
    text = text.trimmed();
    if (text.endsWith(u':'))
        text.chop(1);
    return text.trimmed();
}

} // namespace

// --- Conditions ------------------------------------------------------------------------------

namespace when {

namespace {

// Records the name the test reads, so that the condition's Names() lists it and UnknownRuleNames
// can check it.
TRuleCondition conditionReading(const QString& name, TRuleCondition::TFunction f) {
    return TRuleCondition(std::move(f)).Reads(name);
}

} // namespace

// Only a fully checked box counts, so a partially checked tristate box is false; a checked radio
// counts too, and any other or missing control is false.
TRuleCondition Ticked(const QString& name) {
    return conditionReading(name, [name](const TEditFormKind& form) {
        const QWidget* w = form.Control(name);
        if (const auto* box = qobject_cast<const QCheckBox*>(w))
            return box->checkState() == Qt::Checked;
        if (const auto* radio = qobject_cast<const QRadioButton*>(w))
            return radio->isChecked();
        return false;
    });
}

// A missing control is false; isEnabled is also false when a parent widget is disabled.
TRuleCondition Enabled(const QString& name) {
    return conditionReading(name, [name](const TEditFormKind& form) {
        const QWidget* w = form.Control(name);
        return w && w->isEnabled();
    });
}

// The combined condition reads the name twice and is true only when both parts hold.
TRuleCondition EnabledTicked(const QString& name) {
    return Enabled(name) && Ticked(name);
}

// Compares the id of the binding attached to the named control; a control without a binding gives
// false.
TRuleCondition IdIs(const QString& name, qint64 id) {
    return conditionReading(name, [name, id](const TEditFormKind& form) {
        const TDVControl* c = form.Binding(name);
        return c && c->GetId() == id;
    });
}

// A combo counts its items; a tree counts only its model's top-level rows and is false without a
// model; other widgets are false.
TRuleCondition ItemsAtLeast(const QString& name, int count) {
    return conditionReading(name, [name, count](const TEditFormKind& form) {
        const QWidget* w = form.Control(name);
        if (const auto* box = qobject_cast<const QComboBox*>(w))
            return box->count() >= count;
        if (const auto* tree = qobject_cast<const QTreeView*>(w))
            return tree->model() && tree->model()->rowCount() >= count;
        return false;
    });
}

// Text of spaces only counts as empty; TSpinEdit's Text() is tested before the plain line edit,
// and an unlisted widget type gives false.
TRuleCondition HasText(const QString& name) {
    return conditionReading(name, [name](const TEditFormKind& form) {
        const QWidget* w = form.Control(name);
        if (const auto* spin = qobject_cast<const TSpinEdit*>(w))
            return !spin->Text().trimmed().isEmpty();
        if (const auto* line = qobject_cast<const QLineEdit*>(w))
            return !line->text().trimmed().isEmpty();
        if (const auto* memo = qobject_cast<const QPlainTextEdit*>(w))
            return !memo->toPlainText().trimmed().isEmpty();
        if (const auto* box = qobject_cast<const QComboBox*>(w))
            return !box->currentText().trimmed().isEmpty();
        return false;
    });
}

// A line edit is parsed with the current locale; text that does not parse gives 0 and so false.
TRuleCondition NotZero(const QString& name) {
    return conditionReading(name, [name](const TEditFormKind& form) {
        const QWidget* w = form.Control(name);
        if (const auto* spin = qobject_cast<const TSpinEdit*>(w))
            return spin->Value() != 0;
        if (const auto* line = qobject_cast<const QLineEdit*>(w))
            return QLocale().toDouble(line->text().trimmed()) != 0;
        return false;
    });
}

// Reads no control, so it adds no name to the rule's Names().
TRuleCondition Resort() {
    return TRuleCondition([](const TEditFormKind& form) { return form.ResortMode(); });
}

} // namespace when

// --- The form ---------------------------------------------------------------------------------

TEditFormObject::TRecordSource TEditFormKind::KindSource(const QString& from, const QString& noteProcedure,
                                                        const QString& table, const QString& key) {
    // The record query joins the note procedure, the comment flag and the user's mark colour onto
    // the kind's table or view; e.g. key "ID" gives "WHERE m.ID = :ID". The table is passed beside
    // the query, not into it.
    return {QStringLiteral("SELECT m.*, n.note_str, cmnt.have have_comment, om.MARK_COLOR\n"
                           "FROM %1 m\n"
                           "LEFT JOIN %2(m.id, :DBUSER_ID) n ON 1=1\n"
                           "LEFT JOIN HAVE_OBJECT_COMMENT(:DATA_CLASS, m.id) cmnt ON 1=1\n"
                           "LEFT JOIN V_OBJECT_MARK om ON om.DBUSER_ID=:DBUSER_ID and om.DATA_CLASS=:DATA_CLASS and "
                           "om.OBJECT_ID=m.ID\n"
                           "WHERE m.%3 = :ID")
                .arg(from, noteProcedure, key),
            table};
}

// Lookup order: a control made from a row, then a row's label, then any child with that object
// name, so a row's name wins over a same-named child.
QWidget* TEditFormKind::Control(const QString& name) const {
    if (QWidget* w = m_controls.value(name))
        return w;
    if (QLabel* label = m_labels.value(name))
        return label;
    return findChild<QWidget*>(name);
}

// Null without a control or edit data, and when the control has no binding.
TDVControl* TEditFormKind::Binding(const QString& name) const {
    const QWidget* w = Control(name);
    return w && EditData() ? EditData()->FindByControl(w) : nullptr;
}

bool TEditFormKind::ResortMode() const {
    return EditData() && EditData()->ResortMode;
}

// Sizes are scaled by ScaleFactor, e.g. at 1.5 an integer spin gets a minimum width of 105 and a
// decimal spin 150. Kinds without a widget here return null before any object name is set.
QWidget* TEditFormKind::makeControl(const TKindRow& row, QWidget* parent) {
    const double scale = ScaleFactor();
    QWidget* w = nullptr;
    switch (row.Kind) {
    case TRowKind::Check:
        w = new QCheckBox(row.Caption, parent);
        break;
    case TRowKind::Radio: {
        auto* radio = new QRadioButton(row.Caption, parent);
        // A caption that the fill gives later must find its line tall enough.
        if (row.Caption.isEmpty())
            radio->setMinimumHeight(QRadioButton(QStringLiteral("Ж")).sizeHint().height());
        w = radio;
        break;
    }
    case TRowKind::Combo: {
        auto* box = new QComboBox(parent);
        // The combo may shrink to about 18 characters instead of growing to its longest item.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(18);
        w = box;
        break;
    }
    case TRowKind::CheckList: {
        auto* box = new TekCheckedComboBox(parent);
        box->setMinimumWidth(int(220 * scale));
        w = box;
        break;
    }
    case TRowKind::Integer:
    case TRowKind::Decimal: {
        auto* spin = new TSpinEdit(parent);
        spin->SetValueType(row.Kind == TRowKind::Integer ? TSpinEdit::TValueType::Integer
                                                         : TSpinEdit::TValueType::Float);
        // The NonNegative flag also becomes dcfNonNegative in BindKindFields, so the edit and the
        // check agree.
        spin->SetNonNegative((row.Flags & KF::NonNegative) != 0);
        spin->setMinimumWidth(int((row.Kind == TRowKind::Integer ? 70 : 100) * scale));
        w = spin;
        break;
    }
    case TRowKind::Date:
        w = new TDateEdit(parent);
        w->setMinimumWidth(int(110 * scale));
        break;
    case TRowKind::Text: {
        auto* edit = new QLineEdit(parent);
        edit->setMinimumWidth(int(200 * scale));
        w = edit;
        break;
    }
    case TRowKind::Memo: {
        auto* memo = new QPlainTextEdit(parent);
        memo->setMinimumWidth(int(300 * scale));
        SetDesignedHeight(memo, int(46 * scale));
        w = memo;
        break;
    }
    case TRowKind::OneChoiceTree:
    case TRowKind::CheckTree: {
        auto* tree = new QTreeView(parent);
        tree->setHeaderHidden(true);
        tree->setRootIsDecorated(false);
        tree->setMinimumWidth(int(220 * scale));
        tree->setMinimumHeight(int(90 * scale));
        // The property tells this tree apart from a CheckTree once it is made.
        if (row.Kind == TRowKind::OneChoiceTree)
            tree->setProperty(kOneChoiceTree, true);
        w = tree;
        break;
    }
    case TRowKind::Label:
        w = new QLabel(row.Caption, parent);
        break;
    default:
        return nullptr;
    }
    // The object name is what Control, findChild and the rules find it by.
    w->setObjectName(row.Name);
    return w;
}

// Lines are collected until a row without SameLine or a heading ends them. A Group row closes the
// previous group and opens a panel; a Frame row closes it too and clears the panel, so rows up to
// the next group make nothing. At each group's end, captions that open lines are aligned, except
// those wider than 40% of the panel: at 500 wide, a 240-wide caption keeps its own width (limit
// 200).
void TEditFormKind::CreateKindForm() {
    QWidget* content = nullptr;
    QList<QWidget*> line;
    QList<QLabel*> firstLabels;
    // A text label that opens a line of further controls ("Площадь помещений:" before "от" ..
    // "до") is one of the captions the group aligns; alone on its line it is a heading of what
    // follows and keeps its own width.
    QLabel* lineCaption = nullptr;
    // A line caption is aligned only when more controls follow it on its line; an empty line adds
    // nothing.
    auto flush = [&] {
        if (lineCaption && line.size() > 1)
            firstLabels << lineCaption;
        lineCaption = nullptr;
        if (content && !line.isEmpty())
            AddEditLine(content, line);
        line.clear();
    };
    auto endGroup = [&] {
        flush();
        // A caption too wide to share the column with the others ("Функциональное назначение
        // земельного участка:") keeps its own width, so that the others' lines still fit.
        const int widest = content ? int(content->width() * 0.4) : 0;
        QList<QLabel*> column;
        for (QLabel* label : firstLabels)
            if (widest <= 0 || label->sizeHint().width() <= widest)
                column << label;
        AlignCaptions(column);
        firstLabels.clear();
    };
    for (const TKindRow& row : Rows()) {
        switch (row.Kind) {
        case TRowKind::Group:
            endGroup();
            content = AddGroup(row.Name, row.Caption);
            continue;
        case TRowKind::Frame:
            endGroup();
            content = nullptr;
            if (TEditFrame* frame = MakeFrame(row))
                m_framesByBox.insert(row.Name, frame);
            continue;
        case TRowKind::FrameFields:
            continue;
        default:
            break;
        }
        // Rows before the first group or after a frame make no widgets.
        if (!content)
            continue;
        if (!(row.Flags & KF::SameLine))
            flush();
        // A heading always starts its own line, even when it is marked SameLine.
        if (row.Kind == TRowKind::Heading) {
            flush();
            QLabel* marker = nullptr;
            QLabel* heading = AddHeadingLine(content, row.Caption, row.Field, &marker);
            heading->setObjectName(row.Name);
            m_labels.insert(row.Name, heading);
            // The heading's marker is stored under the field name, so rules and the binding reach
            // it by that name.
            m_controls.insert(row.Field, marker);
            continue;
        }
        QList<QWidget*> widgets;
        if (row.Kind == TRowKind::Custom) {
            widgets = MakeCustom(row, content);
        } else {
            QWidget* control = makeControl(row, content);
            // A text label that opens a line ("Общая:" before a range) lines up with the captions.
            if (row.Kind == TRowKind::Label && (row.Flags & KF::Unbound) && line.isEmpty())
                firstLabels << static_cast<QLabel*>(control);
            if (hasCaptionLabel(row)) {
                auto* label = new QLabel(row.Caption, content);
                label->setObjectName(labelNameOf(row));
                m_labels.insert(label->objectName(), label);
                // The pointer points into Rows(), so that list must not be rebuilt while the form
                // lives.
                m_rowOfLabel.insert(label->objectName(), &row);
                if (line.isEmpty())
                    firstLabels << label;
                widgets << label;
            }
            // A label opening a line may become an aligned caption at flush, if more controls
            // follow it.
            if (row.Kind == TRowKind::Label && line.isEmpty())
                lineCaption = static_cast<QLabel*>(control);
            widgets << control;
            m_controls.insert(row.Name, control);
            // A check or radio that names a label elsewhere is still mapped, so a Caption rule on
            // that label updates its message caption.
            if (!hasCaptionLabel(row) && !row.LabelName.isEmpty())
                m_rowOfLabel.insert(row.LabelName, &row);
        }
        // The unit label is named after the caption label, e.g. "laPRICE_unit", and goes after the
        // control on the same line.
        if (!row.Unit.isEmpty()) {
            auto* unit = new QLabel(row.Unit, content);
            unit->setObjectName(labelNameOf(row) + QStringLiteral("_unit"));
            widgets << unit;
        }
        line << widgets;
    }
    // Closes the last group; KindFormMade then runs before m_made lets the rules apply.
    endGroup();
    KindFormMade();
    m_made = true;
}

// The own label's text without its colon, else the named label's, else a check's or radio's
// caption. A Message with %1 takes it, e.g. "Enter %1" with label "Price:" gives "Enter Price"; a
// Message without %1 replaces it.
QString TEditFormKind::messageCaption(const TKindRow& row) const {
    QString label;
    const QLabel* own = m_labels.value(labelNameOf(row));
    if (!own && !row.LabelName.isEmpty())
        own = qobject_cast<const QLabel*>(Control(row.LabelName));
    if (own)
        label = withoutColon(own->text());
    else if (row.Kind == TRowKind::Check || row.Kind == TRowKind::Radio)
        label = row.Caption;
    if (row.Message.isEmpty())
        return label;
    return row.Message.contains(QLatin1String("%1")) ? row.Message.arg(label) : row.Message;
}

// Bindings are gathered in row order and handed on in batches, flushed before each frame binds
// here, so frame and own fields bind in table order. Frames bind here only for BindHere frame rows
// and FrameFields rows; the others are left to FormShow. Unbound rows are skipped.
void TEditFormKind::BindKindFields() {
    TEditDataEstate& data = *EstateEditData();
    const double scale = ScaleFactor();
    std::vector<TFrameField> bindings;
    auto bindPending = [&] {
        BindFrameFields(data, GetDataClass(), std::move(bindings), scale);
        bindings.clear();
    };
    for (const TKindRow& row : Rows()) {
        if (row.Flags & KF::Unbound)
            continue;
        switch (row.Kind) {
        case TRowKind::Group:
            continue;
        case TRowKind::Frame:
            if (TEditFrame* frame = FrameAt(row.Name); frame && (row.Flags & KF::BindHere)) {
                bindPending();
                BindFrame(frame);
            }
            continue;
        case TRowKind::FrameFields:
            bindPending();
            BindFrame(FrameAt(row.Name));
            continue;
        case TRowKind::Heading:
            // The marker without a column: the heading's line goes with the group's.
            bindings.push_back({.Control = m_controls.value(row.Field), .Shown = (row.Flags & KF::Shown) != 0});
            continue;
        case TRowKind::Custom:
            if (!row.Field.isEmpty())
                BindCustom(row, bindings);
            continue;
        default:
            break;
        }
        TFrameField b;
        b.Control = m_controls.value(row.Name);
        b.Field = row.Field;
        // An explicit fill wins, else a reference fill when Ref is non-zero, else no fill.
        b.Fill = row.Fill ? row.Fill : (row.Ref != 0 ? refFill(row.Ref, row.Dash) : TFillProc());
        b.Caption = messageCaption(row);
        b.Clear = (row.Flags & KF::Clear) != 0;
        // Required becomes dcfRequired, Ask becomes dcfWarnIfEmpty and NonNegative becomes
        // dcfNonNegative.
        b.Flags = quint8(((row.Flags & KF::Required) ? dcfRequired : 0) | ((row.Flags & KF::Ask) ? dcfWarnIfEmpty : 0) |
                         ((row.Flags & KF::NonNegative) ? dcfNonNegative : 0));
        b.Shown = (row.Flags & KF::Shown) != 0;
        if (row.Kind == TRowKind::Memo)
            b.MemoMaxHeight = kMemoMaxHeight;
        bindings.push_back(std::move(b));
    }
    // Binds whatever followed the last frame.
    bindPending();
}

// The last group's node is kept for the headings marked SubNode after it. A NoNode group or a
// frame clears it, so such headings add no sub-node. A BoxNode frame shows as one group node; any
// other frame adds its own nodes.
void TEditFormKind::FillNavigator() {
    TScrollNavigator* navigator = ScrollNavigator();
    QTreeWidgetItem* node = nullptr;
    for (const TKindRow& row : Rows()) {
        switch (row.Kind) {
        case TRowKind::Group:
            node = nullptr;
            if (QWidget* box = findChild<QGroupBox*>(row.Name); box && !(row.Flags & KF::NoNode))
                node = navigator->AddGroup(box);
            break;
        case TRowKind::Frame:
            node = nullptr;
            if (TEditFrame* frame = FrameAt(row.Name)) {
                if (row.Flags & KF::BoxNode)
                    navigator->AddGroup(findChild<QGroupBox*>(row.Name));
                else
                    frame->AddNavigatorNodes();
            }
            break;
        case TRowKind::Heading:
            if (node && (row.Flags & KF::SubNode))
                navigator->AddSubGroup(node, m_labels.value(row.Name));
            break;
        default:
            break;
        }
    }
}

// Rules run in table order, so a later rule on the same control overrides an earlier one.
void TEditFormKind::UpdateControls() {
    if (!m_made)
        return;
    for (const TControlRule& rule : Rules())
        applyRule(rule);
}

// Each name a rule changes or tests that is neither a control nor a QAction child is listed once.
QStringList TEditFormKind::UnknownRuleNames() const {
    QStringList unknown;
    for (const TControlRule& rule : Rules())
        for (const QString& name : rule.Controls + rule.When.Names())
            if (!Control(name) && !findChild<QAction*>(name) && !unknown.contains(name))
                unknown << name;
    return unknown;
}

// The condition is evaluated once for all named controls. A Run rule calls its function only when
// the condition is true. A name without a widget falls back to an action, which takes only Enable
// and Visible.
void TEditFormKind::applyRule(const TControlRule& rule) {
    const bool on = rule.When(*this);
    if (rule.Effect == TRuleEffect::Run) {
        if (on && rule.Run)
            rule.Run(*this);
        return;
    }
    TEditDataEstate* data = EstateEditData();
    for (const QString& name : rule.Controls) {
        QWidget* w = Control(name);
        if (!w) {
            if (auto* action = findChild<QAction*>(name)) {
                if (rule.Effect == TRuleEffect::Enable)
                    action->setEnabled(on);
                else if (rule.Effect == TRuleEffect::Visible)
                    action->setVisible(on);
            }
            continue;
        }
        switch (rule.Effect) {
        case TRuleEffect::Enable:
            // A binding enables what belongs to it (the other buttons of a radio group).
            if (TDVControl* c = data->FindByControl(w))
                c->SetEnabled(on);
            else
                w->setEnabled(on);
            break;
        case TRuleEffect::Visible:
            w->setVisible(on);
            break;
        case TRuleEffect::EnableRow:
            w->setEnabled(on);
            // EnableRow and HideRow both pass the negated condition to SetControlVisible;
            // EnableRow also sets the widget's own enabled state.
            data->SetControlVisible(w, !on);
            break;
        case TRuleEffect::HideRow:
            data->SetControlVisible(w, !on);
            break;
        case TRuleEffect::Shown:
            // Changes only a bound control; an unbound widget is left as it is.
            if (TDVControl* c = data->FindByControl(w))
                c->AlwaysVisible = on;
            break;
        case TRuleEffect::FontColour: {
            QPalette palette = w->palette();
            // When off, the text colour goes back to the form's own palette colour, not the
            // widget's earlier one.
            palette.setColor(QPalette::Text, on ? rule.Colour : QWidget::palette().color(QPalette::Text));
            w->setPalette(palette);
            break;
        }
        case TRuleEffect::Caption:
            // Only labels take captions. After the text changes, the binding of the row whose
            // label it is gets its message caption rebuilt, so messages name the caption now
            // shown.
            if (auto* label = qobject_cast<QLabel*>(w)) {
                label->setText(on ? rule.TextOn : rule.TextOff);
                if (const TKindRow* row = m_rowOfLabel.value(name))
                    if (TDVControl* c = Binding(row->Name))
                        c->SetCaption(messageCaption(*row));
            }
            break;
        case TRuleEffect::Run:
            break;
        }
    }
}
