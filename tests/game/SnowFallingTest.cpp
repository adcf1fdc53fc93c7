/*
 * Runs SnowFalling in a fresh scene for one saved level after another and checks both outcomes. On
 * levels 2, 8 and 15 the daylight object goes off, the rain camera comes on, and the ambient light
 * and skybox change; otherwise everything stays as it was set up.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "engine/prefs/Prefs.h"
#include "engine/render/RenderSettings.h"
#include "game/world/SnowFalling.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

TEST(SnowFalling, DimsAndRainsOnLevelsTwoEightAndFifteenOnly) {
    struct Case {
        std::optional<int> level;  // empty: never saved
        bool acts;
    };
    // The levels next to 2, 8 and 15 are here too, so a range test in place of exact matches would
    // fail.
    for (Case c : {Case{std::nullopt, false}, Case{1, false}, Case{2, true}, Case{3, false}, Case{7, false},
                   Case{8, true}, Case{9, false}, Case{14, false}, Case{15, true}, Case{16, false}}) {
        SCOPED_TRACE(c.level ? *c.level : -1);
        tctest::TestEngine t;
        // Render settings are shared by all cases: without the reset, level 2's rain sky would
        // still be set when level 3 expects none.
        RenderSettings::reset();
        if (c.level) Prefs::setInt("Selected_level", *c.level);
        auto& daylight = t.scene->createObject("DirectionalLightDay");
        auto& rainCamera = t.scene->createObject("RainCamera");
        rainCamera.setActive(false);
        auto rainSky = std::make_shared<Material>();
        rainSky->name = "rain_sky";
        auto& snow = t.scene->createObject("Snow").addComponent<game::SnowFalling>();
        snow.DirectionalLightDay = &daylight;
        snow.rainCamera = &rainCamera;
        snow.rainSkybox = rainSky;
        const Color before = RenderSettings::current().ambientLight;
        t.start();
        t.frames(1);

        auto& rs = RenderSettings::current();
        EXPECT_EQ(daylight.activeSelf(), !c.acts);
        EXPECT_EQ(rainCamera.activeSelf(), c.acts);
        if (c.acts) {
            EXPECT_EQ(rs.ambientLight, (Color{0.5f, 0.5f, 0.5f, 1}));
            EXPECT_EQ(rs.ambientMode, RenderSettings::AmbientMode::Flat);
            EXPECT_EQ(rs.skybox, rainSky);
        } else {
            EXPECT_EQ(rs.ambientLight, before);
            EXPECT_FALSE(rs.skybox);
        }
    }
}

}  // namespace
