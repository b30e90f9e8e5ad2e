// The export of a building scheme read back by openpyxl.
#include "ExcelFixture.h"

#include "core/base/TextUtils.h"
#include "core/data/References.h"
#include "exchange/schemes/BuildingScheme.h"
#include "exchange/schemes/BuildingSchemeExport.h"
#include "firebird/Database.h"
#include "firebird/Transaction.h"

#include <QJsonArray>

namespace {

// Builds one flat's values where only the number, floor, sale flag, status and document number
// vary. Every other field is fixed, so the test can compute the expected texts once: areas
// 54.25/30.5/9 and a price of 5400000 in currency 1172.
TBuildingFlatValues Flat(int number, int floor, bool onSale, int status, const QString& doc = {}) {
    TBuildingFlatValues v;
    // The offset keeps each flat's ID distinct and derived from its number, e.g. flat 5 gets 1005.
    v.ID = 1000 + number;
    v.FLAT_NUM = number;
    v.FLAT_NUM_DOC = doc;
    v.OBJECT_FLOOR = floor;
    v.BUILDING_FLOOR = 2;
    v.ROOM_COUNT = 2;
    v.SQUARE_HOUSE = 54.25;
    v.SQUARE_LIVING = 30.5;
    v.SQUARE_KITCHEN = 9;
    v.PRICE_FULL = 5400000;
    // This must equal the ID given to the reference item in SetUp, or the price at E6 would not
    // end in the item's name "руб.".
    v.PRICE_CURRENCY_ID = 1172;
    v.STATUS_ID = status;
    v.ACTIVE_SALE = onSale;
    v.WINDOWS_DISPOSITION = QStringLiteral("ЮВ");
    return v;
}

class BuildingSchemeExportTest : public ExcelFixture {
protected:
    // Registers this fixture's reference list as the global instance, so the export can look up
    // the currency name without a database.
    void SetUp() override {
        ExcelFixture::SetUp();
        // The currency book alone, in memory.
        TReferenceItem* rouble = refs.AddReference(0, 31, 0)->Add();
        rouble->ID = 1172;
        rouble->NAME = QStringLiteral("руб.");
        TReferenceList::setInstance(&refs);
    }
    void TearDown() override {
        // Cleared before the base teardown so no later test sees a pointer to this fixture's list,
        // which is destroyed with the fixture.
        TReferenceList::setInstance(nullptr);
        ExcelFixture::TearDown();
    }

    // C++ builds members in declaration order: tr needs db and refs needs tr. Reordering these
    // three fields would hand each constructor an unbuilt object.
    fb::Database db;
    fb::Transaction tr{db};
    TReferenceList refs{tr};
};

// Four sections of two floors of 3 flats; floor 2 of section 1 has 4, and section 4 is cut to
// no floors. Section 1 holds a sold flat 1, a booked 2 and a deposit 3 on floor 1, and flat 5
// on sale with its number by the documents on floor 2.
TEST_F(BuildingSchemeExportTest, SheetPerSectionWithFramedFlatBlocksFilledByState) {
    // The address parts are expected back joined in B1 of every sheet as "Приреченск, Ленина,
    // 10а".
    TBuildingScheme scheme(MakeBuildingAddress(54, 0, 5401, 0, QStringLiteral("Приреченск"), 540131,
                                               QStringLiteral("Ленина"), 10, QStringLiteral("а")));
    // Flat 1 is off sale with status 0, which the sheet shows as "Продана" at C8. Flats 2 and 3
    // are on sale but booked or under deposit, shown at E8 and G8. Flat 5 is on sale with a
    // document number, shown as "5А (5)".
    scheme.AddFlat(Flat(1, 1, false, 0));
    scheme.AddFlat(Flat(2, 1, true, kFlatStatusBooked));
    scheme.AddFlat(Flat(3, 1, true, kFlatStatusDeposit));
    scheme.AddFlat(Flat(5, 2, true, 0, QStringLiteral("5А")));
    TBuildingSchemeParams params;
    params.Kind = 1;
    params.SectionCount = 4;
    // Every section gets 2 floors of 3 flats before the one floor is widened and the last section
    // is cut.
    params.Sections.fill({2, 3});
    scheme.BuildStandard(params);
    // By the test's own description this is floor 2 of section 1, which gives that section a
    // widest floor of 4 positions, i.e. columns B to I.
    scheme.FindSection(1)->Floor(1)->SetFlatsOnFloor(4);
    // The sizes are read back and re-applied with one section fewer. Section 4 still exists but
    // has no floors, so the export must still give it a sheet with titles only.
    TBuildingSchemeParams sizes = scheme.GetSizes();
    sizes.SectionCount = 3;
    scheme.ApplySizes(sizes);
    ASSERT_EQ(scheme.FindSection(4)->FloorCount, 0);

    TBuildingSchemeExport exporter(nullptr);
    EXPECT_TRUE(exporter.Export(scheme));
    // Joining the recorded boxes into the failure message shows any unexpected error text.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    ASSERT_EQ(opened.size(), 1);
    QString error;
    const QJsonArray sheets = dvtest::readXlsx(opened.first(), &error)["sheets"].toArray();
    ASSERT_EQ(sheets.size(), 4) << error.toStdString();
    // Every sheet, including the empty one, is named by its section number, fitted to one portrait
    // page and titled with the address and section.
    for (int i = 0; i < 4; ++i) {
        const QJsonObject sheet = sheets[i].toObject();
        EXPECT_EQ(sheet["name"].toString(), QString::number(i + 1));
        const QJsonObject page = sheet["page"].toObject();
        EXPECT_EQ(page["orientation"].toString(), QStringLiteral("portrait")) << i;
        EXPECT_TRUE(page["fitToPage"].toBool()) << i;
        EXPECT_EQ(page["fitToWidth"].toInt(), 1) << i;
        EXPECT_EQ(page["fitToHeight"].toInt(), 1) << i;
        EXPECT_EQ(valueOf(sheet, "B1"), QStringLiteral("Приреченск, Ленина, 10а")) << i;
        EXPECT_EQ(valueOf(sheet, "B2"), QStringLiteral("Секция № %1").arg(i + 1)) << i;
    }

    const QJsonObject s1 = sheets[0].toObject();
    // The expected texts are built with the same formatter the export uses, so they match whatever
    // decimal separator it produces.
    const QString areas =
        FloatToTextTrimmed(54.25, 2) + u'/' + FloatToTextTrimmed(30.5, 2) + u'/' + FloatToTextTrimmed(9, 2);
    // A non-breaking space U+00A0 joins the price and the currency name.
    const QString price = FloatToTextTrimmed(5400000, 2) + QChar(0x00A0) + QStringLiteral("руб.");
    const struct {
        const char* cell;
        QString value;
    } texts[] = {
        {"A3", "2"},         {"A4", "этаж"}, {"B3", "4"},       {"D3", "5А (5)"},
        {"D4", "2к"},        {"E4", " "},    {"E5", areas},     {"D6", "ЮВ"},
        {"E6", price},       {"F3", "6"},    {"H3", "7"},       {"A7", "1"},
        {"B7", "1"},         {"B8", "2к"},   {"C8", "Продана"}, {"E8", "Забронирована"},
        {"G8", "В задатке"}, {"F4", ""},     {"H7", ""},
    };
    // Floor 2 comes first in rows 3 to 6 and floor 1 in rows 7 to 10. Each flat is a 2-column by
    // 4-row block: the number, then rooms and state, then areas, then windows and price. Position
    // 3 of floor 2 has no flat values, so only its number 6 shows and F4 stays empty. Floor 1 has
    // no fourth position, so H7 is empty.
    for (const auto& t : texts)
        EXPECT_EQ(valueOf(s1, t.cell), t.value) << t.cell;
    // The text format keeps flat numbers such as "1" as text.
    EXPECT_EQ(cellOf(s1, "B7")["numfmt"].toString(), QStringLiteral("@"));
    EXPECT_EQ(cellOf(s1, "B1")["font"].toObject()["size"].toDouble(), 8);

    // Columns A to I: the floor label, then a narrow and a wide column per position.
    const QJsonObject widths = s1["widths"].toObject();
    EXPECT_EQ(widths.keys(), (QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I"}));
    EXPECT_EQ(widths["A"].toDouble(), 4);
    EXPECT_EQ(widths["H"].toDouble(), 7);
    EXPECT_EQ(widths["I"].toDouble(), 12);
    EXPECT_EQ(cellOf(s1, "A5")["halign"].toString(), QStringLiteral("center"));
    EXPECT_EQ(cellOf(s1, "B5")["halign"].toString(), QStringLiteral("left"));
    EXPECT_EQ(cellOf(s1, "C5")["halign"].toString(), QStringLiteral("right"));

    // Fills by state over the whole 4 x 2 block, none for a flat on sale or a free position.
    const struct {
        const char* cell;
        QJsonValue fill;
        QJsonValue color;
    } fills[] = {
        {"B7", "C0C0C0", "808080"},         {"C10", "C0C0C0", "808080"},
        {"D9", "FFFF99", QJsonValue()},     {"G10", "CCFFCC", QJsonValue()},
        {"D3", QJsonValue(), QJsonValue()}, {"F3", QJsonValue(), QJsonValue()},
    };
    for (const auto& f : fills) {
        EXPECT_EQ(cellOf(s1, f.cell)["fill"], f.fill) << f.cell;
        const QJsonValue color = cellOf(s1, f.cell)["font"].toObject()["color"];
        // Where no colour is expected, the test checks only that the text is not the sold grey,
        // because a default font colour may read back as null or as some other value.
        if (f.color.isString())
            EXPECT_EQ(color, f.color) << f.cell;
        else
            EXPECT_NE(color, QJsonValue(QStringLiteral("808080"))) << f.cell;
    }
    // The floor label and the rooms line are 12 point bold. The areas line is bold, but the price
    // line is not.
    EXPECT_EQ(cellOf(s1, "A3")["font"].toObject()["size"].toDouble(), 12);
    EXPECT_TRUE(cellOf(s1, "A3")["font"].toObject()["bold"].toBool());
    EXPECT_EQ(cellOf(s1, "D4")["font"].toObject()["size"].toDouble(), 12);
    EXPECT_TRUE(cellOf(s1, "D4")["font"].toObject()["bold"].toBool());
    EXPECT_TRUE(cellOf(s1, "E5")["font"].toObject()["bold"].toBool());
    EXPECT_FALSE(cellOf(s1, "E6")["font"].toObject()["bold"].toBool());

    // Each label and flat block framed on its outer edges; the 3-flat floor's fourth pair not.
    const struct {
        const char* cell;
        const char* borders; // left right top bottom
    } frames[] = {
        // The label's right edge is the left edge of the flat block beside it.
        {"A3", "thin thin thin -"}, {"A6", "thin thin - thin"}, {"B7", "thin - thin -"},
        {"C7", "- thin thin -"},    {"C8", "- thin - -"},       {"B10", "thin - - thin"},
        {"F3", "thin - thin -"},    {"G6", "- thin - thin"},    {"H3", "thin - thin -"},
        {"I6", "- thin - thin"},    {"H7", "- - - -"},          {"I10", "- - - -"},
        {"B1", "- - - -"},
    };
    // The label spans rows 3 to 6, so only its top cell has a top edge and only its bottom cell a
    // bottom edge. Inside the block, C8 has just its right edge.
    for (const auto& f : frames)
        EXPECT_EQ(bordersOf(s1, f.cell), QLatin1String(f.borders)) << f.cell;

    // The section without floors: its two title rows only.
    const QJsonObject s4 = sheets[3].toObject();
    QStringList filled;
    const QJsonObject cells = s4["cells"].toObject();
    // Only cells with a non-empty value are counted, because formatted but empty cells may still
    // appear in the read-back map.
    for (auto it = cells.begin(); it != cells.end(); ++it)
        if (!it.value().toObject()["value"].toString().isEmpty())
            filled << it.key();
    EXPECT_EQ(filled, (QStringList{"B1", "B2"}));
}

TEST_F(BuildingSchemeExportTest, FailuresAreShownAndLeaveNoWorkbook) {
    TBuildingScheme scheme(TBuildingAddress{});
    TBuildingSchemeParams params;
    params.SectionCount = 1;
    params.Sections[0] = {1, 1};
    scheme.BuildStandard(params);
    // The fixture's fault hook throws when the export reaches the operation named by failAt. A
    // failed Paste yields the "work" error box, and a failed Connect the "initialisation" box, in
    // that order.
    failAt = QStringLiteral("Paste");
    TBuildingSchemeExport exporter(nullptr);
    EXPECT_FALSE(exporter.Export(scheme));
    failAt = QStringLiteral("Connect");
    EXPECT_FALSE(exporter.Export(scheme));
    EXPECT_EQ(boxes, (QStringList{"Ошибка: Ошибка при работе с MS Excel.",
                                  "Ошибка: Ошибка инициализации MS Excel."}));
    // Neither failure may leave a workbook in the folder or pass one to the opener.
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(opened.isEmpty());

    // A scheme that cannot be laid out on sheets says why.
    failAt.clear();
    boxes.clear();
    // No standard layout is built for this scheme, so it has no floors at all.
    TBuildingScheme empty(TBuildingAddress{});
    EXPECT_FALSE(exporter.Export(empty));
    // 262144 floors is one more than the message allows. Two title rows plus 4 rows per floor give
    // 2 + 4 × 262143 = 1048574 rows, within the xlsx limit of 1048576. One more floor would need
    // 1048578 rows.
    params.Sections[0] = {262144, 1};
    scheme.BuildStandard(params);
    EXPECT_FALSE(exporter.Export(scheme));
    const QString fix = QStringLiteral("\r\nИзмените параметры здания и повторите операцию.");
    EXPECT_EQ(boxes, (QStringList{"Ошибка: В схеме здания нет ни одного этажа." + fix,
                                  "Ошибка: В секции 1 262144 этажей: на листе Excel помещается не более 262143." + fix}));
    EXPECT_TRUE(files().isEmpty());
    // The log names the exception type, which tells layout errors apart from the injected runtime
    // errors.
    EXPECT_TRUE(errorLog().contains(QStringLiteral("EExcelContentError"))) << errorLog().toStdString();
}

} // namespace
