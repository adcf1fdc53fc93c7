/*
 * Pins down the order in which the engine calls components, by having them append tagged entries
 * to one shared list that is compared whole after each frame. The tests pass chosen frame lengths
 * straight to the engine, so the number of physics steps follows from a 0.02 s step and the time
 * carried over. The list outlives a test's scene, so it has to be cleared between checks and at
 * the start of a test that follows another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/routines/Routine.h"
#include "engine/core/Registry.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

std::vector<std::string> g_calls;

class Recorder : public Behaviour {
public:
    std::string tag = "r";
    void onCreate() override { g_calls.push_back(tag + ".create"); }
    void onActivate() override { g_calls.push_back(tag + ".activate"); }
    void onDeactivate() override { g_calls.push_back(tag + ".deactivate"); }
    void onStart() override { g_calls.push_back(tag + ".start"); }
    void onFrame() override { g_calls.push_back(tag + ".frame"); }
    void onPhysicsStep() override { g_calls.push_back(tag + ".physics"); }
    void onAfterFrame() override { g_calls.push_back(tag + ".after"); }
    void onGui() override { g_calls.push_back(tag + ".gui"); }
    void onDestroy() override { g_calls.push_back(tag + ".destroy"); }
    // Never finishes: it waits before it records, so calling it adds nothing to the list and later
    // frames add one entry apiece.
    Routine ticker() {
        for (;;) {
            co_await wait(0);
            g_calls.push_back(tag + ".routine");
        }
    }
};

TEST(FrameOrder, CallbacksOverTwoFramesWithPhysicsSteps) {
    tctest::TestEngine t;
    auto& o = t.scene->createObject("A");
    auto& r = o.addComponent<Recorder>();
    t.start();
    // Starting the engine creates and activates; onStart is held back until the first frame.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.create", "r.activate"}));
    g_calls.clear();
    r.ticker();  // runs to its first wait
    // 0.03 s frames: the accumulator runs one step in the first frame, two in the second.
    t.engine.frame(0.03);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.start", "r.physics", "r.frame", "r.routine", "r.after", "r.gui"}));
    g_calls.clear();
    t.engine.frame(0.03);
    // The first frame used 0.02 of its 0.03 s. The 0.01 s left plus 0.03 makes 0.04, hence two
    // steps, both ahead of the single onFrame.
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"r.physics", "r.physics", "r.frame", "r.routine", "r.after", "r.gui"}));
    g_calls.clear();
}

class OrderProbe : public Behaviour {
public:
    std::string id = "o";
    // Set by a test to have this object destroyed from inside the next onFrame. It is cleared
    // after use, so the request is made once and no pointer to a destroyed object is kept.
    SceneObject* destroyInFrame = nullptr;
    void onCreate() override { g_calls.push_back(id + ".create"); }
    void onActivate() override { g_calls.push_back(id + ".activate"); }
    void onDeactivate() override { g_calls.push_back(id + ".deactivate"); }
    void onStart() override { g_calls.push_back(id + ".start"); }
    void onFrame() override {
        g_calls.push_back(id + ".frame");
        if (destroyInFrame) scene().destroy(*destroyInFrame);
        destroyInFrame = nullptr;
    }
    void onPhysicsStep() override { g_calls.push_back(id + ".physics"); }
    void onAfterFrame() override { g_calls.push_back(id + ".after"); }
    void onGui() override { g_calls.push_back(id + ".gui"); }
    void onDestroy() override { g_calls.push_back(id + ".destroy"); }
    void Mark() { g_calls.push_back(id + ".delayed"); }
    Routine ticker() {
        for (;;) {
            co_await wait(0);
            g_calls.push_back(id + ".routine");
        }
    }
};
// Registers Mark by name, since callLater is given a string and not a function pointer.
TC_COMPONENT(OrderProbe, { t.method("Mark", &OrderProbe::Mark); })

// Objects in hierarchy order within each step; routines before delayed calls; destroys
// after every onAfterFrame and before the GUI pass; no physics steps at time scale 0.
TEST(FrameOrder, StepsOverSeveralObjectsFramesAndTimeScales) {
    g_calls.clear();
    tctest::TestEngine t;
    auto& parent = t.scene->createObject("P");
    auto& child = t.scene->createObject("C", &parent);
    auto& p = parent.addComponent<OrderProbe>();
    p.id = "p";
    auto& c = child.addComponent<OrderProbe>();
    c.id = "c";
    t.start();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.create", "p.activate", "c.create", "c.activate"}));
    g_calls.clear();
    p.ticker();
    // Even with no delay the call waits for its place in the next frame, after the routines.
    p.callLater("Mark", 0.0f);

    t.engine.frame(0.02);  // exactly one step
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.start", "c.start", "p.physics", "c.physics", "p.frame",
                                                 "c.frame", "p.routine", "p.delayed", "p.after", "c.after", "p.gui",
                                                 "c.gui"}));
    g_calls.clear();
    p.destroyInFrame = &child;
    t.engine.frame(0.02);
    // The child was marked for destruction during p.frame, yet still gets its own onFrame and
    // onAfterFrame. It is then deactivated before being destroyed and misses the GUI pass.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.physics", "c.physics", "p.frame", "c.frame", "p.routine",
                                                 "p.after", "c.after", "c.deactivate", "c.destroy", "p.gui"}));
    g_calls.clear();
    t.engine.frame(0.05);  // two steps; 0.01 s carried over
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.physics", "p.physics", "p.frame", "p.routine", "p.after", "p.gui"}));
    g_calls.clear();
    t.engine.frame(0.01);  // with the carried 0.01: one step
    // 0.01 s alone is too short for a step, so the physics entry proves that the remainder was
    // kept.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.physics", "p.frame", "p.routine", "p.after", "p.gui"}));
    g_calls.clear();
    Time::setTimeScale(0);
    t.engine.frame(0.2);
    // At normal scale 0.2 s would be ten steps. With time stopped, the per-frame callbacks still
    // run, and so does the routine, because a wait of 0 needs no time to pass.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.frame", "p.routine", "p.after", "p.gui"}));
    EXPECT_EQ(Time::deltaTime(), 0.0f);
    g_calls.clear();
}

}  // namespace
