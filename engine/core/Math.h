#pragma once
// World axes: x right (east), y up, z forward (north). Euler angles in degrees,
// applied z first, then x, then y. Positive y turns +z toward +x; positive x turns +z
// toward -y (nose down); positive z turns +x toward +y.
#define GLM_FORCE_XYZW_ONLY
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace tc {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kRight{1, 0, 0};

// Quaternion for Euler angles (degrees) in the engine's order.
Quat quatFromEuler(const Vec3& eulerDegrees);
// Euler angles (degrees) of a rotation, each in [0, 360).
Vec3 eulerFromQuat(const Quat& q);
// Rotation whose forward axis points along dir, with up as the up hint.
Quat lookRotation(const Vec3& dir, const Vec3& up = kUp);
// Angle in [0, 360).
float wrapAngle(float degrees);
float clamp01(float v);
float lerp(float a, float b, float t);  // t clamped to 0..1

}  // namespace tc
