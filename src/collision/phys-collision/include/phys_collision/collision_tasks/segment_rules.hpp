#pragma once

// The two per-lane rules the capsule testers rest on: the closest points of
// two segments given by centre, unit direction and half length, and the
// coplanarity weight that widens one contact point into an interval.

#include "lanes/vec3x4.hpp"

namespace phys_collision::collision_tasks {

struct SegmentPairClosest {
    /// Parameters of the closest points, clamped to the facing intervals.
    lanes::F32x4 ta, tb;
    /// The closest point of the infinite lines on A.
    lanes::F32x4 ta_unclamped;
    /// The part of each segment facing the other (the other's projection, clamped).
    lanes::F32x4 a_min, a_max, b_min, b_max;
};

/// Segments A (centre 0, direction `da`, half length `ha`) and B (centre `c`,
/// direction `db`, half length `hb`). Parallel lines keep a finite parameter
/// through the 1e-15 floor of the denominator.
SegmentPairClosest closest_points_of_segments(const lanes::Vec3x4& da, const lanes::Vec3x4& db, lanes::F32x4 ha,
                                              lanes::F32x4 hb, const lanes::Vec3x4& c);

/// 1 while `da` leaves the plane of `db` and `n` by a squared angle up to
/// lo2, 0 from hi2 on, linear in between; `slope` is 1 / (hi2 − lo2).
lanes::F32x4 coplanarity_weight(const lanes::Vec3x4& da, const lanes::Vec3x4& db, const lanes::Vec3x4& n,
                                lanes::F32x4 hi2, lanes::F32x4 slope);

}  // namespace phys_collision::collision_tasks
