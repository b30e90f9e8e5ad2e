/*
 * Tests how TReferenceList loads every book from a fixture and serves lookups. It picks a book by
 * city, then by region, then falls back to the general key. It also checks address-book order and
 * attributes, value lookups by id, keys and index, and fills that add pseudo-entries. SetUp
 * commits the fixture, then each test builds its own list over the member transaction tr and calls
 * LoadAll before checking. TreeTarget records Fill's calls as a two-level tree so nesting can be
 * seen. log() returns the error log that a failing loader writes.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/data/CurrentUser.h"
#include "core/data/References.h"
#include "platform/Exceptions.h"

#include "firebird/ScriptRunner.h"
#include "firebird/Transaction.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Two regions (10 with cities 101 and 102, 20 with city 201) and books that exist for the
// general key, for a region and for a city.
const char* const kBooksFixture = R"SQL(
INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID, SUB_TYPE_ID) VALUES (10, 2, 'Северная', 'обл.', 0, 0);
INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID, SUB_TYPE_ID) VALUES (20, 2, 'Южная', 'обл.', 0, 0);
INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID, SUB_TYPE_ID) VALUES (101, 4, 'Жуков', 'г.', 10, 1);
INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID, SUB_TYPE_ID) VALUES (102, 5, 'Ёлкино', 'г.', 10, 0);
INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID, SUB_TYPE_ID) VALUES (103, 4, 'Белово', 'г.', 10, 0);
INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID, SUB_TYPE_ID) VALUES (201, 4, 'Прибой', 'г.', 20, 0);
INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID, SUB_PARENT_ID) VALUES (11, 3, 'Заречный', 'р-н', 10, 0);
INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID, SUB_PARENT_ID) VALUES (111, 6, 'Луговое', 'с.', 10, 11);
INSERT INTO ADDRESS1 (ID, TYPE_ID, NAME, SOCR, PARENT_ID, SUB_PARENT_ID) VALUES (112, 10, 'Сосны', 'снт', 10, 11);

INSERT INTO ADDRESS2 (ID, CITY_ID, TYPE_ID, PARENT_ID, NPP, NAME, ABBR) VALUES (5001, 101, 9, 0, 0, 'Московский', 'ул.');
INSERT INTO ADDRESS2 (ID, CITY_ID, TYPE_ID, PARENT_ID, NPP, NAME, ABBR) VALUES (5002, 101, 9, 0, 0, 'Московский', 'ш.');
INSERT INTO ADDRESS2 (ID, CITY_ID, TYPE_ID, PARENT_ID, NPP, NAME, ABBR) VALUES (5003, 101, 9, 0, 0, 'Абрикосовая', 'ул.');
INSERT INTO ADDRESS2 (ID, CITY_ID, TYPE_ID, PARENT_ID, NPP, NAME, ABBR) VALUES (5004, 101, 9, 0, 0, 'Московский', 'пр-кт');
INSERT INTO ADDRESS2 (ID, CITY_ID, TYPE_ID, PARENT_ID, NPP, NAME, ABBR) VALUES (6001, 101, 6, 0, 0, 'Центральный', '');
INSERT INTO ADDRESS2 (ID, CITY_ID, TYPE_ID, PARENT_ID, NPP, NAME, ABBR) VALUES (6002, 101, 7, 6001, 0, 'Сити', '');
INSERT INTO ADDRESS2 (ID, CITY_ID, TYPE_ID, PARENT_ID, NPP, NAME, ABBR) VALUES (6003, 10, 6, 0, 0, 'Областной', '');

INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (-1, 0, 0, 0, 'Локация', '', '0');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (-1001, 0, -1, 1, 'Другое', '', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (-1002, 0, -1, 2, 'Весь регион', '', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (-1003, 0, -1, 3, 'Любой', '', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (5, 0, 0, 0, 'Состояние', '', '0');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (5, 10, 0, 0, 'Состояние', 'R', '0');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (5, 101, 0, 0, 'Состояние', 'R', '0');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1000, 101, 0, 0, 'Город', 'R', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1101, 0, 5, 1, 'Хорошее', '', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1102, 10, 5, 1, 'Областное', '', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1103, 101, 5, 1, 'Городское', '', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (27, 0, 0, 0, 'Договор', '', '0');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (27, 101, 0, 0, 'Договор', '', '0');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1153, 0, 27, 1, 'Эксклюзивный', '', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1154, 101, 27, 1, 'Городской', '', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (7, 101, 0, 0, 'Вода', 'R', '0');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1201, 101, 7, 1, 'Есть', '', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1, 0, 0, 0, 'Назначение', '', '2');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1008, 0, 1, 2, 'Комплекс', 'к', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1006, 0, 1, 1, 'Офис', 'о', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1502, 0, 1008, 2, 'Склад', '', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1501, 0, 1008, 1, 'Цех', '', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (114, 0, 0, 0, 'Сайты', '', '0');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (114, 101, 0, 0, 'Сайты', 'R', '0');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1663, 101, 114, 1, 'Портал', '', '');
INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) VALUES (1664, 101, 114, 2, 'Доска', '', '');

INSERT INTO SETTINGS (ID, REF_CITY_ID, SECTION, NAME, VAL) VALUES (1, 101, 'tirmalon', 'available_dc_1663', '3|5');
INSERT INTO SETTINGS (ID, REF_CITY_ID, SECTION, NAME, VAL) VALUES (2, 101, 'tirmalon', 'available_dc_x', '1');
INSERT INTO CURRENCY (ID, ABBR, ABBR_CBR, VAL) VALUES (1172, 'руб.', 'RUB', '1');
INSERT INTO CURRENCY (ID, ABBR, ABBR_CBR, VAL) VALUES (1173, '$', 'USD', '92.5');
INSERT INTO AGENCY (ID, NAME, LAW_FORM, BLOCKED, TIPCONT, HIDE_AGENT) VALUES (7, 'Дом', 'ООО', 0, 3, 1);
INSERT INTO FILIAL (ID, NAME, NUM, BLOCKED, AGENCY_ID) VALUES (70, 'Центр', 2, 1, 7);
INSERT INTO DBUSER (ID, NUM, LOGIN, NAME_AS, AGENCY_ID, BLOCKED) VALUES (71, 5, 'A', 'Агент', 7, 0);
INSERT INTO EXCEL_TEMPLATE (ID, NAME) VALUES (120000000001, 'Прайс');
INSERT INTO EXCEL_SECTION (ID, TEMPLATE_ID, DATA_CLASS) VALUES (120000000002, 120000000001, 3);
INSERT INTO EXCEL_SECTION (ID, TEMPLATE_ID, DATA_CLASS) VALUES (120000000003, 120000000001, 1);
INSERT INTO EXCEL_SECTION (ID, TEMPLATE_ID, DATA_CLASS) VALUES (120000000004, 120000000001, 3);
COMMIT;
)SQL";

// A check tree as the choosers build it: top-level nodes and children of the last one.
class TreeTarget : public TFillTarget {
public:
    // Emptying lets a refill start over instead of adding to the old nodes.
    void Clear() override { nodes.clear(); }
    // A child is attached to the last top-level node. If it comes before any node exists, it
    // becomes a top-level node rather than being lost.
    void AddItem(const QString& text, qint64 id, bool child) override {
        if (child && !nodes.isEmpty())
            nodes.last().children << qMakePair(text, id);
        else
            nodes << Node{text, id, {}};
    }
    // One top-level item, with its children as (text, id) pairs in the order they arrived.
    struct Node {
        QString text;
        qint64 id;
        QList<QPair<QString, qint64>> children;
    };
    QList<Node> nodes;
};

class ReferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        CurrentUser() = TCurrentUser();
        // Agency 7 is the only agency in the fixture.
        CurrentUser().AgencyId = 7;
        fb::Transaction setup(tdb.db());
        // The fixture is committed in its own transaction before any test builds a list over tr.
        fb::ScriptRunner(setup).run(QString::fromUtf8(kBooksFixture));
    }
    void TearDown() override {
        SetErrorLogFolder(QString());
        CurrentUser() = TCurrentUser();
    }
    // Returns an empty string when the log file cannot be opened. The Latin-1 decoding only needs
    // to serve searches for ASCII column names such as HIDE_AGENT.
    QString log() {
        QFile f(ErrorLogFileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    // A null book gives an empty list, so a missing book fails the comparison instead of crashing.
    QStringList names(const TReference* book) {
        QStringList out;
        for (int i = 0; book && i < book->Count(); ++i)
            out << book->GetItem(i)->NAME;
        return out;
    }

    QTemporaryDir logDir;
    // Built before tr, which needs the database to exist.
    dvtest::TempDatabase tdb;
    fb::Transaction tr{tdb.db()};
};

TEST_F(ReferencesTest, BooksFallBackFromCityToRegionToGeneral) {
    TReferenceList list(tr);
    list.LoadAll();
    ASSERT_FALSE(list.Error()) << log().toStdString();

    struct Case {
        const char* name;
        int city, kind;
        // A case's book is identified by its City field, or -1 when GetReference returns null.
        int servedBy; // city key of the answered book, -1 for none
    };
    // Kind 5 has headers for keys 0, 10 and 101. City 102 has no book of its own, so its region 10
    // answers. City 201's region 20 has no book, so the general one answers. Kind 27's city header
    // has an empty ABBR. Kind 7 exists only as a city header, with no general header. The district
    // rows 6001 and 6002 are in city 101 and 6003 in region 10.
    const Case cases[] = {
        {"city with its own book", 101, 5, 101},
        {"city without own book gets its region's", 102, 5, 10},
        {"city of a region without a book gets the general one", 201, 5, 0},
        {"unknown city gets the general one", 999, 5, 0},
        {"kind without per-city flag ignores the city", 101, 27, 0},
        {"kind with city books but no general header is never found", 101, 7, -1},
        {"the same without a city", 0, 7, -1},
        {"address book of the city", 101, RefKind::Districts, 101},
        {"address book of the region", 102, RefKind::Districts, 10},
        {"address book falls back to the empty general one", 201, RefKind::Districts, 0},
    };
    for (const Case& c : cases) {
        const TReference* book = list.GetReference(c.city, c.kind);
        EXPECT_EQ(book ? book->City : -1, c.servedBy) << c.name;
    }
    // The flag is set for kind 5, whose region and city headers carry R. It is clear for kind 27,
    // whose city header does not.
    EXPECT_TRUE(list.FindReference(0, 5)->PerCity);
    EXPECT_FALSE(list.FindReference(0, 27)->PerCity);
    EXPECT_EQ(list.GetValueText(101, 27, 1154, rfNAME), QString()) << "a city header without R makes no book";
    // City 102 falls back to region 10's book, where entry 1102 lives.
    EXPECT_EQ(list.GetValueText(102, 5, 1102, rfNAME), QStringLiteral("Областное"));
    // Only city 101 has books under its own key. City 102 has none.
    EXPECT_TRUE(list.HasCityReferences(101));
    EXPECT_FALSE(list.HasCityReferences(102));
}

TEST_F(ReferencesTest, AddressBooksKeepTheirOrderAndAttributes) {
    TReferenceList list(tr);
    list.LoadAll();
    ASSERT_FALSE(list.Error());

    // A highway lists before an avenue and a street of the same name, whatever the ids.
    EXPECT_EQ(names(list.FindReference(101, RefKind::Streets)),
              (QStringList{"Абрикосовая ул.", "Московский ш.", "Московский пр-кт", "Московский ул."}));
    // VAL holds the bare street name, without the 'ш.' that the listed name carries.
    EXPECT_EQ(list.GetValueText(101, RefKind::Streets, 5002, rfVAL), QStringLiteral("Московский"));

    // City books use the Russian collation (Ё beside Е), not the code order of the query.
    EXPECT_EQ(names(list.FindReference(10, RefKind::Cities)), (QStringList{"Белово", "Ёлкино", "Жуков"}));
    // The general cities book holds every city, so any city id can be looked up there.
    const TReference* all = list.FindReference(0, RefKind::Cities);
    ASSERT_NE(all, nullptr);
    // The parent of a city is its region: city 201's is 20, and locality 111's is 10.
    EXPECT_EQ(list.GetValueInt(0, RefKind::Cities, 201, rfPARENT_ID), 20);
    EXPECT_EQ(list.GetValueInt(0, RefKind::Cities, 111, rfPARENT_ID), 10) << "localities answer their region too";

    // Sub-regions and localities are kept per region. 11 is region 10's only sub-region, and 111
    // and 112 are its localities.
    EXPECT_EQ(names(list.FindReference(0, RefKind::Regions)), (QStringList{"Северная обл.", "Южная обл."}));
    EXPECT_EQ(names(list.FindReference(10, RefKind::Subregions)), QStringList{"Заречный р-н"});
    // The list shows 'Сосны снт' with its abbreviation and 'Луговое' without 'с.'. EXTRA_4 of 112
    // holds the bare name, and EXTRA_2 of 111 holds its sub-region id 11.
    EXPECT_EQ(names(list.FindReference(10, RefKind::Localities)), (QStringList{"Сосны снт", "Луговое"}));
    EXPECT_EQ(list.GetValueText(10, RefKind::Localities, 112, rfEXTRA_4), QStringLiteral("Сосны"));
    EXPECT_EQ(list.GetValueText(10, RefKind::Localities, 111, rfEXTRA_2), QStringLiteral("11"));
    // A city's VAL holds its SUB_TYPE_ID, which is 1 for Жуков.
    EXPECT_EQ(list.GetValueText(101, RefKind::Cities, 101, rfVAL), QStringLiteral("1")) << "sub-type";

    // Micro-areas follow their district as children.
    const TReference* districts = list.FindReference(101, RefKind::Districts);
    ASSERT_NE(districts, nullptr);
    // Micro-area 6002 sits right after its district 6001. It keeps 6001 as PARENT_ID and the
    // district's name in EXTRA[0].
    EXPECT_TRUE(districts->HasChildren);
    EXPECT_EQ(names(districts), (QStringList{"Центральный", "Сити"}));
    EXPECT_EQ(districts->GetItem(1)->PARENT_ID, 6001);
    EXPECT_EQ(districts->GetItem(1)->EXTRA[0], QStringLiteral("Центральный"));
}

TEST_F(ReferencesTest, ReferenceBooksHoldEntriesChildrenAndPartnerSites) {
    TReferenceList list(tr);
    list.LoadAll();
    ASSERT_FALSE(list.Error());

    // Book 1's header has VAL 2, and its Level is 2. The order is by NPP, with children right
    // after their parent: Офис, Комплекс, then Комплекс's Цех and Склад, whatever order the rows
    // were inserted in.
    const TReference* purposes = list.FindReference(0, 1);
    ASSERT_NE(purposes, nullptr);
    EXPECT_EQ(purposes->Level, 2);
    EXPECT_TRUE(purposes->HasChildren);
    EXPECT_EQ(names(purposes), (QStringList{"Офис", "Комплекс", "Цех", "Склад"}));

    // Before the settings are read, a site allows every class 1 to 10. LoadPartnerSites(101)
    // applies city 101's 'available_dc_1663' value '3|5' to site 1663 only, so 1664 keeps the full
    // list.
    EXPECT_EQ(list.GetValueText(101, 114, 1663, rfEXTRA_1), QStringLiteral("|1|2|3|4|5|6|7|8|9|10|"));
    list.LoadPartnerSites(101);
    EXPECT_FALSE(list.Error());
    EXPECT_EQ(list.GetValueText(101, 114, 1663, rfEXTRA_1), QStringLiteral("|3|5|"));
    EXPECT_EQ(list.GetValueText(101, 114, 1664, rfEXTRA_1), QStringLiteral("|1|2|3|4|5|6|7|8|9|10|"));

    // Flags arrive as "True"/"False".
    EXPECT_EQ(list.GetValueText(0, RefKind::Agencies, 7, rfEXTRA_4), QStringLiteral("True"));
    EXPECT_EQ(list.GetValueText(0, RefKind::Agencies, 7, rfEXTRA_1), QStringLiteral("False"));
    EXPECT_EQ(list.GetValueText(0, RefKind::Filials, 70, rfEXTRA_1), QStringLiteral("True"));
    EXPECT_EQ(list.GetValueInt(0, RefKind::Filials, 70, rfNPP), 2);
    EXPECT_EQ(list.GetValueText(0, RefKind::Users, 71, rfEXTRA_1), QStringLiteral("False"));
    EXPECT_EQ(list.GetValueInt(0, RefKind::Users, 71, rfNPP), 5);
    // The template's sections name classes 3, 1 and 3. EXTRA_1 lists each class once, in ascending
    // order: |1|3|.
    EXPECT_EQ(list.GetValueText(0, RefKind::ExcelTemplates, 120000000001, rfEXTRA_1), QStringLiteral("|1|3|"));
    // A currency's VAL reads back as a number, and its name is the ABBR column.
    EXPECT_DOUBLE_EQ(list.GetValueFloat(0, RefKind::Currencies, 1173, rfVAL), 92.5);
    EXPECT_EQ(list.GetValueText(0, RefKind::Currencies, 1172, rfNAME), QStringLiteral("руб."));
}

TEST_F(ReferencesTest, ValueLookups) {
    TReferenceList list(tr);
    list.LoadAll();
    ASSERT_FALSE(list.Error());

    // Ids of 0 or less are asked of the pseudo-entry book, whatever the kind.
    EXPECT_EQ(list.GetValueText(101, 1006, -1003, rfNAME), QStringLiteral("Любой"));
    EXPECT_EQ(list.GetValueText(0, 5, 0, rfNAME), QString());
    // Field numbers 12 and 0 give 0 and empty text instead of a value.
    EXPECT_EQ(list.GetValueInt(0, 5, 1101, 12), 0);
    EXPECT_EQ(list.GetValueText(0, 5, 1101, 0), QString());

    // Cache lines have the form "id=text". A matching line answers before the book, so 1101 gives
    // the cached text rather than 'Хорошее'.
    const QStringList cache{"1101=из кэша", "11=другой"};
    EXPECT_EQ(list.GetValueText(0, 5, 1101, rfNAME, &cache), QStringLiteral("из кэша"));
    EXPECT_EQ(list.GetValueText(0, 5, 1, rfNAME, &cache), QString()) << "the name is matched whole";

    // A listed parent hides its listed children; a child alone is named.
    EXPECT_EQ(list.GetValuesText(0, 1, "1008|1501|1006", rfNAME), QStringLiteral("Комплекс, Офис"));
    EXPECT_EQ(list.GetValuesText(0, 1, "1501", rfNAME), QStringLiteral("Цех"));
    // The empty part and the unknown 9999 add nothing, and key order puts Офис first.
    EXPECT_EQ(list.GetValuesText(0, 1, "1006||9999|1008", rfNAME), QStringLiteral("Офис, Комплекс"));

    // Each listed field must equal its value, with case ignored: 'Комплекс'/'к' matches. No match,
    // or no fields at all, gives 0.
    EXPECT_EQ(list.GetValueByKeys(0, 1, {rfNAME, rfABBR}, {"КОМПЛЕКС", "К"}, rfID), 1008);
    EXPECT_EQ(list.GetValueByKeys(0, 1, {rfNAME}, {"нет"}, rfID), 0);
    EXPECT_EQ(list.GetValueByKeys(0, 1, {}, {}, rfID), 0);
    // Indexes follow book order (Офис, Комплекс, Цех, Склад). Index 4 is past the end and throws
    // EListError.
    EXPECT_EQ(list.GetValueByIndex(0, 1, 1, rfID), 1008);
    EXPECT_THROW(list.GetValueByIndex(0, 1, 4, rfID), EListError);
    // Kind 7 has no general book, so the lookup gives 0 instead of throwing.
    EXPECT_EQ(list.GetValueByIndex(0, 7, 0, rfID), 0) << "no book";
}

TEST_F(ReferencesTest, FillAddsPseudoEntriesByLevelAndMode) {
    TReferenceList list(tr);
    list.LoadAll();
    ASSERT_FALSE(list.Error());

    struct Case {
        quint8 mode;
        QStringList lines;
        QList<qint64> ids;
    };
    // Mode 0 adds only "-". Mode 1 adds 'Любой' (-1003) after it and 'Другое' (-1001) at the end.
    // Mode 2 uses 'Весь регион' (-1002) in place of 'Любой'. Children of level-2 entries are
    // indented by three spaces.
    const Case cases[] = {
        {0, {"-", "Офис", "Комплекс", "   Цех", "   Склад"}, {0, 1006, 1008, 1501, 1502}},
        {1, {"-", "Любой", "Офис", "Комплекс", "   Цех", "   Склад", "Другое"}, {0, -1003, 1006, 1008, 1501, 1502, -1001}},
        {2, {"-", "Весь регион", "Офис", "Комплекс", "   Цех", "   Склад", "Другое"},
         {0, -1002, 1006, 1008, 1501, 1502, -1001}},
    };
    TStringListTarget strings;
    TIdList ids;
    for (const Case& c : cases) {
        // Filled twice: the second fill replaces the first.
        list.Fill(strings, &ids, 101, 1, c.mode, rfNAME, rfID, true);
        list.Fill(strings, &ids, 101, 1, c.mode, rfNAME, rfID, true);
        EXPECT_EQ(strings.Lines, c.lines) << int(c.mode);
        EXPECT_EQ(ids.ids(), c.ids) << int(c.mode);
    }

    // Children nest under their parent in a tree; pseudo-entries stay top-level.
    TreeTarget tree;
    // The tree gets four top-level nodes, with no "-" line. Цех and Склад hang under 1008, and the
    // pseudo-entries stay first and last.
    list.Fill(tree, nullptr, 0, 1, 1, rfNAME, rfID, true);
    ASSERT_EQ(tree.nodes.size(), 4);
    EXPECT_EQ(tree.nodes[0].id, -1003);
    EXPECT_EQ(tree.nodes[2].id, 1008);
    EXPECT_EQ(tree.nodes[2].children.size(), 2);
    EXPECT_EQ(tree.nodes[3].id, -1001);

    // Filtering by the parent attribute lists children without indentation.
    list.FillWhere(strings, &ids, 0, 1, 0, rfNAME, rfID, rfPARENT_ID, "1008", false, false);
    EXPECT_EQ(strings.Lines, (QStringList{"Цех", "Склад"}));
    // Exact match is case-sensitive; contains ignores case; the test narrows further.
    list.FillWhere(strings, &ids, 101, RefKind::Streets, 0, rfNAME, rfID, rfVAL, "московский", false, false);
    EXPECT_TRUE(strings.Lines.isEmpty());
    // The '|' splits the text into alternatives, and either may appear in any case. The predicate
    // then drops 5004 (пр-кт). The rest keep book order: 5003, then 5002, then 5001.
    list.FillWhere(strings, &ids, 101, RefKind::Streets, 0, rfNAME, rfID, rfNAME, "МОСК|абрик", false, true,
                   [](const TReferenceItem& e, const QString&) { return e.ID != 5004; });
    EXPECT_EQ(strings.Lines, (QStringList{"Абрикосовая ул.", "Московский ш.", "Московский ул."}));
    EXPECT_EQ(ids.ids(), (QList<qint64>{5003, 5002, 5001}));
}

TEST_F(ReferencesTest, FailedLoaderStopsLoadingAndSetsTheFlag) {
    // Without the column, the agencies loader's query fails and logs the column's name.
    tdb.db().executeImmediate(QStringLiteral("ALTER TABLE AGENCY DROP HIDE_AGENT"));
    TReferenceList list(tr);
    list.LoadAll();
    EXPECT_TRUE(list.Error());
    EXPECT_TRUE(log().contains(QStringLiteral("HIDE_AGENT"))) << log().toStdString();
    // Books of the loaders before it stay, those after it are not loaded.
    EXPECT_NE(list.FindReference(0, RefKind::Currencies), nullptr);
    EXPECT_NE(list.FindReference(0, RefKind::PublicLevels), nullptr);
    EXPECT_EQ(list.FindReference(0, RefKind::Filials), nullptr);
    EXPECT_EQ(list.FindReference(0, RefKind::Users), nullptr);
    EXPECT_EQ(list.FindReference(0, RefKind::ExcelTemplates), nullptr);

    // A later loader that succeeds clears the flag.
    list.ReloadExcelTemplates();
    EXPECT_FALSE(list.Error());
    list.ReloadAgencies();
    EXPECT_TRUE(list.Error());
    EXPECT_EQ(list.FindReference(0, RefKind::Users), nullptr);
}

} // namespace
