// Timed routines and delayed calls: scaled waits, chains, start by name, cancellation
// and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/routines/Routine.h"
#include "engine/core/Registry.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

// The component the routine tests drive. Its coroutines wait on the engine's clock and leave their
// progress in public counters and in `done`, which a test reads after stepping the time by a known
// amount. A routine can be called directly, or by the name given to it in the registration below
// the class; the fixture then supplies a fresh engine and scene for each test. The order within a
// test matters: create the component, start the engine, begin routines, advance time, then check.
class Waiter : public Behaviour {
public:
    int resumed = 0;
    int ticks = 0;
    int calls = 0;
    float lastArg = -1;
    std::vector<std::string> done;

    Routine waitTwo() {
        co_await wait(2);
        ++resumed;
    }
    Routine waitFor(float seconds) {
        // Set before the first wait, so a test can tell whether the body began at all: -1 means it
        // never ran.
        lastArg = seconds;
        co_await wait(seconds);
        ++resumed;
    }
    // Restarts itself by name each second.
    Routine chain() {
        co_await wait(1.0f);
        ++ticks;
        // Begins a new instance by its registered name while this one is finishing, so each second
        // is a separate wait and any lateness in one wait would add up along the chain.
        startRoutine("chain");
    }
    Routine failing() {
        co_await wait(0.5f);
        done.push_back("failing before throw");
        throw std::runtime_error("boom in routine");
    }
    Routine steady() {
        for (int i = 0; i < 3; ++i) {
            co_await wait(0.5f);
            done.push_back("steady " + std::to_string(i));
        }
    }
    Routine turnsItselfOff() {
        co_await wait(0.1f);
        // Deactivating the object does not cut the coroutine off in mid-body: it runs on to its
        // next wait and ends there, so the last entry is not reached.
        object().setActive(false);
        done.push_back("after turning off");
        co_await wait(0.1f);
        done.push_back("never");
    }
    Routine destroysItself() {
        co_await wait(0.1f);
        // The line after this writes to a member, so the component has to outlive the destroy call
        // at least until this routine reaches its next wait.
        scene().destroy(object());
        done.push_back("after destroy");
        co_await wait(0.1f);
        done.push_back("never");
    }
    void Ping() { ++calls; }
    void TakesInt(int) { ++calls; }
};
// These names are what startRoutine and callLater look up. Routines and plain methods are
// registered as different kinds, and startRoutine refuses the name of a method.
TC_COMPONENT(Waiter, {
    t.routine("waitTwo", &Waiter::waitTwo);
    t.routine("waitFor", &Waiter::waitFor);
    t.routine("chain", &Waiter::chain);
    t.method("Ping", &Waiter::Ping);
    t.method("TakesInt", &Waiter::TakesInt);
})

class Routines : public ::testing::Test {
protected:
    Waiter& waiter(const std::string& name = "W", SceneObject* parent = nullptr) {
        return t.scene->createObject(name, parent).addComponent<Waiter>();
    }
    tctest::TestEngine t;
};

TEST_F(Routines, AWaitCountsScaledTimeOnly) {
    auto& w = waiter();
    t.start();
    w.waitTwo();
    // 30 s at this scale is only 0.0003 s of scaled time, far short of the 2 s wait; the 1.9 s and
    // 0.1 s at full speed then complete it.
    Time::setTimeScale(0.00001f);
    t.seconds(30);
    EXPECT_EQ(w.resumed, 0);
    Time::setTimeScale(1);
    t.seconds(1.9);
    EXPECT_EQ(w.resumed, 0);
    t.seconds(0.1);
    EXPECT_EQ(w.resumed, 1);

    w.waitTwo();
    Time::setTimeScale(0);
    t.seconds(10);
    EXPECT_EQ(w.resumed, 1);
    Time::setTimeScale(std::nanf(""));  // counts as a stop, and does not spoil the clock
    EXPECT_EQ(Time::timeScale(), 0.0f);
    t.seconds(10);
    EXPECT_EQ(w.resumed, 1);
    EXPECT_FALSE(std::isnan(Time::time()));
    Time::setTimeScale(1);
    t.seconds(2);
    EXPECT_EQ(w.resumed, 2);
}

// The frame a wait ends in, for lengths that are not exact in binary.
TEST_F(Routines, AWaitEndsInTheFrameItsTimeIsReached) {
    struct Case {
        float seconds;
        int fps;
    };
    // 0.1f is stored as slightly more than 0.1, so six frames of 1/60 s summed as doubles fall
    // just short of it; a bare comparison would end that wait one frame late.
    const std::vector<Case> cases = {{0.1f, 60}, {0.4f, 60}, {1.0f, 60}, {2.5f, 60}, {0.1f, 50},
                                     {0.4f, 50}, {1.0f, 50}, {0.3f, 30}, {0.7f, 30}, {1.2f, 25}};
    auto& w = waiter();
    t.start();
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s at " << c.fps << " fps");
        // Rounded, not truncated: 0.7f at 30 fps gives 20.9999996, which must count as 21 frames.
        int frames = int(std::lround(double(c.seconds) * c.fps));
        w.resumed = 0;
        w.waitFor(c.seconds);
        t.engine.runFrames(frames - 1, 1.0 / c.fps);
        EXPECT_EQ(w.resumed, 0);
        t.engine.runFrames(1, 1.0 / c.fps);
        EXPECT_EQ(w.resumed, 1);

        w.calls = 0;
        // A delayed call has to keep to the same frame as a wait of equal length: for 0.1 s at 60
        // fps, nothing after five frames and the call in the sixth.
        w.callLater("Ping", c.seconds);
        t.engine.runFrames(frames - 1, 1.0 / c.fps);
        EXPECT_EQ(w.calls, 0);
        t.engine.runFrames(1, 1.0 / c.fps);
        EXPECT_EQ(w.calls, 1);
    }
}

TEST_F(Routines, ASelfRestartingOneSecondChainTicksOncePerScaledSecond) {
    for (int fps : {60, 50, 30, 144}) {
        SCOPED_TRACE(fps);
        tctest::TestEngine e;
        auto& w = e.scene->createObject("W").addComponent<Waiter>();
        e.start();
        w.chain();
        const double dt = 1.0 / fps;
        e.engine.runSeconds(10, dt);
        EXPECT_EQ(w.ticks, 10);
        // Half speed: one tick per two real seconds.
        Time::setTimeScale(0.5f);
        e.engine.runSeconds(10, dt);
        // Ten more real seconds at half speed are five scaled ones, hence 10 + 5.
        EXPECT_EQ(w.ticks, 15);
    }
}

TEST_F(Routines, StartByNameAndDelayedCallByName) {
    auto& w = waiter();
    t.start();
    EXPECT_TRUE(w.startRoutine("waitTwo"));
    EXPECT_TRUE(w.startRoutine("waitFor", 0.5f));
    EXPECT_EQ(w.lastArg, 0.5f);  // ran eagerly up to its first wait
    w.callLater("Ping", 1.0f);
    // The pending delayed call counts as a running routine beside the two started by name.
    EXPECT_EQ(w.runningRoutines(), 3u);
    t.seconds(0.5);
    EXPECT_EQ(w.resumed, 1);
    EXPECT_EQ(w.calls, 0);
    t.seconds(0.5);
    EXPECT_EQ(w.calls, 1);
    t.seconds(1);
    EXPECT_EQ(w.resumed, 2);
    t.seconds(2);
    EXPECT_EQ(w.calls, 1);  // once only
    EXPECT_EQ(w.runningRoutines(), 0u);
    EXPECT_TRUE(Log::lines().empty());

    struct Unknown {
        std::function<void()> act;
        std::string name;
    };
    const std::vector<Unknown> unknown = {
        {[&] { EXPECT_FALSE(w.startRoutine("simplestart")); }, "simplestart"},
        {[&] { EXPECT_FALSE(w.startRoutine("missingWithArg", 1.0f)); }, "missingWithArg"},
        {[&] { EXPECT_FALSE(w.startRoutine("Ping")); }, "Ping"},  // a method, not a routine
        {[&] { w.callLater("Tail_CameraGet", 1.0f); }, "Tail_CameraGet"},
    };
    for (auto& u : unknown) {
        Log::clear();
        u.act();
        // Runs past the 1 s delay, so the one expected line is counted whether the unknown name is
        // reported at once or when the call comes due.
        t.seconds(1.5);
        ASSERT_EQ(Log::lines().size(), 1u) << u.name;
        EXPECT_NE(Log::lines()[0].find(u.name), std::string::npos) << Log::lines()[0];
        EXPECT_NE(Log::lines()[0].find("/W"), std::string::npos) << Log::lines()[0];
    }
    // A delayed call to a method that needs an argument is logged when it comes due.
    Log::clear();
    w.callLater("TakesInt", 0.1f);
    t.seconds(0.2);
    ASSERT_EQ(Log::lines().size(), 1u);
    EXPECT_NE(Log::lines()[0].find("TakesInt"), std::string::npos) << Log::lines()[0];
}

TEST_F(Routines, DeactivationAndDestroyEndRoutinesAndDelayedCalls) {
    auto& parent = t.scene->createObject("Parent");
    auto& inChild = waiter("Child", &parent);
    auto& doomed = waiter("Doomed");
    auto& toggled = waiter("Toggled");
    t.start();
    for (Waiter* w : {&inChild, &doomed, &toggled}) {
        w->waitTwo();
        w->callLater("Ping", 2.0f);
    }
    t.seconds(1);
    parent.setActive(false);  // the parent: the child becomes inactive too
    t.scene->destroy(doomed.object());
    toggled.object().setActive(false);
    toggled.object().setActive(true);  // back at once: what was waiting stays ended
    // Checked before any frame runs: deactivation ends the routines on the spot, including those
    // of a child whose parent was turned off.
    EXPECT_EQ(inChild.runningRoutines(), 0u);
    EXPECT_EQ(toggled.runningRoutines(), 0u);
    // Made after the destroy call, so it relies on the component still existing here; it must read
    // as empty once the engine has run.
    Ref<Component> doomedRef(&doomed);
    t.seconds(2);
    EXPECT_FALSE(doomedRef);
    EXPECT_EQ(inChild.resumed + inChild.calls, 0);
    EXPECT_EQ(toggled.resumed + toggled.calls, 0);
    // Turning the parent back on must not revive what was ended.
    parent.setActive(true);
    t.seconds(3);
    EXPECT_EQ(inChild.resumed + inChild.calls, 0);
    EXPECT_EQ(t.scene->routines().size(), 0u);
}

TEST_F(Routines, NothingStartsOnAnInactiveComponent) {
    auto& w = waiter();
    t.start();
    w.object().setActive(false);
    Log::clear();
    w.waitFor(0.1f);  // called directly
    EXPECT_FALSE(w.startRoutine("waitTwo"));
    w.callLater("Ping", 0.1f);
    EXPECT_EQ(w.lastArg, -1);  // the body did not run
    // One line for each of the three refused starts, the direct call included.
    EXPECT_EQ(Log::lines().size(), 3u);
    for (auto& l : Log::lines()) EXPECT_NE(l.find("/W"), std::string::npos) << l;
    w.object().setActive(true);
    t.seconds(3);
    EXPECT_EQ(w.resumed + w.calls, 0);
    EXPECT_EQ(t.scene->routines().size(), 0u);
}

TEST_F(Routines, AnExceptionEndsOnlyThatRoutineAndIsLogged) {
    auto& w = waiter();
    t.start();
    w.failing();
    w.steady();
    t.seconds(2);
    // Both routines wake in the same frame, the failing one first, so "steady 0" right after it
    // shows that the exception did not stop the others due then. The last entry comes at 1.5 s,
    // within the 2 s run.
    EXPECT_EQ(w.done, (std::vector<std::string>{"failing before throw", "steady 0", "steady 1", "steady 2"}));
    ASSERT_EQ(Log::lines().size(), 1u);
    for (const char* part : {"/W", "Waiter", "boom in routine"})
        EXPECT_NE(Log::lines()[0].find(part), std::string::npos) << Log::lines()[0];
    EXPECT_EQ(w.runningRoutines(), 0u);
}

TEST_F(Routines, ARoutineThatEndsItsOwnObjectStopsAtItsNextWait) {
    auto& off = waiter("Off");
    auto& gone = waiter("Gone");
    t.start();
    off.turnsItselfOff();
    gone.destroysItself();
    t.seconds(1);
    EXPECT_EQ(off.done, std::vector<std::string>{"after turning off"});
    EXPECT_EQ(t.scene->findByPath("/Gone"), nullptr);
    EXPECT_EQ(t.scene->routines().size(), 0u);
    // Reactivating the object must not let the ended routine go on to its last entry.
    off.object().setActive(true);
    t.seconds(1);
    EXPECT_EQ(off.done, std::vector<std::string>{"after turning off"});
}

// A scene that closes while routines wait frees their frames before their owners.
TEST_F(Routines, ClosingTheSceneEndsEveryRoutine) {
    auto& w = waiter();
    t.start();
    w.waitTwo();
    w.chain();
    w.callLater("Ping", 1);
    // From here on `w` belongs to the scene being replaced, so the test reads only the new scene.
    // The 3 s outlast each pending wait, so a routine left behind would come due in this run.
    t.engine.scenes().replace(std::make_unique<Scene>("Next"));
    t.seconds(3);
    EXPECT_EQ(t.engine.scene()->routines().size(), 0u);
}

}  // namespace
