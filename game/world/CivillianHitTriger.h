#pragma once
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"

namespace game {

// On a character beside the road: a soldier hit by anything falls ("death"), cries
// out and is removed 2.5 s later. Other characters never react.
class CivillianHitTriger : public tc::Behaviour {
public:
    tc::Ref<tc::AudioSource> HitSound;

    void onTriggerEnter(tc::Collider& other) override;
    tc::Routine DestroyChar();
};

}  // namespace game
