/*
 * Runs once at start, and changes the scene's light objects and the current render settings only
 * for three level numbers.
 */
#include "game/world/SnowFalling.h"

#include "engine/core/SceneObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/RenderSettings.h"
#include "engine/core/Registry.h"

namespace game {

void SnowFalling::onStart() {
    // With no level saved the value is 1, which is not in the list, so the scene keeps its look.
    const int level = tc::Prefs::getInt("Selected_level", 1);
    if (level != 2 && level != 8 && level != 15) return;
    DirectionalLightDay->setActive(false);
    auto& rs = tc::RenderSettings::current();
    // Flat mode takes one ambient colour for all directions.
    rs.ambientMode = tc::RenderSettings::AmbientMode::Flat;
    rs.ambientLight = {0.5f, 0.5f, 0.5f, 1};
    rs.skybox = rainSkybox;
    rainCamera->setActive(true);
}

TC_COMPONENT(SnowFalling, {
    t.field("DirectionalLightDay", &SnowFalling::DirectionalLightDay);
    t.field("rainCamera", &SnowFalling::rainCamera);
    t.field("rainSkybox", &SnowFalling::rainSkybox);
})

}  // namespace game
