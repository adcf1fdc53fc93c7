/*
 * Switches on the water's box collider at start and, a second later, turns off the skid marks and
 * hides two parts of the jet ski model.
 */
#include "game/vehicles/JetskiInWater.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/core/Registry.h"
#include "packages/vehicle/CarController.h"

namespace game {

void JetskiInWater::onStart() {
    delayForSkidMarks();
    auto* box = &water->requireComponent<tc::BoxCollider>("water (box collider)");
    box->setEnabled(true);
}

tc::Routine JetskiInWater::delayForSkidMarks() {
    co_await tc::wait(1.0f);
    // Only the first active manager found is switched off; the search ends there.
    for (tc::SceneObject* o : scene().allObjects()) {
        if (!o->activeInScene()) continue;
        if (auto* marks = o->getComponent<tc::SkidMarkManager>()) {
            marks->switchOff();
            break;
        }
    }
    // Parts are found by position, counted from 0, so reordering the model's children would hide
    // the wrong ones. A missing child is logged and the rest carries on where it can.
    tc::SceneObject* parts = object().child(8);
    if (!parts) {
        tc::Log::write(describe() + ": the jet ski model has no child 8");
        co_return;
    }
    for (size_t i : {size_t(6), size_t(5)}) {
        if (tc::SceneObject* part = parts->child(i))
            part->setActive(false);
        else
            tc::Log::write(describe() + ": the jet ski model has no child 8/" + std::to_string(i));
    }
}

TC_COMPONENT(JetskiInWater, {
    t.field("water", &JetskiInWater::water);
    t.routine("delayForSkidMarks", &JetskiInWater::delayForSkidMarks);
})

}  // namespace game
