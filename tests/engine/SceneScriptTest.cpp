/*
 * Checks the line-based script language that drives an engine: first the parser, then the runner.
 * The parser turns a text into a list of actions that remember their line, or throws an error that
 * names file and line. The runner carries the actions out on a live engine, advancing frames for
 * waits and held keys, and dump actions append records to a file. The runner tests load a fixture
 * scene or build two objects by hand, run a script, and read the outcome from the dump file or the
 * objects.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Registry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scripting/ScenarioRunner.h"
#include "engine/scripting/ScenarioScript.h"
#include "engine/scripting/StateDump.h"
#include "packages/joystick/Joystick.h"
#include "tests/support/DumpReader.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace stest {

// Counts the frames in which keys were seen, and takes calls.
class KeyProbe : public Behaviour {
public:
    // Raised at most once per frame in onFrame, so they count frames and not calls. The test reads
    // them directly; they are not registered for scripts.
    int escapeDowns = 0, wHeldFrames = 0, escapeHeldFrames = 0;
    float last = 0;
    std::string word;
    void onFrame() override {
        if (Input::keyDown("escape")) ++escapeDowns;
        if (Input::key("escape")) ++escapeHeldFrames;
        if (Input::key("w")) ++wHeldFrames;
    }
    void take(float f) { last = f; }
    void say(std::string s) { word = std::move(s); }
    // Throws on purpose, to show what a failing handler does to the script that called it.
    void fail() { throw std::runtime_error("handler failed"); }
};

// Scripts name these members as KeyProbe.take and the like. The methods cover a number, a text and
// no argument at all.
TC_COMPONENT(KeyProbe, {
    t.field("word", &KeyProbe::word);
    t.field("last", &KeyProbe::last);
    t.method("take", &KeyProbe::take);
    t.method("say", &KeyProbe::say);
    t.method("fail", &KeyProbe::fail);
})

}  // namespace stest

namespace {

using tctest::dumpRecords;
using tctest::objectIn;

const std::string kContent = TC_SOURCE_DIR "/tests/fixtures/scene/content";

// Relies on the component with the state field being the first one of /Music. A missing object
// gives an empty string, which then fails the comparison with a real state.
std::string musicState(const json& record) {
    const json* m = objectIn(record, "/Music");
    return m ? (*m)["components"][0]["fields"]["state"].get<std::string>() : "";
}

TEST(SceneScript, ParsesEveryActionWithItsArguments) {
    auto s = ScenarioScript::parse(R"(# a comment line
load Level1
   wait 1.5
frames 30
tap /Canvas/Pause
tap-bound Gameplay_Script_Handler.pause_game_play
press /Canvas/Gas
release /Canvas/Gas

key escape
hold-key w 2
joystick /Canvas/Stick 0.5 -1
call /GamePlay Gameplay_Script_Handler.next_level
call /GamePlay X.y {"a": [1, 2]}
call /GamePlay X.y some words
set /Zone0/Bar UIImage.fillAmount 0.5
set-pref int Selected_level 3
set-pref float Volume 0.25
set-pref string Name "two words"
dump after pause
)",
                                    "s.script");
    using K = ScriptAction::Kind;
    // Fatal, since the checks below index up to 17.
    ASSERT_EQ(s.actions.size(), 18u);
    auto& a = s.actions;
    EXPECT_EQ(a[0].kind, K::Load);
    EXPECT_EQ(a[0].name, "Level1");
    EXPECT_EQ(a[0].line, 2);
    EXPECT_EQ(a[1].kind, K::Wait);
    EXPECT_DOUBLE_EQ(a[1].seconds, 1.5);
    EXPECT_EQ(a[2].frames, 30);
    EXPECT_EQ(a[3].kind, K::Tap);
    EXPECT_EQ(a[3].path, "/Canvas/Pause");
    EXPECT_EQ(a[4].kind, K::TapBound);
    EXPECT_EQ(a[4].component, "Gameplay_Script_Handler");
    EXPECT_EQ(a[4].member, "pause_game_play");
    EXPECT_EQ(a[5].kind, K::Press);
    EXPECT_EQ(a[6].kind, K::Release);
    EXPECT_EQ(a[7].kind, K::Key);
    EXPECT_EQ(a[7].line, 10);
    EXPECT_EQ(a[8].kind, K::HoldKey);
    EXPECT_EQ(a[8].name, "w");
    EXPECT_DOUBLE_EQ(a[8].seconds, 2);
    EXPECT_EQ(a[9].kind, K::Joystick);
    EXPECT_FLOAT_EQ(a[9].h, 0.5f);
    EXPECT_FLOAT_EQ(a[9].v, -1.0f);
    EXPECT_EQ(a[10].kind, K::Call);
    // An action without an argument has no value at all, which keeps it apart from one whose
    // argument is empty or zero.
    EXPECT_FALSE(a[10].value);
    EXPECT_EQ(*a[11].value, json::parse(R"({"a": [1, 2]})"));
    // The rest of the line is not valid JSON, so it is taken as plain text, spaces included. The
    // line before it in the script does parse and becomes an object.
    EXPECT_EQ(*a[12].value, "some words");
    EXPECT_EQ(a[13].kind, K::Set);
    EXPECT_EQ(a[13].member, "fillAmount");
    EXPECT_EQ(*a[13].value, 0.5);
    EXPECT_EQ(a[14].prefType, "int");
    EXPECT_EQ(*a[14].value, 3);
    EXPECT_EQ(*a[15].value, 0.25f);
    // The quotes mark a JSON string and are not part of the value.
    EXPECT_EQ(*a[16].value, "two words");
    EXPECT_EQ(a[17].kind, K::Dump);
    EXPECT_EQ(a[17].name, "after pause");
}

TEST(SceneScript, BadLinesNameTheirLine) {
    // Each faulty line is paired with a part of its message. Form and range are told apart: "wait
    // soon" is no number, while "wait 1e9" is one and fails on its range. Likewise 1.5 is refused
    // as not whole, and 99999999999 is whole but too large.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"jump 3", "unknown action \"jump\""},
        {"wait", "usage: wait SECONDS"},
        {"wait soon", "SECONDS must be a number"},
        {"wait -1", "SECONDS must lie in"},
        {"wait 1e9", "SECONDS must lie in"},
        {"wait nan", "SECONDS must be a number"},
        {"frames 2.5", "N must be a whole number"},
        {"frames 3 4", "usage: frames N"},
        {"tap", "usage: tap PATH"},
        {"tap-bound pause", "expected Class.member"},
        {"call /A B.", "expected Class.member"},
        {"set /A B.c", "usage: set PATH Class.field VALUE"},
        {"joystick /J 1", "usage: joystick PATH H V"},
        {"set-pref bool K true", "int, float or string"},
        {"set-pref int K 1.5", "VALUE must be a whole number"},
        {"set-pref int K 99999999999", "out of the integer range"},
        {"set-pref string K \"unclosed", "VALUE must be a word or a JSON string"},
        {"dump", "usage: dump LABEL"},
        {"hold-key w", "usage: hold-key NAME SECONDS"},
        {"place /Truck 1 2 3", "usage: place PATH X Y Z HEADING"},
        {"place /Truck 1 2 3 east", "HEADING must be a number"},
        {"place /Truck 1e9 0 0 0", "X must lie within"},
    };
    for (auto& [line, fragment] : cases) {
        SCOPED_TRACE(line);
        try {
            ScenarioScript::parse("# first\nframes 1\n" + line + "\nframes 1\n", "bad.script");
            ADD_FAILURE() << "parsed";
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.line(), 3);
            EXPECT_EQ(e.file(), "bad.script");
            std::string what = e.what();
            EXPECT_EQ(what.rfind("bad.script:3: ", 0), 0u) << what;
            EXPECT_NE(what.find(fragment), std::string::npos) << what;
        }
    }
}

// A NUL byte anywhere in a line used to end the value there ("123", a NUL and more was
// taken as 123): every line holding one is refused with its line and column.
TEST(SceneScript, ANulByteIsRefusedWithLineAndColumn) {
    struct Case {
        std::string line;
        int column;
    };
    // Built from a count and a character, because a string made from the literal "\0" would stop
    // at the NUL and be empty.
    const std::string z(1, '\0');
    // The column is that of the NUL itself, counted from 1: "frames 12" has 9 characters, so the
    // NUL is at 10. In the last case three letters follow the 8 characters of "tap /UI/", two of
    // them two bytes long, which gives 12 and not 14. Comment lines are not exempt.
    const std::vector<Case> cases = {
        {"call /Menu Menus_Script_Handler.PlayLevel 123" + z + " and more", 46},
        {"set /Sound/MenuMusic AudioSource.volume 0.5" + z + "9", 44},
        {"set-pref int XP 5" + z + "00", 18},
        {"set-pref string Name \"Ca" + z + "det\"", 25},
        {"frames 12" + z, 10},
        {"dump after" + z + " pause", 11},
        {z + "frames 1", 1},
        {"   # a comment" + z + " with more", 15},
        {"tap /UI/\xC3\xA9t\xC3\xA9" + z, 12},  // columns count characters, not bytes
    };
    for (const Case& c : cases) {
        // Prints the NUL as an escape, so that the trace shows the whole line.
        SCOPED_TRACE(testing::PrintToString(c.line));
        try {
            ScenarioScript::parse("frames 1\nwait 0.5\n" + c.line + "\nframes 1\n", "nul.script");
            ADD_FAILURE() << "parsed";
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.line(), 3);
            EXPECT_EQ(e.column(), c.column);
            const std::string what = e.what();
            EXPECT_EQ(what.rfind("nul.script:3:" + std::to_string(c.column) + ": NUL byte", 0), 0u) << what;
        }
    }
}

// Members are built in the order written. The runner takes the engine and the address of the dump,
// so both must stand before it, and a FixtureRun must stay where it was built.
struct FixtureRun {
    tctest::TestEngine t;
    // One file per test: CTest runs the tests of this fixture side by side.
    std::string dumpFile = ::testing::TempDir() + "scene_script_dump_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".jsonl";
    StateDump dump;
    ScenarioRunner runner{t.engine, 1.0 / 60, &dump};

    // Uses EXPECT because an ASSERT, which returns from the function, is not allowed in a
    // constructor.
    FixtureRun() {
        SceneLoader(kContent).install(t.engine.scenes());
        EXPECT_TRUE(t.engine.scenes().loadNow("Fixture"));
        EXPECT_TRUE(dump.open(dumpFile));
    }
    // A ScriptError from the parser or the runner passes through to the caller, which the failure
    // cases rely on.
    void run(const std::string& text) { runner.run(ScenarioScript::parse(text, "t.script")); }
};

TEST(SceneScript, TapsABoundControlAndDumpsTheChangedField) {
    FixtureRun f;
    // A tap takes no frame, so the first dump still says frame 2. At 60 steps per second "wait
    // 0.5" is 30 frames, which puts the second dump at frame 32.
    f.run("frames 2\ntap /Canvas/PlayButton\ndump after-play\nwait 0.5\ntap-bound AudioSource.stop\ndump after-stop\n");
    f.dump.write(f.t.engine, "end");
    // The file is read while the dump is still open, so a record has to be in the file once its
    // write returns.
    auto lines = dumpRecords(f.dumpFile);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["label"], "after-play");
    EXPECT_EQ(lines[0]["frame"], 2);
    EXPECT_EQ(musicState(lines[0]), "playing");
    EXPECT_EQ(lines[1]["label"], "after-stop");
    EXPECT_EQ(lines[1]["frame"], 32);
    EXPECT_NEAR(lines[1]["realTime"].get<double>(), 32.0 / 60, 1e-9);
    EXPECT_NEAR(lines[1]["time"].get<double>(), 32.0 / 60, 1e-6);
    EXPECT_EQ(lines[1]["timeScale"], 1.0);
    EXPECT_EQ(lines[1]["scene"], "Fixture");
    EXPECT_EQ(musicState(lines[1]), "stopped");
    EXPECT_EQ(lines[2]["label"], "end");
}

TEST(SceneScript, SetsFieldsPreferencesAndCallsMethods) {
    FixtureRun f;
    f.run("set /Zone0/Bar UIImage.fillAmount 0.75\n"
          "set /Music AudioSource.volume 0.125\n"
          "set-pref int Selected_level 4\n"
          "set-pref float MusicVolume 0.5\n"
          "set-pref string Name Cadet\n"
          "call /Zone0/Reset UIButton.tap\n"
          "dump set\n");
    auto lines = dumpRecords(f.dumpFile);
    ASSERT_EQ(lines.size(), 1u);
    const json& r = lines[0];
    // Index 0 works only as long as the fixture lists the wanted component first on its object.
    EXPECT_EQ((*objectIn(r, "/Zone0/Bar"))["components"][0]["fields"]["fillAmount"], 0.75);
    EXPECT_EQ((*objectIn(r, "/Music"))["components"][0]["fields"]["volume"], 0.125);
    // Compares the whole set, so a preference the script did not set would fail the test too.
    EXPECT_EQ(r["prefs"], json::parse(R"({"Selected_level": 4, "MusicVolume": 0.5, "Name": "Cadet"})"));
    // The tap reached Zone0's own sound through the template's relative reference.
    EXPECT_EQ((*objectIn(r, "/Zone0"))["components"][0]["fields"]["state"], "playing");
    EXPECT_EQ((*objectIn(r, "/Zone1"))["components"][0]["fields"]["state"], "stopped");
}

TEST(SceneScript, ActionsThatCannotRunStopWithTheirLine) {
    // These lines are well formed and pass the parser. They fail only when they run against the
    // loaded scene, because an object, component, method, field or scene is missing, a control
    // cannot be used, or a value does not fit.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"tap /Canvas/Nothing", "no object /Canvas/Nothing in scene Fixture"},
        {"tap /Music", "object /Music has no UIButton"},
        {"tap /Canvas/Hidden", "control /Canvas/Hidden is not active"},
        {"tap-bound AudioSource.rewind", "no active control is bound to AudioSource.rewind"},
        {"tap-bound AudioSource.pause", "no active control is bound to AudioSource.pause"},
        {"call /Music AudioSource.rewind", "unknown method AudioSource.rewind"},
        {"call /Music UIButton.tap", "object /Music has no UIButton"},
        {"call /Music AudioSource.play 3", "the argument does not fit"},
        {"set /Music AudioSource.volume loud", "AudioSource.volume: expected a number"},
        {"set /Music AudioSource.state \"playing\"", "read-only"},
        {"set /Music AudioSource.gain 1", "unknown field AudioSource.gain"},
        {"joystick /Music 1 0", "object /Music has no Joystick"},
        {"load Missing", "scene Missing was not loaded"},
        {"place /Nothing 0 0 0 0", "no object /Nothing in scene Fixture"},
    };
    for (auto& [line, fragment] : cases) {
        SCOPED_TRACE(line);
        // Each case gets its own engine and scene, so a script that stopped halfway does not
        // affect the next one.
        FixtureRun f;
        try {
            f.run("frames 1\n\n" + line + "\ndump never\n");
            ADD_FAILURE() << "ran";
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.line(), 3);
            std::string what = e.what();
            EXPECT_EQ(what.rfind("t.script:3: ", 0), 0u) << what;
            EXPECT_NE(what.find(fragment), std::string::npos) << what;
        }
        // The dump action after the faulty line must not have run: an error ends the script at
        // once.
        EXPECT_TRUE(dumpRecords(f.dumpFile).empty());
    }
}

TEST(SceneScript, KeysJoysticksAndCallsWithArguments) {
    tctest::TestEngine t;
    auto& o = t.scene->createObject("Probe");
    auto& p = o.addComponent<stest::KeyProbe>();
    auto& stick = t.scene->createObject("Stick").addComponent<Joystick>();
    t.start();
    ScenarioRunner r(t.engine);
    // The runner moves a stick through this hook. The result tells it whether the object had a
    // Joystick to move.
    r.joystick = [](SceneObject& obj, float h, float v) {
        auto* j = obj.getComponent<Joystick>();
        if (j) j->setDeflection(h, v);
        return j != nullptr;
    };
    // Escape counts as held for one frame only, although more frames follow, and "hold-key w 0.5"
    // covers 30 frames of 1/60 second. The -2 lies beyond the stick's range and ends as -1. The
    // last call throws inside the handler, yet run returns normally, unlike a call that cannot be
    // resolved.
    r.run(ScenarioScript::parse("key escape\nframes 2\nhold-key w 0.5\nframes 1\n"
                                "joystick /Stick 0.25 -2\n"
                                "call /Probe KeyProbe.take 2\ncall /Probe KeyProbe.say hello there\n"
                                "call /Probe KeyProbe.fail\n",
                                "k.script"));
    EXPECT_EQ(p.escapeDowns, 1);
    // Placed at a world position, turned about the vertical.
    r.run(ScenarioScript::parse("place /Probe 10 0.5 -4 90\n", "p.script"));
    EXPECT_EQ(o.transform().position(), Vec3(10, 0.5f, -4));
    // A heading of 90 makes forward point along +X, up to rounding.
    EXPECT_NEAR(o.transform().forward().x, 1, 1e-5f);
    EXPECT_EQ(p.escapeHeldFrames, 1);
    EXPECT_EQ(p.wHeldFrames, 30);
    // hold-key lets go of the key when its time is over.
    EXPECT_FALSE(Input::key("w"));
    EXPECT_FLOAT_EQ(stick.horizontal(), 0.25f);
    EXPECT_FLOAT_EQ(stick.vertical(), -1.0f);
    EXPECT_FLOAT_EQ(p.last, 2.0f);
    // Two words without quotes arrive as one argument.
    EXPECT_EQ(p.word, "hello there");
    // A handler that throws is contained and logged like any control handler.
    EXPECT_TRUE(Log::contains("handler failed"));
}

}  // namespace
