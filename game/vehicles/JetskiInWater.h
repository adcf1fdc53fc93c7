#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"

namespace game {

// Readies the jet ski for the water: switches on the water's box collider, and a
// second later turns off the skid marks and hides two parts of the model.
class JetskiInWater : public tc::Behaviour {
public:
    tc::Ref<tc::SceneObject> water;

    void onStart() override;
    tc::Routine delayForSkidMarks();
};

}  // namespace game
