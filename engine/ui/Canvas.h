#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace tc {

// How the user interface under this object meets the screen: laid out for the
// reference screen and scaled with the screen size, matching its width (0), its
// height (1) or between the two (in log space). Without a canvas the defaults hold.
class Canvas : public Component {
public:
    Vec2 referenceSize{960, 640};
    float matchWidthOrHeight = 0.5f;

    // Screen pixels per canvas unit.
    static float scaleFor(float screenW, float screenH, Vec2 reference, float match);
    float scaleFor(float screenW, float screenH) const {
        return scaleFor(screenW, screenH, referenceSize, matchWidthOrHeight);
    }
};

}  // namespace tc
