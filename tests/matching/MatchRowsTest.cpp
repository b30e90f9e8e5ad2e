// The stored-match state of a match row and the contact columns of estate rows as the
// current user sees them.
#include "MatchRowsFixture.h"

#include "matching/AutoMatchObject.h"
#include "platform/Exceptions.h"

namespace {


// Builds a plain base row of class 3 whose status and result are taken as read, so spam changes
// are measured against them.
std::unique_ptr<TAutoMatchObject> StateRow(int status, int result) {
    TAutoMatchObjectValues v;
    v.MATCH_DATA_CLASS = 3;
    v.STATUS_ID = status;
    v.RESULT_ID = result;
    return std::make_unique<TAutoMatchObject>(v);
}

} // namespace

// The cases show the coupling rules. Setting StatusShowing forces ResultInteresting and the
// reverse, while any other status leaves the result alone. SpamChanged compares the current spam
// mark with the one read, so it stays true after leaving spam. Setting the value already held
// changes nothing. A row read with both showing and spam reports status 0.
TEST_F(MatchRowsTest, StatusAndResultFollowEachOtherAndTheSpamMark) {
    using namespace MatchState;
    enum Op { Status, Result };
    const struct {
        const char* name;
        int status, result; // as read
        std::vector<std::pair<Op, int>> ops;
        int wantStatus, wantResult;
        bool wantSpam, wantSpamChanged;
    } cases[] = {
        {"showing makes it interesting",
         0,
         0,
         {{Status, StatusShowing}},
         StatusShowing,
         ResultInteresting,
         false,
         false},
        {"interesting means showing",
         0,
         0,
         {{Result, ResultInteresting}},
         StatusShowing,
         ResultInteresting,
         false,
         false},
        {"another status leaves the result", 0, 5, {{Status, 1738}}, 1738, 5, false, false},
        {"spam", 1738, 0, {{Result, ResultSpam}}, 1738, ResultSpam, true, true},
        {"spam and back", 0, 0, {{Result, ResultSpam}, {Result, 1743}}, 0, 1743, false, true},
        {"spam read, then another result", 0, ResultSpam, {{Result, 1743}}, 0, 1743, false, true},
        {"spam read, then showing",
         0,
         ResultSpam,
         {{Status, StatusShowing}},
         StatusShowing,
         ResultInteresting,
         false,
         true},
        {"the same result changes nothing",
         0,
         ResultSpam,
         {{Result, ResultSpam}},
         0,
         ResultSpam,
         true,
         false},
        {"the same status changes nothing",
         StatusShowing,
         1743,
         {{Status, StatusShowing}},
         StatusShowing,
         1743,
         false,
         false},
        {"spam read with showing shows no status", StatusShowing, ResultSpam, {}, 0, ResultSpam, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto row = StateRow(c.status, c.result);
        // Operations run in order, so a later one sees the state the earlier ones left.
        for (const auto& [op, id] : c.ops)
            op == Status ? row->SetStatus(id) : row->SetResult(id);
        EXPECT_EQ(row->StatusId(), c.wantStatus);
        EXPECT_EQ(row->ResultId(), c.wantResult);
        EXPECT_EQ(row->Spam(), c.wantSpam);
        EXPECT_EQ(row->SpamChanged(), c.wantSpamChanged);
    }
}

// With REG_DT unset, the constructor stamps the current time. The two clock reads around
// construction bound it, since the exact moment cannot be known.
TEST_F(MatchRowsTest, ARowWithoutRegistrationTimeTakesNow) {
    TAutoMatchObjectValues v;
    v.ID = 0;
    v.MATCH_OBJECT_ID = 1020000108;
    v.EDIT_DT = QDateTime(QDate(2026, 1, 2), QTime(3, 4));
    const QDateTime before = QDateTime::currentDateTime();
    const TAutoMatchObject fresh(v);
    EXPECT_GE(fresh.RegTime(), before);
    EXPECT_LE(fresh.RegTime(), QDateTime::currentDateTime());
    EXPECT_EQ(fresh.Id(), 0);
    EXPECT_EQ(fresh.MatchObjectId(), 1020000108);
    EXPECT_EQ(fresh.EditTime(), v.EDIT_DT);

    v.REG_DT = QDateTime(QDate(2025, 5, 6), QTime(7, 8));
    // A set REG_DT is kept as given.
    EXPECT_EQ(TAutoMatchObject(v).RegTime(), v.REG_DT);
}

namespace {

// A demand-class (4) counterpart carrying the client's own contact fields. The three phones differ
// in format so the phone cells can be checked.
TAutoMatchEstateValues Counterpart(int agency, int filial, int agent) {
    TAutoMatchEstateValues v;
    v.MATCH_DATA_CLASS = 4;
    v.OBJECT_AGENCY_ID = agency;
    v.OBJECT_FILIAL_ID = filial;
    v.OBJECT_AGENT_ID = agent;
    v.CONTACT_STR = U("Клиентов Клим, 8 (911) 123-45-67");
    v.CONTACT_NAME = U("Клиентов Клим");
    v.CONTACT_PHONES = U("8 (911) 123-45-67, +7 921 000-11-22, 333-44-55");
    v.CONTACT_EMAIL = U("klim@mail.ru");
    v.CONTACT_TEXT = U("Клиентов Клим\r\n\r\nООО Клим\r\n\r\nklim@mail.ru");
    return v;
}

} // namespace

TEST_F(MatchRowsTest, TheUsersOwnCounterpartShowsTheClient) {
    const TAutoMatchObjectEstate row(Counterpart(kOwnAgency, kOwnFilial, kUser));
    // Another user logging in later does not change what the row was built for.
    CurrentUser().Id = kColleague;
    EXPECT_EQ(row.GetContactStr(), U("Клиентов Клим, 8 (911) 123-45-67"));
    EXPECT_EQ(row.GetContactName(), U("Клиентов Клим"));
    EXPECT_EQ(row.GetPhones(), U("8 (911) 123-45-67, +7 921 000-11-22, 333-44-55"));
    // The first phone with its spaces removed; the remaining phones, also without spaces, go to
    // the second cell.
    EXPECT_EQ(row.GetPhone1(), U("8(911)123-45-67"));
    EXPECT_EQ(row.GetPhone2(), U("+7921000-11-22, 333-44-55"));
    // For the user's own counterpart, the contact column is CONTACT_TEXT as stored.
    EXPECT_EQ(row.GetContact(), U("Клиентов Клим\r\n\r\nООО Клим\r\n\r\nklim@mail.ru"));
    EXPECT_EQ(row.GetEMail(), U("klim@mail.ru"));
    EXPECT_EQ(row.GetAgencyName(), U("Наше агентство"));
}

// Each case sets the agency's show level from the fixture. A colleague's empty agent fields fall
// back to his user entry, and given ones win. An agency showing its agents keeps the given name
// but takes the empty phone and mail from the user entry. One showing filials ignores the given
// values for the user's name and the filial's phone and mail. One showing itself uses its own
// phone and mail, and a hidden one drops the agent's name.
TEST_F(MatchRowsTest, AnotherAgentsCounterpartShowsTheAgentAsHisAgencyAllows) {
    const struct {
        const char* name;
        int agency, filial, agent;
        const char *agentName, *agentPhone, *agentMail;
        const char *contactStr, *contactName, *phone1, *email, *agencyName;
    } cases[] = {
        // A colleague: no agency name and no e-mail in the contact string.
        {"colleague", 1, 21, 8, "", "", "", "Петров Пётр, 8 (922) 222-22-22", "Петров Пётр",
         "8(922)222-22-22", "petrov@own.ru", "Наше агентство"},
        {"colleague, given values", 1, 21, 8, "Пётр", "8 (922) 000-00-01", "p@own.ru",
         "Пётр, 8 (922) 000-00-01", "Пётр", "8(922)000-00-01", "p@own.ru", "Наше агентство"},
        {"agency showing its agents", 2, 0, 9, "Сидоров С.", "", "",
         "Агентство Агент, Сидоров С., 8 (933) 333-33-33, sidorov@x.ru", "Сидоров С.", "8(933)333-33-33",
         "sidorov@x.ru", "Агентство Агент"},
        {"agency showing its filials", 3, 31, 10, "К.К.", "944-00-00", "k@x.ru",
         "Агентство Филиал, Кузнецов Кузьма, 333-33-33, filial@x.ru", "Кузнецов Кузьма", "333-33-33",
         "filial@x.ru", "Агентство Филиал"},
        {"agency showing itself", 4, 0, 11, "", "", "", "Агентство Офис, Смирнов Семён, 400-00-00, ag4@x.ru",
         "Смирнов Семён", "400-00-00", "ag4@x.ru", "Агентство Офис"},
        {"agency hiding its contacts", 5, 0, 12, "Скрытов", "", "", "Агентство Скрытое, 500-00-00, ag5@x.ru",
         "", "500-00-00", "ag5@x.ru", "Агентство Скрытое"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TAutoMatchEstateValues v = Counterpart(c.agency, c.filial, c.agent);
        v.AGENT_NAME = U(c.agentName);
        v.AGENT_PHONE = U(c.agentPhone);
        v.AGENT_MAIL = U(c.agentMail);
        const TAutoMatchObjectEstate row(v);
        EXPECT_EQ(row.GetContactStr(), U(c.contactStr));
        // The contact column is expected to be the contact string with each ", " turned into a
        // blank-line break.
        EXPECT_EQ(row.GetContact(),
                  U(c.contactStr).replace(QStringLiteral(", "), QStringLiteral("\r\n\r\n")));
        EXPECT_EQ(row.GetContactName(), U(c.contactName));
        EXPECT_EQ(row.GetPhone1(), U(c.phone1));
        // Only the first phone is kept for another agent's counterpart, so the second cell is
        // always empty here.
        EXPECT_EQ(row.GetPhone2(), QString());
        EXPECT_EQ(row.GetEMail(), U(c.email));
        EXPECT_EQ(row.GetAgencyName(), U(c.agencyName));
    }
}

TEST_F(MatchRowsTest, PhonesWithoutDigitsLeaveBothPhoneCellsEmpty) {
    TAutoMatchEstateValues v = Counterpart(kOwnAgency, kOwnFilial, kUser);
    v.CONTACT_PHONES = U("нет, звонить вечером");
    const TAutoMatchObjectEstate row(v);
    // The raw phone text is returned unchanged even when no phone can be taken from it.
    EXPECT_EQ(row.GetPhones(), v.CONTACT_PHONES);
    EXPECT_EQ(row.GetPhone1(), QString());
    EXPECT_EQ(row.GetPhone2(), QString());
}

TEST_F(MatchRowsTest, TheListOwnsItsRows) {
    TAutoMatchObjectList list;
    // Add hands back the stored row, which is then compared by address with Items(0).
    TAutoMatchObject* first = list.Add(StateRow(0, 0));
    list.Add(StateRow(0, MatchState::ResultSpam));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0), first);
    EXPECT_TRUE(list.Items(1)->Spam());
    // Indexes past the end and below zero both throw rather than return null.
    EXPECT_THROW(list.Items(2), EListError);
    EXPECT_THROW(list.Items(-1), EListError);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}
