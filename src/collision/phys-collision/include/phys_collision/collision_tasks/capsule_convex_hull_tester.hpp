#pragma once

// Capsule against hull: the minimum-depth search (hull first) gives the
// normal; the capsule's core segment is clipped against the side planes of
// the hull face picked at the witness, and the two clipped ends become up to
// two contacts. A face too steep to the normal gives one contact at the
// witness point instead.

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"
#include "phys_collision/shapes/convex_hull/convex_hull.hpp"

#include <array>
#include <span>

namespace phys_collision::collision_tasks {

/// The range of t for which p0 + t·dir lies in the prism over `face` along
/// `normal`, as (lower numerator, lower denominator, upper numerator, upper
/// denominator). Sides nearly parallel to the line fade toward ±`half_length`;
/// sides within about 0.18 degrees of it are ignored.
std::array<float, 4> select_range_on_segment_vs_hull_face(const Eigen::Vector3f& dir, const Eigen::Vector3f& p0,
                                                          const Eigen::Vector3f& normal,
                                                          const shapes::convex_hull::ConvexHull& hull,
                                                          std::span<const shapes::convex_hull::BundleLane> face,
                                                          float half_length);

template <>
struct ShapeWideTester<CapsuleWide, ConvexHullWide> {
    static void test(const CapsuleWide& a, const ConvexHullWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

}  // namespace phys_collision::collision_tasks
