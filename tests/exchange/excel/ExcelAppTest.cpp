// The workbook as the exports drive it, written and read back by openpyxl.
#include "ExcelFixture.h"

#include "framework/filter/ViewFieldOptions.h"

namespace {

// Column letters form a bijective base 26 with no zero digit: 27 is AA, 52 is AZ (26 + 26), 53 is
// BA, and 702 is ZZ (26 × 26 + 26).
TEST(ExcelAppNames, CellNamesAndColours) {
    const struct {
        int row, column;
        const char* name;
    } cases[] = {{1, 1, "A1"}, {5, 26, "Z5"}, {2, 27, "AA2"}, {3, 52, "AZ3"}, {1, 53, "BA1"}, {7, 702, "ZZ7"}};
    for (const auto& c : cases)
        EXPECT_EQ(TExcelApp::CellName(c.row, c.column), QLatin1String(c.name)) << c.name;

    // Windows keeps red in the low byte.
    EXPECT_EQ(StoredColorToRgb(0x000000FF), 0xFF0000);
    // The low and high bytes are swapped: 0x336699 read as blue, green, red is 0x996633. The value
    // -1 passes through unchanged as "no colour".
    EXPECT_EQ(StoredColorToRgb(0x00336699), 0x996633);
    EXPECT_EQ(StoredColorToRgb(-1), -1);
    // The mask drops the alpha byte that QColor::rgb() returns. Index 7 gives an invalid colour.
    EXPECT_EQ(PaletteColor(35).rgb() & 0xFFFFFF, 0xCCFFCCu);
    EXPECT_EQ(PaletteColor(36).rgb() & 0xFFFFFF, 0xFFFF99u);
    EXPECT_FALSE(PaletteColor(7).isValid());
}

class ExcelAppTest : public ExcelFixture {};

TEST_F(ExcelAppTest, PastedTextsAndRangeFormatsReadBackAsAssigned) {
    // The name becomes the workbook file's prefix, as checked at 271.
    TExcelApp excel(nullptr, QStringLiteral("Проба"));
    excel.Connect();
    excel.SetSheetsInNewWorkbook(1);
    excel.AddWorkbook();
    excel.SelectSheet(0).SetName(QStringLiteral("Итоги"));
    // The text format on every cell is why "=1+2" reads back as a string of type "s" and not as a
    // formula.
    excel.Cells().SetNumberFormat(QStringLiteral("@"));
    // One page wide and up to 1000 tall; the call reports success.
    ASSERT_TRUE(excel.SetupPage(xlLandscape, 1000));

    // Rows split at CRLF only; a formula-looking text stays text; a long text is cut.
    const QString longText(40000, u'ж');
    // The rows are "=1+2|x", then "y\rz|q\nr", then "||" plus the long text, so C3 holds the long
    // text and the used range is 3 x 3. A lone CR or LF stays inside its cell. The 40000
    // characters are cut to 32767, the xlsx cell limit.
    excel.Paste(excel.Cell(1, 1), QStringLiteral("=1+2\tx\r\ny\rz\tq\nr\r\n\t\t") + longText);
    EXPECT_EQ(excel.UsedRange().RowsCount(), 3);
    EXPECT_EQ(excel.UsedRange().ColumnsCount(), 3);

    // A column filled, then row 1 unfilled; the font colour -1 is black; palette fills.
    excel.Range(1, 1, 4, 1).SetFill(0x0000FF);
    excel.Range(1, 1, 1, 3).SetInteriorColorIndex(xlNone);
    excel.Cell(2, 2).SetFontColor(-1);
    excel.Cell(2, 3).SetInteriorColorIndex(35);
    excel.Cell(3, 3).SetInteriorColorIndex(36);
    // Properties resolve one by one: the later alignment wins, the bold stays.
    excel.Range(2, 2, 2, 2).SetFontBold(true);
    // B2 gets right alignment first, then centre from the reversed-corner range that also covers
    // B2:C2; the centre must win. Bold applies to B2 only, never C2.
    excel.Range(2, 2, 2, 3).SetHorizontalAlignment(xlRight);
    excel.Range(2, 3, 2, 2).SetHorizontalAlignment(xlCenter); // corners in any order
    // The outer edges only.
    excel.Range(5, 2, 6, 3).BorderAround(xlContinuous, xlThin, xlAutomatic, xlAutomatic);
    // A merge keeps its first cell's text; a one-cell merge is none.
    excel.Paste(excel.Cell(8, 1), QStringLiteral("Заголовок\tлишнее"));
    // The merge keeps "Заголовок" in A8 and leaves B8 with no value. The one-cell merge on A9 must
    // not appear in the sheet's merge list.
    excel.Range(8, 1, 8, 3).SetMergeCells(true);
    excel.Cell(9, 1).SetMergeCells(true);
    // A range without a column takes nothing.
    excel.Range(1, 1, 9, 0).SetBordersLineStyle(xlContinuous);
    excel.Cell(1, 2).SetColumnWidth(17);
    excel.Cell(8, 1).SetRowHeight(25.5);
    // Show writes the workbook into the fixture's folder and passes it to the recording opener.
    excel.Show();

    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().startsWith(folder + QStringLiteral("/Проба "))) << opened.first().toStdString();
    EXPECT_TRUE(opened.first().endsWith(QStringLiteral(".xlsx")));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();

    const QJsonObject sheet = openedSheet();
    EXPECT_EQ(sheet["name"].toString(), QStringLiteral("Итоги"));
    EXPECT_EQ(valueOf(sheet, "A1"), QStringLiteral("=1+2"));
    EXPECT_EQ(cellOf(sheet, "A1")["type"].toString(), QStringLiteral("s"));
    EXPECT_EQ(valueOf(sheet, "B1"), QStringLiteral("x"));
    EXPECT_EQ(valueOf(sheet, "A2"), QStringLiteral("y\rz"));
    EXPECT_EQ(valueOf(sheet, "B2"), QStringLiteral("q\nr"));
    EXPECT_EQ(valueOf(sheet, "C3").size(), 32767);

    EXPECT_TRUE(cellOf(sheet, "A1")["fill"].isNull());
    EXPECT_EQ(cellOf(sheet, "A2")["fill"].toString(), QStringLiteral("FF0000"));
    EXPECT_EQ(cellOf(sheet, "A4")["fill"].toString(), QStringLiteral("FF0000"));
    EXPECT_EQ(cellOf(sheet, "B2")["font"].toObject()["color"].toString(), QStringLiteral("000000"));
    EXPECT_EQ(cellOf(sheet, "C2")["fill"].toString(), QStringLiteral("CCFFCC"));
    EXPECT_EQ(cellOf(sheet, "C3")["fill"].toString(), QStringLiteral("FFFF99"));
    EXPECT_TRUE(cellOf(sheet, "B2")["font"].toObject()["bold"].toBool());
    EXPECT_EQ(cellOf(sheet, "B2")["halign"].toString(), QStringLiteral("center"));
    EXPECT_FALSE(cellOf(sheet, "C2")["font"].toObject()["bold"].toBool());

    EXPECT_EQ(bordersOf(sheet, "B5"), QStringLiteral("thin - thin -"));
    EXPECT_EQ(bordersOf(sheet, "C5"), QStringLiteral("- thin thin -"));
    EXPECT_EQ(bordersOf(sheet, "B6"), QStringLiteral("thin - - thin"));
    EXPECT_EQ(bordersOf(sheet, "C6"), QStringLiteral("- thin - thin"));
    EXPECT_EQ(bordersOf(sheet, "A1"), QStringLiteral("- - - -"));

    EXPECT_EQ(sheet["merges"].toArray(), QJsonArray{QStringLiteral("A8:C8")});
    EXPECT_EQ(valueOf(sheet, "A8"), QStringLiteral("Заголовок"));
    EXPECT_TRUE(cellOf(sheet, "B8")["value"].isNull());

    EXPECT_EQ(sheet["widths"].toObject()["B"].toDouble(), 17);
    EXPECT_EQ(sheet["heights"].toObject()["8"].toDouble(), 25.5);

    const QJsonObject page = sheet["page"].toObject();
    EXPECT_EQ(page["orientation"].toString(), QStringLiteral("landscape"));
    EXPECT_TRUE(page["fitToPage"].toBool());
    EXPECT_EQ(page["fitToWidth"].toInt(), 1);
    EXPECT_EQ(page["fitToHeight"].toInt(), 1000);
    EXPECT_EQ(page["margins"].toObject()["left"].toDouble(), 28);
    EXPECT_EQ(page["margins"].toObject()["bottom"].toDouble(), 28);
    EXPECT_LT(page["margins"].toObject()["header"].toDouble(), 1);
}

// Forbidden characters (: [ ] / * ? \) become "_". A name equal to an earlier one, ignoring case,
// gets " (2)". Names are cut to 31 characters: the first long name loses its end, and the second
// is cut to 27 characters so the suffix fits. Sheet index 2 keeps its default name "Лист3".
TEST_F(ExcelAppTest, SheetNamesAreMadeValidAndUnique) {
    TExcelApp excel(nullptr);
    excel.Connect();
    excel.SetSheetsInNewWorkbook(5);
    excel.AddWorkbook();
    excel.SelectSheet(0).SetName(QStringLiteral("Квартиры: [центр]/*?\\"));
    excel.SelectSheet(1).SetName(QStringLiteral("КВАРТИРЫ: [ЦЕНТР]/*?\\"));
    excel.SelectSheet(3).SetName(QStringLiteral("Очень длинное название листа для проверки"));
    excel.SelectSheet(4).SetName(QStringLiteral("очень длинное название листа для проверки"));
    excel.Show();
    ASSERT_EQ(opened.size(), 1);
    // With no name given, the file name starts with "Книга ".
    EXPECT_TRUE(QFileInfo(opened.first()).fileName().startsWith(QStringLiteral("Книга ")));
    const QJsonObject book = dvtest::readXlsx(opened.first());
    QStringList names;
    for (const QJsonValue& s : book["sheets"].toArray())
        names << s["name"].toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Квартиры_ _центр_____"), QStringLiteral("КВАРТИРЫ_ _ЦЕНТР_____ (2)"),
                                  QStringLiteral("Лист3"), QStringLiteral("Очень длинное название листа дл"),
                                  QStringLiteral("очень длинное название лист (2)")}));
}

TEST_F(ExcelAppTest, AFileThatNothingOpensIsNamedInABox) {
    // The opener reports failure, so Show must leave the file in place and name its native path in
    // an information box.
    openerAnswer = false;
    TExcelApp excel(nullptr, QStringLiteral("Список"));
    excel.Connect();
    excel.AddWorkbook();
    excel.Show();
    ASSERT_EQ(opened.size(), 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("Информация: "))) << boxes.first().toStdString();
    EXPECT_TRUE(boxes.first().contains(QDir::toNativeSeparators(opened.first())));
    EXPECT_TRUE(QFile::exists(opened.first()));
    EXPECT_TRUE(errorLog().contains(QStringLiteral("No program of the desktop opened"))) << errorLog().toStdString();
}

} // namespace
