/*
 * Checks when VehicleLamps makes the head and tail lamp materials glow. Each case builds a scene
 * with a sun, a rain object and a rain camera, compares the lamps with the expected state, then
 * restores a bright, dry day in the same running scene and expects the original glow back.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "game/world/VehicleLamps.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

TEST(VehicleLamps, GlowWhileTheSunIsLowDimOrOffAndInTheRainAndGoBackAfter) {
    struct Case {
        const char* what;
        float sunPitch;  // degrees below the horizon the sun shines down
        float intensity;
        bool sunActive, rain, rainCamera;
        // Every case after the first changes one condition of the bright day, so each trigger is
        // shown to be enough by itself.
        bool on;
    } cases[] = {
        {"a bright day", 50, 1.1f, true, false, false, false},
        {"the sun low in the evening", 12, 1.1f, true, false, false, true},
        {"the sun dimmed", 50, 0.4f, true, false, false, true},
        {"the daylight switched off (the rainy levels)", 50, 1.1f, false, false, false, true},
        {"the rain", 50, 1.1f, true, true, false, true},
        {"the camera's rain", 50, 1.1f, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tctest::TestEngine t;
        auto& sun = t.scene->createObject("Sun");
        sun.transform().setEulerAngles({c.sunPitch, -35, 0});
        sun.addComponent<Light>().intensity = c.intensity;
        sun.setActive(c.sunActive);
        auto& rain = t.scene->createObject("Rain");
        rain.setActive(c.rain);
        auto& rainCamera = t.scene->createObject("RainCamera");
        rainCamera.setActive(c.rainCamera);
        auto head = std::make_shared<Material>(), tail = std::make_shared<Material>();
        head->emission = {0.4f, 0.4f, 0.3f, 1};
        tail->emission = {0.3f, 0.06f, 0.06f, 1};
        // Copied before the start because the component changes the emission of these shared
        // materials in place; the copies are what the day's glow is measured against.
        const Color headDay = head->emission, tailDay = tail->emission;
        auto& lamps = t.scene->createObject("Weather").addComponent<game::VehicleLamps>();
        lamps.sun = &sun;
        lamps.rain = &rain;
        lamps.rainCamera = &rainCamera;
        lamps.headLamp = head;
        lamps.tailLamp = tail;
        t.start();
        t.frames(2);
        EXPECT_EQ(lamps.lampsOn(), c.on);
        EXPECT_EQ(head->emission, c.on ? lamps.headOn : headDay);
        EXPECT_EQ(tail->emission, c.on ? lamps.tailOn : tailDay);
        // Back to a bright, dry day: the day's glow returns.
        sun.setActive(true);
        // All the triggers are undone together, whichever one the case used, since any one left on
        // would keep the lamps lit. In the bright day case this changes nothing, and the lamps
        // must simply stay off.
        sun.transform().setEulerAngles({50, -35, 0});
        sun.getComponent<Light>()->intensity = 1.1f;
        rain.setActive(false);
        rainCamera.setActive(false);
        t.frames(2);
        EXPECT_FALSE(lamps.lampsOn());
        EXPECT_EQ(head->emission, headDay);
        EXPECT_EQ(tail->emission, tailDay);
    }
}

}  // namespace
