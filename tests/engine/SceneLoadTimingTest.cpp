/*
 * Checks in which frame a requested scene replaces the running one, both for a load at once and
 * for one in the background, and what happens when the requested scene is broken. A probe
 * component in the fixture scenes appends its lifecycle events to one shared list, each stamped
 * with the frame number. Each test builds the harness, which empties that list and loads the first
 * scene, then sets the probe's request fields, runs frames and compares the events.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/routines/Routine.h"
#include "engine/core/Registry.h"
#include "engine/scene/SceneLoader.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace ltest {

// Shared by the probes of both scenes, because the old scene's objects are gone by the time a test
// reads the events.
std::vector<std::string> g_events;

// Logs its lifecycle with the frame number; asks for a load in a chosen frame.
class LoadProbe : public Behaviour {
public:
    std::string label;
    // Frame counts do not go below zero, so -1 means that no load is asked for.
    int loadAtFrame = -1;
    std::string loadScene;
    bool background = false;

    void note(const std::string& what) { g_events.push_back(label + "." + what + "@" + std::to_string(Time::frameCount())); }
    void onCreate() override {
        note("create");
        // The routine waits before its first note, so creation yields no tick in its own frame:
        // First.create@0 is followed by First.tick@1.
        tick();
    }
    void onFrame() override {
        note("frame");
        if (int(Time::frameCount()) != loadAtFrame) return;
        auto& scenes = Engine::current()->scenes();
        if (background)
            scenes.loadInBackground(loadScene);
        else
            scenes.loadAtOnce(loadScene);
    }
    void onAfterFrame() override { note("after"); }
    void onDestroy() override { note("destroy"); }
    Routine tick() {
        for (;;) {
            co_await wait(0);
            note("tick");
        }
    }
};

TC_COMPONENT(LoadProbe, {
    t.field("label", &LoadProbe::label);
    t.field("loadAtFrame", &LoadProbe::loadAtFrame);
    t.field("loadScene", &LoadProbe::loadScene);
    t.field("background", &LoadProbe::background);
    t.routine("tick", &LoadProbe::tick);
})

}  // namespace ltest

namespace {

using ltest::g_events;

struct Loads {
    tctest::TestEngine t;
    ltest::LoadProbe* first = nullptr;

    std::vector<std::string> reported;

    Loads() {
        g_events.clear();
        // The callback captures this, so a Loads object must stay where it was built while its
        // engine can still load scenes.
        SceneLoader(TC_SOURCE_DIR "/tests/fixtures/scene/loads")
            .install(t.engine.scenes(), [this](const std::string& name, const std::vector<SceneIssue>& issues) {
                for (auto& i : issues) reported.push_back(name + ": " + i.jsonPath);
            });
        EXPECT_TRUE(t.engine.scenes().loadNow("First"));
        // Points into the first scene and must not be used once that scene is replaced, so the
        // tests set the request through it before they run frames.
        first = t.engine.scene()->findByPath("/Probe")->getComponent<ltest::LoadProbe>();
    }
    // Events of one label, in order.
    std::vector<std::string> of(const std::string& label) const {
        std::vector<std::string> out;
        // Matching the label with its dot at position 0 keeps a label that merely starts the same,
        // such as First2, out of the list for First.
        for (auto& e : g_events)
            if (e.rfind(label + ".", 0) == 0) out.push_back(e);
        return out;
    }
};

TEST(SceneLoadTiming, AtOnceReplacesAtTheEndOfTheRequestingFrame) {
    Loads l;
    l.first->loadAtFrame = 3;
    l.first->loadScene = "Second";
    l.t.frames(2);
    // Frame 3 makes the request, and the swap is already visible when this call returns.
    l.t.engine.frame(1.0 / 60);
    EXPECT_EQ(l.t.engine.scenes().activeName(), "Second");
    l.t.frames(2);

    // The old scene finishes frame 3 (its routine too), then dies with its routine.
    std::vector<std::string> wantFirst = {"First.create@0", "First.frame@1", "First.tick@1", "First.after@1",
                                          "First.frame@2",  "First.tick@2",  "First.after@2", "First.frame@3",
                                          "First.tick@3",   "First.after@3", "First.destroy@3"};
    EXPECT_EQ(l.of("First"), wantFirst);
    std::vector<std::string> wantSecond = {"Second.create@3", "Second.frame@4", "Second.tick@4", "Second.after@4",
                                           "Second.frame@5",  "Second.tick@5",  "Second.after@5"};
    EXPECT_EQ(l.of("Second"), wantSecond);
}

TEST(SceneLoadTiming, BackgroundReplacesAtTheStartOfTheFrameWhenReady) {
    Loads l;
    l.t.engine.scenes().setBackgroundLoadSeconds(0.05);  // three frames at 60 per second
    l.first->loadAtFrame = 3;
    l.first->loadScene = "Second";
    l.first->background = true;
    // The request falls in frame 3, so after frame 5 only two of the three loading frames have
    // passed; frame 6 makes the swap.
    l.t.frames(5);
    EXPECT_EQ(l.t.engine.scenes().activeName(), "First");
    EXPECT_TRUE(l.t.engine.scenes().backgroundLoadPending());
    l.t.frames(1);
    EXPECT_EQ(l.t.engine.scenes().activeName(), "Second");

    // Frame 6 belongs to the new scene from its start: the old one gets no part of it.
    auto first = l.of("First");
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[first.size() - 2], "First.after@5");
    EXPECT_EQ(first.back(), "First.destroy@6");
    l.t.frames(1);
    auto second = l.of("Second");
    ASSERT_GE(second.size(), 3u);
    EXPECT_EQ(second[0], "Second.create@6");
    EXPECT_EQ(second[1], "Second.frame@6");
    for (auto& e : l.of("First")) EXPECT_EQ(e.find("@7"), std::string::npos) << e;
}

TEST(SceneLoadTiming, ABrokenSceneIsLoggedAndTheRunningSceneGoesOn) {
    for (bool background : {false, true}) {
        SCOPED_TRACE(background ? "background" : "at once");
        // Built anew for each mode, so that the second pass starts with empty lists of events and
        // reports.
        Loads l;
        l.first->loadAtFrame = 2;
        l.first->loadScene = "Broken";
        l.first->background = background;
        l.t.frames(4);
        EXPECT_EQ(l.t.engine.scenes().activeName(), "First");
        // A destroy event would come after this one, so this also shows that the running scene was
        // not torn down.
        EXPECT_EQ(l.of("First").back(), "First.after@4");
        EXPECT_TRUE(Log::contains("Broken.json:2:59: at /objects/0/components/LoadProbe/label: LoadProbe.label: expected a string"));
        EXPECT_TRUE(Log::contains("scene Broken was not loaded"));
        EXPECT_TRUE(l.of("Broken").empty());
        EXPECT_EQ(l.reported, std::vector<std::string>{"Broken: /objects/0/components/LoadProbe/label"});
    }
}

}  // namespace
