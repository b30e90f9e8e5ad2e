// What the offer, demand and advert rows of each kind show in the columns of the match grid.
#include "MatchRowsFixture.h"

#include "matching/AutoMatchObjectKinds.h"

namespace {


// The currency name that books 31 and 34 give currency id 1, after a non-breaking space; every
// money text expected below ends with it.
const QString Rub = QStringLiteral("\u00A0руб.");
// One fixed moment that all three factories store, so the date getters can be compared exactly.
const QDateTime ObjectDate(QDate(2026, 3, 4), QTime(10, 0));

// Fills the fields shared by every offer kind. Each *_RUR value is one above the amount it goes
// with (5000000 against 5000001), so a check can tell whether a getter reads the shown amount or
// the rouble value.
template <typename Values> Values Offer(quint8 dataClass) {
    Values v;
    v.MATCH_DATA_CLASS = dataClass;
    v.OBJECT_AGENCY_ID = MatchRowsTest::kOwnAgency;
    v.OBJECT_AGENT_ID = MatchRowsTest::kUser;
    v.REF_CITY_ID = MatchRowsTest::kRefCity;
    v.CITY_ID = MatchRowsTest::kCity;
    v.OBJECT_DT = ObjectDate;
    // District 10 and street 20 exist in the fixture's books for kCity; other ids would find no
    // name.
    v.DISTRICT_ID = 10;
    v.STREET_ID = 20;
    v.BUILDING_NUM = 12;
    v.CORPUS = U("к1");
    v.PRICE_FULL = 5000000;
    v.PRICE_CURRENCY_ID = 1;
    v.PRICE_FULL_RUR = 5000001;
    v.RENT_FULL = 30000;
    v.RENT_CURRENCY_ID = 1;
    v.RENT_PERIOD_ID = 3;
    v.RENT_FULL_RUR = 30001;
    return v;
}

// Fills the fields shared by every demand kind. The rouble minimums 11 and 12 are far from the
// shown amounts, so the value getters can be seen to read them. Rent min and max are equal, and
// the expected rent text then shows a single amount.
template <typename Values> Values Demand(quint8 dataClass) {
    Values v;
    v.MATCH_DATA_CLASS = dataClass;
    v.OBJECT_AGENCY_ID = MatchRowsTest::kOwnAgency;
    v.OBJECT_AGENT_ID = MatchRowsTest::kUser;
    v.REGION_ID = MatchRowsTest::kRegion;
    v.REF_CITY_ID = MatchRowsTest::kRefCity;
    v.CITY_ID = MatchRowsTest::kCity;
    v.OBJECT_DT = ObjectDate;
    v.NOTE_WEB = U("Ищу квартиру у метро");
    v.ACTIVE_SALE = true;
    // Pipe-separated district ids; the expectations show each id resolved and joined with ", ".
    v.DISTRICT_IDS = U("10|11");
    v.PRICE_FULL_MAX = 4000000;
    v.PRICE_CURRENCY_ID = 1;
    v.PRICE_FULL_MIN_RUR = 11;
    v.RENT_FULL_MIN = 20000;
    v.RENT_FULL_MAX = 20000;
    v.RENT_CURRENCY_ID = 1;
    v.RENT_PERIOD_ID = 3;
    v.RENT_FULL_MIN_RUR = 12;
    return v;
}

// Fills the fields shared by every private advert kind. No *_RUR field is set for the price, so
// the expected price value is PRICE itself, while rent has a distinct RENT_RUR.
template <typename Values> Values Advert(quint8 dataClass) {
    Values v;
    v.MATCH_DATA_CLASS = dataClass;
    v.OBJECT_AGENCY_ID = 3; // whatever a caller passes: adverts belong to no agency
    v.OBJECT_AGENT_ID = 9;
    v.PUBLISH_MLS = true;
    v.ANNOUNCE = U("Продам сам");
    v.CONTACT_NAME = U("Хозяин");
    // Ten digits and seven digits; the expectations read them as "8-911-123-45-67" and
    // "333-44-55".
    v.PHONES = U("9111234567|3334455");
    v.REGION_ID = MatchRowsTest::kRegion;
    v.REF_CITY_ID = MatchRowsTest::kRefCity;
    v.CITY_ID = MatchRowsTest::kCity;
    v.OBJECT_DT = ObjectDate;
    v.OPERATION_ID = 1;
    v.DISTRICT_IDS = U("11");
    v.STREET_NAME = U("Садовая");
    v.BUILDING_NUM = 5;
    v.PRICE = 2500000;
    v.RENT = 25000;
    v.RENT_PERIOD_ID = 3;
    v.RENT_RUR = 25001;
    return v;
}

} // namespace

// The district and its sub-district come from extra fields 0 and 1 of district 10. The address
// joins the street name, the building number and the corpus.
TEST_F(MatchRowsTest, AFlatOfferFillsItsColumns) {
    auto v = Offer<TAutoMatchFlatValues>(3);
    v.IMG_PHOTO = QImage(4, 3, QImage::Format_RGB32);
    v.HAS_IMG_PHOTO = true;
    v.ROOM_COUNT = 2;
    v.ROOM_COUNT_TOTAL = 3;
    v.SQUARE_HOUSE = 54.3;
    v.SQUARE_KITCHEN = 8;
    v.OBJECT_FLOOR = 4;
    v.BUILDING_FLOOR = 9;
    v.PRICE_M2 = 92081.04;
    v.PRICE_M2_RUR = 92082;
    v.BUILDING_MATERIAL_ID = 2;
    v.FURNITURE_IDS = U("1");
    v.HOUSEHOLD_TECHNIQUE_IDS = U("2");
    const TAutoMatchObjectFlat row(v);

    EXPECT_EQ(row.GetDescription(), QString());
    EXPECT_EQ(row.GetCity(), QString());
    EXPECT_EQ(row.GetDistrict(), U("Центральный"));
    EXPECT_EQ(row.GetSubDistrict(), U("Тверской"));
    EXPECT_EQ(row.GetAddress(), U("Ленина ул., 12к1"));
    // Text reads PRICE_FULL and value reads PRICE_FULL_RUR, hence 5 000 000 against 5000001.
    EXPECT_EQ(row.GetPriceText(), U("5 000 000") + Rub);
    EXPECT_EQ(row.GetPriceValue(), 5000001);
    // Period 3 of a flat (class 3) is looked up in the living book 44, which the fixture fills
    // with "в сутки".
    EXPECT_EQ(row.GetRentText(), U("30 000") + Rub + N + U("в сутки"));
    EXPECT_EQ(row.GetRentValue(), 30001);
    EXPECT_EQ(row.GetObjectDate(), ObjectDate);
    EXPECT_EQ(row.GetPhoto().size(), QSize(4, 3));
    EXPECT_TRUE(row.GetHasPhoto());
    EXPECT_EQ(row.GetRoomCountText(), U("2/3"));
    EXPECT_EQ(row.GetRoomCount(), 2);
    // Total, living and kitchen area; the living area is unset and shows as "-", and the decimal
    // separator is a comma.
    EXPECT_EQ(row.GetSquareText(), U("54,3/-/8"));
    EXPECT_EQ(row.GetSquareValue(), 54.3);
    EXPECT_EQ(row.GetFloorText(), U("4/9"));
    EXPECT_EQ(row.GetFloor(), 4);
    EXPECT_EQ(row.GetPriceM2Text(), U("92 081,04") + Rub);
    EXPECT_EQ(row.GetPriceM2Value(), 92082);
    EXPECT_EQ(row.GetBuildingMaterial(), U("Кирпич"));
    EXPECT_EQ(row.GetFurniture(), U("Кухня"));
    EXPECT_EQ(row.GetHouseholdTechnique(), U("Стиральная машина"));
    // Columns a flat has not.
    EXPECT_EQ(row.GetDemandType(), QString());
    EXPECT_EQ(row.GetObjectType(), QString());
    EXPECT_EQ(row.GetSquareGroundText(), QString());
    EXPECT_EQ(row.GetSizeText(), QString());
    EXPECT_EQ(row.GetRentM2Text(), QString());
    EXPECT_EQ(row.GetLocation(), QString());
    EXPECT_EQ(row.GetCommission(), QString());
}

// Odd classes up to 10 are offers, even ones demands, and 21 and above adverts, as the branches
// below build them. Classes 3 to 6 with adverts 23 and 25 expect the living period; the rest
// expect the commercial one.
TEST_F(MatchRowsTest, RentsOfFlatsAndHousesUseTheLivingPeriods) {
    // Period 3 reads "в сутки" in the living book and "в месяц" in the commercial one.
    const struct {
        quint8 dataClass;
        const char* period;
    } cases[] = {
        {1, "в месяц"},  {3, "в сутки"},  {5, "в сутки"},  {7, "в месяц"},  {9, "в месяц"},
        {2, "в месяц"},  {4, "в сутки"},  {6, "в сутки"},  {8, "в месяц"},  {10, "в месяц"},
        {21, "в месяц"}, {23, "в сутки"}, {25, "в сутки"}, {27, "в месяц"}, {29, "в месяц"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.dataClass));
        std::unique_ptr<TAutoMatchObject> row;
        QString amount;
        // Each branch pairs a kind with the rent amount its factory sets (25000, 30000, 20000), so
        // only the period part varies between cases.
        if (c.dataClass >= 21) {
            row = std::make_unique<TAutoMatchObjectOwn>(Advert<TAutoMatchOwnValues>(c.dataClass));
            amount = U("25 000");
        } else if (c.dataClass % 2 == 1) {
            row = std::make_unique<TAutoMatchObjectOffer>(Offer<TAutoMatchOfferValues>(c.dataClass));
            amount = U("30 000");
        } else {
            row = std::make_unique<TAutoMatchObjectDemand>(Demand<TAutoMatchDemandValues>(c.dataClass));
            amount = U("20 000");
        }
        // The rows are reached through the base type, so this checks what the shared interface
        // returns for each kind.
        EXPECT_EQ(row->GetRentText(), amount + Rub + N + U(c.period));
    }
}

TEST_F(MatchRowsTest, OtherOfferKindsFillTheirColumns) {
    // SQUARE_HOUSE is left unset, so the square column shows "0" rather than staying empty.
    auto house = Offer<TAutoMatchHouseValues>(5);
    house.ROOM_COUNT = 4;
    house.SQUARE_GROUND = 6;
    house.SQUARE_GROUND_UNIT_ID = 1178;
    house.SQUARE_GROUND_M2 = 600;
    const TAutoMatchObjectHouse houseRow(house);
    EXPECT_EQ(houseRow.GetSquareText(), U("0"));
    EXPECT_EQ(houseRow.GetSquareValue(), 0);
    EXPECT_EQ(houseRow.GetRoomCountText(), U("4"));
    // The text shows SQUARE_GROUND with the name of unit 1178 from book 33, while the value is the
    // area in SQUARE_GROUND_M2 (600, not 6).
    EXPECT_EQ(houseRow.GetSquareGroundText(), U("6") + N + U("сот."));
    EXPECT_EQ(houseRow.GetSquareGroundValue(), 600);

    auto garage = Offer<TAutoMatchGarageValues>(7);
    garage.GARAGE_TYPE_ID = 5;
    garage.SQUARE = 18.5;
    garage.SIZE_X = 6;
    garage.SIZE_Y = 3;
    const TAutoMatchObjectGarage garageRow(garage);
    EXPECT_EQ(garageRow.GetObjectType(), U("Металлический"));
    EXPECT_EQ(garageRow.GetSquareText(), U("18,5"));
    // The size text lists SIZE_Y, then SIZE_X, then an unset third dimension as 0. The size value
    // is SQUARE, not a product of the sides.
    EXPECT_EQ(garageRow.GetSizeText(), U("3x6x0") + N + U("м"));
    EXPECT_EQ(garageRow.GetSizeValue(), 18.5);

    auto land = Offer<TAutoMatchLandValues>(9);
    land.LAND_TYPE_ID = 6;
    land.SQUARE_GROUND = 12;
    land.SQUARE_GROUND_UNIT_ID = 1178;
    land.SQUARE_GROUND_M2 = 1200;
    const TAutoMatchObjectLand landRow(land);
    EXPECT_EQ(landRow.GetObjectType(), U("ИЖС"));
    EXPECT_EQ(landRow.GetSquareGroundText(), U("12") + N + U("сот."));
    EXPECT_EQ(landRow.GetSquareGroundValue(), 1200);
    // A land offer has no building area, so its square column is empty, unlike the house offer
    // above.
    EXPECT_EQ(landRow.GetSquareText(), QString());
}

// Without OFFER_PARTS every range column shows only its minimum. With it, "от min до max" is
// shown, yet the values stay the minimums and the rouble per-metre rents.
TEST_F(MatchRowsTest, ACommercialOfferShowsRangesOnlyWhenSoldInParts) {
    auto v = Offer<TAutoMatchCommerceValues>(1);
    v.PURPOSE_IDS = U("40|41");
    v.SQUARE_HOUSE_MIN = 100;
    v.SQUARE_HOUSE_MAX = 300;
    v.PRICE_M2_MIN = 1000;
    v.PRICE_M2_MAX = 2000;
    v.PRICE_M2_RUR = 1001;
    v.RENT_M2_MIN = 500;
    v.RENT_M2_MAX = 700;
    v.RENT_M2_RUR = 501;
    const TAutoMatchObjectCommerce whole(v);
    // Purposes 40 and 41 resolve in book 1 and are joined with ", ".
    EXPECT_EQ(whole.GetObjectType(), U("Офис, Склад"));
    EXPECT_EQ(whole.GetSquareText(), U("100"));
    EXPECT_EQ(whole.GetPriceM2Text(), U("1 000") + Rub);
    EXPECT_EQ(whole.GetPriceM2Value(), 1001);
    // Class 1 takes period 3 from the commercial book 32, which reads "в месяц".
    EXPECT_EQ(whole.GetRentM2Text(), U("500") + Rub + N + U("в месяц"));
    EXPECT_EQ(whole.GetRentM2Value(), 501);

    // The same values object is reused, so the second row differs from the first only by this
    // flag.
    v.OFFER_PARTS = true;
    const TAutoMatchObjectCommerce parts(v);
    EXPECT_EQ(parts.GetSquareText(), U("от 100 до 300"));
    EXPECT_EQ(parts.GetSquareValue(), 100);
    EXPECT_EQ(parts.GetPriceM2Text(), U("от 1 000 до 2 000") + Rub);
    EXPECT_EQ(parts.GetRentM2Text(), U("от 500 до 700") + Rub + N + U("в месяц"));
    EXPECT_EQ(parts.GetRentM2Value(), 501);
}

TEST_F(MatchRowsTest, DemandRowsShowTheirWishes) {
    auto v = Demand<TAutoMatchFlatDemandValues>(4);
    // Each ROOM_COUNT_n flag adds n to the text; the numeric room count is the smallest flag set
    // (2).
    v.ROOM_COUNT_2 = true;
    v.ROOM_COUNT_3 = true;
    v.NEW_BUILDING = true;
    v.URGENT_SALE = true;
    const TAutoMatchObjectFlatDemand row(v);
    EXPECT_EQ(row.GetDescription(), U("Ищу квартиру у метро"));
    EXPECT_TRUE(row.GetPhoto().isNull());
    EXPECT_FALSE(row.GetHasPhoto());
    EXPECT_EQ(row.GetObjectDate(), ObjectDate);
    // ACTIVE_SALE, URGENT_SALE and NEW_BUILDING each add one phrase, in this order.
    EXPECT_EQ(row.GetDemandType(), U("Купить, Срочно, Только в новостройках"));
    EXPECT_EQ(row.GetCity(), U("Москва"));
    EXPECT_EQ(row.GetDistrict(), U("Центральный, Северный"));
    EXPECT_EQ(row.GetSubDistrict(), U("Тверской, Беговой"));
    // Only PRICE_FULL_MAX is set, so the text is "до" the maximum, while the value is
    // PRICE_FULL_MIN_RUR (11).
    EXPECT_EQ(row.GetPriceText(), U("до 4 000 000") + Rub);
    EXPECT_EQ(row.GetPriceValue(), 11);
    EXPECT_EQ(row.GetRentText(), U("20 000") + Rub + N + U("в сутки"));
    EXPECT_EQ(row.GetRentValue(), 12);
    EXPECT_EQ(row.GetRoomCountText(), U("2, 3"));
    EXPECT_EQ(row.GetRoomCount(), 2);
    EXPECT_EQ(row.GetAddress(), QString());

    // A house or garage demand has the common columns only.
    for (const quint8 dataClass : {quint8(6), quint8(8)}) {
        auto common = Demand<TAutoMatchDemandValues>(dataClass);
        // With no city, the city column is built from the locality list and the sub-region list
        // instead.
        common.CITY_ID = 0;
        common.LOCATION_IDS = U("500");
        common.SUBREGION_IDS = U("5");
        const std::unique_ptr<TAutoMatchObject> plain =
            dataClass == 6 ? std::unique_ptr<TAutoMatchObject>(new TAutoMatchObjectHouseDemand(common))
                           : std::unique_ptr<TAutoMatchObject>(new TAutoMatchObjectGarageDemand(common));
        EXPECT_EQ(plain->GetCity(), U("Ивановка, Одинцовский р-н"));
        EXPECT_EQ(plain->GetDemandType(), U("Купить"));
        EXPECT_EQ(plain->GetRoomCountText(), QString());
        EXPECT_EQ(plain->GetObjectType(), QString());
        EXPECT_EQ(plain->GetSquareText(), QString());
        EXPECT_EQ(plain->GetSquareGroundText(), QString());
    }

    // Both ground bounds are set, so the text is a range in the unit of id 1178; the value is
    // SQUARE_GROUND_M2_MIN.
    auto land = Demand<TAutoMatchLandDemandValues>(10);
    land.SQUARE_GROUND_MIN = 6;
    land.SQUARE_GROUND_MAX = 15;
    land.SQUARE_GROUND_UNIT_ID = 1178;
    land.SQUARE_GROUND_M2_MIN = 600;
    const TAutoMatchObjectLandDemand landRow(land);
    EXPECT_EQ(landRow.GetSquareGroundText(), U("от 6 до 15") + N + U("сот."));
    EXPECT_EQ(landRow.GetSquareGroundValue(), 600);
}

TEST_F(MatchRowsTest, ACommercialDemandShowsItsAmountsAsUpTo) {
    auto v = Demand<TAutoMatchCommerceDemandValues>(2);
    // The expectations show the first two arguments reaching the price text and value and the last
    // two the rent. A zero rent leaves the rent text empty, while its value still reads 3.
    v.SetPriceAndRent(7500000, 7500001, 0, 3);
    v.PURPOSE_IDS = U("41");
    v.SQUARE_HOUSE_MIN = 0;
    v.SQUARE_HOUSE_MAX = 250;
    const TAutoMatchObjectCommerceDemand row(v);
    EXPECT_EQ(row.GetPriceText(), U("до 7 500 000") + Rub);
    EXPECT_EQ(row.GetPriceValue(), 7500001);
    EXPECT_EQ(row.GetRentText(), QString());
    EXPECT_EQ(row.GetRentValue(), 3);
    EXPECT_EQ(row.GetObjectType(), U("Склад"));
    // A zero minimum with a set maximum reads as "до" the maximum.
    EXPECT_EQ(row.GetSquareText(), U("до 250"));
}

TEST_F(MatchRowsTest, AdvertRowsShowTheAdvertsOwnContacts) {
    auto v = Advert<TAutoMatchOwnFlatValues>(23);
    v.IMG_PHOTO = QImage(2, 2, QImage::Format_RGB32);
    v.HAS_IMG_PHOTO = true;
    v.ROOM_COUNT = 1;
    v.IN_COMMUNAL = true;
    v.SQUARE_HOUSE = 33;
    v.OBJECT_FLOOR = 2;
    v.PRICE_M2 = 75757.58;
    v.WITH_HOUSEHOLD_TECHNIQUE = true;
    const TAutoMatchObjectOwnFlat row(v);
    // Advert sets agency 3, agent 9 and the MLS flag, so these checks show an advert row reports
    // neither.
    EXPECT_EQ(row.ObjectAgencyId(), 0);
    EXPECT_EQ(row.ObjectAgentId(), 0);
    EXPECT_FALSE(row.PublishMls());
    EXPECT_EQ(row.GetDescription(), U("Продам сам"));
    EXPECT_EQ(row.GetPhones(), U("8-911-123-45-67, 333-44-55"));
    // The contact string is the contact name followed by the formatted phones, joined with ", ".
    EXPECT_EQ(row.GetContactStr(), U("Хозяин, 8-911-123-45-67, 333-44-55"));
    EXPECT_EQ(row.GetPhone1(), U("8-911-123-45-67"));
    EXPECT_EQ(row.GetPhone2(), U("333-44-55"));
    EXPECT_EQ(row.GetContact(), U("Хозяин"));
    EXPECT_EQ(row.GetContactName(), U("Хозяин"));
    EXPECT_EQ(row.GetAgencyName(), QString());
    EXPECT_EQ(row.GetEMail(), QString());
    // OPERATION_ID 1 of an advert reads as "Продажа", while a demand's ACTIVE_SALE reads as
    // "Купить".
    EXPECT_EQ(row.GetDemandType(), U("Продажа"));
    EXPECT_EQ(row.GetCity(), U("Москва"));
    EXPECT_EQ(row.GetDistrict(), U("Северный"));
    EXPECT_EQ(row.GetSubDistrict(), U("Беговой"));
    // Adverts carry a free street name rather than a street id, joined to the building number with
    // ", ".
    EXPECT_EQ(row.GetAddress(), U("Садовая, 5"));
    EXPECT_EQ(row.GetPriceText(), U("2 500 000") + Rub);
    EXPECT_EQ(row.GetPriceValue(), 2500000);
    EXPECT_EQ(row.GetRentValue(), 25001);
    EXPECT_EQ(row.GetObjectDate(), ObjectDate);
    EXPECT_TRUE(row.GetHasPhoto());
    EXPECT_FALSE(row.GetPhoto().isNull());
    // The communal flag appends its phrase after the room count.
    EXPECT_EQ(row.GetRoomCountText(), U("1, Комнаты в коммуналке"));
    // Only the total area is set, so both the living and the kitchen parts show as "-".
    EXPECT_EQ(row.GetSquareText(), U("33/-/-"));
    EXPECT_EQ(row.GetFloorText(), U("2"));
    EXPECT_EQ(row.GetPriceM2Text(), U("75 757,58") + Rub);
    EXPECT_EQ(row.GetFurniture(), QString());
    // The advert's WITH_HOUSEHOLD_TECHNIQUE flag gives a fixed phrase instead of names from book
    // 112.
    EXPECT_EQ(row.GetHouseholdTechnique(), U("Бытовая техника"));

    // Without a city: the locality (or its free name) and the sub-region.
    auto garage = Advert<TAutoMatchOwnValues>(27);
    garage.CITY_ID = 0;
    garage.LOCATION_ID = 0;
    garage.LOCATION_NAME = U("Хутор Ближний");
    garage.SUBREGION_ID = 5;
    garage.PHONES.clear();
    const TAutoMatchObjectOwnGarage garageRow(garage);
    EXPECT_EQ(garageRow.GetCity(), U("Хутор Ближний, Одинцовский р-н"));
    // With no phones, the contact string is the name alone and the first phone cell is empty.
    EXPECT_EQ(garageRow.GetContactStr(), U("Хозяин"));
    EXPECT_EQ(garageRow.GetPhone1(), QString());
    EXPECT_EQ(garageRow.GetRentText(), U("25 000") + Rub + N + U("в месяц"));
    EXPECT_EQ(garageRow.GetSquareText(), QString());
    EXPECT_EQ(garageRow.GetSizeText(), QString());
    EXPECT_EQ(garageRow.GetFurniture(), QString());
    // A locality id, once set, is used instead of LOCATION_NAME.
    garage.LOCATION_ID = 500;
    EXPECT_EQ(TAutoMatchObjectOwnGarage(garage).GetCity(), U("Ивановка, Одинцовский р-н"));
}

TEST_F(MatchRowsTest, OtherAdvertKindsFillTheirColumns) {
    auto house = Advert<TAutoMatchOwnHouseValues>(25);
    house.ROOM_COUNT = 5;
    house.SQUARE_HOUSE = 120.75;
    house.SQUARE_GROUND = 8;
    const TAutoMatchObjectOwnHouse houseRow(house);
    EXPECT_EQ(houseRow.GetRoomCountText(), U("5"));
    EXPECT_EQ(houseRow.GetSquareText(), U("120,75"));
    EXPECT_EQ(houseRow.GetSquareValue(), 120.75);
    EXPECT_EQ(houseRow.GetSquareGroundText(), U("8") + N + U("сот."));
    // An advert's ground value is SQUARE_GROUND itself (8), with no conversion to square metres.
    EXPECT_EQ(houseRow.GetSquareGroundValue(), 8);

    auto land = Advert<TAutoMatchOwnLandValues>(29);
    land.SQUARE_GROUND = 15;
    // No unit id is set here, yet the text still carries "сот.".
    EXPECT_EQ(TAutoMatchObjectOwnLand(land).GetSquareGroundText(), U("15") + N + U("сот."));

    auto commerce = Advert<TAutoMatchOwnCommerceValues>(21);
    commerce.PURPOSE_IDS = U("40");
    commerce.SQUARE_HOUSE = 0;
    commerce.PRICE_M2 = 50000;
    commerce.RENT_M2 = 1500;
    commerce.RENT_M2_RUR = 1501;
    const TAutoMatchObjectOwnCommerce commerceRow(commerce);
    EXPECT_EQ(commerceRow.GetObjectType(), U("Офис"));
    // A zero area on a commercial advert shows as "0", not as an empty cell.
    EXPECT_EQ(commerceRow.GetSquareText(), U("0"));
    EXPECT_EQ(commerceRow.GetPriceM2Text(), U("50 000") + Rub);
    // No PRICE_M2_RUR is set, so the value equals PRICE_M2, while the rent uses RENT_M2_RUR
    // (1501).
    EXPECT_EQ(commerceRow.GetPriceM2Value(), 50000);
    EXPECT_EQ(commerceRow.GetRentM2Text(), U("1 500") + Rub + N + U("в месяц"));
    EXPECT_EQ(commerceRow.GetRentM2Value(), 1501);
}
