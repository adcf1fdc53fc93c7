#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace tc {
class AudioSource;
}

namespace game {

// The rate dialog: rate now, not now, or never again.
class rateUs : public tc::Behaviour {
public:
    tc::Ref<tc::SceneObject> RateUsDialogue;
    tc::Ref<tc::AudioSource> ButtonClick;

    void RateUsClicked();
    void NotNowClicked();
    void NeverClicked();
};

}  // namespace game
