/*
 * Checks the publication marks of offers in two layers: first in memory, on TObjectPublish,
 * TObjectPublishList, TObjectPublishMarkList and TPublisherList built by hand, then on a fresh
 * copy of the demo database through PublishDbTest. The in-memory tests pin the channel kinds used
 * throughout. Kinds 1 and 2 match an offer by partner id and by the channel's "|…|" class list,
 * kind 3 is the multi-listing with id -1 and its own flag, and kind 100 matches a template id
 * only. The database tests call Load, change marks with SetMark, call
 * TObjectPublishProvider::Save, and read the tables back through Rows.
 */
#include "PublishFixture.h"

#include "core/base/DataClasses.h"

using namespace publishtest;

namespace {

// Builds a bare offer with only its data class, id and the two active flags set; each test then
// adds the partner, template or multi-listing marks it needs.
std::unique_ptr<TObjectPublish> offer(quint8 dataClass, qint64 id, bool sale, bool rent) {
    auto o = std::make_unique<TObjectPublish>();
    o->DataClass = dataClass;
    o->Id = id;
    o->ActiveSale = sale;
    o->ActiveRent = rent;
    return o;
}

} // namespace

// The three columns always come in the same order with the same keys. Ids keep the "|"-joined form
// they are given, an empty list still yields its key with an empty value, and the multi-listing
// flag becomes "1" or "0".
TEST(PublishMarks, ChangeSetIsTheTextTheReceiverParses) {
    struct Case {
        const char* templates;
        const char* partners;
        bool mls;
        const char* expected;
    } cases[] = {
        {"", "12|40", true,
         R"({"EXCEL_TEMPLATE_IDS": "", "PUBLISH_PARTNER_IDS": "12|40", "PUBLISH_MLS": "1"})"},
        {"7", "", false, R"({"EXCEL_TEMPLATE_IDS": "7", "PUBLISH_PARTNER_IDS": "", "PUBLISH_MLS": "0"})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PublishChangeSet(QString::fromLatin1(c.templates), QString::fromLatin1(c.partners), c.mls),
                  QString::fromLatin1(c.expected));
}

TEST(PublishMarks, MarksOfEachChannelKindAndWhenTheyCountAsAChange) {
    auto o = offer(DC_FLAT, 1, true, false);
    o->PartnerIds.SetCommaText(QStringLiteral("12"));
    o->TemplateIds.SetCommaText(QStringLiteral("7"));
    struct Case {
        quint8 kind;
        const char* classes;
        qint64 id;
        bool marked;
    } cases[] = {
        {3, "|1|", -1, false}, // the multi-listing asks no class, only its own mark
        {1, "|3|5|", 12, true}, {2, "|3|", 12, true},  {2, "|1|5|", 12, false},
        {1, "|3|", 40, false},  {100, "|3|", 7, true}, {100, "|3|", 12, false},
    };
    // Each case is checked against the one flat offer, which is for sale, has partner 12 and
    // template 7, and has no multi-listing. Kinds 1 and 2 need id 12 and a class list holding 3,
    // so "|1|5|" and id 40 both fail. Kind 100 checks the template list only, so 7 matches and 12
    // does not.
    for (const Case& c : cases)
        EXPECT_EQ(o->IsMarked(c.kind, QString::fromLatin1(c.classes), c.id), c.marked)
            << int(c.kind) << " " << c.id;

    // Setting a mark to the value it already has leaves Modified false. Partner 12 is already
    // listed, the multi-listing is already off, and template 8 was never there, so unmarking it
    // changes nothing.
    o->SetMark(1, true, 12);
    o->SetMark(3, false, -1);
    o->SetMark(100, false, 8);
    EXPECT_FALSE(o->Modified) << "nothing changed";
    // A new partner id is appended after the existing ones, giving "12,40", and only now does the
    // offer count as modified.
    o->SetMark(2, true, 40);
    EXPECT_TRUE(o->Modified);
    EXPECT_EQ(o->PartnerIds.GetCommaText(), QStringLiteral("12,40"));
    // Unmarking removes just that id, leaving "40". The multi-listing check that follows uses the
    // class list "|1|", which does not hold 3, so it is true only because kind 3 ignores the class
    // list.
    o->SetMark(1, false, 12);
    o->SetMark(3, true, -1);
    EXPECT_EQ(o->PartnerIds.GetCommaText(), QStringLiteral("40"));
    EXPECT_TRUE(o->IsMarked(3, QStringLiteral("|1|"), -1));
}

// Each site line is "site=operation=dd.MM.yyyy hh:mm:ss". The site must match the id before the
// first "=" exactly, so 16620's line does not answer for 1662.
TEST(PublishMarks, SiteStateIsReadFromTheLineOfThatSiteOnly) {
    TObjectPublish o;
    o.SiteLines = QStringList{QStringLiteral("16620=1=02.04.2024 11:30:00"),
                              QStringLiteral("1662=3=01.04.2024 10:00:00"), QStringLiteral("7=x=never")};
    struct Case {
        qint64 site;
        int operation;
        QDateTime date;
    } cases[] = {
        {1662, 3, QDateTime(QDate(2024, 4, 1), QTime(10, 0))},
        {16620, 1, QDateTime(QDate(2024, 4, 2), QTime(11, 30))},
        {7, 0, QDateTime()},
        {99, 0, QDateTime()},
    };
    // A line whose operation and date cannot be read ("7=x=never") gives the same result as a site
    // with no line (99): operation 0 and an invalid date.
    for (const Case& c : cases) {
        const auto s = o.GetSiteState(c.site);
        EXPECT_EQ(s.Operation, c.operation) << c.site;
        EXPECT_EQ(s.Date, c.date) << c.site;
    }
}

TEST(PublishMarks, CountsAreAdvertsAndChannelsTakeTheirClasses) {
    TObjectPublishList list;
    TObjectPublish* both = list.Add(offer(DC_FLAT, 1, true, true));
    TObjectPublish* neither = list.Add(offer(DC_FLAT, 2, false, false));
    TObjectPublish* commerce = list.Add(offer(DC_COMMERCE, 3, true, false));
    for (TObjectPublish* o : {both, neither, commerce}) {
        o->Mls = true;
        o->PartnerIds.Add(12);
    }
    // Counts are adverts, not offers. With every offer marked for the multi-listing, 2 (sale and
    // rent) + 0 (neither) + 1 (commerce sale) = 3. For site 12 with class list "|3|", the
    // commercial offer drops out and the count is 2.
    EXPECT_EQ(list.CountMarked(3, QString(), -1), 3);
    EXPECT_EQ(list.CountMarked(1, QStringLiteral("|3|"), 12), 2);

    TPublisher mls{3, -1, QStringLiteral("MLS"), QStringLiteral("|1|2|3|4|5|6|7|8|9|10|")};
    TPublisher site{1, 12, QStringLiteral("site"), QStringLiteral("|3|")};
    TObjectPublishMarkList marks;
    int fired = 0;
    marks.SetOnChange([&](TObjectPublishMarkList&) { ++fired; });
    // FillMarks keeps only the offers whose class the channel takes, so the site gets 2 rows.
    // Filling again for the multi-listing leaves 3 rows, not 5, and sets Kind and both totals.
    list.FillMarks(marks, site);
    EXPECT_EQ(marks.Count(), 2) << "the commercial offer is not offered to a flat site";
    list.FillMarks(marks, mls);
    ASSERT_EQ(marks.Count(), 3);
    EXPECT_EQ(marks.Kind, 3);
    EXPECT_EQ(marks.Total, 3);
    EXPECT_EQ(marks.MarkedTotal, 3);

    // The filter keeps rows of class DC_FLAT with rent active. Only `both` qualifies, because
    // `neither` has no rent and `commerce` is another class, so one row is visible and it is
    // marked.
    marks.FilterDataClass = DC_FLAT;
    marks.FilterOperationType = 2;
    marks.RecountVisible();
    EXPECT_EQ(marks.VisibleCount, 1);
    EXPECT_EQ(marks.VisibleMarked, 1);
    // Unmarking row 0 and reporting it through MarkToggled takes MarkedTotal from 3 to 1. The drop
    // is 2 because the row's offer is for both sale and rent.
    TObjectPublishMark& row = *marks.GetItem(0);
    row.CurrentMark = false;
    marks.MarkToggled(row);
    EXPECT_EQ(marks.MarkedTotal, 1);
    EXPECT_EQ(marks.VisibleMarked, 0);
    EXPECT_TRUE(marks.HasChanges());
    EXPECT_EQ(fired, 2);

    // A row toggled back is no change and leaves its offer untouched.
    marks.GetItem(1)->CurrentMark = false;
    marks.GetItem(1)->CurrentMark = true;
    // ApplyMarks writes back only rows whose mark ends different from where it started. Row 1 went
    // false and back to true, so only row 0's offer loses its multi-listing flag and becomes
    // modified.
    list.ApplyMarks(marks, 3, -1);
    EXPECT_FALSE(both->Mls);
    EXPECT_TRUE(both->Modified);
    EXPECT_FALSE(neither->Modified);
    EXPECT_FALSE(commerce->Modified);
}

// The multi-listing (kind 3) forms no group, and the others come back as 1, 2, 100 although they
// were added as 2, 1, 100. IndexOf(0, 5) gives the portal at index 1 and IndexOf(1, 5) the board
// at index 2. Find needs kind and id together, and the template has id 9, not 5.
TEST(PublishMarks, ChannelGroupsKeepTheOrderOfTheirFirstChannel) {
    TPublisherList list;
    list.Add(3, QStringLiteral("MLS"), QString(), -1);
    list.Add(2, QStringLiteral("portal"), QString(), 5);
    list.Add(1, QStringLiteral("board"), QString(), 5);
    list.Add(100, QStringLiteral("template"), QString(), 9);
    EXPECT_EQ(list.GetGroupKinds(), (QList<int>{1, 2, 100}));
    EXPECT_EQ(list.IndexOf(0, 5), 1);
    EXPECT_EQ(list.IndexOf(1, 5), 2);
    EXPECT_EQ(list.Find(100, 5), nullptr);
    EXPECT_EQ(PublishGroupCaption(2), QStringLiteral("Публикация через Тирмалон"));
    EXPECT_EQ(PublishGroupCaption(3), QString());
}

// --- On the demo agency -------------------------------------------------------------------

TEST_F(PublishDbTest, LoadReadsTheAgencysActiveOffersWithTextsSitesAndChannelCounts) {
    // К-1 for sale and rent counts twice, Кв-2 with neither not at all.
    Sql(QStringLiteral("UPDATE COMMERCE SET ACTIVE_RENT=1, PUBLISH_MLS=1 WHERE ID=%1;"
                       "UPDATE FLAT SET ACTIVE_RENT=0, PUBLISH_MLS=1 WHERE ID=%2;"
                       "UPDATE HOUSE SET PUBLISH_PARTNER_IDS='1661|1662' WHERE ID=%3;")
            .arg(kCommerceSale)
            .arg(kFlat2)
            .arg(kHouse1));
    // The transaction is opened on the fixture's connection, so Load sees the three updates above,
    // which Sql committed first.
    fb::Transaction tr(dm.Database);
    Load(tr);
    EXPECT_EQ(objects.Count(), 15)
        << "three active offers of each kind, the archived and other agency's left out";

    const TObjectPublish* flat = Object(kFlat1);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->Code, QStringLiteral("Кв-1"));
    EXPECT_EQ(flat->AgentName, QStringLiteral("Иванов С.П."));
    EXPECT_FALSE(flat->Address.isEmpty());
    EXPECT_FALSE(flat->Price.isEmpty());
    // Кв-1 has a removed advert on the service site (operation 3 with its date) and operation 1 on
    // the auto site. Кв-2 has no line for the service site, so it gets operation 0 and no date.
    const auto removed = flat->GetSiteState(kServiceSite);
    EXPECT_EQ(removed.Operation, 3);
    EXPECT_EQ(removed.Date, QDateTime(QDate(2024, 4, 1), QTime(10, 0)));
    EXPECT_EQ(flat->GetSiteState(kAutoSite).Operation, 1);
    const auto none = Object(kFlat2)->GetSiteState(kServiceSite);
    EXPECT_EQ(none.Operation, 0);
    EXPECT_FALSE(none.Date.isValid());
    EXPECT_TRUE(Object(kCommerceSale)->TemplateIds.IndexOf(kTemplate) >= 0);
    // К-1 now counts two operations, because the update switched on rent beside its sale.
    EXPECT_EQ(Object(kCommerceSale)->OperationCount(), 2);

    // Each channel is written as "Kind Id DataClasses Count". The multi-listing's 2 are К-1's sale
    // and rent, since Кв-2 with neither adds none. Each site's 1 comes from Д-1, whose partner
    // list names both sites.
    QStringList channels;
    for (int i = 0; i < publishers.Count(); ++i) {
        const TPublisher& p = *publishers.GetItem(i);
        channels << QStringLiteral("%1 %2 %3 %4").arg(p.Kind).arg(p.Id).arg(p.DataClasses).arg(p.Count);
    }
    // 1663 ("disable") is no channel; the board takes flats and houses.
    EXPECT_EQ(channels,
              (QStringList{QStringLiteral("3 -1 |1|2|3|4|5|6|7|8|9|10| 2"), QStringLiteral("1 1661 |3|5| 1"),
                           QStringLiteral("2 1662 |1|2|3|4|5|6|7|8|9|10| 1"),
                           QStringLiteral("100 1010000050 |1|3|5|7|9| 15")}));
    // The multi-listing entry is named by the program settings caption, not by a database row.
    EXPECT_EQ(publishers.GetItem(0)->Name, TProgramSettings::MultiListingCaption);
}

// A site reference with VAL 'disable', inserted as 1664, still loads as a kind 2 channel under its
// own name, while 1663 stays absent. The references are reloaded first so the new row is in the
// list the channels are built from.
TEST_F(PublishDbTest, OnlyTheMultiListingEntryIsDroppedForBeingSwitchedOff) {
    Sql(QStringLiteral("INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME, ABBR, VAL) "
                       "VALUES (1664, 5401, 114, 4, 'Сайт на паузе', '2', 'disable');"));
    ASSERT_TRUE(dm.ReloadReferences());
    fb::Transaction tr(dm.Database);
    TPublisherProvider(publishers, objects, tr).LoadPublishers();
    EXPECT_EQ(publishers.IndexOf(0, 1663), -1);
    ASSERT_NE(publishers.Find(2, 1664), nullptr);
    EXPECT_EQ(publishers.Find(2, 1664)->Name, QStringLiteral("Сайт на паузе"));
}

// EDIT_DT and LOCAL_CHANGE_TYPE are captured before the save to show that Save leaves them as they
// were in FLAT.
TEST_F(PublishDbTest, SaveWritesTheThreeColumnsAndOneChangeRowPerModifiedOffer) {
    const QString flatBefore =
        Rows(QStringLiteral("SELECT EDIT_DT, LOCAL_CHANGE_TYPE FROM FLAT WHERE ID=%1").arg(kFlat1));
    fb::Transaction tr(dm.Database);
    Load(tr);
    TObjectPublish* flat = Object(kFlat1);
    flat->SetMark(100, false, kTemplate);
    flat->SetMark(1, true, 12);
    flat->SetMark(2, true, 40);
    flat->SetMark(3, true, -1);
    // Marked and unmarked again: still saved, with its marks as they were.
    Object(kFlat5)->SetMark(3, true, -1);
    // Кв-5 ends with the marks it started with, but marking and unmarking still flags it modified,
    // so it gets its own change row.
    Object(kFlat5)->SetMark(3, false, -1);
    // Save commits the transaction it was given, so the transaction is no longer active
    // afterwards.
    TObjectPublishProvider(objects, tr).Save();
    EXPECT_FALSE(tr.isActive());

    // The expected row traces as template "" | partners "12|40" | MLS "1" | then the unchanged
    // EDIT_DT and LOCAL_CHANGE_TYPE.
    EXPECT_EQ(Rows(QStringLiteral("SELECT EXCEL_TEMPLATE_IDS, PUBLISH_PARTNER_IDS, PUBLISH_MLS, EDIT_DT, "
                                  "LOCAL_CHANGE_TYPE FROM FLAT WHERE ID=%1")
                       .arg(kFlat1)),
              QStringLiteral("|12|40|1|") + flatBefore);
    // There is one CHANGE_DATA row per modified offer, in the order of saving. Each row holds
    // change type 1, the table and id, the change set, AGENT_ID 101 (the administrator) and
    // TO_AGENT_ID the offer's agent (102 for Кв-1, 103 for Кв-5). It also holds PROCESSED 0,
    // LOCAL_CHANGE_TYPE 1 and an edit date that is set.
    EXPECT_EQ(
        Rows(QStringLiteral(
            "SELECT CHANGE_TYPE, DATA_TABLE, DATA_ID, CHANGE_SET, AGENT_ID, TO_AGENT_ID, "
            "PROCESSED, LOCAL_CHANGE_TYPE, IIF(EDIT_DT IS NULL, 0, 1) FROM CHANGE_DATA ORDER BY ID")),
        QStringLiteral("1|FLAT|1020000108|{\"EXCEL_TEMPLATE_IDS\": \"\", \"PUBLISH_PARTNER_IDS\": \"12|40\", "
                       "\"PUBLISH_MLS\": \"1\"}|101|102|0|1|1\n"
                       "1|FLAT|1030000110|{\"EXCEL_TEMPLATE_IDS\": \"1010000050\", \"PUBLISH_PARTNER_IDS\": "
                       "\"\", \"PUBLISH_MLS\": \"0\"}|101|103|0|1|1"));

    // Clearing the last partner writes empty texts in both places.
    objects.Clear();
    Load(tr);
    Object(kFlat1)->SetMark(1, false, 12);
    Object(kFlat1)->SetMark(2, false, 40);
    TObjectPublishProvider(objects, tr).Save();
    EXPECT_EQ(Rows(QStringLiteral("SELECT PUBLISH_PARTNER_IDS FROM FLAT WHERE ID=%1").arg(kFlat1)), QString())
        << "an empty text, not null";
    EXPECT_TRUE(Rows(QStringLiteral("SELECT CHANGE_SET FROM CHANGE_DATA ORDER BY ID DESC ROWS 1"))
                    .contains(QStringLiteral("\"PUBLISH_PARTNER_IDS\": \"\",")));
}

TEST_F(PublishDbTest, AFailingOfferLeavesNothingOfTheOthers) {
    const QString before =
        Rows(QStringLiteral("SELECT PUBLISH_MLS FROM COMMERCE WHERE ID=%1").arg(kCommerceSale));
    fb::Transaction tr(dm.Database);
    Load(tr);
    Object(kCommerceSale)->SetMark(3, true, -1);
    // More ids than the column holds: the flat's update fails after the commercial offer's.
    TObjectPublish* flat = Object(kFlat1);
    // Two hundred partner ids are too long for the column, so the flat's update throws. Save
    // leaves the transaction inactive, and the commercial offer's earlier update and any change
    // rows are gone with it.
    for (int i = 0; i < 200; ++i)
        flat->SetMark(1, true, 100000 + i);
    EXPECT_ANY_THROW(TObjectPublishProvider(objects, tr).Save());
    EXPECT_FALSE(tr.isActive());
    EXPECT_EQ(Rows(QStringLiteral("SELECT PUBLISH_MLS FROM COMMERCE WHERE ID=%1").arg(kCommerceSale)),
              before);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CHANGE_DATA")), QStringLiteral("0"));
}

TEST_F(PublishDbTest, TextsOfAnOfferNotOpenToTheUserFollowItsLevelForAgents) {
    // As IVANOV: PETROVA's Кв-2 with the level "Без контактов" (nothing disclosed); her Кв-5 is
    // shared with him and shows whole.
    Sql(QStringLiteral("UPDATE FLAT SET PUBLIC_LEVEL_AGENT_ID=3 WHERE ID IN (%1, %2);")
            .arg(kFlat2)
            .arg(kFlat5));
    // The user is reset and given id 102 before LoadCurrentUser, as in SetUp, so nothing of the
    // administrator stays on CurrentUser while the offers load.
    CurrentUser() = TCurrentUser();
    CurrentUser().Id = 102;
    ASSERT_TRUE(dm.LoadCurrentUser(102));
    fb::Transaction tr(dm.Database);
    Load(tr);
    const TObjectPublish& closed = *Object(kFlat2);
    // With agent level 3 on an offer not open to IVANOV, district, address and floor load empty
    // and the room count loads as 0.
    EXPECT_EQ(QStringList({closed.District, closed.Address, closed.Floor}).join(u'|'), QStringLiteral("||"));
    EXPECT_EQ(closed.Rooms, 0);
    const TObjectPublish& shared = *Object(kFlat5);
    EXPECT_EQ(shared.Address, QStringLiteral("Лесной б-р, 14"));
    EXPECT_FALSE(shared.District.isEmpty());
    EXPECT_EQ(shared.Floor, QStringLiteral("4/9"));
    EXPECT_EQ(shared.Rooms, 2);
}
