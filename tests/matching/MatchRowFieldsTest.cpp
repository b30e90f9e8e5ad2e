// The display texts and sort values of the match-row fields over a small reference set.
#include "MatchRowsFixture.h"

#include "matching/AutoMatchObjectFields.h"
#include "platform/Exceptions.h"

#include <functional>

namespace {

// One row of the table: a name for SCOPED_TRACE, a factory that builds a fresh field, the expected
// text and sort value; checkValue false skips GetValue for fields that have no sort value, such as
// demand kinds, whose GetValue throws EAbstractError.
struct FieldCase {
    const char* name;
    std::function<std::unique_ptr<TAutoMatchObjectField>()> make;
    QString text;
    double value = 0;
    bool checkValue = true;
};


// Captures the constructor arguments by value and returns a factory, so the cases stay a plain
// array and each field is built only inside the loop under its own trace name.
template <typename T, typename... Args>
std::function<std::unique_ptr<TAutoMatchObjectField>()> F(Args... args) {
    return [=] { return std::unique_ptr<TAutoMatchObjectField>(new T(args...)); };
}

// Short names for the fixture's city and region ids, passed as the first argument of most fields.
constexpr int C = MatchRowsTest::kCity;
constexpr int R = MatchRowsTest::kRegion;

} // namespace

TEST_F(MatchRowsTest, FieldsRenderTextsAndSortValues) {
    const QString rub = N + U("руб.");
    // The cases show the number format: a comma for decimals and spaces between thousands, so
    // 1500000 gives "1 500 000"; a range with equal ends prints one number, a zero lower end gives
    // "до", a zero upper end gives "от", and both ends zero give empty text.
    const FieldCase cases[] = {
        // Money: 0 is empty, an unknown currency leaves the no-break space alone.
        {"price 0", F<TAutoMatchObjectPriceField>(C, 0.0, 1, 5.0), U(""), 5},
        {"price", F<TAutoMatchObjectPriceField>(C, 1500000.0, 1, 7.0), U("1 500 000") + rub, 7},
        {"price, unknown currency", F<TAutoMatchObjectPriceField>(C, 100.5, 99, 0.0), U("100,5") + N, 0},
        {"rent 0", F<TAutoMatchObjectFlatRentField>(C, 0.0, 1, 3, 0.0), U(""), 0},
        {"living rent", F<TAutoMatchObjectFlatRentField>(C, 3000.0, 1, 3, 30.0),
         U("3 000") + rub + N + U("в сутки"), 30},
        {"commercial rent", F<TAutoMatchObjectCommerceRentField>(C, 3000.0, 1, 3, 0.0),
         U("3 000") + rub + N + U("в месяц"), 0},
        {"price range up to", F<TAutoMatchObjectPriceRangeField>(C, 0.0, 5000000.0, 1, 9.0),
         U("до 5 000 000") + rub, 9},
        {"price range n-n", F<TAutoMatchObjectPriceRangeField>(C, 7.0, 7.0, 1, 0.0), U("7") + rub, 0},
        {"price range from-to", F<TAutoMatchObjectPriceRangeField>(C, 1.0, 2.5, 1, 0.0),
         U("от 1 до 2,5") + rub, 0},
        {"price range 0-0", F<TAutoMatchObjectPriceRangeField>(C, 0.0, 0.0, 1, 0.0), U(""), 0},
        {"rent range", F<TAutoMatchObjectFlatRentRangeField>(C, 10.0, 0.0, 1, 3, 0.0),
         U("от 10") + rub + N + U("в сутки"), 0},
        {"rent range 0-0", F<TAutoMatchObjectCommerceRentRangeField>(C, 0.0, 0.0, 1, 3, 0.0), U(""), 0},
        {"ground", F<TAutoMatchObjectSquareGroundField>(C, 6.0, 1178, 600.0), U("6") + N + U("сот."), 600},
        {"ground range", F<TAutoMatchObjectSquareGroundRangeField>(C, 0.0, 12.0, 1178, 0.0),
         U("до 12") + N + U("сот."), 0},
        // Books.
        {"district", F<TAutoMatchObjectDistrictField>(C, 10), U("Центральный")},
        {"sub-district", F<TAutoMatchObjectSubDistrictField>(C, 10), U("Тверской")},
        {"district 0", F<TAutoMatchObjectDistrictField>(C, 0), U("")},
        {"sub-district 0", F<TAutoMatchObjectSubDistrictField>(C, 0), U("")},
        {"districts", F<TAutoMatchObjectMultiDistrictsField>(C, U("10|11")), U("Центральный, Северный")},
        {"sub-districts", F<TAutoMatchObjectMultiSubDistrictsField>(C, U("10|11")), U("Тверской, Беговой")},
        {"no districts", F<TAutoMatchObjectMultiDistrictsField>(C, U("")), U("")},
        {"material", F<TAutoMatchObjectBuildingMaterialField>(C, 2), U("Кирпич")},
        {"material not in the book", F<TAutoMatchObjectBuildingMaterialField>(C, 3), U("")},
        {"garage type", F<TAutoMatchObjectGarageTypeField>(C, 5), U("Металлический")},
        {"land type", F<TAutoMatchObjectLandTypeField>(C, 6), U("ИЖС")},
        {"technique", F<TAutoMatchObjectHouseholdTechniqueField>(C, U("1|2")),
         U("Холодильник, Стиральная машина")},
        {"purposes", F<TAutoMatchObjectPurposeField>(C, U("41|40")), U("Склад, Офис")},
        // 31 + 2 + 24 + 2 + 16 = 75 characters, cut to 60 and "...".
        {"cut multi-value",
         F<TAutoMatchObjectMultiValReferenceField>(R, int(RefKind::Localities), U("501|502|503"), 60,
                                                   quint8(rfNAME)),
         U("Петровское-Разумовское-Заречное, Верхние Лихоборы на Яузе, К...")},
        // Location.
        {"advert city", F<TAutoMatchObjectCityField>(R, C, 5, 500, U("Хутор")), U("Москва")},
        {"advert locality", F<TAutoMatchObjectCityField>(R, 0, 5, 500, U("Хутор")),
         U("Ивановка, Одинцовский р-н")},
        {"advert free locality", F<TAutoMatchObjectCityField>(R, 0, 5, 0, U("Хутор")),
         U("Хутор, Одинцовский р-н")},
        {"advert sub-region only", F<TAutoMatchObjectCityField>(R, 0, 5, 0, U("")), U("Одинцовский р-н")},
        {"demand city", F<TAutoMatchObjectDemandCityField>(R, C, U("500"), U("5")), U("Москва")},
        {"demand localities", F<TAutoMatchObjectDemandCityField>(R, 0, U("501|502|503"), U("5")),
         U("Петровское-Разумовское-Заречное, Верхние Лихоборы на Яузе, К..., Одинцовский р-н")},
        {"address", F<TAutoMatchObjectAddressField>(C, 20, U("Садовая"), 12, U("к1"), U("у рынка")),
         U("Ленина ул., 12к1, у рынка")},
        {"address, free street", F<TAutoMatchObjectAddressField>(C, 0, U("Садовая"), 3, U(""), U("")),
         U("Садовая, 3")},
        {"address, corpus alone", F<TAutoMatchObjectAddressField>(C, 20, U(""), 0, U("стр. 2"), U("")),
         U("Ленина ул., стр. 2")},
        {"address, only a note", F<TAutoMatchObjectAddressField>(C, 0, U(""), 0, U(""), U("у рынка")),
         U("у рынка")},
        // Rooms, areas, floors, sizes, kinds.
        {"rooms", F<TAutoMatchObjectRoomCountField>(2, 3, U("1"), true), U("2/3+1, Комнаты в коммуналке"), 2},
        {"rooms, communal only", F<TAutoMatchObjectRoomCountField>(0, 3, U(""), true),
         U("Комнаты в коммуналке"), 0},
        {"wanted rooms", F<TAutoMatchObjectDemandRoomCountField>(false, true, true, false, true, false, true),
         U("2, 3, 5 и более, Кроме комнат в коммуналках"), 2},
        {"no wanted rooms",
         F<TAutoMatchObjectDemandRoomCountField>(false, false, false, false, false, false, false), U(""), 0},
        {"wanted 5 rooms",
         F<TAutoMatchObjectDemandRoomCountField>(false, false, false, false, true, false, false),
         U("5 и более"), 5},
        {"squares none", F<TAutoMatchObjectFlatSquareField>(0.0, 0.0, 0.0), U("-/-/-"), 0},
        {"squares total only", F<TAutoMatchObjectFlatSquareField>(45.5, 0.0, 0.0), U("45,5/-/-"), 45.5},
        {"squares", F<TAutoMatchObjectFlatSquareField>(60.0, 40.25, 9.0), U("60/40,25/9"), 60},
        {"commercial square 0", F<TAutoMatchObjectCommerceSquareHouseField>(false, 0.0, 50.0), U("0"), 0},
        {"commercial square", F<TAutoMatchObjectCommerceSquareHouseField>(false, 120.5, 200.0), U("120,5"),
         120.5},
        {"commercial square range", F<TAutoMatchObjectCommerceSquareHouseField>(true, 10.0, 50.0),
         U("от 10 до 50"), 10},
        {"commercial square range 0-0", F<TAutoMatchObjectCommerceSquareHouseField>(true, 0.0, 0.0), U(""),
         0},
        {"floor", F<TAutoMatchObjectFlatFloorField>(3, 9), U("3/9"), 3},
        {"floor 0", F<TAutoMatchObjectFlatFloorField>(0, 9), U("/9"), 0},
        {"garage size", F<TAutoMatchObjectGarageSizeField>(6.0, 3.0, 0.0, 18.0), U("3x6x0") + N + U("м"), 18},
        {"garage size none", F<TAutoMatchObjectGarageSizeField>(0.0, 0.0, 0.0, 18.0), U(""), 18},
        {"demand kinds", F<TAutoMatchObjectDemandTypeField>(true, true, true, false, true, false),
         U("Купить, Срочно, Арендовать, Только в новостройках"), 0, false},
        {"demand kinds, urgent rent",
         F<TAutoMatchObjectDemandTypeField>(false, true, false, true, true, true),
         U("Арендовать, Срочно, Только под нежилое"), 0, false},
        {"advert deal", F<TAutoMatchObjectOwnOfferTypeField>(quint8(3)), U("Продажа, Обмен"), 0, false},
        {"advert deal unknown", F<TAutoMatchObjectOwnOfferTypeField>(quint8(9)), U(""), 0, false},
    };
    // Each case is checked on its own, so a failure names its case and the loop goes on to the
    // rest.
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The unique_ptr frees each field once its case has been checked.
        const auto field = c.make();
        EXPECT_EQ(field->GetText(), c.text);
        if (c.checkValue)
            EXPECT_EQ(field->GetValue(), c.value);
    }
}

// Entry 1 of the reference the price field reads is renamed after the field was built, and the
// text follows the new name, so a field looks up its book names on each GetText rather than
// storing them at construction.
TEST_F(MatchRowsTest, FieldsReadTheBooksAtEveryCall) {
    TAutoMatchObjectPriceField price(kCity, 10, 1, 0);
    TAutoMatchObjectDemandTypeField kinds(true, false, false, false, false, false);
    m_refs->FindReference(0, 31)->FindById(1)->NAME = QStringLiteral("RUB");
    EXPECT_EQ(price.GetText(), QStringLiteral("10") + N + QStringLiteral("RUB"));
    // A demand's kinds are never sorted by.
    EXPECT_THROW(kinds.GetValue(), EAbstractError);
}
