// The real menu scene as a player meets it: its volumes and music, the level list's
// padlocks, the garage's swap and the textured ground behind it all.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UISlider.h"
#include "engine/ui/UIText.h"
#include "game/frontend/Menus_Script_Handler.h"
#include "game/gameplay/GameConstants.h"
#include "packages/ads/AdsService.h"
#include "tests/support/ShippedGame.h"

using namespace tc;
using game::GameConstants;

namespace {

struct RealMenu {
    std::unique_ptr<Engine> engine;

    // prefs: what the store holds before the menu loads.
    explicit RealMenu(const std::function<void()>& prefs = {}) {
        engine = tctest::startShippedGame("Main_Menu", prefs);
    }
    SceneObject& obj(const std::string& path) {
        SceneObject* o = engine->scene()->findByPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    UISlider& slider(const char* name) {
        return *obj(std::string("/UI/Settings/Panel/") + name + "/Bar").getComponent<UISlider>();
    }
    AudioSource& source(const char* name) { return *obj(std::string("/Sound/") + name).getComponent<AudioSource>(); }
    // Taps the button at path as a player would.
    void tap(const std::string& path) {
        auto* b = obj(path).getComponent<UIButton>();
        ASSERT_TRUE(b && obj(path).activeInScene()) << path;
        b->tap();
    }
};

}  // namespace

TEST(MenuScene, VolumesMusicAndTheHelicopterAsAPlayerMeetsThem) {
    struct Case {
        const char* what;
        float storedMusic, storedEffects;  // < 0: not stored
        float music, effects;              // what the sliders show and the menu music plays at
    };
    const Case cases[] = {
        {"fresh install", -1, -1, 0.4f, 0.8f},
        {"volumes set before", 0.3f, 0.15f, 0.3f, 0.15f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RealMenu m([&] {
            if (c.storedMusic >= 0) Prefs::setFloat("MusicValue", c.storedMusic);
            if (c.storedEffects >= 0) Prefs::setFloat("FXValue", c.storedEffects);
        });
        m.engine->runFrames(2);
        EXPECT_FLOAT_EQ(m.slider("Music").value(), c.music);
        EXPECT_FLOAT_EQ(m.slider("Effects").value(), c.effects);
        EXPECT_TRUE(m.source("MenuMusic").isPlaying());
        EXPECT_FLOAT_EQ(m.source("MenuMusic").volume, c.music);
        EXPECT_TRUE(m.source("Heli").isPlaying()) << "the circling helicopter is heard";
        EXPECT_FLOAT_EQ(m.source("Heli").volume, c.music) << "at the menu's music volume";
        EXPECT_EQ(Prefs::getFloat("MusicValue", -1), c.storedMusic) << "showing the volumes stores nothing";
        EXPECT_EQ(Prefs::getFloat("FXValue", -1), c.storedEffects);

        // Play, then back: the menu music comes back at the same volume.
        m.tap("/UI/MainMenu/Play");
        EXPECT_FALSE(m.source("MenuMusic").isPlaying());
        EXPECT_TRUE(m.source("SelectionMusic").isPlaying());
        EXPECT_FLOAT_EQ(m.source("SelectionMusic").volume, c.music) << "the level list plays at the menu's volume";
        m.tap("/UI/LevelSelection/Back");
        EXPECT_TRUE(m.source("MenuMusic").isPlaying());
        EXPECT_FLOAT_EQ(m.source("MenuMusic").volume, c.music);

        // Moving the sliders stores the value and the music follows at once.
        m.slider("Music").setValue(0.55f);
        EXPECT_FLOAT_EQ(Prefs::getFloat("MusicValue", -1), 0.55f);
        EXPECT_FLOAT_EQ(m.source("MenuMusic").volume, 0.55f);
        m.slider("Effects").setValue(0.25f);
        EXPECT_FLOAT_EQ(Prefs::getFloat("FXValue", -1), 0.25f);
        m.tap("/UI/MainMenu/Settings");
        EXPECT_FLOAT_EQ(m.source("Click").volume, 0.25f) << "the next click uses the new effects volume";
        EXPECT_FALSE(Log::contains(".onStart: ")) << "a component of the menu failed to start";
    }
}

namespace {
// The enabled images under a level button's lock children (0 and 1), themselves included.
int lockImagesShown(SceneObject& button) {
    int shown = 0;
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
        if (auto* img = o.getComponent<UIImage>(); img && img->enabled() && o.activeInScene()) ++shown;
        for (size_t i = 0; i < o.childCount(); ++i) walk(*o.child(int(i)));
    };
    for (int c : {0, 1})
        if (SceneObject* lock = button.child(c)) walk(*lock);
    return shown;
}
}  // namespace

TEST(MenuScene, UnlockedMissionsLoseTheirWholePadlock) {
    for (int unlocked : {1, 4, 12}) {
        SCOPED_TRACE(unlocked);
        RealMenu m([&] { Prefs::setInt("unlockLevel", unlocked); });
        m.engine->runFrames(2);
        m.tap("/UI/MainMenu/Play");
        m.engine->runFrames(1);
        for (int n = 1; n <= 11; ++n) {
            SceneObject& b = m.obj("/UI/LevelSelection/Level" + std::to_string(n));
            const bool open = n <= unlocked;
            EXPECT_EQ(b.getComponent<UIButton>()->interactable, open) << n;
            if (open)
                EXPECT_EQ(lockImagesShown(b), 0) << "mission " << n << " is unlocked but shows a lock";
            else
                EXPECT_GE(lockImagesShown(b), 2) << "mission " << n << " is locked: shade and padlock";
        }
    }
}

TEST(MenuScene, TheGarageRollsItsTruckOffThePadAndTheNextOneOn) {
    RealMenu m;
    m.engine->runFrames(2);
    m.tap("/UI/MainMenu/Garage");
    m.engine->runFrames(1);
    SceneObject& lift = m.obj("/Backdrop/TruckLift");
    SceneObject& truck0 = m.obj("/Backdrop/TruckLift/Turntable/Untilt/Truck0");
    SceneObject& truck1 = m.obj("/Backdrop/TruckLift/Turntable/Untilt/Truck1");
    EXPECT_TRUE(truck0.activeSelf());
    EXPECT_NEAR(lift.transform().localPosition().x, 0, 1e-3);

    m.tap("/UI/Garage/Next");
    m.engine->runSeconds(0.1);
    EXPECT_TRUE(truck0.activeSelf());
    EXPECT_GT(lift.transform().localPosition().x, 0.5f) << "the old truck is rolling off";
    m.engine->runSeconds(0.7);
    EXPECT_TRUE(truck0.activeSelf());
    EXPECT_GT(lift.transform().localPosition().x, 20.0f) << "off the pad before the swap";
    m.engine->runSeconds(0.3);  // 1.1 s: swapped
    EXPECT_FALSE(truck0.activeSelf());
    EXPECT_TRUE(truck1.activeSelf());
    EXPECT_LT(lift.transform().localPosition().x, -0.5f) << "the next truck rolls on from the other side";
    m.engine->runSeconds(0.7);
    EXPECT_NEAR(lift.transform().localPosition().x, 0, 1e-3);
    EXPECT_EQ(m.obj("/UI/Garage/Locked/Price").getComponent<UIText>()->text, "You Need 3000 XPs to Buy This Truck.");
}

// The field, the road and the turntable's pad carry the world's textures, mapped in
// metres so the grass, the road's markings and the slabs show at their size (a plane
// stretched 600 m across showed flat colour): per triangle, how many metres one repeat
// of the texture spans, along the ground.
TEST(MenuScene, TheGroundRoadAndPadAreTexturedAtTheirSize) {
    RealMenu m;
    m.engine->runFrames(1);
    auto* r = m.obj("/Backdrop/Ground").getComponent<MeshRenderer>();
    ASSERT_TRUE(r && r->mesh);
    struct Part {
        const char* material;
        const char* texture;
        float metresPerRepeat;  // along the ground (the road: along it)
    } parts[] = {{"MenuGrass", "world_grass", 10}, {"MenuAsphalt", "world_road", 16}, {"MenuConcrete", "world_concrete", 8}};
    ASSERT_EQ(r->materials.size(), std::size(parts));
    for (size_t s = 0; s < std::size(parts); ++s) {
        SCOPED_TRACE(parts[s].material);
        ASSERT_TRUE(r->materials[s]);
        EXPECT_EQ(r->materials[s]->name, parts[s].material);
        ASSERT_TRUE(r->materials[s]->texture) << "untextured";
        EXPECT_EQ(r->materials[s]->texture->name, parts[s].texture);
        ASSERT_LT(s, r->mesh->submeshes.size());
        const auto& tri = r->mesh->submeshes[s];
        int flat = 0;
        for (size_t i = 0; i + 2 < tri.size(); i += 3) {
            const Vertex &a = r->mesh->vertices[tri[i]], &b = r->mesh->vertices[tri[i + 1]],
                         &c = r->mesh->vertices[tri[i + 2]];
            const Vec3 n = glm::cross(b.position - a.position, c.position - a.position);
            if (glm::length(n) < 1e-6f || glm::normalize(n).y < 0.99f) continue;  // the ground's faces
            // u's gradient over the ground (x, z).
            const float e1x = b.position.x - a.position.x, e1z = b.position.z - a.position.z;
            const float e2x = c.position.x - a.position.x, e2z = c.position.z - a.position.z;
            const float det = e1x * e2z - e2x * e1z, du1 = b.uv.x - a.uv.x, du2 = c.uv.x - a.uv.x;
            const float gx = (du1 * e2z - du2 * e1z) / det, gz = (e1x * du2 - e2x * du1) / det;
            EXPECT_NEAR(1.0f / std::hypot(gx, gz), parts[s].metresPerRepeat, 0.01f);
            ++flat;
        }
        EXPECT_GT(flat, 0);
    }
}
