/*
 * Tests how an import row's client cells become a client item and how saving that item acts on the
 * fake contact repository. Each test builds an ImportRun and parses a map of column captions to
 * cell text. It then reads the client's fields, or calls Save and inspects the repository's
 * clients, inserted and updated lists. The cases cover splitting a name from phones, spreading
 * phones over slots, normalising numbers, the twenty-phone limit, and inserting, updating or
 * refusing a client.
 */
#include "ImportFixture.h"

namespace {

using namespace importtest;

class ImportClientTest : public ImportTest {};

// Reads every phone slot in the order of kPhoneKeys, so one comparison checks all eight slots and
// their order at once.
QStringList PhoneSlots(const ImportRun& run, const TekItemInt& client) {
    QStringList out;
    for (const char* key : kPhoneKeys)
        out << run.ClientText(client, key);
    return out;
}

// The six-number case shows the slot order: 1-11, 2-22 and 3-33 fill work 1-3, 4-44 and 5-55 the
// two home slots, and 6-66 the first mobile slot. A long number goes straight to mobile 1.
// "#PHONES" lists the filled slots as work, mobile, home. In the duplicate case, 79123456789 is
// dropped because it normalises to the same 9123456789 as 8-912-345-67-89.
TEST_F(ImportClientTest, NameAndPhonesAreTakenApart) {
    struct Case {
        const char* name;
        std::initializer_list<std::pair<QString, QString>> cells;
        QString clientName;
        QStringList phoneSlots; // work 1-3, mobile 1-3, home 1-2
        QString display;
    };
    const Case cases[] = {
        {"name and phone in one cell",
         {{"Клиент", "Иванов Иван т. 8-912-345-67-89"}},
         "Иванов Иван",
         {"", "", "", "8-912-345-67-89", "", "", "", ""},
         "8-912-345-67-89"},
        {"short and long phones",
         {{"Телефоны клиента", "8-912-345-67-89; 2-34-56"}},
         "",
         {"2-34-56", "", "", "8-912-345-67-89", "", "", "", ""},
         "2-34-56, 8-912-345-67-89"},
        {"leading marks before the name",
         {{"Клиент", "т. 8-912-345-67-89, Петров"}},
         "Петров",
         {"", "", "", "8-912-345-67-89", "", "", "", ""},
         "8-912-345-67-89"},
        {"one number written twice",
         {{"Телефоны клиента", "8-912-345-67-89, 79123456789"}},
         "",
         {"", "", "", "8-912-345-67-89", "", "", "", ""},
         "8-912-345-67-89"},
        {"six short numbers",
         {{"Телефоны клиента", "1-11, 2-22, 3-33, 4-44, 5-55, 6-66"}},
         "",
         {"1-11", "2-22", "3-33", "6-66", "", "", "4-44", "5-55"},
         "1-11, 2-22, 3-33, 6-66, 4-44, 5-55"},
        {"the own columns win over the shared one",
         {{"Клиент", "Сидоров 2-22-22"},
          {"Имя клиента", " Козлов "},
          {"Телефоны клиента", "(495) 123-45-67"}},
         "Козлов",
         {"", "", "", "495123-45-67", "", "", "", ""},
         "495123-45-67"},
    };
    for (const Case& c : cases) {
        ImportRun run(3);
        run.Parse(c.cells);
        const TekItemInt& client = run.Client();
        EXPECT_EQ(run.ClientText(client, "NAME_AS"), c.clientName) << c.name;
        EXPECT_EQ(PhoneSlots(run, client), c.phoneSlots) << c.name;
        EXPECT_EQ(run.ClientText(client, "#PHONES"), c.display) << c.name;
        // Every parsed client gets a positive registration date-time, whatever its cells hold.
        EXPECT_GT(run.clients->ValueOf(client, QStringLiteral("REG_DT"))->GetAsDateTime(), 0) << c.name;
    }
}

// Only digits are kept. A leading 8 is dropped even from a short number (812 becomes 12), while
// 7123 keeps its leading 7. Both long forms of the same number end up as 9123456789.
TEST_F(ImportClientTest, NormalizeImportPhone) {
    const std::pair<QString, QString> cases[] = {
        {"8-912-345-67-89", "9123456789"},
        {"79123456789", "9123456789"},
        {"7123", "7123"},
        {"812", "12"},
        {"2-34-56", "23456"},
        {"", ""},
    };
    for (const auto& [phone, expected] : cases)
        EXPECT_EQ(NormalizeImportPhone(phone), expected) << phone.toStdString();
}

// Twenty numbers still parse, and the fifth, 1-04, lands in home slot 2 as in the six-number case.
// A twenty-first number makes Parse throw ERangeError instead of reading the row.
TEST_F(ImportClientTest, MoreThanTwentyPhonesStopTheRun) {
    QStringList phones;
    for (int i = 0; i < 20; ++i)
        phones << QStringLiteral("1-%1").arg(i, 2, 10, QChar(u'0'));
    ImportRun run(3);
    run.Parse({{"Телефоны клиента", phones.join(QStringLiteral(", "))}});
    EXPECT_EQ(run.ClientText(run.Client(), "PHONE_HOME_2"), QStringLiteral("1-04"));
    phones << QStringLiteral("2-00");
    try {
        run.Parse({{"Телефоны клиента", phones.join(QStringLiteral(", "))}});
        // Reached only when the second Parse did not throw.
        FAIL() << "21 phones were read";
    } catch (const ERangeError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Range check error"));
    }
}

// The " - " row yields a client with no name or phone. Save on the first client inserts it as id
// 1000. Save on the second returns false and adds nothing to inserted.
TEST_F(ImportClientTest, ANewClientIsInsertedAnEmptyOneIsNot) {
    ImportRun run(3);
    run.Parse({{"Клиент", "Иванов 2-34-56"}});
    run.Parse({{"Клиент", " - "}});
    EXPECT_TRUE(run.clients->Save(run.Client(0)));
    EXPECT_EQ(run.clients->ValueOf(run.Client(0), QStringLiteral("ID"))->GetAsInt64(), 1000);
    EXPECT_EQ(run.clientRepo->clients.at(1000).name, QStringLiteral("Иванов"));
    EXPECT_EQ(run.clientRepo->clients.at(1000).phones[0], QStringLiteral("2-34-56"));

    EXPECT_FALSE(run.clients->Save(run.Client(1)));
    EXPECT_EQ(run.clientRepo->inserted, QList<qint64>{1000});
}

// The row's 89123456789 matches the stored "+7 (912) 345-67-89" once normalised, so client 42 is
// updated rather than a new one inserted. Only 3-45-67 is new; it takes the first free work slot,
// index 1. 2-34-56 is already stored and is not added twice, and the stored full name is kept.
TEST_F(ImportClientTest, AFoundClientGetsTheRowsNewPhonesInItsFreeSlots) {
    ImportRun run(3);
    FakeContactRepository::Client stored;
    stored.name = QStringLiteral("Иванов Иван Иванович");
    stored.phones = {"2-34-56", "", "", "+7 (912) 345-67-89", "", "", "", ""};
    run.clientRepo->clients[42] = stored;

    // Found by the mobile phone written another way; one phone is new.
    run.Parse({{"Имя клиента", "Иванов"}, {"Телефоны клиента", "89123456789, 3-45-67, 2-34-56"}});
    EXPECT_TRUE(run.clients->Save(run.Client()));
    EXPECT_EQ(run.clientRepo->updated, QList<qint64>{42});
    const auto& phones = run.clientRepo->clients.at(42).phones;
    EXPECT_EQ(QStringList(phones.begin(), phones.end()),
              (QStringList{"2-34-56", "3-45-67", "", "+7 (912) 345-67-89", "", "", "", ""}));
    EXPECT_EQ(run.clientRepo->clients.at(42).name, QStringLiteral("Иванов Иван Иванович"));
    // The row's own phones stay what the preview shows.
    EXPECT_EQ(run.ClientText(run.Client(), "#PHONES"), QStringLiteral("3-45-67, 2-34-56, 89123456789"));

    // Nothing new: found, not written.
    run.Parse({{"Телефоны клиента", "2-34-56"}});
    EXPECT_TRUE(run.clients->Save(run.Client()));
    // Still only the earlier update: a found client with no new phone is not written again.
    EXPECT_EQ(run.clientRepo->updated, QList<qint64>{42});
    EXPECT_TRUE(run.clientRepo->inserted.isEmpty());
}

// A match on a client whose agent is another user (42), or whose to-agent is another user (43),
// makes Save return false with kImportError and the fixed error text. With failFind set, Save also
// fails and neither inserts nor updates.
TEST_F(ImportClientTest, AClientOfAnotherAgentIsNotWritten) {
    ImportRun run(3);
    FakeContactRepository::Client stored;
    stored.agent = kOtherUser;
    stored.phones[0] = QStringLiteral("2-34-56");
    run.clientRepo->clients[42] = stored;
    FakeContactRepository::Client handedOver;
    handedOver.toAgent = kOtherUser;
    handedOver.phones[0] = QStringLiteral("3-45-67");
    run.clientRepo->clients[43] = handedOver;

    for (const char* phone : {"2-34-56", "3-45-67"}) {
        run.Parse({{"Телефоны клиента", QString::fromUtf8(phone)}, {"Имя клиента", "Петров"}});
        EXPECT_FALSE(run.clients->Save(run.Client())) << phone;
        EXPECT_EQ(run.clients->GetState(run.Client()), kImportError) << phone;
        EXPECT_EQ(run.clients->GetErrorText(run.Client()),
                  QStringLiteral("Клиент не может быть отредактирован так как принадлежит другому агенту"));
    }
    // A search that failed counts the same.
    run.clientRepo->failFind = true;
    run.Parse({{"Телефоны клиента", "9-99-99"}});
    EXPECT_FALSE(run.clients->Save(run.Client()));
    EXPECT_TRUE(run.clientRepo->inserted.isEmpty());
    EXPECT_TRUE(run.clientRepo->updated.isEmpty());
}

} // namespace
