/*
 * Tests how each estate kind's import builds its visible grid columns and turns one row of cells
 * into field values, display texts, error texts and a row state. Each test makes an ImportRun for
 * a data class and passes caption and cell pairs to Parse, which returns the built item. The test
 * then reads fields back by name through Int, Float, Bool and Text, and checks Errors and State.
 * One run is reused for many Parse calls, and each call yields its own item, so cases do not see
 * each other's cells.
 */
#include "ImportFixture.h"

namespace {

using namespace importtest;

// An empty subclass, so these tests get their own suite name while keeping ImportTest's setup.
class ImportKindsTest : public ImportTest {};

// Keeps the caption of every field whose usage has the ekColumn bit, in the order of Fields(). The
// result is the left-to-right grid order, and it is empty when no field has the bit.
QStringList VisibleCaptions(const TImportEntity& entity) {
    QStringList captions;
    for (int i = 0; i < entity.Fields().Count(); ++i)
        if (entity.Fields().GetField(i)->GetUsage() & ekColumn)
            captions << entity.Fields().GetField(i)->GetCaption();
    return captions;
}

// Every kind's grid is the shared head, then the kind's own columns, then the shared tail.
TEST_F(ImportKindsTest, EachKindShowsItsColumnsInTheGridOrder) {
    const QStringList head{"Внешний идентификатор",   "Код ДВ", "Дата создания", "Тип предложения",
                           "Город, населенный пункт", "Район",  "Адрес"};
    const QStringList tail{"Комментарий", "Имя клиента", "Телефоны клиента", "Разместить в Radizuzod e ZE"};
    // Shared by kinds 1, 5, 7 and 9; the flat kind 3 has no electricity columns.
    const QStringList electricity{"Нет электричества", "Напряжение (В)", "Мощность (кВт)",
                                  "Резервная автономная подстанция"};
    // Each entry pairs a data class with its own columns, in grid order; QStringList's operator+
    // splices the shared electricity block into the middle.
    const std::pair<DataClass, QStringList> kinds[] = {
        {1, QStringList{"Номер офиса", "Назначение", "С действующим бизнесом", "Вид бизнеса",
                        "Площадь помещений", "Площадь земли (сот.)", "Цена за объект", "Цена за кв.м.(сот.)",
                        "Арендная ставка за кв.м.(сот.) в месяц", "Арендная ставка за объект в месяц",
                        "Комиссия агента покупателя", "Этаж", "Состояние"} +
                electricity +
                QStringList{"Теплоснабжение", "Водоснабжение", "Канализация", "Железнодорожные пути"}},
        {3,
         {"Номер квартиры",
          "Число комнат",
          "Новостройка",
          "Срок сдачи",
          "Комнаты в коммуналке",
          "Тип квартиры",
          "Планировка",
          "Материал строения",
          "Этаж",
          "Площадь",
          "Цена",
          "Арендная ставка в месяц",
          "Комиссия агента покупателя",
          "Телефон",
          "Телефонных линий",
          "Санузел",
          "Количество санузлов",
          "Количество балконов",
          "Количество лоджий",
          "Состояние",
          "Мебель",
          "Бытовая техника"}},
        {5, QStringList{"Тип дома", "Часть дома", "Число комнат", "Этажей в доме", "Площадь дома",
                        "Площадь участка (сот.)", "Цена", "Арендная ставка в месяц",
                        "Комиссия агента покупателя", "Состояние", "Баня", "Бассейн", "Гараж",
                        "Прочие постройки"} +
                electricity +
                QStringList{"Теплоснабжение", "Водоснабжение", "Канализация", "Телефон", "Газопровод"}},
        {7,
         QStringList{"Тип гаража", "Вид размещения", "Размер", "Площадь", "Цена", "Арендная ставка в месяц",
                     "Комиссия агента покупателя", "Состояние", "Погреб", "Индивидуальная смотровая яма"} +
             electricity},
        {9, QStringList{"Тип земли", "Площадь участка (сот.)", "Цена", "Арендная ставка в месяц",
                        "Комиссия агента покупателя", "Тип постройки", "Количество уровней постройки",
                        "Площадь постройки", "Отопление", "Состояние"} +
                electricity +
                QStringList{"Водоснабжение", "Удаленность участка от автотрассы (м)",
                            "Покрытие подъездной дороги", "Возможность проезда зимой",
                            "Вид территории поселения"}},
    };
    // Each kind gets a fresh ImportRun, so no field list leaks from one kind to the next.
    for (const auto& [dataClass, own] : kinds) {
        ImportRun run(dataClass);
        // Streaming int(dataClass) names the failing kind in the assertion message.
        EXPECT_EQ(VisibleCaptions(*run.objects), head + own + tail) << int(dataClass);
        // Display fields take part in no SQL.
        const TImportFields& fields = run.objects->Fields();
        EXPECT_TRUE(fields.GetField(fields.FieldIndex(QStringLiteral("#ADDRESS")))->GetName().isEmpty());
        // The note field has a width of 200 for every kind, not only for one.
        EXPECT_EQ(fields.GetField(fields.FieldIndex(QStringLiteral("NOTE_OBJECT")))->GetWidth(), 200);
    }
    // The clients entity of a flat run shows only three columns, drawn from the head and the tail.
    ImportRun flats(3);
    EXPECT_EQ(VisibleCaptions(*flats.clients),
              (QStringList{"Дата создания", "Имя клиента", "Телефоны клиента"}));
    TImportRunParams demand;
    demand.dataClass = 4;
    // Class 4 is not among the kinds above, and CreateImportEstate refuses it by throwing
    // EInvalidArgument instead of building an entity.
    EXPECT_THROW(CreateImportEstate(*flats.columns, demand), EInvalidArgument);
}

TEST_F(ImportKindsTest, CommerceFloorsAndRanges) {
    struct Case {
        QString cell;
        qint64 lowest, highest;
        QString display, errors;
    };
    // Traces: "подвал" reads as -1, so "подвал, 1-3" spans -1 to 3; "Цоколь" reads as 0. In the
    // last case x and 40000 are refused and named in cell order, while 2 and 5-7 still give the
    // range 2 to 7.
    const Case cases[] = {
        {"подвал, 1-3", -1, 3, "от -1 до 3", ""},
        {"-2", -2, -2, "-2", ""},
        {"Цоколь", 0, 0, "0", ""},
        {"", 9999, -9999, "", ""}, // no floor: stored as NULL
        {"2, x, 5-7, 40000", 2, 7, "от 2 до 7", "Этаж - не распознаны следующие значения: x, 40000"},
    };
    ImportRun run(1);
    for (const Case& c : cases) {
        // Parse builds a single row from only the listed captions; columns the row does not name
        // stay unset.
        TekItemInt& item = run.Parse({{"Этаж", c.cell}});
        EXPECT_EQ(run.Int(item, "OBJECT_FLOOR_MIN"), c.lowest) << c.cell.toStdString();
        EXPECT_EQ(run.Int(item, "OBJECT_FLOOR_MAX"), c.highest) << c.cell.toStdString();
        EXPECT_EQ(run.Text(item, "#FLOOR"), c.display) << c.cell.toStdString();
        EXPECT_EQ(run.Errors(item), c.errors) << c.cell.toStdString();
    }
    // Floors of a file without the column are no floors either.
    TekItemInt& none = run.Parse({{"Тип предложения", "Продажа"}});
    // The min field gets 9999, the same value an empty floor cell gives.
    EXPECT_EQ(run.Int(none, "OBJECT_FLOOR_MIN"), 9999);
    // A cell of 31 "1," pieces is not reported as an error text; Parse throws ERangeError for the
    // whole row.
    EXPECT_THROW(run.Parse({{"Этаж", QString(QStringLiteral("1,")).repeated(31)}}), ERangeError);
}

TEST_F(ImportKindsTest, CommercePricesAndPurposes) {
    ImportRun run(1);
    // The price per metre is derived: 3 000 000 / 60 = 50000, and FULL_PRICE_DEPEND marks the
    // whole-object price as the given one.
    TekItemInt& byObject = run.Parse({{"Площадь помещения", "60"}, {"Цена за объект", "3 000 000"}});
    EXPECT_EQ(run.Float(byObject, "PRICE_M2_MIN"), 50000);
    EXPECT_TRUE(run.Bool(byObject, "FULL_PRICE_DEPEND"));
    // No Назначение cell is given, yet the item gets purpose 1007, displayed as Офис.
    EXPECT_EQ(run.Text(byObject, "PURPOSE_IDS"), QStringLiteral("1007"));
    EXPECT_EQ(run.Text(byObject, "#PURPOSE"), QStringLiteral("Офис"));
    // The unit, currency and rent period ids are filled in even though the row names none of them.
    EXPECT_EQ(run.Int(byObject, "PRICE_M2_UNIT_ID"), 1177);
    EXPECT_EQ(run.Int(byObject, "PRICE_CURRENCY_ID"), 1172);
    EXPECT_EQ(run.Int(byObject, "RENT_CURRENCY_ID"), 1180);
    EXPECT_EQ(run.Int(byObject, "RENT_PERIOD_ID"), 1175);
    EXPECT_EQ(run.Int(byObject, "SQUARE_GROUND_UNIT_ID"), 1178);

    // The reverse derivation: 50000 × 60 gives PRICE_FULL 3 000 000 and 1000 × 60 gives RENT_FULL
    // 60000. Both depend flags are then false.
    TekItemInt& byMetre = run.Parse({{"Площадь помещения", "60"},
                                     {"Цена за кв.м.(сот.)", "50000"},
                                     {"Арендная ставка за кв.м.(сот.)", "1000"}});
    EXPECT_EQ(run.Float(byMetre, "PRICE_FULL"), 3000000);
    EXPECT_FALSE(run.Bool(byMetre, "FULL_PRICE_DEPEND"));
    EXPECT_EQ(run.Float(byMetre, "RENT_FULL"), 60000);
    EXPECT_FALSE(run.Bool(byMetre, "FULL_RENT_DEPEND"));

    // Land is priced by the hundredth of its plot.
    TekItemInt& land = run.Parse({{"Назначение", "земельный участок"},
                                  {"Площадь помещения", "60"},
                                  {"Площадь земельного участка (сот.)", "12,5"},
                                  {"Цена за объект", "1250000"}});
    // For purpose 1009 the price and rent units switch to 1178. The per-unit price divides by the
    // plot, 1250000 / 12,5 = 100000, not by the room area of 60; the comma is read as a decimal
    // mark.
    EXPECT_EQ(run.Text(land, "PURPOSE_IDS"), QStringLiteral("1009"));
    EXPECT_EQ(run.Int(land, "PRICE_M2_UNIT_ID"), 1178);
    EXPECT_EQ(run.Int(land, "RENT_M2_UNIT_ID"), 1178);
    EXPECT_EQ(run.Float(land, "PRICE_M2_MIN"), 100000);

    // Children come with their parent; a parent with all its children counts as chosen.
    TekItemInt& parent = run.Parse({{"Назначение", "Торговля; Офис"}});
    // Торговля expands to its three child ids ahead of Офис's 1007. The display joins the cell's
    // items with ", ".
    EXPECT_EQ(run.Text(parent, "PURPOSE_IDS"), QStringLiteral("1010|1011|1012|1007"));
    EXPECT_EQ(run.Text(parent, "#PURPOSE"), QStringLiteral("Торговля, Офис"));
    TekItemInt& children = run.Parse({{"Назначение", "Павильон;Магазин;Цех;Склад"}});
    // Павильон and Магазин give 1012 and 1011, and their parent 1010 is appended after them. The
    // unknown Цех and Склад are dropped and reported together in one plural message.
    EXPECT_EQ(run.Text(children, "PURPOSE_IDS"), QStringLiteral("1012|1011|1010"));
    EXPECT_EQ(run.Errors(children),
              QStringLiteral("Назначение - значения 'Цех, Склад' отсутствуют в справочнике"));

    TekItemInt& rest = run.Parse({{"Номер офиса", "12345678901234"},
                                  {"С действующим бизнесом", "С действующим бизнесом"},
                                  {"Вид бизнеса", "Кафе"},
                                  {"Теплоснабжение", "Центральное"},
                                  {"Водоснабжение", "Центральный водопровод"},
                                  {"Железнодорожные пути", "Есть"}});
    // The 14-character office number keeps only its first 10 characters.
    EXPECT_EQ(run.Text(rest, "OFFICE_NUM"), QStringLiteral("1234567890"));
    // A yes/no column is set when its cell repeats the column's caption.
    EXPECT_TRUE(run.Bool(rest, "WITH_BUSINESS"));
    EXPECT_EQ(run.Text(rest, "BUSINESS_TYPE"), QStringLiteral("Кафе"));
    EXPECT_EQ(run.Text(rest, "HEAT_IDS"), QStringLiteral("1201"));
    EXPECT_EQ(run.Text(rest, "#HEAT"), QStringLiteral("Центральное"));
    EXPECT_EQ(run.Int(rest, "WATER_ID"), 1301);
    EXPECT_EQ(run.Int(rest, "REALROAD_ID"), 1321);
    // With every value recognised the row has no remark.
    EXPECT_EQ(run.State(rest), kImportNoRemark);
}

TEST_F(ImportKindsTest, FlatFloorsAreasAndNewBuildings) {
    struct Floors {
        QString cell;
        qint64 floor, floors;
        QString display, errors;
    };
    // Traces: a missing building floor gives 0 with no error; a floor of 0 is refused and left out
    // of the display "/9". Both parts of "пятый/1000" are refused, leaving "/".
    const Floors floors[] = {
        {"5/9", 5, 9, "5/9", ""},
        {"5/", 5, 0, "5/", ""},
        {"0/9", 0, 9, "/9", "Этаж - не распознаны следующие значения: 0"},
        {"пятый/1000", 0, 0, "/", "Этаж - не распознаны следующие значения: пятый, 1000"},
    };
    ImportRun run(3);
    for (const Floors& c : floors) {
        TekItemInt& item = run.Parse({{"Этаж", c.cell}});
        EXPECT_EQ(run.Int(item, "OBJECT_FLOOR"), c.floor) << c.cell.toStdString();
        EXPECT_EQ(run.Int(item, "BUILDING_FLOOR"), c.floors) << c.cell.toStdString();
        EXPECT_EQ(run.Text(item, "#FLOOR"), c.display) << c.cell.toStdString();
        EXPECT_EQ(run.Errors(item), c.errors) << c.cell.toStdString();
    }

    // "5 000 000 руб." reads as 5000000. The price per metre divides by the first area, 5000000 /
    // 50 = 100000. The flat rent period, 1265, differs from the commerce one, 1175.
    TekItemInt& priced =
        run.Parse({{"Цена", "5 000 000 руб."}, {"Площадь", "50/30/10"}, {"Арендная ставка", "12.5"}});
    EXPECT_EQ(run.Float(priced, "PRICE_FULL"), 5000000);
    EXPECT_EQ(run.Float(priced, "PRICE_M2"), 100000);
    EXPECT_EQ(run.Int(priced, "FULL_PRICE_DEPEND"), 1);
    EXPECT_EQ(run.Text(priced, "#SQUARES"), QStringLiteral("50/30/10"));
    EXPECT_EQ(run.Float(priced, "RENT_FULL"), 12.5);
    EXPECT_EQ(run.Int(priced, "RENT_PERIOD_ID"), 1265);

    // Areas are slash-separated: 50,5 is the total, the empty second part is skipped, and the
    // refused "кухня" leaves the kitchen at 0. The display keeps "50,5//" without the refused
    // text.
    TekItemInt& areas = run.Parse({{"Площадь", "50,5//кухня"}});
    EXPECT_EQ(run.Float(areas, "SQUARE_HOUSE"), 50.5);
    EXPECT_EQ(run.Float(areas, "SQUARE_KITCHEN"), 0);
    EXPECT_EQ(run.Text(areas, "#SQUARES"), QStringLiteral("50,5//"));
    EXPECT_EQ(run.Errors(areas), QStringLiteral("Площадь - не распознаны следующие значения: кухня"));
    // Eleven slash parts make Parse throw ERangeError, as the over-long floor list does.
    EXPECT_THROW(run.Parse({{"Площадь", "1/2/3/4/5/6/7/8/9/10/11"}}), ERangeError);

    // The lower-case "новостройка" is accepted, and "2/2015" splits into quarter 2 and year 2015.
    TekItemInt& newBuilding = run.Parse({{"Новостройка", "новостройка"}, {"Срок сдачи", "2/2015"}});
    EXPECT_TRUE(run.Bool(newBuilding, "NEW_BUILDING"));
    EXPECT_EQ(run.Int(newBuilding, "DELIVERY_QUARTER"), 2);
    EXPECT_EQ(run.Int(newBuilding, "DELIVERY_YEAR"), 2015);
    EXPECT_EQ(run.Text(newBuilding, "#DELIVERY"), QStringLiteral("2/2015"));
    // "объект сдан" sets DELIVERED, and the display is capitalised.
    TekItemInt& delivered = run.Parse({{"Новостройка", "Новостройка"}, {"Срок сдачи", "объект сдан"}});
    EXPECT_TRUE(run.Bool(delivered, "DELIVERED"));
    EXPECT_EQ(run.Text(delivered, "#DELIVERY"), QStringLiteral("Объект сдан"));
    // Without the new-building flag the delivery cell is ignored: the year is 0 and the display is
    // empty.
    TekItemInt& old = run.Parse({{"Новостройка", ""}, {"Срок сдачи", "2/2015"}});
    EXPECT_EQ(run.Int(old, "DELIVERY_YEAR"), 0);
    EXPECT_EQ(run.Text(old, "#DELIVERY"), QString());
    // "да" is not accepted; the singular message quotes the refused value.
    TekItemInt& yes = run.Parse({{"Новостройка", "да"}});
    EXPECT_FALSE(run.Bool(yes, "NEW_BUILDING"));
    EXPECT_EQ(run.Errors(yes), QStringLiteral("Новостройка - не распознано значение: 'да'"));
}

TEST_F(ImportKindsTest, FlatBooksAndCounts) {
    ImportRun run(3);
    // One row covers the flat's books, counts and yes/no columns, and the assertions below trace
    // each of them.
    TekItemInt& item = run.Parse({{"Номер квартиры", "15"},
                                  {"Число комнат", "3 комнаты"},
                                  {"Тип квартиры", "распашонка"},
                                  {"Материал строения", "Кирпичный"},
                                  {"Телефон", "Есть"},
                                  {"Телефонных линий", "2"},
                                  {"Санузел", "Раздельный"},
                                  {"Количество балконов", "1"},
                                  {"Количество лоджий", "99999"},
                                  {"Мебель", "Кухня; Спальня"},
                                  {"Бытовая техника", "Холодильник"},
                                  {"Комнаты в коммуналке", "Комнаты в коммуналке"}});
    EXPECT_EQ(run.Text(item, "FLAT_NUM"), QStringLiteral("15"));
    // "3 комнаты" yields 3, with the trailing word ignored.
    EXPECT_EQ(run.Int(item, "ROOM_COUNT"), 3);
    EXPECT_EQ(run.Int(item, "FLAT_TYPE_ID"), 1401);
    // The book's spelling, "Распашонка", replaces the cell's lower-case text in the display.
    EXPECT_EQ(run.Text(item, "#FLAT_TYPE"), QStringLiteral("Распашонка"));
    // A value missing from the book leaves the id at 0 and adds a singular error.
    EXPECT_EQ(run.Int(item, "BUILDING_MATERIAL_ID"), 0);
    EXPECT_EQ(run.Int(item, "PHONE_ID"), 1501);
    EXPECT_EQ(run.Int(item, "PHONE_COUNT"), 2);
    EXPECT_EQ(run.Int(item, "TOILET_ID"), 1601);
    EXPECT_EQ(run.Int(item, "BALCONY_COUNT"), 1);
    EXPECT_EQ(run.Int(item, "LOGGIA_COUNT"), 0); // more than the column holds
    EXPECT_EQ(run.Text(item, "FURNITURE_IDS"), QStringLiteral("1701|1702"));
    EXPECT_EQ(run.Text(item, "#FURNITURE"), QStringLiteral("Кухня, Спальня"));
    EXPECT_EQ(run.Text(item, "HOUSEHOLD_TECHNIQUE_IDS"), QStringLiteral("1801"));
    EXPECT_TRUE(run.Bool(item, "IN_COMMUNAL"));
    // Errors are joined by "\r\n", one line for each column.
    EXPECT_EQ(run.Errors(item),
              QStringLiteral("Материал строения - значение 'Кирпичный' отсутствует в справочнике\r\n"
                             "Количество лоджий - не удалось выделить число из строки '99999'"));
    // Errors that still let the row import give kImportWarning.
    EXPECT_EQ(run.State(item), kImportWarning);
}

TEST_F(ImportKindsTest, HousePartsFlagsAndUtilities) {
    ImportRun run(5);
    // The house row mixes book values, a part, areas, flags and an over-long text.
    TekItemInt& part = run.Parse({{"Тип дома", "Частный дом"},
                                  {"Часть дома", "1/2 доли"},
                                  {"Площадь дома", "120/80/15"},
                                  {"Площадь участка (сот.)", "6"},
                                  {"Этажей в доме", "2"},
                                  {"Баня", "Есть"},
                                  {"Прочие постройки", QString(400, u'п')},
                                  {"Теплоснабжение", "Печь"},
                                  {"Телефон", "телефон"},
                                  {"Газопровод", "Газопровод"},
                                  {"Цена", "5000000"}});
    EXPECT_EQ(run.Int(part, "HOUSE_TYPE_ID"), 1364);
    // "1/2 доли" keeps only the fraction.
    EXPECT_EQ(run.Text(part, "HOUSE_PART"), QStringLiteral("1/2"));
    EXPECT_EQ(run.Float(part, "SQUARE_HOUSE"), 120);
    // For houses the third area goes to the kitchen and the second has no field checked here.
    EXPECT_EQ(run.Float(part, "SQUARE_KITCHEN"), 15);
    EXPECT_EQ(run.Text(part, "#SQUARES"), QStringLiteral("120/80/15"));
    EXPECT_EQ(run.Float(part, "SQUARE_GROUND"), 6);
    EXPECT_EQ(run.Int(part, "SQUARE_GROUND_UNIT_ID"), 1178);
    EXPECT_EQ(run.Int(part, "BUILDING_FLOOR"), 2);
    EXPECT_EQ(run.Int(part, "BATH_HOUSE_ID"), 1651);
    // The 400-character cell is cut to 300 without a remark, as the no-remark state at the end
    // shows.
    EXPECT_EQ(run.Text(part, "OTHER_BUILDING").size(), 300);
    EXPECT_EQ(run.Text(part, "HEAT_IDS"), QStringLiteral("1681"));
    EXPECT_TRUE(run.Bool(part, "PHONE"));
    EXPECT_EQ(run.Text(part, "#PHONE"), QStringLiteral("Телефон"));
    EXPECT_TRUE(run.Bool(part, "GAS"));
    // The rent period id is set even though the row has no rent cell.
    EXPECT_EQ(run.Int(part, "RENT_PERIOD_ID"), 1265);
    EXPECT_EQ(run.State(part), kImportNoRemark);

    TekItemInt& cottage = run.Parse({{"Тип дома", "Коттедж"}, {"Часть дома", "1/2"}});
    EXPECT_EQ(run.Int(cottage, "HOUSE_TYPE_ID"), 1365);
    // The same "1/2" is dropped for a Коттедж, so the part depends on the house type.
    EXPECT_EQ(run.Text(cottage, "HOUSE_PART"), QString());
}

TEST_F(ImportKindsTest, GarageSizesAndLand) {
    ImportRun garage(7);
    // The garage row gives its size as separate length and width columns.
    TekItemInt& box = garage.Parse({{"Тип гаража", "Капитальный"},
                                    {"Вид размещения", "Отдельно стоящий"},
                                    {"Длина", "6"},
                                    {"Ширина", "3,5"},
                                    {"Площадь", "21"},
                                    {"Арендная ставка", "3000"}});
    EXPECT_EQ(garage.Int(box, "GARAGE_TYPE_ID"), 1771);
    // Длина fills SIZE_Y and Ширина fills SIZE_X.
    EXPECT_EQ(garage.Float(box, "SIZE_Y"), 6);
    EXPECT_EQ(garage.Float(box, "SIZE_X"), 3.5);
    // The size display joins the cells with "x" as written, comma included, and leaves the third
    // part empty.
    EXPECT_EQ(garage.Text(box, "#SIZE"), QStringLiteral("6x3,5x"));
    EXPECT_EQ(garage.Float(box, "SQUARE"), 21);
    // For garages the rent period is 1175, the same id commerce uses.
    EXPECT_EQ(garage.Int(box, "RENT_PERIOD_ID"), 1175);
    TekItemInt& bare = garage.Parse({{"Тип предложения", "Аренда"}});
    // With no size cell at all the display is empty rather than "xx".
    EXPECT_EQ(garage.Text(bare, "#SIZE"), QString());

    ImportRun land(9);
    // The land row is parsed with its own run for class 9.
    TekItemInt& plot = land.Parse({{"Тип земли", "ИЖС"},
                                   {"Площадь участка (сот.)", "15"},
                                   {"Тип постройки", "Дом"},
                                   {"Количество уровней постройки", "2"},
                                   {"Площадь постройки (кв.м.)", "80.5"},
                                   {"Отопление", "Печь"},
                                   {"Удаленность участка от автотрассы (м)", "500 м"},
                                   {"Покрытие подъездной дороги", "Асфальт"}});
    EXPECT_EQ(land.Int(plot, "LAND_TYPE_ID"), 1941);
    EXPECT_EQ(land.Float(plot, "SQUARE_GROUND"), 15);
    EXPECT_EQ(land.Int(plot, "SQUARE_GROUND_UNIT_ID"), 1178);
    EXPECT_EQ(land.Int(plot, "LIVING_BUILDING_ID"), 1951);
    // The building's level count is stored in BUILDING_FLOOR.
    EXPECT_EQ(land.Int(plot, "BUILDING_FLOOR"), 2);
    EXPECT_EQ(land.Float(plot, "SQUARE_HOUSE"), 80.5);
    EXPECT_EQ(land.Text(plot, "#HEAT"), QStringLiteral("Печь"));
    // "500 м" yields 500, with the unit dropped.
    EXPECT_EQ(land.Int(plot, "REMOTE_HIGHWAY"), 500);
    EXPECT_EQ(land.Int(plot, "ROAD_COVERING_ID"), 1251);
    EXPECT_EQ(land.State(plot), kImportNoRemark);
}

// The dots of unit abbreviations are no decimal marks: only a "," or "." between two digits is.
TEST_F(ImportKindsTest, NumbersWithUnitAbbreviations) {
    struct Case {
        const char* cell;
        double value;
        bool refused;
    };
    // "1 234,50 р." drops its group spaces and reads as 1234.5. "1.234,5" has a mark between
    // digits on both sides and is refused: the value is 0 and an error is set.
    const Case cases[] = {
        {"25000 руб./мес.", 25000, false}, {"85,5 кв.м.", 85.5, false}, {"4.5 млн", 4.5, false},
        {"1 234,50 р.", 1234.5, false},    {"12.5", 12.5, false},       {"1.234,5", 0, true},
    };
    ImportRun garage(7);
    for (const Case& c : cases) {
        TekItemInt& item = garage.Parse({{"Площадь", QString::fromUtf8(c.cell)}});
        EXPECT_EQ(garage.Float(item, "SQUARE"), c.value) << c.cell;
        // Only the refused case may leave an error text.
        EXPECT_EQ(garage.Errors(item).isEmpty(), !c.refused) << c.cell;
    }
    // The refused case is parsed again so that its exact message can be checked.
    TekItemInt& bad = garage.Parse({{"Площадь", "1.234,5"}});
    EXPECT_EQ(garage.Errors(bad), QStringLiteral("Площадь - не удалось выделить число из строки '1.234,5'"));
}

} // namespace
