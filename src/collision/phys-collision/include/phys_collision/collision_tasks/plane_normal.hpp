#pragma once

// The world normal of an infinite plane, exact for axis-aligned planes.

#include "lanes/vec3x4.hpp"

namespace phys_collision::collision_tasks {

/// The plane's local +Y in world axes, `rotation`'s second matrix column,
/// with its middle entry as w² − x² + y² − z². For a unit quaternion that is
/// 1 − 2(x² + z²), but its terms cancel exactly for a quarter turn, whose
/// quaternion has two equal entries: a y-up plane turned to z-up is level to
/// the last bit instead of tilted 6e-8 rad, a tilt that pushed every stack
/// resting on it one way.
inline lanes::Vec3x4 plane_normal(const lanes::Quat3x4& rotation) {
    const lanes::F32x4 two = lanes::F32x4::splat(2.0f);
    const lanes::F32x4& w = rotation.w;
    const lanes::F32x4& x = rotation.x;
    const lanes::F32x4& y = rotation.y;
    const lanes::F32x4& z = rotation.z;
    return {two * (x * y - w * z), (w * w - x * x) + (y * y - z * z), two * (y * z + w * x)};
}

}  // namespace phys_collision::collision_tasks
