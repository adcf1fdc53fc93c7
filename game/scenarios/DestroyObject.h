#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

// Removes whatever enters.
class DestroyObject : public tc::Behaviour {
public:

    void onTriggerEnter(tc::Collider& other) override;
};

}  // namespace game
