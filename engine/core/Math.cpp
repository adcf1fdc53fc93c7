/*
 * Converts between Euler angles, quaternions and directions under the axis rules of the header.
 * quatFromEuler() and eulerFromQuat() must keep the same rotation order, as the matrix cells read
 * back in the second follow from the product built in the first.
 */
#include "engine/core/Math.h"

#include <cmath>

namespace tc {

Quat quatFromEuler(const Vec3& e) {
    Quat qx = glm::angleAxis(glm::radians(e.x), kRight);
    Quat qy = glm::angleAxis(glm::radians(e.y), kUp);
    Quat qz = glm::angleAxis(glm::radians(e.z), kForward);
    return glm::normalize(qy * qx * qz);
}

float wrapAngle(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative such as -1e-9 becomes exactly 360 in float after the addition above, which
    // would break the half-open range.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

Vec3 eulerFromQuat(const Quat& qf) {
    // Work in double so that exact angles (90, 180) read back exactly.
    glm::dquat q(qf.w, qf.x, qf.y, qf.z);
    glm::dmat3 m = glm::mat3_cast(q);  // column-major: m[col][row]
    auto at = [&](int r, int c) { return m[c][r]; };
    double sx = -at(1, 2);
    double x, y, z;
    // Looking straight down, y and z turn about the same axis and only y - z can be recovered, so
    // z is set to 0: (90, 30, 10) reads back as (90, 20, 0). At -90 it is y + z.
    if (sx >= 1.0 - 1e-7) {
        x = 90.0;
        y = glm::degrees(std::atan2(-at(2, 0), at(0, 0)));
        z = 0.0;
    } else if (sx <= -1.0 + 1e-7) {
        x = -90.0;
        y = glm::degrees(std::atan2(-at(2, 0), at(0, 0)));
        z = 0.0;
    } else {
        x = glm::degrees(std::asin(sx));
        y = glm::degrees(std::atan2(at(0, 2), at(2, 2)));
        z = glm::degrees(std::atan2(at(1, 0), at(1, 1)));
    }
    auto wrap = [](double a) {
        a = std::fmod(a, 360.0);
        if (a < 0) a += 360.0;
        float f = float(a);
        if (f >= 360.0f) f = 0.0f;
        return f;
    };
    return {wrap(x), wrap(y), wrap(z)};
}

Quat lookRotation(const Vec3& dirIn, const Vec3& up) {
    float len = glm::length(dirIn);
    if (len < 1e-12f) return Quat(1, 0, 0, 0);
    Vec3 f = dirIn / len;
    // Up cross forward gives right in these axes; the opposite order would mirror the basis.
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Looking straight up or down: pick any right axis perpendicular to f.
        r = glm::cross(Vec3(0, 0, 1), f);
        if (glm::length(r) < 1e-6f) r = Vec3(1, 0, 0);
    }
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }

}  // namespace tc
