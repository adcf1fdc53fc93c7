#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/routines/Routine.h"
#include "engine/scene/Registry.h"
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
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.create", "r.activate"}));
    g_calls.clear();
    r.ticker();  // runs to its first wait
    // 0.03 s frames: the accumulator runs one step in the first frame, two in the second.
    t.engine.frame(0.03);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.start", "r.physics", "r.frame", "r.routine", "r.after", "r.gui"}));
    g_calls.clear();
    t.engine.frame(0.03);
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"r.physics", "r.physics", "r.frame", "r.routine", "r.after", "r.gui"}));
    g_calls.clear();
}

}  // namespace
