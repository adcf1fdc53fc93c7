#pragma once
// A canvas rect that fills its parent (the screen, for a canvas root).
#include "engine/core/SceneObject.h"
#include "engine/ui/UIRect.h"

namespace tctest {

inline tc::UIRect& fillParent(tc::SceneObject& o) {
    auto& r = o.addComponent<tc::UIRect>();
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    r.size = {0, 0};
    return r;
}

}  // namespace tctest
