/*
 * Turns three Euler angles into one unit quaternion: the order picks three coordinate axes, each
 * angle becomes a rotation about its axis, and the Hamilton product joins them from left to right
 * before a final normalisation.
 */
#include "tarquen_math/ext/unit_quat.hpp"

#include "vorrik_utils/error.hpp"

#include <cmath>

namespace tarquen_math::ext {

namespace {

struct Quat {
    float x, y, z, w;
};

Quat hamilton(const Quat& p, const Quat& q) {
    return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
            p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
            p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w,
            p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

/// Rotation by `angle` about coordinate axis `axis` (0 x, 1 y, 2 z).
Quat elementary(int axis, float angle) {
    const float s = std::sin(angle * 0.5f);
    // The half angle makes this a unit quaternion: a quarter turn about z gives z = w ≈ 0.7071.
    Quat q{0.0f, 0.0f, 0.0f, std::cos(angle * 0.5f)};
    (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = s;
    return q;
}

}  // namespace

Eigen::Quaternionf from_euler(EulerOrder order, float a, float b, float c) {
    int axes[3];
    switch (order) {
        case EulerOrder::Zyx: axes[0] = 2, axes[1] = 1, axes[2] = 0; break;
        case EulerOrder::Zxy: axes[0] = 2, axes[1] = 0, axes[2] = 1; break;
        case EulerOrder::Yxz: axes[0] = 1, axes[1] = 0, axes[2] = 2; break;
        case EulerOrder::Yzx: axes[0] = 1, axes[1] = 2, axes[2] = 0; break;
        case EulerOrder::Xyz: axes[0] = 0, axes[1] = 1, axes[2] = 2; break;
        case EulerOrder::Xzy: axes[0] = 0, axes[1] = 2, axes[2] = 1; break;
        default: vorrik_utils::panic("invalid Euler order {}", static_cast<unsigned>(order));
    }
    const Quat q = hamilton(hamilton(elementary(axes[0], a), elementary(axes[1], b)), elementary(axes[2], c));
    // Rounding in the two products can move the length slightly off 1, so it is divided out.
    const float norm = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    Eigen::Quaternionf out;
    // Eigen's coeffs() run x, y, z, w, while its four-scalar constructor takes w first.
    out.coeffs() << q.x / norm, q.y / norm, q.z / norm, q.w / norm;
    return out;
}

}  // namespace tarquen_math::ext
