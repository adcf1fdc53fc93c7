/*
 * Plays the opening clips on both doors when a Player-tagged collider enters and the closing clips
 * when one leaves. No open or closed state is kept here; each event simply starts a cross-fade.
 */
#include "game/scenarios/PoliceStationDoorHandler.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/core/Registry.h"

namespace game {

namespace {
// The field name goes into the label given to requireComponent, so the label tells the left door
// from the right.
tc::AnimationPlayer& doorAnim(const tc::Ref<tc::SceneObject>& door, const char* field) {
    auto* anim = &door->requireComponent<tc::AnimationPlayer>(std::string(field) + " (AnimationPlayer)");
    return *anim;
}
}  // namespace

void PoliceStationDoorHandler::onTriggerEnter(tc::Collider& other) {
    if (!other.object().compareTag("Player")) return;
    doorAnim(leftDoor, "leftDoor").crossFade("LeftDoorOpen");
    doorAnim(rightDoor, "rightDoor").crossFade("RightDoorOpen");
}

void PoliceStationDoorHandler::onTriggerLeave(tc::Collider& other) {
    if (!other.object().compareTag("Player")) return;
    doorAnim(leftDoor, "leftDoor").crossFade("LeftDoorClose");
    doorAnim(rightDoor, "rightDoor").crossFade("RightDoorClose");
}

TC_COMPONENT(PoliceStationDoorHandler, {
    t.field("leftDoor", &PoliceStationDoorHandler::leftDoor);
    t.field("rightDoor", &PoliceStationDoorHandler::rightDoor);
})

}  // namespace game
