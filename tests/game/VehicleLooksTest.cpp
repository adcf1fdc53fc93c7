// The vehicles' looks on the shipped content: the garage's three truck models and
// their paint, the brake lamps, the wakes that show only while a boat moves.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Material.h"
#include "engine/core/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/runtime/Engine.h"
#include "game/vehicles/Boat.h"
#include "game/vehicles/BrakeLamps.h"
#include "game/vehicles/VesselWake.h"
#include "packages/vehicle/CarController.h"
#include "tests/support/ShippedGame.h"

using namespace tc;

namespace {

SceneObject& at(Engine& e, const std::string& path) {
    SceneObject* o = e.scene()->findByPath(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
}

MeshRenderer& rendererAt(Engine& e, const std::string& path) {
    auto* r = at(e, path).getComponent<MeshRenderer>();
    if (!r) throw std::runtime_error("no renderer on " + path);
    return *r;
}

std::string truckMesh(int k) { return "meshes/vehicles/truck_body" + std::to_string(k) + ".obj"; }

// The truck the player drives takes the model and the paint of the garage's choice;
// a value out of range gives the first truck, as the paint does.
TEST(TruckLooks, TheGarageChoiceGivesTheDrivenTruckItsModelAndItsPaint) {
    const struct {
        int stored;  // -1: never chosen
        int truck;
    } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {7, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto e = tctest::startShippedGame("Level1", [&] {
            Prefs::setInt("Selected_level", 3);
            if (c.stored >= 0) Prefs::setInt("TruckSelected", c.stored);
        });
        // The paint and the model are put on when the truck first comes out.
        at(*e, "/Levels/Mission3/Vehicles/Slot0").setActive(true);
        e->runFrames(2);
        {
            const char* path = "/Levels/Mission3/Vehicles/Slot0/Body";
            MeshRenderer& r = rendererAt(*e, path);
            ASSERT_TRUE(r.mesh);
            EXPECT_EQ(r.mesh->name, truckMesh(c.truck)) << path;
            ASSERT_GE(r.materials.size(), 7u);
            const std::string paint = "VehPaint" + std::to_string(c.truck);
            EXPECT_EQ(r.materials[0]->name, paint + "Main");
            EXPECT_EQ(r.materials[1]->name, paint + "Front");
            EXPECT_EQ(r.materials[3]->name, paint + "Back");
            EXPECT_EQ(r.materials[4]->name, paint + "Side");
            EXPECT_EQ(r.materials[6]->name, paint + "Accent");
            // Every slot the paint colours is drawn by the model: each of the three
            // models fills the same ten slots.
            EXPECT_EQ(r.mesh->submeshes.size(), r.materials.size());
        }
    }
}

// The garage shows three different models, each in its own paint.
TEST(TruckLooks, TheGarageShowsThreeModelsInTheirOwnPaint) {
    auto e = tctest::startShippedGame("Main_Menu");
    e->runFrames(1);
    std::set<std::string> meshes;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        SceneObject* body = nullptr;
        for (SceneObject* o : e->scene()->allObjects())
            if (o->name() == "Truck" + std::to_string(k)) body = o->find("Body");
        ASSERT_NE(body, nullptr);
        auto* r = body->getComponent<MeshRenderer>();
        ASSERT_TRUE(r && r->mesh);
        EXPECT_EQ(r->mesh->name, truckMesh(k));
        meshes.insert(r->mesh->name);
        EXPECT_EQ(r->materials[0]->name, "VehPaint" + std::to_string(k) + "Main");
    }
    EXPECT_EQ(meshes.size(), 3u);
}

// Brake lamps on the vehicles the player drives: dark while the car accelerates or
// rolls, lit while the pedal brakes and while a stopped car is held; the carrier's
// trailer lights with its tractor.
TEST(BrakeLamps, LightWhileTheVehicleBrakesAndOnTheTrailerWithItsTractor) {
    const struct {
        int mission;
        const char* vehicle;
        const char* lamps;  // the brake lamps' renderer, below the vehicle
        const char* trailer;  // the trailer below the vehicle, or null
    } cases[] = {
        {3, "/Levels/Mission3/Vehicles/Slot0", "BrakeLamps", nullptr},
        {2, "/Levels/Mission2/Vehicles/Slot1", "TailLamps", nullptr},
        {11, "/Levels/Mission11/Vehicles/Slot1", "TailLamps", nullptr},
        {1, "/Levels/Mission1/Vehicles/Slot2", nullptr, "Trailer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vehicle);
        auto e = tctest::startShippedGame("Level1", [&] { Prefs::setInt("Selected_level", c.mission); });
        e->runFrames(2);
        SceneObject& v = at(*e, c.vehicle);
        v.setActive(true);
        if (auto* rb = v.getComponent<Rigidbody>()) rb->setKinematic(false);
        auto* car = v.getComponent<CarController>();
        ASSERT_NE(car, nullptr);
        SceneObject& lampOwner = c.trailer ? *v.find(c.trailer) : v;
        auto* brakes = lampOwner.getComponent<game::BrakeLamps>();
        ASSERT_NE(brakes, nullptr);
        ASSERT_TRUE(brakes->lamps);
        if (c.lamps) {
            EXPECT_EQ(&brakes->lamps->object(), v.find(c.lamps));
        }
        auto lit = [&] { return brakes->lit() && brakes->lamps->enabled(); };
        auto dark = [&] { return !brakes->lit() && !brakes->lamps->enabled(); };
        e->runFrames(90);  // settled on its springs, held still
        EXPECT_TRUE(lit()) << "held at a standstill";
        car->setInput(1, 0, false);
        e->runFrames(180);
        EXPECT_GT(car->speedKmh(), 8);
        EXPECT_TRUE(dark()) << "accelerating";
        car->setInput(0, 0, false);
        e->runFrames(10);
        EXPECT_TRUE(dark()) << "rolling without the pedal";
        car->setInput(-1, 0, false);
        e->runFrames(10);
        EXPECT_GT(car->speedKmh(), 1);
        EXPECT_TRUE(lit()) << "braking";
    }
}

// A boat's wake: none while it lies still, growing while it sails, gone again after it
// stops; a pause keeps it as it is.
TEST(VesselWake, ShowsOnlyWhileTheBoatMovesAndGrowsWithItsSpeed) {
    const struct {
        int mission;
        const char* boat;
        float speed;  // metres per second it is moved at
    } cases[] = {
        {7, "/Levels/Mission7/Vehicles/Slot5", 10},
        {4, "/Levels/Mission4/Vehicles/Slot3", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.boat);
        auto e = tctest::startShippedGame("Level1", [&] { Prefs::setInt("Selected_level", c.mission); });
        e->runFrames(2);
        SceneObject& boat = at(*e, c.boat);
        boat.setActive(true);
        auto* body = boat.getComponent<Rigidbody>();
        ASSERT_NE(body, nullptr);
        body->setKinematic(true);  // moved here by hand, along its heading
        auto* wake = boat.find("Wake")->getComponent<game::VesselWake>();
        ASSERT_NE(wake, nullptr);
        auto* r = wake->object().getComponent<MeshRenderer>();
        const Vec3 start = boat.transform().position();
        e->runFrames(60);
        EXPECT_FALSE(r->enabled()) << "lying still";
        float moved = 0;
        auto sail = [&](float speed, int frames) {
            for (int i = 0; i < frames; ++i) {
                moved += speed / 60;
                boat.transform().setPosition(start + boat.transform().forward() * moved);
                e->runFrames(1);
            }
        };
        sail(c.speed * 0.3f, 120);
        EXPECT_TRUE(r->enabled()) << "sailing slowly";
        const float slow = wake->length();
        sail(c.speed, 240);
        EXPECT_TRUE(r->enabled());
        EXPECT_GT(wake->length(), slow + 0.2f) << "longer at speed";
        EXPECT_NEAR(wake->object().transform().localScale().z, wake->length(), 1e-4f);
        Time::setTimeScale(0);
        e->runFrames(30);
        EXPECT_TRUE(r->enabled()) << "paused";
        Time::setTimeScale(1);
        e->runFrames(240);
        EXPECT_FALSE(r->enabled()) << "stopped";
    }
}

// Every boat of the gameplay scene bobs at the rate of one of the sea's waves, and
// each wave's length goes with its rate as on deep water, so the bobbing keeps time
// with a wave of a fitting size under the hull.
TEST(BoatBobbing, EachBoatKeepsTimeWithAWaveOfTheSea) {
    std::ifstream f(TC_SOURCE_DIR "/engine/render/shaders/mesh.frag");
    std::stringstream text;
    text << f.rdbuf();
    const std::string src = text.str();
    // The waves are written "dN = vec2(X, Z)" (direction times wave number) and travel as
    // "dot(dN, p) + R * t" (R radians a second).
    std::map<std::string, float> wavenumber, rate;
    auto numberAt = [&](size_t& at) {
        size_t used = 0;
        const float v = std::stof(src.substr(at), &used);
        at += used;
        return v;
    };
    for (size_t at = src.find(" = vec2("); at != std::string::npos; at = src.find(" = vec2(", at + 1)) {
        if (at < 2 || src[at - 2] != 'd' || !std::isdigit(static_cast<unsigned char>(src[at - 1]))) continue;
        const std::string name = src.substr(at - 2, 2);
        size_t n = at + 8;
        const float x = numberAt(n);
        if (src.compare(n, 2, ", ") != 0) continue;
        n += 2;
        const float z = numberAt(n);
        wavenumber[name] = std::hypot(x, z);
    }
    for (size_t at = src.find("dot(d"); at != std::string::npos; at = src.find("dot(d", at + 1)) {
        const std::string name = src.substr(at + 4, 2);
        if (!std::isdigit(static_cast<unsigned char>(name[1])) || src.compare(at + 6, 7, ", p) + ") != 0) continue;
        size_t n = at + 13;
        if (!std::isdigit(static_cast<unsigned char>(src[n]))) continue;
        const float r = numberAt(n);
        if (src.compare(n, 5, " * t)") != 0 && src.compare(n, 4, " * t") != 0) continue;
        rate[name] = r;
    }
    ASSERT_GE(rate.size(), 3u) << "the sea's waves not found in mesh.frag";
    for (auto& [name, w] : rate) {
        ASSERT_TRUE(wavenumber.count(name)) << name;
        EXPECT_NEAR(w * w, 9.8f * wavenumber[name], 0.05f * w * w) << name << ": rate and length of a deep-water wave";
    }
    auto e = tctest::startShippedGame("Level1", [] { Prefs::setInt("Selected_level", 4); });
    int boats = 0;
    for (SceneObject* o : e->scene()->allObjects()) {
        auto* boat = o->getComponent<game::Boat>();
        if (!boat) continue;
        ++boats;
        bool fits = false;
        for (auto& [name, w] : rate) fits = fits || std::abs(w - boat->waveSpeed) < 0.01f;
        EXPECT_TRUE(fits) << o->path() << " bobs at " << boat->waveSpeed << " radians a second";
    }
    EXPECT_GE(boats, 3) << "the ships and the jet ski";
}

}  // namespace
