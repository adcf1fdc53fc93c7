#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"

namespace game {

// The end-of-mission cut scene: hides the helicopter, plays the scene, completes.
class CutSceneTriger : public tc::Behaviour {
public:
    tc::Ref<tc::SceneObject> HeliControl;
    tc::Ref<tc::SceneObject> CutScene;
    tc::Ref<tc::SceneObject> Heli;
    tc::Ref<tc::SceneObject> GamePlayHandler;
    void onTriggerEnter(tc::Collider& other) override;
    tc::Routine CutSceneHandler();
};

}  // namespace game
