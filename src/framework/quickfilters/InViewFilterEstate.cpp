/*
 * Chooses and builds the quick filter forms of the estate lists. GetFormClass maps a data class
 * and a section to the creator of one form class, and RegisterEstateQuickFilters puts a factory of
 * TInViewFilterEstate into the object list services. Each form's constructor describes its
 * controls as a vector of TFilterItemRow, made by the InViewRows makers and the local helpers, and
 * passes it to Build together with the location parts the form shows. Rows flagged SameLine share
 * a line with the rows before them.
 */
#include "framework/quickfilters/InViewFilterEstate.h"

#include "core/base/DataClasses.h"
#include "core/data/ReferenceStrings.h"
#include "core/data/References.h"
#include "framework/edit/EditWidgets.h"
#include "framework/filterform/FilterExtensions.h"
#include "framework/objects/ObjectServices.h"
#include "framework/objects/ViewEstate.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

using namespace InViewRows;

// --- TInViewFilterEstate -------------------------------------------------------------------

TInViewFilterFormClass TInViewFilterEstate::GetFormClass(quint8 dataClass, quint8 section) {
    // Sections: 1 active, 2 sale, 3 rent, 4 archive.
    if (section < 1 || section > 3)
        return nullptr;
    // Only sections 1 to 3 get this far, so the archive gets no form. Any data class other than
    // these four also returns null, so those lists get no quick filter.
    switch (dataClass) {
    case DC_FLAT:
        // A flat in the rent section (3) gets the rent form. Sections 1 and 2 both get the sale
        // form.
        return section == 3 ? &CreateInViewFilterForm<TfmInViewFilterFlatRent>
                            : &CreateInViewFilterForm<TfmInViewFilterFlatSale>;
    case DC_HOUSE:
        return &CreateInViewFilterForm<TfmInViewFilterHouse>;
    case DC_GARAGE:
        return &CreateInViewFilterForm<TfmInViewFilterGarage>;
    case DC_LAND:
        return &CreateInViewFilterForm<TfmInViewFilterLand>;
    default:
        return nullptr;
    }
}

// The current services are copied, one factory is replaced, and the whole set is stored back, so
// the other services keep their values.
void RegisterEstateQuickFilters() {
    TObjectListServices services = ObjectListServices();
    // Every call of the factory makes a new filter object.
    services.CreateEstateInViewFilter = [] { return std::make_unique<TInViewFilterEstate>(); };
    SetObjectListServices(std::move(services));
}

// --- TInViewFilterFormEstate ---------------------------------------------------------------

void TInViewFilterFormEstate::AddDistrict(QLineEdit* edit, QLabel* label) {
    // A form built without the district part has no edit, so nothing is registered for it.
    if (!edit)
        return;
    // The caption is the label's text, or empty when there is no label.
    Items().AddEdit(edit, nullptr, QStringLiteral("DISTRICT_ID"), {}, label ? label->text() : QString(),
                    TReferenceStrings::Generic(RefKind::Districts), 6, false);
    // UpdateControls enables the district pair through what SetDistrict records, not through
    // edDISTRICT_ID. Without this call, the district edit would never be enabled or disabled by
    // its entry count.
    SetDistrict(edit, label);
}

// --- the forms -----------------------------------------------------------------------------

namespace {

using K = TFilterControlKind;

// Returns a copy of the row with SameLine set, so the result of any maker can be wrapped inline.
TFilterItemRow sameLine(TFilterItemRow row) {
    row.SameLine = true;
    return row;
}

// The price edits: the rent in the rent section.
TFilterItemRow priceBySection(quint8 section) {
    // Both branches name their controls edPrice_Min and edPrice_Max, so the controls have the same
    // names in every section. For example, a house in section 2 filters PRICE_FULL_RUR, and the
    // same house form in section 3 filters RENT_FULL_RUR.
    if (section == 3)
        return Range(QStringLiteral("RENT_FULL_RUR"), QStringLiteral("Арендная ставка:"),
                     QStringLiteral("edPrice_Min"), QStringLiteral("edPrice_Max"));
    return Range(QStringLiteral("PRICE_FULL_RUR"), QStringLiteral("Цена:"), QStringLiteral("edPrice_Min"),
                 QStringLiteral("edPrice_Max"));
}

// The photo check is shared by every form in this file.
TFilterItemRow photo() {
    return Check(QStringLiteral("ckHAS_IMG_PHOTO"), QStringLiteral("HAS_IMG_PHOTO"), QStringLiteral("С фото"));
}

// Every caller then sets SameLine on the last row, which puts the update date beside the creation
// date.
void addHistory(std::vector<TFilterItemRow>& rows) {
    rows.push_back(Dates(QStringLiteral("REG_DT"), QStringLiteral("Дата создания:")));
    rows.push_back(Dates(QStringLiteral("EDIT_DT"), QStringLiteral("Дата обновления:")));
}

// The flat fields after the price (or rent) and the boxes of the first lines.
void addFlatDetails(std::vector<TFilterItemRow>& rows) {
    // With no names given, Range names these edits edSQUARE_LIVING_Min and edSQUARE_LIVING_Max.
    rows.push_back(Range(QStringLiteral("SQUARE_LIVING"), QStringLiteral("Жилая площадь:")));
    rows.push_back(sameLine(Range(QStringLiteral("SQUARE_KITCHEN"), QStringLiteral("Площадь кухни:"))));
    rows.push_back(Range(QStringLiteral("BALCONY_COUNT"), QStringLiteral("Кол-во балконов:")));
    rows.push_back(sameLine(Range(QStringLiteral("LOGGIA_COUNT"), QStringLiteral("Кол-во лоджий:"))));
    rows.push_back(CheckedCombo(QStringLiteral("BUILDING_MATERIAL_ID"), QStringLiteral("Материал дома:"), 43));
    rows.push_back(sameLine(CheckedCombo(QStringLiteral("PLANNING_ID"), QStringLiteral("Планировка:"), 42)));
    rows.push_back(sameLine(CheckedCombo(QStringLiteral("TOILET_ID"), QStringLiteral("Санузел:"), 76)));
    rows.push_back(Range(QStringLiteral("BUILDING_FLOOR"), QStringLiteral("Этажность:")));
    rows.push_back(sameLine(Range(QStringLiteral("OBJECT_FLOOR"), QStringLiteral("Этаж:"))));
    rows.push_back(sameLine(FloorLimit()));
}

// This form is used only for sections 1 and 2, which is why its price row is fixed to section 1
// (PRICE_FULL_RUR).
std::vector<TFilterItemRow> flatSaleRows() {
    std::vector<TFilterItemRow> rows;
    rows.push_back(CheckedCombo(QStringLiteral("FLAT_TYPE_ID"), QStringLiteral("Тип квартиры:"), 41));
    // All five room boxes are given SameLine, so the first box also joins the line of the flat
    // type combo.
    for (TFilterItemRow& row : RoomCount())
        rows.push_back(sameLine(std::move(row)));
    rows.push_back(sameLine(Range(QStringLiteral("SQUARE_HOUSE"), QStringLiteral("Общая площадь:"))));
    rows.push_back(priceBySection(1));
    rows.push_back(sameLine(Check(QStringLiteral("ckMORTGAGE"), QStringLiteral("MORTGAGE"), QStringLiteral("Ипотека"))));
    rows.push_back(sameLine(photo()));
    rows.push_back(sameLine(
        Check(QStringLiteral("ckNEW_BUILDING"), QStringLiteral("NEW_BUILDING"), QStringLiteral("Новостройки"))));
    // The quarter's item reads both edits; the year's has no value of its own.
    rows.push_back({.Control = K::SpinEdit, .Name = QStringLiteral("edDELIVERY_QUARTER"),
                    .Caption = QStringLiteral("Срок сдачи до:"), .Field = QStringLiteral("DELIVERY_QUARTER"),
                    .Kind = 7,
                    .Extension = [](const TFilterBuildContext& c) -> std::unique_ptr<TFilterEditExtension> {
                        // The two spin edits are looked up by name when the extension is built.
                        // Renaming either one breaks this lookup, and wholeNumbers finds both by
                        // the same names.
                        return std::make_unique<TDeliveryExtention>(
                            c.Get<TSpinEdit>(QStringLiteral("edDELIVERY_QUARTER")),
                            c.Get<TSpinEdit>(QStringLiteral("edDELIVERY_YEAR")));
                    },
                    .Prompt = QStringLiteral("Квартал"), .SameLine = true});
    // The year row has no caption; its prompt alone labels it beside the quarter.
    rows.push_back({.Control = K::SpinEdit, .Name = QStringLiteral("edDELIVERY_YEAR"),
                    .Field = QStringLiteral("DELIVERY_YEAR"), .Kind = 7,
                    .Extension = [](const TFilterBuildContext&) { return std::make_unique<TFilterEditExtension>(); },
                    .Prompt = QStringLiteral("Год"), .SameLine = true});
    addFlatDetails(rows);
    rows.push_back(sameLine(Check(QStringLiteral("ckACTIVE_EXCHANGE"), QStringLiteral("ACTIVE_EXCHANGE"),
                                  QStringLiteral("Обмен"))));
    // Both exchange boxes concern ACTIVE_EXCHANGE. The constructor later makes them exclusive, so
    // at most one of them is checked.
    rows.push_back(sameLine(Check(
        QStringLiteral("ckNOT_ACTIVE_EXCHANGE"), QStringLiteral("NOT_ACTIVE_EXCHANGE"), QStringLiteral("Чистая продажа"),
        7, [](const TFilterBuildContext& c) -> std::unique_ptr<TFilterEditExtension> {
            return std::make_unique<TNotEqualCheckBoxExtention>(
                c.Get<QCheckBox>(QStringLiteral("ckNOT_ACTIVE_EXCHANGE")), QStringLiteral("ACTIVE_EXCHANGE"));
        })));
    addHistory(rows);
    // The last row is the update date.
    rows.back().SameLine = true;
    return rows;
}

// The rent rows drop mortgage, new building, delivery and exchange, and add furniture and
// household appliances.
std::vector<TFilterItemRow> flatRentRows() {
    std::vector<TFilterItemRow> rows;
    rows.push_back(CheckedCombo(QStringLiteral("FLAT_TYPE_ID"), QStringLiteral("Тип квартиры:"), 41));
    for (TFilterItemRow& row : RoomCount())
        rows.push_back(sameLine(std::move(row)));
    rows.push_back(sameLine(Range(QStringLiteral("SQUARE_HOUSE"), QStringLiteral("Общая площадь:"))));
    rows.push_back(priceBySection(3));
    rows.push_back(sameLine(photo()));
    rows.push_back(sameLine(CheckedCombo(QStringLiteral("FURNITURE_IDS"), QStringLiteral("Мебель:"), 111)));
    rows.push_back(
        sameLine(CheckedCombo(QStringLiteral("HOUSEHOLD_TECHNIQUE_IDS"), QStringLiteral("Бытовая техника:"), 112)));
    addFlatDetails(rows);
    addHistory(rows);
    rows.back().SameLine = true;
    return rows;
}

// The quarter and year of the hand-over are whole numbers typed without spin buttons.
void wholeNumbers(QWidget* form) {
    // Controls are found by object name, and a name that is not found is skipped.
    for (const char* name : {"edDELIVERY_QUARTER", "edDELIVERY_YEAR"})
        if (auto* spin = form->findChild<TSpinEdit*>(QLatin1String(name))) {
            spin->SetValueType(TSpinEdit::TValueType::Integer);
            spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
        }
}

} // namespace

TfmInViewFilterFlatSale::TfmInViewFilterFlatSale(QWidget* panel, TFilterValueList* values, quint8 dataClass,
                                                 quint8 section, quint8 fillParam)
    : TInViewFilterFormEstate(panel, values, dataClass, section, fillParam) {
    setObjectName(QStringLiteral("fmInViewFilterFlatSale"));
    // Build must run first: wholeNumbers and Exclusive look up controls that Build creates, and
    // before it they would find nothing and silently do nothing.
    Build(lpAll, flatSaleRows());
    wholeNumbers(this);
    Exclusive(QStringLiteral("ckACTIVE_EXCHANGE"), QStringLiteral("ckNOT_ACTIVE_EXCHANGE"));
}

TfmInViewFilterFlatRent::TfmInViewFilterFlatRent(QWidget* panel, TFilterValueList* values, quint8 dataClass,
                                                 quint8 section, quint8 fillParam)
    : TInViewFilterFormEstate(panel, values, dataClass, section, fillParam) {
    setObjectName(QStringLiteral("fmInViewFilterFlatRent"));
    Build(lpAll, flatRentRows());
}

TfmInViewFilterHouse::TfmInViewFilterHouse(QWidget* panel, TFilterValueList* values, quint8 dataClass,
                                           quint8 section, quint8 fillParam)
    : TInViewFilterFormEstate(panel, values, dataClass, section, fillParam) {
    setObjectName(QStringLiteral("fmInViewFilterHouse"));
    // The house form serves sections 1 to 3, so its price row follows the section it is given.
    std::vector<TFilterItemRow> rows{CheckedCombo(QStringLiteral("HOUSE_TYPE_ID"), QStringLiteral("Тип дома:"), 64)};
    for (TFilterItemRow& row : SquareGround(QStringLiteral("SQUARE_GROUND_M2"), QStringLiteral("Площадь участка:")))
        rows.push_back(sameLine(std::move(row)));
    rows.push_back(Range(QStringLiteral("SQUARE_HOUSE"), QStringLiteral("Общая площадь:")));
    rows.push_back(sameLine(priceBySection(section)));
    // Mortgage and exchange mean nothing to a rent.
    if (section != 3) {
        rows.push_back(
            sameLine(Check(QStringLiteral("ckMORTGAGE"), QStringLiteral("MORTGAGE"), QStringLiteral("Ипотека"))));
        rows.push_back(sameLine(photo()));
        rows.push_back(sameLine(
            Check(QStringLiteral("ckACTIVE_EXCHANGE"), QStringLiteral("ACTIVE_EXCHANGE"), QStringLiteral("Обмен"))));
    } else {
        // In the rent section the photo check is the only box after the price.
        rows.push_back(sameLine(photo()));
    }
    addHistory(rows);
    rows.back().SameLine = true;
    Build(lpAll, std::move(rows));
}

TfmInViewFilterGarage::TfmInViewFilterGarage(QWidget* panel, TFilterValueList* values, quint8 dataClass,
                                             quint8 section, quint8 fillParam)
    : TInViewFilterFormEstate(panel, values, dataClass, section, fillParam) {
    setObjectName(QStringLiteral("fmInViewFilterGarage"));
    std::vector<TFilterItemRow> rows{
        CheckedCombo(QStringLiteral("GARAGE_TYPE_ID"), QStringLiteral("Вид гаража:"), 77),
        sameLine(Range(QStringLiteral("SQUARE"), QStringLiteral("Площадь:"))), sameLine(priceBySection(section))};
    addHistory(rows);
    rows.back().SameLine = true;
    // Garages show city, sub-region, locality, district and street. They do not show metro, house
    // or residential complex.
    Build(lpCity | lpSubRegion | lpLocation | lpDistrict | lpStreet, std::move(rows));
}

TfmInViewFilterLand::TfmInViewFilterLand(QWidget* panel, TFilterValueList* values, quint8 dataClass,
                                         quint8 section, quint8 fillParam)
    : TInViewFilterFormEstate(panel, values, dataClass, section, fillParam) {
    setObjectName(QStringLiteral("fmInViewFilterLand"));
    std::vector<TFilterItemRow> rows{CheckedCombo(QStringLiteral("LAND_TYPE_ID"), QStringLiteral("Тип участка:"), 94)};
    for (TFilterItemRow& row : SquareGround(QStringLiteral("SQUARE_GROUND_M2"), QStringLiteral("Площадь участка:")))
        rows.push_back(sameLine(std::move(row)));
    rows.push_back(sameLine(priceBySection(section)));
    // The water check has no SameLine, so it starts a new line after the price.
    rows.push_back(Check(QStringLiteral("ckWATER"), QStringLiteral("WATER"), QStringLiteral("Вода"), 7,
                         [](const TFilterBuildContext& c) -> std::unique_ptr<TFilterEditExtension> {
                             return std::make_unique<TEnumCheckBoxExtention>(c.Get<QCheckBox>(QStringLiteral("ckWATER")),
                                                                            QStringLiteral("WATER_ID"));
                         }));
    rows.push_back(sameLine(Check(QStringLiteral("ckELECTRICITY"), QStringLiteral("ELECTRICITY"),
                                  QStringLiteral("Электричество"), 7,
                                  [](const TFilterBuildContext& c) -> std::unique_ptr<TFilterEditExtension> {
                                      return std::make_unique<TElectricityExtention>(
                                          c.Get<QCheckBox>(QStringLiteral("ckELECTRICITY")));
                                  })));
    rows.push_back(sameLine(photo()));
    addHistory(rows);
    // The last two rows are the two dates, and both are joined to the line of the checks. Here
    // that is rows[n-2] (REG_DT) and rows[n-1] (EDIT_DT), which follow the photo check.
    rows[rows.size() - 2].SameLine = true;
    rows.back().SameLine = true;
    // Land shows only city, sub-region and locality.
    Build(lpCity | lpSubRegion | lpLocation, std::move(rows));
}
