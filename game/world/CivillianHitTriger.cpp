/*
 * The trigger handler starts the clip and the sound, then leaves the removal to a routine, so the
 * handler itself does not wait.
 */
#include "game/world/CivillianHitTriger.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Registry.h"

namespace game {

void CivillianHitTriger::onTriggerEnter(tc::Collider&) {
    // The character's own tag decides; what hit it does not matter.
    if (!object().compareTag("Soldier")) return;
    auto* anim = &object().requireComponent<tc::AnimationPlayer>("animation player on " + object().path());
    anim->play("death");
    HitSound->play();
    // Started by name, which must match the one registered for the routine below.
    startRoutine("DestroyChar");
    tc::Log::write("Death anim play");
}

tc::Routine CivillianHitTriger::DestroyChar() {
    // The delay leaves the fallen body in view before it goes.
    co_await tc::wait(2.5f);
    scene().destroy(object());
}

TC_COMPONENT(CivillianHitTriger, {
    t.field("HitSound", &CivillianHitTriger::HitSound);
    t.routine("DestroyChar", &CivillianHitTriger::DestroyChar);
})

}  // namespace game
