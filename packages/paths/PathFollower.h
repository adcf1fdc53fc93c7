#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace tc {

// Moves its object along a path of points at a constant speed, turning to face the
// way it goes. The points are the children of `path` (in child order, read each
// frame, so moving a marker moves the path) or, without a path object, `points`.
// It starts at its own position and heads for the first point; after the last one it
// goes back to the first when looping, otherwise it stops there.
class PathFollower : public Component {
public:
    Ref<SceneObject> path;
    std::vector<Vec3> points;
    float speed = 5;           // world units per second of game time
    bool loop = true;
    bool faceDirection = true;
    // Degrees per second toward the new heading; 0 or less turns at once.
    float turnSpeed = 0;
    // Only the heading about the vertical axis: road vehicles stay level on slopes.
    bool keepLevel = false;

    void pause();
    void resume();
    bool paused() const { return paused_; }
    // Back to heading for the first point (from wherever the object is now).
    void restart();
    bool finished() const { return finished_; }
    // Index of the point the object is heading for.
    int targetIndex() const { return target_; }
    // The path's points, in world space.
    std::vector<Vec3> waypoints() const;

    void onFrame() override;

private:
    void face(const Vec3& dir, float dt);
    int target_ = 0;
    bool paused_ = false;
    bool finished_ = false;
};

}  // namespace tc
