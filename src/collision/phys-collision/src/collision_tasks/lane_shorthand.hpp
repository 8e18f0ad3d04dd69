#pragma once

// Shorthands the triangle testers share for lane-wide arithmetic.

#include "lanes/vec3x4.hpp"

#include <limits>

namespace phys_collision::collision_tasks::lane_shorthand {

/// The largest finite float: a bound no depth or extent reaches.
inline constexpr float BIG = std::numeric_limits<float>::max();

/// `x` in every lane.
inline lanes::F32x4 f(float x) { return lanes::F32x4::splat(x); }

/// `v` scaled to unit length.
inline lanes::Vec3x4 unit(const lanes::Vec3x4& v) { return v * (f(1.0f) / lanes::length(v)); }

}  // namespace phys_collision::collision_tasks::lane_shorthand
