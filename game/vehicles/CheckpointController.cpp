/*
 * Steps through CheckpointsList by keeping one checkpoint active and subscribed at a time. A
 * report from it runs CheckpointActivated, which advances the index and either sets up the next
 * checkpoint or ends the course.
 */
#include "game/vehicles/CheckpointController.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Registry.h"
#include "game/hud/LookAtTargetController.h"

namespace game {

void CheckpointController::onStart() {
    for (auto& c : CheckpointsList)
        if (c) c->object().setActive(false);
    CheckpointId = 0;
    if (!CheckpointsList.empty()) SetCurrentCheckpoint(*CheckpointsList.front());
}

void CheckpointController::leaveCurrent() {
    if (Checkpoint* current = CurrentCheckpoint.get()) {
        current->object().setActive(false);
        current->CheckpointActivated.unsubscribe(subscription_);
    }
}

void CheckpointController::SetCurrentCheckpoint(Checkpoint& c) {
    // Must come before the two assignments below: it needs the old checkpoint and its subscription
    // id to detach from it.
    leaveCurrent();
    CurrentCheckpoint = &c;
    // The handler holds a reference instead of a bare this, and does nothing once get returns
    // null.
    tc::Ref<CheckpointController> self(this);
    subscription_ = c.CheckpointActivated.subscribe([self] {
        if (CheckpointController* controller = self.get()) controller->CheckpointActivated();
    });
    if (Arrow) Arrow->Target = &c.transform();
    c.object().setActive(true);
}

void CheckpointController::CheckpointActivated() {
    ++CheckpointId;
    // With three checkpoints the id runs 0, 1, 2; the third report makes it 3, which ends the
    // course.
    if (CheckpointId < int(CheckpointsList.size())) {
        SetCurrentCheckpoint(*CheckpointsList[CheckpointId]);
        return;
    }
    leaveCurrent();
    if (Arrow) Arrow->object().setActive(false);
}

TC_COMPONENT(CheckpointController, {
    t.field("CheckpointsList", &CheckpointController::CheckpointsList);
    t.field("Arrow", &CheckpointController::Arrow);
    t.field("CurrentCheckpoint", &CheckpointController::CurrentCheckpoint);
    t.field("CheckpointId", &CheckpointController::CheckpointId);
    t.method("CheckpointActivated", &CheckpointController::CheckpointActivated);
})

}  // namespace game
