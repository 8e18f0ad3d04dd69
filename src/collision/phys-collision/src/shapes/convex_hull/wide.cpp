/*
 * Gathers data from up to four convex hulls into SIMD lanes, looking each hull up in the shape
 * container by its key. The center, shift and size readers fill the first count lanes, while the
 * support query picks its lanes by mask and key. A key that must resolve but does not ends in a
 * panic instead of a default value.
 */
#include "phys_collision/shapes/convex_hull/wide.hpp"

#include "vorrik_utils/error.hpp"

namespace phys_collision::collision_tasks {

using shapes::convex_hull::ConvexHull;

const ConvexHull* find_hull(const shapes::ShapeContainer& container, std::uint64_t id) {
    return container.get<ConvexHull>(shapes::CONVEX_HULL_KIND, id);
}

const ConvexHull& hull_or_panic(const shapes::ShapeContainer& container, std::uint64_t id, std::string_view message) {
    const ConvexHull* hull = find_hull(container, id);
    if (hull == nullptr) vorrik_utils::panic(std::string(message));
    return *hull;
}

const shapes::ShapeContainer& container_or_panic(const shapes::ShapeContainer* container, std::string_view message) {
    if (container == nullptr) vorrik_utils::panic(std::string(message));
    return *container;
}

namespace {

// Shared loop of the vector readers: applies read to the hull of each lane and stores the result.
// A count of 0 returns before the container is looked at, so an empty container is accepted then.
// Counts above 4 are cut to 4, and lanes from count upward are not written.
template <class Read>
lanes::Vec3x4 per_lane(const ConvexHullWide& hulls, const shapes::ShapeContainer& container, std::size_t count,
                       Read read) {
    lanes::Vec3x4 out;
    if (count == 0) return out;
    if (container.empty()) vorrik_utils::panic("invalid shape id");
    for (std::size_t k = 0; k < std::min<std::size_t>(count, 4); ++k) {
        out.set_lane(static_cast<int>(k), read(hull_or_panic(container, hulls.keys[k], "invalid shape id")));
    }
    return out;
}

}  // namespace

lanes::Vec3x4 get_center(const ConvexHullWide& hulls, const shapes::ShapeContainer& container, std::size_t count) {
    return per_lane(hulls, container, count, [](const ConvexHull& h) { return h.center; });
}

lanes::Vec3x4 get_convexhull_shift_wide(const ConvexHullWide& hulls, const shapes::ShapeContainer& container,
                                        std::size_t count) {
    // A hull without a shift reads as zero, so callers can add the result without testing each
    // lane.
    return per_lane(hulls, container, count,
                    [](const ConvexHull& h) { return h.shift.value_or(Eigen::Vector3f::Zero()); });
}

lanes::F32x4 hull_sizes(const ConvexHullWide& hulls, const shapes::ShapeContainer& container, std::size_t count) {
    lanes::F32x4 out;
    for (std::size_t k = 0; k < std::min<std::size_t>(count, 4); ++k) {
        out.set_lane(static_cast<int>(k), hull_or_panic(container, hulls.keys[k], "hull must exist").size());
    }
    return out;
}

lanes::Vec3x4 MinkowskiSupportWide<ConvexHullWide>::support_point_local_masked(const ConvexHullWide& hulls,
                                                                               const lanes::Vec3x4& d,
                                                                               const shapes::ShapeContainer* container,
                                                                               lanes::Mask4 skip) {
    // The container is checked before the lanes, so a null one panics even if every lane is
    // skipped.
    const shapes::ShapeContainer& store =
        container_or_panic(container, "ConvexHullWide::support_point_local called without a container");
    lanes::Vec3x4 out;
    for (int k = 0; k < 4; ++k) {
        const std::uint64_t id = hulls.keys[static_cast<std::size_t>(k)];
        // Skipped lanes and lanes without a shape must not reach the lookup, which would panic on
        // their keys; their output is left unwritten.
        if (skip.lane(k) || id == NONE_PAIR_KEY) continue;
        out.set_lane(k, hull_or_panic(store, id, "hull must exist").support_point_local_narrow(d.lane(k)).point);
    }
    return out;
}

}  // namespace phys_collision::collision_tasks
