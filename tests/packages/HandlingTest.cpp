#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/Input.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshFactory.h"
#include "engine/scene/SceneLoader.h"
#include "engine/audio/AudioSource.h"
#include "packages/vehicle/CarController.h"
#include "packages/vehicle/CarSound.h"
#include "packages/vehicle/Drivetrain.h"
#include "packages/vehicle/Handling.h"
#include "engine/platform/SdlInput.h"
#include "tests/support/TestEngine.h"
#include "tests/support/VirtualPad.h"

using namespace tc;

namespace {

const std::string kContent = std::string(TC_SOURCE_DIR) + "/content";
// What the content's vehicles point at beside the ground: the mini-map, the gameplay
// controller (asleep here).
const std::string kContentRefs = R"({"name": "UI", "children": [{"name": "MiniMap", "children": [{"name": "Offroad"}]}]},
    {"name": "GamePlay", "active": false, "components": {"Gameplay_Script_Handler": {}}})";

// A vehicle template of the game's content alone on flat ground, or on the sea box a
// jet ski rides in its mission.
HandlingScene contentVehicle(const std::string& kind, bool onWater = false) {
    return [kind, onWater](SceneObject** vehicle) {
        MeshFactory::installMaker(kContent);
        SceneLoader loader(kContent);
        std::vector<SceneIssue> issues;
        const std::string tpl = "templates/vehicles/" + kind + ".json";
        auto scene = loader.loadText(onWater ? Handling::waterSceneText(tpl, kContentRefs) : Handling::groundSceneText(tpl, kContentRefs),
                                     kind, "Handling", -1, issues);
        for (auto& i : issues) ADD_FAILURE() << i.text();
        if (!scene) scene = std::make_unique<Scene>("Handling");
        *vehicle = scene->findByPath(onWater ? Handling::kWaterVehicle : Handling::kGroundVehicle);
        return scene;
    };
}

struct Range {
    float low, high;
};
constexpr Range kAny{-1e9f, 1e9f};

// The ranges docs/vehicles.md gives for each vehicle of the content, on flat road (the
// jet ski on its water).
struct Target {
    const char* kind;
    bool onWater;
    Range zeroTo50, zeroTo100, brakingG, corneringG;
    bool slidesPastTheLimit;
    Range topSpeed, coastingG = kAny, driftAngle = kAny;
};
const Target kTargets[] = {
    {"car", false, {3, 5}, {8, 12}, {0.7f, 0.95f}, {0.75f, 0.95f}, true, {70, 1e9f}},
    {"jeep", false, {3, 5}, {8, 12}, {0.7f, 0.95f}, {0.75f, 0.95f}, true, {70, 1e9f}},
    {"truck", false, {6, 12}, kAny, {0.5f, 0.7f}, {0.4f, 0.6f}, false, {70, 1e9f}},
    {"carrier", false, {8, 15}, kAny, {0.45f, 0.65f}, {0.35f, 0.55f}, false, {70, 1e9f}},
    // Quick off the mark; no brakes to speak of (backing off and the water's drag slow
    // it, and it glides when let go); the hull slides across its path in a turn
    // without spinning round.
    {"jetski", true, {2.5f, 5}, kAny, {0.2f, 0.45f}, {0.3f, 0.55f}, false, {60, 80}, {0.05f, 0.25f}, {6, 35}},
};

void expectIn(const char* what, float v, Range r) {
    EXPECT_GE(v, r.low) << what;
    EXPECT_LE(v, r.high) << what;
}

}  // namespace

TEST(VehicleHandling, EachVehicleOfTheContentDrivesWithinItsTargets) {
    for (const Target& t : kTargets) {
        SCOPED_TRACE(t.kind);
        tctest::TestEngine e;
        HandlingRunner runner{[&](std::unique_ptr<Scene> s) { e.engine.scenes().replace(std::move(s)); },
                              [&](double dt) { e.engine.frame(dt); }};
        HandlingFigures f = Handling::measure(runner, contentVehicle(t.kind, t.onWater));
        expectIn("0-50 s", f.zeroTo50, t.zeroTo50);
        if (t.zeroTo100.low > 0) expectIn("0-100 s", f.zeroTo100, t.zeroTo100);
        expectIn("braking from 50, g", f.brakingG, t.brakingG);
        expectIn("cornering limit, g", f.corneringG, t.corneringG);
        expectIn("top speed, km/h", f.topSpeed, t.topSpeed);
        expectIn("coasting from 50, g", f.coastingG, t.coastingG);
        expectIn("drift on full lock, degrees", f.driftAngle, t.driftAngle);
        // Past the limit the tyres slide (skid marks, squeal) rather than hold on rails.
        if (t.slidesPastTheLimit) {
            EXPECT_GT(f.slideAboveLimit, 0.35f);
        }
        // The body leans into the bend without tipping over.
        EXPECT_GT(f.heaviestRoll, 0.3f);
        EXPECT_LT(f.heaviestRoll, 8.0f);
        EXPECT_GT(f.turningCircle, 6);
        EXPECT_LT(f.turningCircle, 30);
        // The weight moves forward under the brakes and back at a launch: the nose dips
        // and lifts, a little.
        EXPECT_GT(f.brakingDive, 0.1f);
        EXPECT_LT(f.brakingDive, 5.0f);
        EXPECT_GT(f.launchSquat, 0.03f);
        EXPECT_LT(f.launchSquat, 5.0f);
    }
}

TEST(VehicleHandling, TyreGripPeaksThenFallsOffAsTheTyreSlides) {
    const float peak = tyrePeakSlipAngle();
    EXPECT_GT(glm::degrees(peak), 5);
    EXPECT_LT(glm::degrees(peak), 10);
    EXPECT_NEAR(tyreGripCurve(peak), 1, 1e-4f);
    EXPECT_EQ(tyreGripCurve(0), 0);
    float last = 0;
    for (float a = 0.005f; a < peak; a += 0.005f) {
        EXPECT_GT(tyreGripCurve(a), last) << a;  // rises to the peak
        last = tyreGripCurve(a);
    }
    for (float a = peak + 0.02f; a < 1.5f; a += 0.05f) {
        EXPECT_LT(tyreGripCurve(a), last) << a;  // then falls off, never to nothing
        EXPECT_GT(tyreGripCurve(a), 0.5f) << a;
        last = tyreGripCurve(a);
    }
    EXPECT_EQ(tyreGripCurve(-0.1f), tyreGripCurve(0.1f));
}

TEST(VehicleHandling, GearboxShiftsByEngineSpeedAndReversesOnlyWhenStopped) {
    Gearbox::Setup s;
    Gearbox g;
    const float dt = 0.02f;
    // Wheel speeds rising as a car gathers speed: the gears come up one by one and the
    // engine never passes its limiter.
    int gear = 1;
    for (float wheel = 0; wheel < 1400; wheel += 2) {
        g.update(s, wheel, 1, false, dt);
        EXPECT_GE(g.gear(), gear);
        EXPECT_LE(g.gear(), gear + 1);
        gear = g.gear();
        EXPECT_LE(g.rpm(), s.maxRpm * 1.02f);
    }
    EXPECT_EQ(g.gear(), int(s.ratios.size()));
    // Coming down, it goes back through the gears.
    for (float wheel = 1400; wheel > 50; wheel -= 2) g.update(s, wheel, 0, false, dt);
    EXPECT_EQ(g.gear(), 1);
    // A standing car's engine runs up to its launch speed on the pedal.
    g.update(s, 0, 1, false, dt);
    EXPECT_GT(g.rpm(), 0.4f * s.maxRpm);
    g.update(s, 0, 0, false, dt);
    EXPECT_EQ(g.rpm(), s.idleRpm);
    // Reverse is taken only near a standstill.
    g.update(s, 300, 0, true, dt);
    EXPECT_GT(g.gear(), 0);
    g.update(s, 0, 0, true, dt);
    EXPECT_EQ(g.gear(), -1);
    EXPECT_LT(g.ratio(s), 0);
    g.update(s, 0, 0, false, dt);
    EXPECT_EQ(g.gear(), 1);
    // The torque curve: most in the middle, less at idle and at the limiter, none past it.
    EXPECT_EQ(engineTorqueCurve(0.5f * s.maxRpm, s.maxRpm), 1);
    EXPECT_LT(engineTorqueCurve(0.1f * s.maxRpm, s.maxRpm), 0.7f);
    EXPECT_LT(engineTorqueCurve(s.maxRpm, s.maxRpm), 0.8f);
    EXPECT_EQ(engineTorqueCurve(1.1f * s.maxRpm, s.maxRpm), 0);
}

// The carrier's trailer is a body of its own on a hitch: on a full-lock turn it swings
// out of line with the tractor, stays hitched, and follows it straight again.
TEST(VehicleHandling, TheCarriersTrailerTurnsAboutItsHitch) {
    tctest::TestEngine e;
    SceneObject* carrier = nullptr;
    e.engine.scenes().replace(contentVehicle("carrier")(&carrier));
    ASSERT_NE(carrier, nullptr);
    SceneObject* trailer = carrier->child(4);  // the template's Trailer
    ASSERT_NE(trailer, nullptr);
    ASSERT_EQ(trailer->name(), "Trailer");
    auto* joint = trailer->getComponent<Joint>();
    ASSERT_NE(joint, nullptr);
    auto& car = *carrier->getComponent<CarController>();
    car.keyboard = false;
    auto hitchGap = [&] {
        Vec3 onTrailer = trailer->transform().transformPoint(joint->anchor);
        Vec3 onTractor = carrier->transform().transformPoint(joint->anchor);
        return glm::length(onTrailer - onTractor);
    };
    auto heading = [](SceneObject& o) {
        Vec3 f = o.transform().forward();
        return glm::degrees(std::atan2(f.x, f.z));
    };
    e.engine.runSeconds(1.5, 0.02);
    EXPECT_EQ(PhysicsWorld::of(car).jointCount(), 1u);
    car.setInput(0.6f, 0, false);
    e.engine.runSeconds(4, 0.02);
    EXPECT_NEAR(heading(*trailer), heading(*carrier), 1);
    float most = 0;
    for (int i = 0; i < 300; ++i) {
        car.setInput(std::clamp((12 - car.speedKmh()) * 0.2f, -1.0f, 1.0f), 1, false);
        e.engine.frame(0.02);
        float d = std::fmod(heading(*carrier) - heading(*trailer) + 540, 360.0f) - 180;
        most = std::max(most, std::abs(d));
        EXPECT_LT(hitchGap(), 0.1f);
    }
    EXPECT_GT(most, 20);  // a rigid carrier would read 0
    car.setInput(0.6f, 0, false);
    e.engine.runSeconds(12, 0.02);
    float d = std::fmod(heading(*carrier) - heading(*trailer) + 540, 360.0f) - 180;
    EXPECT_LT(std::abs(d), 5);
    EXPECT_LT(hitchGap(), 0.1f);
    // It brakes with the tractor.
    car.setInput(-1, 0, false);
    for (int i = 0; i < 400 && car.speedKmh() > 0.5f; ++i) e.engine.frame(0.02);
    car.setInput(0, 0, false);
    e.engine.runSeconds(1, 0.02);
    EXPECT_LT(std::abs(car.speedKmh()), 1);
    EXPECT_LT(glm::length(trailer->getComponent<Rigidbody>()->velocity()), 0.3f);
}

// Keys and buttons come in through a ramp (a tap does not throw the wheel over); a
// gamepad's stick and triggers reach the car as they are, part way included.
TEST(VehicleHandling, KeysRampWhileTheGamepadIsAnalog) {
    tctest::TestEngine e;
    SceneObject* vehicle = nullptr;
    e.engine.scenes().replace(contentVehicle("car")(&vehicle));
    ASSERT_NE(vehicle, nullptr);
    auto& car = *vehicle->getComponent<CarController>();
    ASSERT_TRUE(car.keyboard);
    e.engine.runSeconds(1, 0.02);

    Input::pressKey("right");
    e.engine.runFrames(3, 0.02);  // a tap of three steps
    EXPECT_GT(car.steer(), 0);
    EXPECT_LT(car.steer(), 0.3f);
    e.engine.runFrames(30, 0.02);
    EXPECT_EQ(car.steer(), 1);
    Input::releaseKey("right");
    e.engine.runFrames(30, 0.02);
    EXPECT_EQ(car.steer(), 0);

    struct Case {
        GamepadAxis axis;
        float value, steer, throttle;
    };
    const Case cases[] = {
        {GamepadAxis::LeftX, 0.3f, 0.3f, 0},
        {GamepadAxis::LeftX, -0.7f, -0.7f, 0},
        {GamepadAxis::RightTrigger, 0.4f, 0, 0.4f},
        {GamepadAxis::LeftTrigger, 0.5f, 0, -0.5f},
        {GamepadAxis::LeftY, 0.6f, 0, 0.6f},
    };
    for (const Case& c : cases) {
        Input::setAxis(c.axis, c.value);
        e.engine.runFrames(1, 0.02);
        EXPECT_FLOAT_EQ(car.steer(), c.steer);
        EXPECT_FLOAT_EQ(car.throttle(), c.throttle);
        Input::setAxis(c.axis, 0);
    }
    // A stick past half way also holds the key it stands for: the analog value wins.
    Input::setAxis(GamepadAxis::LeftX, 0.6f);
    Input::pressKey("right");
    e.engine.runFrames(20, 0.02);
    EXPECT_FLOAT_EQ(car.steer(), 0.6f);
    Input::releaseKey("right");
    Input::setAxis(GamepadAxis::LeftX, 0);
    // Steering lock shrinks with speed.
    EXPECT_GT(car.steerLock(0), 2 * car.steerLock(100));
    Input::reset();
}

// The engine's note follows the engine's speed, dropping at each upshift; the tyres
// squeal in a slide and are quiet while they grip. Each road vehicle of the content.
class VehicleSound : public ::testing::TestWithParam<const char*> {};

TEST_P(VehicleSound, EngineNoteFollowsTheRevsAndTyresSquealInASlide) {
    tctest::TestEngine e;
    SceneObject* vehicle = nullptr;
    e.engine.scenes().replace(contentVehicle(GetParam())(&vehicle));
    ASSERT_NE(vehicle, nullptr);
    auto& car = *vehicle->getComponent<CarController>();
    auto* sound = vehicle->getComponent<CarSound>();
    ASSERT_NE(sound, nullptr);
    AudioSource* engineNote = sound->engine.get();
    AudioSource* squeal = sound->squeal.get();
    ASSERT_NE(engineNote, nullptr);
    ASSERT_NE(squeal, nullptr);
    EXPECT_EQ(engineNote->clip ? engineNote->clip->name : std::string(), "engine_hum");
    car.keyboard = false;
    e.engine.runSeconds(1, 0.02);
    const float idle = engineNote->pitch;
    car.setInput(1, 0, false);
    int gear = car.gear(), upshifts = 0;
    float before = engineNote->pitch, highest = idle;
    for (int i = 0; i < 600; ++i) {
        e.engine.frame(0.02);
        highest = std::max(highest, engineNote->pitch);
        if (car.gear() > gear) {
            ++upshifts;
            e.engine.runFrames(15, 0.02);  // the revs fall to the next gear's
            EXPECT_LT(engineNote->pitch, before) << "gear " << car.gear();
        }
        gear = car.gear();
        before = engineNote->pitch;
        EXPECT_EQ(squeal->isPlaying(), squeal->volume > 0.01f);
    }
    EXPECT_GE(upshifts, 2);  // into third in the 12 s
    EXPECT_GT(highest, idle * 1.8f);
    EXPECT_LT(squeal->volume, 0.05f);  // straight ahead the tyres grip
    // A handbrake turn at speed: the squeal rises while the tyres slide ...
    car.setInput(0, 1, true);
    float loudest = 0;
    for (int i = 0; i < 60; ++i) {
        e.engine.frame(0.02);
        loudest = std::max(loudest, squeal->volume);
        EXPECT_EQ(squeal->isPlaying(), squeal->volume > 0.01f);
    }
    EXPECT_GT(loudest, 0.3f);
    // Let go, the vehicle comes to rest, and stands quiet.
    car.setInput(0, 0, false);
    e.engine.runSeconds(8, 0.02);
    EXPECT_LT(squeal->volume, 0.01f) << "at rest, " << car.speedKmh() << " km/h";
    // Slid sideways at 40 km/h (its nose across its path, as in a spin): the tyres
    // squeal, though the vehicle hardly moves along its heading.
    auto* body = vehicle->getComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    Vec3 across = vehicle->transform().rotation() * Vec3(1, 0, 0);
    across.y = 0;
    // The whole vehicle: the carrier's trailer too.
    auto slide = [&](auto& self, SceneObject& o) -> void {
        if (auto* b = o.getComponent<Rigidbody>()) {
            b->setVelocity(glm::normalize(across) * (40 / 3.6f));
            b->setAngularVelocity({0, 0, 0});
        }
        for (SceneObject* ch : o.children()) self(self, *ch);
    };
    slide(slide, *vehicle);
    loudest = 0;
    for (int i = 0; i < 15; ++i) {
        e.engine.frame(0.02);
        loudest = std::max(loudest, squeal->volume);
    }
    EXPECT_LT(std::abs(car.speedKmh()), 10);
    EXPECT_GT(loudest, 0.3f) << "a sideways slide is quiet";
}

INSTANTIATE_TEST_SUITE_P(RoadVehicles, VehicleSound, ::testing::Values("car", "jeep", "truck", "carrier"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

namespace {

// A vehicle driven at a wall across its path: the wall's face is hit at `angle`
// degrees (90 is head-on).
struct WallHit {
    const char* kind;
    float kmh, angle;
};

struct WallResult {
    float before = 0;        // ground speed just before the hit, m/s
    float slowestStep = 1e9; // the lowest ground speed over the hit
    float bounce = 0;        // the most speed away from the wall after the hit
    float alongAfter = 0;    // speed along the wall half a second after the hit
    float clearance = 1e9;   // the least distance of the vehicle's box from the wall's face, m
    bool touched = false;
};

WallResult driveIntoWall(const WallHit& h) {
    const float wallDistance = 20;
    // The wall's face normal, pointing back at the vehicle that drives along +z.
    const float yaw = 90 - h.angle;  // degrees the wall turns from lying across the path
    const std::string wall = R"({"name": "Wall", "position": [0, 2, )" + std::to_string(-2500 + wallDistance) +
                             R"(], "rotation": [0, )" + std::to_string(yaw) +
                             R"(, 0], "components": {"BoxCollider": {"size": [120, 4, 1]}}}, )" + kContentRefs;
    WallResult r;
    tctest::TestEngine e;
    MeshFactory::installMaker(kContent);
    SceneLoader loader(kContent);
    std::vector<SceneIssue> issues;
    auto scene = loader.loadText(Handling::groundSceneText("templates/vehicles/" + std::string(h.kind) + ".json", wall),
                                 h.kind, "Wall", -1, issues);
    for (auto& i : issues) ADD_FAILURE() << i.text();
    if (!scene) return r;
    SceneObject* vehicle = scene->findByPath("/Vehicle");
    SceneObject* wallObject = scene->findByPath("/Wall");
    if (!vehicle || !wallObject) return r;
    e.engine.scenes().replace(std::move(scene));
    auto* car = vehicle->getComponent<CarController>();
    auto* body = vehicle->getComponent<Rigidbody>();
    if (!car || !body) return r;
    car->keyboard = false;
    for (int i = 0; i < 75; ++i) {
        car->setInput(0, 0, false);
        e.engine.frame(0.02);
    }
    const Vec3 normal = -(wallObject->transform().rotation() * Vec3(0, 0, 1));  // toward the vehicle
    const Vec3 along = glm::normalize(Vec3(normal.z, 0, -normal.x));
    const Vec3 face = wallObject->transform().position() + normal * 0.5f;
    body->setVelocity(vehicle->transform().forward() * (h.kmh / 3.6f));
    auto ground = [&] {
        Vec3 v = body->velocity();
        v.y = 0;
        return v;
    };
    double hitAt = -1;
    for (double t = 0; t < 4; t += 0.02) {
        const Vec3 before = ground();
        car->setInput(1, 0, false);
        e.engine.frame(0.02);
        const Vec3 v = ground();
        if (!r.touched && glm::dot(v, normal) > glm::dot(before, normal) + 0.5f) {
            r.touched = true;
            r.before = glm::length(before);
            hitAt = t;
        }
        if (r.touched) {
            r.slowestStep = std::min(r.slowestStep, glm::length(v));
            r.bounce = std::max(r.bounce, glm::dot(v, normal));
            if (t - hitAt <= 0.5) r.alongAfter = std::abs(glm::dot(v, along));
            // Nearest point of the vehicle's bounds to the wall's face.
            const Vec3 p = vehicle->transform().position();
            r.clearance = std::min(r.clearance, glm::dot(p - face, normal));
        }
        if (r.touched && t - hitAt > 0.6) break;
    }
    return r;
}

}  // namespace

TEST(VehicleCollision, WallsTurnAwayAGlancingHitAndBounceAHeadOnOne) {
    const WallHit hits[] = {
        {"jeep", 90, 90}, {"jeep", 90, 30}, {"truck", 70, 90}, {"truck", 70, 30}, {"car", 90, 30},
    };
    for (const WallHit& h : hits) {
        SCOPED_TRACE(std::string(h.kind) + " at " + std::to_string(int(h.angle)) + " degrees");
        WallResult r = driveIntoWall(h);
        ASSERT_TRUE(r.touched);
        EXPECT_GT(r.before, h.kmh / 3.6f * 0.8f);
        // Never held inside the wall: its centre stays on the near side of the face.
        EXPECT_GT(r.clearance, 0.5f);
        if (h.angle >= 80) {
            // Head-on: a small bounce back, not a dead stop.
            EXPECT_GT(r.bounce, 0.5f);
            EXPECT_LT(r.bounce, 0.35f * r.before);
        } else {
            // Glancing: most of the speed along the wall is kept, some is lost.
            const float alongBefore = r.before * std::cos(glm::radians(h.angle));
            EXPECT_GT(r.alongAfter, 0.45f * alongBefore);
            EXPECT_LT(r.alongAfter, 0.97f * alongBefore);
            EXPECT_GT(r.slowestStep, 0.3f * r.before);
        }
    }
}

// A game controller plugged in through SDL (its virtual joystick) drives the content's
// car analog all the way: SDL's events, the game's input, the car's pedal and wheel,
// the car's motion. Half a trigger is half the pedal, a third of the stick a third of
// the lock; unplugged, the pad holds nothing.
TEST(VehicleGamepad, APadsTriggerAndStickDriveTheCarPartWay) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    ASSERT_TRUE(SdlInput::init());
    struct Run {
        float throttle = 0, steer = 0, kmh = 0, yawRate = 0;
    };
    auto drive = [&](float pull, float stick) {
        Run r;
        tctest::TestEngine e;
        SceneObject* vehicle = nullptr;
        e.engine.scenes().replace(contentVehicle("car")(&vehicle));
        if (!vehicle) {
            ADD_FAILURE() << "no car";
            return r;
        }
        auto& car = *vehicle->getComponent<CarController>();
        auto& body = *vehicle->getComponent<Rigidbody>();
        tctest::VirtualPad pad;
        EXPECT_GE(pad.device, 0) << SDL_GetError();
        tctest::pumpSdlEvents();
        EXPECT_EQ(SdlInput::controllerCount(), 1);
        e.engine.runSeconds(1, 0.02);
        pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, pull);
        pad.axis(SDL_CONTROLLER_AXIS_LEFTX, Sint16(stick * 32767));
        for (int i = 0; i < 150; ++i) {
            tctest::pumpSdlEvents();
            e.engine.runFrames(1, 0.02);
        }
        r = {car.throttle(), car.steer(), car.speedKmh(), body.angularVelocity().y};
        pad.unplug();
        tctest::pumpSdlEvents();
        e.engine.runFrames(25, 0.02);  // the wheel comes back to the middle as a key's would
        EXPECT_EQ(SdlInput::controllerCount(), 0);
        EXPECT_EQ(car.throttle(), 0) << "an unplugged pad holds the pedal";
        EXPECT_EQ(car.steer(), 0) << "an unplugged pad holds the wheel";
        return r;
    };
    const Run full = drive(1, 0), half = drive(0.5f, 0), gentle = drive(0.5f, 0.5f), lock = drive(0.5f, 1);
    EXPECT_FLOAT_EQ(full.throttle, 1);
    EXPECT_GT(half.throttle, 0.4f);
    EXPECT_LT(half.throttle, 0.6f);
    EXPECT_GT(half.kmh, 0.3f * full.kmh);
    EXPECT_LT(half.kmh, 0.85f * full.kmh) << "half a trigger drives like a full one";
    EXPECT_EQ(half.steer, 0);
    // Half the stick past its dead zone: a third of the lock.
    EXPECT_GT(gentle.steer, 0.2f);
    EXPECT_LT(gentle.steer, 0.45f);
    EXPECT_FLOAT_EQ(lock.steer, 1);
    // The stick turns the car to the right (a positive turn about the vertical), part
    // of the way for part of the stick.
    EXPECT_GT(gentle.yawRate, 0.05f);
    EXPECT_LT(gentle.yawRate, 0.7f * lock.yawRate);
    SdlInput::shutdown();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    Input::reset();
}

namespace {

// The carrier of the content on flat ground with a wall across its path `behind`
// metres behind the tractor's origin (none when 0).
struct CarrierRig {
    tctest::TestEngine e;
    SceneObject* carrier = nullptr;
    SceneObject* trailer = nullptr;
    Joint* joint = nullptr;
    CarController* car = nullptr;
    explicit CarrierRig(float behind = 0) {
        const std::string wall = behind > 0 ? R"({"name": "Wall", "position": [0, 2, )" + std::to_string(-2500 - behind) +
                                                  R"(], "components": {"BoxCollider": {"size": [60, 4, 1]}}}, )"
                                            : std::string();
        MeshFactory::installMaker(kContent);
        SceneLoader loader(kContent);
        std::vector<SceneIssue> issues;
        auto scene = loader.loadText(Handling::groundSceneText("templates/vehicles/carrier.json", wall + kContentRefs),
                                     "carrier", "Wall", -1, issues);
        for (auto& i : issues) ADD_FAILURE() << i.text();
        if (!scene) return;
        carrier = scene->findByPath("/Vehicle");
        e.engine.scenes().replace(std::move(scene));
        if (!carrier) return;
        trailer = carrier->child(4);
        joint = trailer ? trailer->getComponent<Joint>() : nullptr;
        car = carrier->getComponent<CarController>();
        if (car) car->keyboard = false;
    }
    bool ready() const { return carrier && trailer && joint && car; }
    float hitchGap() const {
        return glm::length(trailer->transform().transformPoint(joint->anchor) - carrier->transform().transformPoint(joint->anchor));
    }
    float hitchAngle() const {
        auto heading = [](const SceneObject& o) {
            Vec3 f = o.transform().forward();
            return glm::degrees(std::atan2(f.x, f.z));
        };
        return std::abs(std::fmod(heading(*carrier) - heading(*trailer) + 540, 360.0f) - 180);
    }
};

}  // namespace

// Backing the carrier into a wall: the trailer meets it first, stops against it
// without sinking in or shaking, and stays on its hitch while the tractor pushes.
TEST(VehicleCollision, TheCarriersTrailerBacksIntoAWallAndRestsAgainstIt) {
    CarrierRig r(30);
    ASSERT_TRUE(r.ready());
    r.e.engine.runSeconds(1.5, 0.02);
    float fastest = 0, widestGap = 0, stoppedAt = 0;
    std::vector<float> lastSecond;
    for (int i = 0; i < 500; ++i) {
        r.car->setInput(-1, 0, false);
        r.e.engine.frame(0.02);
        widestGap = std::max(widestGap, r.hitchGap());
        fastest = std::max(fastest, -r.car->speedKmh());
        if (i == 300) stoppedAt = r.carrier->transform().position().z;
        if (i >= 450) lastSecond.push_back(r.trailer->transform().position().z);
    }
    // It backed up to about 20 km/h and the wall stopped it, full reverse still held.
    EXPECT_GT(fastest, 12);
    EXPECT_LT(std::abs(r.car->speedKmh()), 1);
    // Pushing on does not work it into the wall, nor shake it there.
    EXPECT_LT(std::abs(r.carrier->transform().position().z - stoppedAt), 0.05f);
    const auto [lo, hi] = std::minmax_element(lastSecond.begin(), lastSecond.end());
    EXPECT_LT(*hi - *lo, 0.02f) << "the trailer shakes against the wall";
    EXPECT_LT(widestGap, 0.2f);
    EXPECT_LT(r.hitchAngle(), 5.0f);
}

// Reversing on full lock folds the trailer round the hitch, but no further than the
// hitch allows: the trailer never swings into the tractor's cab.
TEST(VehicleCollision, AJackKnifeStopsAtTheHitchsLimit) {
    CarrierRig r;
    ASSERT_TRUE(r.ready());
    ASSERT_GT(r.joint->maxSwing, 0);
    r.e.engine.runSeconds(1.5, 0.02);
    float most = 0, widestGap = 0;
    for (int i = 0; i < 900; ++i) {
        // Backwards at a walking pace or so, the wheel hard over.
        const float kmh = -r.car->speedKmh();
        r.car->setInput(kmh < 8 ? -1.0f : 0.0f, 1, false);
        r.e.engine.frame(0.02);
        most = std::max(most, r.hitchAngle());
        widestGap = std::max(widestGap, r.hitchGap());
    }
    EXPECT_GT(most, 30) << "the trailer does not fold at all";
    EXPECT_LT(most, r.joint->maxSwing + 4);
    EXPECT_LT(widestGap, 0.25f);
}
