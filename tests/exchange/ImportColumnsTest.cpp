/*
 * Tests the import column sets of each data class, reading and writing the CSV template, and
 * turning rows into import items. CreateImportColumns builds an ordered column list whose Index
 * values stay -1 until MatchHeader sees a header row. MatchHeader sets each matched column's field
 * number and fills the recognised, unrecognised and missing caption lists. The matched columns
 * then feed CreateImportEstate and CreateImportContact, and BuildImportItems reads the reader's
 * remaining rows into object and client items.
 */
#include "ImportFixture.h"

#include "platform/Win1251.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace importtest;

// Read when used: a copy made at start-up could precede the caption itself.
#define kMls TProgramSettings::MultiListingCaption

// TCSVRow fields are numbered from 1, so list entry i goes to field i + 1. The Index values
// checked below use that numbering.
TCSVRow RowOf(const QStringList& fields) {
    TCSVRow row;
    for (int i = 0; i < fields.size(); ++i)
        row.Set(i + 1, fields.at(i));
    return row;
}

class ImportColumnsTest : public ImportTest {};

// Classes 1, 3, 5, 7 and 9 differ in column count. Each starts with the external id, has the
// required offer type third and ends with the "Разместить в Radizuzod e ZE" column.
TEST_F(ImportColumnsTest, EachKindListsItsColumnsInTheFileOrder) {
    const std::pair<DataClass, int> counts[] = {{1, 37}, {3, 38}, {5, 39}, {7, 32}, {9, 35}};
    for (const auto& [dataClass, count] : counts) {
        const auto columns = CreateImportColumns(dataClass, false, kMls);
        ASSERT_EQ(columns->Count(), count) << int(dataClass);
        EXPECT_EQ(columns->GetColumn(0)->Name, QStringLiteral("Внешний идентификатор"));
        EXPECT_EQ(columns->GetColumn(2)->Name, QStringLiteral("Тип предложения"));
        EXPECT_TRUE(columns->GetColumn(2)->Required);
        EXPECT_EQ(columns->GetColumn(count - 1)->Name, QStringLiteral("Разместить в Radizuzod e ZE"));
        EXPECT_EQ(columns->GetColumn(count - 1)->Description,
                  QStringLiteral("Может содержать значение - Разместить в Radizuzod e ZE"));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(columns->GetColumn(i)->Index, -1);
    }
    // Any other class, here 2, throws EInvalidArgument.
    EXPECT_THROW(CreateImportColumns(2, false, kMls), EInvalidArgument);

    // The header of the flats template, the format other systems write.
    EXPECT_EQ(CreateImportColumns(3, false, kMls)->GetHeaderLine(QStringLiteral(";")),
              QStringLiteral("Внешний идентификатор;Дата создания;Тип предложения;Регион;Район региона;Город;"
                             "Населенный пункт;Район города;Улица;Номер дома;Номер квартиры;Число комнат;"
                             "Новостройка;Срок сдачи;Комнаты в коммуналке;Тип квартиры;Планировка;"
                             "Материал строения;Этаж;Площадь;Цена;Арендная ставка;"
                             "Комиссия агента покупателя (рублей);Комиссия агента покупателя (%);Телефон;"
                             "Телефонных линий;Санузел;Количество санузлов;Количество балконов;"
                             "Количество лоджий;Состояние;Мебель;Бытовая техника;Клиент;Имя клиента;"
                             "Телефоны клиента;Комментарий;Разместить в Radizuzod e ZE"));
    // A name two kinds share is a column of its own in each.
    const auto commerce = CreateImportColumns(1, false, kMls);
    const auto house = CreateImportColumns(5, false, kMls);
    // The same Heat role points to a different reference kind in each class, and the house set
    // names its Squares column "Площадь дома". The commerce set has no Price column, so Column
    // returns nullptr.
    EXPECT_EQ(commerce->Column(TImportRole::Heat)->ReferenceKind, 6);
    EXPECT_EQ(house->Column(TImportRole::Heat)->ReferenceKind, 68);
    EXPECT_EQ(house->Column(TImportRole::Squares)->Name, QStringLiteral("Площадь дома"));
    EXPECT_EQ(commerce->Column(TImportRole::Price), nullptr);
}

// Captions match without regard to case but are not trimmed, so " Город" is unrecognised. The
// empty field lands in neither list. Recognised captions keep the header's own spelling. When a
// name repeats, the later field wins: "Улица" at 6 over "улица" at 2. The last field fills the Mls
// role at 8.
TEST_F(ImportColumnsTest, MatchHeaderRecognisesNamesWhateverTheirCase) {
    const auto columns = CreateImportColumns(3, false, kMls);
    columns->MatchHeader(RowOf({"ГОРОД", "улица", " Город", "", "Тип предложения", "Улица",
                                "Разместить в Другое", "разместить в radizuzod e ze"}));
    EXPECT_EQ(columns->RecognizedColumns,
              QStringLiteral("ГОРОД, улица, Тип предложения, Улица, разместить в radizuzod e ze"));
    EXPECT_EQ(columns->UnrecognizedColumns, QStringLiteral(" Город, Разместить в Другое"));
    EXPECT_EQ(columns->MissingColumns, QString());
    EXPECT_EQ(columns->FindColumn(QStringLiteral("город"))->Index, 1);
    EXPECT_EQ(columns->FindColumn(QStringLiteral("Улица"))->Index, 6); // the later one
    EXPECT_EQ(columns->Column(TImportRole::Mls)->Index, 8);
    EXPECT_EQ(columns->Column(TImportRole::Region)->Index, -1);
    EXPECT_EQ(columns->IndexOfName(QStringLiteral("нет такой")), -1);

    // A second header forgets the first.
    columns->MatchHeader(RowOf({"Регион"}));
    EXPECT_EQ(columns->FindColumn(QStringLiteral("Город"))->Index, -1);
    EXPECT_EQ(columns->MissingColumns, QStringLiteral("Тип предложения"));

    // Replacing by external ids needs their column.
    const auto byIds = CreateImportColumns(3, true, kMls);
    byIds->MatchHeader(RowOf({"Тип предложения", "Улица"}));
    EXPECT_EQ(byIds->MissingColumns, QStringLiteral("Внешний идентификатор"));
    byIds->MatchHeader(RowOf({"Улица"}));
    EXPECT_EQ(byIds->MissingColumns, QStringLiteral("Внешний идентификатор, Тип предложения"));
}

TEST_F(ImportColumnsTest, DescriptionsListTheBooksOfTheDefaultCity) {
    // The added child entry shows in the description four spaces in, after its parent's entries.
    add(0, 5, 1103, "Евроремонт", "", "", 1102); // a child entry, indented
    const auto columns = CreateImportColumns(3, false, kMls);
    const QString line = columns->GetDescriptionLine(QStringLiteral(";"));
    // Each column's description is quoted and separated by ";". A book's entries follow
    // "Справочник: ", joined by "; ".
    EXPECT_TRUE(line.contains(QStringLiteral(";\"Справочник: Хорошее; Требует ремонта;    Евроремонт\";")));
    EXPECT_TRUE(line.contains(QStringLiteral(";\"Справочник: Центральный; Арбат\";")));

    // An empty book: the placeholder goes, nothing takes its place.
    UserSettings().CityId = 101;
    // For city 101 the book's list is empty, so only "Справочник: " stays. The date column's
    // description is a single space, as the second field shows.
    const QString other = columns->GetDescriptionLine(QStringLiteral(";"));
    EXPECT_TRUE(other.contains(QStringLiteral(";\"Справочник: \";"))) << other.toStdString();
    EXPECT_TRUE(other.startsWith(
        QStringLiteral("\"Идентификатор объекта в вашей системе (не более 50 символов)\";\" \";")));
}

// A saved template holds three CR LF lines in Windows-1251: the class caption, the header and the
// quoted descriptions. After a data row is appended, the reader sees the caption row, then the
// header. All 38 captions are recognised, and the one data row becomes one object with
// IMPORTING_ID "a".
TEST_F(ImportColumnsTest, TheTemplateReadsBackAsItsOwnKind) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Шаблон Квартиры.csv"));
    const auto columns = CreateImportColumns(3, false, kMls);
    SaveImportTemplate(path, *columns);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith(Win1251::encode(QStringLiteral("Квартиры\r\nВнешний идентификатор;"))));
    EXPECT_TRUE(bytes.endsWith("\"\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 3);
    EXPECT_TRUE(bytes.contains(Win1251::encode(QStringLiteral(
        "\"Может содержать квартал/год или 'Объект сдан'. Заполняется только для новостроек\""))));

    file.close();
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(Win1251::encode(QStringLiteral("a;01.02.2023;Продажа\r\n")));
    file.close();

    TCSVReader reader(path);
    reader.Open();
    ASSERT_TRUE(reader.ReadRow());
    EXPECT_EQ(reader.Row().At(1), DataClassSectionCaption(3));
    ASSERT_TRUE(reader.ReadRow());
    const auto readBack = CreateImportColumns(3, false, kMls);
    readBack->MatchHeader(reader.Row());
    EXPECT_EQ(readBack->RecognizedColumns.split(QStringLiteral(", ")).size(), 38);
    EXPECT_EQ(readBack->UnrecognizedColumns, QString());
    EXPECT_EQ(readBack->MissingColumns, QString());

    TImportRunParams params;
    params.dataClass = 3;
    auto objects = CreateImportEstate(*readBack, params);
    auto clients = CreateImportContact(*readBack, params);
    BuildImportItems(reader, *objects, *clients);
    ASSERT_EQ(objects->Items().Count(), 1);
    EXPECT_EQ(objects->ValueOf(*objects->Items().GetItem(0), QStringLiteral("IMPORTING_ID"))->GetAsString(),
              QStringLiteral("a"));
}

// IsDescriptionRow judges a row's content alone: " " in the date field matches its blank
// description. BuildImportItems applies it only to the first row after the header, so "a" is
// skipped while the same-shaped "b" is imported. The all-empty ";;;" and blank lines give no
// items, and "c" still gets a client of its own.
TEST_F(ImportColumnsTest, OnlyTheFirstRowAfterTheHeaderCanBeTheDescriptionLine) {
    const auto columns = CreateImportColumns(3, false, kMls);
    TCSVReader reader(QStringLiteral("x.csv"));
    // The second field of the first two rows is the blank description of "Дата создания".
    reader.SetText(QStringLiteral("Внешний идентификатор;Дата создания;Тип предложения;Имя клиента\r\n"
                                  "a; ;Продажа;Иванов\r\n"
                                  ";;;\r\n"
                                  "\r\n"
                                  "b; ;Аренда;Петров\r\n"
                                  "c;;;\r\n"));
    ASSERT_TRUE(reader.ReadRow());
    columns->MatchHeader(reader.Row());
    TImportRunParams params;
    params.dataClass = 3;
    auto objects = CreateImportEstate(*columns, params);
    auto clients = CreateImportContact(*columns, params);
    EXPECT_TRUE(objects->IsDescriptionRow(RowOf({"a", " ", "Продажа"})));
    EXPECT_FALSE(objects->IsDescriptionRow(RowOf({" ", "x"})));
    BuildImportItems(reader, *objects, *clients);
    // Rows without a value describe nothing.
    ASSERT_EQ(objects->Items().Count(), 2);
    ASSERT_EQ(clients->Items().Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TekItemInt& item = *objects->Items().GetItem(i);
        EXPECT_EQ(objects->ValueOf(item, QStringLiteral("IMPORTING_ID"))->GetAsString(), i == 0 ? "b" : "c");
        EXPECT_EQ(objects->GetClientIndex(item), i);
    }
    EXPECT_EQ(clients->ValueOf(*clients->Items().GetItem(0), QStringLiteral("NAME_AS"))->GetAsString(),
              QStringLiteral("Петров"));
}

// A path in a folder that does not exist makes SaveImportTemplate throw EFCreateError.
TEST_F(ImportColumnsTest, ATemplateThatCannotBeWrittenIsAnError) {
    QTemporaryDir dir;
    const auto columns = CreateImportColumns(9, false, kMls);
    EXPECT_THROW(SaveImportTemplate(dir.filePath(QStringLiteral("нет/такой/папки.csv")), *columns),
                 EFCreateError);
}

} // namespace
