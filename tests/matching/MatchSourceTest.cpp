/*
 * Checks the match source tabs: the caption of each source and whether it is stored, and the order
 * in which the tab list is filled. It also checks the mapping from a data class to its counterpart
 * classes. Sources 1, 8 and 9 are the only stored ones, and ids outside 1 to 9 have no caption.
 */
#include "support/Printers.h"

#include "core/base/IdList.h"
#include "core/data/ProgramSettings.h"
#include "matching/AutoMatchSource.h"

#include <gtest/gtest.h>

namespace {

TEST(MatchSourceTest, CaptionsAndStoredSources) {
    struct Case {
        int source;
        QString caption;
        bool stored;
    };
    const Case cases[] = {
        {0, {}, false},
        {1, QStringLiteral("В работе"), true},
        {2, QStringLiteral("Мои"), false},
        {3, QStringLiteral("Мое агентство"), false},
        {4, TProgramSettings::MultiListingCaption, false},
        {5, QStringLiteral("Частные"), false},
        {6, QStringLiteral("Посредники"), false},
        {7, QStringLiteral("Агентства"), false},
        {8, QStringLiteral("Спам"), true},
        {9, QStringLiteral("Не подходит"), true},
        {10, {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchSourceCaption(c.source), c.caption) << c.source;
        EXPECT_EQ(IsStoredMatchSource(c.source), c.stored) << c.source;
    }
    // The named multi-listing constant is expected to resolve to a non-empty caption.
    EXPECT_FALSE(MatchSourceCaption(msMultilisting).isEmpty());
}

TEST(MatchSourceTest, TabListsAppendWithoutClearing) {
    struct Case {
        const char* name;
        bool withPrivate, withAdvertKinds;
        QString tabs;
    };
    // Tab 5 needs the private-advert right, and 6 and 7 need it together with advert kinds; the
    // others always appear.
    const Case cases[] = {
        {"offer with private adverts", true, false, QStringLiteral("1,2,3,4,5,8,9")},
        {"demand with private adverts", true, true, QStringLiteral("1,2,3,4,5,6,7,8,9")},
        {"without the right to private adverts", false, false, QStringLiteral("1,2,3,4,8,9")},
        {"advert kinds alone add nothing", false, true, QStringLiteral("1,2,3,4,8,9")},
    };
    for (const Case& c : cases) {
        TIdList list;
        FillMatchSources(list, c.withPrivate, c.withAdvertKinds);
        EXPECT_EQ(list.GetCommaText(), c.tabs) << c.name;
    }
    // An id already in the list stays first, and the sources are appended after it.
    TIdList list;
    list.Add(42);
    FillMatchSources(list, false, false);
    EXPECT_EQ(list.GetCommaText(), QStringLiteral("42,1,2,3,4,8,9"));
}

TEST(MatchSourceTest, CounterpartDataClasses) {
    struct Case {
        DataClass source, estate, own;
    };
    // The estate class swaps each odd class with the even one after it. The advert class is 21
    // plus twice the pair index, so 7 gives 21 + 2*3 = 27.
    const Case cases[] = {{1, 2, 21}, {2, 1, 21}, {3, 4, 23}, {4, 3, 23},  {5, 6, 25},
                          {6, 5, 25}, {7, 8, 27}, {8, 7, 27}, {9, 10, 29}, {10, 9, 29}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetEstateMatchDataClass(c.source), c.estate) << int(c.source);
        EXPECT_EQ(GetOwnMatchDataClass(c.source), c.own) << int(c.source);
    }
}

} // namespace
