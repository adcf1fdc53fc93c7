/*
 * Paints one material slot, named by the subclass, in the chosen truck's colour at start.
 */
#include "game/frontend/TruckPaint.h"

#include "engine/core/SceneObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/MeshRenderer.h"

namespace game {

void TruckPaint::onStart() {
    auto* renderer = object().getComponent<tc::MeshRenderer>();
    if (!renderer) return;
    int s = tc::Prefs::getInt("TruckSelected", 0);
    // Any stored value but 1 or 2 picks colors[0].
    size_t pick = (s == 2) ? 2 : (s == 1 ? 1 : 0);
    if (pick >= colors.size()) throw tc::MissingReference("colors[" + std::to_string(pick) + "]");
    // The whole list is copied, changed in one slot and put back, so the other slots keep their
    // materials.
    mats = renderer->materials;
    if (slot() >= mats.size())
        throw tc::MissingReference("material slot " + std::to_string(slot()) + " of " + object().path());
    mats[slot()] = colors[pick];
    renderer->materials = mats;
}

}  // namespace game
