#include "EstateFilterFixture.h"

#include "framework/choice/CheckedComboBox.h"
#include "framework/choice/DualListParam.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/EditWidgets.h"

#include <QCheckBox>
#include <QComboBox>

using namespace estatetest;

namespace {

// Puts a value into an item's controls the way a user would: the first entry of a list, 1
// (and 2) in number edits, a year's dates, a ticked box. Returns false when the item's
// list has no entry to choose.
bool setSample(TFilterFormEstate& form, TFilterEditItem& item) {
    QObject* c1 = item.Control1;
    QObject* c2 = item.Control2;
    const QString& field = item.FieldName;
    if (field == u"ROOM_COUNT" && item.Extension) {
        item.WriteValue(QStringLiteral("2|3"));
        return true;
    }
    if (field == u"DELIVERY_YEAR") {
        item.WriteValue(QStringLiteral("2|2027"));
        return true;
    }
    if (field == u"SQUARE_GROUND_M2") {
        item.WriteValue(QStringLiteral("1|2|1178"));
        return true;
    }
    if (field == u"FLOOR_LIMIT") {
        item.WriteValue(QStringLiteral("1245"));
        return true;
    }
    if (field == u"BUILDING_NUM") {
        form.Location->Streets->UnselectAll();
        form.Location->Streets->SelectNotify(540131);
        form.Location->cbBuilding_Num->setEditText(QStringLiteral("12а"));
        return true;
    }
    if (auto* check = qobject_cast<QCheckBox*>(c1)) {
        check->setChecked(true);
        return true;
    }
    if (auto* spin = qobject_cast<TSpinEdit*>(c1)) {
        spin->SetValue(1);
        if (auto* spin2 = qobject_cast<TSpinEdit*>(c2))
            spin2->SetValue(2);
        return true;
    }
    if (auto* date = qobject_cast<TDateEdit*>(c1)) {
        date->SetDate(QDate(2024, 1, 1));
        if (auto* date2 = qobject_cast<TDateEdit*>(c2))
            date2->SetDate(QDate(2024, 12, 31));
        return true;
    }
    if (auto* checked = qobject_cast<TekCheckedComboBox*>(c1)) {
        if (checked->count() == 0)
            return false;
        checked->SetChecked(0, true);
        return true;
    }
    if (auto* box = qobject_cast<QComboBox*>(c1)) {
        // The last entry: never the "-" of a list that starts with one.
        if (box->count() == 0 || (box->count() == 1 && box->itemText(0) == u"-"))
            return false;
        box->setCurrentIndex(box->count() - 1);
        if (auto* box2 = qobject_cast<QComboBox*>(c2))
            box2->setCurrentIndex(box2->count() - 1);
        return true;
    }
    if (auto* tree = qobject_cast<TTreeViewParam*>(c1)) {
        if (tree->Model()->TopCount() == 0)
            return false;
        tree->SetChecked(true, tree->Model()->Top(tree->Model()->TopCount() - 1)->Data.Id);
        return true;
    }
    if (auto* dual = qobject_cast<TDualListParam*>(c1)) {
        if (dual->Model()->Count() == 0)
            return false;
        dual->Select(dual->Model()->Rec(0).Id);
        return true;
    }
    return false;
}

struct DialogCase {
    DataClass dc;
    const char* name;
};

const DialogCase kDialogs[] = {
    {DC_COMMERCE, "Commerce"}, {DC_COMMERCE_DEMAND, "CommerceDemand"},
    {DC_FLAT, "Flat"},         {DC_FLAT_DEMAND, "FlatDemand"},
    {DC_HOUSE, "House"},       {DC_HOUSE_DEMAND, "HouseDemand"},
    {DC_GARAGE, "Garage"},     {DC_GARAGE_DEMAND, "GarageDemand"},
    {DC_LAND, "Land"},         {DC_LAND_DEMAND, "LandDemand"},
};

class EveryDialogTest : public EstateFilterTest, public ::testing::WithParamInterface<DialogCase> {};

} // namespace

// Every item of the dialog with a value gives a condition that the list's select takes, and
// "Очистить все поля" then leaves none.
TEST_P(EveryDialogTest, ItemsRunOnTheListAndClearToNothing) {
    const DataClass dc = GetParam().dc;
    UserSettings().RegionId = 54;
    TFilterFormEstate* form = Open(dc);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Фильтр"));
    Choose(form, form->Location->cbCity, 5401);
    ASSERT_EQ(form->Items().ParentId, 5401);

    QStringList sampled;
    QStringList empty;
    for (int i = 0; i < form->Items().Count(); ++i) {
        TFilterEditItem& item = *form->Items().GetItem(i);
        // The boxes of the "NOT_" items untick their pairs; their own tests show them.
        if (item.FieldName.startsWith(u"NOT_"))
            continue;
        if (setSample(*form, item))
            sampled << item.FieldName;
        else
            empty << item.FieldName;
    }
    form->Location->MapValue =
        dc % 2 == 1 ? QStringLiteral("55.1,37.1;55.2,37.2") : QStringLiteral("55.15,37.15");
    ASSERT_TRUE(Ok()) << boxes.join(u'\n').toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    // The demo has no partner sites and no Excel templates: their columns are tested with a
    // value of their own.
    for (const QString& field : empty) {
        EXPECT_TRUE(field == u"PUBLISH_PARTNER_IDS" || field == u"EXCEL_TEMPLATE_IDS") << field.toStdString();
        values.Add(field, {}, QStringLiteral("1"), {}, 6, false);
    }

    QStringList missing;
    for (const QString& field : sampled)
        if (Value(field).isEmpty())
            missing << field;
    EXPECT_TRUE(missing.isEmpty()) << "no condition: " << missing.join(u' ').toStdString();
    EXPECT_FALSE(Value(QStringLiteral("GEO_COORDINATES")).isEmpty());

    try {
        Found(dc);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what() << "\n" << lastWhere.toStdString();
    }

    // Reopened, the conditions show again; cleared, nothing is left.
    Open(dc);
    dialog->findChild<QPushButton*>(QStringLiteral("btClear"))->click();
    ASSERT_TRUE(Ok());
    QStringList left;
    for (int i = 0; i < values.Count(); ++i)
        if (!values.GetItem(i)->Value.isEmpty())
            left << values.GetItem(i)->FieldName + u'=' + values.GetItem(i)->Value;
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    EXPECT_TRUE(values.BuildWhere(nullptr).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EstateDialogs, EveryDialogTest, ::testing::ValuesIn(kDialogs),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return info.param.name; });
