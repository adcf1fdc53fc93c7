// Activation of subtrees, onStart timing, deferred destroy and contained failures.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

// Probe components append "id.callback" to this one list, and most tests compare it with an exact
// sequence, so the order of the callbacks is itself what is checked. The fixture's engine runs
// only when a test calls start() or frame(), which lets a test look at the list between steps.
// Callbacks can carry hooks that switch, create or destroy objects in the middle of a pass. The
// tests of missing references and components use frame counters and the log instead.
std::vector<std::string> g_events;

// Each hook runs after its own event has been recorded, so whatever the hook triggers appears
// behind that event: a start that switches its object off reads "a.start", "a.deactivate".
class LifeProbe : public Behaviour {
public:
    explicit LifeProbe(std::string name = "") : id(std::move(name)) {}
    std::string id;
    std::function<void(LifeProbe&)> whenStarting, whenFraming, whenDestroyed, whenDeactivated;
    int frames = 0;

    void onCreate() override { g_events.push_back(id + ".create"); }
    void onActivate() override { g_events.push_back(id + ".activate"); }
    void onDeactivate() override {
        g_events.push_back(id + ".deactivate");
        if (whenDeactivated) whenDeactivated(*this);
    }
    void onStart() override {
        g_events.push_back(id + ".start");
        if (whenStarting) whenStarting(*this);
    }
    void onFrame() override {
        ++frames;
        g_events.push_back(id + ".frame");
        if (whenFraming) whenFraming(*this);
    }
    void onAfterFrame() override { g_events.push_back(id + ".after"); }
    void onDestroy() override {
        g_events.push_back(id + ".destroy");
        if (whenDestroyed) whenDestroyed(*this);
    }
};
TC_COMPONENT(LifeProbe, {})

// Uses a reference that the scene did not fill.
class RefUser : public Behaviour {
public:
    Ref<SceneObject> target;
    int frames = 0;
    void onFrame() override {
        // Counted before the reference is used, so the count shows that onFrame was entered even
        // when the next line fails.
        ++frames;
        target->setActive(false);
    }
};
TC_COMPONENT(RefUser, { t.field("target", &RefUser::target); })

// Asks each frame for a component its object may lack, on its own object or on a parent
// that may be missing, as behaviours do with requireComponent.
class ComponentUser : public Behaviour {
public:
    bool onParent = false;
    int frames = 0;
    RefUser* found = nullptr;
    void onFrame() override {
        ++frames;
        // The free function takes a pointer because parent() may be null; the member form asks the
        // component's own object. The assignment only happens when a component comes back, so
        // found stays null after a miss.
        found = onParent ? &requireComponent<RefUser>(object().parent(), "parent (RefUser)")
                         : &object().requireComponent<RefUser>("own (RefUser)");
    }
};
TC_COMPONENT(ComponentUser, {})

using Events = std::vector<std::string>;

class Lifecycle : public ::testing::Test {
protected:
    // The list is global and outlives a test, so each one starts by emptying it.
    void SetUp() override { g_events.clear(); }
    LifeProbe& probe(SceneObject& o, const std::string& id) {
        return o.addComponent<LifeProbe>(id);
    }
    // The events of one frame, cleared afterwards.
    Events frame() {
        // Events from before the frame are dropped here, such as those of start() or setActive().
        // A test that cares about them must read g_events before calling this.
        g_events.clear();
        t.engine.frame(1.0 / 60.0);
        Events e = g_events;
        g_events.clear();
        return e;
    }
    tctest::TestEngine t;
};

TEST_F(Lifecycle, ChildrenOfAnInactiveParentWaitForItThenRunParentsFirst) {
    auto& p = t.scene->createObject("P");
    auto& c = t.scene->createObject("C", &p);
    auto& g = t.scene->createObject("G", &c);
    auto& off = t.scene->createObject("Off", &p);
    probe(p, "p");
    probe(c, "c");
    probe(g, "g");
    probe(off, "off");
    off.setActive(false);
    p.setActive(false);
    t.start();
    // Under an inactive parent not even onCreate has run; creation waits for the first activation.
    EXPECT_EQ(g_events, Events{});
    EXPECT_EQ(frame(), Events{});
    // An object's own flag and its effective state are separate: G is on by itself but out of the
    // scene because P is off.
    EXPECT_TRUE(g.activeSelf());
    EXPECT_FALSE(g.activeInScene());

    p.setActive(true);  // synchronous, parents first; the child with its own flag off stays out
    EXPECT_EQ(g_events, (Events{"p.create", "p.activate", "c.create", "c.activate", "g.create", "g.activate"}));
    EXPECT_TRUE(g.activeInScene());
    EXPECT_FALSE(off.activeInScene());
    // A frame runs in passes over the whole scene: the pending starts, then each onFrame, then
    // each onAfterFrame. No component gets its onFrame before the others have started.
    EXPECT_EQ(frame(), (Events{"p.start", "c.start", "g.start", "p.frame", "c.frame", "g.frame", "p.after",
                               "c.after", "g.after"}));

    g_events.clear();
    p.setActive(false);
    EXPECT_EQ(g_events, (Events{"p.deactivate", "c.deactivate", "g.deactivate"}));
    EXPECT_EQ(frame(), Events{});
    g_events.clear();
    p.setActive(true);  // created and started once only
    EXPECT_EQ(g_events, (Events{"p.activate", "c.activate", "g.activate"}));
    EXPECT_EQ(frame(), (Events{"p.frame", "c.frame", "g.frame", "p.after", "c.after", "g.after"}));
}

TEST_F(Lifecycle, MovingAnObjectUnderAnInactiveParentDeactivatesIt) {
    auto& a = t.scene->createObject("A");
    auto& hidden = t.scene->createObject("Hidden");
    hidden.setActive(false);
    probe(a, "a");
    t.start();
    frame();
    g_events.clear();
    // A's own flag is untouched by the move; its effective state follows the new parent, and
    // moving it back to the root activates it again without a second create.
    a.setParent(&hidden);
    EXPECT_EQ(g_events, Events{"a.deactivate"});
    g_events.clear();
    a.setParent(nullptr);
    EXPECT_EQ(g_events, Events{"a.activate"});
}

TEST_F(Lifecycle, StartRunsAtTheNextFramesBeginningBeforeItsFirstFrame) {
    auto& a = t.scene->createObject("A");
    auto& later = t.scene->createObject("Later");
    later.setActive(false);
    auto& pa = probe(a, "a");
    probe(later, "later");
    t.start();
    EXPECT_EQ(g_events, (Events{"a.create", "a.activate"}));

    // Activated during onFrame: created at once, started at the next frame's beginning.
    pa.whenFraming = [&](LifeProbe&) {
        later.setActive(true);
        pa.whenFraming = nullptr;
    };
    // Later misses both the frame and the after pass of the frame that activated it, so it never
    // gets a frame callback before its start.
    EXPECT_EQ(frame(), (Events{"a.start", "a.frame", "later.create", "later.activate", "a.after"}));
    EXPECT_EQ(frame(), (Events{"later.start", "a.frame", "later.frame", "a.after", "later.after"}));
}

TEST_F(Lifecycle, ObjectMadeDuringAFrameStartsNextFrame) {
    auto& a = t.scene->createObject("A");
    auto& pa = probe(a, "a");
    t.start();
    frame();
    pa.whenFraming = [&](LifeProbe&) {
        auto& made = t.scene->createObject("Made", &a);
        // The parent is active, so adding the probe creates and activates it on the spot, inside
        // A's onFrame.
        probe(made, "made");
        pa.whenFraming = nullptr;
    };
    EXPECT_EQ(frame(), (Events{"a.frame", "made.create", "made.activate", "a.after"}));
    EXPECT_EQ(frame(), (Events{"made.start", "a.frame", "made.frame", "a.after", "made.after"}));
}

TEST_F(Lifecycle, AComponentDeactivatedBeforeItsStartStartsOnceWhenBack) {
    auto& a = t.scene->createObject("A");
    probe(a, "a");
    t.start();
    // The start is still pending here. Switching off holds it back without losing it, and the
    // second frame after the return shows that it is not repeated.
    a.setActive(false);
    EXPECT_EQ(frame(), Events{});
    a.setActive(true);
    EXPECT_EQ(frame(), (Events{"a.start", "a.frame", "a.after"}));
    EXPECT_EQ(frame(), (Events{"a.frame", "a.after"}));
}

// A start that turns its own object off must not cost the next component its start,
// and one that turns itself off and on again is listed for frames once.
TEST_F(Lifecycle, StartsThatToggleObjectsKeepTheOthersStarting) {
    auto& a = t.scene->createObject("A");
    auto& b = t.scene->createObject("B");
    auto& c = t.scene->createObject("C");
    auto& pa = probe(a, "a");
    probe(b, "b");
    auto& pc = probe(c, "c");
    // A drops out after its start and gets no frame, yet B behind it must still start: changing
    // the active set during the start pass must not make the pass skip an entry.
    pa.whenStarting = [&](LifeProbe&) { a.setActive(false); };
    pc.whenStarting = [&](LifeProbe&) {
        c.setActive(false);
        c.setActive(true);
    };
    t.start();
    Events first = frame();
    EXPECT_EQ(first, (Events{"a.start", "a.deactivate", "b.start", "c.start", "c.deactivate", "c.activate",
                             "b.frame", "c.frame", "b.after", "c.after"}));
    // C was activated again during its own start, which must neither queue another start nor list
    // it twice.
    EXPECT_EQ(frame(), (Events{"b.frame", "c.frame", "b.after", "c.after"}));
}

// An onDeactivate that turns its object straight back on: the activation wins and the
// rest of the object and its children are left running, not half switched off.
TEST_F(Lifecycle, TurningAnObjectBackOnWhileItGoesOffLeavesItWhollyOn) {
    auto& o = t.scene->createObject("O");
    auto& child = t.scene->createObject("Child", &o);
    auto& a = probe(o, "a");
    probe(o, "b");
    probe(child, "c");
    t.start();
    frame();
    a.whenDeactivated = [&](LifeProbe& self) {
        self.whenDeactivated = nullptr;
        o.setActive(true);
    };
    g_events.clear();
    o.setActive(false);
    // The a probe comes first on O, so its hook runs before b or the child has been told anything.
    // The switch-off is then abandoned, which is why neither b nor c records a deactivate.
    EXPECT_EQ(g_events, (Events{"a.deactivate", "a.activate"}));
    EXPECT_TRUE(o.activeInScene());
    EXPECT_TRUE(child.activeInScene());
    // Only a left the frame list and came back, so it now runs last, behind b and c, which kept
    // their places.
    EXPECT_EQ(frame(), (Events{"b.frame", "c.frame", "a.frame", "b.after", "c.after", "a.after"}));
}

TEST_F(Lifecycle, DestroyWaitsForTheFramesEndAndThenEmptiesReferences) {
    auto& a = t.scene->createObject("A");
    auto& b = t.scene->createObject("B");
    auto& bChild = t.scene->createObject("BChild", &b);
    auto& c = t.scene->createObject("C");
    auto& pa = probe(a, "a");
    probe(b, "b");
    probe(bChild, "bchild");
    auto& pc = probe(c, "c");
    t.start();
    frame();
    c.addComponent<LifeProbe>("c2");  // a second component that stays
    // This frame uses up c2's start, so the frame under test holds no start for it.
    frame();

    // One reference of each sort: to the destroyed object, to a child that goes with it, to a
    // single destroyed component and to a transform. All four must read empty afterwards.
    Ref<SceneObject> refB(&b), refChild(&bChild);
    Ref<Component> refComp(&pc);
    Ref<Transform> refTransform(&b.transform());
    pa.whenFraming = [&](LifeProbe&) {
        t.scene->destroy(b);
        t.scene->destroy(pc);
        t.scene->destroy(a);  // itself, mid-iteration
        EXPECT_TRUE(refB && refChild && refComp);
    };
    // Runs after A in the same frame: the references still hold until the frame ends.
    bool seenLater = false;
    // Added after start(), so it is listed behind A and its hook runs once A has queued the
    // destroys.
    auto& check = probe(t.scene->createObject("Check"), "check");
    check.whenFraming = [&](LifeProbe&) {
        seenLater = refB && refComp;
        check.whenFraming = nullptr;
    };
    Events e = frame();
    EXPECT_TRUE(seenLater);
    EXPECT_FALSE(refB);
    EXPECT_FALSE(refChild);
    EXPECT_FALSE(refComp);
    EXPECT_FALSE(refTransform);
    EXPECT_EQ(t.scene->findByPath("/B"), nullptr);
    EXPECT_EQ(t.scene->findByPath("/B/BChild"), nullptr);
    EXPECT_NE(t.scene->findByPath("/C"), nullptr);  // only its component went
    // Gives the position of an event, or e.size() when it did not happen; so "not equal to the
    // size" below means that it occurred.
    auto at = [&](const std::string& s) { return std::find(e.begin(), e.end(), s) - e.begin(); };
    // Being queued for destruction costs nothing in the current frame: B, its child and C still
    // get their callbacks.
    for (const char* s : {"a.frame", "b.frame", "bchild.frame", "c.frame", "c2.frame", "b.after", "c.after"})
        EXPECT_NE(at(s), long(e.size())) << s;
    // The queue is worked off after the last pass. B's whole subtree is deactivated, parent first,
    // before B gets its onDestroy.
    EXPECT_LT(at("c.after"), at("b.deactivate"));
    EXPECT_LT(at("b.deactivate"), at("bchild.deactivate"));
    EXPECT_LT(at("bchild.deactivate"), at("b.destroy"));
    EXPECT_NE(at("a.destroy"), long(e.size()));
    EXPECT_NE(at("c.destroy"), long(e.size()));
    // Destroying one component leaves its siblings on the same object alone.
    EXPECT_EQ(at("c2.destroy"), long(e.size()));
    EXPECT_EQ(frame(), (Events{"c2.frame", "check.frame", "c2.after", "check.after"}));
}

// onDestroy that builds or queues more must not upset the destroy in progress.
TEST_F(Lifecycle, DestroyCallbacksMayCreateAndDestroyMore) {
    auto& a = t.scene->createObject("A");
    auto& b = t.scene->createObject("B");
    auto& pa = probe(a, "a");
    probe(b, "b");
    pa.whenDestroyed = [&](LifeProbe& self) {
        // Orphan and the late probe are attached to something already going away and must go with
        // it; B is queued while the queue is being worked off, and Survivor is a new root that
        // must stay.
        t.scene->createObject("Orphan", &self.object());  // under the object being destroyed
        probe(self.object(), "late");
        t.scene->destroy(b);
        probe(t.scene->createObject("Survivor"), "survivor");
    };
    t.start();
    frame();
    // Called between frames, so the destroy is carried out at the end of the next one.
    t.scene->destroy(a);
    frame();
    EXPECT_EQ(t.scene->findByPath("/A"), nullptr);
    // One frame was enough, so a destroy queued from an onDestroy is handled at the same frame's
    // end.
    EXPECT_EQ(t.scene->findByPath("/B"), nullptr);
    ASSERT_NE(t.scene->findByPath("/Survivor"), nullptr);
    // Only Survivor counts; an Orphan left behind without a parent would make this 2.
    EXPECT_EQ(t.scene->objectCount(), 1u);
    // Survivor came into being at a frame's end, so this frame holds its start and the next one
    // shows the steady sequence.
    frame();
    EXPECT_EQ(frame(), (Events{"survivor.frame", "survivor.after"}));
}

TEST_F(Lifecycle, AMissingReferenceLogsOneLineAndTheFrameGoesOn) {
    auto& holder = t.scene->createObject("Holder");
    auto& child = t.scene->createObject("Child", &holder);
    const TypeInfo* info = Registry::find("RefUser");
    ASSERT_NE(info, nullptr);
    // Built through the registry's factory, and target is never set, so it stays empty.
    auto& user = static_cast<RefUser&>(child.addComponent(info->factory()));
    auto& after = probe(t.scene->createObject("After"), "after");
    t.start();
    t.engine.frame(1.0 / 60.0);
    // The first frame fails as well; clearing its output leaves exactly one line to expect from
    // the second.
    Log::clear();
    t.engine.frame(1.0 / 60.0);
    // Two frames counted means the failure did not switch the component off: it is called again
    // and fails again.
    EXPECT_EQ(user.frames, 2);
    EXPECT_EQ(after.frames, 2);
    ASSERT_EQ(Log::lines().size(), 1u);
    const std::string& line = Log::lines()[0];
    // The line has to lead to the culprit: the object's path, the component type, the callback and
    // the field that was empty.
    for (const char* part : {"/Holder/Child", "RefUser", "onFrame", "target"})
        EXPECT_NE(line.find(part), std::string::npos) << part << " in: " << line;
}

TEST_F(Lifecycle, ARequiredComponentIsFoundOrLoggedAsAMissingReference) {
    struct Case {
        const char* name;
        bool onParent;
        bool withParent;     // the user's object has a parent
        bool componentThere; // the object asked has a RefUser
        const char* what;    // in the log line when missing
    };
    const Case cases[] = {
        {"own, there", false, false, true, nullptr},
        {"own, missing", false, false, false, "own (RefUser)"},
        {"parent, there", true, true, true, nullptr},
        {"parent without the component", true, true, false, "parent (RefUser)"},
        {"no parent at all", true, false, false, "parent (RefUser)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh engine for each row keeps objects of earlier rows out of the frame and its log;
        // the fixture's own engine is not started here.
        tctest::TestEngine e;
        SceneObject* parent = c.withParent ? &e.scene->createObject("Parent") : nullptr;
        auto& obj = e.scene->createObject("User", parent);
        // Without a parent this falls back to the user's own object, which does not matter, as no
        // such row adds a component.
        SceneObject& asked = c.onParent ? (parent ? *parent : obj) : obj;
        RefUser* there = nullptr;
        if (c.componentThere) {
            there = &asked.addComponent<RefUser>();
            // Its target is empty, so an enabled one would log a line of its own and break the
            // counts below. It is found although it is disabled.
            there->setEnabled(false);  // its own onFrame stays out of the log
        }
        auto& user = obj.addComponent<ComponentUser>();
        user.onParent = c.onParent;
        // Created after the user, so its count shows that components behind a failing one still
        // run.
        auto& after = probe(e.scene->createObject("After"), "after");
        e.start();
        e.engine.frame(1.0 / 60.0);
        Log::clear();
        e.engine.frame(1.0 / 60.0);
        EXPECT_EQ(user.frames, 2);
        EXPECT_EQ(after.frames, 2);  // the frame went on
        if (!c.what) {
            EXPECT_EQ(user.found, there);
            EXPECT_TRUE(Log::lines().empty());
            continue;
        }
        // The failed request ended onFrame before anything was stored.
        EXPECT_EQ(user.found, nullptr);
        ASSERT_EQ(Log::lines().size(), 1u);
        const std::string& line = Log::lines()[0];
        for (const char* part : {"User", "ComponentUser", "onFrame", c.what})
            EXPECT_NE(line.find(part), std::string::npos) << part << " in: " << line;
    }
}

}  // namespace
