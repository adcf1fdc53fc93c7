#include "packages/minimap/MiniMap.h"

#include "engine/core/Scene.h"
#include "engine/scene/Registry.h"

namespace tc {

void MiniMap::setFollowTarget(SceneObject* target) { target_.reset(target); }
SceneObject* MiniMap::followTarget() const { return target_.get(); }

void MapMarker::remove(bool immediate) {
    removed_ = true;
    if (immediate) setEnabled(false);
}

TC_COMPONENT(MiniMap, {
    t.field("worldSize", &MiniMap::worldSize);
    t.field("screenSize", &MiniMap::screenSize);
    t.field("rotateWithTarget", &MiniMap::rotateWithTarget);
})

TC_COMPONENT(MapMarker, {
    t.field("color", &MapMarker::color);
    t.field("iconSize", &MapMarker::iconSize);
    t.property("removed", FieldType::Bool, [](const MapMarker& m) { return json(m.removed()); });
})

}  // namespace tc
