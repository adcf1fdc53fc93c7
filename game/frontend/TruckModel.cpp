#include "game/frontend/TruckModel.h"

#include "engine/core/SceneObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/MeshRenderer.h"
#include "engine/core/Registry.h"

namespace game {

void TruckModel::onStart() {
    auto* renderer = object().getComponent<tc::MeshRenderer>();
    if (!renderer) return;
    const int s = tc::Prefs::getInt("TruckSelected", 0);
    const size_t pick = (s == 2) ? 2 : (s == 1 ? 1 : 0);
    // A list too short keeps the model the scene gave (the paint still applies).
    if (pick < meshes.size() && meshes[pick]) renderer->mesh = meshes[pick];
}

TC_COMPONENT(TruckModel, { t.field("meshes", &TruckModel::meshes); })

}  // namespace game
