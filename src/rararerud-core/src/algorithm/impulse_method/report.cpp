/*
 * Clears solve reports for reuse and computes the world box around an island's colliders.
 */
#include "rararerud_core/algorithm/impulse_method/report.hpp"

#include "rararerud_core/model/scene.hpp"

#include <vorrik_utils/check.hpp>

namespace rararerud_core::algorithm::impulse_method {
namespace check = vorrik_utils::check;

void SolveConstraintsReport::reset_summary() {
    // The list is moved out and back so that its entries and their buffers survive the assignment.
    std::vector<IslandSolveReport> kept = std::move(islands);
    *this = SolveConstraintsReport{};
    islands = std::move(kept);
}

phys_geom::aabb3::Aabb3 IslandSolveReport::compute_aabb(const anyset::AnySet<plugin::Module>& model,
                                                        std::span<const LinkWorldPose> link_poses) const {
    const auto& scene = model.get<rararerud_core::model::scene::LowPhyScene>();
    // Starts inverted so that the first corner replaces both bounds. With no bounded collider the
    // box is returned inverted, min above max.
    phys_geom::aabb3::Aabb3 box{Eigen::Vector3f::Constant(kMaxFinite), Eigen::Vector3f::Constant(-kMaxFinite)};
    for (const auto& [first, end] : links) {
        for (std::uint64_t link = first; link < end; ++link) {
            const rararerud_core::model::link::Link& l = scene.link_at(link);
            if (l.colliders.empty()) continue;
            const LinkWorldPose& pose = check::at(link_poses, link);
            for (const std::uint64_t c : l.colliders) {
                const std::optional<phys_geom::aabb3::Aabb3> local =
                    check::at(scene.colliders, c).compute_local_bound(model);
                if (!local) continue;
                for (int corner = 0; corner < 8; ++corner) {
                    // Each bit picks one axis: corner 5 is binary 101, so max x, min y, max z. All
                    // eight are needed: turning a square of half width 1 by 45 degrees puts its
                    // largest x, about 1.414, at corner (1, -1).
                    const Eigen::Vector3f p((corner & 1) ? local->max.x() : local->min.x(),
                                            (corner & 2) ? local->max.y() : local->min.y(),
                                            (corner & 4) ? local->max.z() : local->min.z());
                    const Eigen::Vector3f world = pose.rotation * p + pose.translation;
                    box.min = box.min.cwiseMin(world);
                    box.max = box.max.cwiseMax(world);
                }
            }
        }
    }
    return box;
}

}  // namespace rararerud_core::algorithm::impulse_method
