/*
 * Tests the data module's queries one behaviour at a time against the demo database. The areas
 * covered are paged deletes and their DELETE_DATA log, single-record state writes, cleanup of
 * unsaved records, notes, duplicate-name checks, comment and auto-match visibility, contacts, edit
 * dates, import tokens and references. Each test seeds rows through the fixture's own committed
 * transactions, calls dm, and reads results back the same way. The module's DBTransaction and
 * DBUpdateTransaction are therefore seen only through isActive, commit and rollback. Several tests
 * break a procedure, trigger or constraint to check the failure path: a log entry, a message box,
 * a thrown fb::Error or a rolled-back caller transaction.
 */
#include "DataQueriesFixture.h"

#include "core/data/PublicLevels.h"
#include "core/data/References.h"

#include <QStringList>

namespace {

// Builds consecutive ids joined by commas; for example, idRange(5, 3) gives "5,6,7".
QString idRange(qint64 first, int count) {
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << QString::number(first + i);
    return ids.join(u',');
}

TEST_F(DataQueriesTest, DeleteObjectsByIdsRecordsEachPageAndCountsTheDeleted) {
    const qint64 base = 1020000001;
    // The ids are logged 1500 per DELETE_DATA row, so 3001 ids make pages of 1500, 1500 and 1. The
    // three flats sit at offsets 0, 1600 and 3000, one in each page.
    for (qint64 id : {base, base + 1600, base + 3000}) // one in each page
        flat(id, kIvanov);
    // The result counts rows actually deleted (3), not ids passed (3001), and the delete is left
    // uncommitted for the caller.
    EXPECT_EQ(dm.DeleteObjectsByIds(dm.DBUpdateTransaction, 3, idRange(base, 3001)), 3);
    dm.DBUpdateTransaction.commit();

    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FLAT")).toInt(), 0);
    fb::Transaction tr(dm.Database);
    fb::Query q(
        tr,
        QStringLiteral("SELECT DATA_TABLE, DATA_IDS, AGENCY_ID, AGENT_ID, LOCAL_CHANGE_TYPE FROM DELETE_DATA "
                       "ORDER BY ID"));
    q.open();
    QList<int> sizes;
    while (q.next()) {
        // Each page records its ids joined by '|', the flat table, the user's agency and agent,
        // and LOCAL_CHANGE_TYPE 1.
        const QStringList ids = q.field(QStringLiteral("DATA_IDS")).asString().split(u'|');
        sizes << int(ids.size());
        EXPECT_EQ(q.field(QStringLiteral("DATA_TABLE")).asString(), "FLAT");
        EXPECT_EQ(q.field(QStringLiteral("AGENCY_ID")).asInt(), 1);
        EXPECT_EQ(q.field(QStringLiteral("AGENT_ID")).asInt(), kIvanov);
        EXPECT_EQ(q.field(QStringLiteral("LOCAL_CHANGE_TYPE")).asInt(), 1);
        if (sizes.size() == 3) {
            EXPECT_EQ(ids, QStringList{QString::number(base + 3000)});
        }
    }
    EXPECT_EQ(sizes, (QList<int>{1500, 1500, 1}));

    // An empty id list deletes nothing and adds no DELETE_DATA row, so the count stays at 3.
    EXPECT_EQ(dm.DeleteObjectsByIds(dm.DBUpdateTransaction, 3, QString()), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DELETE_DATA")).toInt(), 3);
}

TEST_F(DataQueriesTest, DeleteObjectsByIdsFailingInTheSecondPageLeavesTheCallerToRollBackAll) {
    const qint64 base = 1020000001;
    flat(base, kIvanov);
    flat(base + 1700, kIvanov);
    exec(QStringLiteral("CREATE EXCEPTION E_TEST_KEEP 'kept'"));
    // Offset 1700 falls in the second page. The first page's delete and log row are already done
    // when the trigger throws, and only the caller's rollback removes them.
    exec(QStringLiteral("CREATE TRIGGER FLAT_BD_TEST FOR FLAT BEFORE DELETE AS BEGIN IF (OLD.ID = %1) THEN "
                        "EXCEPTION E_TEST_KEEP; END")
             .arg(base + 1700));
    EXPECT_THROW(dm.DeleteObjectsByIds(dm.DBUpdateTransaction, 3, idRange(base, 3001)), fb::Error);
    dm.DBUpdateTransaction.rollback();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FLAT")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DELETE_DATA")).toInt(), 0);
}

TEST_F(DataQueriesTest, RecordStateWrites) {
    const qint64 id = 1020000001;
    flat(id, kIvanov, {{QStringLiteral("ACTIVE_SALE"), 1}, {QStringLiteral("ACTIVE_RENT"), 1}});
    // Deactivation clears both sale and rent flags, sets ACTIVE_NOT, and stamps DEACTIVATE_DT
    // equal to a fresh EDIT_DT. It also records the user and LOCAL_CHANGE_TYPE 2, all inside
    // DBUpdateTransaction, which is left open.
    ASSERT_TRUE(dm.DeactivateObject(3, false, id));
    EXPECT_TRUE(dm.DBUpdateTransaction.isActive()); // the caller commits
    dm.DBUpdateTransaction.commit();
    fb::Transaction tr(dm.Database);
    fb::Query q(tr, QStringLiteral("SELECT * FROM FLAT WHERE ID = %1").arg(id));
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.field(QStringLiteral("ACTIVE_SALE")).asInt() + q.field(QStringLiteral("ACTIVE_RENT")).asInt(),
              0);
    EXPECT_EQ(q.field(QStringLiteral("ACTIVE_NOT")).asInt(), 1);
    EXPECT_EQ(q.field(QStringLiteral("DEACTIVATE_DT")).asDateTime(),
              q.field(QStringLiteral("EDIT_DT")).asDateTime());
    EXPECT_GT(q.field(QStringLiteral("EDIT_DT")).asDateTime(), QDateTime::currentDateTime().addSecs(-60));
    EXPECT_EQ(q.field(QStringLiteral("EDIT_AGENT_ID")).asInt(), kIvanov);
    EXPECT_EQ(q.field(QStringLiteral("LOCAL_CHANGE_TYPE")).asInt(), 2);
    q.close();
    tr.commit();

    // Access for the listed agents goes to every record of the user in that table only.
    flat(1030000001, kPetrova);
    // The ids are written to the user's flat only; Petrova's flat reads back empty.
    ASSERT_TRUE(dm.SetAccessAgentIds(3, QStringLiteral("101|103")));
    EXPECT_EQ(column(QStringLiteral("SELECT ACCESS_AGENT_IDS FROM FLAT ORDER BY ID")),
              (QStringList{"101|103", ""}));

    // A second colour replaces the first, leaving one OBJECT_MARK row for the user and record:
    // 102:128.
    ASSERT_TRUE(dm.SetObjectMarkColor(3, 255, id));
    ASSERT_TRUE(dm.SetObjectMarkColor(3, 128, id));
    EXPECT_EQ(column(QStringLiteral("SELECT AGENT_ID || ':' || MARK_COLOR FROM OBJECT_MARK")),
              QStringList{"102:128"});

    exec(QStringLiteral(
             "UPDATE FLAT SET AGREEMENT_FINISH_DT = '2030-01-01', RENT_UNTIL_DT = '2030-01-01' WHERE ID=%1")
             .arg(id));
    // With both date fields set, removing notice type 2 of the flat leaves OBJECT_NOTICE holding
    // type 1 alone.
    ASSERT_TRUE(dm.DeleteObjectNotice(3, 2, id));
    EXPECT_EQ(column(QStringLiteral("SELECT NOTICE_TYPE FROM OBJECT_NOTICE")), QStringList{"1"});

    // Both fields are reset to 0 so TouchObject must set them again. The check packs them into one
    // number: 2 * 1000 + 102 = 2102.
    exec(QStringLiteral("UPDATE FLAT SET LOCAL_CHANGE_TYPE = 0, EDIT_AGENT_ID = 0 WHERE ID=%1").arg(id));
    ASSERT_TRUE(dm.TouchObject(3, id));
    EXPECT_EQ(
        scalar(
            QStringLiteral("SELECT LOCAL_CHANGE_TYPE * 1000 + EDIT_AGENT_ID FROM FLAT WHERE ID=%1").arg(id)),
        2102);

    // No table for the data class: logged, false, and no statement built.
    EXPECT_FALSE(dm.TouchObject(12, id));
    EXPECT_TRUE(errorLog().contains(QStringLiteral("No table for DataClass=12")));
}

TEST_F(DataQueriesTest, DeleteUnsavedRecordsOfTheUserAndOfUsersWhoCannotWorkHere) {
    // Only records with a null EDIT_DT are removed, and only those of the user, of a blocked user,
    // or of one without local access. Petrova's unsaved flat and the user's saved flat stay. The
    // user's contact, inserted with no EDIT_DT, goes too, and the work is committed.
    exec(QStringLiteral("UPDATE DBUSER SET BLOCKED = 1 WHERE ID = %1").arg(kAdmin));
    flat(1020000001, kIvanov, {{QStringLiteral("EDIT_DT"), QVariant()}});     // mine, never saved
    flat(1020000002, kIvanov);                                                // mine, saved
    flat(1030000001, kPetrova, {{QStringLiteral("EDIT_DT"), QVariant()}});    // another local user's
    flat(1010000001, kAdmin, {{QStringLiteral("EDIT_DT"), QVariant()}});      // a blocked user's
    flat(2010000001, kOtherAgent, {{QStringLiteral("EDIT_DT"), QVariant()}}); // LOCAL_ACCESS = 0
    insert(QStringLiteral("CONTACT"),
           {{QStringLiteral("ID"), 1020000003}, {QStringLiteral("AGENT_ID"), kIvanov}});
    dm.DeleteUnsavedRecords();
    EXPECT_EQ(column(QStringLiteral("SELECT ID FROM FLAT ORDER BY ID")),
              (QStringList{"1020000002", "1030000001"}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT")).toInt(), 0);
    EXPECT_FALSE(dm.DBUpdateTransaction.isActive());
}

TEST_F(DataQueriesTest, NotesOfRecords) {
    flat(1020000005, kIvanov,
         {{QStringLiteral("STREET_ID"), 540131},
          {QStringLiteral("BUILDING_NUM"), 12},
          {QStringLiteral("CORPUS"), "А"}});
    insert(QStringLiteral("COMMERCE"), {{QStringLiteral("ID"), 1020000006},
                                        {QStringLiteral("AGENT_ID"), kIvanov},
                                        {QStringLiteral("STREET_NAME"), "Полевая ул."}});
    insert(QStringLiteral("CONTACT"), {{QStringLiteral("ID"), 1020000007},
                                       {QStringLiteral("NAME_F"), "Петров"},
                                       {QStringLiteral("NAME_I"), "Иван"}});
    // The flat's note takes its street from STREET_ID through the references, the commerce note
    // uses STREET_NAME, and a contact's note is its last and first names.
    EXPECT_EQ(dm.GetObjectNote(3, 1020000005), "Объект - квартира № 5-2, Ленина ул., 12А");
    EXPECT_EQ(dm.GetObjectNote(11, 1020000007), "Петров Иван");
    // A data class with no matching record gives an empty note; data class 12, which has no table,
    // throws EInvalidArgument.
    EXPECT_EQ(dm.GetObjectNote(4, 1020000005), ""); // no such demand
    EXPECT_EQ(dm.GetCommerceNote(1020000006), "Объект - коммерческая недвижимость № 6-2, Полевая ул.");
    EXPECT_THROW(dm.GetObjectNote(12, 1), EInvalidArgument);

    // Without its procedure, GetCommerceNote returns an empty string and logs the procedure name
    // instead of throwing.
    exec(QStringLiteral("DROP PROCEDURE GET_COMMERCE_NOTE"));
    EXPECT_EQ(dm.GetCommerceNote(1020000006), "");
    EXPECT_TRUE(errorLog().contains(QStringLiteral("GET_COMMERCE_NOTE")));
}

TEST_F(DataQueriesTest, UnreadCommentsMeantForTheUser) {
    flat(1020000001, kIvanov);
    flat(1030000001, kPetrova);
    struct Case {
        const char* what;
        qint64 object;
        int writer, to;
        int viewed;
        bool expected;
    };
    // True only for an unread comment written by someone else that is either addressed to the user
    // or, when TO_AGENT_ID is 0, attached to the user's own record.
    const Case cases[] = {
        {"nothing", 0, 0, 0, 0, false},
        {"on my record, to its agent", 1020000001, kPetrova, 0, 0, true},
        {"on my record, read", 1020000001, kPetrova, 0, 1, false},
        {"written by me", 1020000001, kIvanov, 0, 0, false},
        {"on my record, to someone else", 1020000001, kPetrova, kAdmin, 0, false},
        {"on another record, to me", 1030000001, kAdmin, kIvanov, 0, true},
        {"on another record, to its agent", 1030000001, kAdmin, 0, 0, false},
    };
    for (const Case& c : cases) {
        exec(QStringLiteral("DELETE FROM OBJECT_COMMENT"));
        if (c.object != 0)
            insert(QStringLiteral("OBJECT_COMMENT"), {{QStringLiteral("ID"), 1},
                                                      {QStringLiteral("DATA_CLASS"), 3},
                                                      {QStringLiteral("OBJECT_ID"), c.object},
                                                      {QStringLiteral("AGENT_ID"), c.writer},
                                                      {QStringLiteral("TO_AGENT_ID"), c.to},
                                                      {QStringLiteral("VIEWED"), c.viewed}});
        EXPECT_EQ(dm.HasUnreadComments(), c.expected) << c.what;
        // Rolled back between cases so each check starts without the previous case's transaction.
        dm.rollbackQuietly(dm.DBUpdateTransaction);
    }
}

TEST_F(DataQueriesTest, ContactNameExistsByTheNamesGiven) {
    struct Contact {
        qint64 id;
        const char *f, *i, *o;
    };
    for (const Contact& c :
         {Contact{1020000001, "", "Анна", ""}, Contact{1020000002, "Петров", "Иван", ""},
          Contact{1020000003, "Сидоров", "Олег", "Игоревич"}, Contact{1020000004, "", "Олег", "Ильич"}})
        insert(QStringLiteral("CONTACT"), {{QStringLiteral("ID"), c.id},
                                           {QStringLiteral("AGENT_ID"), kIvanov},
                                           {QStringLiteral("NAME_F"), QString::fromUtf8(c.f)},
                                           {QStringLiteral("NAME_I"), QString::fromUtf8(c.i)},
                                           {QStringLiteral("NAME_O"), QString::fromUtf8(c.o)}});
    struct Case {
        // The fields follow the argument order of the call: last, middle, then first name.
        const char *f, *o, *i;
        qint64 own;
        bool expected;
    };
    // Names compare without regard to case, and own excludes that contact from the search. The
    // cases fix how an empty part on either side counts. No error may be logged.
    const Case cases[] = {
        {"", "", "анна", 0, true},           // first name only: others' empty last and middle names
        {"", "", "иван", 0, false},          // Петров Иван has a last name
        {"", "", "Анна", 1020000001, false}, // itself
        {"петров", "", "Иван", 0, true},
        {"Петров", "", "Анна", 0, false},
        {"", "ильич", "Олег", 0, true},
        {"Сидоров", "Игоревич", "Олег", 0, true},
        {"Сидоров", "Ильич", "Олег", 0, true}, // the other has no last name
        {"Смирнов", "Игоревич", "Олег", 0, false},
        {"Петров", "", "", 0, false}, // no first name: all three must match
    };
    for (const Case& c : cases)
        EXPECT_EQ(dm.ContactNameExists(dm.DBTransaction, QString::fromUtf8(c.f), QString::fromUtf8(c.o),
                                       QString::fromUtf8(c.i), c.own),
                  c.expected)
            << c.f << " " << c.i << " " << c.o;
    EXPECT_TRUE(errorLog().isEmpty());
}

TEST_F(DataQueriesTest, ContactPhoneExistsComparesRawFormsOfABoundPhone) {
    insert(QStringLiteral("CONTACT"), {{QStringLiteral("ID"), 1020000001},
                                       {QStringLiteral("AGENT_ID"), kIvanov},
                                       {QStringLiteral("PHONE_MOBILE_1"), "8-912-111-22-33"}});
    // The stored and the typed numbers are written differently yet match, while a different last
    // digit does not. Passing the contact's own id skips it.
    EXPECT_TRUE(dm.ContactPhoneExists(dm.DBTransaction, QStringLiteral("+7 (912) 111-22-33"), 0));
    EXPECT_FALSE(dm.ContactPhoneExists(dm.DBTransaction, QStringLiteral("+7 (912) 111-22-33"), 1020000001));
    EXPECT_FALSE(dm.ContactPhoneExists(dm.DBTransaction, QStringLiteral("912 111-22-34"), 0));
    // A quote is a value like any other: no broken statement (which would answer true).
    EXPECT_FALSE(dm.ContactPhoneExists(dm.DBTransaction, QStringLiteral("912') or 1=1 or ('"), 0));
    EXPECT_TRUE(errorLog().isEmpty());
}

TEST_F(DataQueriesTest, CompanyAndExcelSectionNames) {
    insert(QStringLiteral("COMPANY"), {{QStringLiteral("ID"), 1020000001},
                                       {QStringLiteral("AGENT_ID"), kIvanov},
                                       {QStringLiteral("FULL_NAME"), "ООО «Ромашка»"},
                                       {QStringLiteral("NAME"), "Ромашка"},
                                       {QStringLiteral("NAME_AS"), "РМ"}});
    struct Case {
        const char *full, *name, *shortName;
        qint64 own;
        bool expected;
    };
    // Any given name is compared with each of the other company's three names, ignoring case. For
    // example, a short name matches a stored FULL_NAME, and NAME_AS matches a given name. Own id
    // excludes the company itself.
    const Case cases[] = {
        {"", "", "ооо «ромашка»", 0, true}, // the short name equals the other's full name
        {"Ромашка", "", "", 0, true},
        {"", "рм", "", 0, true},
        {"ООО «Лютик»", "Лютик", "Л", 0, false},
        {"ООО «Ромашка»", "Ромашка", "РМ", 1020000001, false},
        {"", "", "", 0, false}, // nothing to compare
    };
    for (const Case& c : cases)
        EXPECT_EQ(dm.CompanyNameExists(dm.DBTransaction, QString::fromUtf8(c.full), c.own,
                                       QString::fromUtf8(c.name), QString::fromUtf8(c.shortName)),
                  c.expected)
            << c.full << "/" << c.name << "/" << c.shortName;

    insert(QStringLiteral("EXCEL_SECTION"), {{QStringLiteral("ID"), 5},
                                             {QStringLiteral("TEMPLATE_ID"), 7},
                                             {QStringLiteral("NAME"), "Квартиры"}});
    // Section names compare without case, only within the same template, and skip the section
    // whose id is passed.
    EXPECT_TRUE(dm.ExcelSectionNameExists(dm.DBTransaction, QStringLiteral("КВАРТИРЫ"), 0, 7));
    EXPECT_FALSE(dm.ExcelSectionNameExists(dm.DBTransaction, QStringLiteral("квартиры"), 0, 8));
    EXPECT_FALSE(dm.ExcelSectionNameExists(dm.DBTransaction, QStringLiteral("квартиры"), 5, 7));

    insert(QStringLiteral("OBJECT_FILE"), {{QStringLiteral("ID"), 1},
                                           {QStringLiteral("DATA_CLASS"), 3},
                                           {QStringLiteral("OBJECT_ID"), 9},
                                           {QStringLiteral("FILENAME"), "plan.pdf"}});
    // A file name counts only under the same data class and object.
    EXPECT_TRUE(dm.ObjectFileExists(dm.DBTransaction, 3, 9, QStringLiteral("plan.pdf")));
    EXPECT_FALSE(dm.ObjectFileExists(dm.DBTransaction, 4, 9, QStringLiteral("plan.pdf")));
    EXPECT_TRUE(errorLog().isEmpty());

    // A check that fails counts as a duplicate.
    fb::Database detached;
    // A database that was never opened makes every check's query fail, and each failure is logged.
    fb::Transaction broken(detached);
    EXPECT_TRUE(dm.ContactPhoneExists(broken, QStringLiteral("912"), 0));
    EXPECT_TRUE(dm.CompanyNameExists(broken, QStringLiteral("Лютик"), 0, QString(), QString()));
    EXPECT_FALSE(errorLog().isEmpty());
}

TEST_F(DataQueriesTest, AutoMatchSwitchAndItsVisibility) {
    flat(1020000001, kIvanov);
    flat(1030000001, kPetrova);
    insert(QStringLiteral("FLAT_DEMAND"), {{QStringLiteral("ID"), 1030000002},
                                           {QStringLiteral("AGENCY_ID"), 1},
                                           {QStringLiteral("FILIAL_ID"), 11},
                                           {QStringLiteral("AGENT_ID"), kPetrova}});
    flat(2010000001, kOtherAgent);
    // The write commits on its own, so DBUpdateTransaction is inactive afterwards and the row
    // carries LOCAL_CHANGE_TYPE 2. A record with no switch row reads as off.
    ASSERT_TRUE(dm.SetAutoMatchSwitch(dm.DBUpdateTransaction, 3, 1020000001, true));
    EXPECT_FALSE(dm.DBUpdateTransaction.isActive());
    EXPECT_TRUE(dm.GetAutoMatchSwitch(dm.DBTransaction, 3, 1020000001));
    EXPECT_FALSE(dm.GetAutoMatchSwitch(dm.DBTransaction, 3, 1030000001));
    EXPECT_EQ(scalar(QStringLiteral("SELECT LOCAL_CHANGE_TYPE FROM AUTO_MATCH_SWITCH")).toInt(), 2);
    // Switching on the other agency's flat lets the case below show that the agency boundary hides
    // it, not a missing switch.
    ASSERT_TRUE(dm.SetAutoMatchSwitch(dm.DBUpdateTransaction, 3, 2010000001, true));

    struct Case {
        const char* what;
        int user;
        bool boss, filialBoss;
        int filial;
        int dataClass;
        qint64 id;
        bool expected;
    };
    // Offers of data class 3 show only with the switch on and only to their agent or the agency's
    // boss. The demand of data class 4 has no switch row and is still visible to the boss and to
    // its own filial's boss, but not to another filial's boss.
    const Case cases[] = {
        {"own offer, switched on", kIvanov, false, false, 0, 3, 1020000001, true},
        {"another agent's offer, switch off, boss", kAdmin, true, false, 0, 3, 1030000001, false},
        {"another agent's offer, switched on, boss", kAdmin, true, false, 0, 3, 1020000001, true},
        {"another agent's offer, switched on, agent", kPetrova, false, false, 11, 3, 1020000001, false},
        {"demand of the agency, boss", kAdmin, true, false, 0, 4, 1030000002, true},
        {"demand of the filial, its boss", kPetrova, false, true, 11, 4, 1030000002, true},
        {"demand of another filial's agent, filial boss", kIvanov, false, true, 12, 4, 1030000002, false},
        {"other agency's offer, switched on, boss", kAdmin, true, false, 0, 3, 2010000001, false},
        {"no record", kIvanov, false, false, 0, 3, 42, false},
    };
    for (const Case& c : cases) {
        // login resets the whole current user, so each case gets exactly its own boss flags and
        // filial.
        login(c.user, c.boss, c.filialBoss, c.filial);
        EXPECT_EQ(dm.IsAutoMatchVisible(dm.DBTransaction, c.dataClass, c.id), c.expected) << c.what;
    }

    // A failed write rolls the caller's transaction back.
    exec(QStringLiteral("ALTER TABLE AUTO_MATCH_SWITCH ADD CONSTRAINT CK_TEST CHECK (SWITCH_ON = 1)"));
    // This uncommitted CONFIG row shows that the failing write rolls back everything in the
    // caller's transaction, not just its own statement.
    fb::insertRow(
        dm.DBUpdateTransaction, QStringLiteral("CONFIG"),
        {{QStringLiteral("SECTION"), QStringLiteral("T")}, {QStringLiteral("PARAM"), QStringLiteral("P")}});
    EXPECT_FALSE(dm.SetAutoMatchSwitch(dm.DBUpdateTransaction, 3, 1020000001, false));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CONFIG WHERE SECTION='T'")).toInt(), 0);
}

TEST_F(DataQueriesTest, ContactsOfARecord) {
    for (const auto& [contact, agent] :
         {std::pair{1030000010LL, kPetrova}, std::pair{1020000011LL, kIvanov}}) {
        // Petrova's contact sits in filial 11 and Ivanov's in filial 0. The check limited by
        // rights (last argument true) finds a contact only once Ivanov's own client is attached.
        insert(QStringLiteral("CONTACT"), {{QStringLiteral("ID"), contact},
                                           {QStringLiteral("AGENCY_ID"), 1},
                                           {QStringLiteral("FILIAL_ID"), agent == kPetrova ? 11 : 0},
                                           {QStringLiteral("AGENT_ID"), agent}});
    }
    insert(QStringLiteral("OBJECT_CONTACT"), {{QStringLiteral("DATA_CLASS"), 3},
                                              {QStringLiteral("OBJECT_ID"), 5},
                                              {QStringLiteral("CONTACT_ID"), 1030000010LL}});
    EXPECT_TRUE(dm.HasObjectContact(dm.DBTransaction, 3, 5, false));
    EXPECT_FALSE(dm.HasObjectContact(dm.DBTransaction, 3, 5, true)); // Petrova's client
    EXPECT_FALSE(dm.HasObjectContact(dm.DBTransaction, 3, 6, false));
    insert(QStringLiteral("OBJECT_CONTACT"), {{QStringLiteral("DATA_CLASS"), 3},
                                              {QStringLiteral("OBJECT_ID"), 5},
                                              {QStringLiteral("CONTACT_ID"), 1020000011LL}});
    EXPECT_TRUE(dm.HasObjectContact(dm.DBTransaction, 3, 5, true));
    // Ids come back joined by commas in no fixed order, so they are compared as a set; a record
    // with no contacts gives an empty string.
    const QStringList ids = dm.GetObjectContactIds(dm.DBTransaction, 3, 5).split(u',');
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()), (QSet<QString>{"1030000010", "1020000011"}));
    EXPECT_EQ(dm.GetObjectContactIds(dm.DBTransaction, 3, 6), "");

    int boxes = 0;
    SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
        ++boxes;
        EXPECT_EQ(r.text, "В ходе выполнения операции произошла ошибка");
        return QMessageBox::Ok;
    });
    // Without GET_OBJECT_RIGHT the rights check fails: one message box reports the error and the
    // answer is false.
    exec(QStringLiteral("DROP PROCEDURE GET_OBJECT_RIGHT"));
    EXPECT_FALSE(dm.HasObjectContact(dm.DBTransaction, 3, 5, true));
    EXPECT_EQ(boxes, 1);
}

TEST_F(DataQueriesTest, NewestEditOfTheUser) {
    flat(1020000001, kIvanov, {{QStringLiteral("EDIT_AGENT_ID"), kIvanov}});
    insert(QStringLiteral("CONTACT"),
           {{QStringLiteral("ID"), 1020000002},
            {QStringLiteral("EDIT_AGENT_ID"), kIvanov},
            {QStringLiteral("EDIT_DT"), QDateTime(QDate(2024, 6, 2), QTime(9, 30))}});
    flat(1030000001, kPetrova,
         {{QStringLiteral("EDIT_AGENT_ID"), kPetrova},
          {QStringLiteral("EDIT_DT"), QDateTime(QDate(2025, 1, 1), QTime())}});
    // The newest EDIT_DT among the user's edits is taken across both FLAT and CONTACT; Petrova's
    // later edit is not counted. A user with no edits gets an invalid date, as does a missing
    // procedure, which is also logged.
    EXPECT_EQ(dm.GetLastEditDate(), QDateTime(QDate(2024, 6, 2), QTime(9, 30)));
    login(kAdmin);
    EXPECT_FALSE(dm.GetLastEditDate().isValid());
    exec(QStringLiteral("DROP PROCEDURE GET_LAST_EDIT_DT"));
    EXPECT_FALSE(dm.GetLastEditDate().isValid());
    EXPECT_TRUE(errorLog().contains(QStringLiteral("GET_LAST_EDIT_DT")));
}

TEST_F(DataQueriesTest, ImportTokensInUse) {
    flat(1020000001, kIvanov, {{QStringLiteral("IMPORT_TOKEN"), "avito"}});
    flat(1020000002, kIvanov, {{QStringLiteral("IMPORT_TOKEN"), ""}});
    insert(QStringLiteral("LAND"),
           {{QStringLiteral("ID"), 1020000003}, {QStringLiteral("IMPORT_TOKEN"), "avito"}});
    insert(QStringLiteral("GARAGE"),
           {{QStringLiteral("ID"), 1020000004}, {QStringLiteral("IMPORT_TOKEN"), "cian"}});
    // The prior list content is replaced, not extended. A token used in both FLAT and LAND appears
    // once, and an empty token is skipped. The order is not fixed, so the list is sorted.
    QStringList tokens{QStringLiteral("old")};
    dm.GetImportTokens(tokens);
    tokens.sort();
    EXPECT_EQ(tokens, (QStringList{"avito", "cian"}));
}

TEST_F(DataQueriesTest, ReloadReferencesLoadsBooksPartnerSitesAndLevels) {
    CurrentUser().AgencyCityId = 5401;
    TReferenceList refs(dm.DBTransaction);
    TReferenceList::setInstance(&refs);
    // Without a TPublicLevelList instance the reload fails and logs the missing openness levels.
    // With both instances set, it fills the user book and the level list.
    EXPECT_FALSE(dm.ReloadReferences()); // no openness levels yet
    EXPECT_TRUE(errorLog().contains(QStringLiteral("openness levels")));
    TPublicLevelList levels(dm.DBTransaction);
    TPublicLevelList::setInstance(&levels);
    EXPECT_TRUE(dm.ReloadReferences());
    EXPECT_NE(refs.FindReference(0, RefKind::Users), nullptr);
    EXPECT_GT(levels.Count(), 0);

    // The procedure fails when it runs: other routines of the schema depend on it, so it cannot go.
    exec(QStringLiteral("ALTER PROCEDURE GET_PUBLIC_LEVEL_FIELDS (LEVEL_ID BIGINT) RETURNS (PUBLIC_FIELDS "
                        "VARCHAR(16000)) AS BEGIN PUBLIC_FIELDS = 1 / 0; SUSPEND; END"));
    EXPECT_FALSE(dm.ReloadReferences());
    // Both instances are cleared before the local lists go out of scope, so nothing is left
    // pointing at them.
    TPublicLevelList::setInstance(nullptr);
    TReferenceList::setInstance(nullptr);
}

TEST_F(DataQueriesTest, DeleteReferencesRemovesTheServersBooksOnly) {
    ASSERT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM REFERENCE")).toInt(), 0);
    const int users = scalar(QStringLiteral("SELECT COUNT(*) FROM DBUSER")).toInt();
    // Reference, address and currency tables are emptied, while DBUSER and PUBLIC_LEVEL keep their
    // rows. The work is committed, leaving no update transaction open.
    dm.DeleteReferences();
    for (const char* table : {"REFERENCE", "ADDRESS1", "ADDRESS2", "ADDRESS3", "CURRENCY"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(), 0)
            << table;
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DBUSER")).toInt(), users);
    EXPECT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM PUBLIC_LEVEL")).toInt(), 0);
    EXPECT_FALSE(dm.DBUpdateTransaction.isActive());
}

} // namespace
