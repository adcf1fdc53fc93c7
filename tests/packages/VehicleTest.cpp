#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "packages/vehicle/CarController.h"
#include "tests/engine/PhysicsTestScene.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

struct CarShape {
    float mass = 1500;
    float halfTrack = 0.8f, halfBase = 1.3f;
    int axles = 2;  // trucks have three
    float radius = 0.4f;
};

// A car: body object with a chassis box, wheels as child objects at axle height.
SceneObject& buildCar(Scene& s, Vec3 pos, const CarShape& shape = {}, const std::string& name = "Car") {
    auto& car = s.createObject(name);
    car.transform().setPosition(pos);
    car.setTag("Player");
    car.addComponent<Rigidbody>().setMass(shape.mass);
    auto& chassis = car.addComponent<BoxCollider>();
    chassis.size = {shape.halfTrack * 2 + 0.2f, 0.6f, shape.halfBase * 2 + 1.2f};
    chassis.center = {0, 0.45f, 0};
    auto& cc = car.addComponent<CarController>();
    cc.keyboard = true;
    for (int a = 0; a < shape.axles; ++a) {
        float z = shape.halfBase - 2 * shape.halfBase * float(a) / float(shape.axles - 1);
        for (int side = -1; side <= 1; side += 2) {
            auto& w = s.createObject("Wheel" + std::to_string(a) + (side < 0 ? "L" : "R"), &car);
            w.transform().setLocalPosition({float(side) * shape.halfTrack, 0, z});
            auto& wheel = w.addComponent<Wheel>();
            wheel.radius = shape.radius;
            wheel.suspensionRest = 0.3f;
            wheel.steered = a == 0;
            wheel.powered = a == shape.axles - 1;
        }
    }
    return car;
}

struct CarScene {
    tctest::TestEngine t;
    SceneObject* car = nullptr;
    CarController* cc = nullptr;
    Rigidbody* rb = nullptr;
    explicit CarScene(Vec3 pos = {0, 0.9f, 0}) {
        tctest::ground(*t.scene);
        car = &buildCar(*t.scene, pos);
        cc = car->getComponent<CarController>();
        rb = car->getComponent<Rigidbody>();
        t.start();
        t.seconds(1);  // settle on the springs
    }
};

TEST(VehicleCar, SettlesOnItsWheels) {
    CarScene s;
    s.t.seconds(2);
    // Wheel centres sit at the wheel objects with the springs at rest length; four
    // springs of stiffness 30 (per unit of the car's mass) compress by g / 120.
    EXPECT_NEAR(s.car->transform().position().y, 0.4f - 9.81f / 120, 0.01f);
    // At rest means it stays put. The body's velocity read between steps is no measure
    // of that: the springs' push comes after gravity within a step, so a car at rest
    // reads one substep of gravity upward.
    Vec3 before = s.car->transform().position();
    s.t.seconds(1);
    EXPECT_LT(glm::length(s.car->transform().position() - before), 0.002f);
    Vec3 v = s.rb->velocity();
    EXPECT_LT(glm::length(Vec3(v.x, 0, v.z)), 0.01f);
    for (Wheel* w : s.cc->wheels()) EXPECT_TRUE(w->grounded());
    EXPECT_EQ(s.cc->wheels().size(), 4u);
}

TEST(VehicleCar, EveryInputSourceDrivesItForward) {
    struct Case {
        const char* name;
        std::function<void(CarController&)> press, release;
    };
    std::vector<Case> cases = {
        {"button", [](CarController& c) { c.accelerateDown(); }, [](CarController& c) { c.accelerateUp(); }},
        {"key w", [](CarController&) { Input::pressKey("w"); }, [](CarController&) { Input::releaseKey("w"); }},
        {"key up", [](CarController&) { Input::pressKey("up"); }, [](CarController&) { Input::releaseKey("up"); }},
        {"autoplay", [](CarController& c) { c.setInput(1, 0, false); }, [](CarController& c) { c.setInput(0, 0, false); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        CarScene s;
        float z0 = s.car->transform().position().z;
        c.press(*s.cc);
        s.t.seconds(4);
        EXPECT_GT(s.cc->speedKmh(), 25);
        EXPECT_GT(s.car->transform().position().z - z0, 10);
        EXPECT_NEAR(s.car->transform().position().x, 0, 0.3f);
        EXPECT_EQ(s.cc->throttle(), 1);
        c.release(*s.cc);
        s.t.frames(2);
        EXPECT_EQ(s.cc->throttle(), 0);
    }
}

TEST(VehicleCar, BrakesToRestAndStaysThere) {
    CarScene s;
    s.cc->accelerateDown();
    s.t.seconds(3);
    float top = s.cc->speedKmh();
    ASSERT_GT(top, 20);
    s.cc->accelerateUp();
    s.cc->brakeDown();
    int frames = 0;
    while (s.cc->speedKmh() > 1 && frames < 600) {
        s.t.frames(1);
        ++frames;
    }
    ASSERT_LT(frames, 600) << "did not stop";
    // About 6 m/s^2 of braking: well under three seconds from that speed.
    EXPECT_LT(frames, 60 * 3);
    s.cc->brakeUp();
    Vec3 at = s.car->transform().position();
    s.t.seconds(3);
    EXPECT_LT(std::abs(s.cc->speedKmh()), 0.3f);
    EXPECT_LT(glm::length(s.car->transform().position() - at), 0.3f);
}

TEST(VehicleCar, HoldingBrakeAtRestReverses) {
    CarScene s;
    s.cc->brakeDown();
    s.t.seconds(3);
    EXPECT_LT(s.cc->speedKmh(), -5);
    EXPECT_LT(s.car->transform().position().z, -2);
}

TEST(VehicleCar, TurnsTowardTheSteeredSide) {
    struct Case {
        const char* name;
        bool right;
        float sign;
    };
    for (const Case& c : {Case{"right", true, 1}, Case{"left", false, -1}}) {
        SCOPED_TRACE(c.name);
        CarScene s;
        s.cc->accelerateDown();
        s.t.seconds(1);
        if (c.right)
            s.cc->rightDown();
        else
            s.cc->leftDown();
        s.t.seconds(2);
        EXPECT_NEAR(s.cc->steerAngle(), c.sign * s.cc->maxSteerAngle, s.cc->maxSteerAngle * 0.6f);
        Vec3 f = s.car->transform().forward();
        float heading = glm::degrees(std::atan2(f.x, f.z));
        EXPECT_GT(heading * c.sign, 20);
        EXPECT_GT(s.car->transform().position().x * c.sign, 1);
        // It stays on its wheels through the turn.
        EXPECT_GT(s.car->transform().up().y, 0.9f);
    }
}

TEST(VehicleCar, WheelRateFollowsSpeedAndSign) {
    CarScene s;
    auto rearRpm = [&] {
        for (Wheel* w : s.cc->wheels())
            if (!w->steered) return w->rpm();
        return 0.0f;
    };
    EXPECT_NEAR(rearRpm(), 0, 1);
    s.cc->accelerateDown();
    s.t.seconds(2);
    s.cc->accelerateUp();
    s.t.frames(1);
    float v = s.cc->speedKmh() / 3.6f;
    float expected = v / (2 * 3.14159265f * 0.4f) * 60;
    ASSERT_GT(expected, 100);
    EXPECT_NEAR(rearRpm(), expected, expected * 0.06f);
    for (Wheel* w : s.cc->wheels()) EXPECT_NEAR(w->rpm(), expected, expected * 0.08f) << w->object().name();
    // Faster is a higher rate.
    s.cc->accelerateDown();
    s.t.seconds(1);
    EXPECT_GT(rearRpm(), expected * 1.2f);
    // Reversing turns it negative.
    s.cc->accelerateUp();
    s.cc->brakeDown();
    s.t.seconds(5);
    ASSERT_LT(s.cc->speedKmh(), -3);
    EXPECT_LT(rearRpm(), -20);
    // The wheel's object spins with it (rotation about its own x axis).
    Wheel* w = s.cc->wheels().back();
    Quat before = w->transform().localRotation();
    s.t.frames(3);
    EXPECT_NE(before, w->transform().localRotation());
}

TEST(VehicleCar, ResetRule) {
    enum class State { OnItsSide, Fast, Kinematic };
    struct Case {
        const char* name;
        State state;
        bool acts;
    };
    const Case cases[] = {
        {"on its side and still", State::OnItsSide, true},
        {"at speed", State::Fast, false},
        {"kinematic", State::Kinematic, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CarScene s;
        if (c.state == State::OnItsSide) {
            s.car->transform().setPosition({0, 2, 0});
            s.car->transform().setEulerAngles({0, 30, 90});
            s.t.seconds(3);
            ASSERT_LT(std::abs(s.cc->speedKmh()), 1);
            ASSERT_LT(std::abs(s.car->transform().up().y), 0.3f) << "not on its side";
        } else if (c.state == State::Fast) {
            s.cc->accelerateDown();
            s.t.seconds(2);
            ASSERT_GE(std::abs(s.cc->speedKmh()), 5);
        } else {
            s.car->transform().setEulerAngles({0, 30, 90});
            s.rb->setKinematic(true);
            s.t.frames(2);
        }
        Vec3 pos = s.car->transform().position();
        Vec3 e = s.car->transform().eulerAngles();
        Quat rot = s.car->transform().rotation();
        s.cc->resetCar();
        if (c.acts) {
            Vec3 after = s.car->transform().eulerAngles();
            EXPECT_NEAR(after.z, 0, 1e-3);
            EXPECT_NEAR(after.x, e.x, 1e-3);
            EXPECT_NEAR(after.y, e.y, 1e-3);
            EXPECT_NEAR(s.car->transform().position().y, pos.y + 1, 1e-4);
            EXPECT_NEAR(s.car->transform().position().x, pos.x, 1e-4);
            // Upright again, it lands on its wheels.
            s.t.seconds(2);
            EXPECT_GT(s.car->transform().up().y, 0.95f);
        } else {
            EXPECT_EQ(s.car->transform().position(), pos);
            EXPECT_EQ(s.car->transform().rotation(), rot);
        }
    }
}

TEST(VehicleCar, HandbrakeSkidsLeaveMarksUntilSwitchedOff) {
    tctest::TestEngine t;
    tctest::ground(*t.scene);
    auto& marksObj = t.scene->createObject("SkidMarks");
    auto& skids = marksObj.addComponent<SkidMarkManager>();
    auto& car = buildCar(*t.scene, {0, 0.9f, 0});
    auto& cc = *car.getComponent<CarController>();
    t.start();
    t.seconds(1);
    EXPECT_EQ(skids.markCount(), 0u);  // standing still marks nothing
    cc.accelerateDown();
    t.seconds(3);
    cc.accelerateUp();
    cc.handbrakeDown();
    cc.rightDown();
    t.seconds(1);
    size_t marks = skids.markCount();
    EXPECT_GT(marks, 5u);
    for (const SkidMark& m : skids.marks()) {
        EXPECT_NEAR(m.position.y, 0, 0.05f);
        EXPECT_GT(m.intensity, 0);
    }
    // Drawn: a strip of quads on the ground along each trail.
    t.frames(1);
    ASSERT_NE(skids.mesh(), nullptr);
    EXPECT_GT(skids.mesh()->triangleCount(), 4u);
    EXPECT_NEAR(skids.mesh()->boundsMin.y, 0.03f, 0.05f);
    EXPECT_LT(skids.mesh()->boundsMax.y, 0.1f);
    SkidMarkManager::find(*t.scene)->switchOff();
    EXPECT_EQ(SkidMarkManager::find(*t.scene), nullptr);
    cc.handbrakeUp();
    cc.accelerateDown();
    t.seconds(2);
    cc.accelerateUp();
    cc.handbrakeDown();
    t.seconds(1);
    EXPECT_EQ(skids.markCount(), marks);
}

TEST(VehicleChaseCamera, FollowsBehindAtDistanceAndHeight) {
    tctest::TestEngine t;
    tctest::ground(*t.scene);
    auto& car = buildCar(*t.scene, {0, 0.9f, 0});
    auto& rig = t.scene->createObject("TailMainCam");
    auto& chase = rig.addComponent<ChaseCamera>();
    auto& pivot = t.scene->createObject("Pivot", &rig);
    auto& camObj = t.scene->createObject("Camera", &pivot);
    camObj.addComponent<Camera>();
    t.start();
    chase.setPlayerCar(&car);
    t.frames(1);
    Vec3 c = car.transform().position();
    // This car has no mesh: it counts as a car of 1.8 by 4.4 m and 1.5 m high. Its back
    // spans a share of a 16:9 screen's width (the rendering camera's 60 degrees high):
    // the eye 0.9 / (tan 30 x 16/9 x share) behind its back, 2.2 m behind its middle.
    const float eye = 0.9f / (std::tan(glm::radians(30.0f)) * 16 / 9 * chase.screenShare);
    EXPECT_NEAR(chase.eyeDistance(), eye, 0.01f);
    EXPECT_NEAR(rig.transform().position().z, c.z - 2.2f - eye, 0.05f);
    // Over its top, `elevation` degrees up seen from its back.
    const float over = eye * std::tan(glm::radians(chase.elevation));
    EXPECT_NEAR(rig.transform().position().y, c.y + 1.5f + over, 0.05f);
    // The game reaches the rendering camera as the first child of the first child.
    EXPECT_NE(rig.child(0)->child(0)->getComponent<Camera>(), nullptr);
    // Looking straight ahead, pitched down so that the ground under the car's back sits
    // low on the screen (at `footOnScreen` of the half height below the middle).
    auto belowMiddle = [&](const Vec3& p) {
        const Vec3 d = glm::normalize(p - rig.transform().position()), f = rig.transform().forward();
        return glm::degrees(std::asin(glm::clamp(f.y, -1.0f, 1.0f)) - std::asin(glm::clamp(d.y, -1.0f, 1.0f)));
    };
    const Vec3 foot = c + Vec3(0, chase.vehicleBox().bottom, -2.2f);
    EXPECT_NEAR(std::abs(rig.transform().forward().x), 0, 1e-3f);
    EXPECT_NEAR(belowMiddle(foot), glm::degrees(std::atan(-chase.footOnScreen * std::tan(glm::radians(30.0f)))), 0.2f);

    // Nearer and lower, as a camera trigger sets it (5 and 1.5 against the open 10 and
    // 5): half the eye's distance behind the back, 0.3 of its height over the top.
    chase.distance = 5;
    chase.height = 1.5f;
    t.seconds(3);
    c = car.transform().position();
    EXPECT_NEAR(rig.transform().position().z, c.z - 2.2f - eye * 0.5f, 0.1f);
    EXPECT_NEAR(rig.transform().position().y, c.y + 1.5f + over * 0.3f, 0.1f);
    chase.distance = 10;
    chase.height = 5;

    // The car drives off and turns: the rig comes round behind it.
    car.getComponent<CarController>()->accelerateDown();
    car.getComponent<CarController>()->rightDown();
    t.seconds(2);
    car.getComponent<CarController>()->rightUp();
    t.seconds(4);
    Vec3 behind = car.transform().position() - rig.transform().position();
    behind.y = 0;
    Vec3 f = car.transform().forward();
    f.y = 0;
    EXPECT_GT(glm::dot(glm::normalize(behind), glm::normalize(f)), 0.8f);
    chase.setPlayerCar(nullptr);
    Vec3 still = rig.transform().position();
    t.frames(10);
    EXPECT_EQ(rig.transform().position(), still);
}

// A loaded truck (three axles) climbs a ramp onto a raised deck, stops there and
// stays parked without sinking or sliding off.
TEST(VehicleTruck, DrivesUpARampOntoADeckAndStaysParked) {
    struct Case {
        const char* name;
        bool kinematicDeck;
    };
    for (const Case& c : {Case{"static deck", false}, Case{"frozen trailer", true}}) {
        SCOPED_TRACE(c.name);
        tctest::TestEngine t;
        tctest::ground(*t.scene);
        const float deckTop = 1.2f;
        // Ramp from the ground at z = 6 up to the deck at z = 14.
        float len = 8, angle = glm::degrees(std::atan2(deckTop, len));
        auto& ramp = tctest::staticBox(*t.scene, "Ramp", {0, deckTop / 2 - 0.15f, 10}, {3, 0.3f, std::hypot(len, deckTop) + 0.3f});
        ramp.transform().setEulerAngles({-angle, 0, 0});
        SceneObject* deck = nullptr;
        if (c.kinematicDeck) {
            deck = &tctest::dynamicBox(*t.scene, "Trailer", {0, deckTop - 0.2f, 24}, {3, 0.4f, 20}, 20000);
            deck->getComponent<Rigidbody>()->setKinematic(true);
        } else {
            deck = &tctest::staticBox(*t.scene, "Deck", {0, deckTop - 0.2f, 24}, {3, 0.4f, 20});
        }
        CarShape shape;
        shape.mass = 9000;
        shape.axles = 3;
        shape.halfBase = 2.2f;
        shape.halfTrack = 1.0f;
        shape.radius = 0.5f;
        auto& truck = buildCar(*t.scene, {0, 1.0f, 0}, shape, "Truck");
        auto& cargo = t.scene->createObject("Cargo", &truck);
        cargo.transform().setLocalPosition({0, 1.6f, -0.5f});
        cargo.addComponent<BoxCollider>().size = {1.8f, 1.4f, 3};
        auto& cc = *truck.getComponent<CarController>();
        cc.motorTorque = 30000;
        cc.brakeTorque = 40000;
        cc.topSpeed = 25;
        t.start();
        t.seconds(1);
        cc.accelerateDown();
        int frames = 0;
        while (truck.transform().position().z < 22 && frames < 60 * 20) {
            t.frames(1);
            ++frames;
        }
        ASSERT_LT(frames, 60 * 20) << "never reached the deck; z = " << truck.transform().position().z;
        cc.accelerateUp();
        cc.brakeDown();
        frames = 0;
        while (cc.speedKmh() > 1 && frames < 60 * 10) {
            t.frames(1);
            ++frames;
        }
        cc.brakeUp();
        t.seconds(2);
        Vec3 parked = truck.transform().position();
        EXPECT_GT(parked.z, 16);
        EXPECT_LT(parked.z, 33);
        // Six springs carry it: each compressed by g / (6 x 30).
        float restY = deckTop + 0.5f - 9.81f / 180;
        EXPECT_NEAR(parked.y, restY, 0.02f);
        t.seconds(10);
        Vec3 later = truck.transform().position();
        EXPECT_NEAR(later.y, parked.y, 0.02f) << "sinking";
        EXPECT_LT(glm::length(later - parked), 0.1f) << "sliding";
        EXPECT_GT(truck.transform().up().y, 0.98f);
        (void)deck;
    }
}

std::vector<float> driveRun() {
    tctest::TestEngine t;
    tctest::ground(*t.scene);
    auto& car = buildCar(*t.scene, {0, 0.9f, 0});
    auto& other = buildCar(*t.scene, {4, 0.9f, 10}, {}, "Other");
    tctest::dynamicBox(*t.scene, "Cone", {0.5f, 0.5f, 25}, {0.5f, 1, 0.5f}, 5);
    auto& cc = *car.getComponent<CarController>();
    auto& oc = *other.getComponent<CarController>();
    t.start();
    std::vector<float> out;
    for (int f = 0; f < 600; ++f) {
        cc.setInput(f < 400 ? 1.0f : -1.0f, std::sin(float(f) * 0.02f), f > 500);
        oc.setInput(0.5f, -0.3f, false);
        t.engine.frame(1.0 / 60.0);
    }
    for (SceneObject* o : t.scene->allObjects()) {
        Vec3 p = o->transform().position();
        Quat q = o->transform().rotation();
        out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    for (Wheel* w : cc.wheels()) out.push_back(w->rpm());
    return out;
}

TEST(VehicleDeterminism, TwoDrivesGiveBitIdenticalResults) {
    auto a = driveRun();
    auto b = driveRun();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

}  // namespace

// Driven off the end of a raised deck, the wheels lose the ground while the car falls
// and find the lower ground when it lands (the wheels' contact of one moment is not
// carried on past the edge).
TEST(VehicleCar, DrivesOffALedgeAndLandsOnItsWheels) {
    tctest::TestEngine t;
    tctest::ground(*t.scene);
    const float deckTop = 1.5f;
    tctest::staticBox(*t.scene, "Deck", {0, deckTop / 2, 0}, {6, deckTop, 30});  // ends at z = 15
    auto& car = buildCar(*t.scene, {0, deckTop + 0.9f, 0});
    auto& cc = *car.getComponent<CarController>();
    t.start();
    t.seconds(1);
    cc.accelerateDown();
    bool airborne = false;
    int frames = 0;
    while (car.transform().position().z < 25 && frames < 60 * 10) {
        t.frames(1);
        ++frames;
        bool any = false;
        for (Wheel* w : cc.wheels()) any = any || w->grounded();
        if (!any && car.transform().position().y < deckTop + 0.2f && car.transform().position().y > 0.8f) airborne = true;
    }
    ASSERT_LT(frames, 60 * 10) << "never got past the edge; z = " << car.transform().position().z;
    EXPECT_TRUE(airborne) << "wheels kept the deck's contact in the air";
    cc.accelerateUp();
    cc.brakeDown();
    t.seconds(4);
    EXPECT_NEAR(car.transform().position().y, 0.4f - 9.81f / 120, 0.03f);
    EXPECT_GT(car.transform().up().y, 0.95f);
    for (Wheel* w : cc.wheels()) EXPECT_TRUE(w->grounded());
}

// Scenery between the car and the camera pulls the camera in front of it; once clear,
// the camera goes back out. Driving fast puts it a little farther back.
TEST(VehicleChaseCamera, MovesInFrontOfSceneryAndBackFartherAtSpeed) {
    tctest::TestEngine t;
    tctest::ground(*t.scene);
    auto& car = buildCar(*t.scene, {0, 0.9f, 0});
    // A wall 6 m behind the car, higher than the camera.
    tctest::staticBox(*t.scene, "Wall", {0, 4, -6}, {20, 8, 0.5f});
    auto& rig = t.scene->createObject("TailMainCam");
    auto& chase = rig.addComponent<ChaseCamera>();
    t.scene->createObject("Camera", &t.scene->createObject("Pivot", &rig)).addComponent<Camera>();
    t.start();
    chase.setPlayerCar(&car);
    t.frames(2);
    EXPECT_GT(rig.transform().position().z, -6 + 0.25f) << "in front of the wall";
    EXPECT_LT(rig.transform().position().z, car.transform().position().z);
    // Drives away from the wall: the camera eases back out to its distance.
    auto& cc = *car.getComponent<CarController>();
    cc.setInput(0.5f, 0, false);
    t.seconds(2.5);
    cc.setInput(0, 0, false);
    float rest = 0;
    for (int i = 0; i < 300 && std::abs(cc.speedKmh()) > 0.5f; ++i) t.frames(1);
    t.seconds(4);
    rest = car.transform().position().z - rig.transform().position().z;
    EXPECT_NEAR(rest, chase.followDistance(), 0.5f);
    cc.setInput(1, 0, false);
    t.seconds(5);
    ASSERT_GT(cc.speedKmh(), 40);
    const float fast = car.transform().position().z - rig.transform().position().z;
    const float grown = chase.followDistance(cc.speedKmh() / 3.6f) - chase.followDistance(0);
    EXPECT_GT(grown, 0.4f);
    EXPECT_GT(fast, rest + 0.6f * grown);
    EXPECT_LT(fast, rest + grown + 1.5f);  // the lag of the smoothing included
}
