/*
 * Logs and raises CheckpointActivated for whatever collider enters, with no tag test. The
 * registered property exposes only the number of subscribers.
 */
#include "game/vehicles/Checkpoint.h"

#include "engine/core/Log.h"
#include "engine/core/Registry.h"

namespace game {

void Checkpoint::onTriggerEnter(tc::Collider&) {
    tc::Log::write("Activate");
    if (!CheckpointActivated.empty()) CheckpointActivated.raise();
}

TC_COMPONENT(Checkpoint, {
    t.property("CheckpointActivated", tc::FieldType::Int,
               [](const Checkpoint& c) { return tc::json(c.CheckpointActivated.size()); });
})

}  // namespace game
