/*
 * Checks the quick-filter panel that estate lists show above their rows: which form each kind and
 * section gets, that every item of each form turns into conditions the list's select and the
 * kind's view accept, that "Сбросить" clears them, and how the location selectors, the building
 * box, range checks and paired boxes react. QuickFilterTest builds on EstateFilterTest, switches
 * ShowInViewFilter on, registers the object lists and estate quick filters, then builds a form
 * manager over a window of its own. Show stores the view, and Panel, Form, Conditions and Rows all
 * read through it. TearDown clears the filter values FilterManager keeps per kind and section, so
 * no test inherits another's conditions.
 */
#include "../filterdialogs/EstateFilterFixture.h"

#include "core/ui/FormManager.h"
#include "core/ui/Selectors.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/choice/MultiSelect.h"
#include "framework/edit/EditWidgets.h"
#include "framework/filter/Filter.h"
#include "framework/list/ViewFormToolbar.h"
#include "framework/objects/ObjectLists.h"
#include "framework/objects/ObjectServices.h"
#include "framework/objects/ViewEstate.h"
#include "framework/quickfilters/InViewFilterEstate.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

using namespace estatetest;

namespace {

// Puts a value into an item's controls the way a user would; false when its list is empty.
bool setSample(TFilterEditItem& item) {
    // Fields whose stored value has several parts are matched by name first; every other item is
    // handled by the class of its first control.
    const QString& field = item.FieldName;
    if (field == u"ROOM_COUNT") {
        // The stored value is written straight in, pipe-separated, without going through the
        // controls.
        item.WriteValue(QStringLiteral("2|5"));
        return true;
    }
    if (field == u"DELIVERY_QUARTER") {
        item.WriteValue(QStringLiteral("2|2027"));
        return true;
    }
    // A false return keeps the field out of sampled, so the test expects no condition for it.
    if (field == u"DELIVERY_YEAR" || field == u"BUILDING_NUM" || field == u"CITY_ID")
        return false; // no value of its own; the building and the city have their own tests
    if (field == u"SQUARE_GROUND_M2") {
        // The third part is the first id of the item's own list.
        item.WriteValue(QStringLiteral("1|2|%1").arg(item.Ids->GetId(0)));
        return true;
    }
    if (field == u"FLOOR_LIMIT") {
        item.WriteValue(QStringLiteral("1245"));
        return true;
    }
    if (field.startsWith(u"NOT_"))
        return false; // unticks its pair
    QObject* c1 = item.Control1;
    // A multi-select gets its last entry; an empty list yields false, so no condition is demanded
    // for it.
    if (auto* multi = qobject_cast<TDialogMultiSelectParam*>(c1)) {
        if (multi->Count() == 0)
            return false;
        multi->SetValue(QString::number(multi->Ids.GetId(multi->Count() - 1)));
        return true;
    }
    if (auto* check = qobject_cast<QCheckBox*>(c1)) {
        check->setChecked(true);
        return true;
    }
    // Min 1 and max 2.5 give a valid range; InvalidKitchenRangeIsNamed shows that a minimum above
    // the maximum stops the apply.
    if (auto* spin = qobject_cast<TSpinEdit*>(c1)) {
        spin->SetValue(1);
        qobject_cast<TSpinEdit*>(item.Control2)->SetValue(2.5);
        return true;
    }
    // A whole-year date range, start before end, so the range is valid.
    if (auto* date = qobject_cast<TDateEdit*>(c1)) {
        date->SetDate(QDate(2024, 1, 1));
        qobject_cast<TDateEdit*>(item.Control2)->SetDate(QDate(2024, 12, 31));
        return true;
    }
    if (auto* checked = qobject_cast<TekCheckedComboBox*>(c1)) {
        if (checked->count() == 0)
            return false;
        checked->SetChecked(0, true);
        return true;
    }
    // Any other control class fails the test, so a new kind of control needs a sample here before
    // the forms can pass.
    ADD_FAILURE() << "no sample for " << field.toStdString();
    return false;
}

// One form under test; basic and extended are design heights, compared after form->ScaleValue, and
// price is the field the edPrice_Min edit must filter.
struct FormCase {
    DataClass dc;
    int section;
    const char* form;
    int basic;
    int extended;
    const char* price; // the field of the price edits
};

// Flat sections 1 and 2 share the sale form and section 3 has the rent form; the other kinds use
// one form for every section listed.
const FormCase kForms[] = {
    {DC_FLAT, 1, "fmInViewFilterFlatSale", 121, 233, "PRICE_FULL_RUR"},
    {DC_FLAT, 2, "fmInViewFilterFlatSale", 121, 233, "PRICE_FULL_RUR"},
    {DC_FLAT, 3, "fmInViewFilterFlatRent", 121, 233, "RENT_FULL_RUR"},
    {DC_HOUSE, 2, "fmInViewFilterHouse", 121, 161, "PRICE_FULL_RUR"},
    {DC_HOUSE, 3, "fmInViewFilterHouse", 121, 161, "RENT_FULL_RUR"},
    {DC_GARAGE, 1, "fmInViewFilterGarage", 81, 121, "PRICE_FULL_RUR"},
    {DC_GARAGE, 3, "fmInViewFilterGarage", 81, 121, "RENT_FULL_RUR"},
    {DC_LAND, 2, "fmInViewFilterLand", 81, 121, "PRICE_FULL_RUR"},
    {DC_LAND, 3, "fmInViewFilterLand", 81, 121, "RENT_FULL_RUR"},
};

// The estate list windows of a stub main window with the quick filters registered.
class QuickFilterTest : public EstateFilterTest {
protected:
    // Settings are set before the lists are registered and the manager is built;
    // NoPanelWhereNoFormOrSettingOff rebuilds the manager after switching ShowInViewFilter off.
    void SetUp() override {
        EstateFilterTest::SetUp();
        ViewSelectors().OwnerMode = 0;
        UserSettings().ShowInViewFilter = true;
        RegisterObjectLists();
        RegisterEstateQuickFilters();
        auto* layout = new QVBoxLayout(&window);
        toolbar = new QToolBar(&window);
        search = new QLineEdit(&window);
        pnMain = new QWidget(&window);
        auto* panelLayout = new QVBoxLayout(pnMain);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        count = new QLabel(&window);
        layout->addWidget(toolbar);
        layout->addWidget(search);
        layout->addWidget(pnMain, 1);
        layout->addWidget(count);
        window.resize(1200, 700);
        manager = std::make_unique<TFormManager>(&window, search, count, nullptr, toolbar);
        window.show();
    }
    // Filter values survive in FilterManager between tests, so every kind from DC_COMMERCE to
    // DC_LAND_DEMAND is cleared in sections 1 to 4.
    void TearDown() override {
        manager.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (DataClass dc = DC_COMMERCE; dc <= DC_LAND_DEMAND; ++dc)
            for (quint8 section = 1; section <= 4; ++section)
                FilterManager().GetFilter(quint8(dc), section)->Values.Clear();
        EstateFilterTest::TearDown();
    }

    // Keeps the shown view for the other helpers; it is null when the shown form is not a
    // TfmViewEstate.
    TfmViewEstate* Show(DataClass dc, int section) {
        view = dynamic_cast<TfmViewEstate*>(manager->ShowView(pnMain, dc, section, false));
        return view;
    }
    // Null when the view has no child named FilterPanel; Form is then null too.
    QWidget* Panel() const { return view->findChild<QWidget*>(QStringLiteral("FilterPanel")); }
    TInViewFilterFormWithLocation* Form() const {
        QWidget* panel = Panel();
        return panel ? panel->findChild<TInViewFilterFormWithLocation*>() : nullptr;
    }
    // Needs a shown form: it dereferences Form() without a check.
    TFilterValueList& Conditions() const { return *Form()->Items().Values; }
    // Raises linkActivated as a click on the link label would.
    static void ClickLink(QLabel* link) { Q_EMIT link->linkActivated(QStringLiteral("#")); }
    // Qt raises a combo box's activated only on user interaction, so it is raised by hand after
    // the id is set.
    static void ChooseCity(TInViewFilterFormWithLocation* form, qint64 id) {
        form->Items().SetComboId(form->cbCity_Id, id);
        Q_EMIT form->cbCity_Id->activated(form->cbCity_Id->currentIndex());
    }
    // The user picks entries of a location selector.
    static void Choose(TInViewFilterFormWithLocation* form, QLineEdit* edit, const QString& ids) {
        // The ASSERT leaves only this helper; OnChange, when set, is called as after a user's
        // pick.
        TDialogMultiSelectParam* selector = form->Selector(edit);
        ASSERT_NE(selector, nullptr);
        selector->SetValue(ids);
        if (selector->OnChange)
            selector->OnChange(edit);
    }
    // With no selector the loop condition stops at once and an empty list comes back.
    static QStringList Entries(TInViewFilterFormWithLocation* form, QLineEdit* edit) {
        TDialogMultiSelectParam* selector = form->Selector(edit);
        QStringList ids;
        for (int i = 0; selector && i < selector->Count(); ++i)
            ids << QString::number(selector->Ids.GetId(i));
        return ids;
    }
    // The ids of the list's rows.
    QList<qint64> Rows() const {
        QList<qint64> ids;
        for (int row = 0; row < view->ViewData()->RowCount(); ++row)
            ids << view->ViewData()->Row(row).Id;
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    QWidget window;
    QToolBar* toolbar = nullptr;
    QLineEdit* search = nullptr;
    QWidget* pnMain = nullptr;
    QLabel* count = nullptr;
    std::unique_ptr<TFormManager> manager;
    TfmViewEstate* view = nullptr;
    TScopedFormFactories scopedFormFactories;
    TScopedObjectListServices scopedObjectListServices;
};

// Runs the ItemsRunOnTheListAndClearToNothing test once for each kForms entry.
class EveryFormTest : public QuickFilterTest, public ::testing::WithParamInterface<FormCase> {};

} // namespace

// Which form a kind and section show: every estate kind and section.
TEST(InViewFilterEstateTest, FormByKindAndSection) {
    // nullptr marks a section with no form; every kind here has none in section 4.
    struct Row {
        DataClass dc;
        const char* bySection[4];
    };
    const Row table[] = {
        {DC_FLAT, {"fmInViewFilterFlatSale", "fmInViewFilterFlatSale", "fmInViewFilterFlatRent", nullptr}},
        {DC_HOUSE, {"fmInViewFilterHouse", "fmInViewFilterHouse", "fmInViewFilterHouse", nullptr}},
        {DC_GARAGE, {"fmInViewFilterGarage", "fmInViewFilterGarage", "fmInViewFilterGarage", nullptr}},
        {DC_LAND, {"fmInViewFilterLand", "fmInViewFilterLand", "fmInViewFilterLand", nullptr}},
    };
    // The subclass only lifts the protected GetFormClass into public view.
    class Probe : public TInViewFilterEstate {
    public:
        using TInViewFilterEstate::GetFormClass;
    } filter;
    QWidget panel;
    TFilterValueList values;
    for (const Row& row : table)
        for (quint8 section = 1; section <= 4; ++section) {
            const TInViewFilterFormClass cls = filter.GetFormClass(quint8(row.dc), section);
            const char* expected = row.bySection[section - 1];
            ASSERT_EQ(cls != nullptr, expected != nullptr) << int(row.dc) << "/" << int(section);
            if (!cls)
                continue;
            std::unique_ptr<TInViewFilterForm> form(cls(&panel, &values, quint8(row.dc), section, 1));
            EXPECT_EQ(form->objectName(), QLatin1String(expected)) << int(row.dc) << "/" << int(section);
        }
    // Demand and commercial kinds get no form in any section, 0 included.
    for (DataClass dc : {DC_COMMERCE, DC_COMMERCE_DEMAND, DC_FLAT_DEMAND, DC_HOUSE_DEMAND, DC_GARAGE_DEMAND,
                         DC_LAND_DEMAND})
        for (quint8 section = 0; section <= 4; ++section)
            EXPECT_EQ(filter.GetFormClass(quint8(dc), section), nullptr) << int(dc) << "/" << int(section);
    EXPECT_EQ(filter.GetFormClass(quint8(DC_FLAT), 0), nullptr);
}

// Every item of the form with a value gives a condition that the list's select takes; "Найти"
// refreshes the list, "Сбросить" leaves no condition, the toggle switches heights and captions.
TEST_P(EveryFormTest, ItemsRunOnTheListAndClearToNothing) {
    const FormCase& c = GetParam();
    // Expected later as the REGION_ID condition.
    UserSettings().RegionId = 54;
    ASSERT_NE(Show(c.dc, c.section), nullptr);
    ASSERT_NE(Form(), nullptr);
    TInViewFilterFormWithLocation* form = Form();
    EXPECT_EQ(form->objectName(), QLatin1String(c.form));
    EXPECT_TRUE(Panel()->isVisible());
    // GE, not EQ: the panel grows to whole rows, so it can be taller than the design.
    EXPECT_GE(Panel()->height(), form->ScaleValue(c.basic)); // the design's height, grown to whole rows
    EXPECT_EQ(form->btFind->text(), QStringLiteral("Найти"));
    EXPECT_TRUE(form->laClear->text().contains(QStringLiteral("Сбросить")));

    // The price edits filter the section's price.
    TFilterEditItem* price = form->Items().ItemByControl(form->findChild<TSpinEdit*>(QStringLiteral("edPrice_Min")));
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->FieldName, QLatin1String(c.price));
    EXPECT_EQ(price->Caption, c.section == 3 ? QStringLiteral("Арендная ставка:") : QStringLiteral("Цена:"));
    // A rent is neither mortgaged nor exchanged.
    if (c.section == 3) {
        for (const char* name : {"ckMORTGAGE", "ckACTIVE_EXCHANGE"})
            EXPECT_EQ(form->findChild<QCheckBox*>(QLatin1String(name)), nullptr) << name;
    }

    // The form's callback counts the applies and still refreshes the list through the filter's own
    // handler, copied before the form's callback is replaced.
    int applied = 0;
    auto* filter = dynamic_cast<TInViewFilter*>(view->InViewFilter());
    ASSERT_NE(filter, nullptr);
    const auto listRefresh = filter->OnApplied;
    form->OnApplied = [&](TInViewFilterForm* sender) {
        ++applied;
        listRefresh(sender);
    };

    // The city is picked first, so the city-bound selectors have entries to sample.
    ChooseCity(form, 5401);
    QStringList sampled;
    for (int i = 0; i < form->Items().Count(); ++i) {
        TFilterEditItem& item = *form->Items().GetItem(i);
        if (setSample(item))
            sampled << item.FieldName;
    }
    form->btFind->click();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(applied, 1);
    // Every field that got a sample must have produced a non-empty condition.
    QStringList missing;
    for (const QString& field : sampled)
        if (Conditions().GetValue(field, false).isEmpty())
            missing << field;
    EXPECT_TRUE(missing.isEmpty()) << "no condition: " << missing.join(u' ').toStdString();
    EXPECT_EQ(Conditions().GetValue(QStringLiteral("CITY_ID"), false), QStringLiteral("5401"));
    EXPECT_EQ(Conditions().GetValue(QStringLiteral("REGION_ID"), false), QStringLiteral("54"));
    EXPECT_FALSE(view->ViewData()->Failed()) << view->ViewData()->WhereText().toStdString();
    EXPECT_TRUE(view->ViewData()->Filtered());
    EXPECT_TRUE(view->ViewData()->WhereText().contains(QLatin1String(c.price)));
    // The same WHERE on the kind's view by itself.
    EXPECT_NO_THROW({
        values.Clear();
        for (int i = 0; i < Conditions().Count(); ++i) {
            const TFilterValue* v = Conditions().GetItem(i);
            values.Add(v->FieldName, v->FieldName2, v->Value, v->SQL, v->Kind, v->Exclude);
        }
        Found(c.dc);
    }) << lastWhere.toStdString();

    // The reset also applies, making applied 2, and must leave every item empty and no condition
    // but FLOOR_LIMIT=0.
    ClickLink(form->laClear);
    EXPECT_EQ(applied, 2);
    QStringList left;
    for (int i = 0; i < Conditions().Count(); ++i)
        left << Conditions().GetItem(i)->FieldName + u'=' + Conditions().GetItem(i)->Value;
    // The "-" floor rule is stored as 0 and filters nothing.
    left.removeOne(QStringLiteral("FLOOR_LIMIT=0"));
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    EXPECT_FALSE(view->ViewData()->Failed());
    EXPECT_FALSE(view->ViewData()->Filtered());
    for (int i = 0; i < form->Items().Count(); ++i)
        EXPECT_TRUE(form->Items().GetItem(i)->IsEmpty()) << form->Items().GetItem(i)->FieldName.toStdString();

    // Two toggles return to the basic state, and the caption flips each time.
    ClickLink(form->laToogleExtendedState);
    EXPECT_GE(Panel()->height(), form->ScaleValue(c.extended)); // the design's height, grown to whole rows
    EXPECT_TRUE(form->laToogleExtendedState->text().contains(QStringLiteral("Базовый")));
    ClickLink(form->laToogleExtendedState);
    EXPECT_GE(Panel()->height(), form->ScaleValue(c.basic)); // the design's height, grown to whole rows
    EXPECT_TRUE(form->laToogleExtendedState->text().contains(QStringLiteral("Подробный")));
}

// Each case is named by the form name after its first 14 characters plus the section:
// "fmInViewFilterFlatSale" in section 2 gives "FlatSale2".
INSTANTIATE_TEST_SUITE_P(EstateQuickFilters, EveryFormTest, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<FormCase>& info) {
                             return std::string(info.param.form).substr(14) + std::to_string(info.param.section);
                         });

// Archive sections, commercial property and demands show no panel; nor does any list with the
// user's setting off.
TEST_F(QuickFilterTest, NoPanelWhereNoFormOrSettingOff) {
    // Archive sections, a commercial kind and two demand kinds: none of them has a form.
    const std::pair<DataClass, int> none[] = {{DC_FLAT, 4}, {DC_HOUSE, 4}, {DC_LAND, 4}, {DC_COMMERCE, 1},
                                              {DC_FLAT_DEMAND, 1}, {DC_GARAGE_DEMAND, 3}};
    for (const auto& [dc, section] : none) {
        ASSERT_NE(Show(dc, section), nullptr);
        EXPECT_FALSE(Panel() && Panel()->isVisible()) << int(dc) << "/" << section;
        EXPECT_EQ(Form(), nullptr);
    }
    // Sale to rent replaces the form.
    Show(DC_FLAT, 2);
    ASSERT_NE(Form(), nullptr);
    EXPECT_EQ(Form()->objectName(), QStringLiteral("fmInViewFilterFlatSale"));
    Show(DC_FLAT, 3);
    ASSERT_NE(Form(), nullptr);
    EXPECT_EQ(Form()->objectName(), QStringLiteral("fmInViewFilterFlatRent"));

    // The manager is rebuilt after the setting changes, since the views already shown came from
    // the old one.
    manager.reset();
    UserSettings().ShowInViewFilter = false;
    manager = std::make_unique<TFormManager>(&window, search, count, nullptr, toolbar);
    ASSERT_NE(Show(DC_FLAT, 1), nullptr);
    EXPECT_FALSE(Panel() && Panel()->isVisible());
    EXPECT_EQ(Form(), nullptr);
}

// An untouched form loaded from no conditions applies the user's region; after "Сбросить" no
// region is added.
TEST_F(QuickFilterTest, DefaultRegionUntilReset) {
    // Set before Show, so the untouched form loads them as defaults.
    UserSettings().RegionId = 54;
    UserSettings().CityId = 5401;
    Show(DC_FLAT, 1);
    TInViewFilterFormWithLocation* form = Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Region(), 54);
    EXPECT_EQ(form->Items().GetComboId(form->cbCity_Id), 5401);
    EXPECT_EQ(form->Items().ParentId, 5401);
    form->btFind->click();
    EXPECT_EQ(Conditions().GetValue(QStringLiteral("REGION_ID"), false), QStringLiteral("54"));
    EXPECT_EQ(Conditions().GetValue(QStringLiteral("CITY_ID"), false), QStringLiteral("5401"));

    // After the reset the region is 0, and a new apply adds neither REGION_ID nor CITY_ID.
    ClickLink(form->laClear);
    EXPECT_EQ(form->Region(), 0);
    EXPECT_EQ(Conditions().IndexOf(QStringLiteral("REGION_ID"), false), -1);
    EXPECT_EQ(Conditions().IndexOf(QStringLiteral("CITY_ID"), false), -1);

    // A stored region and city come back on reload.
    Conditions().Clear();
    Conditions().Add(QStringLiteral("REGION_ID"), {}, QStringLiteral("54"), {}, 1, false);
    Conditions().Add(QStringLiteral("CITY_ID"), {}, QStringLiteral("5402"), {}, 1, false);
    form->ReloadValues();
    EXPECT_EQ(form->Region(), 54);
    EXPECT_EQ(form->Items().GetComboId(form->cbCity_Id), 5402);
    EXPECT_EQ(form->Items().ParentId, 5402);
    // The other city has no metro and no complex: only the "-" entry is left.
    for (auto [edit, label] : {std::pair{form->edMETRO_ID, form->laMETRO_ID},
                               std::pair{form->edLIVE_COMPLEX_ID, form->laLIVE_COMPLEX_ID}}) {
        EXPECT_LE(Entries(form, edit).size(), 1) << edit->objectName().toStdString();
        EXPECT_FALSE(form->Selector(edit)->GetEnabled()) << edit->objectName().toStdString();
        EXPECT_FALSE(label->isEnabled()) << edit->objectName().toStdString();
    }
    EXPECT_TRUE(form->Selector(form->edSTREET_ID)->GetEnabled());
}

// The building of one street: "12А" finds the flat at number 12 with corpus А; with two
// streets the building is dropped.
TEST_F(QuickFilterTest, BuildingOfOneStreet) {
    // Flat 1020000108 becomes number 12, corpus А; flat 1030000109 moves to street 540131 as
    // number 12 without a corpus, so only the corpus tells the two apart.
    Exec(QStringLiteral("UPDATE FLAT SET BUILDING_NUM=12, CORPUS='А' WHERE ID=1020000108"));
    Exec(QStringLiteral("UPDATE FLAT SET STREET_ID=540131, BUILDING_NUM=12, CORPUS='' WHERE ID=1030000109"));
    UserSettings().RegionId = 54;
    Show(DC_FLAT, 1);
    TInViewFilterFormWithLocation* form = Form();
    ASSERT_NE(form, nullptr);
    ChooseCity(form, 5401);
    // The building box stays off until exactly one street is chosen.
    EXPECT_FALSE(form->cbBuilding_Num->isEnabled());
    EXPECT_FALSE(form->laBuilding_Num->isEnabled());

    Choose(form, form->edSTREET_ID, QStringLiteral("540131"));
    EXPECT_TRUE(form->cbBuilding_Num->isEnabled());
    EXPECT_TRUE(form->laBuilding_Num->isEnabled());
    QStringList buildings;
    for (int i = 0; i < form->cbBuilding_Num->count(); ++i)
        buildings << form->cbBuilding_Num->itemText(i);
    // The street's buildings are listed as "10" and "12а", in lower case.
    EXPECT_EQ(buildings, QStringList({QStringLiteral("10"), QStringLiteral("12а")}));

    // The text is stored as typed and matches only the flat with corpus А, not 1030000109.
    form->cbBuilding_Num->setEditText(QStringLiteral("12А"));
    form->btFind->click();
    EXPECT_EQ(Conditions().GetValue(QStringLiteral("BUILDING_NUM"), false), QStringLiteral("12А"));
    EXPECT_FALSE(view->ViewData()->Failed()) << view->ViewData()->WhereText().toStdString();
    EXPECT_EQ(Rows(), QList<qint64>({1020000108}));
    // Reloaded, the box shows the building again.
    form->cbBuilding_Num->clearEditText();
    form->ReloadValues();
    EXPECT_EQ(form->cbBuilding_Num->currentText(), QStringLiteral("12А"));

    // A text without a number: number 0, which no flat has.
    form->cbBuilding_Num->setEditText(QStringLiteral("А"));
    form->btFind->click();
    EXPECT_FALSE(view->ViewData()->Failed());
    EXPECT_TRUE(view->ViewData()->WhereText().contains(QStringLiteral("BUILDING_NUM=0")))
        << view->ViewData()->WhereText().toStdString();
    EXPECT_TRUE(Rows().isEmpty());

    // With two streets the box is disabled, the typed building is dropped on apply, and 1030000109
    // is listed again.
    Choose(form, form->edSTREET_ID, QStringLiteral("540131|540132"));
    EXPECT_FALSE(form->cbBuilding_Num->isEnabled());
    form->cbBuilding_Num->setEditText(QStringLiteral("12А"));
    form->btFind->click();
    EXPECT_TRUE(form->cbBuilding_Num->currentText().isEmpty());
    EXPECT_TRUE(Conditions().GetValue(QStringLiteral("BUILDING_NUM"), false).isEmpty());
    EXPECT_FALSE(view->ViewData()->WhereText().contains(QStringLiteral("BUILDING_NUM")))
        << view->ViewData()->WhereText().toStdString();
    EXPECT_TRUE(Rows().contains(1030000109));
}

// A sub-region removes the city and narrows the localities; a city clears both choices.
TEST_F(QuickFilterTest, LocationControlsFollowEachOther) {
    UserSettings().RegionId = 54;
    Show(DC_FLAT, 1);
    TInViewFilterFormWithLocation* form = Form();
    ASSERT_NE(form, nullptr);
    ChooseCity(form, 5401);
    EXPECT_EQ(form->Items().ParentId, 5401);
    // The lists of the city: more than one district, metro station and street to choose.
    for (auto [edit, label] : {std::pair{form->edDISTRICT_ID, form->laDISTRICT_ID},
                               std::pair{form->edMETRO_ID, form->laMETRO_ID},
                               std::pair{form->edSTREET_ID, form->laSTREET_ID}}) {
        EXPECT_TRUE(form->Selector(edit)->GetEnabled()) << edit->objectName().toStdString();
        EXPECT_TRUE(label->isEnabled()) << edit->objectName().toStdString();
    }
    const QStringList allLocalities = Entries(form, form->edLOCATION_ID);
    ASSERT_GE(allLocalities.size(), 3);
    // A locality removes the city, so ParentId falls back to region 54.
    Choose(form, form->edLOCATION_ID, QStringLiteral("5411"));
    EXPECT_EQ(form->Items().GetComboId(form->cbCity_Id), 0);
    EXPECT_EQ(form->Items().ParentId, 54);

    // Choosing a city again empties the locality choice.
    ChooseCity(form, 5401);
    EXPECT_TRUE(form->Selector(form->edLOCATION_ID)->IsEmpty());
    Choose(form, form->edSUBREGION_ID, QStringLiteral("5410"));
    EXPECT_EQ(form->Items().GetComboId(form->cbCity_Id), 0);
    EXPECT_EQ(form->Items().ParentId, 54);
    // Sub-region 5410 leaves only localities 5411, 5412 and 5413.
    QStringList narrowed = Entries(form, form->edLOCATION_ID);
    narrowed.sort();
    EXPECT_EQ(narrowed, QStringList({QStringLiteral("5411"), QStringLiteral("5412"), QStringLiteral("5413")}));
    Choose(form, form->edLOCATION_ID, QStringLiteral("5412"));
    form->btFind->click();
    EXPECT_EQ(Conditions().IndexOf(QStringLiteral("CITY_ID"), false), -1);
    EXPECT_EQ(Conditions().GetValue(QStringLiteral("LOCATION_ID"), false), QStringLiteral("5412"));
    EXPECT_EQ(Conditions().GetValue(QStringLiteral("REGION_ID"), false), QStringLiteral("54"));
    EXPECT_FALSE(view->ViewData()->Failed()) << view->ViewData()->WhereText().toStdString();

    // Without a city the region's parent has no districts or streets to choose from.
    EXPECT_FALSE(form->Selector(form->edSTREET_ID)->GetEnabled());
    EXPECT_FALSE(form->laSTREET_ID->isEnabled());

    // A different city empties both the sub-region and the locality.
    ChooseCity(form, 5402);
    EXPECT_TRUE(form->Selector(form->edSUBREGION_ID)->IsEmpty());
    EXPECT_TRUE(form->Selector(form->edLOCATION_ID)->IsEmpty());
    EXPECT_EQ(form->Items().ParentId, 5402);
    // The other city has no metro and no complex: only the "-" entry is left.
    for (auto [edit, label] : {std::pair{form->edMETRO_ID, form->laMETRO_ID},
                               std::pair{form->edLIVE_COMPLEX_ID, form->laLIVE_COMPLEX_ID}}) {
        EXPECT_LE(Entries(form, edit).size(), 1) << edit->objectName().toStdString();
        EXPECT_FALSE(form->Selector(edit)->GetEnabled()) << edit->objectName().toStdString();
        EXPECT_FALSE(label->isEnabled()) << edit->objectName().toStdString();
    }
    EXPECT_TRUE(form->Selector(form->edSTREET_ID)->GetEnabled());
}

// An invalid range stops the apply, names its caption and leaves the list as it was.
TEST_F(QuickFilterTest, InvalidKitchenRangeIsNamed) {
    // Minimum 12 above maximum 8.5: one box naming "Площадь кухни:", applied stays 0 and no
    // SQUARE_KITCHEN condition is stored.
    Show(DC_FLAT, 1);
    TInViewFilterFormWithLocation* form = Form();
    ASSERT_NE(form, nullptr);
    int applied = 0;
    form->OnApplied = [&](TInViewFilterForm*) { ++applied; };
    form->findChild<TSpinEdit*>(QStringLiteral("edSQUARE_KITCHEN_Min"))->SetValue(12);
    form->findChild<TSpinEdit*>(QStringLiteral("edSQUARE_KITCHEN_Max"))->SetValue(8.5);
    form->btFind->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Площадь кухни:"))) << boxes[0].toStdString();
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(Conditions().IndexOf(QStringLiteral("SQUARE_KITCHEN"), false), -1);
}

// "Обмен" and "Чистая продажа" untick each other; the latter finds flats without exchange.
TEST_F(QuickFilterTest, ExchangeBoxesExcludeEachOther) {
    // Ticking one box unticks the other, in both directions; "Чистая продажа" alone filters on
    // ACTIVE_EXCHANGE=0.
    Show(DC_FLAT, 1);
    TInViewFilterFormWithLocation* form = Form();
    ASSERT_NE(form, nullptr);
    auto* exchange = form->findChild<QCheckBox*>(QStringLiteral("ckACTIVE_EXCHANGE"));
    auto* clean = form->findChild<QCheckBox*>(QStringLiteral("ckNOT_ACTIVE_EXCHANGE"));
    ASSERT_TRUE(exchange && clean);
    EXPECT_EQ(clean->text(), QStringLiteral("Чистая продажа"));
    exchange->setChecked(true);
    clean->setChecked(true);
    EXPECT_FALSE(exchange->isChecked());
    form->btFind->click();
    EXPECT_TRUE(view->ViewData()->WhereText().contains(QStringLiteral("(ACTIVE_EXCHANGE=0)")))
        << view->ViewData()->WhereText().toStdString();
    EXPECT_FALSE(view->ViewData()->Failed());
    exchange->setChecked(true);
    EXPECT_FALSE(clean->isChecked());
}
