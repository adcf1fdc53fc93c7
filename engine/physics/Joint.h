#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace tc {

class Rigidbody;

// A ball joint: holds a point of this object's body to the same point of another
// body, each free to turn about it (a trailer on its tractor's hitch). The point is
// `anchor` in this object's axes, taken where both bodies stand when the joint comes
// into the world. The two bodies do not collide with each other, so limits keep them
// apart: `maxSwing` degrees about this object's up axis (a trailer folding round its
// tractor) and `maxTilt` about the other two (pitch and roll), each from where the
// bodies stood when the joint was made. 0 for both: a free ball joint.
class Joint : public Component {
public:
    Ref<Rigidbody> connectedBody;
    Vec3 anchor{0, 0, 0};
    float maxSwing = 0;
    float maxTilt = 0;

    void onActivate() override;
    void onDeactivate() override;

    // The world's handle; owned by the world.
    void* handle = nullptr;
};

}  // namespace tc
