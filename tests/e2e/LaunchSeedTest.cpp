// Which seed a launch of the game runs with.
#include <gtest/gtest.h>

#include <set>

#include "app/AppOptions.h"

// Calls launchSeed directly, with the clock passed in as a plain number, so no program is started
// and no real time is involved.
TEST(LaunchSeed, AGivenSeedWinsRepeatedRunsAreFixedAndAPlayersWindowDrawsFromTheClock) {
    struct Case {
        const char* what;
        bool given, headless, autoplay;
        uint64_t expected;  // 0: from the clock
    };
    const Case cases[] = {
        {"--seed in a window", true, false, false, 77},
        {"--seed headless", true, true, false, 77},
        {"--seed with the autoplay", true, false, true, 77},
        {"headless", false, true, false, 1},
        {"autoplay in a window", false, false, true, 1},
        {"a player's window", false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.expected) {
            // The seed 77 is passed even where it counts as not given, so the rows expecting 1
            // also show that it is then ignored. Two different clock values must not change the
            // result.
            EXPECT_EQ(launchSeed(c.given, 77, c.headless, c.autoplay, 123456789), c.expected);
            EXPECT_EQ(launchSeed(c.given, 77, c.headless, c.autoplay, 987654321), c.expected);
            continue;
        }
        // Launches at different times draw different seeds; the same instant, the same.
        std::set<uint64_t> seeds;
        // Fifty neighbouring clock values must give fifty different seeds, none of them 1, the
        // fixed seed of headless and autoplay runs.
        for (uint64_t t = 1767000000000000000ull; t < 1767000000000000000ull + 50; ++t)
            seeds.insert(launchSeed(c.given, 77, c.headless, c.autoplay, t));
        EXPECT_EQ(seeds.size(), 50u);
        EXPECT_EQ(seeds.count(1), 0u);
        EXPECT_EQ(launchSeed(false, 77, false, false, 42), launchSeed(false, 77, false, false, 42));
    }
}
