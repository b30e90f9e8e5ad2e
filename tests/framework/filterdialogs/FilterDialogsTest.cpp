/*
 * Runs each of the ten estate filter dialogs through the program's own list window: a stub main
 * window hosts TFormManager, the list's filter action shows the dialog modally, and a zero-delay
 * timer reaches into that modal dialog to give every item a sample value before OK. The test then
 * checks that every sampled item left a condition in the list's filter, that the list's select ran
 * with them, that a select also runs with the columns the demo cannot fill, and that "Очистить все
 * поля" afterwards leaves no condition. The FilterManager filter is shared, so SetUp and TearDown
 * both clear it.
 */
#include "EstateFilterFixture.h"

#include "core/ui/FormManager.h"
#include "core/ui/Selectors.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/choice/DualListParam.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/EditWidgets.h"
#include "framework/filter/Filter.h"
#include "framework/objects/ObjectLists.h"
#include "framework/objects/ObjectServices.h"
#include "framework/objects/ViewEstate.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

using namespace estatetest;

namespace {

// Puts a value into an item's controls the way a user would: the first entry of a list, 1
// (and 2) in number edits, a year's dates, a ticked box. Returns false when the item's
// list has no entry to choose.
bool setSample(TFilterFormEstate& form, TFilterEditItem& item) {
    QObject* c1 = item.Control1;
    QObject* c2 = item.Control2;
    const QString& field = item.FieldName;
    // Items whose controls need a composite value get it written directly, before the control-type
    // checks below.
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
        // The building combo needs exactly one chosen street, so any earlier selection is dropped
        // first.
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
    // Tried before QComboBox because qobject_cast to QComboBox succeeds for any of its subclasses.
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
        // Both combos of a range get their last entry.
        box->setCurrentIndex(box->count() - 1);
        if (auto* box2 = qobject_cast<QComboBox*>(c2))
            box2->setCurrentIndex(box2->count() - 1);
        return true;
    }
    if (auto* tree = qobject_cast<TTreeViewParam*>(c1)) {
        if (tree->Model()->TopCount() == 0)
            return false;
        // Ticks the last top-level entry of the tree by its id.
        tree->SetChecked(true, tree->Model()->Top(tree->Model()->TopCount() - 1)->Data.Id);
        return true;
    }
    if (auto* dual = qobject_cast<TDualListParam*>(c1)) {
        if (dual->Model()->Count() == 0)
            return false;
        // Selects the first record of the dual list.
        dual->Select(dual->Model()->Rec(0).Id);
        return true;
    }
    return false;
}

struct DialogCase {
    DataClass dc;
    const char* name;
};

// One case per DataClass; the name becomes the test's suffix.
const DialogCase kDialogs[] = {
    {DC_COMMERCE, "Commerce"}, {DC_COMMERCE_DEMAND, "CommerceDemand"},
    {DC_FLAT, "Flat"},         {DC_FLAT_DEMAND, "FlatDemand"},
    {DC_HOUSE, "House"},       {DC_HOUSE_DEMAND, "HouseDemand"},
    {DC_GARAGE, "Garage"},     {DC_GARAGE_DEMAND, "GarageDemand"},
    {DC_LAND, "Land"},         {DC_LAND_DEMAND, "LandDemand"},
};

// The estate list windows of a stub main window, with the program's filter dialogs.
class EveryDialogTest : public EstateFilterTest, public ::testing::WithParamInterface<DialogCase> {
protected:
    void SetUp() override {
        EstateFilterTest::SetUp();
        // Sets the view selectors' owner mode before any list is shown.
        ViewSelectors().OwnerMode = 0;
        // The lists and the filter dialogs are registered before the manager is made so that
        // ShowView and the filter action find them.
        RegisterObjectLists();
        RegisterEstateFilterDialogs();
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
        window.resize(1000, 600);
        manager = std::make_unique<TFormManager>(&window, search, count, nullptr, toolbar);
        window.show();
        // Clears the shared filter of section 1 for this DataClass so conditions of an earlier
        // case cannot leak in.
        FilterManager().GetFilter(quint8(GetParam().dc), 1)->Values.Clear();
    }
    void TearDown() override {
        FilterManager().GetFilter(quint8(GetParam().dc), 1)->Values.Clear();
        // The manager goes first; then the widgets it queued for deleteLater are deleted before
        // the fixture's own teardown.
        manager.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EstateFilterTest::TearDown();
    }

    // "Фильтр" of the list; the dialog gets the step while it is shown modally.
    bool RunFilter(TfmViewEstate* view, const std::function<void(TFilterFormEstate&)>& step) {
        bool reached = false;
        // ShowFilterDialog blocks in the dialog's modal loop, so the step is queued to run inside
        // that loop, where activeModalWidget is the dialog.
        QTimer::singleShot(0, view, [&] {
            auto* form = qobject_cast<TFilterFormEstate*>(QApplication::activeModalWidget());
            if (!form)
                return;
            reached = true;
            step(*form);
        });
        // The captured references stay valid because this call returns only after the modal loop
        // ends.
        const bool ok = view->ShowFilterDialog();
        // Fails when the timer fired without a modal filter dialog, as the step was then never
        // run.
        EXPECT_TRUE(reached);
        return ok;
    }

    QWidget window;
    QToolBar* toolbar = nullptr;
    QLineEdit* search = nullptr;
    QWidget* pnMain = nullptr;
    QLabel* count = nullptr;
    std::unique_ptr<TFormManager> manager;
    // Declared last, so these are destroyed before the manager and the window.
    TScopedFormFactories scopedFormFactories;
    TScopedObjectListServices scopedObjectListServices;
};

} // namespace

// Every item of the dialog with a value gives a condition that the list's select takes, and
// "Очистить все поля" then leaves none.
TEST_P(EveryDialogTest, ItemsRunOnTheListAndClearToNothing) {
    const DataClass dc = GetParam().dc;
    UserSettings().RegionId = 54;
    auto* view = dynamic_cast<TfmViewEstate*>(manager->ShowView(pnMain, dc, 1, false));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->ButtonsBar()->findChild<QAction*>(QStringLiteral("FilterButton")), nullptr);
    // The filter's values that the dialog fills on OK, read after each run.
    const TFilterValueList& conditions = FilterManager().GetFilter(quint8(dc), 1)->Values;

    QStringList sampled;
    QStringList empty;
    const bool applied = RunFilter(view, [&](TFilterFormEstate& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Фильтр"));
        // A city is chosen first so the lists that depend on it have entries to sample.
        Choose(&form, form.Location->cbCity, 5401);
        EXPECT_EQ(form.Items().ParentId, 5401);
        for (int i = 0; i < form.Items().Count(); ++i) {
            TFilterEditItem& item = *form.Items().GetItem(i);
            // The boxes of the "NOT_" items untick their pairs; their own tests show them.
            if (item.FieldName.startsWith(u"NOT_"))
                continue;
            if (setSample(form, item))
                sampled << item.FieldName;
            else
                empty << item.FieldName;
        }
        // A rectangle for odd DataClass values, a point for even ones.
        form.Location->MapValue =
            dc % 2 == 1 ? QStringLiteral("55.1,37.1;55.2,37.2") : QStringLiteral("55.15,37.15");
        form.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
    });
    // On failure the collected message texts are printed.
    ASSERT_TRUE(applied) << boxes.join(u'\n').toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    // The demo has no partner sites and no Excel templates.
    for (const QString& field : empty)
        EXPECT_TRUE(field == u"PUBLISH_PARTNER_IDS" || field == u"EXCEL_TEMPLATE_IDS") << field.toStdString();

    QStringList missing;
    for (const QString& field : sampled)
        if (conditions.GetValue(field, false).isEmpty())
            missing << field;
    EXPECT_TRUE(missing.isEmpty()) << "no condition: " << missing.join(u' ').toStdString();
    EXPECT_FALSE(conditions.GetValue(QStringLiteral("GEO_COORDINATES"), false).isEmpty());
    // The list ran its select with the conditions.
    EXPECT_FALSE(view->ViewData()->Failed()) << view->ViewData()->WhereText().toStdString();
    // The urgent box adds URGENT_RENT besides URGENT_SALE, so its presence shows the conditions
    // reached the list's select.
    EXPECT_TRUE(view->ViewData()->WhereText().contains(QStringLiteral("URGENT_RENT")));

    // The same select with the columns of the lists the demo cannot fill.
    values.Clear();
    // Stores "1" as a Kind 6 condition for each field that had no entry, so their columns still go
    // through a select.
    for (const QString& field : empty)
        values.Add(field, {}, QStringLiteral("1"), {}, 6, false);
    // Found throws if the select cannot run; the WHERE text is printed then.
    EXPECT_NO_THROW(Found(dc)) << lastWhere.toStdString();

    // Reopened, "Очистить все поля" leaves nothing.
    ASSERT_TRUE(RunFilter(view, [](TFilterFormEstate& form) {
        form.findChild<QPushButton*>(QStringLiteral("btClear"))->click();
        form.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
    }));
    // Collects every condition still holding a value, as "field=value".
    QStringList left;
    for (int i = 0; i < conditions.Count(); ++i)
        if (!conditions.GetItem(i)->Value.isEmpty())
            left << conditions.GetItem(i)->FieldName + u'=' + conditions.GetItem(i)->Value;
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    EXPECT_FALSE(view->ViewData()->Failed());
    // The list ran again and counts as unfiltered.
    EXPECT_FALSE(view->ViewData()->Filtered());
}

// The case's name is the suffix of each generated test.
INSTANTIATE_TEST_SUITE_P(EstateDialogs, EveryDialogTest, ::testing::ValuesIn(kDialogs),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return info.param.name; });
