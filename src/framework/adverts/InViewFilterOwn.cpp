/*
 * Chooses and builds the quick filter forms of the advert lists. GetFormClass maps the data class
 * and sub class to a factory for one of five forms. Each form constructor sets its object name and
 * passes Build a mask of location parts and a row list made by the helpers in the anonymous
 * namespace. The sub class sets the deal: 11 and 12 get price and exchange rows, 14 and 15 get
 * rent rows. AddDistrict registers the district edit as an id list field and then hands it to the
 * base district setup.
 */
#include "framework/adverts/InViewFilterOwn.h"

#include "core/data/ReferenceStrings.h"
#include "core/data/References.h"
#include "framework/filterform/FilterExtensions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace InViewRows;

// --- TInViewFilterOwn ---------------------------------------------------------------------

TInViewFilterFormClass TInViewFilterOwn::GetFormClass(quint8 dataClass, quint8 subClass) {
    // Flats have a form only for sub classes 11, 12 and 14, 15; any other flat sub class returns
    // nullptr, as does an unknown data class. Houses, garages and land use one form for every sub
    // class and vary their rows inside the constructor.
    switch (dataClass) {
    case DC_OWN_FLAT:
        if (subClass == 11 || subClass == 12)
            return &CreateInViewFilterForm<TfmInViewFilterOwnFlatSale>;
        if (subClass == 14 || subClass == 15)
            return &CreateInViewFilterForm<TfmInViewFilterOwnFlatRent>;
        return nullptr;
    case DC_OWN_HOUSE:
        return &CreateInViewFilterForm<TfmInViewFilterOwnHouse>;
    case DC_OWN_GARAGE:
        return &CreateInViewFilterForm<TfmInViewFilterOwnGarage>;
    case DC_OWN_LAND:
        return &CreateInViewFilterForm<TfmInViewFilterOwnLand>;
    default:
        return nullptr;
    }
}

// --- TInViewFilterFormOwn -----------------------------------------------------------------

void TInViewFilterFormOwn::AddDistrict(QLineEdit* edit, QLabel* label) {
    // A null edit means the panel has no district field, so nothing is registered and SetDistrict
    // is not called.
    if (!edit)
        return;
    // The field is DISTRICT_IDS, the caption is the label's text (empty without a label), and the
    // choices come from the district reference strings.
    Items().AddEdit(edit, nullptr, QStringLiteral("DISTRICT_IDS"), {}, label ? label->text() : QString(),
                    TReferenceStrings::Generic(RefKind::Districts), 6, false);
    SetDistrict(edit, label);
}

// --- the forms ----------------------------------------------------------------------------

namespace {

// The price edits edPrice_Min/Max: the price for sale and purchase, the rent for the rent
// deals, nothing for every deal at once.
TFilterItemRow priceBySubClass(quint8 subClass) {
    // Starts as the sale price row and is then retargeted by sub class. For example, 14 moves both
    // edits to RENT_RUR with the rent caption, 11 keeps PRICE, and 0 clears both fields so the
    // edits keep their names but filter no column.
    TFilterItemRow row = Range(QStringLiteral("PRICE"), QStringLiteral("Цена:"), QStringLiteral("edPrice_Min"),
                               QStringLiteral("edPrice_Max"));
    if (subClass == 14 || subClass == 15) {
        // Min and max both bind to the one column RENT_RUR, which makes it a range on that column.
        row.Field = row.Field2 = QStringLiteral("RENT_RUR");
        row.Caption = QStringLiteral("Арендная ставка:");
    } else if (subClass != 11 && subClass != 12) {
        row.Field.clear();
        row.Field2.clear();
    }
    return row;
}

TFilterItemRow exchangeRow() {
    // The extension is created at Build time from the context. It looks up the check box by its
    // name, so the name here must match the row's own name, and it receives the sub class.
    return Check(QStringLiteral("ckEXCHANGE"), QStringLiteral("EXCHANGE"), QStringLiteral("Обмен"), 7,
                 [](const TFilterBuildContext& c) -> std::unique_ptr<TFilterEditExtension> {
                     return std::make_unique<TOwnExchangeExtention>(c.Get<QCheckBox>(QStringLiteral("ckEXCHANGE")),
                                                                   c.SubClass);
                 });
}

// Every form in this file ends its rows with this check.
TFilterItemRow noAdvertRow() {
    // "Нет в рекламе" is the operator's stage 4.
    return Check(QStringLiteral("ckNoAdvert"), QStringLiteral("STAGE"), QStringLiteral("Нет в рекламе"), 1, {}, 4);
}

// Builds the shared flat row list. With rent set, RENT_RUR takes the place of the named price
// edits, furniture and appliance checks take the place of the new building check, and the exchange
// checks are left out. SameLine is always set through back() right after a push, so it marks the
// row just added.
std::vector<TFilterItemRow> flatRows(quint8 subClass, bool rent) {
    std::vector<TFilterItemRow> rows;
    rows.push_back(CheckedCombo(QStringLiteral("FLAT_TYPE_ID"), QStringLiteral("Тип квартиры:"), 41));
    // RoomCount yields several rows; moving them in one by one keeps their order.
    for (TFilterItemRow& row : RoomCount())
        rows.push_back(std::move(row));
    rows.push_back(Range(QStringLiteral("SQUARE_HOUSE"), QStringLiteral("Общая площадь:")));
    if (rent)
        rows.push_back(Range(QStringLiteral("RENT_RUR"), QStringLiteral("Арендная ставка:")));
    else
        rows.push_back(Range(QStringLiteral("PRICE"), QStringLiteral("Цена:"), QStringLiteral("edPrice_Min"),
                             QStringLiteral("edPrice_Max")));
    rows.push_back(Check(QStringLiteral("ckWITH_PHOTO"), QStringLiteral("HAS_IMG_PHOTO"), QStringLiteral("С фото")));
    if (rent) {
        rows.push_back(Check(QStringLiteral("ckWITH_FURNITURE"), QStringLiteral("WITH_FURNITURE"),
                             QStringLiteral("Мебель")));
        rows.back().SameLine = true;
        rows.push_back(Check(QStringLiteral("ckWITH_HOUSEHOLD_TECHNIQUE"), QStringLiteral("WITH_HOUSEHOLD_TECHNIQUE"),
                             QStringLiteral("Бытовая техника")));
        rows.back().SameLine = true;
    } else {
        rows.push_back(Check(QStringLiteral("ckNEW_BUILDING"), QStringLiteral("NEW_BUILDING"),
                             QStringLiteral("Новостройки")));
        rows.back().SameLine = true;
    }
    rows.push_back(Range(QStringLiteral("SQUARE_LIVING"), QStringLiteral("Жилая площадь:")));
    rows.push_back(Range(QStringLiteral("SQUARE_KITCHEN"), QStringLiteral("Площадь кухни:")));
    rows.push_back(Range(QStringLiteral("BUILDING_FLOOR"), QStringLiteral("Этажность:")));
    rows.push_back(Range(QStringLiteral("OBJECT_FLOOR"), QStringLiteral("Этаж:")));
    rows.push_back(FloorLimit());
    rows.back().SameLine = true;
    if (!rent) {
        rows.push_back(exchangeRow());
        // The caption follows the sub class: 12 shows "Чистая покупка", and 11 (any other) shows
        // "Чистая продажа".
        rows.push_back(Check(
            QStringLiteral("ckNOT_EXCHANGE"), QStringLiteral("NOT_EXCHANGE"),
            subClass == 12 ? QStringLiteral("Чистая покупка") : QStringLiteral("Чистая продажа"), 7,
            [](const TFilterBuildContext& c) -> std::unique_ptr<TFilterEditExtension> {
                // The name looked up here must match the row's name above, or the extension gets
                // no check box.
                return std::make_unique<TOwnNotExchangeExtention>(c.Get<QCheckBox>(QStringLiteral("ckNOT_EXCHANGE")),
                                                                  c.SubClass);
            }));
        rows.back().SameLine = true;
    }
    rows.push_back(Dates(QStringLiteral("REG_DT"), QStringLiteral("Дата создания:")));
    rows.push_back(Dates(QStringLiteral("EDIT_DT"), QStringLiteral("Дата обновления:")));
    rows.push_back(noAdvertRow());
    return rows;
}

} // namespace

TfmInViewFilterOwnFlatSale::TfmInViewFilterOwnFlatSale(QWidget* panel, TFilterValueList* values, quint8 dataClass,
                                                       quint8 subClass, quint8 fillParam)
    : TInViewFilterFormOwn(panel, values, dataClass, subClass, fillParam) {
    setObjectName(QStringLiteral("fmInViewFilterOwnFlatSale"));
    // Every location part except the complex.
    Build(lpAll & ~lpComplex, flatRows(subClass, false));
    // Only the sale form ties these two checks together, because the rent rows have neither.
    Exclusive(QStringLiteral("ckEXCHANGE"), QStringLiteral("ckNOT_EXCHANGE"));
}

TfmInViewFilterOwnFlatRent::TfmInViewFilterOwnFlatRent(QWidget* panel, TFilterValueList* values, quint8 dataClass,
                                                       quint8 subClass, quint8 fillParam)
    : TInViewFilterFormOwn(panel, values, dataClass, subClass, fillParam) {
    setObjectName(QStringLiteral("fmInViewFilterOwnFlatRent"));
    Build(lpAll & ~lpComplex, flatRows(subClass, true));
}

TfmInViewFilterOwnHouse::TfmInViewFilterOwnHouse(QWidget* panel, TFilterValueList* values, quint8 dataClass,
                                                 quint8 subClass, quint8 fillParam)
    : TInViewFilterFormOwn(panel, values, dataClass, subClass, fillParam) {
    setObjectName(QStringLiteral("fmInViewFilterOwnHouse"));
    // The house price row follows priceBySubClass, so sub classes 14 and 15 filter on rent.
    std::vector<TFilterItemRow> rows{Range(QStringLiteral("SQUARE_GROUND"), QStringLiteral("Площадь участка:")),
                                     Range(QStringLiteral("SQUARE_HOUSE"), QStringLiteral("Общая площадь:")),
                                     priceBySubClass(subClass),
                                     Check(QStringLiteral("ckWITH_PHOTO"), QStringLiteral("HAS_IMG_PHOTO"),
                                           QStringLiteral("С фото"))};
    // Exchange is offered only for sale and purchase, and it shares the photo check's line.
    if (subClass == 11 || subClass == 12) {
        rows.push_back(exchangeRow());
        rows.back().SameLine = true;
    }
    rows.push_back(Dates(QStringLiteral("REG_DT"), QStringLiteral("Дата создания:")));
    rows.push_back(Dates(QStringLiteral("EDIT_DT"), QStringLiteral("Дата обновления:")));
    rows.push_back(noAdvertRow());
    Build(lpAll & ~lpComplex, std::move(rows));
}

TfmInViewFilterOwnGarage::TfmInViewFilterOwnGarage(QWidget* panel, TFilterValueList* values, quint8 dataClass,
                                                   quint8 subClass, quint8 fillParam)
    : TInViewFilterFormOwn(panel, values, dataClass, subClass, fillParam) {
    setObjectName(QStringLiteral("fmInViewFilterOwnGarage"));
    // Garages show only the location parts listed here and no feature rows: just price, the two
    // dates and the stage check.
    Build(lpCity | lpSubRegion | lpLocation | lpDistrict | lpStreet,
          {priceBySubClass(subClass), Dates(QStringLiteral("REG_DT"), QStringLiteral("Дата создания:")),
           Dates(QStringLiteral("EDIT_DT"), QStringLiteral("Дата обновления:")), noAdvertRow()});
}

TfmInViewFilterOwnLand::TfmInViewFilterOwnLand(QWidget* panel, TFilterValueList* values, quint8 dataClass,
                                               quint8 subClass, quint8 fillParam)
    : TInViewFilterFormOwn(panel, values, dataClass, subClass, fillParam) {
    setObjectName(QStringLiteral("fmInViewFilterOwnLand"));
    std::vector<TFilterItemRow> rows{Range(QStringLiteral("SQUARE_GROUND"), QStringLiteral("Площадь участка:")),
                                     priceBySubClass(subClass),
                                     Check(QStringLiteral("ckWATER"), QStringLiteral("WATER"), QStringLiteral("Вода")),
                                     Check(QStringLiteral("ckELECTRICITY"), QStringLiteral("ELECTRICITY"),
                                           QStringLiteral("Электричество")),
                                     Check(QStringLiteral("ckDACHA"), QStringLiteral("DACHA"), QStringLiteral("Дача")),
                                     Check(QStringLiteral("ckWITH_PHOTO"), QStringLiteral("HAS_IMG_PHOTO"),
                                           QStringLiteral("С фото"))};
    // The indices are 0 ground area, 1 price, 2 water, 3 electricity, 4 dacha and 5 photo.
    // Starting at 3 keeps water at the head of a line, with the other checks after it. The loop
    // runs before the dates are pushed, so the dates keep their own lines.
    for (size_t i = 3; i < rows.size(); ++i)
        rows[i].SameLine = true;
    rows.push_back(Dates(QStringLiteral("REG_DT"), QStringLiteral("Дата создания:")));
    rows.push_back(Dates(QStringLiteral("EDIT_DT"), QStringLiteral("Дата обновления:")));
    rows.push_back(noAdvertRow());
    // Land omits the district and street parts.
    Build(lpCity | lpSubRegion | lpLocation, std::move(rows));
}
