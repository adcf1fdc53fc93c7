// Whole missions played by the autoplay driver, through the controls a player has:
// on the driver's own small world (tests/fixtures/autoplay) and on the game's content.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay/Autoplay.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneLoader.h"
#include "game/gameplay/GameConstants.h"
#include "game/scenarios/LevelsArchitecture.h"

namespace {

using autoplay::Autoplay;
using autoplay::AutoplayOptions;
using autoplay::MissionResult;

const std::string kFixture = TC_SOURCE_DIR "/tests/fixtures/autoplay";
const std::string kContent = TC_SOURCE_DIR "/content";

bool contentHasLevel1() { return std::filesystem::exists(kContent + "/scenes/Level1.json"); }

std::string testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// The game in this process on a fresh, in-memory store, with the driver in its frame.
struct Game {
    tc::Engine engine{tc::EngineOptions{true, 1}};

    explicit Game(const std::string& content) {
        tc::Log::clear();
        tc::Platform::reset();
        tc::Prefs::useMemory();
        game::GameConstants::resetForNewProcess();
        engine.scenes().setBuildList({"Splash", "Main_Menu", "Level1"});
        tc::SceneLoader(content).install(engine.scenes());
    }

    std::vector<MissionResult> play(AutoplayOptions options) {
        Autoplay driver(engine, std::move(options));
        driver.install();
        // The driver ends every mission by its own time limit; this bounds the loop.
        for (long i = 0; !driver.finished() && i < 60L * 60 * 60; ++i) engine.frame(1.0 / 60.0);
        EXPECT_TRUE(driver.finished());
        return driver.results();
    }
};

AutoplayOptions missions(std::vector<int> list) {
    AutoplayOptions o;
    o.missions = std::move(list);
    return o;
}

// XP rises by exactly 500 per completed mission; "unlockLevel" rises when the mission
// was the highest unlocked one.
void expectAwards(const std::vector<MissionResult>& results) {
    int xp = 0, unlock = 1;
    for (const MissionResult& r : results) {
        SCOPED_TRACE("mission " + std::to_string(r.mission));
        EXPECT_TRUE(r.completed) << r.result;
        EXPECT_EQ(r.result, "completed");
        xp += 500;
        if (r.mission == unlock) ++unlock;
        EXPECT_EQ(r.xp, xp);
        EXPECT_EQ(r.unlockLevel, unlock);
        EXPECT_GT(r.remaining, 0) << "completed with the countdown at " << r.remaining;
        EXPECT_GT(r.gameTime, 5);
    }
}

// ---- the executable -------------------------------------------------------------------

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string readFile(const std::string& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// transport-cadet --headless on a fresh data folder of its own.
Outcome runGame(const std::string& label, const std::vector<std::string>& args) {
    const std::string base = ::testing::TempDir() + "autoplay_" + testName() + "_" + label;
    std::filesystem::remove_all(base + "_data");
    std::string cmd = quote(std::string(TC_BINARY_DIR) + "/transport-cadet") + " --headless --data-dir " +
                      quote(base + "_data");
    for (auto& a : args) cmd += " " + quote(a);
    cmd += " > " + quote(base + ".out") + " 2> " + quote(base + ".err");
    int raw = std::system(cmd.c_str());
    Outcome o;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = readFile(base + ".out");
    o.err = readFile(base + ".err");
    return o;
}

// The table's rows: mission number and the rest of the line.
std::vector<std::pair<int, std::string>> rows(const std::string& table) {
    std::vector<std::pair<int, std::string>> out;
    std::istringstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        int mission = 0;
        std::string bar;
        if (l >> mission >> bar && bar == "|") out.push_back({mission, line});
    }
    return out;
}

// ---- the mission list ------------------------------------------------------------------

TEST(AutoplayMissionList, RangesAndListsOfMissionsOneToEleven) {
    struct Case {
        std::string text;
        std::vector<int> want;  // empty: refused
    };
    const std::vector<Case> cases = {
        {"1-11", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"3,7,9", {3, 7, 9}},
        {"5", {5}},
        {"1-3,9", {1, 2, 3, 9}},
        {"11-11", {11}},
        {"0", {}},
        {"12", {}},
        {"1-12", {}},
        {"4-2", {}},
        {"3,,7", {}},
        {"", {}},
        {"x", {}},
        {"1-", {}},
        {"-3", {}},
    };
    for (const Case& c : cases) {
        std::string error;
        std::vector<int> got = autoplay::parseMissionList(c.text, error);
        EXPECT_EQ(got, c.want) << "\"" << c.text << "\"";
        EXPECT_EQ(error.empty(), !c.want.empty()) << "\"" << c.text << "\": " << error;
    }
}

// ---- on the driver's own world ---------------------------------------------------------

TEST(AutoplayFixture, TruckHelicopterCarAndShipMissionsComplete) {
    Game g(kFixture);
    // 1: a truck; 5: the helicopter, landing twice; 6: a car, then the carrier truck;
    // 9: the ship, then the carrier truck. The second and fourth completions come with
    // the rating prompt, which the driver answers.
    auto results = g.play(missions({1, 5, 6, 9}));
    ASSERT_EQ(results.size(), 4u);
    expectAwards(results);
    EXPECT_EQ(tc::Prefs::getInt("RateIt", 1), 5);
}

TEST(AutoplayFixture, DoingNothingFailsByTheCountdown) {
    Game g(kFixture);
    AutoplayOptions o = missions({1});
    o.idle = true;
    auto results = g.play(o);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].completed);
    EXPECT_EQ(results[0].result, "failed: countdown");
    // The time limit is 120 s; the countdown ran out, plus the opening and the dialog.
    EXPECT_GE(results[0].gameTime, 120);
    EXPECT_LT(results[0].gameTime, 130);
    EXPECT_EQ(results[0].xp, 0);
    EXPECT_EQ(results[0].unlockLevel, 1);
}

TEST(AutoplayFixture, DrivingIntoTheWaterFails) {
    Game g(kFixture);
    AutoplayOptions o = missions({1});
    // East off the land (it ends at x = 200) into the sea.
    o.routes[{1, 0}] = {{0, 0, -80}, {40, 0, -60}, {300, 0, -60}};
    auto results = g.play(o);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].result, "failed: water");
    EXPECT_GT(results[0].remaining, 0);
    EXPECT_EQ(results[0].xp, 0);
}

TEST(AutoplayFixture, HelicopterFlownIntoTheGroundFailsOneSecondAfterTheCrash) {
    Game g(kFixture);
    AutoplayOptions o = missions({5});
    // Off the pad, then down onto open ground (terrain) instead of the next pad.
    o.routes[{5, 0}] = {{-100, 20, -60}, {-40, -2, -60}};
    auto results = g.play(o);
    ASSERT_EQ(results.size(), 1u);
    const MissionResult& r = results[0];
    EXPECT_EQ(r.result, "failed: crash");
    ASSERT_GE(r.crashTime, 0);
    // The wreck is noticed in the frame it happens (within a frame of 1/60 s); the fail
    // dialog follows one second of game time later.
    EXPECT_NEAR(r.gameTime - r.crashTime, 1.0, 0.04);
    EXPECT_EQ(r.xp, 0);
}

TEST(AutoplayFixture, NextMissionButtonStartsTheFollowingMission) {
    Game g(kFixture);
    AutoplayOptions o = missions({5, 6});
    o.viaNextButton = true;
    auto results = g.play(o);
    ASSERT_EQ(results.size(), 2u);
    // The driver chose only mission 5; 6 was loaded by the complete dialog's button.
    EXPECT_EQ(results[1].mission, 6);
    EXPECT_EQ(results[1].result, "completed");
    EXPECT_EQ(tc::Prefs::getInt("Selected_level", 0), 6);
    EXPECT_EQ(results[1].xp, 1000);
}

// One process, the same missions again and again: every row the same to the last bit,
// although the engine's clock is far on by the later rounds, and although the store's
// rating counter (three completions a round) puts the rating prompt before the result
// in every other round of each mission.
TEST(AutoplayFixture, OneProcessPlaysTheSameMissionsTheSameWayEveryRound) {
    Game g(kFixture);
    // The first mission starts late on the engine's clock, as in a long session.
    g.engine.runFrames(7919, 1.0 / 60.0);
    const std::vector<int> round = {1, 5, 9};
    std::vector<int> list;
    for (int r = 0; r < 3; ++r) list.insert(list.end(), round.begin(), round.end());
    auto results = g.play(missions(list));
    ASSERT_EQ(results.size(), list.size());
    expectAwards(results);
    for (size_t i = round.size(); i < results.size(); ++i) {
        const MissionResult& first = results[i % round.size()];
        const MissionResult& again = results[i];
        SCOPED_TRACE("round " + std::to_string(i / round.size() + 1) + " of mission " + std::to_string(again.mission));
        EXPECT_EQ(again.result, first.result);
        EXPECT_EQ(again.gameTime, first.gameTime);
        EXPECT_EQ(again.remaining, first.remaining);
    }
    // Every completion was counted, so the prompt came four times and was answered.
    EXPECT_EQ(tc::Prefs::getInt("RateIt", 1), 10);
}

TEST(AutoplayFixture, TheExecutablePlaysTheSameTableTwice) {
    const std::vector<std::string> args = {"--content", kFixture, "--autoplay", "1,9"};
    Outcome a = runGame("first", args);
    Outcome b = runGame("second", args);
    ASSERT_EQ(a.status, 0) << a.out << a.err;
    EXPECT_EQ(b.status, 0) << b.out << b.err;
    auto table = rows(a.out);
    ASSERT_EQ(table.size(), 2u) << a.out;
    EXPECT_EQ(table[0].first, 1);
    EXPECT_NE(table[0].second.find("| completed"), std::string::npos) << table[0].second;
    EXPECT_EQ(a.out, b.out);

    // A mission that is not completed makes the run fail.
    Outcome idle = runGame("idle", {"--content", kFixture, "--autoplay", "1", "--autoplay-idle"});
    EXPECT_EQ(idle.status, 3) << idle.out << idle.err;
    EXPECT_NE(idle.out.find("failed: countdown"), std::string::npos) << idle.out;

    Outcome bad = runGame("bad", {"--content", kFixture, "--autoplay", "0-3"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("0-3"), std::string::npos) << bad.err;
}

// ---- on the game's content -------------------------------------------------------------

TEST(AutoplayCampaign, EveryMissionCompletesOnAFreshStore) {
    if (!contentHasLevel1()) GTEST_SKIP() << "content/scenes/Level1.json is not there yet";
    const auto start = std::chrono::steady_clock::now();
    Outcome o = runGame("campaign", {"--autoplay", "1-11"});
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("wall_seconds", std::to_string(wall));
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    auto table = rows(o.out);
    ASSERT_EQ(table.size(), 11u) << o.out;
    // Each mission's time limit, as its director in the scene gives it to the countdown.
    std::vector<float> limit(12, 0);
    {
        Game g(kContent);
        ASSERT_TRUE(g.engine.scenes().loadNow("Level1"));
        for (int m = 1; m <= 11; ++m) {
            tc::SceneObject* group = g.engine.scene()->findByPath("/Levels/Mission" + std::to_string(m));
            auto* d = group ? group->getComponent<game::LevelsArchitecture>() : nullptr;
            ASSERT_TRUE(d) << "mission " << m;
            limit[size_t(m)] = d->timerval;
        }
    }
    // Each row against the one before, so that one mission that fails is reported alone.
    int xp = 0, unlock = 1;
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].second);
        EXPECT_EQ(table[i].first, int(i) + 1);
        // mission | result | game time | countdown | XP | unlockLevel
        std::vector<std::string> cells;
        std::stringstream line(table[i].second);
        std::string cell;
        while (std::getline(line, cell, '|')) cells.push_back(cell);
        ASSERT_EQ(cells.size(), 6u);
        const bool completed = cells[1].find("completed") != std::string::npos;
        EXPECT_TRUE(completed);
        // Won with room to spare: a driver that needs the whole countdown would leave a
        // player none.
        const int m = table[i].first;
        if (completed && m >= 1 && m <= 11) {
            EXPECT_GT(limit[size_t(m)], 0);
            EXPECT_GE(std::stod(cells[3]), 0.15 * limit[size_t(m)]) << "of a " << limit[size_t(m)] << " s limit";
        }
        if (completed) {
            xp += 500;
            if (table[i].first == unlock) ++unlock;
        }
        EXPECT_EQ(std::stoi(cells[4]), xp);
        EXPECT_EQ(std::stoi(cells[5]), unlock);
        xp = std::stoi(cells[4]);
        unlock = std::stoi(cells[5]);
    }
    std::printf("campaign: %.1f s of wall time\n%s", wall, o.err.c_str());
}

TEST(AutoplayCampaign, DoingNothingFailsByTheCountdown) {
    if (!contentHasLevel1()) GTEST_SKIP() << "content/scenes/Level1.json is not there yet";
    Game g(kContent);
    AutoplayOptions o = missions({1});
    o.idle = true;
    auto results = g.play(o);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].result, "failed: countdown");
    EXPECT_EQ(results[0].xp, 0);
}

TEST(AutoplayCampaign, FirstMissionChosenOnTheMenu) {
    if (!contentHasLevel1()) GTEST_SKIP() << "content/scenes/Level1.json is not there yet";
    Game g(kContent);
    AutoplayOptions o = missions({1});
    o.fromMenu = true;  // the play button, then mission 1 on the level selection
    auto results = g.play(o);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].result, "completed");
    EXPECT_EQ(results[0].xp, 500);
    EXPECT_EQ(results[0].unlockLevel, 2);
}

TEST(AutoplayCampaign, NextMissionButtonAfterMissionFiveStartsMissionSix) {
    if (!contentHasLevel1()) GTEST_SKIP() << "content/scenes/Level1.json is not there yet";
    Game g(kContent);
    AutoplayOptions o = missions({5, 6});
    o.viaNextButton = true;
    auto results = g.play(o);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].result, "completed");
    EXPECT_EQ(results[1].mission, 6);
    EXPECT_EQ(results[1].result, "completed");
    EXPECT_EQ(tc::Prefs::getInt("Selected_level", 0), 6);
}

}  // namespace
