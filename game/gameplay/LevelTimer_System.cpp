/*
 * Drives the scene's directional light in two stages. callDay_lightSystem starts a routine that
 * waits directionalLight_Rotation_TimingLevel seconds and then sets limitTill_now; until that flag
 * is set, onFrame returns at once. From then on each frame steps the light's intensity and turns
 * the light about its own x axis.
 */
#include "game/gameplay/LevelTimer_System.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/Light.h"
#include "engine/core/Registry.h"

namespace game {

void LevelTimer_System::callDay_lightSystem() { levelTiming_System(); }

tc::Routine LevelTimer_System::levelTiming_System() {
    co_await tc::wait(directionalLight_Rotation_TimingLevel);
    limitTill_now = true;
}

void LevelTimer_System::onFrame() {
    if (!limitTill_now) return;
    tc::Transform& sun = directionalLight->transform();
    auto* light = &directionalLight->requireComponent<tc::Light>("directionalLight (Light)");

    float a = sun.eulerAngles().x;
    // Per frame, not per second: the brightening follows the frame rate.
    if (a < 90 && !toggle_sunlight)
        light->intensity += factor_ForIntensity;
    else
        light->intensity -= factor_ForIntensity;

    // Scaled by the frame time, so the turn keeps its speed at any frame rate. dividingFactor must
    // not be zero, and a larger one turns more slowly: 2 gives half the turn of 1.
    sun.rotate(tc::Vec3(tc::Time::deltaTime() / dividingFactor, 0, 0), tc::Space::Self);
    if (sun.eulerAngles().x == 90) toggle_sunlight = true;
}

TC_COMPONENT(LevelTimer_System, {
    t.field("directionalLight", &LevelTimer_System::directionalLight);
    t.field("directionalLight_Rotation_TimingLevel", &LevelTimer_System::directionalLight_Rotation_TimingLevel);
    t.field("dividingFactor", &LevelTimer_System::dividingFactor);
    t.field("factor_ForIntensity", &LevelTimer_System::factor_ForIntensity);
    t.field("limitTill_now", &LevelTimer_System::limitTill_now);
    t.field("toggle_sunlight", &LevelTimer_System::toggle_sunlight);
    t.method("callDay_lightSystem", &LevelTimer_System::callDay_lightSystem);
    t.routine("levelTiming_System", &LevelTimer_System::levelTiming_System);
})

}  // namespace game
