// Skid marks on the real gameplay scene: the scene keeps a manager, a hard turn of
// mission 10's truck lays marks that face the sky, and the jet ski's mission turns
// them off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/Rigidbody.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/MeshRenderer.h"
#include "engine/runtime/Engine.h"
#include "game/gameplay/GameConstants.h"
#include "game/gameplay/Gameplay_Script_Handler.h"
#include "game/scenarios/LevelsArchitecture.h"
#include "packages/vehicle/CarController.h"
#include "tests/support/ShippedGame.h"

using namespace tc;

namespace {

struct Released {
    std::unique_ptr<Engine> engine;
    game::LevelsArchitecture* director = nullptr;
};

// The mission started and the objective's OK tapped.
Released release(int mission) {
    Released r;
    r.engine = tctest::startShippedGame("Level1", [mission] { Prefs::setInt("Selected_level", mission); });
    Scene& scene = *r.engine->scene();
    auto* gp = scene.findByPath("/GamePlay")->getComponent<game::Gameplay_Script_Handler>();
    r.director = scene.findByPath("/Levels/Mission" + std::to_string(mission))->getComponent<game::LevelsArchitecture>();
    for (int i = 0; i < 12 * 60 && !gp->objective_dailoug->activeInScene(); ++i) r.engine->runFrames(1);
    EXPECT_TRUE(gp->objective_dailoug->activeInScene());
    gp->Ok_dailoug_pressed();
    r.engine->runSeconds(0.5);
    return r;
}

}  // namespace

TEST(Level1SkidMarks, AHardTurnLaysMarksOnTheRoadThatFaceTheSky) {
    Released r = release(10);
    SkidMarkManager* skids = SkidMarkManager::find(*r.engine->scene());
    ASSERT_TRUE(skids) << "the gameplay scene has no running skid-mark manager";
    SceneObject* truck = r.director->vehicle[size_t(game::GameConstants::vehicleNo)].get();
    ASSERT_TRUE(truck);
    auto& cc = *truck->getComponent<CarController>();
    cc.setInput(1, 0, false);
    r.engine->runSeconds(4.0);
    ASSERT_GT(cc.speedKmh(), 35);
    EXPECT_EQ(skids->markCount(), 0u) << "marks while driving straight";
    cc.setInput(0, 1, true);
    r.engine->runSeconds(1.5);
    cc.setInput(0, 0, false);
    r.engine->runFrames(2);
    ASSERT_GT(skids->markCount(), 10u);
    const Mesh* mesh = skids->mesh();
    ASSERT_TRUE(mesh);
    const auto* renderer = skids->object().getComponent<MeshRenderer>();
    ASSERT_TRUE(renderer && renderer->mesh.get() == mesh && renderer->enabled());
    ASSERT_FALSE(mesh->submeshes[0].empty());
    // Each triangle's front (the side drawn) faces up, whichever way the tyre slid.
    const auto& idx = mesh->submeshes[0];
    const Mat4& model = skids->object().transform().worldMatrix();
    int down = 0;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        Vec3 a = Vec3(model * Vec4(mesh->vertices[idx[i]].position, 1));
        Vec3 b = Vec3(model * Vec4(mesh->vertices[idx[i + 1]].position, 1));
        Vec3 c = Vec3(model * Vec4(mesh->vertices[idx[i + 2]].position, 1));
        if (glm::cross(b - a, c - a).y <= 0) ++down;
    }
    EXPECT_EQ(down, 0) << "of " << idx.size() / 3 << " triangles";
}

namespace {

// The height of the highest triangle of the mesh drawn over (x, z), or false.
bool drawnHeight(const MeshRenderer& r, float x, float z, float& y) {
    const Mesh& m = *r.mesh;
    const Mat4& model = r.object().transform().worldMatrix();
    bool any = false;
    for (const auto& sub : m.submeshes)
        for (size_t i = 0; i + 2 < sub.size(); i += 3) {
            const Vec3 a = Vec3(model * Vec4(m.vertices[sub[i]].position, 1));
            const Vec3 b = Vec3(model * Vec4(m.vertices[sub[i + 1]].position, 1));
            const Vec3 c = Vec3(model * Vec4(m.vertices[sub[i + 2]].position, 1));
            const float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
            if (std::abs(d) < 1e-6f) continue;  // on edge from above
            const float u = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
            const float v = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
            if (u < 0 || v < 0 || u + v > 1) continue;
            const float h = u * a.y + v * b.y + (1 - u - v) * c.y;
            y = any ? std::max(y, h) : h;
            any = true;
        }
    return any;
}

}  // namespace

// The city's roads and walks are drawn a little above the ground the wheels touch: the
// marks of mission 2's car sliding across its street lie over them, not under them.
TEST(Level1SkidMarks, MarksOnTheCitysStreetsShowOverTheDrawnRoad) {
    Released r = release(2);
    Scene& scene = *r.engine->scene();
    SkidMarkManager* skids = SkidMarkManager::find(scene);
    ASSERT_TRUE(skids);
    SceneObject* car = r.director->vehicle[size_t(game::GameConstants::vehicleNo)].get();
    ASSERT_TRUE(car);
    auto& cc = *car->getComponent<CarController>();
    cc.setInput(1, 0, false);
    r.engine->runSeconds(3.0);
    cc.setInput(0, 1, true);
    r.engine->runSeconds(1.2);
    cc.setInput(0, 0, false);
    r.engine->runFrames(2);
    ASSERT_GT(skids->markCount(), 10u);
    SceneObject* roadsObject = tctest::findNamed(scene, "Roads");
    ASSERT_TRUE(roadsObject);
    const MeshRenderer* roads = roadsObject->getComponent<MeshRenderer>();
    ASSERT_TRUE(roads && roads->mesh);
    const Mesh& mesh = *skids->mesh();
    const Mat4& model = skids->object().transform().worldMatrix();
    int over = 0, under = 0;
    float highest = 0;
    for (const auto& v : mesh.vertices) {
        const Vec3 p = Vec3(model * Vec4(v.position, 1));
        float road = 0;
        if (!drawnHeight(*roads, p.x, p.z, road)) continue;
        (p.y > road + 0.005f ? over : under) += 1;
        highest = std::max(highest, p.y - road);
    }
    EXPECT_GT(over, 20) << "few marks on the drawn streets";
    EXPECT_EQ(under, 0) << "marks hidden under the drawn road (of " << over + under << ")";
    EXPECT_LT(highest, 0.15f) << "marks floating over the road";
}

// Pulling away at full throttle, the carrier's traction control holds its driven tyres
// at their grip: no black stripes behind it at each start of mission 1.
TEST(Level1SkidMarks, TheCarrierPullsAwayWithoutMarkingTheRoad) {
    Released r = release(1);
    SkidMarkManager* skids = SkidMarkManager::find(*r.engine->scene());
    ASSERT_TRUE(skids);
    SceneObject* carrier = r.director->vehicle[size_t(game::GameConstants::vehicleNo)].get();
    ASSERT_TRUE(carrier);
    auto& cc = *carrier->getComponent<CarController>();
    cc.keyboard = false;
    cc.setInput(0, 0, false);
    r.engine->runSeconds(1.0);
    ASSERT_LT(std::abs(cc.speedKmh()), 1);
    cc.setInput(1, 0, false);
    r.engine->runSeconds(4.0);
    EXPECT_GT(cc.speedKmh(), 12);
    EXPECT_EQ(skids->markCount(), 0u);
}

// A car sliding sideways (as in a spin: its nose across its path, hardly any speed along
// its heading) lays marks as much as one that skids straight on.
TEST(Level1SkidMarks, ACarSlidingSidewaysLaysMarks) {
    Released r = release(2);
    SkidMarkManager* skids = SkidMarkManager::find(*r.engine->scene());
    ASSERT_TRUE(skids);
    SceneObject* car = r.director->vehicle[size_t(game::GameConstants::vehicleNo)].get();
    ASSERT_TRUE(car);
    auto& cc = *car->getComponent<CarController>();
    auto* body = car->getComponent<Rigidbody>();
    ASSERT_TRUE(body);
    cc.keyboard = false;
    cc.setInput(0, 0, false);
    r.engine->runSeconds(0.5);
    ASSERT_EQ(skids->markCount(), 0u);
    Vec3 across = car->transform().rotation() * Vec3(1, 0, 0);
    across.y = 0;
    body->setVelocity(glm::normalize(across) * (40 / 3.6f));
    body->setAngularVelocity({0, 0, 0});
    r.engine->runSeconds(0.4);
    EXPECT_LT(std::abs(cc.speedKmh()), 10) << "not sliding sideways";
    EXPECT_GT(skids->markCount(), 10u) << "a sideways slide leaves no marks";
}

TEST(Level1SkidMarks, TheJetSkisMissionSwitchesThemOff) {
    Released r = release(4);
    r.engine->runSeconds(1.5);
    EXPECT_EQ(SkidMarkManager::find(*r.engine->scene()), nullptr) << "a manager still runs on the water";
}
