/*
 * Gives the estate filter dialogs their common form and drives the stages of TFilterForm for them.
 * The constructor stacks five panels in a scroll column, in this order: head table, location
 * frame, tail table, options and history. A button row sits below them. BuildTable turns a
 * subclass's item table into controls, labels and integer spin boxes, and keeps the rows for
 * RegisterItems. Each stage hook passes control to the frames in a fixed order and then to the
 * subclass's Dialog* hook. FirstShown enables the grouped price and rent rows by section.
 */
#include "framework/filterdialogs/FilterFormEstate.h"

#include "core/base/TextUtils.h"
#include "framework/edit/DVControl.h"
#include "framework/edit/EditWidgets.h"
#include "framework/filter/FilterValue.h"
#include "framework/filterdialogs/EstateConditions.h"
#include "platform/Exceptions.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Rows for building the controls. Each row keeps its own Caption, so the visible text is
// unchanged.
std::vector<TFilterItemRow> buildRows(const std::vector<TEstateItem>& items) {
    std::vector<TFilterItemRow> rows;
    for (const TEstateItem& item : items)
        rows.push_back(item.Row);
    return rows;
}

// Rows for registering the filter items. A set ItemCaption, even an empty one, replaces the
// Caption. For example, the commerce class row registers as "Класс объекта:" whatever its row
// caption is.
std::vector<TFilterItemRow> registerRows(const std::vector<TEstateItem>& items) {
    std::vector<TFilterItemRow> rows;
    for (const TEstateItem& item : items) {
        rows.push_back(item.Row);
        if (item.ItemCaption)
            rows.back().Caption = *item.ItemCaption;
    }
    return rows;
}

// Panels are added to the column in call order, which sets their vertical order.
QWidget* addPanel(QWidget* parent, QVBoxLayout* layout, const QString& name) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    layout->addWidget(panel);
    return panel;
}

// Searches nested layouts depth-first. A widget is found only as a layout item, not inside another
// widget's own layout.
bool layoutHolds(QLayout* layout, const QWidget* widget) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget)
            return true;
        if (item->layout() && layoutHolds(item->layout(), widget))
            return true;
    }
    return false;
}

// Widgets are set directly and nested layouts are walked. Spacers, which are neither, are skipped.
void setLayoutEnabled(QLayout* layout, bool enabled) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget())
            item->widget()->setEnabled(enabled);
        else if (item->layout())
            setLayoutEnabled(item->layout(), enabled);
    }
}

// Enables the line of the item table that holds the control: its label and its controls.
void setLineEnabled(QWidget* control, bool enabled) {
    QWidget* parent = control ? control->parentWidget() : nullptr;
    auto* grid = parent ? qobject_cast<QGridLayout*>(parent->layout()) : nullptr;
    // If the parent has no grid, only the control itself changes. A null control changes nothing.
    if (!grid) {
        if (control)
            control->setEnabled(enabled);
        return;
    }
    for (int row = 0; row < grid->rowCount(); ++row) {
        // Column 1 of each grid row holds the line's layout and column 0 its label, the cell
        // labelLine fills.
        QLayoutItem* line = grid->itemAtPosition(row, 1);
        if (!line || !line->layout() || !layoutHolds(line->layout(), control))
            continue;
        setLayoutEnabled(line->layout(), enabled);
        if (QLayoutItem* label = grid->itemAtPosition(row, 0); label && label->widget())
            label->widget()->setEnabled(enabled);
        return;
    }
    // The control is in no line of the grid, so only the control itself changes.
    control->setEnabled(enabled);
}

// Puts a label before the line of the item table that holds the control.
void labelLine(QWidget* control, const QString& text) {
    QWidget* parent = control ? control->parentWidget() : nullptr;
    auto* grid = parent ? qobject_cast<QGridLayout*>(parent->layout()) : nullptr;
    if (!grid)
        return;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QLayoutItem* line = grid->itemAtPosition(row, 1);
        // Only an empty label cell gets a label, so an existing caption is never replaced or
        // doubled.
        if (line && line->layout() && layoutHolds(line->layout(), control) && !grid->itemAtPosition(row, 0)) {
            grid->addWidget(new QLabel(text, parent), row, 0);
            return;
        }
    }
}

} // namespace

TFilterFormEstate::TFilterFormEstate(QWidget* owner, TFilterValueList* values, quint8 dataClass,
                                     quint8 section, quint8 fillParam)
    : TFilterForm(owner, values, dataClass, section, fillParam) {
    setWindowTitle(QStringLiteral("Фильтр"));
    resize(ScaleValue(560), ScaleValue(640));
    QWidget* content = ScrollContent();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // RegisterItems walks the same order as these panels: head, location, tail, options, history.
    pnHead = addPanel(content, column, QStringLiteral("pnHead"));
    pnLocation = addPanel(content, column, QStringLiteral("pnLocation"));
    pnTail = addPanel(content, column, QStringLiteral("pnTail"));
    pnOptions = addPanel(content, column, QStringLiteral("pnOptions"));
    pnHistory = addPanel(content, column, QStringLiteral("pnHistory"));
    column->addStretch();
    // These grids become the panels' layouts. labelLine and setLineEnabled find a line only
    // through a QGridLayout on the control's parent.
    new QGridLayout(pnHead);
    new QGridLayout(pnTail);

    // Demand lists get the demand location frame; all other lists get the object location frame.
    if (IsDemand())
        Location = new TfrFilterDemandLocation(pnLocation, this, dataClass);
    else
        Location = new TfrFilterObjectLocation(pnLocation, this, dataClass);
    Options = new TfrFilterObjectOptions(pnOptions, this, dataClass);
    History = new TfrFilterObjectHistory(pnHistory, this, dataClass);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pnBottom"));
    auto* buttons = new QHBoxLayout(bottom);
    btClear = new QPushButton(QStringLiteral("Очистить все поля"), bottom);
    btClear->setObjectName(QStringLiteral("btClear"));
    btOK = new QPushButton(QStringLiteral("ОК"), bottom);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Отмена"), bottom);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btClear);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout()->addWidget(bottom);
    // Clearing works on the item list; the dialog stays open.
    connect(btClear, &QPushButton::clicked, this, [this] { Items().Clear(); });
    // OK goes through apply, which closes the dialog only if Apply succeeds.
    connect(btOK, &QPushButton::clicked, this, [this] { apply(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFilterFormEstate::~TFilterFormEstate() = default;

void TFilterFormEstate::apply() {
    if (Apply())
        accept();
}

void TFilterFormEstate::BuildTable(TEstateDialogTable table) {
    m_table = std::move(table);
    // For example, a grouped row with an empty Unit gets "р." while a row with its own Unit keeps
    // it. Rows with group None are left as they are.
    for (auto* part : {&m_table.Head, &m_table.Tail})
        for (TEstateItem& item : *part)
            if (item.Group != TFieldGroup::None && item.Row.Unit.isEmpty())
                item.Row.Unit = QStringLiteral("р.");
    // Both row lists are taken after the unit default, so both carry it. The registered rows hold
    // the ItemCaption overrides; the built rows hold the visible captions.
    m_headRows = registerRows(m_table.Head);
    m_tailRows = registerRows(m_table.Tail);
    BuildFilterControls(pnHead, buildRows(m_table.Head));
    BuildFilterControls(pnTail, buildRows(m_table.Tail));
    // Runs after the controls exist. findChild may return null for a name it cannot find, and
    // labelLine then does nothing.
    for (const auto* part : {&m_table.Head, &m_table.Tail})
        for (const TEstateItem& item : *part)
            if (!item.Label.isEmpty())
                labelLine(findChild<QWidget*>(item.Row.Name), item.Label);
    for (const auto* part : {&m_table.Head, &m_table.Tail})
        for (const TEstateItem& item : *part) {
            if (!item.Whole || item.Row.Control != TFilterControlKind::SpinEdit)
                continue;
            for (const QString& name : {item.Row.Name, item.Row.Name2})
                if (!name.isEmpty())
                    Control<TSpinEdit>(name)->SetValueType(TSpinEdit::TValueType::Integer);
        }
}

// Never returns null: a missing child, or one not inheriting cls, throws EInvalidArgument with the
// name and the class.
QWidget* TFilterFormEstate::control(const QString& name, const QMetaObject& cls) const {
    QWidget* w = findChild<QWidget*>(name);
    if (!w || !w->metaObject()->inherits(&cls))
        throw EInvalidArgument(
            QStringLiteral("Нет элемента %1 класса %2").arg(name, QLatin1String(cls.className())));
    return w;
}

// A linear search that returns the first item with this field name, or null if there is none.
TFilterEditItem* TFilterFormEstate::ItemOf(const QString& field) const {
    for (int i = 0; i < Items().Count(); ++i)
        if (Items().GetItem(i)->FieldName == field)
            return Items().GetItem(i);
    return nullptr;
}

void TFilterFormEstate::MarkInvalid(const QString& caption, QWidget* focus) {
    TFilterEditList& items = Items();
    // Adds the caption to the comma-separated Invalid list once. A caption already listed is not
    // added again.
    if (!items.Invalid.split(QStringLiteral(", ")).contains(caption))
        AppendDelimited(items.Invalid, caption, QStringLiteral(", "));
    // Only the first invalid control is shown and focused while InvalidFocused is still false.
    if (!items.InvalidFocused) {
        items.InvalidFocused = true;
        ShowAndFocusControl(focus);
    }
}

void TFilterFormEstate::SetLocationParent(QComboBox* region, QComboBox* city) {
    int parent = 0;
    // A city chosen past index 0 gives the parent id. Otherwise any selected region does. For
    // example, city at index 0 and region at index 2 gives the region's id, and ids below 1 become
    // 0.
    if (city && city->currentIndex() > 0)
        parent = int(Items().GetComboId(city));
    // The region box has no "-" entry: any selected region is a real one.
    if (parent <= 0 && region && region->currentIndex() >= 0)
        parent = int(Items().GetComboId(region));
    Items().SetParentId(std::max(parent, 0));
}

void TFilterFormEstate::RegisterItems() {
    // Head rows register before the location frame and tail rows after it, matching the panel
    // order.
    RegisterFilterItems(Items(), pnHead, m_headRows, SubClass);
    Location->RegisterItems();
    RegisterFilterItems(Items(), pnTail, m_tailRows, SubClass);
    Options->RegisterItems();
    History->RegisterItems();
}

void TFilterFormEstate::AfterFill() {
    Location->AfterFill();
    Options->AfterFill();
    DialogAfterFill();
}

void TFilterFormEstate::BeforeLoad() {
    Location->BeforeLoad();
    Options->BeforeLoad();
}

void TFilterFormEstate::AfterLoad() {
    // Each frame is shown before its AfterLoad runs. UpdateControls runs last, once every frame
    // and the dialog have loaded.
    Location->show();
    Location->AfterLoad();
    Options->show();
    Options->AfterLoad();
    History->show();
    DialogAfterLoad();
    UpdateControls();
}

void TFilterFormEstate::AfterValidate() {
    Location->AfterValidate();
    Options->AfterValidate();
    DialogAfterValidate();
}

void TFilterFormEstate::SetAddedConditions(QStringList beforeFrames, QStringList afterFrames) {
    m_addedBeforeFrames = std::move(beforeFrames);
    m_addedAfterFrames = std::move(afterFrames);
}

void TFilterFormEstate::AfterApply() {
    TFilterValueList* values = Items().Values;
    // With no value list, the rewrite and both moves are skipped, but the frames and the dialog
    // hook still apply.
    if (values)
        RewriteUrgentCondition(*values);
    DialogApplyBeforeFrames();
    if (values)
        values->MoveToEnd(m_addedBeforeFrames);
    Location->AfterApply();
    Options->AfterApply();
    DialogAfterApply();
    // The after-frame conditions move to the end last, so they follow everything the frames and
    // the dialog wrote.
    if (values)
        values->MoveToEnd(m_addedAfterFrames);
}

void TFilterFormEstate::AfterClear() {
    Location->AfterClear();
    Options->AfterClear();
    DialogAfterClear();
}

void TFilterFormEstate::UpdateControls() {
    Location->UpdateControls();
    Options->UpdateControls();
    History->UpdateControls();
    DialogUpdateControls();
}

// Enabling waits for the first show, when the section-dependent state is set for the built table.
void TFilterFormEstate::FirstShown() {
    enableSectionFields();
}

void TFilterFormEstate::enableSectionFields() {
    const quint8 s = Section();
    // Section 1 or 4 enables both groups, 2 enables price only, 3 enables rent only, and any other
    // section disables both.
    const bool price = s == 1 || s == 2 || s == 4;
    const bool rent = s == 1 || s == 3 || s == 4;
    for (const auto* part : {&m_table.Head, &m_table.Tail})
        for (const TEstateItem& item : *part) {
            if (item.Group == TFieldGroup::None)
                continue;
            // Any group other than Price counts as rent here. Each named box's whole line, label
            // included, changes together.
            const bool enabled = item.Group == TFieldGroup::Price ? price : rent;
            for (const QString& name : {item.Row.Name, item.Row.Name2})
                if (!name.isEmpty())
                    setLineEnabled(findChild<QWidget*>(name), enabled);
        }
}
