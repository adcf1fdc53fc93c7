/*
 * Turns the panel's input into forces on the helicopter's body, and the helicopter into a wreck
 * when it hits the terrain. The panel's KeyPressed event leads to OnKeyPressed, which changes the
 * engine force and the smoothed stick value hMove; onPhysicsStep then reads both, along with the
 * panel's flags, to lift, move and tilt the body. Collisions switch IsOnGround, which decides
 * which inputs count. Once Delay_Explosion_Fire has set isBlast, input and flight forces both
 * stop.
 */
#include "game/vehicles/HelicopterController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/core/Registry.h"
#include "game/gameplay/Gameplay_Script_Handler.h"

namespace game {

// The rotors and sound follow r, while the stored force is the value as given. A value of 4 in the
// air is stored as 4 but runs the main rotor at 15 x 80 = 1200 and the pitch at 15 / 40 = 0.375.
// In the air r can't fall to 0, so the sound stops here only on the ground.
void HelicopterController::setEngineForce(float value) {
    const float r = (value < 10 && !IsOnGround) ? 15.0f : value;
    // The rotor clamps its own speed: a force of 50 asks for 4000 and gets 3000, while the sub
    // rotor runs at 2000.
    MainRotorController->setRotarSpeed(r * 80);
    SubRotorController->setRotarSpeed(r * 40);
    if (!isStart) {
        HelicopterSound->play();
        isStart = true;
    }
    if (r <= 0) {
        HelicopterSound->stop();
        isStart = false;
    }
    HelicopterSound->pitch = std::clamp(r / 40.0f, 0.0f, 1.2f);
    _engineForce = value;
}

void HelicopterController::onStart() {
    // The panel may outlive the helicopter: its callback holds a handle, not this.
    tc::Ref<HelicopterController> self(this);
    // Kept apart from ControlPanel so that onDestroy unsubscribes from the panel that issued the
    // id, even if ControlPanel points elsewhere by then.
    subscribedPanel_ = ControlPanel;
    subscription_ = ControlPanel->KeyPressed.subscribe([self](std::vector<PressedKeyCode> keys) {
        if (HelicopterController* h = self.get()) h->OnKeyPressed(keys);
    });
}

void HelicopterController::onDestroy() {
    if (subscribedPanel_) subscribedPanel_->KeyPressed.unsubscribe(subscription_);
}

void HelicopterController::OnKeyPressed(const std::vector<PressedKeyCode>& keys) {
    // A wreck takes no more input: the engine must not start again under it.
    if (isBlast) return;
    const float dt = tc::Time::deltaTime();
    // Without a direction held, hMove drifts back to the centre by dt per call: 0.5 becomes 0.48
    // at 0.02 s. A held direction replaces this with dt x speed below.
    float dy = hMove.y > 0 ? -dt : (hMove.y < 0 ? dt : 0.0f);
    float dx = hMove.x > 0 ? -dt : (hMove.x < 0 ? dt : 0.0f);
    game::ControlPanel& panel = *ControlPanel;
    // The list only sets how often the body runs; what it does comes from the panel's flags. An
    // empty list leaves just the drift to the centre.
    for (size_t i = 0; i < keys.size(); ++i) {
        // The stop at exactly 50 relies on the force being a multiple of 0.5, which a float holds
        // without rounding. From 0 it takes 100 entries.
        if (panel.IsSpeedup && EngineForce() != 50) setEngineForce(EngineForce() + 0.5f);
        if (panel.IsSpeedDown) {
            setEngineForce(EngineForce() - 0.5f);
            // In the air the force is held at 0.5 or more; only on the ground can it reach 0 and
            // stop the engine.
            if (EngineForce() < 0.5f) setEngineForce(IsOnGround ? 0.0f : 0.5f);
        }
        // On the ground a direction or turn input ends this entry.
        if (panel.IsForward) {
            if (IsOnGround) continue;
            dy = dt * speed;
        }
        if (panel.IsBack) {
            if (IsOnGround) continue;
            dy = -dt * speed;
        }
        if (panel.IsLeft) {
            if (IsOnGround) continue;
            dx = -dt * speed;
        }
        if (panel.IsRight) {
            if (IsOnGround) continue;
            dx = dt * speed;
        }
        if (panel.IsTurnRight) {
            if (IsOnGround) continue;
            // Turning weakens as hMove.y nears its ends: with 1.3 the torque per mass is 1.3 at
            // the centre and 0.3 at full forward.
            HelicopterModel->addRelativeTorque({0, (turnForcePercent - std::abs(hMove.y)) * HelicopterModel->mass(), 0});
        }
        if (panel.IsTurnLeft) {
            if (IsOnGround) continue;
            HelicopterModel->addRelativeTorque(
                {0, -(turnForcePercent - std::abs(hMove.y)) * HelicopterModel->mass(), 0});
        }
    }
    hMove.x = std::clamp(hMove.x + dx, -1.0f, 1.0f);
    hMove.y = std::clamp(hMove.y + dy, -1.0f, 1.0f);
}

void HelicopterController::onPhysicsStep() {
    if (isBlast) return;
    const game::ControlPanel& panel = *ControlPanel;
    if (panel.IsSpeedup || panel.IsSpeedDown || IsOnGround) {
        // From maxHeight up, holding a lift input gives neither lift nor the hover force below, so
        // the craft sinks back. This limit is on the local height, while LiftProcess fades by the
        // world height.
        if (HelicopterModel->transform().localPosition().y < maxHeight) LiftProcess();
    } else {
        HelicopterModel->addForce({0, tc::Time::deltaTime() * floatStrength, 0});
    }
    MoveProcess();
    TiltProcess();
}

void HelicopterController::LiftProcess() {
    tc::Rigidbody& body = *HelicopterModel;
    const game::ControlPanel& panel = *ControlPanel;
    // Lift fades evenly with height: with EffectiveHeight 100 and a force of 40, the push per mass
    // is 30 at 25 m and 0 from 100 m up.
    float u = 1 - tc::clamp01(body.transform().position().y / EffectiveHeight);
    if (panel.IsSpeedup) {
        u = tc::lerp(0, EngineForce(), u) * body.mass();
        body.addRelativeForce({0, u, 0});
    }
    if (panel.IsSpeedDown) {
        u = tc::lerp(0, EngineForce(), u) * body.mass();
        body.addRelativeForce({0, -u * downSpeed, 0});
    }
}

void HelicopterController::MoveProcess() {
    tc::Rigidbody& body = *HelicopterModel;
    const float dt = tc::Time::deltaTime();
    if (ControlPanel->IsForward && !IsOnGround && body.transform().localPosition().y < maxHeight)
        body.addForce({0, 2 * dt * floatStrength, 0});
    const float turn =
        TurnForce * tc::lerp(hMove.x, hMove.x * (turnTiltForcePercent - std::abs(hMove.x)), std::max(0.0f, hMove.x));
    // Eased so that the turn builds up and dies away: with TurnForce 3 and a step of 0.02 s, 6 %
    // of the gap is closed per step.
    hTurn = tc::lerp(hTurn, turn, dt * TurnForce);
    body.addRelativeTorque({0, hTurn * body.mass(), 0});
    // A negative hMove.y gives no push backwards; it only tilts the body through TiltProcess.
    body.addRelativeForce({0, 0, std::max(0.0f, hMove.y * ForwardForce * body.mass())});
}

// Pitch and roll are overwritten from hTilt at every step, so collisions and torques can't tumble
// the craft; yaw is read back and kept, since the torques steer it. At full forward the pitch
// heads for 20 degrees, by 0.4 in the first step of 0.02 s.
void HelicopterController::TiltProcess() {
    const float dt = tc::Time::deltaTime();
    hTilt.x = tc::lerp(hTilt.x, hMove.x * TurnTiltForce, dt);
    hTilt.y = tc::lerp(hTilt.y, hMove.y * ForwardTiltForce, dt);
    tc::Transform& tr = HelicopterModel->transform();
    tr.setLocalEulerAngles({hTilt.y, tr.localEulerAngles().y, -hTilt.x});
}

// Touching an object counts as being on the ground whatever it is; only the tag checked below
// starts the explosion.
void HelicopterController::onCollisionBegin(tc::Collision& collision) {
    IsOnGround = true;
    tc::SceneObject* other = collision.object;
    tc::Log::write("Name:" + (other ? other->name() : std::string()));
    if (other && other->compareTag("Terren") && !isBlast) {
        tc::Log::write("Parking Blast");
        Delay_Explosion_Fire();
    }
}

void HelicopterController::onCollisionEnd(tc::Collision&) { IsOnGround = false; }

namespace {

// The lowest world height of the body's own box, at the transform's present pose.
float lowestPoint(const tc::SceneObject& o) {
    // Without a box the origin's height stands in. Tipping doesn't move the origin, so the wreck
    // is then not lifted.
    auto* box = o.getComponent<tc::BoxCollider>();
    if (!box) return o.transform().position().y;
    const tc::Transform& t = o.transform();
    const tc::Vec3 s = t.localScale();
    float low = std::numeric_limits<float>::max();
    // The three bits of i choose the side on x, y and z: 5 is +x, -y, +z.
    for (int i = 0; i < 8; ++i) {
        tc::Vec3 corner{box->center.x + ((i & 1) ? 0.5f : -0.5f) * box->size.x,
                        box->center.y + ((i & 2) ? 0.5f : -0.5f) * box->size.y,
                        box->center.z + ((i & 4) ? 0.5f : -0.5f) * box->size.z};
        tc::Vec3 world = t.position() + t.rotation() * (corner * s);
        low = std::min(low, world.y);
    }
    return low;
}

}  // namespace

// Swaps the intact parts for the blast parts, throws the body down, tips it over and reports the
// failure after a second. The steps from the first wait up to isBlast run without a pause between
// them.
tc::Routine HelicopterController::Delay_Explosion_Fire() {
    co_await tc::wait(0.01f);
    HelicopterSound->stop();
    BlastRouter->setActive(true);
    BlastBody->setActive(true);
    Router->setActive(false);
    if (auto* wreck = BlastRouter->getComponent<tc::Rigidbody>()) wreck->addExplosionForce(1000, {0, 1, 0}, 10);
    HeliBody->setActive(false);

    tc::Rigidbody* body = &object().requireComponent<tc::Rigidbody>("rigid body of the helicopter");
    body->setDrag(0);
    body->setMass(10000);
    // Thrown down this hard, the wreck would pass through the ground it hit between
    // two steps: swept, it stops on it.
    body->setContinuousCollision(true);
    // Read after setMass, so the mass here is 10000. The throw grows with height: a force of 40 at
    // 10 m of 100 gives 4 x 10000 x 800.
    const float f =
        tc::lerp(0, EngineForce(), tc::clamp01(transform().position().y / EffectiveHeight)) * body->mass() * 800;
    body->addRelativeForce({0, -f, 0});

    // A second contact during the short first wait can start this routine twice; the later one
    // ends here, so the wreck is tipped and the failure reported once.
    if (isBlast) co_return;
    tc::Vec3 e = transform().localEulerAngles();
    // Tipped about its origin, at the skids, the long body would end half in the
    // ground and be pushed out below it: it is lifted by what it sank.
    const float before = lowestPoint(object());
    transform().setLocalEulerAngles({e.x + 90, e.y, e.z});
    if (const float sank = before - lowestPoint(object()); sank > 0)
        transform().setPosition(transform().position() + tc::Vec3(0, sank, 0));
    // From here onPhysicsStep returns at once; otherwise TiltProcess would undo the tipping at the
    // next step.
    isBlast = true;
    co_await tc::wait(1.0f);
    Gameplay_Script_handler->level_fail_dailoug();
}

// EngineForce is applied through setEngineForce, which needs both rotors and the sound in place;
// _engineForce is bound to the plain member.
TC_COMPONENT(HelicopterController, {
    t.field("HelicopterSound", &HelicopterController::HelicopterSound);
    t.field("ControlPanel", &HelicopterController::ControlPanel);
    t.field("HelicopterModel", &HelicopterController::HelicopterModel);
    t.field("MainRotorController", &HelicopterController::MainRotorController);
    t.field("SubRotorController", &HelicopterController::SubRotorController);
    t.field("TurnForce", &HelicopterController::TurnForce);
    t.field("ForwardForce", &HelicopterController::ForwardForce);
    t.field("ForwardTiltForce", &HelicopterController::ForwardTiltForce);
    t.field("TurnTiltForce", &HelicopterController::TurnTiltForce);
    t.field("EffectiveHeight", &HelicopterController::EffectiveHeight);
    t.field("downSpeed", &HelicopterController::downSpeed);
    t.field("turnTiltForcePercent", &HelicopterController::turnTiltForcePercent);
    t.field("turnForcePercent", &HelicopterController::turnForcePercent);
    t.field("Router", &HelicopterController::Router);
    t.field("HeliBody", &HelicopterController::HeliBody);
    t.field("BlastRouter", &HelicopterController::BlastRouter);
    t.field("BlastBody", &HelicopterController::BlastBody);
    t.field("_engineForce", &HelicopterController::_engineForce);
    t.property("EngineForce", tc::FieldType::Float,
               [](const HelicopterController& h) { return tc::json(h.EngineForce()); },
               [](HelicopterController& h, const tc::json& j) { h.setEngineForce(j.get<float>()); });
    t.field("isBlast", &HelicopterController::isBlast);
    t.field("isStart", &HelicopterController::isStart);
    t.field("Gameplay_Script_handler", &HelicopterController::Gameplay_Script_handler);
    t.field("hMove", &HelicopterController::hMove);
    t.field("hTilt", &HelicopterController::hTilt);
    t.field("hTurn", &HelicopterController::hTurn);
    t.field("IsOnGround", &HelicopterController::IsOnGround);
    t.field("maxHeight", &HelicopterController::maxHeight);
    t.field("floatStrength", &HelicopterController::floatStrength);
    t.field("speed", &HelicopterController::speed);
    t.routine("Delay_Explosion_Fire", &HelicopterController::Delay_Explosion_Fire);
})

}  // namespace game
