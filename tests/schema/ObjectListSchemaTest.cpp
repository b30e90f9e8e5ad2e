/*
 * Checks the database schema behind the object lists by building the same SQL the lists build and
 * running it against a temporary database. The bare-schema test only prepares every statement. The
 * fixture tests load the demo data and share one transaction, tr, for all their queries. Free
 * helpers compose the lists' selects and owner-mode conditions. The fixture binds the standard
 * parameters, fills TMP_SEARCH_IDS, which every search condition reads, and fetches single columns
 * or values. Further tests cover the rights procedures, pending transfers, record relations, and
 * the columns the views expose.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "firebird/Error.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

using namespace fb;

namespace {

// The demo agency: Смирнова (101) heads it, Иванов (102) is an agent, Петрова (103) heads the
// filial 11; Кузнецов (201) works for the other agency.
constexpr int kBoss = 101;
// User ids of the demo data. The owner conditions and the rights cases write them into the SQL as
// literals, so they must match the demo rows.
constexpr int kAgent = 102;
constexpr int kFilialBoss = 103;
constexpr int kOtherAgencyUser = 201;
// The agency and filial the demo users belong to. The owner builders compare AGENCY_ID and
// FILIAL_ID with them.
constexpr int kAgency = 1;
constexpr int kFilial = 11;

// Indexed by data class 1 to 10, which is the range every loop here runs over, so the leading
// nullptr slot is never read. A class's view is the table name with a "V_" prefix.
const char* const kEstateTables[] = {nullptr, "COMMERCE", "COMMERCE_DEMAND", "FLAT", "FLAT_DEMAND", "HOUSE",
                                     "HOUSE_DEMAND", "GARAGE", "GARAGE_DEMAND", "LAND", "LAND_DEMAND"};

// The estate list's select: the view with the record's client, the user's mark and the messages.
QString estateSelect(int dataClass) {
    // For example, data class 3 reads V_FLAT. Each procedure is joined ON 1=1 as a LEFT JOIN, so a
    // record still yields its row when the procedure or mark returns nothing. :DATA_CLASS and
    // :DBUSER_ID are left unbound here; listRows binds them.
    return QStringLiteral(
               "SELECT m.*, n.CONTACT_STR, n.CONTACT_NAME, n.CONTACT_COMPANY, n.CONTACT_PHONE_WORK, "
               "n.CONTACT_PHONE_MOBILE, n.CONTACT_PHONE_HOME, n.CONTACT_EMAIL, om.MARK_COLOR, com.COMMENTS_STR FROM V_%1 m "
               "LEFT JOIN GET_OBJECT_CONTACT_NOTE(:DATA_CLASS, m.ID, :DBUSER_ID, m.agent_id, m.filial_id, "
               "m.access_agent_ids) n ON 1=1 "
               "LEFT JOIN V_OBJECT_MARK om ON om.DBUSER_ID=:DBUSER_ID and om.DATA_CLASS=:DATA_CLASS and om.OBJECT_ID=m.ID "
               "LEFT JOIN GET_OBJECT_COMMENTS_STR(:DATA_CLASS, m.ID) com ON 1=1")
        .arg(QString::fromLatin1(kEstateTables[dataClass]));
}

// The contacts list's select of a sub-class (6 by category, 7 by company, 9 active).
QString contactSelect(int subClass) {
    // Joins shared by every sub-class. The alias aa is the row that contactOwnerWhere tests
    // through aa.detail_id to let in clients shared with the user.
    const QString joins = QStringLiteral(
        " LEFT JOIN OBJECT_DETAIL aa ON aa.data_class=11 AND aa.object_id=m.id AND aa.type_id=1007 and "
        "aa.detail_id=:DBUSER_ID LEFT JOIN V_OBJECT_MARK om ON om.DBUSER_ID=:DBUSER_ID and om.DATA_CLASS=:DATA_CLASS and "
        "om.OBJECT_ID=m.ID LEFT JOIN GET_OBJECT_COMMENTS_STR(:DATA_CLASS, m.ID) com ON 1=1");
    // BORN_DT_SORT is month*100+day, so a birth date on 14 March gives 314. Sorting on it orders
    // birthdays by calendar day whatever the year.
    const QString head = QStringLiteral(
        "m.*, EXTRACT(month from born_dt) * 100 + EXTRACT(day from born_dt) BORN_DT_SORT, om.MARK_COLOR, "
        "com.COMMENTS_STR  FROM ");
    // Sub-class 6 reads the per-category view and 7 reads V_CONTACT. Any other value gets the
    // DISTINCT form joined to categories 1 to 4, where DISTINCT folds a client in several of those
    // categories into one row.
    if (subClass == 6)
        return u"SELECT "_qs + head + u"V_CONTACT_BY_CATEGORY m"_qs + joins;
    if (subClass == 7)
        return u"SELECT "_qs + head + u"V_CONTACT m"_qs + joins;
    return u"SELECT DISTINCT "_qs + head + u"V_CONTACT m"_qs + joins +
           u" JOIN CONTACT_CATEGORY cc ON cc.CONTACT_ID=m.id and cc.category_id in (1,2,3,4)"_qs;
}

// The trailing WHERE (1=1) lets callers append " and ..." without checking whether any condition
// came before, as the companies loop does.
const QString kCompanySelect = QStringLiteral(
    "SELECT m.*, om.MARK_COLOR, com.COMMENTS_STR FROM V_COMPANY m\n"
    "LEFT JOIN V_OBJECT_MARK om ON om.DBUSER_ID=:DBUSER_ID and om.DATA_CLASS=:DATA_CLASS and om.OBJECT_ID=m.ID\n"
    "LEFT JOIN GET_OBJECT_COMMENTS_STR(:DATA_CLASS, m.ID) com ON 1=1\nWHERE (1=1)");

// The phone selects of the contacts and companies lists, with the digits bound.
const QString kContactPhoneSelect = QStringLiteral(
    "SELECT DISTINCT pr.object_id FROM OBJECT_PHONE_RAW pr WHERE pr.DATA_CLASS=11 AND pr.phone containing :PHONE\r\n"
    "UNION SELECT DISTINCT c.id FROM OBJECT_PHONE_RAW pr JOIN CONTACT c ON c.company_1_id=pr.object_id or "
    "c.company_2_id=pr.object_id or c.company_3_id=pr.object_id or c.company_4_id=pr.object_id or "
    "c.company_5_id=pr.object_id WHERE pr.data_class=13 and pr.phone containing :PHONE");

// Finds companies whose own phone matches, plus the companies that a client with a matching phone
// names in any of its five company slots.
QString companyPhoneSelect() {
    QString s = QStringLiteral(
        "SELECT DISTINCT pr.object_id FROM OBJECT_PHONE_RAW pr WHERE pr.DATA_CLASS=13 AND pr.phone containing :PHONE");
    // n from 1 to 5 gives the branches for company_1_id to company_5_id. Every branch shares the
    // single :PHONE parameter, which fillSearch binds once.
    for (int n = 1; n <= 5; ++n)
        s += QStringLiteral("\r\nUNION SELECT DISTINCT c.company_%1_id object_id FROM OBJECT_PHONE_RAW pr JOIN CONTACT c ON "
                            "c.id=pr.object_id WHERE pr.data_class=11 and pr.phone containing :PHONE")
                 .arg(n);
    return s;
}

// The owner-mode condition of the contacts list for a user.
QString contactOwnerWhere(int mode, int user, bool boss, bool filialBoss, int subClass) {
    QString w;
    // In mode 0 a plain agent sees their own clients and a filial head sees the filial's, both
    // plus clients shared through aa. The agency head gets no owner condition at all.
    if (mode == 0 && !boss)
        w = (filialBoss ? QStringLiteral("FILIAL_ID=%1").arg(kFilial) : QStringLiteral("AGENT_ID=%1").arg(user)) +
            QStringLiteral(" OR aa.detail_id=%1").arg(user);
    else if (mode == 1)
        w = QStringLiteral("FILIAL_ID=%1").arg(kFilial) +
            (boss || filialBoss ? QString() : QStringLiteral(" AND (AGENT_ID=%1 OR aa.detail_id=%1)").arg(user));
    else if (mode == 2)
        w = QStringLiteral("AGENT_ID=%1").arg(user);
    else if (mode == 3)
        w = QStringLiteral("AGENCY_ID<>%1").arg(kAgency);
    // The parentheses keep an inner OR from binding with the conditions later joined by "and". For
    // example, mode 1 for user 102 with sub-class 7 gives "(FILIAL_ID=11 AND (AGENT_ID=102 OR
    // aa.detail_id=102)) and (1=1)".
    if (!w.isEmpty())
        w = u'(' + w + u')';
    // Sub-classes 7 and 9 append their marker condition. Sub-class 6 adds none, so the head in
    // mode 0 gets an empty string.
    const QString tail = subClass == 7 ? QStringLiteral("(1=1)") : subClass == 9 ? QStringLiteral("(2=2)") : QString();
    if (!tail.isEmpty())
        w += (w.isEmpty() ? QString() : QStringLiteral(" and ")) + tail;
    return w;
}

// Mode 0 is the whole agency, 1 the filial, 2 the user's own records, and any other mode the
// records of other agencies. None of these needs parentheses because none holds an OR.
QString estateOwnerWhere(int mode, int user) {
    switch (mode) {
    case 0: return QStringLiteral("AGENCY_ID=%1").arg(kAgency);
    case 1: return QStringLiteral("FILIAL_ID=%1").arg(kFilial);
    case 2: return QStringLiteral("AGENT_ID=%1").arg(user);
    default: return QStringLiteral("AGENCY_ID<>%1").arg(kAgency);
    }
}

// An empty condition leaves the select bare, which contactOwnerWhere can produce. The condition
// may also carry a trailing ORDER BY, as the one-row re-read does.
QString withWhere(const QString& select, const QString& where) {
    return where.isEmpty() ? select : select + u" WHERE "_qs + where;
}

// The unqualified ID resolves against the list's view. Its hits are whatever fillSearch last put
// into the table within the same transaction.
const QString kSearchWhere = QStringLiteral("(ID IN (SELECT ID FROM TMP_SEARCH_IDS))");

class ObjectListSchemaTest : public ::testing::Test {
protected:
    // Rows of a list select run as the list runs it: the standard parameters set when present.
    // Names the failing statement instead of throwing.
    int listRows(const QString& sql, int dataClass, int user, QString* error = nullptr) {
        // Any fb::Error from preparing, binding or fetching is caught. The result is then -1 with
        // the message copied out, so EXPECT_GT and EXPECT_GE fail and print the statement's error.
        try {
            Query q(tr, sql);
            // Only the names the statement actually holds are bound, so selects and conditions
            // that lack one of the two still run.
            for (const auto& [name, value] : {std::pair{QStringLiteral("DATA_CLASS"), dataClass},
                                             std::pair{QStringLiteral("DBUSER_ID"), user}})
                if (q.hasParam(name))
                    q.setParam(name, value);
            q.open();
            int n = 0;
            // Counts by stepping the whole cursor, so an error raised while fetching later rows
            // also surfaces.
            while (q.next())
                ++n;
            return n;
        } catch (const Error& e) {
            if (error)
                *error = e.message();
            return -1;
        }
    }
    // Fills the search table as the list does: the text search, and the phone select when given.
    void fillSearch(const QString& table, const QString& text, const QString& phoneSelect = {},
                    const QString& digits = {}) {
        // Clearing first makes each call replace the previous hits instead of adding to them. The
        // rows live in tr, so only queries on tr see them.
        Query(tr, QStringLiteral("DELETE FROM TMP_SEARCH_IDS")).execute();
        // The UNION with a phone select also drops ids found by both the text search and the phone
        // search.
        QString sql = QStringLiteral("INSERT INTO TMP_SEARCH_IDS (ID) SELECT id FROM SEARCH_CONTEXT_%1 (:SEARCH_TEXT)").arg(table);
        if (!phoneSelect.isEmpty())
            sql += u" UNION "_qs + phoneSelect;
        Query q(tr, sql);
        q.setParam(QStringLiteral("SEARCH_TEXT"), text);
        // PHONE exists only when a phone select was appended. The digits are bound, never spliced
        // into the SQL.
        if (q.hasParam(QStringLiteral("PHONE")))
            q.setParam(QStringLiteral("PHONE"), digits);
        q.execute();
    }
    QStringList column(const QString& sql) {
        Query q(tr, sql);
        q.open();
        QStringList values;
        while (q.next())
            values << q.field(0).asString();
        return values;
    }
    QString scalar(const QString& sql) {
        const QStringList v = column(sql);
        return v.isEmpty() ? QStringLiteral("<none>") : v.first();
    }
    // Demo records are known by their codes; their ids come from the users' ranges.
    qint64 idOf(const char* table, const QString& code) {
        // Gives 0 when no row has the code, an id no demo record has.
        Query q(tr, QStringLiteral("SELECT ID FROM %1 WHERE CODE=:CODE").arg(QString::fromLatin1(table)));
        q.setParam(QStringLiteral("CODE"), code);
        q.open();
        return q.next() ? q.field(0).asInt64() : 0;
    }
    qint64 contactId(const QString& lastName) {
        return scalar(QStringLiteral("SELECT ID FROM CONTACT WHERE NAME_F='%1'").arg(lastName)).toLongLong();
    }
    // Joins the three flags into one string. For example, "101" means full view, no right to
    // change rights, and edit.
    QString rights(int dataClass, qint64 id, int user) {
        return scalar(QStringLiteral("SELECT ALLOW_FULL_VIEW || ALLOW_CHANGE_RIGHT || ALLOW_EDIT FROM "
                                     "GET_OBJECT_RIGHT(%1, %2, %3)")
                          .arg(dataClass)
                          .arg(id)
                          .arg(user));
    }

    // Members are initialised in declaration order, so the demo database exists before tr starts
    // on it, and tr is destroyed before it.
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    Transaction tr{tdb.db()};
};

// Without a row to run on, the engine still resolves every name of the lists' statements.
TEST(ObjectListSchemaOnlyTest, ListStatementsPrepareOnTheBareSchema) {
    // Built without the demo folder, so the tables are empty and the statements are only prepared,
    // never run.
    dvtest::TempDatabase tdb;
    Transaction tr(tdb.db());
    const QString search = QStringLiteral("INSERT INTO TMP_SEARCH_IDS (ID) SELECT id FROM SEARCH_CONTEXT_%1 (:SEARCH_TEXT)");
    QStringList statements;
    // For each estate class the list's full select with a section, an owner, the search and the
    // sort, plus that class's search insert.
    for (int dc = 1; dc <= 10; ++dc) {
        statements << withWhere(estateSelect(dc), QStringLiteral("ACTIVE_SALE=1 and AGENT_ID=102 and ") + kSearchWhere +
                                                      QStringLiteral(" ORDER BY REG_DT DESC"));
        statements << search.arg(QString::fromLatin1(kEstateTables[dc]));
    }
    // The contact sub-classes use the agent's mode 1 condition, the form with the nested OR and
    // the aa alias.
    for (int subClass : {6, 7, 9})
        statements << withWhere(contactSelect(subClass),
                                contactOwnerWhere(1, kAgent, false, false, subClass) + u" and "_qs + kSearchWhere);
    statements << kCompanySelect + QStringLiteral(" and FILIAL_ID=11 and BUSINESS_TYPE_IDS='1' and REG_DT>'2024-01-01' and ") +
                      kSearchWhere;
    statements << search.arg(QStringLiteral("CONTACT")) + u" UNION "_qs + kContactPhoneSelect;
    statements << search.arg(QStringLiteral("COMPANY")) + u" UNION "_qs + companyPhoneSelect();
    for (const QString& sql : statements) {
        Query q(tr, sql);
        // Each statement that fails to prepare is reported with its SQL and the loop goes on, so
        // one run names every broken statement.
        try {
            q.prepare();
        } catch (const Error& e) {
            ADD_FAILURE() << e.message().toStdString() << "\n" << sql.toStdString();
        }
    }
}

TEST_F(ObjectListSchemaTest, EstateListsRunWithEverySectionOwnerModeAndSearch) {
    // Section conditions indexed 1 to 4. Slot 0 is never read.
    const char* const sections[] = {nullptr, "ACTIVE_NOT=0", "ACTIVE_SALE=1", "ACTIVE_RENT=1", "ACTIVE_NOT=1"};
    for (int dc = 1; dc <= 10; ++dc) {
        const QString select = estateSelect(dc);
        // Every record of the demo holds "Демо" in its note.
        fillSearch(QString::fromLatin1(kEstateTables[dc]), QStringLiteral("демо"));
        for (int mode = 0; mode <= 3; ++mode) {
            const QString owner = estateOwnerWhere(mode, kAgent);
            QString error;
            EXPECT_GT(listRows(withWhere(select, owner), dc, kAgent, &error), 0)
                << dc << " mode " << mode << " " << error.toStdString();
            EXPECT_GT(listRows(withWhere(select, owner + u" and "_qs + kSearchWhere), dc, kAgent, &error), 0)
                << dc << " mode " << mode << " with search " << error.toStdString();
            for (int section = 1; section <= 4; ++section) {
                const QString where = QString::fromLatin1(sections[section]) + u" and "_qs + owner;
                const int rows = listRows(withWhere(select, where), dc, kAgent, &error);
                // Each section must at least run. Only for the whole agency (mode 0) is a row
                // required.
                EXPECT_GE(rows, 0) << dc << " section " << section << " mode " << mode << " " << error.toStdString();
                // The agency has records of every section; the filtered re-read of one row
                // (ID unqualified) and the sort on REG_DT must resolve as well.
                if (mode == 0) {
                    EXPECT_GT(rows, 0) << dc << " section " << section;
                }
            }
        }
        // Any existing record of the class serves for the one-row re-read.
        const qint64 any = scalar(QStringLiteral("SELECT FIRST 1 ID FROM %1").arg(QString::fromLatin1(kEstateTables[dc])))
                               .toLongLong();
        QString error;
        // Exactly one row is expected. The unqualified ID must resolve only against the view, and
        // the sort must resolve on the joined select.
        EXPECT_EQ(listRows(withWhere(select, QStringLiteral("ID = %1 ORDER BY REG_DT DESC").arg(any)),
                           dc, kAgent, &error),
                  1)
            << dc << " " << error.toStdString();
    }
}

TEST_F(ObjectListSchemaTest, ContactAndCompanyListsRunInEveryOwnerModeAndWithSearch) {
    struct User {
        int id;
        bool boss, filialBoss;
    };
    // One user per role. The flags steer contactOwnerWhere's branches for that user.
    const User users[] = {{kBoss, true, false}, {kFilialBoss, false, true}, {kAgent, false, false}};
    // A search that matches every demo client: each of them has a mobile phone starting "+7 (913)"
    // or "8 913".
    fillSearch(QStringLiteral("CONTACT"), QStringLiteral("913"));
    for (int subClass : {6, 7, 9}) {
        for (const User& u : users) {
            for (int mode = 0; mode <= 3; ++mode) {
                const QString where = contactOwnerWhere(mode, u.id, u.boss, u.filialBoss, subClass);
                QString error;
                // Contacts run with data class 11. Every combination of sub-class, user and mode
                // must return rows.
                EXPECT_GT(listRows(withWhere(contactSelect(subClass), where), 11, u.id, &error), 0)
                    << "sub-class " << subClass << " user " << u.id << " mode " << mode << ": " << where.toStdString()
                    << " " << error.toStdString();
                // Without an owner condition the search stands alone; otherwise it is joined with
                // "and".
                const QString searched = where.isEmpty() ? kSearchWhere : where + u" and "_qs + kSearchWhere;
                EXPECT_GT(listRows(withWhere(contactSelect(subClass), searched), 11, u.id, &error), 0)
                    << "sub-class " << subClass << " user " << u.id << " mode " << mode << " with search "
                    << error.toStdString();
            }
        }
    }
    fillSearch(QStringLiteral("COMPANY"), QStringLiteral("г. Приреченск"));
    // Modes 0 and 3 add no owner condition to the companies list, which runs with data class 13.
    const char* const companyOwner[] = {"", "FILIAL_ID=11", "AGENT_ID=103", ""};
    for (int mode = 0; mode <= 3; ++mode) {
        for (const QString& extra : {QString(), kSearchWhere}) {
            QString sql = kCompanySelect;
            // True when the condition's first character is not the terminating zero, that is, when
            // the string is not empty.
            if (*companyOwner[mode])
                sql += u" and "_qs + QString::fromLatin1(companyOwner[mode]);
            if (!extra.isEmpty())
                sql += u" and "_qs + extra;
            QString error;
            // The ORDER BY comes after all the appended conditions, so the statement stays valid
            // in every branch.
            EXPECT_GT(listRows(sql + u" ORDER BY REG_DT"_qs, 13, kFilialBoss, &error), 0)
                << "companies mode " << mode << " " << error.toStdString();
        }
    }
}

TEST_F(ObjectListSchemaTest, ClientsGroupByCategoryAndTheAgentSeesSharedClients) {
    // The grouped list: one row per category, category 0 for a client without one.
    EXPECT_EQ(column(QStringLiteral("SELECT CATEGORY_ID FROM V_CONTACT_BY_CATEGORY WHERE NAME_F='Гусев' ORDER BY 1")),
              (QStringList{"1", "3"}));
    EXPECT_EQ(column(QStringLiteral("SELECT CATEGORY_ID FROM V_CONTACT_BY_CATEGORY WHERE NAME_F='Захарова'")),
              QStringList{"0"});
    EXPECT_EQ(scalar(QStringLiteral("SELECT CATEGORY_STR FROM V_CONTACT WHERE NAME_F='Гусев'")), "Покупатели, Арендаторы");
    // The group rows of that list in the order of their captions.
    EXPECT_EQ(column(QStringLiteral("SELECT ID, 'Категория ' || NAME AS NAME FROM REFERENCE_LOCAL WHERE TYPE_ID=2001 AND "
                                    "ID>0\nUNION SELECT ID, NAME FROM REFERENCE_LOCAL WHERE TYPE_ID=2001 AND ID=0 ORDER BY 2"))
                  .join(u','),
              "0,3,4,5,1,2");
    // The second company slot is expected to come out as nothing after the last '/'.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COMPANY_1 || '/' || COMPANY_1_STR || '/' || COMPANY_2 FROM V_CONTACT "
                                    "WHERE NAME_F='Орлов'")),
              "Ромашка/Ромашка (директор)/");

    // Никитин is Петрова's client shared with Иванов: he is in Иванов's agency list, Белова of
    // Иванов too, Петрова's other clients are not.
    QString sql = withWhere(contactSelect(7), contactOwnerWhere(0, kAgent, false, false, 7)).replace(
        QStringLiteral("SELECT m.*"), QStringLiteral("SELECT m.NAME_F"));
    // The replace narrows the select to NAME_F. Both parameters are bound directly here rather
    // than through listRows.
    Query q(tr, sql);
    q.setParam(QStringLiteral("DBUSER_ID"), kAgent);
    q.setParam(QStringLiteral("DATA_CLASS"), 11);
    q.open();
    QSet<QString> names;
    while (q.next())
        names.insert(q.field(QStringLiteral("NAME_F")).asString());
    EXPECT_TRUE(names.contains(QStringLiteral("Никитин")));
    EXPECT_TRUE(names.contains(QStringLiteral("Белова")));
    EXPECT_FALSE(names.contains(QStringLiteral("Фролова")));
}

// The same typed number is used as the search text throughout. Only the digits passed in as a
// bound value reach the phone select.
TEST_F(ObjectListSchemaTest, PhoneSearchFindsClientsThroughTheirCompanysPhone) {
    // "+7 (912) 345-67-89" is the phone of ООО «Ромашка», where Орлов and Захарова work; its digits
    // reach the phone select only as a bound value.
    const QString typed = QStringLiteral("+7 (912) 345-67-89");
    const QString digits = QStringLiteral("9123456789");
    const QString names = QStringLiteral("SELECT LIST(NAME_F, ',') FROM (SELECT NAME_F FROM CONTACT WHERE ID IN "
                                         "(SELECT ID FROM TMP_SEARCH_IDS) ORDER BY NAME_F)");
    // Without a phone select, only the clients' own texts are searched.
    fillSearch(QStringLiteral("CONTACT"), typed);
    EXPECT_EQ(scalar(names), "") << "the clients' own texts do not hold the company's phone";
    fillSearch(QStringLiteral("CONTACT"), typed, kContactPhoneSelect, digits);
    EXPECT_EQ(scalar(names), "Захарова,Орлов");
    // The client's own mobile, in part.
    fillSearch(QStringLiteral("CONTACT"), QStringLiteral("8 913 503-33"), kContactPhoneSelect, QStringLiteral("91350333"));
    EXPECT_EQ(scalar(names), "Гусев");
    // A text with letters searches the texts alone: every word must occur.
    fillSearch(QStringLiteral("CONTACT"), QStringLiteral("орлов андрей"));
    EXPECT_EQ(scalar(names), "Орлов");
    fillSearch(QStringLiteral("CONTACT"), QStringLiteral("орлов марина"));
    EXPECT_EQ(scalar(names), "");

    // Companies: by their own phone and by a client's phone.
    const QString companies = QStringLiteral("SELECT LIST(NAME, ',') FROM (SELECT NAME FROM COMPANY WHERE ID IN "
                                             "(SELECT ID FROM TMP_SEARCH_IDS) ORDER BY NAME)");
    fillSearch(QStringLiteral("COMPANY"), typed, companyPhoneSelect(), digits);
    EXPECT_EQ(scalar(companies), "Ромашка");
    // A client's phone leads to the companies in that client's slots.
    fillSearch(QStringLiteral("COMPANY"), QStringLiteral("+7 (913) 504-44-44"), companyPhoneSelect(),
               QStringLiteral("9135044444"));
    EXPECT_EQ(scalar(companies), "Соколов") << "Никитин's company";
}

TEST_F(ObjectListSchemaTest, EstateSearchFindsAddressNumberAndNoteInAnyCase) {
    struct Case {
        const char* table;
        const char* text;
        const char* codes;
    };
    const Case cases[] = {
        {"FLAT", "ленина", "Кв-1"},              // street of the address book, other case
        {"FLAT", "МИРА 25б", "Кв-3"},            // street and building with its corpus
        {"FLAT", "аренда", "Кв-2"},              // a word of the note (a BLOB)
        {"GARAGE", "Г-4", "Г-4"},                // the code
        {"LAND_DEMAND", "демо архиве", "УЗ-3"},  // two words, both needed
        {"COMMERCE", "квартира", ""},            // nothing
    };
    for (const Case& c : cases) {
        fillSearch(QString::fromLatin1(c.table), QString::fromUtf8(c.text));
        // COALESCE turns the null LIST of no hits into an empty string, which is the expected
        // value of the "nothing" case.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COALESCE(LIST(CODE, ','), '') FROM %1 WHERE ID IN (SELECT ID FROM "
                                        "TMP_SEARCH_IDS)")
                             .arg(QString::fromLatin1(c.table))),
                  QString::fromUtf8(c.codes))
            << c.table << " " << c.text;
    }
    // The record's number as users see it: its place in its user's range and the user's number.
    const qint64 flat = idOf("FLAT", QStringLiteral("Кв-1"));
    // The search text is the id modulo 10,000,000 followed by "-2". For example, an id of 30000042
    // gives "42-2".
    fillSearch(QStringLiteral("FLAT"), QStringLiteral("%1-2").arg(flat % 10000000));
    // The hits must be this one id and no other.
    EXPECT_EQ(column(QStringLiteral("SELECT ID FROM TMP_SEARCH_IDS")), QStringList{QString::number(flat)});
}

TEST_F(ObjectListSchemaTest, ListsOnOneConnectionKeepTheirOwnSearchHits) {
    // Each list searches in its own read transaction.
    Transaction flats(tdb.db()), garages(tdb.db());
    // Both the fill and the read go through the transaction passed in, not through tr.
    auto fill = [](Transaction& t, const char* table, const char* text) {
        Query q(t, QStringLiteral("INSERT INTO TMP_SEARCH_IDS (ID) SELECT id FROM SEARCH_CONTEXT_%1 (:SEARCH_TEXT)")
                       .arg(QString::fromLatin1(table)));
        q.setParam(QStringLiteral("SEARCH_TEXT"), QString::fromUtf8(text));
        q.execute();
    };
    auto hits = [](Transaction& t, const char* table) {
        Query q(t, QStringLiteral("SELECT LIST(CODE) FROM %1 WHERE ID IN (SELECT ID FROM TMP_SEARCH_IDS)")
                       .arg(QString::fromLatin1(table)));
        q.open();
        return q.next() ? q.field(0).asString() : QString();
    };
    fill(flats, "FLAT", "ленина");
    fill(garages, "GARAGE", "Г-2");
    EXPECT_EQ(hits(flats, "FLAT"), "Кв-1");
    EXPECT_EQ(hits(garages, "GARAGE"), "Г-2");
    // The garages transaction holds only garage hits, so no flat matches in it.
    EXPECT_EQ(hits(garages, "FLAT"), "");
    flats.commit();
    // After the commit and a new start, the earlier hits are gone from the table, so a refresh has
    // to search again.
    flats.start();
    EXPECT_EQ(hits(flats, "FLAT"), "") << "a refresh searches again";
}

TEST_F(ObjectListSchemaTest, JoinedTextsOfAListRow) {
    const qint64 flat = idOf("FLAT", QStringLiteral("Кв-1"));
    const qint64 marked = idOf("FLAT", QStringLiteral("Кв-2"));
    // %1 is the record id and %2 the user. Each joined text shows "<null>" when absent, so every
    // column is visible in one string.
    const QString row = QStringLiteral(
        "SELECT COALESCE(n.CONTACT_STR, '<null>') || ' | ' || COALESCE(n.CONTACT_COMPANY, '<null>') || ' | ' || "
        "COALESCE(om.MARK_COLOR, '<null>') || ' | ' || COALESCE(com.COMMENTS_STR, '<null>') FROM V_FLAT m "
        "LEFT JOIN GET_OBJECT_CONTACT_NOTE(3, m.ID, %2, m.agent_id, m.filial_id, m.access_agent_ids) n ON 1=1 "
        "LEFT JOIN V_OBJECT_MARK om ON om.DBUSER_ID=%2 and om.DATA_CLASS=3 and om.OBJECT_ID=m.ID "
        "LEFT JOIN GET_OBJECT_COMMENTS_STR(3, m.ID) com ON 1=1 WHERE m.ID=%1");
    // Clients stay hidden in object lists until the agency shows them.
    EXPECT_EQ(scalar(row.arg(flat).arg(kAgent)),
              "<null> | <null> | <null> | 20.03.2024 Смирнова А.В.: Позвонить клиенту до пятницы");
    // An agency setting that lets object lists show the record's client.
    Query(tr, QStringLiteral("INSERT INTO CONFIG_AGENCY (AGENCY_ID, SECTION, PARAM, VAL) VALUES (1, 'SECURITY', "
                             "'SHOW_OBJECT_CONTACT', 'True')"))
        .execute();
    EXPECT_EQ(scalar(row.arg(flat).arg(kAgent)),
              "Гусев П.И., +7 (3852) 20-11-22, +7 (913) 503-33-33 | СтройИнвест | <null> | "
              "20.03.2024 Смирнова А.В.: Позвонить клиенту до пятницы");
    // Only the first two fields, the client and their company, are compared for the filial head.
    EXPECT_EQ(scalar(row.arg(flat).arg(kFilialBoss)).section(u'|', 0, 1), "<null> | <null> ")
        << "Петрова may not see Иванов's record whole";
    EXPECT_EQ(scalar(row.arg(marked).arg(kAgent)), "<null> | <null> | 65535 | <null>");
    // A removed mark is no mark.
    Query(tr, QStringLiteral("UPDATE OBJECT_MARK SET MARK_COLOR=-1 WHERE AGENT_ID=102")).execute();
    EXPECT_EQ(scalar(row.arg(marked).arg(kAgent)), "<null> | <null> | <null> | <null>");
}

TEST_F(ObjectListSchemaTest, RightsFollowOwnerRolesAccessListAndPendingTransfers) {
    const qint64 own = idOf("FLAT", QStringLiteral("Кв-1"));         // Иванов's
    const qint64 colleague = idOf("FLAT", QStringLiteral("Кв-2"));   // Петрова's, filial 11
    const qint64 filial = idOf("FLAT", QStringLiteral("Кв-3"));      // the head's, for filial 11
    const qint64 other = idOf("FLAT", QStringLiteral("Кв-4"));       // the other agency's
    const qint64 shared = idOf("FLAT", QStringLiteral("Кв-5"));      // Петрова's, shared with Иванов
    struct Case {
        qint64 id;
        int user;
        const char* expected; // full view, change rights, edit
        const char* what;
    };
    // Each expected string holds full view, change rights and edit, in that order. Id 42 stands
    // for a record that does not exist.
    const Case cases[] = {
        {own, kAgent, "111", "own"},
        {colleague, kAgent, "000", "a colleague's"},
        {shared, kAgent, "101", "shared with him"},
        {own, kBoss, "111", "the head of the agency"},
        {filial, kFilialBoss, "111", "the head of the record's filial"},
        {own, kFilialBoss, "000", "the head of another filial"},
        {other, kBoss, "000", "another agency's"},
        {other, kOtherAgencyUser, "111", "the other agency's own"},
        {42, kAgent, "000", "no such record"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rights(3, c.id, c.user), c.expected) << c.what;

    // The same answers for a list, in its order, with blanks and an empty item ignored.
    EXPECT_EQ(column(QStringLiteral("SELECT OBJECT_ID || ':' || ALLOW_FULL_VIEW || ALLOW_CHANGE_RIGHT || ALLOW_EDIT FROM "
                                    "GET_OBJECTS_RIGHTS(3, '%1, %2,,%3', %4)")
                         .arg(shared)
                         .arg(own)
                         .arg(colleague)
                         .arg(kAgent)),
              (QStringList{QStringLiteral("%1:101").arg(shared), QStringLiteral("%1:111").arg(own),
                           QStringLiteral("%1:000").arg(colleague)}));

    // Иванов passes his flat to Петрова and opens its client to her: until the transfer is
    // published nobody edits the flat or passes it on; the client stays as it was.
    const qint64 client = contactId(QStringLiteral("Гусев"));
    {
        // Items are "class=id=type" joined by '|'. Here the flat goes with type 1 and the client
        // with type 2.
        Query q(tr, QStringLiteral("EXECUTE PROCEDURE CHANGE_RIGHT_OBJECTS(:GIVER, :RECEIVER, :ITEMS)"));
        q.setParam(QStringLiteral("GIVER"), kAgent);
        q.setParam(QStringLiteral("RECEIVER"), kFilialBoss);
        q.setParam(QStringLiteral("ITEMS"), QStringLiteral("3=%1=1|11=%2=2").arg(own).arg(client));
        q.execute();
    }
    // One pending row per item, ordered by data class. Both rows carry giver 102, owner 102,
    // receiver 103, and 1 in the last field.
    EXPECT_EQ(column(QStringLiteral("SELECT DATA_CLASS || ':' || OBJECT_ID || ':' || CHANGE_TYPE || ':' || AGENT_ID || ':' || "
                                    "OBJECT_AGENT_ID || ':' || TO_AGENT_ID || ':' || LOCAL_CHANGE_TYPE FROM CHANGE_RIGHT "
                                    "ORDER BY DATA_CLASS")),
              (QStringList{QStringLiteral("3:%1:1:102:102:103:1").arg(own),
                           QStringLiteral("11:%1:2:102:102:103:1").arg(client)}));
    // The flat itself gets the receiver in TO_AGENT_ID, while the client's row keeps 0.
    EXPECT_EQ(scalar(QStringLiteral("SELECT TO_AGENT_ID || ':' || LOCAL_CHANGE_TYPE FROM FLAT WHERE ID=%1").arg(own)), "103:0");
    EXPECT_EQ(scalar(QStringLiteral("SELECT TO_AGENT_ID FROM CONTACT WHERE ID=%1").arg(client)), "0");
    // Both the owner and the agency head keep full view but lose change rights and edit while the
    // transfer is pending.
    EXPECT_EQ(rights(3, own, kAgent), "100") << "pending transfer";
    EXPECT_EQ(rights(3, own, kBoss), "100") << "pending transfer";
    EXPECT_EQ(rights(11, client, kAgent), "111");
}

TEST_F(ObjectListSchemaTest, AMalformedTransferItemChangesNothing) {
    const qint64 own = idOf("FLAT", QStringLiteral("Кв-1"));
    // Broken lists: an item with a missing part, data class 12, a non-numeric id, and type 3. Each
    // attempt runs in its own transaction that is rolled back.
    for (const QString& items : {QStringLiteral("3=%1=1|3=%1").arg(own), QStringLiteral("3=%1=1|12=5=1").arg(own),
                                 QStringLiteral("3=%1=1|3=x=1").arg(own), QStringLiteral("3=%1=3").arg(own)}) {
        Transaction t(tdb.db());
        Query q(t, QStringLiteral("EXECUTE PROCEDURE CHANGE_RIGHT_OBJECTS(102, 103, :ITEMS)"));
        q.setParam(QStringLiteral("ITEMS"), items);
        EXPECT_THROW(q.execute(), Error) << items.toStdString();
        t.rollback();
    }
    // Read through tr afterwards: no pending row and no receiver on the flat.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CHANGE_RIGHT")), "0");
    EXPECT_EQ(scalar(QStringLiteral("SELECT TO_AGENT_ID FROM FLAT WHERE ID=%1").arg(own)), "0");
}

TEST_F(ObjectListSchemaTest, RelationsOfARecordAreItsClientsAndTheirOtherRecords) {
    // Гусев is the client of the flat Кв-1 and of the plot У-1.
    const qint64 flat = idOf("FLAT", QStringLiteral("Кв-1"));
    const qint64 land = idOf("LAND", QStringLiteral("У-1"));
    const qint64 client = contactId(QStringLiteral("Гусев"));
    // The arguments are the source class, its id as text, a flag, and the user. The change-right
    // flag of each related record comes from get_object_right.
    const QString sql = QStringLiteral(
        "SELECT rel.data_class || ':' || rel.object_id || ':' || r.allow_change_right FROM get_object_relations(%1, '%2', %3) rel "
        "JOIN get_object_right(rel.data_class, rel.object_id, %4) r ON 1=1 ORDER BY 1");
    // From the flat with flag 0 come its client (class 11) and the client's other record (class
    // 9).
    EXPECT_EQ(column(sql.arg(3).arg(flat).arg(0).arg(kAgent)),
              (QStringList{QStringLiteral("11:%1:1").arg(client), QStringLiteral("9:%1:1").arg(land)}));
    // A record without clients has no relations.
    EXPECT_TRUE(column(sql.arg(3).arg(idOf("FLAT", QStringLiteral("Кв-2"))).arg(0).arg(kAgent)).isEmpty());
    // A client's records come with the flag only.
    EXPECT_EQ(column(sql.arg(11).arg(client).arg(1).arg(kAgent)),
              (QStringList{QStringLiteral("3:%1:1").arg(flat), QStringLiteral("9:%1:1").arg(land)}));
    // From a client, flag 0 yields nothing; only flag 1 returns the client's records.
    EXPECT_TRUE(column(sql.arg(11).arg(client).arg(0).arg(kAgent)).isEmpty());
}

// The editors' and cards' linked-client select: the client's default company, phones and e-mail; a
// user who may see neither the record nor the client whole gets no row.
TEST_F(ObjectListSchemaTest, LinkedClientsOfARecordWithTheirDefaultsAndRights) {
    const qint64 flat = idOf("FLAT", QStringLiteral("Кв-1"));
    // A client row appears when the user has full view on either the client or the record.
    const QString sql = QStringLiteral(
        "SELECT c.NAME_AS || ' | ' || COALESCE(c.COMPANY, '') || ' | ' || COALESCE(c.PHONE_WORK, '') || ' | ' || "
        "COALESCE(c.PHONE_MOBILE, '') || ' | ' || COALESCE(c.EMAIL, '') || ' | ' || c.CONTACT_STATUS_ID "
        "FROM V_OBJECT_CONTACT c LEFT JOIN GET_OBJECT_RIGHT(11, c.contact_id, %3) r on 1=1 "
        "WHERE c.OBJECT_ID=%1 and c.DATA_CLASS=%2 and (r.allow_full_view=1 "
        "or EXISTS(SELECT * FROM GET_OBJECT_RIGHT(%2, %1, %3) r WHERE r.allow_full_view=1))");
    const QStringList rows = column(sql.arg(flat).arg(3).arg(kAgent));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first().startsWith(u"Гусев П.И. | СтройИнвест | +7 (3852) 20-11-22 | +7 (913) 503-33-33 | "_qs))
        << rows.first().toStdString();
    EXPECT_TRUE(column(sql.arg(flat).arg(3).arg(kFilialBoss)).isEmpty()) << "Петрова may not see it whole";
    // The default number picks the company slot.
    const qint64 client = contactId(QStringLiteral("Гусев"));
    // Setting the default to slot 2 and clearing that slot makes COMPANY null. COALESCE turns it
    // into '', so the field between the bars is just the two spaces.
    Query(tr, QStringLiteral("UPDATE CONTACT SET COMPANY_DEFAULT_NUM=2, COMPANY_2_ID=0 WHERE ID=%1").arg(client)).execute();
    EXPECT_EQ(column(sql.arg(flat).arg(3).arg(kAgent)).first().section(u'|', 1, 1), u"  "_qs);

    // Гусев has categories in the demo.
    EXPECT_EQ(scalar(QStringLiteral("SELECT CATEGORY_STR FROM GET_CONTACT_CATEGORY(%1)").arg(client)),
              scalar(QStringLiteral("SELECT CONTACT_CATEGORY_TEXT(%1) FROM RDB$DATABASE").arg(client)));
    EXPECT_NE(scalar(QStringLiteral("SELECT CATEGORY_STR FROM GET_CONTACT_CATEGORY(%1)").arg(client)), u""_qs);
    EXPECT_EQ(scalar(QStringLiteral("SELECT '<' || CATEGORY_STR || '>' FROM GET_CONTACT_CATEGORY(-5)")), u"<>"_qs);
}

TEST_F(ObjectListSchemaTest, ViewsCarryTheirTablesWholeAndNoNameOfTheJoinedSources) {
    // Names that the other sources of a list's select carry, or that would shadow its extras.
    const QStringList foreign = {"DBUSER_ID", "DATA_CLASS", "OBJECT_ID", "MARK_COLOR", "COMMENTS_STR", "NOTE_STR",
                                 "TYPE_ID", "DETAIL_ID", "CONTACT_STR", "CONTACT_NAME", "CONTACT_COMPANY",
                                 "CONTACT_PHONE_WORK", "CONTACT_PHONE_MOBILE", "CONTACT_PHONE_HOME", "CONTACT_EMAIL",
                                 "CONTACT_ID", "CATEGORY_ID", "NPP", "PHONE", "BORN_DT_SORT"};
    // RDB$FIELD_NAME is padded with spaces, hence the TRIM before comparing names.
    auto fields = [&](const QString& relation) {
        const QStringList names =
            column(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME='%1'")
                       .arg(relation));
        return QSet<QString>(names.begin(), names.end());
    };
    QStringList pairs;
    for (int dc = 1; dc <= 10; ++dc)
        pairs << QString::fromLatin1(kEstateTables[dc]);
    pairs << QStringLiteral("CONTACT") << QStringLiteral("COMPANY");
    for (const QString& table : pairs) {
        const QSet<QString> base = fields(table);
        const QSet<QString> view = fields(u"V_"_qs + table);
        // The view must hold every column of its table.
        EXPECT_TRUE(view.contains(base)) << table.toStdString() << ": a column added later needs the view made again";
        for (const QString& name : foreign) {
            // The estate views lie beside the client procedure; the contacts view beside the
            // access rows, the categories, the photos and the phone index.
            if (table == u"HOUSE"_qs && name == u"PHONE"_qs)
                continue; // the house's own phone line; no house select joins the phone index
            EXPECT_FALSE(view.contains(name)) << table.toStdString() << "." << name.toStdString();
        }
    }
    // The per-category view is V_CONTACT plus CATEGORY_ID and nothing more.
    EXPECT_EQ(fields(QStringLiteral("V_CONTACT_BY_CATEGORY")),
              fields(QStringLiteral("V_CONTACT")) + QSet<QString>{QStringLiteral("CATEGORY_ID")});
    EXPECT_EQ(fields(QStringLiteral("V_OBJECT_MARK")),
              (QSet<QString>{QStringLiteral("DBUSER_ID"), QStringLiteral("DATA_CLASS"), QStringLiteral("OBJECT_ID"),
                             QStringLiteral("MARK_COLOR")}));
    // The active clients are selected DISTINCT: no BLOB in their row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON "
                                    "f.RDB$FIELD_NAME=rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME='V_CONTACT' AND "
                                    "f.RDB$FIELD_TYPE=261")),
              "0");
}

TEST_F(ObjectListSchemaTest, FilterColumnsOfTheViews) {
    // The flats sold together, the graded entries and a photo, as the filters test them.
    const qint64 flat = idOf("FLAT", QStringLiteral("Кв-1"));
    const qint64 other = idOf("FLAT", QStringLiteral("Кв-2"));
    const qint64 third = idOf("FLAT", QStringLiteral("Кв-3"));
    // A flat with no linked flats shows an empty TOGETHER_ROOM_COUNT.
    EXPECT_EQ(scalar(QStringLiteral("SELECT '[' || TOGETHER_ROOM_COUNT || ']' FROM V_FLAT WHERE ID=%1").arg(flat)), "[]");
    // Links are added in both directions of use: the first flat names the second, and the third
    // names the first.
    Query(tr, QStringLiteral("INSERT INTO OBJECT_TOGETHER (DATA_CLASS, OBJECT_ID, TOGETHER_ID) VALUES (3, %1, %2)")
                  .arg(flat)
                  .arg(other))
        .execute();
    Query(tr, QStringLiteral("INSERT INTO OBJECT_TOGETHER (DATA_CLASS, OBJECT_ID, TOGETHER_ID) VALUES (3, %1, %2)")
                  .arg(third)
                  .arg(flat))
        .execute();
    Query(tr, QStringLiteral("UPDATE FLAT SET ROOM_COUNT=1 WHERE ID=%1").arg(other)).execute();
    // The first flat's own room count followed by "+1" from the second flat, whose count was just
    // set to 1.
    EXPECT_EQ(scalar(QStringLiteral("SELECT TOGETHER_ROOM_COUNT FROM V_FLAT WHERE ID=%1").arg(flat)), "2+1"); // by id
    EXPECT_EQ(scalar(QStringLiteral("SELECT TOGETHER_ROOM_COUNT FROM V_FLAT WHERE ID=%1").arg(other)), "2");
    // Three flats show a non-empty value after the links are added.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM V_FLAT WHERE TOGETHER_ROOM_COUNT<>''")), "3");

    // Class B+ is second in its book; a city's own entry comes before the common one.
    const qint64 office = idOf("COMMERCE", QStringLiteral("К-1"));
    const QString npp = QStringLiteral("SELECT CLASS_NPP || ':' || WATER_NPP || ':' || REALROAD_NPP FROM V_COMMERCE WHERE ID=%1").arg(office);
    EXPECT_EQ(scalar(npp), "2:1:0");
    // A new reference row with NPP 7 must replace the class's order value, which changes from 2 to
    // 7.
    Query(tr, QStringLiteral("INSERT INTO REFERENCE (ID, CITY_ID, PARENT_ID, NPP, NAME) VALUES (2005, 5401, 2, 7, 'B+')")).execute();
    EXPECT_EQ(scalar(npp), "7:1:0");
    EXPECT_EQ(scalar(QStringLiteral("SELECT CLASS_MIN_NPP || ':' || CLASS_MAX_NPP FROM V_COMMERCE_DEMAND WHERE CODE='КЗ-1'")),
              "3:1");

    EXPECT_EQ(scalar(QStringLiteral("SELECT HAS_IMG_PHOTO FROM V_FLAT WHERE ID=%1").arg(flat)), "0");
    // One photo row of type 1 for the first flat must set HAS_IMG_PHOTO for that flat alone.
    Query(tr, QStringLiteral("INSERT INTO OBJECT_PHOTO (ID, DATA_CLASS, OBJECT_ID, NPP, PHOTO_TYPE) VALUES (1, 3, %1, 1, 1)")
                  .arg(flat))
        .execute();
    EXPECT_EQ(column(QStringLiteral("SELECT ID FROM V_FLAT WHERE HAS_IMG_PHOTO=1")), QStringList{QString::number(flat)});
    EXPECT_EQ(scalar(QStringLiteral("SELECT DISTRICT_NPP FROM V_FLAT WHERE ID=%1").arg(flat)), "0");
}

} // namespace
