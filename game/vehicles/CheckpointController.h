#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/vehicles/Checkpoint.h"

namespace game {

class LookAtTargetController;

// Walks a course of checkpoints in order: shows only the current one, points the
// arrow at it and moves on when it reports; hides the arrow after the last.
class CheckpointController : public tc::Behaviour {
public:
    std::vector<tc::Ref<Checkpoint>> CheckpointsList;
    tc::Ref<LookAtTargetController> Arrow;
    tc::Ref<Checkpoint> CurrentCheckpoint;
    int CheckpointId = 0;

    void onStart() override;
    void SetCurrentCheckpoint(Checkpoint& c);
    void CheckpointActivated();

private:
    void leaveCurrent();
    int subscription_ = 0;
};

}  // namespace game
