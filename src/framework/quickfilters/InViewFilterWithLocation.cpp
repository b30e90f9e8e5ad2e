/*
 * Provides the base of quick filter forms that have a location strip. Build lays out the location
 * controls picked by bit flags, the Find button, the reset and detail links, and a panel of
 * controls made from rows. RegisterItems must come after Build: it registers the location edits
 * that Build created and then the rows' items in Items(). Changes of city, sub-regions, localities
 * and streets move the parent id that reference lists are filled under. They also enable the house
 * box only when exactly one street is chosen. The BeforeLoad, AfterLoad, AfterApply and AfterClear
 * hooks keep the region, the city and the house number in step with the value list.
 */
#include "framework/quickfilters/InViewFilterWithLocation.h"

#include "core/base/ErrorLog.h"
#include "core/base/ReferenceIds.h"
#include "core/data/Data.h"
#include "core/data/ReferenceStrings.h"
#include "core/data/References.h"
#include "framework/choice/MultiSelect.h"
#include "framework/edit/EditWidgets.h"
#include "framework/filter/FilterValue.h"
#include "framework/filterdialogs/EstateConditions.h"
#include "framework/filterform/FilterExtensions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <exception>

namespace {

using RS = TReferenceStrings;

// Text that is not a whole number gives 0. For example, " 12 " gives 12, and "" or "abc" gives 0.
int intValue(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// The href is only there so that QLabel shows the text as a link and emits linkActivated.
QString linkText(const QString& text) {
    return QStringLiteral("<a href=\"#\">%1</a>").arg(text);
}

QLabel* makeLink(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(linkText(text), parent);
    label->setObjectName(name);
    return label;
}

} // namespace

// The sub-class is passed on to the base class; RegisterItems later hands it on as SubClass.
TInViewFilterFormWithLocation::TInViewFilterFormWithLocation(QWidget* panel, TFilterValueList* values,
                                                             quint8 dataClass, quint8 subClass, quint8 fillParam)
    : TInViewFilterForm(panel, values, dataClass, subClass, fillParam) {}

void TInViewFilterFormWithLocation::Build(int parts, std::vector<TFilterItemRow> rows) {
    // The rows are kept because RegisterItems needs them after Build has made their controls.
    m_rows = std::move(rows);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(2);
    // The panel's height cuts the form; the rows keep theirs, so the basic height shows the
    // first rows whole.
    column->setSizeConstraint(QLayout::SetMinimumSize);

    auto* top = new QHBoxLayout;
    auto* location = new QWidget(this);
    location->setObjectName(QStringLiteral("pnLocation"));
    auto* grid = new QGridLayout(location);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(1);
    int col = 0;
    // Each call puts the label in grid row 0 and the control in row 1 of the next column. The
    // order of the checks below is therefore the left-to-right order of the strip.
    auto place = [&](QLabel* label, QWidget* control) {
        grid->addWidget(label, 0, col);
        grid->addWidget(control, 1, col);
        grid->setColumnStretch(col++, 1);
    };
    // The edit is named "ed" plus the field and the label "la" plus the field. The label is handed
    // back only when a pointer is given.
    auto buttonEdit = [&](const QString& field, const QString& caption, int style, QLabel** label) {
        auto* edit = new QLineEdit(location);
        edit->setObjectName(QStringLiteral("ed") + field);
        MarkButtonEdit(edit, style);
        auto* l = new QLabel(caption, location);
        l->setObjectName(QStringLiteral("la") + field);
        if (label)
            *label = l;
        place(l, edit);
        return edit;
    };
    // A part that is not asked for leaves its member null, and later code checks each member
    // before using it.
    if (parts & lpCity) {
        cbCity_Id = new QComboBox(location);
        cbCity_Id->setObjectName(QStringLiteral("cbCity_Id"));
        place(new QLabel(QStringLiteral("Город:"), location), cbCity_Id);
        // activated fires only on the user's choice. The programmatic changes made by removeCity
        // and SetComboId therefore do not run cityChanged.
        connect(cbCity_Id, &QComboBox::activated, this, [this] { cityChanged(); });
    }
    if (parts & lpSubRegion)
        edSUBREGION_ID = buttonEdit(QStringLiteral("SUBREGION_ID"), QStringLiteral("Район области:"), 0, nullptr);
    if (parts & lpLocation)
        edLOCATION_ID = buttonEdit(QStringLiteral("LOCATION_ID"), QStringLiteral("Населенный пункт:"), 0, nullptr);
    if (parts & lpDistrict)
        edDISTRICT_ID = buttonEdit(QStringLiteral("DISTRICT_ID"), QStringLiteral("Район:"), 1, &laDISTRICT_ID);
    if (parts & lpMetro)
        edMETRO_ID = buttonEdit(QStringLiteral("METRO_ID"), QStringLiteral("Метро:"), 0, &laMETRO_ID);
    if (parts & lpStreet)
        edSTREET_ID = buttonEdit(QStringLiteral("STREET_ID"), QStringLiteral("Улица:"), 0, &laSTREET_ID);
    if (parts & lpBuilding) {
        cbBuilding_Num = new QComboBox(location);
        cbBuilding_Num->setObjectName(QStringLiteral("cbBuilding_Num"));
        cbBuilding_Num->setEditable(true);
        // The house box starts disabled, and only streetRule enables it.
        cbBuilding_Num->setEnabled(false);
        laBuilding_Num = new QLabel(QStringLiteral("Дом:"), location);
        laBuilding_Num->setObjectName(QStringLiteral("laBuilding_Num"));
        laBuilding_Num->setEnabled(false);
        place(laBuilding_Num, cbBuilding_Num);
        // The house column alone gets no stretch.
        grid->setColumnStretch(col - 1, 0);
    }
    if (parts & lpComplex)
        edLIVE_COMPLEX_ID =
            buttonEdit(QStringLiteral("LIVE_COMPLEX_ID"), QStringLiteral("Жилой комплекс:"), 0, &laLIVE_COMPLEX_ID);
    top->addWidget(location, 1);

    auto* commands = new QVBoxLayout;
    btFind = new QPushButton(QStringLiteral("Найти"), this);
    btFind->setObjectName(QStringLiteral("btFind"));
    laClear = makeLink(QStringLiteral("laClear"), QStringLiteral("Сбросить"), this);
    laToogleExtendedState =
        makeLink(QStringLiteral("laToogleExtendedState"), QStringLiteral("Подробный"), this);
    auto* links = new QHBoxLayout;
    links->addWidget(laClear);
    links->addWidget(laToogleExtendedState);
    commands->addWidget(btFind);
    commands->addLayout(links);
    top->addLayout(commands);
    column->addLayout(top);

    m_itemsPanel = new QWidget(this);
    m_itemsPanel->setObjectName(QStringLiteral("pnItems"));
    auto* itemsGrid = new QGridLayout(m_itemsPanel);
    itemsGrid->setContentsMargins(0, 0, 0, 0);
    itemsGrid->setVerticalSpacing(2);
    // The row controls live in m_itemsPanel, which RegisterItems later hands to
    // RegisterFilterItems.
    BuildFilterControls(m_itemsPanel, m_rows);
    column->addWidget(m_itemsPanel, 1);

    connect(btFind, &QPushButton::clicked, this, [this] { Apply(); });
    connect(laClear, &QLabel::linkActivated, this, [this] { Reset(); });
    connect(laToogleExtendedState, &QLabel::linkActivated, this, [this] { ToggleExtended(); });
}

// The new caption is wrapped as a link again, so the label keeps emitting linkActivated.
void TInViewFilterFormWithLocation::SetToggleCaption(const QString& text) {
    laToogleExtendedState->setText(linkText(text));
}

// Checking one box unchecks the other, and unchecking does nothing, so both may be off. If either
// box is not found, no connection is made.
void TInViewFilterFormWithLocation::Exclusive(const QString& first, const QString& second) {
    auto* a = findChild<QCheckBox*>(first);
    auto* b = findChild<QCheckBox*>(second);
    if (!a || !b)
        return;
    // Each connection's context is the other box, so it goes away when that box is destroyed.
    connect(a, &QCheckBox::toggled, b, [b](bool on) {
        if (on)
            b->setChecked(false);
    });
    connect(b, &QCheckBox::toggled, a, [a](bool on) {
        if (on)
            a->setChecked(false);
    });
}

// Returns null for a null edit, for an edit that is not registered, and for an item whose first
// control is not a multi-select.
TDialogMultiSelectParam* TInViewFilterFormWithLocation::Selector(QLineEdit* edit) const {
    TFilterEditItem* item = edit ? Items().ItemByControl(edit) : nullptr;
    return item ? qobject_cast<TDialogMultiSelectParam*>(item->Control1) : nullptr;
}

// The location items are registered before the row items.
void TInViewFilterFormWithLocation::RegisterItems() {
    RegisterLocation();
    RegisterFilterItems(Items(), m_itemsPanel, m_rows, SubClass);
}

void TInViewFilterFormWithLocation::RegisterLocation() {
    TFilterEditList& items = Items();
    if (edSUBREGION_ID)
        items.AddEdit(edSUBREGION_ID, nullptr, QStringLiteral("SUBREGION_ID"), {}, QString(), &RS::FillSubregions,
                      6, false);
    if (cbCity_Id)
        items.AddEdit(cbCity_Id, nullptr, QStringLiteral("CITY_ID"), {}, QString(), &RS::FillCities, 1, false);
    // The closure reads the sub-region selector's value each time the list is filled. After
    // subRegionsChanged refills this edit, it therefore lists the localities of the current
    // sub-regions.
    if (edLOCATION_ID)
        // The localities of the chosen sub-regions only.
        items.AddEdit(edLOCATION_ID, nullptr, QStringLiteral("LOCATION_ID"), {}, QString(),
                      [this](TFillTarget& target, TIdList* ids, int parentId, quint8 mode) {
                          QString chosen;
                          if (TDialogMultiSelectParam* sub = Selector(edSUBREGION_ID))
                              chosen = sub->GetValue();
                          RS::FillLocations(target, ids, parentId, mode, chosen);
                      },
                      6, false);
    // District registration goes through the virtual AddDistrict, which derived forms override.
    if (edDISTRICT_ID)
        AddDistrict(edDISTRICT_ID, laDISTRICT_ID);
    if (edMETRO_ID)
        items.AddEdit(edMETRO_ID, nullptr, QStringLiteral("METRO_ID"), {}, QString(), RS::Generic(RefKind::Metro), 6, false);
    if (edSTREET_ID)
        items.AddEdit(edSTREET_ID, nullptr, QStringLiteral("STREET_ID"), {}, QString(), RS::Generic(RefKind::Streets), 6,
                      false);
    // The house box is registered without a fill procedure.
    if (cbBuilding_Num)
        items.AddEdit(cbBuilding_Num, nullptr, QStringLiteral("BUILDING_NUM"), {}, QString(), {}, 7, false);
    if (edLIVE_COMPLEX_ID)
        items.AddEdit(edLIVE_COMPLEX_ID, nullptr, QStringLiteral("LIVE_COMPLEX_ID"), {}, QString(),
                      RS::Generic(RefKind::LiveComplexes), 6, false);

    // These hooks must follow the AddEdit calls, because Selector finds an item only once it is
    // registered.
    if (TDialogMultiSelectParam* sub = Selector(edSUBREGION_ID))
        sub->OnChange = [this](QLineEdit*) { subRegionsChanged(); };
    if (TDialogMultiSelectParam* loc = Selector(edLOCATION_ID))
        loc->OnChange = [this](QLineEdit*) { locationsChanged(); };
    if (TDialogMultiSelectParam* streets = Selector(edSTREET_ID))
        streets->OnChange = [this](QLineEdit*) { streetRule(); };
}

void TInViewFilterFormWithLocation::SetDistrict(QLineEdit* edit, QLabel* label) {
    m_district = edit;
    m_districtLabel = label;
}

// The district pair uses m_district, so a district edit that was never passed to SetDistrict is
// skipped here, because Selector(nullptr) returns null.
void TInViewFilterFormWithLocation::UpdateControls() {
    const std::pair<QLineEdit*, QLabel*> choices[] = {
        {m_district, m_districtLabel}, {edMETRO_ID, laMETRO_ID}, {edLIVE_COMPLEX_ID, laLIVE_COMPLEX_ID},
        {edSTREET_ID, laSTREET_ID}};
    for (const auto& [edit, label] : choices) {
        TDialogMultiSelectParam* selector = Selector(edit);
        if (!selector)
            continue;
        // A list of one entry or none leaves nothing to choose.
        selector->SetEnabled(selector->Count() > 1);
        // The label follows the selector's enabled state, so a district list with a single entry
        // disables both the selector and its label.
        if (label)
            label->setEnabled(selector->GetEnabled());
    }
}

void TInViewFilterFormWithLocation::setParentLocation() {
    // Index 0 is the "-" entry, and an id of 0 or less also counts as no city.
    const int city = cbCity_Id && cbCity_Id->currentIndex() > 0 ? int(Items().GetComboId(cbCity_Id)) : 0;
    // The user's region is taken only when there is no city and no region is set yet.
    if (city <= 0 && m_region == 0)
        m_region = UserSettings().RegionId;
    // The parent is the city when one is chosen, otherwise the region. For example, with no city
    // and m_region 0, the parent becomes the user's RegionId.
    Items().SetParentId(city > 0 ? city : m_region);
    UpdateControls();
}

// Refills one control's list under the current parent id and fill parameter. It does nothing for a
// control that is not registered.
void TInViewFilterFormWithLocation::refill(QObject* control) {
    if (TFilterEditItem* item = control ? Items().ItemByControl(control) : nullptr)
        item->FillItem(Items().ParentId, Items().FillParam, item->FillProc);
}

void TInViewFilterFormWithLocation::removeCity() {
    if (!cbCity_Id)
        return;
    // Signals are blocked while the index is reset, so the change is silent.
    const QSignalBlocker blocker(cbCity_Id);
    // The "-" entry stands for no city.
    cbCity_Id->setCurrentIndex(cbCity_Id->count() > 0 ? 0 : -1);
}

void TInViewFilterFormWithLocation::cityChanged() {
    // A real city replaces the sub-region and locality choices. Choosing "-" keeps them.
    if (cbCity_Id->currentIndex() > 0) {
        for (QLineEdit* edit : {edSUBREGION_ID, edLOCATION_ID})
            if (TDialogMultiSelectParam* selector = Selector(edit))
                selector->Clear();
    }
    setParentLocation();
    streetRule();
}

// When the sub-region choice is emptied, the city and the parent stay as they are. Otherwise the
// city is dropped, the parent moves back to the region, and the localities are refilled for the
// new sub-regions.
void TInViewFilterFormWithLocation::subRegionsChanged() {
    TDialogMultiSelectParam* sub = Selector(edSUBREGION_ID);
    if (!sub || sub->IsEmpty())
        return;
    removeCity();
    setParentLocation();
    refill(edLOCATION_ID);
    streetRule();
}

// The same as for sub-regions, but no list is refilled.
void TInViewFilterFormWithLocation::locationsChanged() {
    TDialogMultiSelectParam* loc = Selector(edLOCATION_ID);
    if (!loc || loc->IsEmpty())
        return;
    removeCity();
    setParentLocation();
    streetRule();
}

// Counts the non-empty parts between "|". For example, "12|15" gives 2, and "" gives 0.
int TInViewFilterFormWithLocation::ChosenStreets() const {
    TDialogMultiSelectParam* streets = Selector(edSTREET_ID);
    return streets ? int(streets->GetValue().split(u'|', Qt::SkipEmptyParts).size()) : 0;
}

// The house box and its label are enabled only for exactly one street. Only in that case is the
// box refilled, using that street's value.
void TInViewFilterFormWithLocation::streetRule() {
    if (!cbBuilding_Num)
        return;
    const bool one = ChosenStreets() == 1;
    cbBuilding_Num->setEnabled(one);
    if (laBuilding_Num)
        laBuilding_Num->setEnabled(one);
    if (!one)
        return;
    RefillBuildingBox(cbBuilding_Num, Items(), Selector(edSTREET_ID)->GetValue(), true,
                      QStringLiteral("TInViewFilterFormWithLocation.FillBuildingList"));
}

// With no saved values, the user's region and city are used. Otherwise the saved REGION_ID and
// CITY_ID are used, and a missing value reads as 0. The parent id is set before the load.
void TInViewFilterFormWithLocation::BeforeLoad() {
    const TFilterValueList* values = Items().Values;
    int city = 0;
    if (!values || values->Count() == 0) {
        m_region = UserSettings().RegionId;
        city = UserSettings().CityId;
    } else {
        m_region = intValue(values->GetValue(QStringLiteral("REGION_ID"), false));
        city = intValue(values->GetValue(QStringLiteral("CITY_ID"), false));
    }
    Items().SetParentId(city > 0 ? city : m_region);
    if (cbCity_Id)
        Items().SetComboId(cbCity_Id, city);
    UpdateControls();
}

void TInViewFilterFormWithLocation::AfterLoad() {
    const TFilterValueList* values = Items().Values;
    const bool empty = !values || values->Count() == 0;
    // Loading emptied the box.
    if (empty && cbCity_Id)
        Items().SetComboId(cbCity_Id, UserSettings().CityId);
    // The house box is enabled for the loaded streets before its text is set.
    streetRule();
    if (cbBuilding_Num) {
        QString number = values ? values->GetValue(QStringLiteral("BUILDING_NUM"), false) : QString();
        // A saved number "0" shows as an empty box. Otherwise the text is the number followed by
        // the corpus, for example "12" and "a" give "12a".
        if (number == u"0")
            number.clear();
        const QString corpus = values ? values->GetValue(QStringLiteral("CORPUS"), false) : QString();
        // The text is set with the box's signals blocked.
        const QSignalBlocker blocker(cbBuilding_Num);
        cbBuilding_Num->setEditText(number + corpus);
    }
}

void TInViewFilterFormWithLocation::AfterApply() {
    TFilterValueList* values = Items().Values;
    if (!values)
        return;
    // A region is added only when one is set and the list does not already hold REGION_ID, so a
    // filter without a city still carries its region.
    if (m_region != 0 && values->IndexOf(QStringLiteral("REGION_ID"), false) < 0)
        values->Add(QStringLiteral("REGION_ID"), {}, QString::number(m_region), {}, 1, false);
    if (cbBuilding_Num) {
        const int streets = ChosenStreets();
        // Any count but one street drops the house number, both the box's text and the stored
        // value.
        if (streets != 1) {
            cbBuilding_Num->clearEditText();
            // The box's own item already stored the typed text; a dropped building keeps none.
            const int i = values->IndexOf(QStringLiteral("BUILDING_NUM"), false);
            if (i >= 0)
                values->GetItem(i)->Value.clear();
        }
        // When there is not exactly one street, the box's text has just been cleared, so the empty
        // text is passed.
        ApplyBuildingCondition(*values, streets, cbBuilding_Num->currentText());
    }
}

void TInViewFilterFormWithLocation::AfterClear() {
    m_region = 0;
}

// Clears every item and the house text, then applies at once, so the emptied filter takes effect
// without pressing Find.
void TInViewFilterFormWithLocation::Reset() {
    Items().Clear();
    if (cbBuilding_Num)
        cbBuilding_Num->clearEditText();
    Apply();
}

// --- row makers --------------------------------------------------------------------------

namespace InViewRows {

using K = TFilterControlKind;

TFilterItemRow Check(const QString& name, const QString& field, const QString& caption, quint8 kind,
                     TFilterExtensionFactory extension, int tag) {
    return {.Control = K::CheckBox, .Name = name, .Caption = caption, .Field = field, .Kind = kind,
            .Extension = std::move(extension), .Tag = tag};
}

// With no names given, the edits are named after the field, for example SQUARE gives edSQUARE_Min
// and edSQUARE_Max. When a first name is given, name2 is used exactly as it was passed.
TFilterItemRow Range(const QString& field, const QString& caption, QString name, QString name2) {
    if (name.isEmpty()) {
        name = QStringLiteral("ed") + field + QStringLiteral("_Min");
        name2 = QStringLiteral("ed") + field + QStringLiteral("_Max");
    }
    return {.Control = K::SpinEdit, .Name = name, .Caption = caption, .Field = field, .Field2 = field, .Kind = 5,
            .Name2 = name2, .Prompt = QStringLiteral("от"), .Prompt2 = QStringLiteral("до")};
}

// Dates names its edits "dt" plus the field plus _Min and _Max, and both ends filter the same
// field.
TFilterItemRow Dates(const QString& field, const QString& caption) {
    return {.Control = K::DateEdit, .Name = QStringLiteral("dt") + field + QStringLiteral("_Min"),
            .Caption = caption, .Field = field, .Field2 = field, .Kind = 5,
            .Name2 = QStringLiteral("dt") + field + QStringLiteral("_Max")};
}

// The combo is named "cb" plus the field and is filled from the given reference kind.
TFilterItemRow CheckedCombo(const QString& field, const QString& caption, int refKind) {
    return {.Control = K::CheckedComboBox, .Name = QStringLiteral("cb") + field, .Caption = caption,
            .Field = field, .Kind = 6, .Fill = TReferenceStrings::Generic(refKind)};
}

// The five boxes are named ckROOM_COUNT1 to ckROOM_COUNT5, and boxes 2 to 5 are SameLine. Only the
// first box carries the field and an extension, and that extension reads all five boxes by name.
std::vector<TFilterItemRow> RoomCount() {
    std::vector<TFilterItemRow> rows;
    const QString captions[] = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                QStringLiteral("5 и более")};
    for (int n = 1; n <= 5; ++n) {
        TFilterItemRow row{.Control = K::CheckBox, .Name = QStringLiteral("ckROOM_COUNT%1").arg(n),
                           .Caption = captions[n - 1], .SameLine = n > 1};
        if (n == 1) {
            row.Field = QStringLiteral("ROOM_COUNT");
            row.Kind = 7;
            row.Extension = [](const TFilterBuildContext& c) -> std::unique_ptr<TFilterEditExtension> {
                // The array starts with all pointers null before the lookups fill it.
                std::array<QCheckBox*, 5> boxes{};
                for (int i = 0; i < 5; ++i)
                    boxes[size_t(i)] = c.Get<QCheckBox>(QStringLiteral("ckROOM_COUNT%1").arg(i + 1));
                return std::make_unique<TRoomCountExtention>(boxes);
            };
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

TFilterItemRow FloorLimit() {
    return {.Control = K::ComboBox, .Name = QStringLiteral("cbFLOOR_LIMIT"), .Field = QStringLiteral("FLOOR_LIMIT"),
            .Kind = 7, .Fill = TReferenceStrings::Generic(refkind::FloorRestriction),
            .Extension = [](const TFilterBuildContext& c) -> std::unique_ptr<TFilterEditExtension> {
                return std::make_unique<TFloorLimitExtention>(c.Get<QComboBox>(QStringLiteral("cbFLOOR_LIMIT")));
            }};
}

// The ground range keeps fixed control names, clears Field2 and fills with square units. Its
// extension reads the minimum edit, the unit combo and the maximum edit by name. The unit combo
// comes as a second row on the same line and has no field of its own.
std::vector<TFilterItemRow> SquareGround(const QString& field, const QString& caption) {
    TFilterItemRow range = Range(field, caption, QStringLiteral("edSQUARE_GROUND_Min"),
                                 QStringLiteral("edSQUARE_GROUND_Max"));
    range.Field2.clear();
    range.Kind = 7;
    range.Fill = &TReferenceStrings::FillSquareUnits;
    range.Extension = [](const TFilterBuildContext& c) -> std::unique_ptr<TFilterEditExtension> {
        return std::make_unique<TSquareGroundExtention>(c.Get<TSpinEdit>(QStringLiteral("edSQUARE_GROUND_Min")),
                                                        c.Get<QComboBox>(QStringLiteral("cbSQUARE_GROUND_UNIT")),
                                                        c.Get<TSpinEdit>(QStringLiteral("edSQUARE_GROUND_Max")));
    };
    return {std::move(range), {.Control = K::ComboBox, .Name = QStringLiteral("cbSQUARE_GROUND_UNIT"),
                               .SameLine = true}};
}

} // namespace InViewRows
