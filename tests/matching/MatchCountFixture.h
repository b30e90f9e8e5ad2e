#pragma once

#include "support/TestDatabase.h"

#include "core/base/DataClasses.h"
#include "firebird/Transaction.h"

#include <QString>

// The demo database without its records and stored matches, the user IVANOV (102) of agency
// 1 logged in; records and matches are written as the program's tables hold them.
class MatchCountFixture {
public:
    static constexpr int kUser = 102;      // IVANOV of the demo agency 1
    static constexpr int kColleague = 103; // PETROVA, same agency
    static constexpr int kOther = 201;     // KUZNETSOV of agency 2

    MatchCountFixture();
    ~MatchCountFixture();

    void run(const QString& script);
    void estate(DataClass dataClass, qint64 id, int agent, int agency, int activeNot);
    // A flat advert.
    void advert(qint64 id, int advertType, int stage);
    void stored(DataClass dataClass, qint64 id, DataClass matchClass, qint64 matchId, int status, int result);
    // The agent's spam mark (1) or a mark taken back (0).
    void spam(DataClass dataClass, qint64 id, int agent, int mark);

    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    fb::Transaction tr{tdb.db()};
};

// The fixture's agents, for code outside its classes.
inline constexpr int kUser = MatchCountFixture::kUser;
inline constexpr int kColleague = MatchCountFixture::kColleague;
inline constexpr int kOther = MatchCountFixture::kOther;
