#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace tc {

// A directional light shining along its object's forward axis.
class Light : public Component {
public:
    float intensity = 1;
    Color color{1, 0.96f, 0.9f, 1};
    bool shadows = true;
};

}  // namespace tc
