#pragma once
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Rigidbody.h"
#include "engine/routines/Routine.h"
#include "game/vehicles/ControlPanel.h"
#include "game/vehicles/HeliRotorController.h"
#include "game/vehicles/PressedKeyCode.h"

namespace game {

class Gameplay_Script_Handler;

// Flies the cargo helicopter by forces on its body: lift from the engine force,
// smoothed movement input from the control panel, turning and tilting. Touching the
// terrain wrecks it and fails the mission a second later.
class HelicopterController : public tc::Behaviour {
public:
    tc::Ref<tc::AudioSource> HelicopterSound;
    tc::Ref<game::ControlPanel> ControlPanel;
    tc::Ref<tc::Rigidbody> HelicopterModel;
    tc::Ref<HeliRotorController> MainRotorController;
    tc::Ref<HeliRotorController> SubRotorController;
    float TurnForce = 3;
    float ForwardForce = 10;
    float ForwardTiltForce = 20;
    float TurnTiltForce = 30;
    float EffectiveHeight = 100;
    float downSpeed = 2;
    float turnTiltForcePercent = 1.5f;
    float turnForcePercent = 1.3f;
    tc::Ref<tc::SceneObject> Router;
    tc::Ref<tc::SceneObject> HeliBody;
    tc::Ref<tc::SceneObject> BlastRouter;
    tc::Ref<tc::SceneObject> BlastBody;
    float _engineForce = 0;
    bool isBlast = false;
    bool isStart = false;
    tc::Ref<Gameplay_Script_Handler> Gameplay_Script_handler;
    tc::Vec2 hMove{0, 0};
    tc::Vec2 hTilt{0, 0};
    float hTurn = 0;
    bool IsOnGround = true;
    // Scene settings; the defaults suit the body of docs/vehicles.md (mass 1000). The
    // hover force is dt x floatStrength, not scaled by mass: about 490 x mass holds
    // the helicopter level against gravity.
    float maxHeight = 40;
    float floatStrength = 490000;
    float speed = 2;

    float EngineForce() const { return _engineForce; }
    // Spins the rotors, starts or stops the engine sound and sets its pitch; in the
    // air a force below 10 runs them as at 15.
    void setEngineForce(float value);

    void onStart() override;
    void onDestroy() override;
    void onPhysicsStep() override;
    void onCollisionBegin(tc::Collision& collision) override;
    void onCollisionEnd(tc::Collision& collision) override;

    void OnKeyPressed(const std::vector<PressedKeyCode>& keys);
    void LiftProcess();
    void MoveProcess();
    void TiltProcess();
    tc::Routine Delay_Explosion_Fire();

private:
    tc::Ref<game::ControlPanel> subscribedPanel_;
    int subscription_ = 0;
};

}  // namespace game
