#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"

namespace tc {
class SceneObject;
}

namespace game {

// Turns and brightens the sun slowly during a mission, after a delay from the start
// request; once the sun stands at 90 degrees it dims for good.
class LevelTimer_System : public tc::Behaviour {
public:
    tc::Ref<tc::SceneObject> directionalLight;
    float directionalLight_Rotation_TimingLevel = 0;
    float dividingFactor = 0;
    float factor_ForIntensity = 0;
    bool limitTill_now = false;
    bool toggle_sunlight = false;

    void onFrame() override;

    void callDay_lightSystem();
    tc::Routine levelTiming_System();
};

}  // namespace game
