#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

// Spins a rotor model about one of its local axes.
class HeliRotorController : public tc::Behaviour {
public:
    enum class Axis { X = 0, Y = 1, Z = 2 };

    Axis RotateAxis = Axis::X;
    float _rotarSpeed = 0;  // degrees per second
    float rotateDegree = 0;
    tc::Vec3 OriginalRotate{0, 0, 0};

    float RotarSpeed() const { return _rotarSpeed; }
    // Kept within 0..3000.
    void setRotarSpeed(float value);

    void onStart() override;
    void onFrame() override;
};

}  // namespace game
