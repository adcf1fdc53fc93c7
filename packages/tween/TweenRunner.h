#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "packages/tween/Ease.h"

namespace tc {

// One turn of a local Euler angle (axis 0 x, 1 y, 2 z).
struct RotationTween {
    int axis = 0;
    float start = 0;   // the angle at the beginning (read when the tween begins, unless fixed)
    float end = 0;
    bool startFixed = false;  // rotate-from: the start was set when the tween was made
    float time = 1;
    float delay = 0;
    Ease ease = Ease::Linear;
    float elapsed = 0;
    bool begun = false;
};

// Advances the tweens of its object every frame by the scaled frame time.
class TweenRunner : public Component {
public:
    // Replaces an unfinished tween about the same axis.
    void add(const RotationTween& t);
    void clear() { tweens_.clear(); }
    size_t count() const { return tweens_.size(); }

    void onFrame() override;

private:
    void begin(RotationTween& t);
    std::vector<RotationTween> tweens_;
};

}  // namespace tc
