#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

// Moves its object forward at one unit per scaled second.
class DropMoveTo : public tc::Behaviour {
public:

    void onFrame() override;
};

}  // namespace game
