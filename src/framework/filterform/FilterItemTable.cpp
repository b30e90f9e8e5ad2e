/*
 * Turns a table of filter rows into widgets on a container and then into filter items bound to
 * those widgets. BuildFilterControls makes each row's control, or a pair for a range, with
 * optional caption and unit labels, either on a new grid row or on the previous row's line.
 * RegisterFilterItems then finds those controls again by object name and hands them to the edit
 * list with the row's field, kind, fill and extension. The two passes share only the object names
 * that makeControl sets, so the controls must be built before they are registered, which
 * BuildFilterItems does.
 */
#include "framework/filterform/FilterItemTable.h"

#include "framework/choice/CheckedComboBox.h"
#include "framework/choice/DualListParam.h"
#include "framework/edit/ControlEvents.h"
#include "framework/edit/EditWidgets.h"
#include "platform/Exceptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

// Searches every descendant of Container by name and rejects one whose class does not inherit cls,
// so the static_cast in Get<T> only ever sees a T or a subclass of T.
QWidget* TFilterBuildContext::Control(const QString& name, const QMetaObject& cls) const {
    QWidget* w = Container ? Container->findChild<QWidget*>(name) : nullptr;
    if (!w || !w->metaObject()->inherits(&cls))
        throw EInvalidArgument(QStringLiteral("Нет элемента %1 класса %2").arg(name, QLatin1String(cls.className())));
    return w;
}

namespace {

// A group named "Kind" gets its buttons named "Kind_1", "Kind_2" and so on; boundControl uses the
// same scheme to find the first button.
QString radioName(const QString& group, int number) {
    return group + u'_' + QString::number(number);
}

// Makes one control of the given kind under parent and names it name. For RadioGroup and DualList
// that name goes to the holding panel, and the inner widgets get names derived from it.
QWidget* makeControl(TFilterControlKind kind, const TFilterItemRow& row, const QString& name,
                     const QString& prompt, QWidget* parent) {
    QWidget* made = nullptr;
    switch (kind) {
    case TFilterControlKind::SpinEdit: {
        auto* spin = new TSpinEdit(parent);
        spin->SetPrompt(prompt);
        // Prices, areas, floors and counts: a filter has no negative bounds.
        spin->SetNonNegative(true);
        made = spin;
        break;
    }
    case TFilterControlKind::Edit:
        made = new QLineEdit(parent);
        break;
    case TFilterControlKind::Memo:
        made = new QPlainTextEdit(parent);
        break;
    case TFilterControlKind::CheckBox: {
        auto* check = new QCheckBox(row.Caption, parent);
        SetControlTag(check, row.Tag);
        made = check;
        break;
    }
    case TFilterControlKind::ComboBox: {
        auto* box = new QComboBox(parent);
        box->addItems(row.Items);
        // The box starts with nothing chosen, so an unset condition is not shown as the first
        // entry.
        box->setCurrentIndex(-1);
        made = box;
        break;
    }
    case TFilterControlKind::CheckedComboBox: {
        auto* box = new TekCheckedComboBox(parent);
        for (const QString& item : row.Items)
            box->InsertItem(box->count(), item, false);
        made = box;
        break;
    }
    case TFilterControlKind::RadioGroup: {
        auto* panel = new QWidget(parent);
        auto* layout = new QHBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < row.Items.size(); ++i) {
            auto* radio = new QRadioButton(row.Items[i], panel);
            radio->setObjectName(radioName(name, i + 1));
            // Each button's tag matches its name suffix, starting at 1.
            SetControlTag(radio, i + 1);
            layout->addWidget(radio);
        }
        made = panel;
        break;
    }
    case TFilterControlKind::DateEdit:
        made = new TDateEdit(parent);
        break;
    case TFilterControlKind::CheckTree: {
        auto* tree = new QTreeView(parent);
        tree->setHeaderHidden(true);
        made = tree;
        break;
    }
    case TFilterControlKind::DualList: {
        auto* panel = new QWidget(parent);
        auto* layout = new QHBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* src = new QListView(panel);
        src->setObjectName(name + QStringLiteral("Src"));
        auto* buttons = new QVBoxLayout;
        auto* add = new QPushButton(QStringLiteral(">"), panel);
        add->setObjectName(name + QStringLiteral("Add"));
        auto* remove = new QPushButton(QStringLiteral("<"), panel);
        remove->setObjectName(name + QStringLiteral("Delete"));
        buttons->addWidget(add);
        buttons->addWidget(remove);
        buttons->addStretch();
        auto* res = new QListView(panel);
        res->setObjectName(name + QStringLiteral("Res"));
        layout->addWidget(src);
        layout->addLayout(buttons);
        layout->addWidget(res);
        auto* param = new TDualListParam(src, res, add, remove, nullptr, QString());
        // Parenting the chooser to the panel ties its lifetime to the panel and lets boundControl
        // find it with findChild under the panel's name.
        param->setParent(panel);
        made = panel;
        break;
    }
    case TFilterControlKind::MultiSelect: {
        auto* edit = new QLineEdit(parent);
        MarkButtonEdit(edit, row.Tag);
        made = edit;
        break;
    }
    }
    // The name is set after the switch, so for the panel kinds it is the panel that carries name,
    // while its children keep their derived names.
    made->setObjectName(name);
    return made;
}

// The object an item binds for a control the table made.
QObject* boundControl(QWidget* container, TFilterControlKind kind, const QString& name) {
    QObject* found = nullptr;
    if (kind == TFilterControlKind::RadioGroup) {
        found = container->findChild<QRadioButton*>(radioName(name, 1));
    } else if (kind == TFilterControlKind::DualList) {
        if (auto* panel = container->findChild<QWidget*>(name))
            found = panel->findChild<TDualListParam*>();
    } else {
        found = container->findChild<QWidget*>(name);
    }
    if (!found)
        throw EInvalidArgument(QStringLiteral("Нет элемента %1 для условия отбора").arg(name));
    return found;
}

// Reuses an existing grid layout. Under a box layout it appends a holder widget with a new grid,
// so the rows follow what the box already holds. Otherwise it puts a new grid on the container.
QGridLayout* gridOf(QWidget* container) {
    if (auto* grid = qobject_cast<QGridLayout*>(container->layout()))
        return grid;
    if (auto* box = qobject_cast<QBoxLayout*>(container->layout())) {
        auto* holder = new QWidget(container);
        box->addWidget(holder);
        return new QGridLayout(holder);
    }
    return new QGridLayout(container);
}

} // namespace

void BuildFilterControls(QWidget* container, TFilterItemTable rows) {
    if (!container)
        throw EInvalidArgument(QStringLiteral("Нет панели для элементов фильтра"));
    QGridLayout* grid = gridOf(container);
    // In the box-layout case this is the holder, so labels and controls are parented inside it.
    QWidget* parent = grid->parentWidget();
    QHBoxLayout* line = nullptr;
    for (const TFilterItemRow& row : rows) {
        // A check box shows its caption as its own text, so it gets no separate label.
        const bool labelled = row.Control != TFilterControlKind::CheckBox && !row.Caption.isEmpty();
        // A new grid row starts unless the row is SameLine and a line already exists, so SameLine
        // on the first row still opens a row. With rows A, B (SameLine) and C, B's label and
        // control join A's line and C opens the next row.
        if (!row.SameLine || !line) {
            const int r = grid->rowCount();
            if (labelled)
                grid->addWidget(new QLabel(row.Caption, parent), r, 0);
            line = new QHBoxLayout;
            grid->addLayout(line, r, 1);
        } else if (labelled) {
            line->addWidget(new QLabel(row.Caption, parent));
        }
        line->addWidget(makeControl(row.Control, row, row.Name, row.Prompt, parent));
        // The second control of a range has the same kind and takes Prompt2.
        if (!row.Name2.isEmpty())
            line->addWidget(makeControl(row.Control, row, row.Name2, row.Prompt2, parent));
        if (!row.Unit.isEmpty()) {
            auto* unit = new QLabel(row.Unit, parent);
            // The unit label is named after the row's first control.
            unit->setObjectName(QStringLiteral("laUnit_") + row.Name);
            line->addWidget(unit);
        }
    }
    // The control column takes the spare width, and a stretching empty row below the last one
    // keeps the rows at the top.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(grid->rowCount(), 1);
}

// Rows without Field only laid out controls and are skipped here. One context serves all extension
// factories, so an extension can fetch any built control by name, including those of field-less
// rows.
void RegisterFilterItems(TFilterEditList& list, QWidget* container, TFilterItemTable rows, quint8 subClass) {
    if (!container)
        throw EInvalidArgument(QStringLiteral("Нет панели для элементов фильтра"));
    const TFilterBuildContext context(container, subClass);
    for (const TFilterItemRow& row : rows) {
        if (row.Field.isEmpty())
            continue;
        QObject* control1 = boundControl(container, row.Control, row.Name);
        QObject* control2 = row.Name2.isEmpty() ? nullptr : boundControl(container, row.Control, row.Name2);
        list.AddEdit(control1, control2, row.Field, row.Field2, row.Caption, row.Fill, row.Kind, row.Exclude,
                     row.Extension ? row.Extension(context) : nullptr);
    }
}

void BuildFilterItems(TFilterEditList& list, QWidget* container, TFilterItemTable rows, quint8 subClass) {
    BuildFilterControls(container, rows);
    RegisterFilterItems(list, container, rows, subClass);
}
