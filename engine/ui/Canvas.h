#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace tc {

struct UiScreen;

// How the user interface under this object meets the screen. It is laid out for the
// reference screen and scaled with the screen size, matching its width (0), its height
// (1) or between the two (in log space): so a desktop window looks the same at any
// size. Where the platform tells the screen's pixel density (a touch screen: a desktop
// window keeps its look, see Platform::screenDpi), the scale is raised until
// touchSize canvas units (the smallest on-screen control) measure touchMillimetres
// (a finger on a phone). Either way it is lowered until the canvas keeps at least
// minSize units (landscape; swapped on a portrait screen) inside the safe rectangle, so
// that a layout made for minSize always fits. Without a canvas the defaults hold.
class Canvas : public Component {
public:
    Vec2 referenceSize{960, 640};
    float matchWidthOrHeight = 0.5f;
    Vec2 minSize{720, 440};
    float touchSize = 64;
    float touchMillimetres = 9;

    // Screen pixels per canvas unit.
    static float scaleFor(float screenW, float screenH, Vec2 reference, float match);
    float scaleFor(float screenW, float screenH) const {
        return scaleFor(screenW, screenH, referenceSize, matchWidthOrHeight);
    }
    float scaleFor(const UiScreen& screen) const;
};

}  // namespace tc
