/*
 * Drives the private-advert filter dialog and the quick filter shown inside a list against a
 * temporary demo database, then checks the conditions they write into one shared filter value
 * list. The fixture opens the database as user 101 and installs the reference and public-level
 * instances. It also replaces message boxes and the map area picker with recorders, so a test can
 * read which boxes appeared and which map call was made. Each test opens a form on `values`, fills
 * its controls and applies it. It then compares the stored condition text, or runs it through
 * `Found`, which builds the list's select from that WHERE and its bound values.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "firebird/DataSet.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/adverts/FilterOwn.h"
#include "framework/adverts/InViewFilterOwn.h"
#include "framework/choice/CheckedComboBox.h"
#include "framework/choice/DualListParam.h"
#include "framework/choice/MultiSelect.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/edit/EditWidgets.h"
#include "framework/filter/FilterValue.h"
#include "framework/filterdialogs/EstateConditions.h"
#include "framework/objects/ObjectServices.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The coverage test walks these two arrays as a cross product. FormChoiceByKindAndDeal indexes
// kSubClasses by the column of its forms[5] table, so the order here must match those columns.
const DataClass kKinds[] = {DC_OWN_COMMERCE, DC_OWN_FLAT, DC_OWN_HOUSE, DC_OWN_GARAGE, DC_OWN_LAND};
const quint8 kSubClasses[] = {0, 11, 12, 14, 15};
const qint64 kStreet = 540131; // a street of Приреченск (5401) with buildings

// The demo agency's administrator with the books loaded, recorded boxes and a fake map; the
// conditions of one advert list's filter.
class AdvertFiltersTest : public ::testing::Test {
protected:
    // The order of these steps matters. The database is opened before the current user is loaded.
    // The reference and public-level lists are built on its transaction and registered as
    // instances before ReloadReferences fills them. Region 54 with city 0 is the user default that
    // an empty quick filter adds when applied.
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        ProgramSettings().AppCode = QStringLiteral("DV");
        CurrentUser() = TCurrentUser();
        CurrentUser().Id = 101;
        ASSERT_TRUE(dm.LoadCurrentUser(101));
        refs = std::make_unique<TReferenceList>(dm.DBTransaction);
        TReferenceList::setInstance(refs.get());
        levels = std::make_unique<TPublicLevelList>(dm.DBTransaction);
        TPublicLevelList::setInstance(levels.get());
        ASSERT_TRUE(dm.ReloadReferences());
        // Copied before the region and city are changed, so TearDown can restore the user's
        // settings as they were.
        savedUser = UserSettings();
        UserSettings().RegionId = 54;
        UserSettings().CityId = 0;
        // Every box text is recorded and answered Ok, so no box blocks a test, and tests can
        // assert on what was shown.
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.text;
            return QMessageBox::Ok;
        });
        // Starts from the current services, so only SelectOnMap is replaced. The recorder notes
        // the caption, zoom and mode, writes mapAnswer as the chosen area and reports success.
        TObjectListServices services = ObjectListServices();
        services.SelectOnMap = [this](QWidget*, const QString& caption, const QString&, const QString&, int zoom,
                                      int mode, QString& geo, bool) {
            mapCalls << QStringLiteral("%1 zoom %2 mode %3").arg(caption).arg(zoom).arg(mode);
            geo = mapAnswer;
            return true;
        };
        SetObjectListServices(services);
    }
    // The forms go first: the dialog, then the quick filter, then the panel that hosts it. Posted
    // deferred deletions are then delivered, so widgets queued for deletion are gone before the
    // settings and instances below are reset.
    void TearDown() override {
        dialog.reset();
        inView.reset();
        panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetMessageBoxAnswerer({});
        UserSettings() = savedUser;
        TPublicLevelList::setInstance(nullptr);
        TReferenceList::setInstance(nullptr);
        CurrentUser() = TCurrentUser();
        SetErrorLogFolder(QString());
    }

    // Any earlier dialog is destroyed before a new one is made on the same `values` list. The
    // dialog is shown modeless, so the test can set its controls and then press OK through Ok().
    TfmFilterOwn* OpenDialog(DataClass dc, quint8 sub) {
        dialog.reset();
        dialog = std::make_unique<TfmFilterOwn>(nullptr, &values, quint8(dc), sub, 0);
        dialog->show();
        return dialog.get();
    }
    // True only when the click both accepted and hid the dialog. A failed check leaves the dialog
    // open and its result not Accepted, which gives false.
    bool Ok() {
        dialog->btOK->click();
        return dialog->result() == QDialog::Accepted && !dialog->isVisible();
    }
    // The old quick filter is destroyed before the panel that hosts it is replaced. Its panel is a
    // fresh 900x300 widget whose height the toggle test reads. When Show refuses the kind and
    // deal, nullptr is returned, and the coverage loop skips that case.
    TInViewFilterFormOwn* OpenQuick(DataClass dc, quint8 sub) {
        inView.reset();
        panel = std::make_unique<QWidget>();
        panel->resize(900, 300);
        inView = std::make_unique<TInViewFilterOwn>();
        if (!inView->Show(panel.get(), values, quint8(dc), sub, 0))
            return nullptr;
        return static_cast<TInViewFilterFormOwn*>(inView->Form());
    }
    // Setting the combo from code does not emit activated in Qt, so the signal is raised by hand
    // with the resulting index. That is the signal the form's dependent controls react to.
    static void Choose(TCustomFilterForm* form, QComboBox* box, qint64 id) {
        form->Items().SetComboId(box, id);
        Q_EMIT box->activated(box->currentIndex());
    }

    // The ids the list's select finds with the filter's WHERE and its bound values.
    QList<qint64> Found(DataClass dc) {
        // The dataset is first opened on an empty WHERE, so BuildWhere works on an opened dataset
        // without fetching rows. It is then closed, given the real WHERE and reopened. lastWhere
        // keeps the text for failure messages. Errors from open reach the caller.
        fb::Transaction tr(tdb.db());
        fb::DataSet ds(tr, QStringLiteral("SELECT m.* FROM V_%1 m").arg(DataClassToTableName(dc)));
        ds.setMainWhere(QStringLiteral("1=0"));
        ds.open();
        QVariantMap bound;
        lastWhere = values.BuildWhere(&ds, &bound);
        ds.close();
        ds.setMainWhere(lastWhere);
        // Only values for parameters the final statement declares are set; any other bound name is
        // skipped.
        for (auto it = bound.cbegin(); it != bound.cend(); ++it)
            if (ds.hasParam(it.key()))
                ds.setParam(it.key(), it.value());
        ds.open();
        QList<qint64> ids;
        for (int row = 0; row < ds.rowCount(); ++row)
            ids << ds.value(row, QStringLiteral("ID")).toLongLong();
        // Sorted so the result compares with SqlIds whatever order the view returns.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The reference answer: the first column of any query, read as ids and sorted like Found.
    QList<qint64> SqlIds(const QString& sql) {
        QList<qint64> ids;
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, sql);
        q.open();
        while (q.next())
            ids << q.field(0).asInt64();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Runs in its own committed transaction, so the transactions that Found opens later see the
    // change.
    void Exec(const char* sql) {
        fb::Transaction tr(tdb.db());
        fb::Query(tr, QString::fromUtf8(sql)).execute();
        tr.commit();
    }
    // Used as "has a condition": an empty result means the list has no value for the field.
    QString Value(const QString& field) const { return values.GetValue(field, false); }
    // The SQL fragment stored on the field's item, or an empty string when the field is not in the
    // list.
    QString Sql(const QString& field) const {
        const int i = values.IndexOf(field, false);
        return i < 0 ? QString() : values.GetItem(i)->SQL;
    }

    QTemporaryDir logDir;
    // Declared before dm, so dm is destroyed first and the database outlives the connection to it.
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    TDM dm;
    std::unique_ptr<TReferenceList> refs;
    std::unique_ptr<TPublicLevelList> levels;
    TUserSettings savedUser;
    // The dialog is given a pointer to this list, and the quick form is shown with it. Declared
    // before dialog and inView, so it is destroyed after them.
    TFilterValueList values;
    std::unique_ptr<TfmFilterOwn> dialog;
    std::unique_ptr<QWidget> panel;
    std::unique_ptr<TInViewFilterOwn> inView;
    QStringList boxes;
    QStringList mapCalls;
    QString mapAnswer;
    QString lastWhere;
    TScopedObjectListServices scopedObjectListServices;
};

// A user's value in the item's controls: the first entry of a list, 1 and 2 in number edits,
// a year's dates, a ticked box. False when the list has nothing to choose.
bool setSample(TFilterEditItem& item) {
    // ROOM_COUNT takes two values joined by "|", and FLOOR_LIMIT takes a fixed value string; both
    // are written as text. Every other field is filled according to the widget type of its first
    // control.
    QObject* c1 = item.Control1;
    QObject* c2 = item.Control2;
    if (item.FieldName == u"ROOM_COUNT") {
        item.WriteValue(QStringLiteral("2|3"));
        return true;
    }
    if (item.FieldName == u"FLOOR_LIMIT") {
        item.WriteValue(QStringLiteral("1245"));
        return true;
    }
    // These are reported as sampled without a value, because the caller picks the city with Choose
    // and the street and building itself.
    if (item.FieldName == u"BUILDING_NUM" || item.FieldName == u"STREET_ID" || item.FieldName == u"CITY_ID")
        return true; // the location is chosen apart
    if (auto* check = qobject_cast<QCheckBox*>(c1)) {
        check->setChecked(true);
        return true;
    }
    // A second spin box or date edit, when present, gives the upper end of the range.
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
    // The tree ticks its last top-level node rather than its first.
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
    // The multi-select gets the id of the first entry of its Ids, as decimal text.
    if (auto* multi = qobject_cast<TDialogMultiSelectParam*>(c1)) {
        if (multi->Ids.count() == 0)
            return false;
        multi->SetValue(QString::number(multi->Ids.GetId(0)));
        return true;
    }
    // A control of no known type is reported by the caller as having "nothing to choose".
    return false;
}

// What the selection dialog does after the user's choice.
void userChose(TFilterEditItem& item) {
    // WriteValue alone does not refresh the controls that depend on the street. The test calls
    // OnChange with the edit, as the dialog would after a choice, and asserts first that the
    // control is a multi-select with a handler.
    auto* multi = qobject_cast<TDialogMultiSelectParam*>(item.Control1);
    ASSERT_NE(multi, nullptr);
    ASSERT_TRUE(multi->OnChange);
    multi->OnChange(multi->Edit());
}

} // namespace

// Each row gives, per sub-class column, the creator function of the quick form expected for that
// kind. nullptr means no quick form. Creators are compared by pointer, so a flat with sub 11 or 12
// must give the sale form and 14 or 15 the rent form.
TEST_F(AdvertFiltersTest, FormChoiceByKindAndDeal) {
    TInViewFilterOwn filter;
    const TInViewFilterFormClass sale = &CreateInViewFilterForm<TfmInViewFilterOwnFlatSale>;
    const TInViewFilterFormClass rent = &CreateInViewFilterForm<TfmInViewFilterOwnFlatRent>;
    const TInViewFilterFormClass house = &CreateInViewFilterForm<TfmInViewFilterOwnHouse>;
    const TInViewFilterFormClass garage = &CreateInViewFilterForm<TfmInViewFilterOwnGarage>;
    const TInViewFilterFormClass land = &CreateInViewFilterForm<TfmInViewFilterOwnLand>;
    const struct {
        DataClass dc;
        TInViewFilterFormClass forms[5]; // sub-classes 0, 11, 12, 14, 15
    } cases[] = {
        {DC_OWN_COMMERCE, {nullptr, nullptr, nullptr, nullptr, nullptr}},
        {DC_OWN_FLAT, {nullptr, sale, sale, rent, rent}},
        {DC_OWN_HOUSE, {house, house, house, house, house}},
        {DC_OWN_GARAGE, {garage, garage, garage, garage, garage}},
        {DC_OWN_LAND, {land, land, land, land, land}},
    };
    for (const auto& c : cases)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(filter.GetFormClass(quint8(c.dc), kSubClasses[i]), c.forms[i])
                << int(c.dc) << " sub " << int(kSubClasses[i]);
}

// basic and extended are design heights in unscaled pixels. ScaleValue converts them, and the
// panel may be taller. Each toggle also flips the state label, and two toggles must bring back
// both the basic height and the basic label.
TEST_F(AdvertFiltersTest, ToggleTwiceReturnsToTheBasicHeight) {
    const struct {
        DataClass dc;
        quint8 sub;
        int basic, extended;
    } cases[] = {{DC_OWN_FLAT, 11, 121, 185}, {DC_OWN_FLAT, 15, 121, 185}, {DC_OWN_HOUSE, 0, 121, 161},
                 {DC_OWN_GARAGE, 12, 81, 121}, {DC_OWN_LAND, 14, 81, 121}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.dc));
        TInViewFilterFormOwn* form = OpenQuick(c.dc, c.sub);
        ASSERT_NE(form, nullptr);
        EXPECT_GE(panel->height(), form->ScaleValue(c.basic)); // the design's height, grown to whole rows
        EXPECT_TRUE(form->laToogleExtendedState->text().contains(QStringLiteral("Подробный")));
        form->ToggleExtended();
        EXPECT_GE(panel->height(), form->ScaleValue(c.extended)); // the design's height, grown to whole rows
        EXPECT_TRUE(form->laToogleExtendedState->text().contains(QStringLiteral("Базовый")));
        form->ToggleExtended();
        EXPECT_GE(panel->height(), form->ScaleValue(c.basic)); // the design's height, grown to whole rows
        EXPECT_TRUE(form->laToogleExtendedState->text().contains(QStringLiteral("Подробный")));
    }
}

// Every item of the dialog and of the quick filter, in every kind and deal, gives its
// condition, and the list's select takes the WHERE.
TEST_F(AdvertFiltersTest, EveryItemOfEveryFormRunsOnItsList) {
    // Each of the 5 kinds times 5 sub-classes runs as the dialog and as the quick form, 50 rounds
    // in all, each starting from an empty list. City 5401 is chosen before any item is sampled.
    for (const DataClass dc : kKinds)
        for (const quint8 sub : kSubClasses) {
            for (const bool quick : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1 sub %2 %3").arg(int(dc)).arg(sub).arg(quick ? "quick" : "dialog")
                                 .toStdString());
                values.Clear();
                TCustomFilterForm* form = nullptr;
                QComboBox* city = nullptr;
                if (quick) {
                    TInViewFilterFormOwn* q = OpenQuick(dc, sub);
                    if (!q)
                        continue;
                    form = q;
                    city = q->cbCity_Id;
                } else {
                    form = OpenDialog(dc, sub);
                    city = dialog->cbCity_Id;
                }
                Choose(form, city, 5401);
                QStringList sampled, empty;
                for (int i = 0; i < form->Items().Count(); ++i) {
                    TFilterEditItem& item = *form->Items().GetItem(i);
                    if (item.FieldName.startsWith(u"NOT_"))
                        continue; // their boxes untick their pairs
                    (setSample(item) ? sampled : empty) << item.FieldName;
                }
                EXPECT_TRUE(empty.isEmpty()) << "nothing to choose: " << empty.join(u' ').toStdString();
                bool building = false;
                // The street item is found by its control: the quick form's street edit or the
                // dialog's Streets. Once kStreet is written, the change handler runs, so the
                // building box follows the chosen street.
                if (TFilterEditItem* street = form->Items().ItemByControl(
                        quick ? static_cast<QObject*>(static_cast<TInViewFilterFormOwn*>(form)->edSTREET_ID)
                              : static_cast<QObject*>(dialog->Streets))) {
                    street->WriteValue(QString::number(kStreet));
                    if (quick)
                        userChose(*street);
                    else
                        dialog->Streets->OnChange(dialog->Streets);
                    QComboBox* box = quick ? static_cast<TInViewFilterFormOwn*>(form)->cbBuilding_Num
                                           : dialog->cbBuilding_Num;
                    // A building is typed only in quick forms and in the commerce and flat
                    // dialogs. "12а" must come out as number 12, with its corpus bound through the
                    // BUILDING_CORPUS parameter.
                    if (box && (quick || dc == DC_OWN_COMMERCE || dc == DC_OWN_FLAT)) {
                        box->setEditText(QStringLiteral("12а"));
                        building = true;
                    }
                }
                // Two coordinate pairs separated by ";" make one area. Setting the field directly
                // covers the map condition without calling the map service.
                if (!quick)
                    dialog->GeoCoordinates = QStringLiteral("53.1,83.1;53.5,83.9");
                // On failure, the recorded box texts show why the apply stopped.
                ASSERT_TRUE(quick ? form->Apply() : Ok()) << boxes.join(u'\n').toStdString();
                EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
                QStringList missing;
                for (const QString& field : sampled)
                    if (Value(field).isEmpty())
                        missing << field;
                EXPECT_TRUE(missing.isEmpty()) << "no condition: " << missing.join(u' ').toStdString();
                if (building) {
                    EXPECT_EQ(Sql(QStringLiteral("BUILDING_NUM")), QStringLiteral("BUILDING_NUM=12 and CORPUS=:BUILDING_CORPUS"));
                }
                // Found throws when the select cannot be prepared or run. Catching it turns a bad
                // WHERE into a reported failure with its text, and lets the loop go on to the
                // other kinds.
                try {
                    Found(dc);
                } catch (const std::exception& e) {
                    ADD_FAILURE() << e.what() << "\n" << lastWhere.toStdString();
                }
                // Ends the round's forms; the quick panel stays until the next OpenQuick replaces
                // it.
                dialog.reset();
                inView.reset();
            }
        }
}

// The same box gives a different OPERATION_ID code for sale (sub 11) and purchase (sub 12). Each
// case ticks one box and checks the stored SQL. It then checks that the list finds the same
// non-empty set of flats as a direct query with that code.
TEST_F(AdvertFiltersTest, ExchangeBoxesGiveTheDealsOwnCodes) {
    const struct {
        quint8 sub;
        const char* box;
        const char* field;
        const char* sql;
    } cases[] = {
        {12, "ckEXCHANGE", "EXCHANGE", "OPERATION_ID=6"}, {11, "ckEXCHANGE", "EXCHANGE", "OPERATION_ID=3"},
        {12, "ckSALE", "NOT_EXCHANGE", "OPERATION_ID=2"}, {11, "ckSALE", "NOT_EXCHANGE", "OPERATION_ID=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        values.Clear();
        OpenDialog(DC_OWN_FLAT, c.sub);
        dialog->findChild<QCheckBox*>(QLatin1String(c.box))->setChecked(true);
        ASSERT_TRUE(Ok());
        EXPECT_EQ(Sql(QLatin1String(c.field)), QLatin1String(c.sql));
        const QList<qint64> found = Found(DC_OWN_FLAT);
        EXPECT_FALSE(found.isEmpty());
        EXPECT_EQ(found, SqlIds(QStringLiteral("SELECT ID FROM OWN_FLAT WHERE ") + QLatin1String(c.sql)));
    }
    // The quick filter of the purchase list names its box after the deal.
    values.Clear();
    TInViewFilterFormOwn* form = OpenQuick(DC_OWN_FLAT, 12);
    ASSERT_NE(form, nullptr);
    auto* pure = form->findChild<QCheckBox*>(QStringLiteral("ckNOT_EXCHANGE"));
    EXPECT_EQ(pure->text(), QStringLiteral("Чистая покупка"));
    auto* exchange = form->findChild<QCheckBox*>(QStringLiteral("ckEXCHANGE"));
    exchange->setChecked(true);
    // Ticking the pure-purchase box unticks the exchange box. Only NOT_EXCHANGE is then stored,
    // and EXCHANGE is absent from the list.
    pure->setChecked(true);
    EXPECT_FALSE(exchange->isChecked());
    form->btFind->click();
    EXPECT_EQ(Sql(QStringLiteral("NOT_EXCHANGE")), QStringLiteral("OPERATION_ID=2"));
    EXPECT_EQ(values.IndexOf(QStringLiteral("EXCHANGE"), false), -1);
}

// "Нет в рекламе" is the operator's stage 4, which the processed list shows among 1, 3 and 4.
TEST_F(AdvertFiltersTest, NoAdvertFindsStageFour) {
    for (const bool quick : {false, true}) {
        values.Clear();
        if (quick) {
            TInViewFilterFormOwn* form = OpenQuick(DC_OWN_HOUSE, 11);
            form->findChild<QCheckBox*>(QStringLiteral("ckNoAdvert"))->setChecked(true);
            form->btFind->click();
        } else {
            OpenDialog(DC_OWN_HOUSE, 11);
            dialog->findChild<QCheckBox*>(QStringLiteral("ckNoAdvert"))->setChecked(true);
            ASSERT_TRUE(Ok());
        }
        // The reference query tests STAGE=4 directly, so the box must narrow the list to exactly
        // those houses.
        const QList<qint64> found = Found(DC_OWN_HOUSE);
        EXPECT_FALSE(found.isEmpty());
        EXPECT_EQ(found, SqlIds("SELECT ID FROM OWN_HOUSE WHERE STAGE=4"));
    }
}

TEST_F(AdvertFiltersTest, QuickLocationRegionAndBuilding) {
    // An empty filter applied adds the user's region; after "Сбросить" none.
    TInViewFilterFormOwn* form = OpenQuick(DC_OWN_FLAT, 11);
    ASSERT_NE(form, nullptr);
    // The first apply runs with nothing set, so the region comes from UserSettings().RegionId.
    form->btFind->click();
    EXPECT_EQ(Value(QStringLiteral("REGION_ID")), QStringLiteral("54"));
    int applied = 0;
    // Attached after the first click, so only the Reset is counted: Reset applies once and leaves
    // no region condition.
    form->OnApplied = [&applied](TInViewFilterForm*) { ++applied; };
    form->Reset();
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(values.IndexOf(QStringLiteral("REGION_ID"), false), -1);

    // "12А" with one street chosen finds number 12 with corpus А; with two streets nothing.
    Exec("UPDATE OWN_FLAT SET CITY_ID=5401, STREET_ID=540131, BUILDING_NUM=12, CORPUS='А' WHERE ID=2300002");
    Choose(form, form->cbCity_Id, 5401);
    TFilterEditItem* street = form->Items().ItemByControl(form->edSTREET_ID);
    street->WriteValue(QString::number(kStreet));
    userChose(*street);
    EXPECT_TRUE(form->cbBuilding_Num->isEnabled());
    form->cbBuilding_Num->setEditText(QStringLiteral("12А"));
    form->btFind->click();
    EXPECT_EQ(Sql(QStringLiteral("BUILDING_NUM")), QStringLiteral("BUILDING_NUM=12 and CORPUS=:BUILDING_CORPUS"));
    EXPECT_EQ(Found(DC_OWN_FLAT), QList<qint64>{2300002});

    // Two street ids joined by "|" mean two streets. The building box is disabled and cleared, and
    // no building condition is stored.
    street->WriteValue(QStringLiteral("%1|%2").arg(kStreet).arg(kStreet + 1));
    userChose(*street);
    EXPECT_FALSE(form->cbBuilding_Num->isEnabled());
    form->btFind->click();
    EXPECT_EQ(values.IndexOf(QStringLiteral("BUILDING_NUM"), false), -1);
    EXPECT_TRUE(form->cbBuilding_Num->currentText().isEmpty());
}

// A minimum of 12 above a maximum of 6 must stop Apply with exactly one box naming the kitchen
// area. Nothing is written to the list. The quick form uses sub 14, the dialog sub 11.
TEST_F(AdvertFiltersTest, InvalidKitchenRangeIsNamed) {
    for (const bool quick : {false, true}) {
        values.Clear();
        boxes.clear();
        TCustomFilterForm* form = quick ? static_cast<TCustomFilterForm*>(OpenQuick(DC_OWN_FLAT, 14))
                                        : OpenDialog(DC_OWN_FLAT, 11);
        form->findChild<TSpinEdit*>(QStringLiteral("edSQUARE_KITCHEN_Min"))->SetValue(12);
        form->findChild<TSpinEdit*>(QStringLiteral("edSQUARE_KITCHEN_Max"))->SetValue(6);
        EXPECT_FALSE(form->Apply());
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("Площадь кухни:"))) << boxes[0].toStdString();
        EXPECT_EQ(values.Count(), 0);
    }
}

// In the quick house form, the one edPrice_Min edit writes PRICE or RENT_RUR according to the
// deal. Sub 0 writes neither, yet still shows the "Цена:" label. labelled is true when any label
// of the form has the expected text.
TEST_F(AdvertFiltersTest, PriceEditsFollowTheDeal) {
    // The quick filters of houses, garages and land: price for sale and purchase, rent for the
    // rent deals, neither for every deal.
    const struct {
        quint8 sub;
        const char* field;
        const char* label;
    } cases[] = {{11, "PRICE", "Цена:"}, {14, "RENT_RUR", "Арендная ставка:"}, {15, "RENT_RUR", "Арендная ставка:"},
                 {0, nullptr, "Цена:"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.sub));
        values.Clear();
        TInViewFilterFormOwn* form = OpenQuick(DC_OWN_HOUSE, c.sub);
        form->findChild<TSpinEdit*>(QStringLiteral("edPrice_Min"))->SetValue(1000);
        form->btFind->click();
        EXPECT_EQ(values.IndexOf(QStringLiteral("PRICE"), false) >= 0, c.field && QLatin1String(c.field) == u"PRICE");
        EXPECT_EQ(values.IndexOf(QStringLiteral("RENT_RUR"), false) >= 0,
                  c.field && QLatin1String(c.field) == u"RENT_RUR");
        bool labelled = false;
        for (QLabel* l : form->findChildren<QLabel*>())
            labelled = labelled || l->text() == QString::fromUtf8(c.label);
        EXPECT_TRUE(labelled);
    }
    // The dialog enables price for sale and purchase, rent for the rent deals.
    const struct {
        quint8 sub;
        bool price, rent;
    } dialogCases[] = {{0, false, false}, {11, true, false}, {12, true, false}, {14, false, true}, {15, false, true}};
    // In the flat dialog, the price edits are enabled only for sale and purchase, and the rent
    // edit only for rent. The exchange panel is visible only for subs 11 and 12.
    for (const auto& c : dialogCases) {
        OpenDialog(DC_OWN_FLAT, c.sub);
        EXPECT_EQ(dialog->findChild<TSpinEdit*>(QStringLiteral("edPrice_Min"))->isEnabled(), c.price) << int(c.sub);
        EXPECT_EQ(dialog->findChild<TSpinEdit*>(QStringLiteral("edPrice_m2_Min"))->isEnabled(), c.price);
        EXPECT_EQ(dialog->findChild<TSpinEdit*>(QStringLiteral("edRent_Min"))->isEnabled(), c.rent);
        EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("pnExchange"))->isVisible(), c.sub == 11 || c.sub == 12);
    }
}

// Areas in square metres, plots in hundredths, prices and rents in roubles.
TEST_F(AdvertFiltersTest, RangesShowTheirUnits) {
    const struct {
        DataClass dc;
        const char* edit;
        const char* unit;
    } cases[] = {
        {DC_OWN_FLAT, "edPrice_Min", "р."},        {DC_OWN_FLAT, "edPrice_m2_Min", "р."},
        {DC_OWN_FLAT, "edRent_Min", "р."},         {DC_OWN_FLAT, "edFlat_Object_Floor_Min", nullptr},
        {DC_OWN_HOUSE, "edPrice_Min", "р."},       {DC_OWN_LAND, "edRent_Min", "р."},
    };
    // A unit label is named "laUnit_" plus the edit's name. A null unit in the table expects no
    // such label, because a missing label and a null text both compare as an empty string.
    for (const auto& c : cases) {
        OpenDialog(c.dc, 11);
        auto* unit = dialog->findChild<QLabel*>(QStringLiteral("laUnit_") + QLatin1String(c.edit));
        EXPECT_EQ(unit ? unit->text() : QString(), QString::fromUtf8(c.unit)) << c.edit;
    }
    // The area ranges have no names of their own: their units stand in their panels.
    const struct {
        DataClass dc;
        const char* panel;
        QStringList units;
    } panels[] = {
        {DC_OWN_FLAT, "pnFlatSquare", {"кв.м.", "кв.м.", "кв.м."}},
        {DC_OWN_HOUSE, "pnHouseSquare", {"кв.м.", "сот."}},
        {DC_OWN_LAND, "pnLandSquare", {"сот."}},
        {DC_OWN_COMMERCE, "pnCommerceSquare", {"кв.м."}},
    };
    // Unit labels are gathered in the panel's child order and compared in that order.
    for (const auto& p : panels) {
        OpenDialog(p.dc, 11);
        QStringList units;
        for (QLabel* l : dialog->findChild<QWidget*>(QLatin1String(p.panel))->findChildren<QLabel*>())
            if (l->objectName().startsWith(QStringLiteral("laUnit_")))
                units << l->text();
        EXPECT_EQ(units, p.units) << p.panel;
    }
}

// Ticking the remembered-city box stores the chosen city on OK under a per-kind parameter of the
// FILTER group for user 101. The house parameter stays empty. A later flat dialog, even for
// another deal, opens on that city with the box ticked. Unticking and OK stores "0".
TEST_F(AdvertFiltersTest, RememberedCityPerAdvertKind) {
    OpenDialog(DC_OWN_FLAT, 11);
    EXPECT_EQ(dialog->DefaultCityParam(), QStringLiteral("OWN_FLAT_DEFAULT_CITY_ID"));
    Choose(dialog.get(), dialog->cbCity_Id, 5402);
    dialog->ckDefaultCity->setChecked(true);
    ASSERT_TRUE(Ok());
    auto stored = [this](const char* param) {
        return dm.ReadUserConfig(dm.DBUpdateTransaction, 101, QStringLiteral("FILTER"), QLatin1String(param));
    };
    EXPECT_EQ(stored("OWN_FLAT_DEFAULT_CITY_ID"), QStringLiteral("5402"));
    EXPECT_TRUE(stored("OWN_HOUSE_DEFAULT_CITY_ID").isEmpty());

    // A new filter opens on the remembered city, ticked; unticking forgets it.
    values.Clear();
    OpenDialog(DC_OWN_FLAT, 12);
    EXPECT_EQ(dialog->Items().GetComboId(dialog->cbCity_Id), 5402);
    EXPECT_TRUE(dialog->ckDefaultCity->isChecked());
    dialog->ckDefaultCity->setChecked(false);
    ASSERT_TRUE(Ok());
    EXPECT_EQ(stored("OWN_FLAT_DEFAULT_CITY_ID"), QStringLiteral("0"));
}

// The map button goes through SelectOnMap with zoom 7 and mode 2. The answered rectangle must
// select the same flats as a direct LATITUDE/LONGITUDE BETWEEN query.
TEST_F(AdvertFiltersTest, MapAreaThroughTheSharedRoutine) {
    OpenDialog(DC_OWN_FLAT, 0);
    mapAnswer = QStringLiteral("53.0,83.0;54.0,84.0");
    dialog->btGetGeoCoordinates->click();
    ASSERT_EQ(mapCalls, QStringList{QStringLiteral("Выбрать область zoom 7 mode 2")});
    ASSERT_TRUE(Ok());
    const QList<qint64> found = Found(DC_OWN_FLAT);
    EXPECT_FALSE(found.isEmpty());
    EXPECT_EQ(found, SqlIds("SELECT ID FROM OWN_FLAT WHERE LATITUDE BETWEEN 53 AND 54 AND LONGITUDE BETWEEN 83 AND 84"));

    // Six areas are more than the map gives: the apply stops.
    OpenDialog(DC_OWN_FLAT, 0);
    // Six copies of the same area joined by "|". Ok must fail and show a box, with the dialog
    // reopened on the list still holding the earlier condition.
    QStringList six(6, QStringLiteral("53.0,83.0;54.0,84.0"));
    dialog->GeoCoordinates = six.join(u'|');
    EXPECT_FALSE(Ok());
    EXPECT_FALSE(boxes.isEmpty());
}
