/*
 * Runs the built transport-cadet and scenecheck programs as child processes and judges them from
 * outside, by exit status, printed text and the JSON records they dump. A test builds an argument
 * list, run() turns it into one quoted shell command and waits for it to end, then dumpRecords
 * reads the dump file back and objectIn finds an object in a record by its path. The tests share
 * no variables but do share the temporary folder, so the file and folder names they pick must not
 * clash between tests running at once.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/DumpReader.h"

namespace {

using tctest::dumpRecords;
using tctest::objectIn;

using json = nlohmann::json;

const std::string kBin = TC_BINARY_DIR;
// Joined to the path by adjacent-literal concatenation, so TC_SOURCE_DIR has to be defined as a
// quoted string literal, not a bare path.
const std::string kFixtures = TC_SOURCE_DIR "/tests/fixtures/scene";

struct Outcome {
    // The program's exit code, or -1 when the command could not be started or did not end by
    // exiting.
    int status = -1;
    std::string out;  // stdout and stderr together
};

// A file that is missing or empty gives an empty string and no error, so a failed run shows up in
// the status rather than here.
std::string slurp(const std::string& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Wraps an argument in single quotes so the shell takes spaces and symbols literally. A single
// quote inside closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Blocks until the program ends. Call it only from inside a running test, because the output file
// is named after the current one. A second call in the same test overwrites that file, which is
// why the text is copied into the Outcome. The suite's name is not part of the file name, so test
// names should stay unique across suites here.
Outcome run(const std::string& program, const std::vector<std::string>& args) {
    std::string outFile = ::testing::TempDir() + "headless_output_" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    std::string cmd = quote(kBin + "/" + program);
    for (auto& a : args) cmd += " " + quote(a);
    // The order matters: stdout is pointed at the file first and stderr then follows it there.
    // Swapped, stderr would keep going to the test's own output.
    cmd += " > " + quote(outFile) + " 2>&1";
    int raw = std::system(cmd.c_str());
    Outcome r;
    // std::system gives a raw wait status, not an exit code: an exit with 2 must be unpacked
    // before it compares equal to 2.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(outFile);
    return r;
}

std::string writeScript(const std::string& name, const std::string& text) {
    std::string file = ::testing::TempDir() + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed to a program. An older file of that name is replaced.
    std::ofstream(file) << text;
    return file;
}

// An empty preference folder of the test's own.
std::string freshDataDir(const std::string& name) {
    std::string dir = ::testing::TempDir() + "headless_data_" + name;
    // Clears what an earlier run left behind; a folder that does not exist is no error. Nothing is
    // created here, so the program is given a path that does not exist yet. Two tests using one
    // name would wipe each other's data.
    std::filesystem::remove_all(dir);
    return dir;
}

// Each test gets its own data folder: CTest runs the tests of this file side by side.
std::vector<std::string> fixtureRun(const std::string& dump, std::string dataDir = {}) {
    // The default folder is wiped on every call, so a test that loops over fixtureRun starts each
    // pass without saved preferences. A caller that wants them to last between runs has to pass
    // its own folder.
    if (dataDir.empty()) dataDir = freshDataDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    return {"--headless", "--content", kFixtures + "/content", "--scene", "Fixture", "--dump", dump,
            "--data-dir", dataDir};
}

TEST(HeadlessRun, ScriptTapsAControlAndTheDumpShowsIt) {
    std::string dump = ::testing::TempDir() + "headless_tap.jsonl";
    auto args = fixtureRun(dump);
    // The ten frames run on after the script is through: its last dump is at frame 32, so the
    // closing record comes at 42.
    args.insert(args.end(), {"--script", kFixtures + "/tap_play.script", "--frames", "10"});
    Outcome r = run("transport-cadet", args);
    ASSERT_EQ(r.status, 0) << r.out;
    auto lines = dumpRecords(dump);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0]["label"], "after-play");
    EXPECT_EQ(lines[1]["label"], "after-stop");
    EXPECT_EQ(lines[2]["label"], "end");
    EXPECT_EQ(lines[0]["frame"], 2);
    EXPECT_EQ(lines[1]["frame"], 32);
    EXPECT_EQ(lines[2]["frame"], 42);
    auto state = [](const json& rec) { return (*objectIn(rec, "/Music"))["components"][0]["fields"]["state"]; };
    EXPECT_EQ(state(lines[0]), "playing");
    EXPECT_EQ(state(lines[1]), "stopped");
    EXPECT_EQ(lines[2]["scene"], "Fixture");
    // The deflection set after the first dump is held to the end, clamped.
    auto stick = [](const json& rec) { return (*objectIn(rec, "/Canvas/Stick"))["components"][0]["fields"]; };
    // The values compared here, like 0.25 below, have exact binary forms, so they come through
    // printing and parsing unchanged and need no tolerance.
    EXPECT_EQ(stick(lines[0])["horizontal"], 0.0);
    EXPECT_EQ(stick(lines[2])["horizontal"], 0.5);
    EXPECT_EQ(stick(lines[2])["vertical"], -1.0);
    // Resolved references and overrides survive into the real process's dump.
    const json* reset = objectIn(lines[2], "/Zone0/Reset");
    // Stops the test before the pointer is followed, since objectIn gives null for an object that
    // is not in the record.
    ASSERT_TRUE(reset);
    EXPECT_EQ((*reset)["components"][0]["fields"]["onClick"][0]["target"], "/Zone0");
    EXPECT_EQ((*objectIn(lines[2], "/Zone0/Bar"))["components"][0]["fields"]["fillAmount"], 0.25);
}

TEST(HeadlessRun, RunLengthFollowsFramesOrSecondsAtTheFrameRate) {
    struct Case {
        std::vector<std::string> extra;
        int frame;
    };
    // With no length option the run ends at frame 0 and still writes its closing record. Seconds
    // are multiplied by the frame rate: 2 s at 30 gives 60. Without a rate, 0.5 s gives 30 frames,
    // so the default is 60 a second.
    const std::vector<Case> cases = {
        {{}, 0},
        {{"--frames", "7"}, 7},
        {{"--seconds", "2", "--frame-rate", "30"}, 60},
        {{"--seconds", "0.5"}, 30},
    };
    for (auto& c : cases) {
        std::string dump = ::testing::TempDir() + "headless_length.jsonl";
        auto args = fixtureRun(dump);
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        Outcome r = run("transport-cadet", args);
        ASSERT_EQ(r.status, 0) << r.out;
        auto lines = dumpRecords(dump);
        // All passes write to the same dump path, so a single record also shows that each run
        // starts the file anew instead of appending to it.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]["frame"], c.frame) << r.out;
    }
}

TEST(HeadlessRun, ScriptProblemsStopWithFileLineAndStatusTwo) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"frames 1\n# fine so far\ntap /Canvas/Nowhere\n", ":3: no object /Canvas/Nowhere"},
        {"frames 1\nfly away\n", ":2: unknown action \"fly\""},
    };
    for (auto& [text, fragment] : cases) {
        std::string script = writeScript("headless_bad.script", text);
        std::string dump = ::testing::TempDir() + "headless_bad.jsonl";
        auto args = fixtureRun(dump);
        args.insert(args.end(), {"--script", script});
        Outcome r = run("transport-cadet", args);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find(script + fragment), std::string::npos) << r.out;
        auto lines = dumpRecords(dump);
        // A run stopped by its script still closes the dump with an end record, so whatever
        // happened up to the problem can be read.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back()["label"], "end");
    }
}

TEST(HeadlessRun, AFirstSceneThatDoesNotLoadEndsTheRunWithItsProblem) {
    std::string dump = ::testing::TempDir() + "headless_broken.jsonl";
    Outcome r = run("transport-cadet", {"--headless", "--content", kFixtures + "/broken", "--scene", "Broken", "--dump",
                                        dump, "--data-dir", freshDataDir("broken")});
    // Status 1 stands for a scene that fails to load, apart from the 2 a faulty script gives.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("Broken.json:6:7: at /objects/1/components/UIButton/onClick/0"), std::string::npos) << r.out;
    auto lines = dumpRecords(dump);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["scene"], "");
    // The log is an array of strings, and one entry holding the message is enough; its place and
    // the text around it are left open.
    bool logged = false;
    for (auto& l : lines[0]["log"]) logged |= l.get<std::string>().find("unknown method in a binding: AudioSource.rewind") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(HeadlessRun, PreferencesPersistInTheDataFolder) {
    std::string data = freshDataDir("persist");
    std::string dump = ::testing::TempDir() + "headless_persist.jsonl";
    std::string script = writeScript("headless_prefs.script",
                                     "set-pref int Selected_level 4\nset-pref float MusicVolume 0.5\n"
                                     "set-pref string Name \"Cadet One\"\n");
    // The folder is passed explicitly so that fixtureRun does not wipe it: the first run stores
    // the preferences and the second, without a script, must find them.
    auto first = fixtureRun(dump, data);
    first.insert(first.end(), {"--script", script});
    Outcome r = run("transport-cadet", first);
    ASSERT_EQ(r.status, 0) << r.out;

    r = run("transport-cadet", fixtureRun(dump, data));
    ASSERT_EQ(r.status, 0) << r.out;
    auto lines = dumpRecords(dump);
    ASSERT_EQ(lines.size(), 1u);
    // JSON objects compare by key and value, so the order in which the preferences were stored
    // does not matter.
    EXPECT_EQ(lines[0]["prefs"], json::parse(R"({"Selected_level": 4, "MusicVolume": 0.5, "Name": "Cadet One"})"));

    r = run("transport-cadet", fixtureRun(dump, freshDataDir("persist_other")));
    ASSERT_EQ(r.status, 0) << r.out;
    // Another folder must show none of them. The entry is expected to be an empty object, not null
    // or absent.
    EXPECT_EQ(dumpRecords(dump).at(0)["prefs"], json::object());
}

TEST(HeadlessRun, BadOptionsAreRefused) {
    // Two lengths at once, a frame rate of zero, a screenshot without a window, and an unknown
    // option. The exact status is left open; it only has to differ from 0.
    for (auto args : std::vector<std::vector<std::string>>{{"--headless", "--frames", "3", "--seconds", "1"},
                                                           {"--headless", "--frame-rate", "0"},
                                                           {"--headless", "--screenshot", "a.png"},
                                                           {"--headless", "--no-such-option"}}) {
        Outcome r = run("transport-cadet", args);
        EXPECT_NE(r.status, 0) << r.out;
    }
}

TEST(SceneCheckTool, PassesAGoodContentFolderAndFailsABrokenScene) {
    Outcome good = run("scenecheck", {kFixtures + "/content"});
    EXPECT_EQ(good.status, 0) << good.out;
    EXPECT_NE(good.out.find("ok " + kFixtures + "/content/scenes/Fixture.json (13 objects)"), std::string::npos)
        << good.out;

    // Folders and single scene files can be mixed in one call, and one broken scene is enough to
    // fail the whole of it.
    Outcome bad = run("scenecheck", {kFixtures + "/content", kFixtures + "/broken/scenes/Broken.json"});
    EXPECT_EQ(bad.status, 1) << bad.out;
    EXPECT_NE(bad.out.find(kFixtures + "/broken/scenes/Broken.json:6:7: at /objects/1/components/UIButton/onClick/0: "
                                       "UIButton.onClick: unknown method in a binding: AudioSource.rewind"),
              std::string::npos)
        << bad.out;

    Outcome missing = run("scenecheck", {kFixtures + "/no-such-folder"});
    EXPECT_EQ(missing.status, 1) << missing.out;
}

}  // namespace

// The real menu laid out for a phone held either way (and one with a notch on its left):
// the dump tells the screen, the banner's strip once it shows, and where each element
// lies on that screen.
TEST(HeadlessRun, ScreenSizeAndDensityGiveTheDumpsScreenRectsAndBanner) {
    struct Case {
        const char* screen;
        int width, height;
        const char* insets;
        int left;  // the safe rectangle's left edge
    };
    for (const Case& c : {Case{"2400x1080", 2400, 1080, "", 0}, Case{"1080x2400", 1080, 2400, "", 0},
                          Case{"2400x1080", 2400, 1080, "132,0,0,0", 132}}) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.insets);
        // The first and third cases have the same screen size, so the suffix keeps their scripts,
        // dumps and data folders apart.
        const std::string tag = std::string(c.screen) + (c.left ? "_notch" : "");
        const std::string dump = ::testing::TempDir() + "screen_" + tag + ".jsonl";
        // The wait of 3.5 s goes past the 3 s after which the menu asks for its banner. The two
        // dumps and the closing record make the three lines expected below.
        const std::string script = writeScript("screen_" + tag + ".script",
                                               "dump before-banner\nwait 3.5\ndump with-banner\n");
        std::vector<std::string> args = {"--headless", "--scene", "Main_Menu", "--screen", c.screen, "--dpi", "400",
                                         "--data-dir", freshDataDir("screen_" + tag), "--script", script, "--dump", dump};
        if (*c.insets) args.insert(args.end(), {"--safe-insets", c.insets});
        Outcome o = run("transport-cadet", args);
        ASSERT_EQ(o.status, 0) << o.out;
        auto lines = dumpRecords(dump);
        ASSERT_EQ(lines.size(), 3u);
        const json& before = lines[0];
        const json& after = lines[1];
        EXPECT_EQ(before["screen"]["width"], c.width);
        EXPECT_EQ(before["screen"]["height"], c.height);
        EXPECT_EQ(before["screen"]["dpi"], 400);
        EXPECT_EQ(before["screen"]["portrait"], c.height > c.width);
        EXPECT_TRUE(before["banner"].is_null()) << "the first menu asks for the banner after 3 s";

        // A phone's banner: 50 density-independent pixels along the bottom, full width.
        const json& banner = after["banner"];
        ASSERT_TRUE(banner.is_array()) << after["banner"];
        EXPECT_EQ(banner[0], 0);
        EXPECT_EQ(banner[2], c.width);
        // One density-independent pixel is a pixel at 160 dpi, so 50 of them at 400 dpi are 50 *
        // 400 / 160 = 125. Rectangles are x, y, width, height with y counted down from the top: on
        // a screen 1080 high the strip starts at 955.
        EXPECT_NEAR(banner[3].get<double>(), 125, 0.01);
        EXPECT_NEAR(banner[1].get<double>() + banner[3].get<double>(), c.height, 0.01);
        EXPECT_NEAR(after["screen"]["view"][3].get<double>(), c.height - 125, 0.01) << "the view sits beside it";
        // The safe rectangle: the view less what the device covers.
        const json& safe = after["screen"]["safe"];
        ASSERT_TRUE(safe.is_array()) << after["screen"];
        EXPECT_NEAR(safe[0].get<double>(), c.left, 0.01);
        // With the notch, 2400 - 132 = 2268 pixels of width remain; without it, the full width.
        EXPECT_NEAR(safe[2].get<double>(), c.width - c.left, 0.01);

        // Every button on screen, above the strip; an inactive one has none.
        const json* play = objectIn(after, "/UI/MainMenu/Play");
        ASSERT_TRUE(play);
        const json& r = (*play)["screenRect"];
        ASSERT_TRUE(r.is_array()) << *play;
        EXPECT_GE(r[0].get<double>(), c.left) << "clear of the notch";
        EXPECT_GE(r[1].get<double>(), 0);
        EXPECT_LE(r[0].get<double>() + r[2].get<double>(), c.width);
        EXPECT_LE(r[1].get<double>() + r[3].get<double>(), banner[1].get<double>());
        // Finger-sized at 400 dpi: 9 mm is about 142 pixels.
        EXPECT_GT(r[3].get<double>(), 0.75 * 142) << r;
        const json* back = objectIn(after, "/UI/LevelSelection/Back");
        ASSERT_TRUE(back);
        // An inactive element keeps the key with a null value, while an object outside the user
        // interface has no such key at all.
        EXPECT_TRUE((*back)["screenRect"].is_null());
        EXPECT_EQ(objectIn(after, "/Menu")->count("screenRect"), 0u) << "only user-interface elements have one";
    }
}

// What the GUI pass drew is in the dump too: the radar and the mini-map, which are no
// user-interface elements, by where they show (the mini-map's map clipped to its frame).
TEST(HeadlessRun, TheDumpSaysWhereTheGuiPassDrewTheRadarAndTheMiniMap) {
    for (const char* screen : {"1280x720", "2400x1080", "1080x2400"}) {
        SCOPED_TRACE(screen);
        const std::string dump = ::testing::TempDir() + "gui_" + screen + ".jsonl";
        const std::string script = writeScript(std::string("gui_") + screen + ".script", "wait 2\ndump hud\n");
        Outcome o = run("transport-cadet", {"--headless", "--scene", "Level1", "--screen", screen, "--dpi", "400",
                                            "--data-dir", freshDataDir(std::string("gui_") + screen), "--script", script,
                                            "--dump", dump});
        ASSERT_EQ(o.status, 0) << o.out;
        // Kept by value because gui below is a reference into it. Record 0 is the script's own
        // dump, ahead of the closing one.
        const json hud = dumpRecords(dump).at(0);
        const json& gui = hud["gui"];
        const double w = hud["screen"]["width"], h = hud["screen"]["height"];
        for (const char* name : {"radar_bg", "minimap_frame", "minimap_white"}) {
            ASSERT_TRUE(gui.contains(name)) << gui;
            const json& r = gui[name];
            EXPECT_GT(r[2].get<double>(), 0) << name;
            EXPECT_GE(r[0].get<double>(), 0) << name;
            EXPECT_GE(r[1].get<double>(), 0) << name;
            EXPECT_LE(r[0].get<double>() + r[2].get<double>(), w + 0.01) << name;
            EXPECT_LE(r[1].get<double>() + r[3].get<double>(), h + 0.01) << name;
        }
        // The map turns under its frame: what shows of it is the frame's square.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(gui["minimap_white"][i].get<double>(), gui["minimap_frame"][i].get<double>(), 0.02);
        // The radar on the left, the mini-map in the top right corner.
        EXPECT_LT(gui["radar_bg"][0].get<double>(), w / 2);
        EXPECT_GT(gui["minimap_frame"][0].get<double>(), w / 2);
        EXPECT_LT(gui["minimap_frame"][1].get<double>(), h / 4);
    }
    const std::string menu = ::testing::TempDir() + "gui_menu.jsonl";
    // There is no script here, so record 0 is the closing one, written after three frames.
    Outcome o = run("transport-cadet", {"--headless", "--scene", "Main_Menu", "--frames", "3", "--data-dir",
                                        freshDataDir("gui_menu"), "--dump", menu});
    ASSERT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(dumpRecords(menu).at(0)["gui"], json::object()) << "the menu draws nothing through the GUI pass";
}

TEST(HeadlessRun, ScreenSizeOutOfRangeIsRefused) {
    // 100x100 and 99999x1080 are well formed but out of range; the others lack a part or hold a
    // stray letter. All must end with status 1 and the same hint about the format.
    for (const char* bad : {"100x100", "2400", "2400x", "x1080", "99999x1080", "12a4x900"}) {
        Outcome o = run("transport-cadet", {"--headless", "--scene", "Main_Menu", "--screen", bad, "--frames", "1",
                                            "--data-dir", freshDataDir("screen_bad")});
        EXPECT_EQ(o.status, 1) << bad;
        EXPECT_NE(o.out.find("--screen wants WIDTHxHEIGHT"), std::string::npos) << bad << ": " << o.out;
    }
    // Covers too few and too many numbers, wrong separators, values out of range at both ends, and
    // letters before or after a digit, so a number that is only partly readable must not pass.
    for (const char* bad : {"1,2,3", "1,2,3,4,5", "1;2;3;4", "-1,0,0,0", "0,0,0,5000", "a,0,0,0", "1,2,3,4x"}) {
        Outcome o = run("transport-cadet", {"--headless", "--scene", "Main_Menu", "--safe-insets", bad, "--frames", "1",
                                            "--data-dir", freshDataDir("insets_bad")});
        EXPECT_EQ(o.status, 1) << bad;
        EXPECT_NE(o.out.find("--safe-insets wants LEFT,TOP,RIGHT,BOTTOM"), std::string::npos) << bad << ": " << o.out;
    }
}
