/*
 * Turns an infinite collider into a world-space plane: unit normal, offset along it and margin.
 */
#include "rararerud_broadphase/broad_phase/plane.hpp"

#include "vorrik_utils/check.hpp"

namespace rararerud_broadphase::broad_phase {

PlaneBound plane_bound(const SolveContext& ctx, std::uint64_t p) {
    const auto* local = std::get_if<InfiniteLocalBound>(&vorrik_utils::check::at(ctx.querier.colliders.local_bounds, p));
    const auto* pose = std::get_if<Pose>(&ctx.world_bounds.get(p));
    if (local == nullptr || pose == nullptr) {
        vorrik_utils::check::unreachable("an infinite collider without infinite bounds");
    }
    // An up_axis above 2 falls back to column 0. With up_axis 2, no rotation and position (0, 0,
    // 1.5), the offset is 1.5.
    const Eigen::Vector3f normal =
        pose->rotation_matrix().col(static_cast<Eigen::Index>(ctx.up_axis > 2 ? 0 : ctx.up_axis));
    return {normal, normal.dot(pose->position), local->margin};
}

}  // namespace rararerud_broadphase::broad_phase
