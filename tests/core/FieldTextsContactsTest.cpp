// Contact, company, private-advert and agent texts.
#include "FieldTextsTestSupport.h"

namespace {

// Expected multi-line texts are built from this constant, so each assertion spells out the
// carriage return and line feed that the contact and company texts put between their lines.
const QString CRLF = QStringLiteral("\r\n");

} // namespace

// One row feeds every contact and company formatter. Empty strings and nulls in the company, post
// and phone slots mark slots that the texts must skip. The row is then changed in place to reach
// the other branches.
TEST_F(FieldTextsTest, ContactAndCompanyTexts) {
    // Entries 1 and 2 under 104 are what the "1|2" later set in BUSINESS_TYPE_IDS resolves to,
    // giving "Торговля, Розница".
    add(0, 104, 1, "Торговля");
    add(0, 104, 2, "Розница");
    TMemoryFieldRow row = Row({{"NAME_AS", "Иванов"},
                               {"CATEGORY_STR", "Клиенты"},
                               {"COMPANY_1", "Альфа"},
                               {"COMPANY_POST_1", "директор"},
                               {"COMPANY_2", ""},
                               {"COMPANY_POST_2", "бухгалтер"},
                               {"COMPANY_3", QVariant()},
                               {"COMPANY_POST_3", QVariant()},
                               {"COMPANY_4", ""},
                               {"COMPANY_POST_4", ""},
                               {"COMPANY_5", ""},
                               {"COMPANY_POST_5", ""},
                               {"COMPANY_1_STR", "ООО Альфа"},
                               {"BUSINESS_TYPE_IDS", ""},
                               {"BUSINESS_SUBTYPE_IDS", ""},
                               {"BUSINESS_SPECIALIZATION", ""},
                               {"PHONE_WORK_1", "+7 (916) 123-45-67"},
                               {"PHONE_WORK_2", ""},
                               {"PHONE_WORK_3", ""},
                               {"PHONE_MOBILE_1", ""},
                               {"PHONE_MOBILE_2", "8-900-000-00-00"},
                               {"PHONE_MOBILE_3", ""},
                               {"PHONE_FAX_1", ""},
                               {"PHONE_FAX_2", ""},
                               {"PHONE_HOME_1", ""},
                               {"PHONE_HOME_2", "12-34"},
                               {"REG_DT", QDate(2016, 4, 5)},
                               {"EDIT_DT", QVariant()},
                               {"EDIT_AGENT_ID", 8}});
    // Slot 1 takes its company from COMPANY_1_STR, not from COMPANY_1, and puts the post in
    // parentheses: "ООО Альфа" and "директор" give "ООО Альфа (директор)".
    EXPECT_EQ(GetCompanyNStr(row, 1), "ООО Альфа (директор)");
    // For DC_CONTACT the dispatcher maps the name COMPANY_1_STR to the same text as the direct
    // call.
    EXPECT_EQ(GetObjectCalcFieldText(row, "COMPANY_1_STR", DC_CONTACT, 0), "ООО Альфа (директор)");
    // The post of slot 2 stands alone on its line.
    EXPECT_EQ(GetContactCompaniesStr(row), "Альфа : директор" + CRLF + "бухгалтер");
    // The companies block joins the raw COMPANY_1 to its post with " : ", so it differs from the
    // slot text above. Slots 3 to 5 are empty or null in both columns and add no line. The name
    // text puts the "Показывать как:" line first, the companies block in the middle and
    // CATEGORY_STR last.
    EXPECT_EQ(GetContactNameStr(row),
              "Показывать как: Иванов" + CRLF + "Альфа : директор" + CRLF + "бухгалтер" + CRLF + "Клиенты");
    // With no types and no specialization the company text still carries all three separators. Its
    // four lines therefore keep fixed places: name, business types, an empty third line,
    // specialization.
    EXPECT_EQ(GetCompanyNameStr(row), "Показывать как: Иванов" + CRLF + CRLF + CRLF);
    // Set returns the row, so both changes chain on the same object.
    row.Set("BUSINESS_TYPE_IDS", "1|2").Set("BUSINESS_SPECIALIZATION", "продукты");
    EXPECT_EQ(GetCompanyNameStr(row), "Показывать как: Иванов" + CRLF + "Торговля, Розница" + CRLF + CRLF + "продукты");
    // Phones come in slot order (work, mobile, fax, then home), skipping empty slots and joining
    // the rest with ", ".
    EXPECT_EQ(GetContactPhonesStr(row), "+7 (916) 123-45-67, 8-900-000-00-00, 12-34");
    // The digits variant keeps only digits and joins them with a bare comma: "+7 (916) 123-45-67"
    // becomes "79161234567" and "12-34" becomes "1234".
    EXPECT_EQ(GetContactPhonesDigitsStr(row), "79161234567,89000000000,1234");
    // REG_DT is shown as dd.MM.yyyy and EDIT_AGENT_ID 8 adds that user's name in parentheses. The
    // null EDIT_DT adds no edit part.
    EXPECT_EQ(GetContactDatesStr(row), "Создан: 05.04.2016 (Петров Пётр)");
    // Now only the edit part remains: the date-time prints with seconds, and agent id 0 adds no
    // name.
    row.Set("REG_DT", QVariant()).Set("EDIT_DT", QDateTime(QDate(2016, 4, 6), QTime(10, 5))).Set("EDIT_AGENT_ID", 0);
    EXPECT_EQ(GetContactDatesStr(row), "Последнее редактирование: 06.04.2016 10:05:00");
}

// Each case builds its row from its own columns only, so every formatter listed here has to
// produce its text from just those columns.
TEST_F(FieldTextsTest, PrivateAdvertTexts) {
    using TFormatter = QString (*)(const TFieldRow&);
    // A case holds the formatter, the columns of the row it receives, and the text it must return;
    // what is streamed into a failed expectation to name the case. Among the cases, a STREET_ID
    // found in the book wins over STREET_NAME, so "своя" never shows. A zero BUILDING_NUM drops
    // the number while CORPUS stays. Coordinates print with 15 significant digits, 55.75 becoming
    // "55.7500000000000", and a zero pair prints nothing.
    struct Case {
        const char* what;
        TFormatter formatter;
        std::initializer_list<std::pair<QString, QVariant>> columns;
        const char* expected;
    } cases[] = {
        {"site with scheme, sub-domains and path", GetOwnSiteStr,
         {{"EXTERNAL_URL", "https://www.msk.avito.ru/moskva/kvartiry/1"}}, "avito.ru"},
        {"site without scheme", GetOwnSiteStr, {{"EXTERNAL_URL", "m.cian.ru/sale/1"}}, "cian.ru"},
        {"site with one dot", GetOwnSiteStr, {{"EXTERNAL_URL", "http://irr.ru"}}, "irr.ru"},
        {"empty site", GetOwnSiteStr, {{"EXTERNAL_URL", ""}}, ""},
        {"stage 3", GetOwnStageStr, {{"STAGE", 3}}, "Договор с агентством"},
        {"stage 7", GetOwnStageStr, {{"STAGE", 7}}, ""},
        {"rooms of a total only", GetOwnRoomCountListStr,
         {{"ROOM_COUNT", 0}, {"ROOM_COUNT_TOTAL", 3}, {"IN_COMMUNAL", true}}, "/3, Комнаты в коммуналке"},
        {"card rooms", GetOwnRoomCountStr, {{"ROOM_COUNT", 2}, {"IN_COMMUNAL", true}}, "2, Комнаты в коммуналке"},
        {"price per metre only", GetOwnPriceStr, {{"PRICE", 0.0}, {"PRICE_M2", 100000.0}},
         " (100 000\u00A0р. за кв.м.)"},
        {"rent per area", GetOwnRentM2Str, {{"RENT_M2", 500.0}, {"RENT_PERIOD_ID", 1}}, "500\u00A0р.\u00A0в месяц"},
        {"squares", GetOwnSquareStr, {{"SQUARE_HOUSE", 60.0}, {"SQUARE_LIVING", 0.0}, {"SQUARE_KITCHEN", 9.5}},
         "60/-/9,5"},
        {"phones", GetOwnPhonesStr, {{"PHONES", "9161234567|4951112233"}}, "8-916-123-45-67, 8-495-111-22-33"},
        {"dates", GetOwnDtStr, {{"REG_DT", QDate(2016, 4, 5)}, {"EDIT_DT", QVariant()}},
         "Дата добавления: 05.04.2016, Дата обновления: "},
        {"not taken over", GetObjectFromOwnStr, {{"OBJECT_REG_DT", QVariant()}, {"OBJECT_AGENT_ID", 7}}, ""},
        {"taken over", GetObjectFromOwnStr,
         {{"OBJECT_REG_DT", QDateTime(QDate(2016, 4, 5), QTime(12, 0))}, {"OBJECT_AGENT_ID", 7}},
         "05.04.2016, Иванов Иван"},
        {"announce without phones", GetAnnounceErasePhonesStr, {{"ANNOUNCE", "Звоните 8 916 123-45-67 днём"}},
         "Звоните днём"},
        {"address from the book", GetOwnAddressStr,
         {{"STREET_ID", 20}, {"STREET_NAME", "своя"}, {"BUILDING_NUM", 0}, {"CORPUS", "к1"}}, "Тверская ул., к1"},
        {"address of a free street", GetOwnAddressStr,
         {{"STREET_ID", 0}, {"STREET_NAME", "Лесная"}, {"BUILDING_NUM", 12}, {"CORPUS", "А"}}, "Лесная, 12А"},
        {"city with its type", GetOwnCityStr,
         {{"REGION_ID", kRegion}, {"SUBREGION_ID", 0}, {"CITY_ID", kCity}, {"LOCATION_ID", 500},
          {"LOCATION_NAME", ""}},
         "Московская обл., г. Москва"},
        {"locality written out", GetOwnCityStr,
         {{"REGION_ID", kRegion}, {"SUBREGION_ID", 5}, {"CITY_ID", 0}, {"LOCATION_ID", 500}, {"LOCATION_NAME", ""}},
         "Московская обл., Одинцовский р-н, Ивановка деревня"},
        {"coordinates", GetOwnCoordinatesStr, {{"LATITUDE", 55.75}, {"LONGITUDE", 37.5}},
         "55.7500000000000,37.5000000000000"},
        {"no coordinates", GetOwnCoordinatesStr, {{"LATITUDE", 0.0}, {"LONGITUDE", 0.0}}, ""},
    };
    // Expected texts are raw UTF-8 char pointers, so they are converted with fromUtf8 before the
    // comparison.
    for (const auto& c : cases)
        EXPECT_EQ(c.formatter(Row(c.columns)), QString::fromUtf8(c.expected)) << c.what;
}

TEST_F(FieldTextsTest, AgentContactsByAgencyLevel) {
    // Own agency 1; users 7 and 8; filial 21.
    struct Case {
        const char* what;
        // The agency picks the show level through the fixture's agency book. Id 9 is not in it and
        // counts as level 0, which leaves the name and nothing else.
        int agency;
        const char* givenName;
        const char* givenPhone;
        // The three expected texts are compared with the name, phone and mail formatters in turn.
        const char* name;
        const char* phone;
        const char* mail;
    } cases[] = {
        {"own agency shows the row's values", 1, "Агент", "999", "Агент", "999", "row@mail"},
        {"own agency falls back to the users book", 1, "", "", "Петров Пётр", "222-22-22", "petrov@x.ru"},
        {"show level 2: users-book name, filial contacts", 2, "Агент", "999", "Петров Пётр", "333-33-33",
         "filial@x.ru"},
        {"show level 1: the agency itself", 3, "Агент", "999", "Петров Пётр", "300-00-00", "ag3@x.ru"},
        {"unknown agency: level 0", 9, "Агент", "999", "Петров Пётр", "", ""},
        {"hidden agents keep the phone by level", 4, "Агент", "999", "", "999", "row@mail"},
        {"a lower-case hide flag does not hide", 5, "Агент", "999", "Агент", "999", "row@mail"},
    };
    for (const auto& c : cases) {
        // An empty given name marks the fallback case. AGENT_MAIL is emptied with it, so that case
        // must take name, phone and mail all from the users book, while every other case carries
        // "row@mail".
        const bool ownMail = QString::fromUtf8(c.givenName).isEmpty();
        const TMemoryFieldRow row = Row({{"AGENCY_ID", c.agency},
                                         {"FILIAL_ID", 21},
                                         {"AGENT_ID", 8},
                                         {"AGENT_NAME", c.givenName},
                                         {"AGENT_PHONE", c.givenPhone},
                                         {"AGENT_MAIL", ownMail ? "" : "row@mail"}});
        EXPECT_EQ(GetAgentNameStr(row), QString::fromUtf8(c.name)) << c.what;
        EXPECT_EQ(GetAgentPhoneWorkStr(row), QString::fromUtf8(c.phone)) << c.what;
        EXPECT_EQ(GetAgentMailStr(row), QString::fromUtf8(c.mail)) << c.what;
        // For DC_FLAT, AGENT_NAME_STR must match GetAgentNameStr in every case, the hidden and the
        // lower-case-flag agencies included.
        EXPECT_EQ(GetObjectCalcFieldText(row, "AGENT_NAME_STR", DC_FLAT, 0), QString::fromUtf8(c.name)) << c.what;
    }
    // Direct reads of the books the cases rely on: user 7's phone, agency 2's show level and the
    // hide flags of agencies 4 and 5.
    EXPECT_EQ(GetUserPhone(7), "111-11-11");
    EXPECT_EQ(GetAgencyShowLevel(2), 2);
    EXPECT_TRUE(IsAgencyContactHidden(4));
    EXPECT_FALSE(IsAgencyContactHidden(5));
}
