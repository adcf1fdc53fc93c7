#pragma once

namespace tc {

// Easing curves for tweens: map a progress of 0..1 to an eased progress that starts
// at 0 and ends at 1 (the back and elastic curves overshoot on the way).
enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    OutBack,
    OutElastic,
    OutBounce,
};

// Progress t is clamped to 0..1 first.
float applyEase(Ease ease, float t);

}  // namespace tc
