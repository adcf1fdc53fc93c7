#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <functional>
#include <random>
#include <set>
#include <stdexcept>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/core/Registry.h"
#include "tests/engine/PhysicsTestScene.h"
#include "tests/support/TestEngine.h"

using namespace tc;
using tctest::EventLog;

namespace {

// A zone (static trigger box 6 x 4 x 6 standing on the ground) and a "Player" box
// that falls into it and rests on the ground inside.
struct ZoneScene {
    tctest::TestEngine t;
    SceneObject* zone = nullptr;
    SceneObject* car = nullptr;
    EventLog* zoneLog = nullptr;
    EventLog* carLog = nullptr;

    explicit ZoneScene(int taggedParts = 1) {
        tctest::ground(*t.scene);
        zone = &tctest::staticBox(*t.scene, "Zone", {0, 2, 0}, {6, 4, 6}, true);
        zoneLog = &zone->addComponent<EventLog>();
        car = &t.scene->createObject("Car");
        car->transform().setPosition({0, 1, 0});
        car->addComponent<Rigidbody>().setMass(1000);
        carLog = &car->addComponent<EventLog>();
        for (int i = 0; i < taggedParts; ++i) {
            auto& part = t.scene->createObject("Part" + std::to_string(i), car);
            part.setTag("Player");
            part.transform().setLocalPosition({float(i) * 1.2f - 0.6f * float(taggedParts - 1), 0, 0});
            part.addComponent<BoxCollider>().size = {1, 1, 2};
        }
        t.start();
    }
    PhysicsWorld& world() { return t.scene->system<PhysicsWorld>(); }
};

TEST(PhysicsTriggers, RestingPlayerGetsOneEnterAndAStayEveryStep) {
    ZoneScene z;
    z.t.seconds(2);
    ASSERT_EQ(z.zoneLog->count("enter"), 1);
    EXPECT_EQ(z.zoneLog->entries.front().kind, "enter");
    EXPECT_EQ(z.zoneLog->entries.front().otherTag, "Player");
    uint64_t first = z.zoneLog->firstStep("stay");
    uint64_t last = z.world().stepCount();
    ASSERT_GT(first, 0u);
    EXPECT_EQ(first, z.zoneLog->firstStep("enter"));
    ASSERT_GT(last - first, 50u);
    for (uint64_t s = first; s <= last; ++s) ASSERT_EQ(z.zoneLog->countAt("stay", s), 1) << "step " << s;
    EXPECT_EQ(z.zoneLog->count("leave"), 0);
    // The body's own object hears the zone too.
    EXPECT_EQ(z.carLog->count("enter"), 1);
    EXPECT_EQ(z.carLog->entries.front().other, "Zone");
    EXPECT_EQ(z.carLog->count("stay"), z.zoneLog->count("stay"));
}

TEST(PhysicsTriggers, TwoTaggedCollidersOfOneBodyGiveTwoStaysPerStep) {
    ZoneScene z(2);
    z.t.seconds(2);
    EXPECT_EQ(z.zoneLog->count("enter"), 2);
    uint64_t first = z.zoneLog->firstStep("stay");
    uint64_t last = z.world().stepCount();
    ASSERT_GT(last - first, 50u);
    for (uint64_t s = first + 1; s <= last; ++s) ASSERT_EQ(z.zoneLog->countAt("stay", s), 2) << "step " << s;
    std::set<std::string> parts;
    for (auto& e : z.zoneLog->entries) parts.insert(e.other);
    EXPECT_EQ(parts, (std::set<std::string>{"Part0", "Part1"}));
}

TEST(PhysicsTriggers, LeavingGivesOneLeaveAndStopsTheStays) {
    ZoneScene z;
    z.t.seconds(1);
    ASSERT_EQ(z.zoneLog->count("enter"), 1);
    // Moving the body by its transform takes it out of the zone.
    z.car->transform().setPosition({20, 1, 0});
    z.t.seconds(0.1);
    uint64_t afterMove = z.world().stepCount();
    z.t.seconds(1);
    EXPECT_EQ(z.zoneLog->count("leave"), 1);
    EXPECT_EQ(z.carLog->count("leave"), 1);
    EXPECT_LE(z.zoneLog->firstStep("leave"), afterMove);
    for (auto& e : z.zoneLog->entries) {
        if (e.kind == "stay") {
            EXPECT_LT(e.step, z.zoneLog->firstStep("leave"));
        }
    }
    EXPECT_EQ(z.zoneLog->count("enter"), 1);
}

// Static geometry is not refreshed by the steps: moving it by its transform must
// still carry its trigger volume and its solid surface to the new place.
TEST(PhysicsTriggers, StaticZoneAndGroundMovedByTheirTransformsGoWithThem) {
    ZoneScene z;
    z.t.seconds(1);
    ASSERT_EQ(z.zoneLog->count("enter"), 1);
    // The zone goes to a place its old bounds do not reach; the car follows it there.
    z.zone->transform().setPosition({30, 2, 0});
    z.t.seconds(0.5);
    EXPECT_EQ(z.zoneLog->count("leave"), 1);
    z.car->transform().setPosition({30, 1, 0});
    z.t.seconds(0.5);
    EXPECT_EQ(z.zoneLog->count("enter"), 2);
    // A ray finds the ground where it now is, far from where it was.
    SceneObject* ground = z.t.scene->findByPath("/Ground");
    ASSERT_NE(ground, nullptr);
    ground->transform().setPosition({400, -10.5f, 0});
    RaycastHit hit;
    ASSERT_TRUE(z.world().raycast({400, 5, 0}, {0, -1, 0}, 100, &hit));
    EXPECT_NEAR(hit.point.y, -10, 1e-3f);
}

// Whatever takes the body out of the world, the zone hears one leave at once and
// nothing after.
TEST(PhysicsTriggers, BodyLeavingTheWorldInsideTheZoneGivesALeave) {
    struct Case {
        const char* name;
        std::function<void(ZoneScene&)> remove;
    };
    std::vector<Case> cases = {
        {"deactivated", [](ZoneScene& z) { z.car->setActive(false); }},
        {"part deactivated", [](ZoneScene& z) { z.car->child(0)->setActive(false); }},
        {"collider disabled", [](ZoneScene& z) { z.car->child(0)->getComponent<BoxCollider>()->setEnabled(false); }},
        {"destroyed", [](ZoneScene& z) { z.t.scene->destroy(*z.car); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZoneScene z;
        z.t.seconds(1);
        ASSERT_EQ(z.zoneLog->count("enter"), 1);
        ASSERT_EQ(z.zoneLog->count("leave"), 0);
        c.remove(z);
        z.t.frames(1);  // destroys happen at the end of the frame
        EXPECT_EQ(z.zoneLog->count("leave"), 1);
        EXPECT_EQ(z.zoneLog->entries.back().kind, "leave");
        EXPECT_EQ(z.zoneLog->entries.back().otherTag, "Player");
        size_t n = z.zoneLog->entries.size();
        z.t.seconds(0.5);
        EXPECT_EQ(z.zoneLog->entries.size(), n) << "events after the body left";
    }
}

TEST(PhysicsTriggers, KinematicBodyMovedByItsTransformEntersAndLeaves) {
    tctest::TestEngine t;
    auto& zone = tctest::staticBox(*t.scene, "Zone", {0, 0, 0}, {4, 4, 4}, true);
    auto& log = zone.addComponent<EventLog>();
    auto& sub = tctest::dynamicBox(*t.scene, "Submarine", {-10, 0, 0});
    sub.setTag("Player");
    sub.getComponent<Rigidbody>()->setKinematic(true);
    t.start();
    t.seconds(0.2);
    EXPECT_EQ(log.count("enter"), 0);
    sub.transform().setPosition({0, 0, 0});
    t.seconds(0.2);
    EXPECT_EQ(log.count("enter"), 1);
    EXPECT_GT(log.count("stay"), 5);
    sub.transform().setPosition({10, 0, 0});
    t.seconds(0.2);
    EXPECT_EQ(log.count("leave"), 1);
}

TEST(PhysicsTriggers, ZoneHiddenByItsOwnStayTellsTheBodyAndStops) {
    // Like a parking zone that completes: the zone's behaviour hides the zone in a stay.
    struct HideOnThirdStay : Behaviour {
        int stays = 0;
        void onTriggerStay(Collider&) override {
            if (++stays == 3) object().setActive(false);
        }
    };
    ZoneScene z(2);
    auto& hider = z.zone->addComponent<HideOnThirdStay>();
    z.t.seconds(1);
    EXPECT_EQ(hider.stays, 3);
    EXPECT_FALSE(z.zone->activeInScene());
    // Both parts were inside: the body heard one leave per part.
    EXPECT_EQ(z.carLog->count("leave"), 2);
    EXPECT_EQ(z.zoneLog->count("leave"), 0);
}

TEST(PhysicsTriggers, StaticGeometryEntersATriggerCarriedByABody) {
    // A cargo box with a trigger falls onto the terrain: the terrain's collider is
    // reported to the cargo.
    tctest::TestEngine t;
    auto& terrain = tctest::ground(*t.scene);
    terrain.setTag("Terren");
    auto& cargo = tctest::dynamicBox(*t.scene, "Cargo", {0, 3, 0});
    auto& sensor = t.scene->createObject("Sensor", &cargo);
    auto& trig = sensor.addComponent<BoxCollider>();
    trig.isTrigger = true;
    trig.size = {1.2f, 1.2f, 1.2f};
    auto& log = cargo.addComponent<EventLog>();
    t.start();
    t.seconds(0.3);
    EXPECT_EQ(log.count("enter"), 0);
    t.seconds(1.5);
    ASSERT_GE(log.count("enter"), 1);
    EXPECT_EQ(log.entries.front().otherTag, "Terren");
    // A body's trigger never reports the body itself.
    for (auto& e : log.entries) EXPECT_NE(e.other, "Cargo");
}

// Traffic: many cars, each a kinematic body carrying a trigger, far apart from the
// start. Nothing should pair them with each other, not even for a moment: the
// broadphase keeps the tables of its largest moment for good.
TEST(PhysicsTriggers, TriggersOfManyBodiesArePlacedWhereTheyAreFromTheStart) {
    tctest::TestEngine t;
    tctest::ground(*t.scene);
    const int cars = 150;
    std::vector<EventLog*> logs;
    for (int i = 0; i < cars; ++i) {
        auto& car = t.scene->createObject("Car" + std::to_string(i));
        car.transform().setPosition({float(i % 15) * 12 - 90, 1, float(i / 15) * 12 - 60});
        car.addComponent<Rigidbody>().setKinematic(true);
        auto& volume = car.addComponent<BoxCollider>();
        volume.isTrigger = true;
        volume.size = {3, 2, 6};
        logs.push_back(&car.addComponent<EventLog>());
    }
    t.start();
    t.seconds(0.1);
    auto* pairs = t.scene->system<PhysicsWorld>().dynamics().getPairCache();
    // Each car's trigger meets the ground: one pair each, and a table about that size.
    EXPECT_EQ(pairs->getNumOverlappingPairs(), cars);
    EXPECT_LT(pairs->getOverlappingPairArray().capacity(), 4 * cars);
    for (auto* log : logs) {
        ASSERT_GE(log->count("enter"), 1);
        for (auto& e : log->entries) EXPECT_EQ(e.other, "Ground");
    }
}

// A listener that says its trigger callbacks never care about static geometry (as the
// traffic cars' stoppers do), and one that keeps the default; both registered.
class BodiesOnlyLog : public EventLog {
public:
    static constexpr bool hearsStaticGeometry = false;
};
class RegisteredLog : public EventLog {};
TC_COMPONENT(BodiesOnlyLog, {})
TC_COMPONENT(RegisteredLog, {})

// A kinematic car's trigger volume stands on the ground (static geometry) with a
// "Player" box dropped into it. The pair against the ground is worked out only when a
// listener on either side can hear it; the player is heard in every case.
TEST(PhysicsTriggers, ATriggerAgainstStaticGeometryIsLeftOutOnlyWhenNoListenerHearsIt) {
    enum Listener { None, BodiesOnly, Registered, Unregistered };
    struct Case {
        const char* what;
        Listener onCar, onGround;
        bool groundHeard;
    };
    const Case cases[] = {
        {"the car hears bodies only, the ground has no listener", BodiesOnly, None, false},
        {"the car's class hears static geometry", Registered, None, true},
        {"a class the registry does not know might hear anything", Unregistered, None, true},
        {"the ground has a listener of its own", BodiesOnly, Registered, true},
        {"the ground's listener hears bodies only (the trigger is not static)", BodiesOnly, BodiesOnly, true},
    };
    auto add = [](SceneObject& o, Listener l) -> EventLog* {
        switch (l) {
            case None: return nullptr;
            case BodiesOnly: return &o.addComponent<BodiesOnlyLog>();
            case Registered: return &o.addComponent<RegisteredLog>();
            case Unregistered: return &o.addComponent<EventLog>();
        }
        return nullptr;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tctest::TestEngine t;
        auto& ground = tctest::ground(*t.scene);
        auto& car = t.scene->createObject("Car");
        car.transform().setPosition({0, 1, 0});
        car.addComponent<Rigidbody>().setKinematic(true);
        auto& volume = car.addComponent<BoxCollider>();
        volume.isTrigger = true;
        volume.size = {6, 4, 12};
        EventLog* carLog = add(car, c.onCar);
        EventLog* groundLog = add(ground, c.onGround);
        auto& player = tctest::dynamicBox(*t.scene, "Player", {0, 3, 3}, {1, 1, 1}, 100);
        player.setTag("Player");
        t.start();
        t.seconds(1);
        ASSERT_NE(carLog, nullptr);
        int fromGround = 0, fromPlayer = 0;
        for (auto& e : carLog->entries) {
            fromGround += e.other == "Ground";
            fromPlayer += e.other == "Player";
        }
        EXPECT_GE(fromPlayer, 1);
        EXPECT_EQ(carLog->count("leave"), 0);
        if (c.groundHeard) {
            EXPECT_GE(fromGround, 1);
            if (groundLog) {
                EXPECT_GE(groundLog->count("enter"), 1);
            }
        } else {
            EXPECT_EQ(fromGround, 0);
        }
    }
}

// Listeners come and go: a listener added to the ground later makes the pair heard from
// the next step; taking it away again ends it (a leave for those still listening).
TEST(PhysicsTriggers, AListenerAddedToStaticGeometryLaterIsHeardFromTheNextStep) {
    tctest::TestEngine t;
    auto& ground = tctest::ground(*t.scene);
    auto& car = t.scene->createObject("Car");
    car.transform().setPosition({0, 1, 0});
    car.addComponent<Rigidbody>().setKinematic(true);
    auto& volume = car.addComponent<BoxCollider>();
    volume.isTrigger = true;
    volume.size = {6, 4, 6};
    auto& carLog = car.addComponent<BodiesOnlyLog>();
    t.start();
    t.seconds(0.5);
    EXPECT_EQ(carLog.count("enter"), 0);
    auto& groundLog = ground.addComponent<RegisteredLog>();
    t.seconds(0.5);
    EXPECT_EQ(groundLog.count("enter"), 1);
    EXPECT_EQ(carLog.count("enter"), 1);
    EXPECT_GT(carLog.count("stay"), 10);
    t.scene->destroy(groundLog);
    t.seconds(0.5);
    EXPECT_EQ(carLog.count("leave"), 1);
    const int stays = carLog.count("stay");
    t.seconds(0.5);
    EXPECT_EQ(carLog.count("stay"), stays);
}

// A box trigger and a box meet exactly when the boxes overlap, at any turn of either:
// poses around a turned zone, each checked against Bullet's own convex distance.
TEST(PhysicsTriggers, BoxesEnterATriggerBoxExactlyWhenTheyOverlap) {
    tctest::TestEngine t;
    const Vec3 zoneSize{4, 2, 6}, probeSize{1, 0.8f, 2};
    auto& zone = tctest::staticBox(*t.scene, "Zone", {0, 0, 0}, zoneSize, true);
    zone.transform().setEulerAngles({0, 20, 10});
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> place(-1, 1), turn(-180, 180);
    struct Probe {
        SceneObject* object;
        EventLog* log;
        btScalar distance;  // Bullet's: > 0 apart, < 0 overlapping
    };
    std::vector<Probe> probes;
    // Sharp boxes of the whole size, with and without margin (Bullet's distance leaves
    // the margin out).
    btBoxShape zoneShape(toBt(zoneSize * 0.5f));
    zoneShape.setMargin(0);
    int overlapping = 0, apart = 0;
    // First, wide level plates just above and just into the zone's highest and lowest
    // corners (only a plate's own face tells those apart), then boxes at random.
    const Vec3 plateSize{8, 0.8f, 8};
    std::vector<std::pair<Vec3, Vec3>> poses;
    Vec3 top{0, -1e9f, 0}, bottom{0, 1e9f, 0};
    for (int c = 0; c < 8; ++c) {
        Vec3 corner = zone.transform().rotation() *
                      (Vec3{c & 1 ? 1.f : -1.f, c & 2 ? 1.f : -1.f, c & 4 ? 1.f : -1.f} * zoneSize * 0.5f);
        if (corner.y > top.y) top = corner;
        if (corner.y < bottom.y) bottom = corner;
    }
    for (float gap : {0.05f, -0.05f}) {
        poses.push_back({top + Vec3{0, plateSize.y * 0.5f + gap, 0}, Vec3{0, 0, 0}});
        poses.push_back({bottom - Vec3{0, plateSize.y * 0.5f + gap, 0}, Vec3{0, 0, 0}});
    }
    for (size_t k = 0; probes.size() < 80; ++k) {
        Vec3 at{place(rng) * 3.6f, place(rng) * 2.0f, place(rng) * 4.4f};
        Vec3 euler{turn(rng), turn(rng), turn(rng)};
        if (k < poses.size()) std::tie(at, euler) = poses[k];
        const Vec3 size = k < poses.size() ? plateSize : probeSize;
        btBoxShape probeShape(toBt(size * 0.5f));
        probeShape.setMargin(0);
        const btTransform tz(toBt(zone.transform().rotation()), btVector3(0, 0, 0));
        const btTransform tp(toBt(quatFromEuler(euler)), toBt(at));
        btGjkEpaSolver2::sResults r;
        btScalar d;
        if (btGjkEpaSolver2::Distance(&zoneShape, tz, &probeShape, tp, btVector3(1, 0, 0), r))
            d = r.distance;
        else if (btGjkEpaSolver2::Penetration(&zoneShape, tz, &probeShape, tp, btVector3(1, 0, 0), r))
            d = r.distance;
        else
            d = 0;
        if (btFabs(d) < 0.02f) continue;  // too close to call either way
        (d < 0 ? overlapping : apart)++;
        auto& o = t.scene->createObject("Probe" + std::to_string(probes.size()));
        o.transform().setPosition(at);
        o.transform().setEulerAngles(euler);
        o.addComponent<Rigidbody>().setKinematic(true);
        o.addComponent<BoxCollider>().size = size;
        probes.push_back({&o, &o.addComponent<EventLog>(), d});
    }
    ASSERT_GT(overlapping, 15);
    ASSERT_GT(apart, 15);
    t.start();
    t.seconds(0.1);
    for (const Probe& p : probes) {
        if (p.distance < 0) {
            EXPECT_EQ(p.log->count("enter"), 1) << p.object->name() << " overlaps by " << -p.distance;
            EXPECT_GT(p.log->count("stay"), 0) << p.object->name();
        } else {
            EXPECT_EQ(p.log->count("enter"), 0) << p.object->name() << " is " << p.distance << " apart";
        }
    }
    // Moved well apart, each overlapping one leaves once.
    for (const Probe& p : probes) p.object->transform().setPosition(p.object->transform().position() + Vec3{30, 0, 0});
    t.seconds(0.1);
    for (const Probe& p : probes) EXPECT_EQ(p.log->count("leave"), p.distance < 0 ? 1 : 0) << p.object->name();
}

TEST(PhysicsCollisions, BeginOnceOnBothSidesAndEndWhenApart) {
    tctest::TestEngine t;
    auto& g = tctest::ground(*t.scene);
    auto& groundLog = g.addComponent<EventLog>();
    auto& ball = t.scene->createObject("Ball");
    ball.transform().setPosition({0, 2, 0});
    auto& rb = ball.addComponent<Rigidbody>();
    ball.addComponent<SphereCollider>().radius = 0.5f;
    auto& ballLog = ball.addComponent<EventLog>();
    struct Capture : Behaviour {
        Collision last;
        void onCollisionBegin(Collision& c) override { last = c; }
    };
    auto& cap = ball.addComponent<Capture>();
    t.start();
    t.seconds(2);
    EXPECT_EQ(ballLog.count("begin"), 1);
    EXPECT_EQ(groundLog.count("begin"), 1);
    EXPECT_EQ(ballLog.entries.front().other, "Ground");
    EXPECT_EQ(groundLog.entries.front().other, "Ball");
    EXPECT_EQ(cap.last.collider, g.getComponent<BoxCollider>());
    EXPECT_EQ(cap.last.rigidbody, nullptr);
    EXPECT_NEAR(cap.last.point.y, 0, 0.05);
    EXPECT_GT(cap.last.normal.y, 0.9f);  // from the ground toward the ball
    EXPECT_EQ(ballLog.count("end"), 0);
    // Lift it away and hold it there.
    rb.setUseGravity(false);
    rb.setVelocity({0, 0, 0});
    ball.transform().setPosition({0, 5, 0});
    t.seconds(0.2);
    EXPECT_EQ(ballLog.count("end"), 1);
    EXPECT_EQ(groundLog.count("end"), 1);
    EXPECT_EQ(ballLog.count("begin"), 1);
}

TEST(PhysicsCollisions, TheSideStillActiveHearsTheEnd) {
    struct Case {
        const char* name;
        std::function<void(SceneObject& ball, tctest::TestEngine&)> remove;
    };
    std::vector<Case> cases = {
        {"collider disabled", [](SceneObject& b, tctest::TestEngine&) { b.getComponent<SphereCollider>()->setEnabled(false); }},
        {"deactivated", [](SceneObject& b, tctest::TestEngine&) { b.setActive(false); }},
        {"destroyed", [](SceneObject& b, tctest::TestEngine& t) { t.scene->destroy(b); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        tctest::TestEngine t;
        auto& g = tctest::ground(*t.scene);
        auto& groundLog = g.addComponent<EventLog>();
        auto& ball = t.scene->createObject("Ball");
        ball.transform().setPosition({0, 0.6f, 0});
        ball.addComponent<Rigidbody>();
        ball.addComponent<SphereCollider>();
        t.start();
        t.seconds(1);
        ASSERT_EQ(groundLog.count("begin"), 1);
        c.remove(ball, t);
        t.frames(1);
        EXPECT_EQ(groundLog.count("end"), 1);
        EXPECT_EQ(groundLog.entries.back().other, "Ball");
        t.seconds(0.5);
        EXPECT_EQ(groundLog.entries.size(), 2u);
    }
}

TEST(PhysicsCollisions, ChildCollidersReportToTheirObjectAndTheBodysObject) {
    tctest::TestEngine t;
    tctest::ground(*t.scene);
    auto& heli = t.scene->createObject("Heli");
    heli.transform().setPosition({0, 2, 0});
    heli.addComponent<Rigidbody>();
    auto& bodyLog = heli.addComponent<EventLog>();
    auto& skid = t.scene->createObject("Skid", &heli);
    skid.transform().setLocalPosition({0, -0.5f, 0});
    skid.addComponent<BoxCollider>().size = {2, 0.2f, 1};
    auto& skidLog = skid.addComponent<EventLog>();
    t.start();
    t.seconds(2);
    EXPECT_EQ(bodyLog.count("begin"), 1);
    EXPECT_EQ(skidLog.count("begin"), 1);
    EXPECT_EQ(skid.getComponent<BoxCollider>()->attachedRigidbody(), heli.getComponent<Rigidbody>());
    // The child kept its place on the body while the body fell.
    EXPECT_NEAR(skid.transform().localPosition().y, -0.5f, 1e-6);
    EXPECT_NEAR(heli.transform().position().y, 0.6f, 0.06);
}

// Registered classes say whether they have physics callbacks; events skip the ones
// that have none. Classes the registry does not know always hear them.
class QuietPartForTest : public Behaviour {};
class StayCounterForTest : public Behaviour {
public:
    int stays = 0;
    void onTriggerStay(Collider&) override { ++stays; }
};

TEST(PhysicsEvents, ObjectsListTheComponentsThatHearEvents) {
    Registry::add<QuietPartForTest>("QuietPartForTest", [](TypeBuilder<QuietPartForTest>&) {});
    Registry::add<StayCounterForTest>("StayCounterForTest", [](TypeBuilder<StayCounterForTest>&) {});
    ZoneScene z;
    auto& quiet = z.car->addComponent<QuietPartForTest>();
    auto& counter = z.car->addComponent<StayCounterForTest>();
    // The car: a body, the log (not registered), a quiet part and the counter.
    const std::vector<Component*> expected{z.carLog, &counter};
    EXPECT_EQ(z.car->eventListeners(), expected);
    (void)quiet;
    z.t.seconds(0.5);
    EXPECT_GT(counter.stays, 5);
    EXPECT_EQ(z.carLog->count("stay"), counter.stays);

    z.t.scene->destroy(counter);
    z.t.engine.frame(0.02);
    EXPECT_EQ(z.car->eventListeners(), std::vector<Component*>{z.carLog});
    int before = z.carLog->count("stay");
    z.t.seconds(0.2);
    EXPECT_GT(z.carLog->count("stay"), before);
}

TEST(PhysicsEvents, AThrowingBehaviourIsContainedAndOthersStillHear) {
    struct Thrower : Behaviour {
        void onTriggerEnter(Collider&) override { throw std::runtime_error("boom"); }
    };
    tctest::TestEngine t;
    tctest::ground(*t.scene);
    auto& zone = tctest::staticBox(*t.scene, "Zone", {0, 1, 0}, {4, 2, 4}, true);
    zone.addComponent<Thrower>();
    auto& log = zone.addComponent<EventLog>();
    tctest::dynamicBox(*t.scene, "Box", {0, 1, 0});
    t.start();
    t.seconds(0.5);
    EXPECT_EQ(log.count("enter"), 1);
    bool logged = false;
    for (auto& l : Log::lines()) logged |= l.find("onTriggerEnter") != std::string::npos && l.find("boom") != std::string::npos;
    EXPECT_TRUE(logged);
}

}  // namespace
