/*
 * Tests the estate filter dialogs' rules against the database. Each test inserts its own records
 * with ids above kBase, opens the dialog for a DataClass with the fixture's Open and sets controls
 * as a user would. After Ok() it checks the stored conditions (Value, Condition), the WHERE text
 * the select used (lastWhere) and which own records Found returns. The fixture's values, boxes,
 * mapAnswer, mapCalls and mapAddresses carry state between steps, so a second Open in the same
 * test shows whether the dialog restores what OK stored. Tests that open several dialogs call
 * values.Clear() between them so earlier conditions do not leak in.
 */
#include "EstateFilterFixture.h"

#include "framework/choice/DualListParam.h"
#include "framework/edit/EditWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSet>
#include <QTreeView>

using namespace estatetest;

namespace {

// Ids of the test's own records, far from the demo's.
constexpr qint64 kBase = 990000000;

// Fixture adding helpers that insert rows and drive the dialog's controls by object name; every
// control lookup goes through dialog->Control<T>, so a wrong name yields whatever that call
// returns for a missing control.
class EstateRulesTest : public EstateFilterTest {
protected:
    // Adds a record of the table with the given columns; its id is kBase + n.
    void Add(DataClass dc, int n, const QString& columns, const QString& values) {
        // The columns and values are spliced into the SQL text as given, so string values must
        // carry their own quotes, as in '55.0,37.0;55.5,37.5' or 'а' further down.
        Exec(QStringLiteral("INSERT INTO %1 (ID, %2) VALUES (%3, %4)")
                 .arg(DataClassToTableName(dc), columns)
                 .arg(kBase + n)
                 .arg(values));
    }

    // The test's own records the filter finds, by n.
    QList<int> FoundOwn(DataClass dc) {
        // Keeps only ids strictly between kBase and kBase + 1000, so n must be 1 to 999; the list
        // keeps Found's order and the expectations compare ordered lists.
        QList<int> own;
        for (const qint64 id : Found(dc))
            if (id > kBase && id < kBase + 1000)
                own << int(id - kBase);
        return own;
    }

    template <typename T> T* Get(const QString& name) { return dialog->Control<T>(name); }
    // Only ever ticks; tests that untick a box call setChecked(false) on it directly.
    void Tick(const QString& name) { Get<QCheckBox>(name)->setChecked(true); }
    void Type(const QString& name, double value) { Get<TSpinEdit>(name)->SetValue(value); }
    // The user picks the area unit "сот." (VAL 100).
    void PickHundredths() {
        auto* box = Get<QComboBox>("cbSQUARE_GROUND_UNIT_ID");
        // findText gives -1 when the entry is missing, which clears the box; the assertion below
        // catches that instead of letting the test run with no unit.
        box->setCurrentIndex(box->findText(QStringLiteral("сот.")));
        ASSERT_GE(box->currentIndex(), 0);
    }
};

} // namespace

// Offers ---------------------------------------------------------------------------------

TEST_F(EstateRulesTest, UrgentFindsSaleOrRent) {
    // Record 1 is urgent for rent only, 2 for sale only, 3 for neither; ticking the sale box alone
    // finds 1 and 2, because the condition tests both columns, as the WHERE text further down
    // shows.
    Add(DC_FLAT, 1, "URGENT_SALE, URGENT_RENT", "0, 1");
    Add(DC_FLAT, 2, "URGENT_SALE, URGENT_RENT", "1, 0");
    Add(DC_FLAT, 3, "URGENT_SALE, URGENT_RENT", "0, 0");
    Open(DC_FLAT);
    Tick("ckURGENT_SALE");
    ASSERT_TRUE(Ok());
    // One condition is stored, URGENT_SALE, not one per column.
    EXPECT_EQ(values.Count(), 1);
    EXPECT_EQ(FoundOwn(DC_FLAT), (QList<int>{1, 2}));

    // "Отмена" leaves the conditions as they were, whatever the controls show.
    Open(DC_FLAT);
    EXPECT_TRUE(Get<QCheckBox>("ckURGENT_SALE")->isChecked());
    Get<QCheckBox>("ckURGENT_SALE")->setChecked(false);
    Tick("ckMORTGAGE");
    // The controls now differ from the stored conditions (sale unticked, mortgage ticked);
    // cancelling must store neither change.
    dialog->findChild<QPushButton*>(QStringLiteral("btCancel"))->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(values.Count(), 1);
    EXPECT_EQ(Value("URGENT_SALE"), QStringLiteral("1"));
}

TEST_F(EstateRulesTest, SecondaryHousingTestsNewBuilding) {
    Add(DC_FLAT, 1, "NEW_BUILDING", "1");
    Add(DC_FLAT, 2, "NEW_BUILDING", "0");
    Open(DC_FLAT);
    Tick("ckNEW_BUILDING");
    // Ticking the NOT_ box unticks its pair, so the two never hold together.
    Tick("ckNOT_NEW_BUILDING");
    EXPECT_FALSE(Get<QCheckBox>("ckNEW_BUILDING")->isChecked());
    Tick("ckIN_COMMUNAL");
    Tick("ckNOT_IN_COMMUNAL");
    EXPECT_FALSE(Get<QCheckBox>("ckIN_COMMUNAL")->isChecked());
    ASSERT_TRUE(Ok());
    ASSERT_NE(Condition("NOT_NEW_BUILDING"), nullptr);
    // The NOT_ item carries its own SQL; record 2 (NEW_BUILDING 0) matches (NEW_BUILDING<>1),
    // record 1 does not.
    EXPECT_EQ(Condition("NOT_NEW_BUILDING")->SQL, QStringLiteral("(NEW_BUILDING<>1)"));
    EXPECT_EQ(Condition("NOT_IN_COMMUNAL")->SQL, QStringLiteral("(IN_COMMUNAL<>1)"));
    EXPECT_EQ(FoundOwn(DC_FLAT), QList<int>{2});
    // NOT_NEW_BUILDING is no column, so the WHERE text must come only from the item's SQL and
    // never from its field name.
    EXPECT_FALSE(lastWhere.contains(QStringLiteral("NOT_")));

    // Reopened, the box shows again.
    Open(DC_FLAT);
    EXPECT_TRUE(Get<QCheckBox>("ckNOT_NEW_BUILDING")->isChecked());
}

TEST_F(EstateRulesTest, RoomBoxesOneAndFiveOrMore) {
    // Records 1, 3 and 6 hold a room count equal to their n.
    for (const int rooms : {1, 3, 6})
        Add(DC_FLAT, rooms, "ROOM_COUNT", QString::number(rooms));
    Open(DC_FLAT);
    Tick("ckRoom_Count1");
    Tick("ckRoom_Count5");
    EXPECT_EQ(Get<QCheckBox>("ckRoom_Count5")->text(), QStringLiteral("5 и более"));
    ASSERT_TRUE(Ok());
    // The ticked boxes are stored by their numbers joined with '|'.
    EXPECT_EQ(Value("ROOM_COUNT"), QStringLiteral("1|5"));
    // Box 5 stands for 5 and more, so 6 rooms match; 3 rooms match neither ticked box.
    EXPECT_EQ(FoundOwn(DC_FLAT), (QList<int>{1, 6}));

    Open(DC_FLAT);
    EXPECT_TRUE(Get<QCheckBox>("ckRoom_Count5")->isChecked());
    EXPECT_FALSE(Get<QCheckBox>("ckRoom_Count3")->isChecked());
}

TEST_F(EstateRulesTest, OfferInPartsMatchesAnOverlappingArea) {
    // Records 1 and 4 are offered in parts with the range 50–400 and 250–400; records 2 and 3 are
    // whole, with only a minimum area.
    Add(DC_COMMERCE, 1, "OFFER_PARTS, SQUARE_HOUSE_MIN, SQUARE_HOUSE_MAX", "1, 50, 400");
    Add(DC_COMMERCE, 2, "OFFER_PARTS, SQUARE_HOUSE_MIN, SQUARE_HOUSE_MAX", "0, 300, 0");
    Add(DC_COMMERCE, 3, "OFFER_PARTS, SQUARE_HOUSE_MIN, SQUARE_HOUSE_MAX", "0, 150, 0");
    Add(DC_COMMERCE, 4, "OFFER_PARTS, SQUARE_HOUSE_MIN, SQUARE_HOUSE_MAX", "1, 250, 400");
    Open(DC_COMMERCE);
    Type("edSQUARE_HOUSE_MIN", 100);
    Type("edSQUARE_HOUSE_MAX", 200);
    ASSERT_TRUE(Ok());
    // The minimum item also names the maximum column, so one condition spans both.
    EXPECT_EQ(Condition("SQUARE_HOUSE_MIN")->FieldName2, QStringLiteral("SQUARE_HOUSE_MAX"));
    // The asked range is 100–200: record 1's range 50–400 overlaps it, record 4's 250–400 does
    // not, record 3's 150 lies inside, record 2's 300 lies outside.
    EXPECT_EQ(FoundOwn(DC_COMMERCE), (QList<int>{1, 3}));
}

TEST_F(EstateRulesTest, CommercialLandAreaIsStoredInSquareMetres) {
    Add(DC_COMMERCE, 1, "OFFER_PARTS, SQUARE_GROUND_M2_MIN", "0, 150");
    Add(DC_COMMERCE, 2, "OFFER_PARTS, SQUARE_GROUND_M2_MIN", "0, 250");
    Open(DC_COMMERCE);
    PickHundredths();
    Type("edSQUARE_GROUND_M2_MIN", 1);
    Type("edSQUARE_GROUND_M2_MAX", 2);
    ASSERT_TRUE(Ok());
    // 1 and 2 in the picked unit are stored as square metres: 1 × 100 = 100, 2 × 100 = 200.
    EXPECT_EQ(Value("SQUARE_GROUND_M2_MIN"), QStringLiteral("100|200"));
    EXPECT_EQ(Value("SQUARE_GROUND_UNIT_ID"), QStringLiteral("1178"));
    // The unit is stored as a condition of its own, Kind 7, which only restores the combo and adds
    // nothing to the WHERE text, as the check below shows.
    EXPECT_EQ(Condition("SQUARE_GROUND_UNIT_ID")->Kind, 7);
    // Record 1's 150 m² lies in 100–200; record 2's 250 does not.
    EXPECT_EQ(FoundOwn(DC_COMMERCE), QList<int>{1});
    EXPECT_FALSE(lastWhere.contains(QStringLiteral("SQUARE_GROUND_UNIT_ID")));

    Open(DC_COMMERCE);
    // On reopening the metres are shown again in the stored unit: 100 / 100 = 1, 200 / 100 = 2.
    EXPECT_EQ(Get<TSpinEdit>("edSQUARE_GROUND_M2_MIN")->Value(), 1);
    EXPECT_EQ(Get<TSpinEdit>("edSQUARE_GROUND_M2_MAX")->Value(), 2);
    EXPECT_EQ(dialog->Items().GetComboId(Get<QComboBox>("cbSQUARE_GROUND_UNIT_ID")), 1178);
}

TEST_F(EstateRulesTest, HouseLandAreaInAUnitReopensInIt) {
    Add(DC_HOUSE, 1, "SQUARE_GROUND_M2", "600");
    Add(DC_HOUSE, 2, "SQUARE_GROUND_M2", "1500");
    Open(DC_HOUSE);
    PickHundredths();
    Type("edSquare_Ground1", 6);
    Type("edSquare_Ground2", 12);
    ASSERT_TRUE(Ok());
    // Unlike the commercial case, a house keeps the typed numbers and the unit id together in one
    // value, "min|max|unit".
    EXPECT_EQ(Value("SQUARE_GROUND_M2"), QStringLiteral("6|12|1178"));
    // 6 to 12 in the unit reach 600 to 1200 m², so 600 matches and 1500 does not.
    EXPECT_EQ(FoundOwn(DC_HOUSE), QList<int>{1});
    Open(DC_HOUSE);
    EXPECT_EQ(Get<TSpinEdit>("edSquare_Ground2")->Value(), 12);
    EXPECT_EQ(Get<QComboBox>("cbSQUARE_GROUND_UNIT_ID")->currentText(), QStringLiteral("сот."));
}

// The conditions that a dialog's own steps add after the frames' follow every other one, in
// the order of those steps, whatever the place of their controls: the WHERE text is what users
// and the saved filters see.
TEST_F(EstateRulesTest, ConditionsAddedAfterTheFramesComeLast) {
    // Opens the flat dialog in section 2.
    Open(DC_FLAT, 2);
    Tick("ckACTIVE_EXCHANGE");
    Type("edPRICE_FULL_RUR1", 3000000);
    Type("edPRICE_FULL_RUR2", 5000000);
    Tick("ckPHONE_ID");
    // Picks the floor limit entry by its combo id; it turns into OBJECT_FLOOR=1 in the WHERE text.
    Choose(dialog.get(), Get<QComboBox>("cbFLOOR_LIMIT"), 1343);
    Tick("ckRoom_Count2");
    Tick("ckTOGETHER_ROOM_COUNT");
    ASSERT_TRUE(Ok());
    Found(DC_FLAT);
    // The price range and the room box are added by the dialog's own steps, yet they follow the
    // frame conditions in that step order regardless of where their controls sit.
    EXPECT_EQ(lastWhere, QStringLiteral("(ACTIVE_EXCHANGE=1) and (PRICE_FULL_RUR>=3000000 and "
                                        "PRICE_FULL_RUR<=5000000) and (PHONE_ID>=1) and (OBJECT_FLOOR=1) and "
                                        "(ROOM_COUNT=2) and (TOGETHER_ROOM_COUNT<>'')"));

    // Clears the stored conditions so the next dialog starts without the flat ones.
    values.Clear();
    Open(DC_COMMERCE, 2);
    for (const char* box : {"ckURGENT_SALE", "ckWATER_NPP", "ckHEAT_IDS", "ckINTERMEDIARY_NAME"})
        Tick(QLatin1String(box));
    ASSERT_TRUE(Ok());
    Found(DC_COMMERCE);
    // The urgent box expands to both columns; the heating list is matched by wrapping HEAT_IDS in
    // '|' so that each id matches only as a whole entry, or by HEAT_CONTROL=1.
    EXPECT_EQ(lastWhere, QStringLiteral("(((URGENT_SALE=1) or (URGENT_RENT=1))) and (WATER_NPP>=1) and "
                                        "(('|'||HEAT_IDS||'|' LIKE '%|2020|%' or '|'||HEAT_IDS||'|' LIKE "
                                        "'%|2021|%' or '|'||HEAT_IDS||'|' LIKE '%|2022|%') OR HEAT_CONTROL=1) and "
                                        "(INTERMEDIARY_NAME <> '')"));

    values.Clear();
    Open(DC_FLAT_DEMAND, 2);
    Tick("ckURGENT_SALE");
    Type("edPRICE_FULL_MIN_RUR", 3000000);
    Type("edPRICE_FULL_MAX_RUR", 5000000);
    Type("edDELIVERY_QUARTER", 4);
    Type("edDELIVERY_YEAR", 2020);
    Tick("ckRoom_Count2");
    ASSERT_TRUE(Ok());
    Found(DC_FLAT_DEMAND);
    EXPECT_EQ(lastWhere, QStringLiteral("(((URGENT_SALE=1) or (URGENT_RENT=1))) and "
                                        "(iif(PRICE_FULL_MAX_RUR<>0,PRICE_FULL_MAX_RUR,9999999999999999)>=3000000 "
                                        "and iif(PRICE_FULL_MIN_RUR<>0,PRICE_FULL_MIN_RUR,-9999999999999999)<="
                                        "5000000) and (((DELIVERY_YEAR < 2020) or ((DELIVERY_YEAR = 2020) and "
                                        "(DELIVERY_QUARTER <= 4)))) and (ROOM_COUNT_2=1)"));

    // The location frame's own conditions and the map area come before the rooms too.
    values.Clear();
    // Region 54 becomes the dialog's default region and gives the REGION_ID condition.
    UserSettings().RegionId = 54;
    TFilterFormEstate* form = Open(DC_FLAT);
    Choose(form, form->Location->cbCity, 5401);
    form->Location->Streets->SelectNotify(540131);
    form->Location->cbBuilding_Num->setEditText(QStringLiteral("12А"));
    // mapAnswer is the area the map stub returns when the map button is clicked.
    mapAnswer = QStringLiteral("55.0,37.0;55.5,37.5");
    form->Location->btMap->click();
    Tick("ckRoom_Count3");
    ASSERT_TRUE(Ok());
    Found(DC_FLAT);
    // "12А" splits into the number 12 and the corpus passed as the parameter :BUILDING_CORPUS; the
    // map rectangles come before the room condition.
    EXPECT_EQ(lastWhere, QStringLiteral("(REGION_ID=54) and (CITY_ID=5401) and (STREET_ID=540131) and "
                                        "(BUILDING_NUM=12 and CORPUS=:BUILDING_CORPUS) and (((LATITUDE>=55 and "
                                        "LATITUDE<=55.5 and LONGITUDE>=37 and LONGITUDE<=37.5))) and "
                                        "(ROOM_COUNT=3)"));
}

// An empty lower bound of a house's land area is written as 0.
TEST_F(EstateRulesTest, HouseLandAreaWritesBothBounds) {
    Open(DC_HOUSE);
    PickHundredths();
    Type("edSquare_Ground2", 12);
    ASSERT_TRUE(Ok());
    Found(DC_HOUSE);
    // The empty lower bound becomes 0, and 12 in the picked unit becomes 12 × 100 = 1200.
    EXPECT_EQ(lastWhere, QStringLiteral("(SQUARE_GROUND_M2>=0 and SQUARE_GROUND_M2<=1200)"));
}

// A land area needs both bounds and a unit; the message names the area's caption.
TEST_F(EstateRulesTest, LandAreaWithoutMaximumIsRefused) {
    struct Case {
        DataClass dc;
        const char* min;
        const char* max;
        const char* caption;
    };
    const Case cases[] = {
        {DC_COMMERCE, "edSQUARE_GROUND_M2_MIN", "edSQUARE_GROUND_M2_MAX", "Площадь земельного участка:"},
        {DC_HOUSE, "edSquare_Ground1", "edSquare_Ground2", "Площадь земельного участка:"},
        {DC_LAND, "edSquare_Ground1", "edSquare_Ground2", "Площадь:"},
        {DC_LAND_DEMAND, "edSQUARE_GROUND_M2_MIN", "edSQUARE_GROUND_M2_MAX", "Площадь земельного участка:"},
    };
    // Each case types only a minimum in the picked unit and expects OK to refuse it.
    for (const Case& c : cases) {
        // Adds the DataClass number to any failure message of this loop pass.
        SCOPED_TRACE(int(c.dc));
        values.Clear();
        // boxes collects message texts across the whole test, so it is emptied for each case.
        boxes.clear();
        Open(c.dc);
        PickHundredths();
        Type(c.min, 5);
        EXPECT_FALSE(Ok());
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Следующие поля содержат некорректные данные:")));
        EXPECT_TRUE(boxes[0].endsWith(QString::fromUtf8(c.caption))) << boxes[0].toStdString();
        // The refused OK stores no condition at all.
        EXPECT_EQ(values.Count(), 0);
        // With a maximum it goes through.
        Type(c.max, 7);
        // With both bounds and the unit the same dialog now accepts.
        EXPECT_TRUE(Ok());
    }
}

// A class chosen only as the lower bound has no upper one.
TEST_F(EstateRulesTest, ClassFromOnly) {
    Add(DC_COMMERCE, 1, "CLASS_ID", "2005");
    Add(DC_COMMERCE, 2, "CLASS_ID", "2007");
    Add(DC_COMMERCE, 3, "CLASS_ID", "2004");
    Open(DC_COMMERCE);
    auto* from = Get<QComboBox>("cbCLASS_NPP1");
    from->setCurrentIndex(from->findText(QStringLiteral("B+")));
    ASSERT_TRUE(Ok());
    // The lower class is stored by its position "2" with an empty upper part after the '|'.
    EXPECT_EQ(Value("CLASS_NPP"), QStringLiteral("2|"));
    // Records 1 and 2 are at or above the chosen class; record 3 is below it.
    EXPECT_EQ(FoundOwn(DC_COMMERCE), (QList<int>{1, 2}));

    Add(DC_COMMERCE_DEMAND, 1, "CLASS_MIN_ID, CLASS_MAX_ID", "2004, 2005");
    // Record 2 has no maximum class (0) and is still found, so a zero maximum does not exclude a
    // demand.
    Add(DC_COMMERCE_DEMAND, 2, "CLASS_MIN_ID, CLASS_MAX_ID", "2007, 0");
    Add(DC_COMMERCE_DEMAND, 3, "CLASS_MIN_ID, CLASS_MAX_ID", "2004, 2004");
    values.Clear();
    Open(DC_COMMERCE_DEMAND);
    from = Get<QComboBox>("cbCLASS_MIN_NPP");
    from->setCurrentIndex(from->findText(QStringLiteral("B+")));
    ASSERT_TRUE(Ok());
    // Record 1's range reaches the chosen class; record 3's range ends below it.
    EXPECT_EQ(FoundOwn(DC_COMMERCE_DEMAND), (QList<int>{1, 2}));
}

// Demands --------------------------------------------------------------------------------

TEST_F(EstateRulesTest, DemandRoomsByTheirOwnColumns) {
    // A demand marks each wanted room count in its own ROOM_COUNT_n column; record 3 wants 1 and 4
    // rooms.
    Add(DC_FLAT_DEMAND, 1, "ROOM_COUNT_2", "1");
    Add(DC_FLAT_DEMAND, 2, "ROOM_COUNT_3", "1");
    Add(DC_FLAT_DEMAND, 3, "ROOM_COUNT_1, ROOM_COUNT_4", "1, 1");
    Open(DC_FLAT_DEMAND);
    Tick("ckRoom_Count2");
    Tick("ckRoom_Count3");
    ASSERT_TRUE(Ok());
    EXPECT_EQ(Value("ROOM_COUNT"), QStringLiteral("2|3"));
    // The stored value "2|3" is turned into one test per ticked column, joined with "or".
    EXPECT_EQ(Condition("ROOM_COUNT")->SQL, QStringLiteral("ROOM_COUNT_2=1 or ROOM_COUNT_3=1"));
    EXPECT_EQ(FoundOwn(DC_FLAT_DEMAND), (QList<int>{1, 2}));
}

TEST_F(EstateRulesTest, DemandPriceRangesOverlap) {
    Add(DC_FLAT_DEMAND, 1, "PRICE_FULL_MIN_RUR, PRICE_FULL_MAX_RUR", "4000000, 6000000");
    Add(DC_FLAT_DEMAND, 2, "PRICE_FULL_MIN_RUR, PRICE_FULL_MAX_RUR", "4000000, 0");
    Add(DC_FLAT_DEMAND, 3, "PRICE_FULL_MIN_RUR, PRICE_FULL_MAX_RUR", "6000000, 8000000");
    Open(DC_FLAT_DEMAND);
    Type("edPRICE_FULL_MIN_RUR", 3000000);
    Type("edPRICE_FULL_MAX_RUR", 5000000);
    ASSERT_TRUE(Ok());
    // Asked 3–5 million: record 1 (4–6) overlaps, record 2 has no maximum and overlaps, record 3
    // (6–8) starts above 5.
    EXPECT_EQ(FoundOwn(DC_FLAT_DEMAND), (QList<int>{1, 2}));
}

TEST_F(EstateRulesTest, WantedLandAreaKeepsItsUnit) {
    Add(DC_LAND_DEMAND, 1, "SQUARE_GROUND_M2_MIN, SQUARE_GROUND_M2_MAX", "500, 1000");
    Add(DC_LAND_DEMAND, 2, "SQUARE_GROUND_M2_MIN, SQUARE_GROUND_M2_MAX", "1300, 2000");
    Open(DC_LAND_DEMAND);
    PickHundredths();
    Type("edSQUARE_GROUND_M2_MIN", 6);
    Type("edSQUARE_GROUND_M2_MAX", 12);
    ASSERT_TRUE(Ok());
    // As for commercial land, the bounds are stored in metres: 6 × 100 = 600 and 12 × 100 = 1200,
    // with the unit kept apart.
    EXPECT_EQ(Value("SQUARE_GROUND_M2_MIN"), QStringLiteral("600|1200"));
    EXPECT_EQ(Value("SQUARE_GROUND_UNIT_ID"), QStringLiteral("1178"));
    // Record 1 wants 500–1000, which overlaps 600–1200; record 2 wants 1300–2000, which does not.
    EXPECT_EQ(FoundOwn(DC_LAND_DEMAND), QList<int>{1});
    Open(DC_LAND_DEMAND);
    EXPECT_EQ(Get<TSpinEdit>("edSQUARE_GROUND_M2_MIN")->Value(), 6);
    EXPECT_EQ(Get<TSpinEdit>("edSQUARE_GROUND_M2_MAX")->Value(), 12);
    EXPECT_EQ(dialog->Items().GetComboId(Get<QComboBox>("cbSQUARE_GROUND_UNIT_ID")), 1178);
}

// Sections -------------------------------------------------------------------------------

TEST_F(EstateRulesTest, PriceAndRentFieldsFollowTheSection) {
    struct Case {
        DataClass dc;
        const char* price;
        const char* rent;
    };
    // Each case names the first price and the first rent edit of one DataClass; every one is
    // opened in all four sections.
    for (const Case& c : {Case{DC_FLAT, "edPRICE_FULL_RUR1", "edRENT_FULL_RUR1"},
                          Case{DC_COMMERCE, "edPRICE_WITH_BUSINESS_RUR1", "edRENT_M2_RUR1"},
                          Case{DC_HOUSE_DEMAND, "edPRICE_FULL_MIN_RUR", "edRENT_FULL_MIN_RUR"}})
        for (const quint8 section : {1, 2, 3, 4}) {
            SCOPED_TRACE(QStringLiteral("%1 in %2").arg(c.dc).arg(section).toStdString());
            Open(c.dc, section);
            // Price is disabled only in section 3 and rent only in section 2; sections 1 and 4
            // enable both.
            EXPECT_EQ(Get<TSpinEdit>(c.price)->isEnabled(), section != 3);
            EXPECT_EQ(Get<TSpinEdit>(c.rent)->isEnabled(), section != 2);
            // The picture of the rent section goes to DV_SCREENSHOT when set.
            if (const QByteArray path = qgetenv("DV_SCREENSHOT"); !path.isEmpty() && section == 3)
                dialog->grab().save(QString::fromLocal8Bit(path) + QString::number(c.dc) + QStringLiteral(".png"));
            // The currency label beside the edits goes with them.
            for (const char* edit : {c.price, c.rent}) {
                // Each edit's unit label is found by the name laUnit_ followed by the edit's
                // object name.
                auto* unit = Get<QLabel>(QStringLiteral("laUnit_") + QLatin1String(edit));
                EXPECT_EQ(unit->text(), QStringLiteral("р."));
                EXPECT_EQ(unit->isEnabled(), Get<TSpinEdit>(QLatin1String(edit))->isEnabled());
            }
        }
}

// Location -------------------------------------------------------------------------------

TEST_F(EstateRulesTest, NewFilterStartsInTheUsersRegionAndRememberedCity) {
    // Stores a remembered flat city for user 101 before the dialog opens.
    ASSERT_TRUE(dm.WriteUserConfig(dm.DBUpdateTransaction, 101, "FILTER", "FLAT_DEFAULT_CITY_ID", "5402"));
    UserSettings().RegionId = 54;
    TFilterFormEstate* form = Open(DC_FLAT);
    EXPECT_EQ(form->Items().GetComboId(form->Location->cbRegion), 54);
    EXPECT_EQ(form->Items().GetComboId(form->Location->cbCity), 5402);
    EXPECT_TRUE(form->Location->ckDefaultCity->isChecked());
    // The lists below the city take the remembered city as their parent.
    EXPECT_EQ(form->Items().ParentId, 5402);
    // The defaults stay even when the dialog is cancelled.
    form->findChild<QPushButton*>(QStringLiteral("btCancel"))->click();
    // Region and city are stored as conditions on opening, so cancelling keeps them.
    EXPECT_EQ(Value("REGION_ID"), QStringLiteral("54"));
    EXPECT_EQ(Value("CITY_ID"), QStringLiteral("5402"));

    form = Open(DC_FLAT);
    form->Location->ckDefaultCity->setChecked(false);
    ASSERT_TRUE(Ok());
    // Unticking the default box and pressing OK writes "0" for the flat city.
    EXPECT_EQ(dm.ReadUserConfig(dm.DBUpdateTransaction, 101, "FILTER", "FLAT_DEFAULT_CITY_ID"),
              QStringLiteral("0"));

    // Ticked while another city is chosen: that one is remembered.
    form = Open(DC_FLAT);
    Choose(form, form->Location->cbCity, 5401);
    form->Location->ckDefaultCity->setChecked(true);
    ASSERT_TRUE(Ok());
    EXPECT_EQ(dm.ReadUserConfig(dm.DBUpdateTransaction, 101, "FILTER", "FLAT_DEFAULT_CITY_ID"),
              QStringLiteral("5401"));
    // Ticked with no city chosen: 0.
    form = Open(DC_FLAT);
    form->Location->cbCity->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so the signal is sent by hand as a user's pick
    // would.
    Q_EMIT form->Location->cbCity->activated(0);
    form->Location->ckDefaultCity->setChecked(true);
    ASSERT_TRUE(Ok());
    EXPECT_EQ(dm.ReadUserConfig(dm.DBUpdateTransaction, 101, "FILTER", "FLAT_DEFAULT_CITY_ID"),
              QStringLiteral("0"));
    // Other kinds keep their own city.
    EXPECT_EQ(dm.ReadUserConfig(dm.DBUpdateTransaction, 101, "FILTER", "HOUSE_DEFAULT_CITY_ID"), QString());
}

TEST_F(EstateRulesTest, NoDefaultRegionAddsNoRegion) {
    UserSettings().RegionId = 0;
    TFilterFormEstate* form = Open(DC_FLAT);
    // With region 0 no REGION_ID condition is added, the region combo stays empty and the lists
    // have parent 0.
    EXPECT_EQ(values.IndexOf(QStringLiteral("REGION_ID"), false), -1);
    EXPECT_EQ(form->Location->cbRegion->currentIndex(), -1);
    EXPECT_EQ(form->Items().ParentId, 0);
}

// Which panels the location frame shows for each DataClass, with a city whose books have
// entries of every kind.
TEST_F(EstateRulesTest, LocationPanelsFollowTheDataClass) {
    UserSettings().RegionId = 54;
    // The optional panels in the order the expected lists use; shown panels are collected in this
    // order.
    const QStringList names = {"pnFirstLine",         "pnLiveComplex",       "pnDeveloper",
                               "pnTradeOfficeCenter", "pnGarageCooperative", "pnLandCooperative",
                               "pnAvailable",         "pnAvailableMetro",    "pnBuilding_Num"};
    struct Case {
        DataClass dc;
        QStringList shown;
    };
    const Case cases[] = {
        {DC_COMMERCE,
         {"pnFirstLine", "pnLiveComplex", "pnTradeOfficeCenter", "pnAvailable", "pnAvailableMetro",
          "pnBuilding_Num"}},
        {DC_COMMERCE_DEMAND,
         {"pnFirstLine", "pnLiveComplex", "pnTradeOfficeCenter", "pnAvailable", "pnAvailableMetro"}},
        {DC_FLAT, {"pnLiveComplex", "pnDeveloper", "pnAvailable", "pnAvailableMetro", "pnBuilding_Num"}},
        {DC_FLAT_DEMAND, {"pnLiveComplex", "pnAvailable", "pnAvailableMetro"}},
        {DC_HOUSE, {"pnLiveComplex", "pnAvailable", "pnAvailableMetro"}},
        {DC_HOUSE_DEMAND, {"pnLiveComplex", "pnAvailable", "pnAvailableMetro"}},
        {DC_GARAGE, {"pnLiveComplex", "pnGarageCooperative"}},
        {DC_GARAGE_DEMAND, {"pnLiveComplex", "pnGarageCooperative"}},
        {DC_LAND, {"pnLandCooperative", "pnAvailable"}},
        {DC_LAND_DEMAND, {"pnLandCooperative", "pnAvailable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.dc));
        TFilterFormEstate* form = Open(c.dc);
        // The city is chosen because several panels depend on the city's books having entries.
        Choose(form, form->Location->cbCity, 5401);
        QStringList shown;
        for (const QString& name : names)
            if (auto* panel = form->Location->findChild<QWidget*>(name); panel && !panel->isHidden())
                shown << name;
        EXPECT_EQ(shown, c.shown);
        // Always there: the region, the city with the map button, the districts, metro and streets.
        for (const char* name : {"pnRegion", "pnCity", "pnDistrict", "pnMetro", "pnStreet"})
            EXPECT_FALSE(form->Location->findChild<QWidget*>(name)->isHidden()) << name;
        // The map button's caption alternates with the parity of the DataClass value.
        EXPECT_EQ(form->Location->btMap->text(),
                  c.dc % 2 ? QStringLiteral("Выбрать на карте") : QStringLiteral("Указать на карте"));
        EXPECT_EQ(form->Options->ckPublish_MLS->text(), QStringLiteral("в Radizuzod e ZE"));
    }
}

TEST_F(EstateRulesTest, SubRegionPanelTogglesAndStacksAboveTheCity) {
    UserSettings().RegionId = 54;
    TFilterFormEstate* form = Open(DC_FLAT);
    QWidget* sub = form->Location->findChild<QWidget*>("pnSubRegion");
    QWidget* city = form->Location->findChild<QWidget*>("pnCity");
    EXPECT_TRUE(sub->isHidden());
    // Height of the location frame before the sub-region panel shows.
    const int height = form->Location->height();
    form->Location->btSubRegion->click();
    EXPECT_FALSE(sub->isHidden());
    EXPECT_EQ(form->Location->btSubRegion->text(), QStringLiteral("Скрыть"));
    // The sub-region panel sits directly on top of the city panel.
    EXPECT_EQ(sub->geometry().bottom() + 1, city->y());
    // The frame grows by exactly the panel's height, and the dialog's pnLocation follows it.
    EXPECT_EQ(form->Location->height(), height + sub->height());
    EXPECT_EQ(form->pnLocation->height(), form->Location->height());

    // Choosing a locality drops the city and makes the region the lists' parent.
    Choose(form, form->Location->cbCity, 5401);
    ASSERT_EQ(form->Items().ParentId, 5401);
    // Picking a locality clears the city, so the lists fall back to the region 54 as parent.
    form->Location->Locations->SelectNotify(5411);
    EXPECT_EQ(form->Location->cbCity->currentIndex(), -1);
    EXPECT_EQ(form->Items().ParentId, 54);
    // A city replaces the chosen localities again.
    Choose(form, form->Location->cbCity, 5401);
    // Picking a city again unselects every locality and makes the city the parent.
    EXPECT_EQ(form->Location->Locations->GetSelectedCount(), 0);
    EXPECT_EQ(form->Items().ParentId, 5401);

    // "Очистить все поля" empties the location lists.
    form->findChild<QPushButton*>(QStringLiteral("btClear"))->click();
    // Clearing empties the available entries of the locality and street lists, not only their
    // selection.
    EXPECT_EQ(form->Location->Locations->GetAvailableCount(), 0);
    EXPECT_EQ(form->Location->Streets->GetAvailableCount(), 0);
}

TEST_F(EstateRulesTest, BuildingOfTheOneChosenStreet) {
    // Columns shared by the three records of the same street: two with number 12, one with 10.
    const QString where = QStringLiteral("REGION_ID, CITY_ID, STREET_ID, BUILDING_NUM, CORPUS");
    Add(DC_FLAT, 1, where, "54, 5401, 540131, 12, 'а'");
    Add(DC_FLAT, 2, where, "54, 5401, 540131, 12, ''");
    Add(DC_FLAT, 3, where, "54, 5401, 540131, 10, 'а'");
    UserSettings().RegionId = 54;
    TFilterFormEstate* form = Open(DC_FLAT);
    Choose(form, form->Location->cbCity, 5401);
    // The building combo needs exactly one chosen street.
    EXPECT_FALSE(form->Location->cbBuilding_Num->isEnabled());
    form->Location->Streets->SelectNotify(540131);
    EXPECT_TRUE(form->Location->cbBuilding_Num->isEnabled());
    EXPECT_EQ(form->Location->cbBuilding_Num->count(), 2); // the street's buildings
    form->Location->cbBuilding_Num->setEditText(QStringLiteral("12а"));
    ASSERT_TRUE(Ok());
    EXPECT_EQ(Value("BUILDING_NUM"), QStringLiteral("12а"));
    // "12а" is split into the number 12 and the corpus "а", passed as a query parameter.
    EXPECT_EQ(Condition("BUILDING_NUM")->Params.value("BUILDING_CORPUS").toString(), QStringLiteral("а"));
    // Only record 1 has number 12 and corpus "а"; record 2 has no corpus, record 3 has number 10.
    EXPECT_EQ(FoundOwn(DC_FLAT), QList<int>{1});

    // A corpus that would end the quoted text stays a value.
    form = Open(DC_FLAT);
    EXPECT_EQ(form->Location->cbBuilding_Num->currentText(), QStringLiteral("12а"));
    // The corpus goes in as the parameter value, so it is compared as text and no own record
    // matches.
    form->Location->cbBuilding_Num->setEditText(QStringLiteral("12' or ''='"));
    ASSERT_TRUE(Ok());
    EXPECT_TRUE(FoundOwn(DC_FLAT).isEmpty());

    // With two streets there is no building condition.
    form = Open(DC_FLAT);
    // SelectNotify adds the second street to the first, so two streets are selected and the
    // building combo turns off.
    form->Location->Streets->SelectNotify(540132);
    EXPECT_FALSE(form->Location->cbBuilding_Num->isEnabled());
    ASSERT_TRUE(Ok());
    // No building condition is stored once two streets are chosen.
    EXPECT_EQ(Condition("BUILDING_NUM"), nullptr);
}

// The partner sites show only when there are some, in a tree as high as its entries.
TEST_F(EstateRulesTest, PartnerSitesShowWhenThereAreSome) {
    TFilterFormEstate* form = Open(DC_FLAT);
    EXPECT_TRUE(form->Options->findChild<QWidget*>("pnPublishPartner")->isHidden());
    // The demo's Excel template shows for offers, never for demands.
    EXPECT_FALSE(form->Options->findChild<QWidget*>("pnExcelTemplate")->isHidden());

    // Two partner sites under parent 114, added to the reference table.
    Exec("INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME) VALUES (990001, 0, 114, 1, 'Сайт один')");
    Exec("INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME) VALUES (990002, 0, 114, 2, 'Сайт два')");
    // The rows are committed and the references reloaded so the dialog's lists see them.
    dm.DBTransaction.commit();
    ASSERT_TRUE(dm.ReloadReferences());
    for (const DataClass dc : {DC_FLAT, DC_FLAT_DEMAND}) {
        form = Open(dc);
        QWidget* panel = form->Options->findChild<QWidget*>("pnPublishPartner");
        EXPECT_FALSE(panel->isHidden());
        EXPECT_EQ(form->Options->tvPUBLISH_PARTNER_IDS->model()->rowCount(), 2);
        // The panel is at least as tall as the tree holding both sites, and the options frame of
        // the dialog follows its content.
        EXPECT_GE(panel->height(), form->Options->tvPUBLISH_PARTNER_IDS->height());
        EXPECT_EQ(form->pnOptions->height(), form->Options->height());
        // The Excel template panel is hidden for the demand and shown for the offer.
        EXPECT_EQ(form->Options->findChild<QWidget*>("pnExcelTemplate")->isHidden(), dc == DC_FLAT_DEMAND);
    }
}

// Map ------------------------------------------------------------------------------------

TEST_F(EstateRulesTest, TwoRectanglesFindTheRecordsInside) {
    Add(DC_FLAT, 1, "REGION_ID, LATITUDE, LONGITUDE", "54, 55.2, 37.2");
    Add(DC_FLAT, 2, "REGION_ID, LATITUDE, LONGITUDE", "54, 56.25, 38.25");
    Add(DC_FLAT, 3, "REGION_ID, LATITUDE, LONGITUDE", "54, 55.8, 37.8");
    UserSettings().RegionId = 54;
    TFilterFormEstate* form = Open(DC_FLAT);
    // Two rectangles separated by '|', each given as "lat,lon;lat,lon" of two corners.
    mapAnswer = QStringLiteral("55.0,37.0;55.5,37.5|56.0,38.0;56.5,38.5");
    form->Location->btMap->click();
    ASSERT_EQ(mapCalls.size(), 1);
    // With no city chosen the map opens at zoom 7, in area mode.
    EXPECT_TRUE(mapCalls[0].startsWith(QStringLiteral("Выбрать область zoom 7 mode 2 point 1")))
        << mapCalls[0].toStdString();
    ASSERT_TRUE(Ok());
    // The rectangles become a bounds test each, joined by "or".
    EXPECT_EQ(Condition("GEO_COORDINATES")->SQL,
              QStringLiteral("((LATITUDE>=55 and LATITUDE<=55.5 and LONGITUDE>=37 and LONGITUDE<=37.5) or "
                             "(LATITUDE>=56 and LATITUDE<=56.5 and LONGITUDE>=38 and LONGITUDE<=38.5))"));
    // Record 1 (55.2, 37.2) lies in the first rectangle and record 2 (56.25, 38.25) in the second;
    // record 3 (55.8, 37.8) is in neither.
    EXPECT_EQ(FoundOwn(DC_FLAT), (QList<int>{1, 2}));

    ASSERT_EQ(mapAddresses.size(), 1);
    // With no city the map is given the region's name as its address.
    EXPECT_EQ(mapAddresses[0], form->Location->cbRegion->currentText());

    // Reopened, the map shows the stored area, centred on the chosen city.
    form = Open(DC_FLAT);
    Choose(form, form->Location->cbCity, 5401);
    mapAnswer = QStringLiteral("55.0,37.0;55.5,37.5");
    form->Location->btMap->click();
    ASSERT_EQ(mapCalls.size(), 2);
    // Reopened, the stored area is passed to the map; with a city chosen the zoom is 10 and the
    // address adds the city.
    EXPECT_TRUE(mapCalls[1].endsWith(QStringLiteral("in 55.0,37.0;55.5,37.5|56.0,38.0;56.5,38.5")));
    EXPECT_TRUE(mapCalls[1].contains(QStringLiteral("zoom 10")));
    EXPECT_EQ(mapAddresses[1], form->Location->cbRegion->currentText() + QStringLiteral(", ") +
                                   form->Location->cbCity->currentText());
    // A map closed without saving keeps the area.
    TObjectListServices services = ObjectListServices();
    // This stub sets an area but returns false, as a map closed without saving.
    services.SelectOnMap = [](QWidget*, const QString&, const QString&, const QString&, int, int, QString& geo,
                              bool) {
        geo = QStringLiteral("1,1;2,2");
        return false;
    };
    SetObjectListServices(services);
    form->Location->btMap->click();
    // The area from the earlier click stays; the stub's "1,1;2,2" is ignored.
    EXPECT_EQ(form->Location->MapValue, QStringLiteral("55.0,37.0;55.5,37.5"));
}

TEST_F(EstateRulesTest, UnreadableAreasAddNothing) {
    const QString kept = QStringLiteral("55.0,37.0;55.5,37.5");
    // Six rectangles, a non-number, latitudes beyond 90, a single point, and a rectangle followed
    // by more SQL text.
    for (const QString& bad : {QStringLiteral("1,1;2,2|1,1;2,2|1,1;2,2|1,1;2,2|1,1;2,2|1,1;2,2"),
                               QStringLiteral("55.0,abc;55.5,37.5"), QStringLiteral("91,37;92,38"),
                               QStringLiteral("55.0,37.0"), QStringLiteral("55.0,37.0;55.5,37.5) or (1=1")}) {
        SCOPED_TRACE(bad.toStdString());
        values.Clear();
        boxes.clear();
        TFilterFormEstate* form = Open(DC_FLAT);
        mapAnswer = kept;
        // First stores a readable area so the test can see that the bad one leaves it.
        form->Location->btMap->click();
        mapAnswer = bad;
        form->Location->btMap->click();
        // The bad answer gives exactly one message and leaves the kept area.
        EXPECT_EQ(boxes.size(), 1);
        EXPECT_EQ(form->Location->MapValue, kept);

        // A stored condition of that kind is refused as well.
        values.Clear();
        // The same bad text stored as a Kind 7 GEO_COORDINATES condition, as if saved earlier.
        values.Add(QStringLiteral("GEO_COORDINATES"), {}, bad, {}, 7, false);
        form = Open(DC_FLAT);
        // Opening with it gives a second message and starts with no area, and OK then stores no
        // condition.
        EXPECT_EQ(boxes.size(), 2);
        EXPECT_TRUE(form->Location->MapValue.isEmpty());
        ASSERT_TRUE(Ok());
        EXPECT_EQ(Condition("GEO_COORDINATES"), nullptr);
    }
}

TEST_F(EstateRulesTest, DemandPointFindsTheDemandsAroundIt) {
    // Demands store their wanted areas as rectangles in GEO_COORDINATES; record 3 has two.
    Add(DC_FLAT_DEMAND, 1, "GEO_COORDINATES", "'55.0,37.0;55.5,37.5'");
    Add(DC_FLAT_DEMAND, 2, "GEO_COORDINATES", "'60.0,30.0;61.0,31.0'");
    Add(DC_FLAT_DEMAND, 3, "GEO_COORDINATES", "'60.0,30.0;61.0,31.0|55.1,37.1;55.3,37.3'");
    TFilterFormEstate* form = Open(DC_FLAT_DEMAND);
    mapAnswer = QStringLiteral("55.2,37.2");
    form->Location->btMap->click();
    ASSERT_EQ(mapCalls.size(), 1);
    // A demand picks one point: mode 1, point 0, unlike an offer's area in mode 2, point 1.
    EXPECT_TRUE(mapCalls[0].startsWith(QStringLiteral("Выбрать местоположение zoom 7 mode 1 point 0")));
    ASSERT_TRUE(Ok());
    EXPECT_EQ(Value("GEO_COORDINATES"), QStringLiteral("55.2,37.2"));
    // The point 55.2, 37.2 lies in record 1's rectangle and in record 3's second one (55.1–55.3,
    // 37.1–37.3), not in record 2's.
    EXPECT_EQ(FoundOwn(DC_FLAT_DEMAND), (QList<int>{1, 3}));

    // Zoom 16 on a point already set.
    form = Open(DC_FLAT_DEMAND);
    form->Location->btMap->click();
    // With a point already stored the map opens at zoom 16.
    EXPECT_TRUE(mapCalls[1].contains(QStringLiteral("zoom 16")));
}
