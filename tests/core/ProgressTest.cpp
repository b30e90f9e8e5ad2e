/*
 * Checks TProgress, a stack of up to MaxLevel nested scales, each with its own maximum, position
 * and weight, which it turns into one percentage per level and reports through Changed signals.
 * The fixture gives the progress a clock that returns `now`, so a test moves time by changing that
 * field and throttling becomes repeatable. Every event kind is recorded, together with the level-3
 * position at the moment the event was raised. Tests go from start and level bounds through
 * position rules and percentage arithmetic to event throttling.
 */
#include "support/Printers.h"

#include "core/base/Progress.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// A progress on a clock the test moves, with every event it raises.
class ProgressTest : public ::testing::Test {
protected:
    ProgressTest() : progress([this] { return now; }) {
        QObject::connect(&progress, &TProgress::Changed, [this](TProgressChangeKind kind) {
            events << kind;
            // Read inside the handler, so it shows the position the event was raised for, not a
            // later one.
            positionsSeen << progress.Position(3);
        });
    }
    // Levels count from 1, while the percentage array is indexed from 0.
    int percent(int level) const { return progress.GetPercents()[size_t(level - 1)]; }
    int count(TProgressChangeKind kind) const { return int(events.count(kind)); }

    // Starts at 1000, which the constructor takes as its first tick.
    quint32 now = 1000;
    TProgress progress;
    QList<TProgressChangeKind> events;
    QList<int> positionsSeen;
};

// A fresh scale has one level of one step, and that step weighs the whole 100 %.
TEST_F(ProgressTest, NewScaleIsLevelOneOfOneStepAtZero) {
    EXPECT_EQ(progress.Level(), 1);
    EXPECT_EQ(progress.Max(1), 1);
    EXPECT_EQ(progress.Position(1), 0);
    EXPECT_DOUBLE_EQ(double(progress.Weight(1)), 100.0);
    EXPECT_EQ(percent(1), 0);
    EXPECT_FALSE(progress.Cancelled());
    EXPECT_EQ(progress.LastTick(), 1000u);
}

TEST_F(ProgressTest, StartKeepsThePositionOfAnEarlierRunAndRaisesStart) {
    progress.Start(QStringLiteral("a"), QStringLiteral("b"), 10);
    progress.SetPosition(1, 3);
    progress.Cancel();
    events.clear();
    progress.Start(QStringLiteral("Загрузка"), QStringLiteral("Шаг"), 4, true, QStringLiteral("Остановить"));
    // The second run keeps position 3 from the first, and against the new maximum of 4 this gives
    // 3 / 4 = 75 %.
    EXPECT_EQ(percent(1), 75);
    EXPECT_EQ(events, QList<TProgressChangeKind>{pcStart});
    EXPECT_EQ(progress.Caption(), "Загрузка");
    EXPECT_EQ(progress.Text(), "Шаг");
    EXPECT_TRUE(progress.CanCancel());
    EXPECT_EQ(progress.CancelCaption(), "Остановить");
    EXPECT_TRUE(progress.Cancelled()) << "a new run keeps the cancelled flag";
}

TEST_F(ProgressTest, PositionBeyondTheMaximumRaisesItAndClearsDeeperLevels) {
    progress.Start({}, {}, 2);
    progress.PushLevel();
    progress.SetCurrentMax(5);
    progress.PushLevel();
    progress.SetCurrentMax(3);
    progress.SetCurrentPosition(2);
    // Going up from level 3 to 2 resets level 3, so its maximum reads 0.
    progress.SetLevel(2);
    EXPECT_EQ(progress.Max(3), 0) << "going up clears the levels below";

    progress.SetLevel(1);
    progress.PushLevel();
    progress.SetCurrentMax(5);
    progress.PushLevel();
    progress.SetCurrentMax(4);
    progress.SetPosition(3, 2);
    // Position 7 exceeds level 2's maximum of 5, so the maximum becomes 7, and each of its steps
    // weighs level 1's step of 100 / 2 = 50 divided by 7.
    progress.SetPosition(2, 7);
    EXPECT_EQ(progress.Max(2), 7);
    EXPECT_DOUBLE_EQ(double(progress.Weight(2)), 50.0 / 7);
    for (int level = 3; level <= TProgress::MaxLevel; ++level) {
        EXPECT_EQ(progress.Max(level), 0) << level;
        EXPECT_EQ(progress.Position(level), 0) << level;
        EXPECT_EQ(progress.Weight(level), 0) << level;
    }
}

TEST_F(ProgressTest, PositionWithinTheMaximumZeroesOnlyDeeperPositions) {
    progress.Start({}, {}, 4);
    progress.PushLevel();
    progress.SetCurrentMax(3);
    progress.SetCurrentPosition(2);
    progress.SetPosition(1, 1);
    EXPECT_EQ(progress.Position(2), 0);
    EXPECT_EQ(progress.Max(2), 3) << "maxima and weights of deeper levels stay";
    // Level 1 has 4 steps of 25 each, so each of level 2's 3 steps keeps 25 / 3 after level 1
    // moves.
    EXPECT_DOUBLE_EQ(double(progress.Weight(2)), 25.0 / 3);
}

// Levels run from 1 to MaxLevel, here 10: a step out of range throws ERangeError naming the
// refused level and leaves the current level as it was.
TEST_F(ProgressTest, LevelsOutsideOneToTenAreRefusedAndTheLevelStays) {
    for (int i = 1; i < TProgress::MaxLevel; ++i)
        progress.PushLevel();
    ASSERT_EQ(progress.Level(), 10);
    try {
        progress.PushLevel();
        FAIL() << "no error";
    } catch (const ERangeError& e) {
        EXPECT_EQ(e.message(), "Неверный уровень шкалы прогресса - 11");
    }
    EXPECT_EQ(progress.Level(), 10);
    progress.SetLevel(1);
    EXPECT_THROW(progress.PopLevel(), ERangeError);
    EXPECT_EQ(progress.Level(), 1);
    EXPECT_THROW(progress.SetLevel(0), ERangeError);
}

TEST_F(ProgressTest, GoingDownSeveralLevelsInitialisesOnlyTheTarget) {
    progress.Start({}, {}, 2);
    // Jumping from level 1 to 4 gives only level 4 a maximum of 1; levels 2 and 3 stay at 0 and
    // have no weight.
    progress.SetLevel(4);
    EXPECT_EQ(progress.Max(4), 1);
    EXPECT_EQ(progress.Max(2), 0);
    EXPECT_EQ(progress.Max(3), 0);
    // Level 4 stands below levels without weight: it shows 0 %, never a division by zero.
    progress.SetPosition(4, 1);
    EXPECT_EQ(percent(4), 0);
    EXPECT_EQ(percent(1), 0);
}

TEST_F(ProgressTest, PercentagesIncludeTheDeeperLevelsStep) {
    struct Case {
        const char* name;
        QList<QPair<int, int>> levels; // (maximum, position) from level 1 down
        QList<int> percents;
    };
    // In "two levels", 1 of 4 steps gives 25 and 1 of level 2's 2 steps of 12.5 adds 12.5, so 37.5
    // is cut to 37. In "sevenths inside thirds", 33.3 + 7 × 33.3 / 7 gives 66. In "deeper level
    // half way", level 3 at 2 of 4 adds half of level 2's single step, so level 2 shows 50.
    const Case cases[] = {
        {"two levels", {{4, 1}, {2, 1}}, {37, 50}},
        {"thirds add up to a whole", {{3, 3}}, {100}},
        {"sevenths inside thirds", {{3, 1}, {7, 7}}, {66, 100}},
        {"deeper level half way", {{2, 0}, {1, 0}, {4, 2}}, {25, 50, 50}},
    };
    // Each case uses its own scale on the default clock; only positions matter here.
    for (const Case& c : cases) {
        TProgress p;
        p.Start({}, {}, c.levels[0].first);
        for (int i = 0; i < c.levels.size(); ++i) {
            if (i > 0) {
                p.PushLevel();
                p.SetCurrentMax(c.levels[i].first);
            }
        }
        // A level's position zeroes the deeper ones: set them from the top down.
        for (int i = 0; i < c.levels.size(); ++i)
            p.SetPosition(i + 1, c.levels[i].second);
        const auto percents = p.GetPercents();
        for (int i = 0; i < c.percents.size(); ++i)
            EXPECT_EQ(percents[size_t(i)], c.percents[i]) << c.name << ", level " << i + 1;
    }
}

// Level 3 and below raise position events at most once per 100 ms of the clock. 100 updates 10 ms
// apart span one second and yield 9 or 10 events, each at least 10 steps past the previous one.
TEST_F(ProgressTest, DeepPositionEventsAreThrottledToOneIn100Ms) {
    progress.Start({}, {}, 1);
    progress.PushLevel();
    progress.PushLevel();
    progress.SetCurrentMax(1000);
    events.clear();
    positionsSeen.clear();
    for (int i = 1; i <= 100; ++i) { // one second of events every 10 ms
        now += 10;
        progress.SetCurrentPosition(i);
    }
    EXPECT_GE(count(pcPosition), 9);
    EXPECT_LE(count(pcPosition), 10);
    // Each event shows the position it was raised for.
    for (int i = 1; i < positionsSeen.size(); ++i)
        EXPECT_GE(positionsSeen[i] - positionsSeen[i - 1], 10);

    // At level 2 the throttle does not apply: all 20 updates raise events.
    progress.SetLevel(2);
    events.clear();
    for (int i = 1; i <= 20; ++i) {
        now += 10;
        progress.SetCurrentPosition(i);
    }
    EXPECT_EQ(count(pcPosition), 20) << "level 2 reports every time";
}

TEST_F(ProgressTest, ThrottleHoldsAcrossTheWrapOfTheTickCounter) {
    // 16 ticks below the 32-bit wrap, so 50 ms later the counter reads a small number.
    now = 0xFFFFFFF0u;
    TProgress p([this] { return now; });
    int raised = 0;
    QObject::connect(&p, &TProgress::Changed, [&](TProgressChangeKind) { ++raised; });
    p.SetLevel(3);
    // Only 50 ms have passed although the counter is now lower than before, so no event is raised.
    now += 50; // wraps
    p.SetPosition(3, 1);
    EXPECT_EQ(raised, 0);
    // 110 ms since the start passes the 100 ms limit, so one event is raised.
    now += 60;
    p.SetPosition(3, 2);
    EXPECT_EQ(raised, 1);
}

TEST_F(ProgressTest, TextEventsOnlyForADifferentText) {
    progress.SetText(QStringLiteral("Шаг"));
    progress.SetText(QStringLiteral("Шаг"));
    // The comparison is case-sensitive: "шаг" differs from "Шаг", so the calls above give two text
    // events, not three.
    progress.SetText(QStringLiteral("шаг"));
    EXPECT_EQ(count(pcText), 2);
}

} // namespace
