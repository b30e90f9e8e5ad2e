// The flat, house, garage and land demand editors as the program registers them, on the demo's
// demands of IVANOV: the wishes asked about or required, the rules of the form, what the save
// writes and which changes count for matching; and that the rules of every kind editor name only
// controls of its window.
#include "EditingFixture.h"

#include "core/ui/FormManager.h"
#include "editing/PlugEditing.h"
#include "editing/base/EditDataObject.h"
#include "editing/base/EditFrame.h"
#include "editing/estate/EditFormEstate.h"
#include "editing/estate/EditFormKind.h"
#include "framework/edit/EditWidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

using namespace edtest;

namespace {

constexpr int kDemandResortCity = 5402; // Заозёрск

// Fixture for the demand editor tests. Each test gets a fresh form manager whose parent is the
// hidden window below. Teardown disposes of every editor window still open and restores the
// address-mode setting.
class DemandEditorsTest : public EditingTest {
protected:
    // Editing is plugged into the core before the manager is built. The manager gets the fixture's
    // window as parent and null for its other four arguments.
    void SetUp() override {
        EditingTest::SetUp();
        PlugEditingIntoCore();
        manager = std::make_unique<TFormManager>(&window, nullptr, nullptr, nullptr, nullptr);
    }
    // Editors are gathered through QPointer, so one already destroyed with a parent turns null,
    // and qDeleteAll skips it, since deleting null does nothing. They are deleted before the
    // manager is reset. The address mode is set back because OnlyTheListedWishesCountForMatching
    // changes it for the whole program.
    void TearDown() override {
        QList<QPointer<QWidget>> editors;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<TEditFormObject*>(w))
                editors << w;
        qDeleteAll(editors);
        manager.reset();
        ProgramSettings().SimplifiedAddressMode = false;
        EditingTest::TearDown();
    }

    // On failure this returns null after a non-fatal expectation that carries the error log and
    // the message-box texts, so each caller still needs ASSERT_NE. The form's groups are expanded
    // before it is returned.
    TEditFormEstate* Open(DataClass dc, qint64 id) {
        auto* form = dynamic_cast<TEditFormEstate*>(manager->OpenEditForm(nullptr, dc, id, false));
        EXPECT_NE(form, nullptr) << errorLog().toStdString() << boxes.join(" | ").toStdString();
        if (form)
            form->ExpandAllGroups(false);
        return form;
    }
    // Finds a widget by object name anywhere below the form. A missing widget is reported with its
    // name but still returned as null, so callers that dereference at once take its presence for
    // granted.
    template <class T> static T* W(QWidget* form, const char* name) {
        auto* w = form->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Finds the edit-data control bound to a database field, not to a widget name.
    static TDVControl* Field(TEditFormEstate* form, const char* field) {
        TDVControl* c = form->EstateEditData()->FindByField(QLatin1String(field));
        EXPECT_NE(c, nullptr) << field;
        return c;
    }
    // A click of the agent on the box itself.
    static void Click(QWidget* form, const char* name) {
        auto* box = W<QCheckBox>(form, name);
        if (!box)
            return;
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, {}, r.center());
    }
    // Clicks only when the box is ticked, so calling it twice still leaves the box unticked.
    static void Untick(QWidget* form, const char* name) {
        if (W<QCheckBox>(form, name)->isChecked())
            Click(form, name);
    }
    // The columns may be any SQL expression. For example, Row("FLAT_DEMAND", 7, "ROOM_COUNT_2 ||
    // ROOM_COUNT_3") runs SELECT ROOM_COUNT_2 || ROOM_COUNT_3 FROM FLAT_DEMAND WHERE ID=7 and
    // returns the single value as text.
    QString Row(const QString& table, qint64 id, const QString& columns) {
        return Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID=%3").arg(columns, table).arg(id)).toString();
    }
    // The ask-when-empty questions about these captions.
    QStringList Asked() const {
        QStringList captions;
        for (const QString& b : boxes)
            if (b.startsWith(QStringLiteral("Внимание!: Не заполнено поле '")))
                captions << b.section(u'\'', 1, 1);
        return captions;
    }
    // Saves answering every question No.
    bool SaveAnsweringNo(TEditFormEstate* form) {
        boxes.clear();
        answers.assign(20, QMessageBox::No);
        const bool saved = form->Save();
        answers.clear();
        return saved;
    }

    QWidget window;
    std::unique_ptr<TFormManager> manager;
    TScopedFormFactories scopedFormFactories;
};

} // namespace

TEST_F(DemandEditorsTest, AFlatDemandWithoutARoomCountAsksAboutItInTheWordsOfItsCity) {
    struct Case {
        int city;
        const char* label;
        const char* caption;
    };
    // The demo city and the resort city each set their own word for rooms in the label and in the
    // question caption.
    for (const Case& c : {Case{dvtest::demo::kNovosibirsk, "Число комнат:", "Число комнат"},
                          Case{kDemandResortCity, "Число спален:", "Число спален"}}) {
        SCOPED_TRACE(c.caption);
        // Only rooms 2 and 3 are stored as wanted, so unticking those two leaves no room box
        // ticked.
        Sql(QStringLiteral("UPDATE FLAT_DEMAND SET CITY_ID=%1, ROOM_COUNT_1=0, ROOM_COUNT_2=1, ROOM_COUNT_3=1 WHERE ID=%2")
                .arg(c.city)
                .arg(dvtest::demo::kFlatDemand1));
        TEditFormEstate* form = Open(DC_FLAT_DEMAND, dvtest::demo::kFlatDemand1);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(W<QLabel>(form, "laRoom_Count")->text(), QString::fromUtf8(c.label));
        Untick(form, "ckROOM_COUNT_2");
        Untick(form, "ckROOM_COUNT_3");
        ASSERT_TRUE(SaveAnsweringNo(form)) << boxes.join(" | ").toStdString();
        EXPECT_TRUE(Asked().contains(QString::fromUtf8(c.caption))) << boxes.join(" | ").toStdString();
        // Concatenating the two flags gives "00" when both were saved unticked.
        EXPECT_EQ(Row("FLAT_DEMAND", dvtest::demo::kFlatDemand1, "ROOM_COUNT_2 || ROOM_COUNT_3"), "00");

        // One room box ticked: nothing asked about the rooms.
        Click(form, "ckROOM_COUNT_1");
        ASSERT_TRUE(SaveAnsweringNo(form));
        EXPECT_FALSE(Asked().contains(QString::fromUtf8(c.caption))) << boxes.join(" | ").toStdString();
        // The form is closed and deleted so the next city reopens the same demand from scratch.
        form->close();
        delete form;
    }
    EXPECT_EQ(errorLog(), QString());
}

TEST_F(DemandEditorsTest, TheNewBuildingBoxesExcludeEachOtherAndADemandWithoutDealsIsSavedArchived) {
    // With NOT_NEW_BUILDING loaded, the delivery quarter starts disabled.
    Sql(QStringLiteral("UPDATE FLAT_DEMAND SET NOT_NEW_BUILDING=1 WHERE ID=%1")
            .arg(dvtest::demo::kFlatDemand1));
    TEditFormEstate* form = Open(DC_FLAT_DEMAND, dvtest::demo::kFlatDemand1);
    ASSERT_NE(form, nullptr);
    auto* quarter = W<TSpinEdit>(form, "edDELIVERY_QUARTER");
    auto* year = W<TSpinEdit>(form, "edDELIVERY_YEAR");
    EXPECT_FALSE(quarter->isEnabled());
    Click(form, "ckNew_Building");
    EXPECT_TRUE(W<QCheckBox>(form, "ckNew_Building")->isChecked());
    EXPECT_FALSE(W<QCheckBox>(form, "ckNot_New_Building")->isChecked());
    EXPECT_TRUE(quarter->isEnabled());
    EXPECT_TRUE(year->isEnabled());
    EXPECT_TRUE(W<QLabel>(form, "laDELIVERY")->isEnabled());
    // The quarter and year typed here are expected to be stored empty (0 after COALESCE), since
    // the delivery fields are disabled at save.
    quarter->SetText(QStringLiteral("2"));
    year->SetText(QStringLiteral("2027"));
    // The mirror: ticking "Кроме новостроек" unticks the new building.
    Click(form, "ckNot_New_Building");
    EXPECT_FALSE(W<QCheckBox>(form, "ckNew_Building")->isChecked());
    EXPECT_FALSE(quarter->isEnabled());
    // New building is ticked again so that NEW_BUILDING is 1 at save, with the delivery fields
    // disabled by the lack of deals.
    Click(form, "ckNew_Building");

    // With neither sale nor rent active, the new-building, commerce and urgency boxes, the
    // delivery fields and the withdraw action all become disabled.
    Untick(form, "ckActive_Sale");
    Untick(form, "ckActive_Rent");
    for (const char* name : {"ckNew_Building", "ckFOR_COMMERCE", "ckUrgent_Sale", "ckUrgent_Rent"})
        EXPECT_FALSE(W<QCheckBox>(form, name)->isEnabled()) << name;
    EXPECT_FALSE(quarter->isEnabled());
    EXPECT_FALSE(year->isEnabled());
    EXPECT_FALSE(W<QAction>(form, "acWithdraw")->isEnabled());
    boxes.clear();
    answers = {QMessageBox::Yes}; // "Переместить заявку в раздел «Архив»?"
    ASSERT_TRUE(form->Save()) << boxes.join(" | ").toStdString();
    EXPECT_TRUE(boxes.contains(QStringLiteral("Снять заявку?: Переместить заявку в раздел «Архив»?")))
        << boxes.join(" | ").toStdString();
    // Expected "1:set:0:0:1" reads as follows: archived, deactivation date set, quarter and year
    // empty, and new building still ticked.
    EXPECT_EQ(
        Row("FLAT_DEMAND", dvtest::demo::kFlatDemand1,
            "ACTIVE_NOT || ':' || IIF(DEACTIVATE_DT IS NULL, '-', 'set') || ':' || "
            "COALESCE(DELIVERY_QUARTER, 0) || ':' || COALESCE(DELIVERY_YEAR, 0) || ':' || NEW_BUILDING"),
        "1:set:0:0:1");
    EXPECT_EQ(errorLog(), QString());
}

TEST_F(DemandEditorsTest, TheCommunalBoxesExcludeEachOtherOnlyOnTheAgentsClick) {
    // Both flags are stored as 1, and both boxes load ticked, so loading applies no exclusion.
    Sql(QStringLiteral("UPDATE FLAT_DEMAND SET IN_COMMUNAL=1, NOT_IN_COMMUNAL=1 WHERE ID=%1")
            .arg(dvtest::demo::kFlatDemand1));
    TEditFormEstate* form = Open(DC_FLAT_DEMAND, dvtest::demo::kFlatDemand1);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(W<QCheckBox>(form, "ckIN_COMMUNAL")->isChecked());
    EXPECT_TRUE(W<QCheckBox>(form, "ckNOT_IN_COMMUNAL")->isChecked());
    Click(form, "ckIN_COMMUNAL"); // unticked: the other stays
    EXPECT_TRUE(W<QCheckBox>(form, "ckNOT_IN_COMMUNAL")->isChecked());
    Click(form, "ckIN_COMMUNAL");
    EXPECT_FALSE(W<QCheckBox>(form, "ckNOT_IN_COMMUNAL")->isChecked());
    Click(form, "ckNOT_IN_COMMUNAL");
    EXPECT_FALSE(W<QCheckBox>(form, "ckIN_COMMUNAL")->isChecked());
    // Ticked by code (a value loaded), the other box stays as it is.
    W<QCheckBox>(form, "ckIN_COMMUNAL")->setChecked(true);
    EXPECT_TRUE(W<QCheckBox>(form, "ckNOT_IN_COMMUNAL")->isChecked());
}

TEST_F(DemandEditorsTest, TheFlatListsLeaveOutTheParkingItemAndAFlatTypeBookOfOneItemIsDisabled) {
    // Заозёрск has a flat-type book of its own with one entry.
    Sql("INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (41, 5402, 0, 0, "
        "'Тип квартиры', 'R', '0')");
    Sql("INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (990041, 5402, 41, 1, "
        "'Апартаменты у моря', '', '')");
    // References are reloaded so the forms opened below see the new rows.
    ASSERT_TRUE(dm.ReloadReferences());
    for (const int city : {dvtest::demo::kNovosibirsk, kDemandResortCity}) {
        SCOPED_TRACE(city);
        Sql(QStringLiteral("UPDATE FLAT_DEMAND SET CITY_ID=%1, FLAT_TYPE_IDS=NULL WHERE ID=%2")
                .arg(city)
                .arg(dvtest::demo::kFlatDemand1));
        TEditFormEstate* form = Open(DC_FLAT_DEMAND, dvtest::demo::kFlatDemand1);
        ASSERT_NE(form, nullptr);
        TDVControl* parking = Field(form, "PARKING_IDS");
        // The parking list must hold more than one entry and must not hold id 1346, for both
        // cities.
        ASSERT_NE(parking->GetIds(), nullptr);
        EXPECT_GT(parking->GetIds()->count(), 1);
        EXPECT_LT(parking->GetIds()->IndexOf(1346), 0);
        auto* flatTypes = W<QComboBox>(form, "cbFLAT_TYPE_IDS");
        const bool one = city == kDemandResortCity;
        // The demo city's book gives four flat types and the resort's own book gives one. A combo
        // of one item is disabled together with its label.
        EXPECT_EQ(flatTypes->count(), one ? 1 : 4);
        EXPECT_EQ(flatTypes->isEnabled(), !one);
        EXPECT_EQ(W<QLabel>(form, "laFLAT_TYPE_IDS")->isEnabled(), !one);
        EXPECT_TRUE(W<QComboBox>(form, "cbPLANNING_IDS")->isEnabled());
        // The resort's rows: sleeping places and sea view, with their words.
        EXPECT_EQ(W<QLabel>(form, "laSQUARE_LIVING")->text(), one ? "Комнаты:" : "Жилая:");
        EXPECT_EQ(W<QLabel>(form, "laSQUARE_KITCHEN")->text(), one ? "Гостиная:" : "Кухня:");
        EXPECT_EQ(W<QWidget>(form, "edSLEEPS_MIN")->isEnabled(), one);
        EXPECT_EQ(W<QWidget>(form, "cbSEASCAPE_WANT_ID")->isEnabled(), one);
        // isVisibleTo checks visibility relative to the form, which works even though the form
        // itself is never shown.
        EXPECT_EQ(W<QWidget>(form, "cbSEASCAPE_WANT_ID")->isVisibleTo(form), one);
        form->close();
        delete form;
    }
}

TEST_F(DemandEditorsTest, AHouseDemandNeedsAPlotUnitOnlyWithAPlotBoundAndHidesTheResortRowsElsewhere) {
    // Values of the resort rows that a city of no resort clears at save.
    Sql(QStringLiteral(
            "UPDATE HOUSE_DEMAND SET SLEEPS_MIN=4, SEASCAPE_WANT_ID=(SELECT MIN(ID) FROM REFERENCE WHERE "
            "PARENT_ID=37), HOUSE_TYPE_IDS=NULL, SQUARE_GROUND_MIN=NULL, SQUARE_GROUND_MAX=NULL, "
            "SQUARE_GROUND_UNIT_ID=NULL WHERE ID=%1")
            .arg(dvtest::demo::kHouseDemand1));
    TEditFormEstate* form = Open(DC_HOUSE_DEMAND, dvtest::demo::kHouseDemand1);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(W<QLabel>(form, "laROOM_COUNT")->text(), "Число жилых комнат:");
    EXPECT_EQ(W<QLabel>(form, "laSQUARE_LIVING")->text(), "Жилых комнат:");
    // The demand keeps the demo's city, so the sleeps and sea-view rows are hidden.
    EXPECT_FALSE(W<QWidget>(form, "edSLEEPS_MIN")->isVisibleTo(form));
    EXPECT_FALSE(W<QWidget>(form, "cbSEASCAPE_WANT_ID")->isVisibleTo(form));

    // A minimum of 6 without a unit makes the save fail with the required-fields box naming the
    // area unit. The stored minimum stays null.
    Field(form, "SQUARE_GROUND_MIN")->SetValue(QStringLiteral("6"));
    EXPECT_FALSE(SaveAnsweringNo(form));
    EXPECT_TRUE(
        boxes.contains(QStringLiteral("Внимание: Необходимо заполнить следующие поля:\r\nЕдиница площади")))
        << boxes.join(" | ").toStdString();
    EXPECT_EQ(Row("HOUSE_DEMAND", dvtest::demo::kHouseDemand1, "COALESCE(SQUARE_GROUND_MIN, 0)"), "0");

    // An empty range needs no unit; no house type is asked about and saved on No.
    Field(form, "SQUARE_GROUND_MIN")->SetValue(QString());
    ASSERT_TRUE(SaveAnsweringNo(form)) << boxes.join(" | ").toStdString();
    EXPECT_TRUE(Asked().contains(QStringLiteral("Тип дома"))) << boxes.join(" | ").toStdString();
    // "0:0:" shows the sleeps and sea-view values cleared by the save and the house type still
    // empty after the No answer.
    EXPECT_EQ(Row("HOUSE_DEMAND", dvtest::demo::kHouseDemand1,
                  "COALESCE(SLEEPS_MIN, 0) || ':' || COALESCE(SEASCAPE_WANT_ID, 0) || ':' || "
                  "COALESCE(HOUSE_TYPE_IDS, '')"),
              "0:0:");
    EXPECT_EQ(errorLog(), QString());
}

TEST_F(DemandEditorsTest, ALandDemandAsksAboutTheAreaWithoutBoundsAndNeedsTheUnitWithOne) {
    struct Case {
        const char* min;
        const char* max;
        qint64 unit;
        bool saved;
        bool asksArea;
    };
    // Traced cases: with no bounds the save succeeds and the area is asked about. A single bound
    // without a unit, whether minimum or maximum, blocks the save. A bound with unit 1177 saves
    // without the area question.
    for (const Case& c : {Case{"", "", 0, true, true}, Case{"", "12", 0, false, false},
                          Case{"", "12", 1177, true, false}, Case{"6", "", 0, false, false}}) {
        SCOPED_TRACE(std::string(c.min) + "-" + c.max + " unit " + std::to_string(c.unit));
        Sql(QStringLiteral(
                "UPDATE LAND_DEMAND SET LAND_TYPE_IDS=NULL, SQUARE_GROUND_MIN=NULL, SQUARE_GROUND_MAX=NULL, "
                "SQUARE_GROUND_UNIT_ID=NULL WHERE ID=%1")
                .arg(dvtest::demo::kLandDemand1));
        TEditFormEstate* form = Open(DC_LAND_DEMAND, dvtest::demo::kLandDemand1);
        ASSERT_NE(form, nullptr);
        // QLatin1String("") sets an empty value, which clears the bound.
        Field(form, "SQUARE_GROUND_MIN")->SetValue(QLatin1String(c.min));
        Field(form, "SQUARE_GROUND_MAX")->SetValue(QLatin1String(c.max));
        // A unit of 0 means none is set, so SQUARE_GROUND_UNIT_ID keeps the null written by the
        // UPDATE.
        if (c.unit)
            Field(form, "SQUARE_GROUND_UNIT_ID")->SetId(c.unit);
        EXPECT_EQ(SaveAnsweringNo(form), c.saved);
        EXPECT_EQ(boxes.contains(
                      QStringLiteral("Внимание: Необходимо заполнить следующие поля:\r\nЕдиница площади")),
                  !c.saved)
            << boxes.join(" | ").toStdString();
        // Questions are checked only in the cases that saved.
        if (c.saved) {
            EXPECT_TRUE(Asked().contains(QStringLiteral("Тип участка"))) << boxes.join(" | ").toStdString();
            EXPECT_EQ(Asked().contains(QStringLiteral("Площадь")), c.asksArea)
                << boxes.join(" | ").toStdString();
        }
        EXPECT_FALSE(W<QWidget>(form, "cbSEASCAPE_WANT_ID")->isVisibleTo(form));
        form->close();
        delete form;
    }
    EXPECT_EQ(errorLog(), QString());
}

TEST_F(DemandEditorsTest, AGarageDemandAsksAboutItsKindAndWithoutDealsDisablesUrgencyAndWithdrawal) {
    Sql(QStringLiteral("UPDATE GARAGE_DEMAND SET GARAGE_TYPE_IDS=NULL WHERE ID=%1")
            .arg(dvtest::demo::kGarageDemand1));
    TEditFormEstate* form = Open(DC_GARAGE_DEMAND, dvtest::demo::kGarageDemand1);
    ASSERT_NE(form, nullptr);
    // With the demo's deals active, withdrawal and urgency start enabled.
    EXPECT_TRUE(W<QAction>(form, "acWithdraw")->isEnabled());
    EXPECT_TRUE(W<QCheckBox>(form, "ckUrgent_Sale")->isEnabled());
    Untick(form, "ckActive_Sale");
    Untick(form, "ckActive_Rent");
    EXPECT_FALSE(W<QCheckBox>(form, "ckUrgent_Sale")->isEnabled());
    EXPECT_FALSE(W<QCheckBox>(form, "ckUrgent_Rent")->isEnabled());
    EXPECT_FALSE(W<QAction>(form, "acWithdraw")->isEnabled());
    boxes.clear();
    // The answers are used in order. No answers the garage-kind question, so the form does not go
    // back to it, and Yes answers the archive question.
    answers = {QMessageBox::No, QMessageBox::Yes}; // not back to the kind; archived
    ASSERT_TRUE(form->Save()) << boxes.join(" | ").toStdString();
    // The kind is the only empty-field question asked.
    EXPECT_EQ(Asked(), QStringList{"Вид гаража"}) << boxes.join(" | ").toStdString();
    EXPECT_EQ(Row("GARAGE_DEMAND", dvtest::demo::kGarageDemand1, "ACTIVE_NOT"), "1");
}

TEST_F(DemandEditorsTest, OnlyTheListedWishesCountForMatching) {
    struct Case {
        DataClass dc;
        qint64 id;
        const char* listed;
        const char* value;
        const char* unlisted;
    };
    // For each kind, setting the listed field is expected to count for matching and setting the
    // unlisted one is not.
    const Case cases[] = {
        {DC_FLAT_DEMAND, dvtest::demo::kFlatDemand1, "OBJECT_FLOOR", "5", "HEIGHT_MIN"},
        {DC_HOUSE_DEMAND, dvtest::demo::kHouseDemand1, "ROOM_COUNT_MAX", "4", "CAR_PARK_COUNT"},
        {DC_GARAGE_DEMAND, dvtest::demo::kGarageDemand1, "GATE_WIDTH", "3", "ELECTRO_POWER"},
        {DC_LAND_DEMAND, dvtest::demo::kLandDemand1, "SQUARE_GROUND_MAX", "15", "REMOTE_HIGHWAY"},
    };
    for (const bool simplified : {false, true}) {
        // Each kind is run in full address mode and again in simplified address mode.
        ProgramSettings().SimplifiedAddressMode = simplified;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.dc) + (simplified ? " simplified" : " full"));
            TEditFormEstate* form = Open(c.dc, c.id);
            ASSERT_NE(form, nullptr);
            // No region or street on the small location frame: unchanged, not an error.
            EXPECT_EQ(form->EstateEditData()->FindByField(QStringLiteral("STREET_IDS")) == nullptr,
                      simplified);
            // Just loaded, nothing changed: closing it asks nothing.
            EXPECT_FALSE(form->EditData()->GetModified());
            EXPECT_FALSE(form->IsMatchRelevantChanged());
            Field(form, "NOTE_ADDITION")->SetValue(QStringLiteral("Звонить вечером"));
            // A note and an unlisted wish set to 7 must not count as a match-relevant change.
            Field(form, c.unlisted)->SetValue(QStringLiteral("7"));
            EXPECT_FALSE(form->IsMatchRelevantChanged());
            Field(form, c.listed)->SetValue(QLatin1String(c.value));
            EXPECT_TRUE(form->IsMatchRelevantChanged());
            // The modified marks are cleared before the price is set. The price maximum is
            // expected to count for every kind and in both modes.
            form->EstateEditData()->ClearModified();
            Field(form, "PRICE_FULL_MAX")->SetValue(QStringLiteral("9000000"));
            EXPECT_TRUE(form->IsMatchRelevantChanged());
            form->close();
            delete form;
        }
    }
    EXPECT_EQ(errorLog(), QString());
}


TEST_F(DemandEditorsTest, ANewDemandOfEachKindGetsItsIdAndCodeAndWithoutDealsIsSavedArchived) {
    for (const DataClass dc : {DC_FLAT_DEMAND, DC_HOUSE_DEMAND, DC_GARAGE_DEMAND, DC_LAND_DEMAND}) {
        SCOPED_TRACE(int(dc));
        // A new form is opened for each demand kind with zero for both trailing arguments.
        auto* form = dynamic_cast<TEditFormEstate*>(manager->OpenNewEditForm(nullptr, dc, 0, 0));
        ASSERT_NE(form, nullptr) << errorLog().toStdString();
        const qint64 id = form->ObjectId();
        // The id divided by 10,000,000 must equal the agent. For an agent of 12, that means ids
        // from 120000000 to 129999999.
        EXPECT_EQ(id / 10000000, kIvanov);
        ASSERT_TRUE(SaveAnsweringNo(form)) << boxes.join(" | ").toStdString();
        // Answering No to everything still saves. The row must carry the number text derived from
        // the id, IVANOV as agent, and ACTIVE_NOT 1.
        EXPECT_EQ(Row(DataClassToTableName(dc), id, "CODE || ':' || AGENT_ID || ':' || ACTIVE_NOT"),
                  QStringLiteral("%1:%2:1").arg(dm.GetObjectNumberText(id)).arg(kIvanov));
        form->close();
        delete form;
    }
    EXPECT_EQ(errorLog(), QString());
}

// A rule passes over a name the window lacks, so a misspelt name in any editor's table would
// leave its control without the rule and nothing would say so.
TEST_F(DemandEditorsTest, EveryNameInTheRulesOfEveryEstateAndCommerceEditorIsAControlOfIt) {
    // Incrementing dc visits every DataClass value from DC_COMMERCE through DC_LAND_DEMAND
    // inclusive. Each one must open as a TEditFormKind.
    for (DataClass dc = DC_COMMERCE; dc <= DC_LAND_DEMAND; ++dc) {
        SCOPED_TRACE(DataClassToTableName(dc).toStdString());
        auto* form = dynamic_cast<TEditFormKind*>(manager->OpenNewEditForm(nullptr, dc, 0, 0));
        ASSERT_NE(form, nullptr) << errorLog().toStdString();
        // UnknownRuleNames returns the rule names with no matching control in the window, and the
        // list must be empty.
        EXPECT_EQ(form->UnknownRuleNames(), QStringList());
        delete form;
    }
}
