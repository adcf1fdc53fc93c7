#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace tc {

// Enabled cameras draw in order of depth (then scene order).
class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
    float depth = 0;
    bool clearDepthOnly = false;  // draws over the cameras before it
    Vec4 viewport{0, 0, 1, 1};    // x, y, w, h as fractions of the screen
    // What lies between the camera and this object (its renderers' bounds) and casts
    // a shadow is drawn thinned out by a screen-door pattern, so the object stays in
    // sight behind a lamp post or a crane (markers without a shadow, such as the
    // guiding arrow, stay whole). Empty: nothing is thinned.
    Ref<SceneObject> keepInView;
};

}  // namespace tc
