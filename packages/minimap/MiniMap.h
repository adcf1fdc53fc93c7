#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace tc {

// A top-down map in a screen corner that follows a target object and shows the
// markers of the scene.
class MiniMap : public Component {
public:
    float worldSize = 300;       // world units across the map
    float screenSize = 180;      // canvas units
    bool rotateWithTarget = true;

    void setFollowTarget(SceneObject* target);
    SceneObject* followTarget() const;

private:
    Ref<SceneObject> target_;
};

// An item on the mini-map: its object's position drawn as an icon.
class MapMarker : public Component {
public:
    Color color{1, 0.8f, 0.1f, 1};
    float iconSize = 10;
    // Removes the marker from every map; immediate removal takes it off at once,
    // otherwise it fades out.
    void remove(bool immediate = true);
    bool removed() const { return removed_; }

private:
    bool removed_ = false;
};

}  // namespace tc
