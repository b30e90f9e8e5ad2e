// Which fields of another agent's record the current user sees.
#include "MatchRowsFixture.h"

#include "matching/ObjectFieldVisibility.h"
#include "platform/Exceptions.h"

namespace {

// Runs f and returns the message of the E it throws, or "no error" if it returns normally. An
// exception of another type propagates and fails the test instead of being compared.
template <typename E, typename F> QString ErrorOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

} // namespace

// SetBaseInfo passes the row's agent level and 200 as the other-agency level. The access-list rows
// show that the user id must match a whole '|'-separated entry, not a substring. The letter-case
// row shows that field names match regardless of case. Level 999 does not exist, so even
// ROOM_COUNT is hidden. Data classes 23 and 13 show a field regardless of level.
TEST_F(MatchRowsTest, OpennessLevelsDecideWhatOthersSee) {
    level(100, "|PRICE_FULL|ROOM_COUNT|"); // for the record's own agency
    level(200, "|ROOM_COUNT|");            // for other agencies
    const struct {
        const char* name;
        int userId, userAgency, userFilial;
        bool boss, filialBoss;
        quint8 dataClass;
        const char* access;
        qint64 agentLevel;
        const char* field;
        bool visible;
    } cases[] = {
        // The record: agency 1, filial 22, agent 8.
        {"agency boss", 7, 1, 21, true, false, 3, "", 100, "STREET_ID", true},
        {"boss of another agency", 7, 2, 21, true, false, 3, "", 100, "STREET_ID", false},
        {"boss of another agency, its level", 7, 2, 21, true, false, 3, "", 100, "ROOM_COUNT", true},
        {"boss of another agency, not its level", 7, 2, 21, true, false, 3, "", 100, "PRICE_FULL", false},
        {"filial boss of the record's filial", 7, 1, 22, false, true, 3, "", 100, "STREET_ID", true},
        {"filial boss of another filial", 7, 1, 21, false, true, 3, "", 100, "STREET_ID", false},
        {"filial boss of another filial, agent level", 7, 1, 21, false, true, 3, "", 100, "PRICE_FULL", true},
        {"the record's agent", 8, 1, 21, false, false, 3, "", 100, "STREET_ID", true},
        {"named in the access list", 12, 1, 21, false, false, 3, "15|12", 100, "STREET_ID", true},
        {"12 is not 112", 12, 1, 21, false, false, 3, "112", 100, "STREET_ID", false},
        {"12 is not 121", 12, 1, 21, false, false, 3, "121|5", 100, "STREET_ID", false},
        {"colleague, listed field", 7, 1, 21, false, false, 3, "", 100, "PRICE_FULL", true},
        {"colleague, letter case", 7, 1, 21, false, false, 3, "", 100, "price_full", true},
        {"colleague, unlisted field", 7, 1, 21, false, false, 3, "", 100, "STREET_ID", false},
        {"another agency, listed field", 7, 2, 21, false, false, 4, "", 100, "ROOM_COUNT", true},
        {"another agency, agent-level field", 7, 2, 21, false, false, 4, "", 100, "PRICE_FULL", false},
        {"a level that does not exist", 7, 1, 21, false, false, 3, "", 999, "ROOM_COUNT", false},
        {"advert", 7, 2, 21, false, false, 23, "", 999, "STREET_ID", true},
        {"company", 7, 2, 21, false, false, 13, "", 999, "STREET_ID", true},
    };
    // One visibility object serves every row. Each row sets all five user fields and the base info
    // before asking, so no row depends on the ones before it.
    TObjectFieldVisibility visibility;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentUser().Id = c.userId;
        CurrentUser().AgencyId = c.userAgency;
        CurrentUser().FilialId = c.userFilial;
        CurrentUser().IsBoss = c.boss;
        CurrentUser().IsFilialBoss = c.filialBoss;
        visibility.SetBaseInfo(c.dataClass, 1, 22, 8, QString::fromUtf8(c.access), c.agentLevel, 200);
        EXPECT_EQ(visibility.IsFieldVisible(QString::fromUtf8(c.field)), c.visible);
    }
}

// Asking before any SetBaseInfo, and asking about data class 11, both raise EInvalidOperation.
// Once the level list instance is cleared, the record's own agent still gets true, while a
// colleague gets EAccessViolation.
TEST_F(MatchRowsTest, VisibilityRefusesWhatItCannotDecide) {
    TObjectFieldVisibility visibility;
    const auto ask = [&] { visibility.IsFieldVisible(QStringLiteral("PRICE_FULL")); };
    EXPECT_EQ(ErrorOf<EInvalidOperation>(ask), QStringLiteral("Не определена базовая информация объекта"));

    visibility.SetBaseInfo(11, 1, 0, 7, QString(), 0, 0);
    EXPECT_EQ(ErrorOf<EInvalidOperation>(ask), QStringLiteral("Видимость полей для клиенов не реализована."));

    // Without the program's levels only a user who sees everything gets an answer.
    TPublicLevelList::setInstance(nullptr);
    visibility.SetBaseInfo(3, 1, 0, kUser, QString(), 0, 0);
    EXPECT_TRUE(visibility.IsFieldVisible(QStringLiteral("PRICE_FULL")));
    visibility.SetBaseInfo(3, 1, 0, kColleague, QString(), 0, 0);
    EXPECT_EQ(ErrorOf<EAccessViolation>(ask), QStringLiteral("Не инициализированы уровни открытости."));
}
