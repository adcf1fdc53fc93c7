// What the player sees of the vehicle on the real gameplay scene: every mission's
// opening views show it, with nothing solid in front, and scenery without a collider
// that stands between the chase camera and the vehicle is thinned out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderQueue.h"
#include "engine/runtime/Engine.h"
#include "game/gameplay/GameConstants.h"
#include "game/gameplay/Gameplay_Script_Handler.h"
#include "game/scenarios/LevelsArchitecture.h"
#include "packages/vehicle/CarController.h"
#include "tests/support/ShippedGame.h"

using namespace tc;
using game::GameConstants;
using game::Gameplay_Script_Handler;
using game::LevelsArchitecture;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// The view that fills the screen last: what the player sees.
const CameraView* screenView(const RenderFrame& f, int width = kWidth, int height = kHeight) {
    const CameraView* shown = nullptr;
    for (const CameraView& v : f.views)
        if (!v.clearDepthOnly && v.viewport[0] == 0 && v.viewport[1] == 0 && v.viewport[2] == width &&
            v.viewport[3] == height)
            shown = &v;
    return shown;
}

// The box round the object's meshes (inactive parts left out).
bool meshBounds(const SceneObject& o, Vec3& lo, Vec3& hi) {
    bool any = false;
    auto walk = [&](auto& self, const SceneObject& s) -> void {
        if (!s.activeInScene()) return;
        if (auto* mr = s.getComponent<MeshRenderer>(); mr && mr->mesh) {
            Vec3 c, e;
            worldBounds(*mr->mesh, s.transform().worldMatrix(), c, e);
            lo = any ? glm::min(lo, c - e) : c - e;
            hi = any ? glm::max(hi, c + e) : c + e;
            any = true;
        }
        for (const SceneObject* ch : s.children()) self(self, *ch);
    };
    walk(walk, o);
    return any;
}

// The vehicle shows: its middle lies well inside the screen's view, in front of the
// camera, and the first solid thing on the line from the eye to it is the vehicle itself.
void expectShown(Scene& scene, const SceneObject& vehicle, const std::string& when) {
    RenderFrame f;
    f.build(scene, kWidth, kHeight);
    const CameraView* v = screenView(f);
    ASSERT_TRUE(v) << when << ": no camera fills the screen";
    Vec3 lo, hi;
    ASSERT_TRUE(meshBounds(vehicle, lo, hi)) << when;
    const Vec3 middle = (lo + hi) * 0.5f;
    const Vec4 clip = v->viewProjection * Vec4(middle, 1);
    ASSERT_GT(clip.w, 0) << when << ": the vehicle is behind " << v->camera->object().name();
    EXPECT_LT(std::abs(clip.x / clip.w), 0.8f) << when << ": off to the side of " << v->camera->object().name();
    EXPECT_LT(std::abs(clip.y / clip.w), 0.8f) << when << ": off the top or bottom of " << v->camera->object().name();
    const Vec3 toVehicle = middle - v->position;
    const float length = glm::length(toVehicle);
    RaycastHit hit;
    if (scene.system<PhysicsWorld>().raycast(v->position, toVehicle / length, length, &hit)) {
        const SceneObject* o = hit.collider ? &hit.collider->object() : nullptr;
        const bool own = o && (o == &vehicle || o->isDescendantOf(&vehicle));
        EXPECT_TRUE(own) << when << ": " << (o ? o->name() : "?") << " stands between "
                         << v->camera->object().name() << " and the vehicle, " << hit.distance << " m from the eye";
    }
}

std::unique_ptr<Engine> startMission(int mission) {
    return tctest::startShippedGame("Level1", [mission] { Prefs::setInt("Selected_level", mission); });
}

SceneObject* playerVehicle(LevelsArchitecture& d, int mission) {
    if (mission == 5) return d.HeliModal.get();
    const int slot = GameConstants::vehicleNo;
    return slot >= 0 && size_t(slot) < d.vehicle.size() ? d.vehicle[size_t(slot)].get() : nullptr;
}

}  // namespace

class ChaseViewOpening : public ::testing::TestWithParam<int> {};

// From the first second, through the objective dialog, to a few seconds after OK.
TEST_P(ChaseViewOpening, ShowsThePlayersVehicleWithNothingSolidInFront) {
    const int mission = GetParam();
    auto engine = startMission(mission);
    ASSERT_TRUE(engine->scene());
    Scene& scene = *engine->scene();
    auto* gp = scene.findByPath("/GamePlay")->getComponent<Gameplay_Script_Handler>();
    auto* d = scene.findByPath("/Levels/Mission" + std::to_string(mission))->getComponent<LevelsArchitecture>();
    ASSERT_TRUE(gp && d);
    auto check = [&](const std::string& when) {
        SceneObject* vehicle = playerVehicle(*d, mission);
        ASSERT_TRUE(vehicle && vehicle->activeInScene()) << when;
        expectShown(scene, *vehicle, when);
    };
    // The opening: from the hand-over of the first vehicle (after the cut scene, where
    // the mission has one).
    bool handedOver = false;
    for (int i = 0; i < 12 * 60 && !handedOver; ++i) {
        engine->runFrames(1);
        SceneObject* v = playerVehicle(*d, mission);
        handedOver = v && v->activeInScene();
    }
    ASSERT_TRUE(handedOver);
    check("at the hand-over");
    engine->runSeconds(0.5);
    check("0.5 s after the hand-over");
    bool dialog = false;
    for (int i = 0; i < 12 * 60 && !dialog; ++i) {
        engine->runFrames(1);
        dialog = gp->objective_dailoug->activeInScene();
    }
    ASSERT_TRUE(dialog);
    check("at the objective");
    gp->Ok_dailoug_pressed();
    // Every frame of the first seconds of driving: the chase camera takes over from
    // the opening shot in the jeep's missions then.
    for (int i = 1; i <= 4 * 60; ++i) {
        engine->runFrames(1);
        check("frame " + std::to_string(i) + " after OK");
        if (HasFatalFailure() || HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Missions, ChaseViewOpening, ::testing::Range(1, 12),
                         [](const ::testing::TestParamInfo<int>& i) { return "Mission" + std::to_string(i.param); });

namespace {

// The foot of each street light: the lamp poles' lowest corners, one point a pole.
std::vector<Vec3> lampFeet(const MeshRenderer& lights) {
    std::vector<Vec3> feet;
    const Mesh& m = *lights.mesh;
    const Mat4& model = lights.object().transform().worldMatrix();
    for (uint32_t i : m.submeshes.at(0)) {
        Vec3 p = Vec3(model * Vec4(m.vertices[i].position, 1));
        if (p.y > 0.05f) continue;
        bool known = false;
        for (const Vec3& f : feet) known = known || std::hypot(f.x - p.x, f.z - p.z) < 0.5f;
        if (!known) feet.push_back(p);
    }
    return feet;
}

}  // namespace

// A street light (no collider: the chase camera does not move in for it) between the
// chase camera and the truck of mission 10, parked on the pavement one pole's length
// ahead of it: the light would cover the truck on screen, and the renderer is told to
// thin it out.
TEST(ChaseViewSeeThrough, AStreetLightBetweenTheCameraAndTheTruckIsThinnedOut) {
    auto engine = startMission(10);
    Scene& scene = *engine->scene();
    auto* gp = scene.findByPath("/GamePlay")->getComponent<Gameplay_Script_Handler>();
    auto* d = scene.findByPath("/Levels/Mission10")->getComponent<LevelsArchitecture>();
    for (int i = 0; i < 12 * 60 && !gp->objective_dailoug->activeInScene(); ++i) engine->runFrames(1);
    gp->Ok_dailoug_pressed();
    engine->runSeconds(1.0);
    SceneObject* truck = playerVehicle(*d, 10);
    ASSERT_TRUE(truck && truck->activeInScene());

    SceneObject* lightsObject = tctest::findNamed(scene, "StreetLights");
    ASSERT_TRUE(lightsObject);
    const MeshRenderer* lights = lightsObject->getComponent<MeshRenderer>();
    ASSERT_TRUE(lights && lights->mesh);
    ASSERT_TRUE(lightsObject->getComponentInChildren<Collider>() == nullptr) << "the street lights have no collider";
    const std::vector<Vec3> feet = lampFeet(*lights);
    ASSERT_GT(feet.size(), 20u);

    // Two neighbouring lights on one pavement give the pavement's direction; the truck
    // stands on it 8 m past the first, facing on, so the camera sits behind the pole.
    int tried = 0, seen = 0;
    for (size_t a = 0; a < feet.size() && seen == 0 && tried < 6; ++a) {
        Vec3 along{0, 0, 0};
        for (size_t b = 0; b < feet.size(); ++b) {
            Vec3 off = feet[b] - feet[a];
            off.y = 0;
            if (std::abs(glm::length(off) - 36) < 0.5f) along = glm::normalize(off);
        }
        if (glm::length(along) < 0.5f) continue;
        const Vec3 spot = feet[a] + along * 8.0f;
        // Only where nothing solid is near: the pavement's line clear for the camera.
        RaycastHit hit;
        auto& world = scene.system<PhysicsWorld>();
        if (world.raycast(spot + Vec3(0, 3, 0), -along, 20, &hit)) continue;
        ++tried;
        truck->transform().setPosition(spot + Vec3(0, 1.2f, 0));
        truck->transform().setEulerAngles({0, glm::degrees(std::atan2(along.x, along.z)), 0});
        auto* body = truck->getComponent<Rigidbody>();
        body->setVelocity({0, 0, 0});
        body->setAngularVelocity({0, 0, 0});
        engine->runSeconds(3.0);

        RenderFrame f;
        f.build(scene, kWidth, kHeight);
        const CameraView* v = screenView(f);
        ASSERT_TRUE(v);
        ASSERT_EQ(v->camera->keepInView.get(), truck) << "the chase camera keeps the truck in view";
        ASSERT_TRUE(v->seeThrough.on);
        // The pole at the height where the line from the eye to the truck passes it.
        const Vec3 eye = v->position;
        Vec3 lo, hi;
        ASSERT_TRUE(meshBounds(*truck, lo, hi));
        const Vec3 middle = (lo + hi) * 0.5f;
        const float k = glm::dot(feet[a] - eye, glm::normalize(middle - eye)) / glm::length(middle - eye);
        if (k <= 0 || k >= 1) continue;
        const Vec3 onPole{feet[a].x, eye.y + (middle.y - eye.y) * k, feet[a].z};
        // On screen the pole crosses the truck ...
        const Vec4 a4 = v->viewProjection * Vec4(onPole, 1), m4 = v->viewProjection * Vec4(middle, 1);
        const float poleX = a4.x / a4.w, truckX = m4.x / m4.w;
        const Vec4 side4 = v->viewProjection * Vec4(middle + v->seeThrough.side * 0.8f, 1);
        if (std::abs(poleX - truckX) > std::abs(side4.x / side4.w - truckX)) continue;
        ++seen;
        // ... and is drawn thinned out; the truck itself is not.
        EXPECT_TRUE(v->seeThrough.contains(onPole));
        bool lightsThinned = false, truckThinned = false;
        for (const DrawItem& item : v->opaque) {
            if (item.renderer == lights) lightsThinned = lightsThinned || item.seeThrough;
            const SceneObject& o = item.renderer->object();
            if (&o == truck || o.isDescendantOf(truck)) truckThinned = truckThinned || item.seeThrough;
        }
        EXPECT_TRUE(lightsThinned);
        EXPECT_FALSE(truckThinned);
    }
    EXPECT_GT(seen, 0) << "no street light came between the camera and the truck (" << tried << " spots tried)";
}

// The prison's gate in missions 2 and 9 brings the camera in (its camera trigger sets the
// close follow distance and height): driving through it, the chase camera sits closer
// behind the vehicle and lower over it than on the road before it, by about the same
// share for the car of mission 2 and the car carrier of mission 9 (half the eye's
// distance behind the vehicle's back, 0.3 of its height over the top), still shows the
// vehicle, and goes back out after it.
TEST(ChaseViewGate, ThePrisonGateBringsTheCameraInAndLetsItOutAgain) {
    for (int mission : {2, 9}) {
        SCOPED_TRACE("mission " + std::to_string(mission));
        auto engine = startMission(mission);
        Scene& scene = *engine->scene();
        auto* gp = scene.findByPath("/GamePlay")->getComponent<Gameplay_Script_Handler>();
        SceneObject* group = scene.findByPath("/Levels/Mission" + std::to_string(mission));
        auto* d = group->getComponent<LevelsArchitecture>();
        for (int i = 0; i < 12 * 60 && !gp->objective_dailoug->activeInScene(); ++i) engine->runFrames(1);
        gp->Ok_dailoug_pressed();
        engine->runSeconds(1.0);
        if (mission == 9) {
            // Off the ship at the first zone: the car carrier is handed over.
            d->Parking_Done(false);
            engine->runSeconds(1.0);
            gp->Ok_dailoug_pressed();
            engine->runSeconds(1.0);
        }
        SceneObject* car = playerVehicle(*d, mission);
        ASSERT_TRUE(car && car->activeInScene());
        auto* cc = car->getComponent<CarController>();
        auto* body = car->getComponent<Rigidbody>();
        SceneObject* gate = tctest::findNamed(*group, "GateCamera");
        ASSERT_TRUE(gate && gate->activeInScene());
        SceneObject* rig = scene.findByPath("/TailMainCam");
        ASSERT_TRUE(rig);
        auto* chase = rig->getComponent<ChaseCamera>();
        ASSERT_TRUE(chase && chase->playerCar() == car);
        cc->keyboard = false;
        const float openBack = chase->followDistance();
        const ChaseCamera::Box box = chase->vehicleBox();

        // East along North Road to the gate at a steady 25 km/h, on the line through it.
        const Vec3 g = gate->transform().position();
        car->transform().setPosition({g.x - 70, car->transform().position().y + 0.3f, 303});
        car->transform().setEulerAngles({0, 90, 0});
        body->setVelocity({7, 0, 0});
        body->setAngularVelocity({0, 0, 0});
        // The eye's distance behind the vehicle's back and its height over the top.
        float before = 0, beforeHeight = 0, inside = 1e9f, insideHeight = 1e9f, after = 0;
        bool enteredGate = false;
        for (int i = 0; i < 20 * 60; ++i) {
            const float kmh = cc->speedKmh();
            cc->setInput(kmh < 25 ? 0.6f : 0.0f, 0, false);
            engine->runFrames(1);
            const Vec3 c = car->transform().position(), r = rig->transform().position();
            const float back = std::hypot(r.x - c.x, r.z - c.z) + box.back, up = r.y - c.y - box.top;
            if (c.x > g.x - 45 && c.x < g.x - 25) {
                before = std::max(before, back);
                beforeHeight = std::max(beforeHeight, up);
            }
            if (std::abs(c.x - g.x) < 5 && std::abs(c.z - g.z) < 8) {
                if (!enteredGate) expectShown(scene, *car, "in the gate");
                enteredGate = true;
                inside = std::min(inside, back);
                insideHeight = std::min(insideHeight, up);
            }
            if (enteredGate && c.x > g.x + 12 - box.back) {
                // Out of the trigger: the camera eases back to the open road's distance.
                engine->runSeconds(3.0);
                const Vec3 c2 = car->transform().position(), r2 = rig->transform().position();
                after = std::hypot(r2.x - c2.x, r2.z - c2.z) + box.back;
                break;
            }
        }
        ASSERT_TRUE(enteredGate) << "the vehicle never reached the gate";
        EXPECT_GT(before, openBack + box.back - 0.3f) << "the open road's follow distance";
        EXPECT_LT(inside, 0.65f * before) << "the gate does not bring the camera in";
        EXPECT_GT(inside, 0.35f * before) << "the gate brings the camera in too far";
        EXPECT_LT(insideHeight, 0.5f * beforeHeight) << "the gate does not bring the camera down";
        EXPECT_GT(after, 0.8f * before) << "the camera stays in after the gate";
    }
}

namespace {

// The box round the vehicle's solid meshes (those that cast a shadow: the jet ski's wake
// and spray are left out) in the vehicle's own axes, as corners in the world.
bool vehicleCorners(const SceneObject& vehicle, Vec3 (&corners)[8]) {
    const Transform& t = vehicle.transform();
    const Mat4 toWorld = glm::translate(Mat4(1), t.position()) * glm::mat4_cast(t.rotation());
    const Mat4 toLocal = glm::inverse(toWorld);
    Vec3 lo{1e30f}, hi{-1e30f};
    auto walk = [&](auto& self, const SceneObject& o) -> void {
        if (!o.activeInScene()) return;
        if (auto* mr = o.getComponent<MeshRenderer>(); mr && mr->mesh && mr->castShadows) {
            Vec3 c, e;
            worldBounds(*mr->mesh, toLocal * o.transform().worldMatrix(), c, e);
            lo = glm::min(lo, c - e);
            hi = glm::max(hi, c + e);
        }
        for (const SceneObject* ch : o.children()) self(self, *ch);
    };
    walk(walk, vehicle);
    if (lo.x > hi.x) return false;
    for (int i = 0; i < 8; ++i)
        corners[i] = Vec3(toWorld * Vec4(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 1));
    return true;
}

// How the vehicle sits on the screen of the view that fills it: the share of the
// screen's width its box spans, its box's lowest and highest point and the height on
// screen of a point on the ground far ahead of it (normalised: -1 bottom, 1 top).
struct Framing {
    float share = 0, bottom = 0, top = 0, aheadX = 0, aheadY = 0;
    float backHeight = 0;  // the share of the screen's height the box's back spans
    bool inFront = true;
};

Framing framingOf(Scene& scene, const SceneObject& vehicle, int width, int height) {
    Framing fr;
    RenderFrame f;
    f.build(scene, width, height);
    const CameraView* v = screenView(f, width, height);
    Vec3 corners[8];
    if (!v || !vehicleCorners(vehicle, corners)) {
        ADD_FAILURE() << "no view or no vehicle box";
        return fr;
    }
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const Vec3& c : corners) {
        const Vec4 p = v->viewProjection * Vec4(c, 1);
        fr.inFront = fr.inFront && p.w > 0.1f;
        x0 = std::min(x0, p.x / p.w);
        x1 = std::max(x1, p.x / p.w);
        y0 = std::min(y0, p.y / p.w);
        y1 = std::max(y1, p.y / p.w);
    }
    fr.share = (x1 - x0) / 2;
    fr.bottom = y0;
    fr.top = y1;
    // The back: the four corners at the lowest z of the vehicle's axes.
    float b0 = 1e9f, b1 = -1e9f;
    for (int i = 0; i < 4; ++i) {
        const Vec4 p = v->viewProjection * Vec4(corners[i], 1);
        b0 = std::min(b0, p.y / p.w);
        b1 = std::max(b1, p.y / p.w);
    }
    fr.backHeight = (b1 - b0) / 2;
    // On the ground 40 m ahead of the vehicle's front along its heading.
    Vec3 ahead = vehicle.transform().forward();
    ahead.y = 0;
    ahead = glm::normalize(ahead);
    float front = -1e9f;
    for (const Vec3& c : corners) front = std::max(front, glm::dot(c - vehicle.transform().position(), ahead));
    Vec3 far = vehicle.transform().position() + ahead * (front + 40);
    far.y = std::min({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    const Vec4 a = v->viewProjection * Vec4(far, 1);
    fr.aheadX = a.x / a.w;
    fr.aheadY = a.y / a.w;
    return fr;
}

struct FramingCase {
    int mission;
    bool midMission;  // the vehicle the mission hands over after its first parking
    const char* vehicle;
};

// Every kind of vehicle the missions give the player: the first hand-over of each
// mission, and the car carrier taken over in the middle of missions 4, 6 and 9.
const FramingCase kFraming[] = {
    {1, false, "car carrier"}, {2, false, "car"},      {3, false, "prison truck"}, {4, false, "jet ski"},
    {4, true, "car carrier"},  {6, false, "car"},      {6, true, "car carrier"},   {7, false, "car carrier"},
    {8, false, "car"},         {9, false, "ship"},     {9, true, "car carrier"},   {10, false, "truck"},
    {11, false, "army jeep"},
};

}  // namespace

// The player's vehicle is the subject of the picture: held sideways, its back spans a
// fifth to a quarter of the screen's width, it sits below the middle with the road far
// ahead of it above it on screen; held upright it spans a good part of the width but
// leaves room round it. The ship is seen from its own camera, the others from the chase
// camera, each at rest where the mission hands it over.
TEST(ChaseViewFraming, EachVehicleTakesAFifthToAQuarterOfTheScreen) {
    for (const FramingCase& c : kFraming) {
        const std::string what = "mission " + std::to_string(c.mission) + ", " + c.vehicle;
        SCOPED_TRACE(what);
        auto engine = startMission(c.mission);
        Scene& scene = *engine->scene();
        auto* gp = scene.findByPath("/GamePlay")->getComponent<Gameplay_Script_Handler>();
        auto* d = scene.findByPath("/Levels/Mission" + std::to_string(c.mission))->getComponent<LevelsArchitecture>();
        ASSERT_TRUE(gp && d);
        for (int i = 0; i < 12 * 60 && !gp->objective_dailoug->activeInScene(); ++i) engine->runFrames(1);
        gp->Ok_dailoug_pressed();
        engine->runSeconds(4.0);  // past the opening shots
        if (c.midMission) {
            // The first zone parked: the loading routine hands over the carrier.
            d->Parking_Done(false);
            engine->runSeconds(1.0);
            gp->Ok_dailoug_pressed();
            engine->runSeconds(2.0);
        }
        SceneObject* vehicle = playerVehicle(*d, c.mission);
        ASSERT_TRUE(vehicle && vehicle->activeInScene());
        if (std::string(c.vehicle) != "ship") {
            ASSERT_EQ(scene.findByPath("/TailMainCam")->getComponent<ChaseCamera>()->playerCar(), vehicle);
        }

        const Framing wide = framingOf(scene, *vehicle, 1280, 720);
        const Framing phone = framingOf(scene, *vehicle, 2400, 1080);
        const Framing upright = framingOf(scene, *vehicle, 1080, 2400);
        const std::string seen = "1280x720: width " + std::to_string(wide.share) + ", back's height " +
                                 std::to_string(wide.backHeight) + ", from " + std::to_string(wide.bottom) +
                                 " to " + std::to_string(wide.top) + ", road ahead at " +
                                 std::to_string(wide.aheadY) + "; 2400x1080: width " + std::to_string(phone.share) +
                                 "; 1080x2400: width " + std::to_string(upright.share) + ", from " +
                                 std::to_string(upright.bottom) + " to " + std::to_string(upright.top);
        SCOPED_TRACE(seen);
        EXPECT_TRUE(wide.inFront);
        // A fifth to a quarter of the width; a vehicle taller than it is wide (a truck,
        // the jet ski with its rider) less, where its back spans a third of the height or more.
        EXPECT_LE(wide.share, 0.27f);
        EXPECT_TRUE(wide.share >= 0.19f || (wide.share >= 0.12f && wide.backHeight >= 0.33f)) << "too small";
        EXPECT_LE(wide.backHeight, 0.5f);
        EXPECT_GT(wide.bottom, -0.95f) << "the vehicle's foot is cut off at the bottom";
        EXPECT_LT((wide.bottom + wide.top) / 2, 0.0f) << "the vehicle is not below the middle";
        EXPECT_LT(std::abs(wide.aheadX), 0.5f) << "the road ahead is off to the side";
        EXPECT_GT(wide.aheadY, (wide.bottom + wide.top) / 2) << "the road ahead is not above the vehicle";
        EXPECT_LT(wide.aheadY, 0.9f) << "the road ahead is off the top";
        // A wider phone shows more round it at the same height.
        EXPECT_NEAR(phone.share, wide.share * (16.0f / 9) / (20.0f / 9), 0.01f);
        // Upright: the field of view is kept across the width, so the vehicle spans a
        // good part of it and no more, wholly on the screen.
        EXPECT_GE(upright.share, 0.2f);
        EXPECT_LE(upright.share, 0.55f) << "held upright the vehicle fills the screen";
        EXPECT_GT(upright.bottom, -1.0f);
        EXPECT_LT(upright.top, 1.0f);
    }
}
