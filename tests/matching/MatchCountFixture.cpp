/*
 * Prepares a temporary demo database for match-counting tests. The constructor clears the demo
 * records and both match tables and logs in kUser of agency 1; the destructor resets the current
 * user. Each helper formats one INSERT and passes it to run, which executes it in a fresh
 * transaction with a COMMIT appended. The rows are therefore committed before the code under test
 * reads them through tr.
 */
#include "MatchCountFixture.h"

#include "core/data/CurrentUser.h"
#include "firebird/ScriptRunner.h"

MatchCountFixture::MatchCountFixture() {
    dvtest::clearDemoRecords(tdb.db());
    run(QStringLiteral("DELETE FROM AUTO_MATCH_OBJECT; DELETE FROM AUTO_MATCH_SPAM;"));
    // Assigning a fresh TCurrentUser first clears any fields a previous test left set; after that
    // only Id and AgencyId are filled.
    CurrentUser() = TCurrentUser();
    CurrentUser().Id = kUser;
    CurrentUser().AgencyId = 1;
}

MatchCountFixture::~MatchCountFixture() {
    CurrentUser() = TCurrentUser();
}

void MatchCountFixture::run(const QString& script) {
    fb::Transaction setup(tdb.db());
    // The appended COMMIT makes the script's rows visible to other transactions, including the
    // fixture's tr.
    fb::ScriptRunner(setup).run(script + QStringLiteral("\nCOMMIT;\n"));
}

void MatchCountFixture::estate(DataClass dataClass, qint64 id, int agent, int agency, int activeNot) {
    // DataClassToTableName picks the table, so one helper fills any estate table with the same
    // four columns.
    run(QStringLiteral("INSERT INTO %1 (ID, AGENT_ID, AGENCY_ID, ACTIVE_NOT) VALUES (%2, %3, %4, %5);")
            .arg(DataClassToTableName(dataClass))
            .arg(id)
            .arg(agent)
            .arg(agency)
            .arg(activeNot));
}

void MatchCountFixture::advert(qint64 id, int advertType, int stage) {
    run(QStringLiteral("INSERT INTO OWN_FLAT (ID, ADVERT_TYPE, STAGE) VALUES (%1, %2, %3);")
            .arg(id)
            .arg(advertType)
            .arg(stage));
}

void MatchCountFixture::stored(DataClass dataClass, qint64 id, DataClass matchClass, qint64 matchId,
                               int status, int result) {
    run(QStringLiteral(
            "INSERT INTO AUTO_MATCH_OBJECT (DATA_CLASS, OBJECT_ID, MATCH_DATA_CLASS, MATCH_OBJECT_ID, "
            "AGENT_ID, STATUS_ID, RESULT_ID) VALUES (%1, %2, %3, %4, %5, %6, %7);")
            .arg(dataClass)
            .arg(id)
            .arg(matchClass)
            .arg(matchId)
            .arg(kUser)
            .arg(status)
            .arg(result));
}

void MatchCountFixture::spam(DataClass dataClass, qint64 id, int agent, int mark) {
    run(QStringLiteral(
            "INSERT INTO AUTO_MATCH_SPAM (DATA_CLASS, OBJECT_ID, AGENT_ID, SPAM) VALUES (%1, %2, %3, %4);")
            .arg(dataClass)
            .arg(id)
            .arg(agent)
            .arg(mark));
}
