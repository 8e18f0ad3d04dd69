#pragma once

// The four-lane hull operand's queries: per-lane centre and shift, and the
// support mapping through which the minimum-depth search reaches hulls.

#include "phys_collision/collision_tasks/minkowski_support.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/shapes/container.hpp"
#include "phys_collision/shapes/convex_hull/convex_hull.hpp"

#include "lanes/vec3x4.hpp"

#include <cstddef>
#include <string_view>

namespace phys_collision::collision_tasks {

/// The hull behind a runtime hull id, or nullptr when it does not resolve.
const shapes::convex_hull::ConvexHull* find_hull(const shapes::ShapeContainer& container, std::uint64_t id);

/// The hull behind `id`; a `Panic` with `message` when it does not resolve.
const shapes::convex_hull::ConvexHull& hull_or_panic(const shapes::ShapeContainer& container, std::uint64_t id,
                                                     std::string_view message);

/// The container of a hull tester's pair; a `Panic` with `message` without one.
const shapes::ShapeContainer& container_or_panic(const shapes::ShapeContainer* container, std::string_view message);

/// Per-lane hull centre (working frame) of lanes below `count`; 0 elsewhere.
lanes::Vec3x4 get_center(const ConvexHullWide& hulls, const shapes::ShapeContainer& container, std::size_t count);
/// Per-lane hull shift of lanes below `count`; 0 elsewhere and without a shift.
lanes::Vec3x4 get_convexhull_shift_wide(const ConvexHullWide& hulls, const shapes::ShapeContainer& container,
                                        std::size_t count);
/// Per-lane hull size of lanes below `count` ("hull must exist" for a hull
/// that does not resolve); 0 elsewhere.
lanes::F32x4 hull_sizes(const ConvexHullWide& hulls, const shapes::ShapeContainer& container, std::size_t count);

template <>
struct MinkowskiSupportWide<ConvexHullWide> {
    /// Skipped lanes and lanes holding the none id give the origin.
    static lanes::Vec3x4 support_point_local_masked(const ConvexHullWide& hulls, const lanes::Vec3x4& d,
                                                    const shapes::ShapeContainer* container, lanes::Mask4 skip);
};

}  // namespace phys_collision::collision_tasks
