#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

// Shows a character when the player first arrives; it stays.
class TrigerSheetCollider : public tc::Behaviour {
public:
    tc::Ref<tc::SceneObject> LiveCharcter;
    void onTriggerEnter(tc::Collider& other) override;
};

}  // namespace game
