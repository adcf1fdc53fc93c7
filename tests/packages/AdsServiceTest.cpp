/*
 * Calls the ad service through its static functions and checks the state it shows, the callbacks
 * it runs and the "ads" calls the platform records. The service's state is static, so the fixture
 * resets it before and after each of its tests and attaches it to that test's own engine; running
 * the engine forward is what ends countdowns and notices. The last two tests leave the service
 * aside and check the analytics log, which writes through whichever preference store is current.
 * They swap stores themselves and put the memory store back before removing their folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sqlite3.h>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/SqlitePrefStore.h"
#include "packages/ads/AdsService.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEngine.h"

using tc::AdsService;

namespace {

struct Ads : ::testing::Test {
    tctest::TestEngine t;
    void SetUp() override {
        AdsService::reset();
        AdsService::attach(t.engine);
        t.start();
    }
    // Runs while `t` is still alive, so the static service is cleared before the engine it was
    // attached to goes away.
    void TearDown() override { AdsService::reset(); }
    static const tc::AdsState& shown() { return AdsService::state(); }
};

std::filesystem::path freshDir(const std::string& name) { return tctest::tempDir("ads-" + name); }

}  // namespace

TEST_F(Ads, BannerShowsAndStays) {
    AdsService::requestBanner();
    t.seconds(30);
    EXPECT_TRUE(shown().banner);
    // Opening and closing a full-screen card must leave the banner beneath it as it was.
    AdsService::requestInterstitial(2);
    AdsService::closeInterstitial();
    EXPECT_TRUE(shown().banner);
}

TEST_F(Ads, InterstitialCardStaysUntilThePlayerClosesIt) {
    AdsService::requestInterstitial(3);
    t.seconds(20);
    // ASSERT, because the next line dereferences the card and the test must stop if there is none.
    ASSERT_TRUE(shown().interstitial);
    EXPECT_EQ(shown().interstitial->placement, 3);
    EXPECT_TRUE(shown().blocksScreen());
    AdsService::closeInterstitial();
    EXPECT_FALSE(shown().interstitial);
    EXPECT_FALSE(shown().blocksScreen());
}

TEST_F(Ads, NativePanelUntilDismissedForItsPlacement) {
    AdsService::requestNativeAd("/GamePlay", 0);
    ASSERT_TRUE(shown().nativeAd);
    EXPECT_EQ(shown().nativeAd->anchor, "/GamePlay");
    AdsService::dismissNativeAd(1);
    EXPECT_TRUE(shown().nativeAd) << "another placement leaves it";
    AdsService::dismissNativeAd(0);
    EXPECT_FALSE(shown().nativeAd);
    AdsService::dismissNativeAd(0);  // nothing showing: harmless
    // One request and three dismissals make four: a dismissal is recorded even when it takes
    // nothing down.
    EXPECT_EQ(tc::Platform::callsTo("ads").size(), 4u);
}

TEST_F(Ads, RewardedCountdownWatchedOrClosed) {
    struct Case {
        double closeAfter;  // < 0: watched to the end
        int completed;
    };
    // Watched to the end gives one completion; closed after 2 s, or at once with no time run,
    // gives none.
    for (const Case& c : {Case{-1, 1}, Case{2, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.closeAfter);
        int shownCount = 0, completed = 0;
        AdsService::requestRewardedVideo(4, [&] { ++shownCount; }, [&] { ++completed; });
        // The shown callback has to run inside the request itself, as no frame has passed yet.
        EXPECT_EQ(shownCount, 1);
        ASSERT_TRUE(shown().rewardedVideo);
        EXPECT_TRUE(shown().blocksScreen());
        if (c.closeAfter >= 0) {
            t.seconds(c.closeAfter);
            AdsService::closeRewardedVideo();
        }
        // Runs past the full length even after an early close, so a completion that still arrived
        // late would be counted.
        t.seconds(AdsService::kRewardedVideoSeconds + 1);
        EXPECT_FALSE(shown().rewardedVideo);
        EXPECT_EQ(completed, c.completed);
    }
}

TEST_F(Ads, CountdownRunsInRealTimeWhileTheGameIsPaused) {
    int completed = 0;
    // At this scale game time all but stands still, so a countdown on scaled time would not finish
    // in the run below. The scale is static and is set back to 1 afterwards.
    tc::Time::setTimeScale(0.00001f);
    AdsService::requestRewardedVideo(4, nullptr, [&] { ++completed; });
    t.seconds(AdsService::kRewardedVideoSeconds + 0.1);
    tc::Time::setTimeScale(1);
    EXPECT_EQ(completed, 1);
}

TEST_F(Ads, SecondVideoRequestWhileOneShowsIsIgnored) {
    int shownCount = 0, completed = 0;
    AdsService::requestRewardedVideo(4, [&] { ++shownCount; }, [&] { ++completed; });
    t.seconds(2);
    AdsService::requestRewardedVideo(4, [&] { ++shownCount; }, [&] { ++completed; });
    // With the 2 s already run, this passes the first video's end by 2 s. A second request that
    // was queued or took over would raise the shown count to 2.
    t.seconds(AdsService::kRewardedVideoSeconds);
    EXPECT_EQ(shownCount, 1);
    EXPECT_EQ(completed, 1);
}

TEST_F(Ads, ReadinessFromSwitchAndSetting) {
    struct Case {
        bool readySwitch;
        int setting;  // -1: absent
        bool enabled;
        bool ready;
    };
    // Ready needs the switch on, ads enabled and a setting that is not 0. An absent setting leaves
    // the switch to decide (rows one and two), while a 0 overrules a switch that is on (row
    // three).
    const Case cases[] = {{true, -1, true, true},  {false, -1, true, false}, {true, 0, true, false},
                          {true, 1, true, true},   {true, -1, false, false}};
    for (const Case& c : cases) {
        // Each row starts from a new memory store, so the last row, whose setting is absent, does
        // not see the 1 written by the row before it.
        tc::Prefs::useMemory();
        AdsService::reset();
        AdsService::setRewardedReady(c.readySwitch);
        if (c.setting >= 0) tc::Prefs::setInt("Ads.RewardedReady", c.setting);
        AdsService::setEnabled(c.enabled);
        EXPECT_EQ(AdsService::isRewardedVideoReady(4), c.ready);
        EXPECT_EQ(shown().rewardedReady, c.ready);
    }
}

TEST_F(Ads, NoReadyVideoGivesTheNoticeForAWhile) {
    AdsService::setRewardedReady(false);
    int shownCount = 0;
    AdsService::requestRewardedVideo(4, [&] { ++shownCount; }, nullptr);
    EXPECT_EQ(shownCount, 0);
    ASSERT_TRUE(shown().notice);
    EXPECT_EQ(shown().notice->text, AdsService::kNoVideoNotice);
    // Pins the wording letter for letter, so a change to the constant has to be made here too. The
    // std::string makes this compare text and not pointers.
    EXPECT_EQ(std::string(AdsService::kNoVideoNotice), "No Video is Availble, Please Try Later.");
    // Checks both sides of the limit: half a second before it the notice still shows, and one
    // second later, half a second past it, the notice is gone.
    t.seconds(AdsService::kNoticeSeconds - 0.5);
    EXPECT_TRUE(shown().notice);
    t.seconds(1);
    EXPECT_FALSE(shown().notice);
}

TEST_F(Ads, ExitDialogThenInterstitialZero) {
    struct Case {
        bool leave;
    };
    for (const Case& c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.leave ? "leave" : "stay");
        // Both the service and the platform's record start afresh, so the two calls counted below
        // belong to this case alone.
        AdsService::reset();
        tc::Platform::clearCalls();
        int quits = 0;
        // The handler holds a reference to the local `quits`, so it is taken out again before the
        // loop body ends.
        AdsService::setQuitHandler([&] { ++quits; });
        AdsService::requestExitAd();
        EXPECT_TRUE(shown().exitDialog);
        auto calls = tc::Platform::callsTo("ads");
        ASSERT_EQ(calls.size(), 2u);
        // The order matters: the dialog is asked for first, then the interstitial with placement
        // 0.
        EXPECT_EQ(calls[0].call, "exitDialog");
        EXPECT_EQ(calls[1].call, "interstitial");
        EXPECT_EQ(calls[1].args["placement"], 0);
        if (c.leave)
            AdsService::exitLeave();
        else
            AdsService::exitStay();
        EXPECT_FALSE(shown().exitDialog);
        EXPECT_EQ(quits, c.leave ? 1 : 0);
        AdsService::setQuitHandler(nullptr);
    }
}

TEST_F(Ads, SwitchedOffShowsNothingButKeepsTheRecord) {
    AdsService::requestBanner();
    AdsService::requestNativeAd("/GamePlay", 0);
    AdsService::setEnabled(false);
    EXPECT_FALSE(shown().banner) << "switching off takes down what shows";
    EXPECT_FALSE(shown().nativeAd);
    // Drops the two requests made while ads were on. The three counted below were all made while
    // off: they are recorded though nothing shows.
    tc::Platform::clearCalls();
    AdsService::requestBanner();
    AdsService::requestInterstitial(2);
    AdsService::requestNativeAd("/GamePlay", 0);
    EXPECT_FALSE(shown().banner);
    EXPECT_FALSE(shown().interstitial);
    EXPECT_FALSE(shown().nativeAd);
    EXPECT_EQ(tc::Platform::callsTo("ads").size(), 3u);

    // The service's own switch goes back on, so only the setting can hold the next card back.
    AdsService::setEnabled(true);
    tc::Prefs::setInt("Ads.Enabled", 0);
    AdsService::requestInterstitial(2);
    EXPECT_FALSE(shown().interstitial) << "the setting switches ads off too";
}

TEST_F(Ads, AnalyticsEventsKeepTheirTime) {
    // Moves the clock off zero first, so an event stored without its time would fail the last
    // check.
    t.seconds(2);
    AdsService::recordEvent("Level_Fail");
    auto events = AdsService::analytics().events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "Level_Fail");
    EXPECT_NEAR(events[0].time, tc::Time::time(), 1e-9);
    EXPECT_GT(events[0].time, 1.9);
}

// The events go through the engine's store: in the file store they share the file
// with the player's progress, on its connection; reopening keeps both, and finding
// the events table never makes the store take the file for a foreign one.
TEST(AnalyticsLog, EventsAreKeptInTheStoreBesideTheProgress) {
    tc::Log::clear();
    auto dir = freshDir("shared");
    // Made before the store is set and kept across both reopenings, so one log has to work with
    // each store in turn.
    tc::StoredAnalyticsLog log;
    tc::Prefs::setStore(tc::SqlitePrefStore::open(dir.string()));
    tc::Prefs::setInt("XP", 1500);
    log.add({1.5, "Level_Complete_4"});
    // Pasted into SQL text, this name would end its literal early; it must come back unchanged.
    log.add({9.25, "Name with 'quotes'; DROP TABLE analytics_events"});
    // The first pass finds the table made above; the second shows that reopening left the file
    // usable.
    for (int reopen = 0; reopen < 2; ++reopen) {
        SCOPED_TRACE(reopen);
        tc::Prefs::setStore(tc::SqlitePrefStore::open(dir.string()));
        // Makes sure a file store is answering, as a memory store could not show that anything was
        // kept on disk.
        ASSERT_NE(dynamic_cast<tc::SqlitePrefStore*>(&tc::Prefs::store()), nullptr);
        EXPECT_EQ(tc::Prefs::getInt("XP", 0), 1500);
        auto events = log.events();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].name, "Level_Complete_4");
        EXPECT_DOUBLE_EQ(events[0].time, 1.5);
        EXPECT_EQ(events[1].name, "Name with 'quotes'; DROP TABLE analytics_events");
        EXPECT_DOUBLE_EQ(events[1].time, 9.25);
    }
    tc::Prefs::useMemory();

    // The table lives in the preference database file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "prefs.sqlite").string().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM analytics_events", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 2);
    sqlite3_finalize(st);
    sqlite3_close(db);
    for (auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find("damaged"), std::string::npos) << e.path();
    EXPECT_FALSE(tc::Log::contains("damaged"));
    tctest::removeTree(dir);
}

TEST(AnalyticsLog, UnusableFolderKeepsTheEventsInMemoryWithAMessage) {
    tc::Log::clear();
    auto dir = freshDir("blocked");
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so the file is written and closed by the end of this statement. A
    // plain file then stands where the store needs a folder.
    std::ofstream(dir / "not-a-folder") << "x";
    tc::Prefs::setStore(tc::SqlitePrefStore::open((dir / "not-a-folder").string()));
    tc::StoredAnalyticsLog log;
    log.add({0, "Level_Fail"});
    ASSERT_EQ(log.events().size(), 1u);
    EXPECT_EQ(log.events()[0].name, "Level_Fail");
    // The message has to name the path that could not be used.
    EXPECT_TRUE(tc::Log::contains("not-a-folder"));
    tc::Prefs::useMemory();
    tctest::removeTree(dir);
}
