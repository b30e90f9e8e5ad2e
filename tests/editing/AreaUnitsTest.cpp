/*
 * Checks AreaInOtherUnits, which converts an area in the chosen unit into every other unit by the
 * ratio of their factors. It also checks ShowAreaInOtherUnits, which fills a label from a spin
 * edit, a combo box and a city's unit book.
 */
#include "EditingFixture.h"

#include "core/base/TextUtils.h"
#include "core/data/ReferenceStrings.h"
#include "editing/estate/AreaUnits.h"
#include "framework/edit/EditWidgets.h"
#include "core/base/IdList.h"

#include <QComboBox>
#include <QLabel>

namespace {

struct AreaUnitsCase {
    const char* name;
    double area;
    int chosen;
    QList<TAreaUnit> units;
    QString expected;
};

const QList<TAreaUnit> kAreaUnitsDemo{{"кв.м", 1}, {"сот.", 100}, {"га", 10000}};

// The area is multiplied by the chosen factor and divided by each other one. So 10 of factor 100
// is 10·100/1 = 1000 кв.м and 10·100/10000 = 0,1 га, written with a decimal comma. A target of
// factor 0 is skipped, while a chosen factor of 0 makes every result 0.
TEST(AreaUnitsTest, AreaInEveryOtherUnit) {
    const AreaUnitsCase cases[] = {
        {"hundredths", 10, 1, kAreaUnitsDemo, "1000 кв.м, 0,1 га"},
        {"square metres", 2500, 0, kAreaUnitsDemo, "25 сот., 0,25 га"},
        {"a third keeps 15 digits", 1, 0, {{"a", 1}, {"b", 3}}, "0,333333333333333 b"},
        {"a unit of factor 0 is left out", 10, 1, {{"кв.м", 1}, {"сот.", 100}, {"ноль", 0}}, "1000 кв.м"},
        {"a chosen unit of factor 0 gives 0", 10, 2, {{"кв.м", 1}, {"сот.", 100}, {"ноль", 0}},
         "0 кв.м, 0 сот."},
        {"no other unit", 5, 0, {{"кв.м", 1}}, ""},
        {"no unit chosen", 5, -1, kAreaUnitsDemo, ""},
    };
    for (const AreaUnitsCase& c : cases)
        EXPECT_EQ(AreaInOtherUnits(c.area, c.chosen, c.units), c.expected) << c.name;
}

class AreaUnitsBookTest : public edtest::EditingTest {};

// The label reads the factors from the city's book by the combo's positions.
TEST_F(AreaUnitsBookTest, LabelFollowsTheBookAndKeepsItsTextWithoutUnit) {
    // Book 5401 fills the combo. With no unit selected the label keeps its earlier text, and index
    // 1 gives the same result as the demo-units case.
    TStringListTarget lines;
    TIdList ids;
    TReferenceStrings::FillSquareUnits(lines, &ids, 5401, 0);
    QComboBox unit;
    unit.addItems(lines.Lines);
    TSpinEdit area;
    area.SetText(QStringLiteral("10"));
    QLabel label(QStringLiteral("прежний"));

    unit.setCurrentIndex(-1);
    ShowAreaInOtherUnits(&label, &area, &unit, 5401);
    EXPECT_EQ(label.text(), QStringLiteral("прежний"));

    unit.setCurrentIndex(1);
    ShowAreaInOtherUnits(&label, &area, &unit, 5401);
    EXPECT_EQ(label.text(), QStringLiteral("1000 кв.м, 0,1 га"));
}

} // namespace
