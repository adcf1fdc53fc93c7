/*
 * Runs a WeatherSystem in small scenes and checks what its start leaves in the shared
 * RenderSettings, on the rain object and in the log. Most tests build presets in code and hand
 * them to a fixture that resets the settings, wires the objects, seeds Random and only then starts
 * the scene. The fog test does its own setup, because it needs scene values in place before the
 * start. The last two tests look at the presets themselves: those of the shipped level, and those
 * converted from JSON through the Registry.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/RenderSettings.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "game/world/WeatherSystem.h"
#include "tests/support/ShippedGame.h"
#include "tests/support/TestEngine.h"

using namespace tc;
using game::WeatherSystem;

namespace {

// The name is what the tests later read back from RenderSettings to tell which preset was applied.
std::shared_ptr<Material> sky(const std::string& name) {
    auto m = std::make_shared<Material>();
    m->name = name;
    m->sky = true;
    return m;
}

// The shade lands in different channels of the three gradients, so mixing them up shows: 0.3 gives
// a sky of (0.3, 0.3, 1), an equator of (0.3, 0.5, 0.5) and a ground of (0.1, 0.3, 0.1). The fog
// distances keep their defaults.
WeatherSystem::Weather preset(WeatherSystem::WeatherType type, const std::string& skyName, float shade) {
    WeatherSystem::Weather w;
    w.weatherType = type;
    w.skybox = sky(skyName);
    w.skyGradient = {shade, shade, 1, 1};
    w.equatorGradient = {shade, 0.5f, 0.5f, 1};
    w.groundGradient = {0.1f, shade, 0.1f, 1};
    return w;
}

struct WeatherScene {
    tctest::TestEngine t;
    WeatherSystem* weather = nullptr;
    SceneObject* rain = nullptr;

    explicit WeatherScene(std::vector<WeatherSystem::Weather> presets, uint64_t seed = 1) {
        // RenderSettings outlives a scene, so without the reset a sky from an earlier case could
        // pass for this one's.
        RenderSettings::reset();
        rain = &t.scene->createObject("Rain");
        // Off before the start, so rain found active afterwards was switched on by the weather.
        rain->setActive(false);
        auto& o = t.scene->createObject("Weather");
        weather = &o.addComponent<WeatherSystem>();
        weather->Rain = rain;
        weather->weathers = std::move(presets);
        // Seeded after the objects are made and right before the start, so a given seed leads to
        // the same draw whatever ran earlier.
        Random::seed(seed);
        t.start();
        t.frames(1);
    }
};

TEST(WeatherSystem, AppliesThePresetAndOnlyRainySwitchesOnTheRain) {
    struct Case {
        WeatherSystem::WeatherType type;
        bool rain;
    };
    for (Case c : {Case{WeatherSystem::Sunny, false}, Case{WeatherSystem::Cloudy, false},
                   Case{WeatherSystem::Night, false}, Case{WeatherSystem::ThickClouds, false},
                   Case{WeatherSystem::Rainy, true}}) {
        SCOPED_TRACE(int(c.type));
        // A single preset leaves nothing to chance, and the type's number in the sky's name tells
        // this case's sky from the previous one's.
        WeatherScene s({preset(c.type, "sky_" + std::to_string(int(c.type)), 0.3f)});
        auto& rs = RenderSettings::current();
        ASSERT_TRUE(rs.skybox);
        EXPECT_EQ(rs.skybox->name, "sky_" + std::to_string(int(c.type)));
        EXPECT_EQ(rs.ambientMode, RenderSettings::AmbientMode::Gradient);
        EXPECT_EQ(rs.ambientSky, (Color{0.3f, 0.3f, 1, 1}));
        EXPECT_EQ(rs.ambientEquator, (Color{0.3f, 0.5f, 0.5f, 1}));
        EXPECT_EQ(rs.ambientGround, (Color{0.1f, 0.3f, 0.1f, 1}));
        EXPECT_EQ(s.rain->activeSelf(), c.rain);
    }
}

TEST(WeatherSystem, OneOfTwoPresetsIsDrawnWithEqualChance) {
    int rainy = 0;
    const int starts = 400;
    for (int seed = 1; seed <= starts; ++seed) {
        // The seeds are fixed multiples, 7919 up to 3167600, so each run of the test repeats the
        // same 400 draws.
        WeatherScene s({preset(WeatherSystem::Sunny, "sunny", 0.9f), preset(WeatherSystem::Rainy, "rainy", 0.2f)},
                       uint64_t(seed) * 7919);
        const std::string drawn = RenderSettings::current().skybox->name;
        const bool isRainy = drawn == "rainy";
        ASSERT_TRUE(isRainy || drawn == "sunny");
        ASSERT_EQ(s.rain->activeSelf(), isRainy) << "seed " << seed;
        // The whole preset comes with it, never a mix of two.
        ASSERT_EQ(RenderSettings::current().ambientSky.r, isRainy ? 0.2f : 0.9f);
        rainy += isRainy;
    }
    // 400 fair draws: 200 expected, a standard deviation of 10.
    EXPECT_GT(rainy, 150);
    // Both bounds are exclusive: 151 to 249 pass, about five standard deviations either way.
    EXPECT_LT(rainy, 250);
}

// With one preset the seed must not matter, neither for the sky nor for the rain.
TEST(WeatherSystem, ASinglePresetIsAppliedEveryTime) {
    for (int seed = 1; seed <= 20; ++seed) {
        WeatherScene s({preset(WeatherSystem::Rainy, "only", 0.4f)}, uint64_t(seed));
        EXPECT_EQ(RenderSettings::current().skybox->name, "only");
        EXPECT_TRUE(s.rain->activeSelf());
    }
}

// No sky and flat ambient light are what the reset left, so finding them after the start shows
// that an empty list changed nothing.
TEST(WeatherSystem, WithoutPresetsTheSceneKeepsItsSkyAndSaysWhy) {
    WeatherScene s({});
    EXPECT_FALSE(RenderSettings::current().skybox);
    EXPECT_EQ(RenderSettings::current().ambientMode, RenderSettings::AmbientMode::Flat);
    EXPECT_FALSE(s.rain->activeSelf());
    EXPECT_TRUE(Log::contains("no weather presets"));
}

TEST(WeatherSystem, APresetBringsItsOwnFogDistancesOrKeepsTheScenes) {
    struct Case {
        float start, end;          // the preset's
        bool fog;                  // the scene's before the preset
        float wantStart, wantEnd;  // after it
        bool wantFog;
    };
    // The first two rows bring distances, which replace the scene's 150..600 and turn fog on even
    // where it was off. The last two have 0..0, which counts as none given: the scene's distances
    // and its fog switch both stay.
    for (Case c : {Case{90, 450, false, 90, 450, true}, Case{180, 720, true, 180, 720, true},
                   Case{0, 0, true, 150, 600, true}, Case{0, 0, false, 150, 600, false}}) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        RenderSettings::reset();
        auto w = preset(WeatherSystem::Cloudy, "cloudy", 0.5f);
        w.fogStart = c.start;
        w.fogEnd = c.end;
        tctest::TestEngine t;
        // This reference is taken before the start and read after it, so the checks rely on
        // current() staying the same object.
        auto& rs = RenderSettings::current();
        rs.fog = c.fog;
        rs.fogStart = 150;
        rs.fogEnd = 600;
        auto& o = t.scene->createObject("Weather");
        auto& ws = o.addComponent<WeatherSystem>();
        ws.Rain = &t.scene->createObject("Rain");
        ws.weathers = {w};
        t.start();
        t.frames(1);
        EXPECT_EQ(rs.fog, c.wantFog);
        EXPECT_EQ(rs.fogStart, c.wantStart);
        EXPECT_EQ(rs.fogEnd, c.wantEnd);
    }
}

// The gameplay scene's presets as shipped: each its own sky (and so its own haze
// colour) and its own fog distances, the rain's the nearest.
TEST(WeatherSystem, EachShippedPresetHasItsOwnSkyAndFog) {
    auto engine = tctest::startShippedGame("Level1");
    SceneObject* o = engine->scene()->findByPath("/World/Weather");
    ASSERT_TRUE(o);
    auto* ws = o->getComponent<WeatherSystem>();
    ASSERT_TRUE(ws);
    ASSERT_GE(ws->weathers.size(), 4u);
    for (size_t i = 0; i < ws->weathers.size(); ++i) {
        const auto& a = ws->weathers[i];
        SCOPED_TRACE(i);
        ASSERT_TRUE(a.skybox && a.skybox->sky);
        // Distances left at 0..0 fail here too, since 0 is not greater than 100.
        EXPECT_GT(a.fogEnd, a.fogStart + 100) << "a preset without its own fog";
        for (size_t j = 0; j < i; ++j) {
            const auto& b = ws->weathers[j];
            EXPECT_NE(a.skybox->name, b.skybox->name);
            EXPECT_FALSE(a.skybox->skyHorizon == b.skybox->skyHorizon) << "two presets haze into one colour";
            // Sharing one of the two distances is allowed; only the same pair fails.
            EXPECT_FALSE(a.fogStart == b.fogStart && a.fogEnd == b.fogEnd) << "presets " << i << " and " << j;
        }
        if (a.weatherType == WeatherSystem::Rainy) {
            for (const auto& b : ws->weathers) {
                // Skips the preset itself by address, which works because both loops hold
                // references into the same vector. Two rainy presets could not both pass, as each
                // would have to be nearer than the other.
                if (&b == &a) continue;
                EXPECT_LT(a.fogEnd, b.fogEnd) << "the rain hides the distance most";
            }
        }
    }
}

TEST(WeatherSystem, PresetsLoadFromSceneValuesByNumberOrName) {
    tctest::TestEngine t;
    // A skybox is given by name, so the material has to be registered before the field is set.
    Assets::add(sky("storm_sky"));
    auto& o = t.scene->createObject("Weather");
    auto& w = o.addComponent<WeatherSystem>();
    SceneFieldContext ctx;
    json presets = json::parse(R"([
        {"weatherType": 3, "skybox": "storm_sky", "skyGradient": [0.1, 0.2, 0.3, 1]},
        {"weatherType": "Night"},
        {"weatherType": 2}
    ])");
    ASSERT_TRUE(Registry::setField(w, "weathers", presets, ctx));
    ASSERT_EQ(w.weathers.size(), 3u);
    EXPECT_EQ(w.weathers[0].weatherType, WeatherSystem::Rainy);
    EXPECT_EQ(w.weathers[0].skybox->name, "storm_sky");
    EXPECT_EQ(w.weathers[0].skyGradient, (Color{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(w.weathers[1].weatherType, WeatherSystem::Night);
    EXPECT_EQ(w.weathers[2].weatherType, WeatherSystem::Night);
    // The type reads back as a number, whichever way it was written.
    EXPECT_EQ(Registry::getField(w, "weathers")->at(0).at("weatherType"), 3);
    ASSERT_TRUE(Registry::setField(w, "weathers", json::parse(R"([{"fogStart": 60, "fogEnd": 320}])"), ctx));
    EXPECT_EQ(w.weathers[0].fogStart, 60);
    EXPECT_EQ(w.weathers[0].fogEnd, 320);
    EXPECT_EQ(Registry::getField(w, "weathers")->at(0).at("fogEnd"), 320);
    // Three presets go back in because the bad lists below hold one entry each: a list that was
    // wrongly accepted would then show in the size.
    ASSERT_TRUE(Registry::setField(w, "weathers", presets, ctx));

    for (const char* bad : {R"([{"weatherType": 5}])", R"([{"weatherType": "Foggy"}])",
                            R"([{"skybox": "no_such_sky"}])", R"([{"colour": [1, 1, 1, 1]}])", R"({"weatherType": 3})",
                            R"([{"fogStart": 300, "fogEnd": 200}])", R"([{"fogStart": -5, "fogEnd": 200}])",
                            R"([{"fogEnd": "far"}])"}) {
        SCOPED_TRACE(bad);
        // Conversion has to succeed as a whole before the old list is replaced.
        EXPECT_THROW(Registry::setField(w, "weathers", json::parse(bad), ctx), FieldError);
        EXPECT_EQ(w.weathers.size(), 3u) << "a bad value leaves the presets as they were";
    }
}

}  // namespace
