/*
 * Drives single estate rows through an ImportRun of the fixture and checks what the import makes
 * of them: offer flags and activity dates, lookup of region, sub-region, locality and city,
 * street, house and building data, electricity, commission, state and multilisting fields,
 * external ids in mode 2 with saving and deletion, and linking of clients. Each Parse call matches
 * a header holding just the given columns, so a case checks only the fields those columns feed.
 * Remarks are read back as the item's state and its error text.
 */
#include "ImportFixture.h"

#include "framework/itemlist/ItemValues.h"

#include <QDateTime>

namespace {

using namespace importtest;

// An empty subclass, so that every test here gets the fixture's reference books and current user
// set up before it and restored after it.
class ImportEstateTest : public ImportTest {};

// A non-breaking space, which the expected commission texts carry between the amount and the
// currency abbreviation.
const QString N = QStringLiteral("\u00A0");

// Activity dates follow the offer: with something on offer ACTIVATE_DT takes the creation date and
// DEACTIVATE_DT stays 0; with nothing on offer it is the other way round.
TEST_F(ImportEstateTest, OfferTypeSetsTheFlagsAndTheActivityDates) {
    ImportRun run(3);
    // Both offer kinds in one cell set both active flags. The cell's case does not matter, and the
    // display text is rebuilt with capitalised names.
    TekItemInt& both =
        run.Parse({{"Тип предложения", "продажа, аренда"}, {"Дата создания", "01.02.2023 10:30"}});
    EXPECT_TRUE(run.Bool(both, "ACTIVE_SALE"));
    EXPECT_TRUE(run.Bool(both, "ACTIVE_RENT"));
    EXPECT_FALSE(run.Bool(both, "ACTIVE_NOT"));
    EXPECT_EQ(run.Text(both, "#OFFER_TYPE"), QStringLiteral("Продажа, Аренда"));
    // The creation date is read from a day.month.year hour:minute text and stored as a day count,
    // so it is converted back before being compared with a QDateTime.
    EXPECT_EQ(DaysToDateTime(run.Date(both, "REG_DT")), QDateTime(QDate(2023, 2, 1), QTime(10, 30)));
    EXPECT_EQ(run.Date(both, "ACTIVATE_DT"), run.Date(both, "REG_DT"));
    EXPECT_EQ(run.Date(both, "DEACTIVATE_DT"), 0);
    EXPECT_EQ(run.State(both), kImportNoRemark);

    // An unrecognised part of the list is dropped with a warning, not an error, and the recognised
    // part still sets its flag.
    TekItemInt& exchange = run.Parse({{"Тип предложения", "Продажа, Обмен"}});
    EXPECT_TRUE(run.Bool(exchange, "ACTIVE_SALE"));
    EXPECT_FALSE(run.Bool(exchange, "ACTIVE_RENT"));
    EXPECT_EQ(run.Text(exchange, "#OFFER_TYPE"), QStringLiteral("Продажа"));
    EXPECT_EQ(run.State(exchange), kImportWarning);
    EXPECT_EQ(run.Errors(exchange),
              QStringLiteral("Тип предложения - не распознаны следующие значения: Обмен"));

    // Nothing on offer: an archived object, taken off the market when it was made.
    TekItemInt& archived = run.Parse({{"Тип предложения", ""}, {"Дата создания", "32.01.2023"}});
    EXPECT_TRUE(run.Bool(archived, "ACTIVE_NOT"));
    EXPECT_EQ(run.Text(archived, "#OFFER_TYPE"), QStringLiteral("Архив"));
    EXPECT_EQ(run.Date(archived, "DEACTIVATE_DT"), run.Date(archived, "REG_DT"));
    EXPECT_EQ(run.Date(archived, "ACTIVATE_DT"), 0);
    // Day 32 cannot be read, so the cell gets an error text, but the rest of the row is still
    // parsed.
    EXPECT_EQ(run.Errors(archived),
              QStringLiteral("Дата создания - не удалось выделить дату из строки '32.01.2023'"));
    // A creation date that could not be read is now.
    EXPECT_LT(std::abs(run.Date(archived, "REG_DT") - DateTimeToDays(QDateTime::currentDateTime())), 0.01);

    // Eleven comma-separated values make ParseRow throw ERangeError instead of adding a remark to
    // the item.
    EXPECT_THROW(run.Parse({{"Тип предложения", "1,2,3,4,5,6,7,8,9,10,11"}}), ERangeError);
}

// Region and sub-region names from the file are abbreviated before lookup, so 'Московская область'
// finds the book entry 'Московская обл.'.
TEST_F(ImportEstateTest, LocationIsLookedUpAbbreviated) {
    ImportRun run(3);
    TekItemInt& village = run.Parse({{"Регион", "Московская область"},
                                     {"Район региона", "Одинцовский"},
                                     {"Населенный пункт", "Ивановка"},
                                     {"Город", "Москва"}});
    EXPECT_EQ(run.Int(village, "REGION_ID"), kRegion);
    EXPECT_EQ(run.Int(village, "SUBREGION_ID"), kSubregion);
    // The locality of that sub-region, not its namesake in another one.
    EXPECT_EQ(run.Int(village, "LOCATION_ID"), 500);
    // LOCATION_NAME takes the locality's full name from its extra 3, not its bare NAME.
    EXPECT_EQ(run.Text(village, "LOCATION_NAME"), QStringLiteral("д. Ивановка"));
    EXPECT_EQ(run.Int(village, "MASTER_CITY_ID"), 5);
    // A locality is not a city, so CITY_ID stays 0 while REF_CITY_ID takes the region id.
    EXPECT_EQ(run.Int(village, "CITY_ID"), 0);
    EXPECT_EQ(run.Int(village, "REF_CITY_ID"), kRegion);
    // #LOCATION joins the locality's full name and the sub-region's book name.
    EXPECT_EQ(run.Text(village, "#LOCATION"), QStringLiteral("д. Ивановка, Одинцовский р-н"));
    EXPECT_EQ(run.State(village), kImportNoRemark);

    // Found by its full name; its sub-region comes with it.
    TekItemInt& byFullName = run.Parse({{"Населенный пункт", "д. Петрово-Дальнее"}});
    EXPECT_EQ(run.Int(byFullName, "LOCATION_ID"), 502);
    EXPECT_EQ(run.Int(byFullName, "SUBREGION_ID"), 6);
    EXPECT_EQ(run.Text(byFullName, "#LOCATION"), QStringLiteral("д. Петрово-Дальнее, Истринский р-н"));

    // An unknown locality keeps its name; an unknown region and sub-region are warnings.
    TekItemInt& unknown = run.Parse({{"Регион", "Тверская область"},
                                     {"Район региона", "Калининский район"},
                                     {"Населенный пункт", "Заречье"}});
    EXPECT_EQ(run.Int(unknown, "REGION_ID"), kRegion); // the user's default
    EXPECT_EQ(run.Int(unknown, "LOCATION_ID"), 0);
    EXPECT_EQ(run.Text(unknown, "LOCATION_NAME"), QStringLiteral("Заречье"));
    EXPECT_EQ(run.Errors(unknown),
              QStringLiteral("Регион - значение 'Тверская область' отсутствует в справочнике\r\n"
                             "Район региона - значение 'Калининский район' отсутствует в "
                             "справочнике"));

    // A known city wins over the sub-region: SUBREGION_ID is cleared, and CITY_ID, REF_CITY_ID and
    // MASTER_CITY_ID all take the city's id 101.
    TekItemInt& city = run.Parse({{"Город", "Химки"}, {"Район региона", "Одинцовский район"}});
    EXPECT_EQ(run.Int(city, "CITY_ID"), 101);
    EXPECT_EQ(run.Int(city, "REF_CITY_ID"), 101);
    EXPECT_EQ(run.Int(city, "MASTER_CITY_ID"), 101);
    EXPECT_EQ(run.Int(city, "SUBREGION_ID"), 0);
    EXPECT_EQ(run.Text(city, "#LOCATION"), QStringLiteral("Химки"));

    // A row with no place columns falls back to the default region and city that the fixture sets
    // in UserSettings, and the location is named after that city.
    TekItemInt& nothing = run.Parse({{"Тип предложения", "Продажа"}});
    EXPECT_EQ(run.Int(nothing, "REGION_ID"), kRegion);
    EXPECT_EQ(run.Int(nothing, "CITY_ID"), kCity);
    EXPECT_EQ(run.Text(nothing, "LOCATION_NAME"), QStringLiteral("Москва"));

    // Only a trailing descriptor is shortened: a name led by 'Область' and a sub-region already
    // holding 'р-н' come back unchanged.
    EXPECT_EQ(AbbreviateRegion(QStringLiteral("Ханты-Мансийский автономный округ")),
              QStringLiteral("Ханты-Мансийский АО"));
    EXPECT_EQ(AbbreviateRegion(QStringLiteral("Область Московская")), QStringLiteral("Область Московская"));
    EXPECT_EQ(AbbreviateSubregion(QStringLiteral("Истринский р-н")), QStringLiteral("Истринский р-н"));
}

TEST_F(ImportEstateTest, StreetHouseAndBuilding) {
    ImportRun run(3);
    // Building data is keyed by street id, house number and corpus; the run's BuildingInfo answers
    // from this map.
    run.buildings[{kStreet, 12, QStringLiteral("А")}] = {
        .DISTRICT_ID = 11, .LATITUDE = 55.75, .LONGITUDE = 37.6};

    // 'Ленина улица' is matched to the street 'Ленина ул.', and STREET_NAME keeps that street's
    // VAL. House '12А' splits into number 12 and corpus 'А'.
    TekItemInt& found = run.Parse({{"Город", "Москва"}, {"Улица", "Ленина улица"}, {"Номер дома", "12А"}});
    EXPECT_EQ(run.Int(found, "STREET_ID"), kStreet);
    EXPECT_EQ(run.Text(found, "STREET_NAME"), QStringLiteral("Ленина"));
    EXPECT_EQ(run.Int(found, "BUILDING_NUM"), 12);
    EXPECT_EQ(run.Text(found, "CORPUS"), QStringLiteral("А"));
    EXPECT_EQ(run.Text(found, "#ADDRESS"), QStringLiteral("Ленина ул., 12А"));
    EXPECT_EQ(run.Float(found, "LATITUDE"), 55.75);
    EXPECT_EQ(run.Float(found, "LONGITUDE"), 37.6);
    // With no district column, the district comes from the building found, and #DISTRICT takes its
    // name from the city's districts book.
    EXPECT_EQ(run.Int(found, "DISTRICT_ID"), 11);
    EXPECT_EQ(run.Text(found, "#DISTRICT"), QStringLiteral("Арбат"));
    EXPECT_EQ(run.State(found), kImportNoRemark);

    // The district of the file wins over the building's; a street found by its plain name.
    TekItemInt& byValue =
        run.Parse({{"Район города", "Центральный"}, {"Улица", "Ленина"}, {"Номер дома", "14"}});
    EXPECT_EQ(run.Int(byValue, "STREET_ID"), kStreet);
    EXPECT_EQ(run.Int(byValue, "DISTRICT_ID"), kDistrict);
    EXPECT_EQ(run.Float(byValue, "LATITUDE"), 0); // no such building

    // 'улица Ленина' matches no street, so the text is kept as the street name with an error.
    // House number 12345 gives BUILDING_NUM 0 with no remark of its own, so #ADDRESS holds only
    // the street.
    TekItemInt& unknown = run.Parse({{"Улица", "улица Ленина"}, {"Номер дома", "12345"}});
    EXPECT_EQ(run.Int(unknown, "STREET_ID"), 0);
    EXPECT_EQ(run.Text(unknown, "STREET_NAME"), QStringLiteral("улица Ленина"));
    EXPECT_EQ(run.Int(unknown, "BUILDING_NUM"), 0);
    EXPECT_EQ(run.Text(unknown, "#ADDRESS"), QStringLiteral("улица Ленина"));
    EXPECT_EQ(run.Errors(unknown),
              QStringLiteral("Улица - значение 'улица Ленина' отсутствует в справочнике"));

    // Texts are cut to what their columns hold.
    TekItemInt& lengthy = run.Parse({{"Улица", QString(150, u'ж')}, {"Номер дома", "7 корпус 2 строение 3"}});
    // STREET_NAME is cut to 100 of the 150 characters. Of '7 корпус 2 строение 3' the number 7 is
    // taken, and the corpus keeps the first ten characters of the rest.
    EXPECT_EQ(run.Text(lengthy, "STREET_NAME").size(), 100);
    EXPECT_EQ(run.Text(lengthy, "CORPUS"), QStringLiteral(" корпус 2 "));
}

TEST_F(ImportEstateTest, ElectricityCommissionStateAndMultilisting) {
    ImportRun run(5);
    // A flag column is set when its cell repeats the column's caption, whatever the case. The MLS
    // column's caption is the one ImportRun passes to CreateImportColumns.
    TekItemInt& mains = run.Parse({{"Напряжение", "220 В"},
                                   {"Мощность", "1.5"},
                                   {"Резервная автономная подстанция", "резервная автономная подстанция"},
                                   {"Комиссия агента покупателя (рублей)", "50 000"},
                                   {"Комиссия агента покупателя (%)", "3"},
                                   {"Состояние", "хорошее"},
                                   {"Разместить в Radizuzod e ZE", "Разместить в Radizuzod e ZE"}});
    EXPECT_EQ(run.Int(mains, "ELECTRO_VOLTAGE"), 220);
    EXPECT_EQ(run.Float(mains, "ELECTRO_POWER"), 1.5);
    EXPECT_TRUE(run.Bool(mains, "ELECTRO_RESERVE"));
    EXPECT_EQ(run.Text(mains, "#ELECTRO_RESERVE"), QStringLiteral("Резервная автономная подстанция"));
    EXPECT_TRUE(run.Bool(mains, "INT_POSSIBLE"));
    // A rouble commission sets INT_POSSIBLE, and the amount is read with its group space removed:
    // '50 000' gives 50000.
    EXPECT_EQ(run.Float(mains, "INT_POSSIBLE_COMMISSION"), 50000);
    // #COMMISSION puts the percentage in brackets after the rouble amount.
    EXPECT_EQ(run.Text(mains, "#COMMISSION"), QStringLiteral("50 000") + N + QStringLiteral("руб. (3%)"));
    EXPECT_EQ(run.Int(mains, "STATE_ID"), 1101);
    EXPECT_EQ(run.Text(mains, "#STATE"), QStringLiteral("Хорошее"));
    EXPECT_TRUE(run.Bool(mains, "PUBLISH_MLS"));
    EXPECT_EQ(run.State(mains), kImportNoRemark);

    // A voltage of 230 is stored as 0 with no remark. A percentage alone forms #COMMISSION with
    // its decimal comma kept.
    TekItemInt& odd = run.Parse({{"Напряжение", "230"}, {"Комиссия агента покупателя (%)", "2,5"}});
    EXPECT_EQ(run.Int(odd, "ELECTRO_VOLTAGE"), 0);
    EXPECT_EQ(run.Text(odd, "#COMMISSION"), QStringLiteral("2,5%"));
    EXPECT_EQ(run.State(odd), kImportNoRemark);

    // Beside the no-electricity flag, the voltage 380 is stored as 0.
    TekItemInt& none = run.Parse({{"Нет электричества", "нет электричества"},
                                  {"Напряжение", "380"},
                                  {"Комиссия агента покупателя (рублей)", "1500.5"},
                                  {"Разместить в Radizuzod e ZE", "да"}});
    EXPECT_TRUE(run.Bool(none, "ELECTRO_NOT"));
    EXPECT_EQ(run.Text(none, "#ELECTRO_NOT"), QStringLiteral("Нет электричества"));
    EXPECT_EQ(run.Int(none, "ELECTRO_VOLTAGE"), 0);
    // The rouble amount is reformatted with a group space and a decimal comma: 1500.5 becomes '1
    // 500,5'.
    EXPECT_EQ(run.Text(none, "#COMMISSION"), QStringLiteral("1 500,5") + N + QStringLiteral("руб."));
    EXPECT_FALSE(run.Bool(none, "PUBLISH_MLS"));
    // An MLS cell that is neither empty nor the caption, such as 'да', is an error and leaves the
    // flag off.
    EXPECT_EQ(run.Errors(none), QStringLiteral("Разместить в Radizuzod e ZE - не распознано значение: 'да'"));

    TekItemInt& bad =
        run.Parse({{"Мощность", "1,5,5"}, {"Комиссия агента покупателя (рублей)", "договорная"}});
    EXPECT_EQ(run.Float(bad, "ELECTRO_POWER"), 0);
    EXPECT_FALSE(run.Bool(bad, "INT_POSSIBLE"));
    // Errors are joined with CR LF, and here the commission's comes before the power's, although
    // the row gives power first.
    EXPECT_EQ(run.Errors(bad),
              QStringLiteral("Комиссия агента покупателя (рублей) - не удалось выделить число из "
                             "строки 'договорная'\r\n"
                             "Мощность - не удалось выделить число из строки '1,5,5'"));
}

TEST_F(ImportEstateTest, ExternalIdsInTheReplacingModeMatchStoredObjects) {
    // Mode 2 makes ImportRun ask for columns with the external-id checks. The fake repository keys
    // stored objects in lower case, so 'ABC-1' finds 'abc-1'.
    ImportRun run(3, 2);
    run.objectRepo->stored[QStringLiteral("abc-1")] = {.id = 70000001, .code = QStringLiteral("1-5")};
    run.objectRepo->stored[QStringLiteral("x-2")] = {
        .id = 80000001, .code = QStringLiteral("1-8"), .agent = kOtherUser};

    TekItemInt& own = run.Parse({{"Внешний идентификатор", "ABC-1"}, {"Тип предложения", "Продажа"}});
    // IMPORTING_ID keeps the file's case, while the stored object's id and code are copied into
    // the item.
    EXPECT_EQ(run.Text(own, "IMPORTING_ID"), QStringLiteral("ABC-1"));
    EXPECT_EQ(run.Int(own, "ID"), 70000001);
    EXPECT_EQ(run.Text(own, "#CODE"), QStringLiteral("1-5"));
    EXPECT_EQ(run.State(own), kImportNoRemark);

    // Four rows: a new id, the same id in another case, a blank id, and an id owned by kOtherUser.
    TekItemInt& fresh = run.Parse({{"Внешний идентификатор", "A-1"}});
    TekItemInt& again = run.Parse({{"Внешний идентификатор", "a-1"}});
    TekItemInt& empty = run.Parse({{"Внешний идентификатор", " "}});
    TekItemInt& foreign = run.Parse({{"Внешний идентификатор", "X-2"}});
    EXPECT_EQ(run.State(fresh), kImportNoRemark);
    // The duplicate check within the run ignores case, so 'a-1' after 'A-1' is an error.
    EXPECT_EQ(run.State(again), kImportError);
    EXPECT_EQ(run.Errors(again),
              QStringLiteral("Объект с таким же внешним идентификатором (a-1) уже имеется в списке "
                             "объектов импорта. Импортировать несколько объектов с одинаковым "
                             "внешним идентификатором нельзя!"));
    EXPECT_EQ(run.Errors(empty),
              QStringLiteral("Внешний идентификатор - отсутствует значение для обязательного поля"));
    // The fake Find returned false for the other agent's object, which gives this error.
    EXPECT_EQ(run.Errors(foreign),
              QStringLiteral("Объект не может быть отредактирован так как принадлежит другому агенту"));

    // Save updates the item matched to a stored id and inserts the new one, which takes the fake's
    // next id, 5000. Items with errors are neither saved nor counted.
    EXPECT_TRUE(run.objects->Save(own));
    EXPECT_TRUE(run.objects->Save(fresh));
    for (TekItemInt* item : {&again, &empty, &foreign})
        EXPECT_FALSE(run.objects->Save(*item));
    EXPECT_EQ(run.objectRepo->updated, QList<qint64>{70000001});
    EXPECT_EQ(run.objectRepo->inserted, QList<qint64>{5000});
    EXPECT_EQ(run.Int(fresh, "ID"), 5000);
    EXPECT_EQ(run.objects->UpdatedCount, 1);
    EXPECT_EQ(run.objects->InsertedCount, 1);

    // The ids the replacement keeps, and the deletion of the rest.
    TIdList keep;
    run.objects->AddItemIds(keep);
    // The expected text follows item order, leaves out the items without an id, and includes
    // 80000001, which was never saved.
    EXPECT_EQ(keep.GetCommaText(), QStringLiteral("70000001,5000,80000001"));
    // DeleteOld hands the kept ids to the repository and takes the count it returns, set to 4
    // here, as DeletedCount.
    run.objectRepo->deleteCount = 4;
    run.objects->DeleteOld(keep);
    EXPECT_EQ(run.objects->DeletedCount, 4);
    EXPECT_EQ(run.objectRepo->deleteExcept, keep.GetCommaText());

    // Other modes read the id without the checks, and find nothing.
    ImportRun add(3, 0);
    TekItemInt& first = add.Parse({{"Внешний идентификатор", "A-1"}});
    TekItemInt& second = add.Parse({{"Внешний идентификатор", "a-1"}});
    EXPECT_EQ(add.State(first) + add.State(second), 0);
    EXPECT_EQ(add.Text(second, "IMPORTING_ID"), QStringLiteral("a-1"));
    EXPECT_EQ(add.Int(second, "ID"), 0);
}

// LinkClient adds 'client=…' entries joined by '|' to the object's contact text, and writes only
// when the client is not listed yet.
TEST_F(ImportEstateTest, LinkClientAddsTheClientOnce) {
    ImportRun run(3);
    TekItemInt& item = run.Parse({{"Тип предложения", "Продажа"}});
    // Saving gives the item an id, and the fake keeps the object's contact text under that id.
    ASSERT_TRUE(run.objects->Save(item));
    const qint64 id = run.Int(item, "ID");
    run.objectRepo->links[id] = QStringLiteral("300=1191");
    run.objects->LinkClient(item, 400);
    EXPECT_EQ(run.objectRepo->links[id], QStringLiteral("300=1191|400=1190"));
    // Clients 300 and 400 are listed now, so these calls write nothing; the one write counted is
    // the one for 400 above, since seeding the map directly does not count.
    run.objects->LinkClient(item, 300);
    run.objects->LinkClient(item, 400);
    EXPECT_EQ(run.objectRepo->linkWrites, 1);

    // With no stored text, the first client makes the whole list.
    run.objectRepo->links.remove(id);
    run.objects->LinkClient(item, 401);
    EXPECT_EQ(run.objectRepo->links[id], QStringLiteral("401=1190"));
}

} // namespace
