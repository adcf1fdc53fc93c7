/*
 * Swaps the two maps on activation and makes this object the one the mini-map follows.
 */
#include "game/hud/MapSwitcher.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Registry.h"
#include "packages/minimap/MiniMap.h"

namespace game {

void MapSwitcher::onActivate() {
    mini_map->setActive(true);
    // The MiniMap component must sit on the first child of mini_map, not on mini_map itself.
    tc::SceneObject* holder = mini_map->child(0);
    tc::MiniMap* map = &tc::requireComponent<tc::MiniMap>(holder, "mini_map (MiniMap on its first child)");
    map->setFollowTarget(&object());
    offroad_map->setActive(false);
}

TC_COMPONENT(MapSwitcher, {
    t.field("mini_map", &MapSwitcher::mini_map);
    t.field("offroad_map", &MapSwitcher::offroad_map);
})

}  // namespace game
