/*
 * Turns a ray into a list of colliders it may hit, each with the distance at which the ray enters
 * its bound. Finite colliders come from whichever acceleration structure the workspace holds, or
 * from a plain loop over all of them; infinite planes are then tested one by one. The list is
 * unsorted and is appended to, so the caller clears it and runs the exact shape tests.
 */
#include "rararerud_raycast/rayaabb/ray_aabbs.hpp"

#include "rararerud_raycast/rayaabb/bvh.hpp"
#include "rararerud_raycast/rayaabb/grid.hpp"

#include "rararerud_hl/model/geom_sizes.hpp"
#include "rararerud_broadphase/impls/model.hpp"
#include "rararerud_broadphase/interface/collider.hpp"

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/query.hpp"
#include "vorrik_utils/check.hpp"

#include <cmath>

namespace rararerud_raycast::rayaabb {

namespace {

namespace bp = rararerud_broadphase;
namespace rc = rararerud_core;
using bp::spatial_acc::AccelerationStructureKind;

/// Every collider with a finite local bound, boxed at its owner's current pose.
void ray_aabbs_brute_force(const bp::interface::collider::ColliderQuerier& colliders,
                           const bp::interface::node::LinkQuerier& nodes, const AabbRay& ray, RaycastCandidates& out) {
    for (std::uint64_t c = 0; c < colliders.len(); ++c) {
        // This filter must mirror the std::get below, which throws if the world bound is not a
        // box.
        if (!std::holds_alternative<bp::broad_phase::Aabb3>(vorrik_utils::check::at(colliders.local_bounds, c))) {
            continue;
        }
        const bp::broad_phase::ColliderWorldBound bound = colliders.calc_world_aabb(c, nodes);
        append_if_met(ray, std::get<bp::broad_phase::Aabb3>(bound), c, out);
    }
}

/// The infinite colliders whose plane the ray crosses within its maximum distance.
void ray_planes(std::span<const std::uint64_t> planes, const bp::broad_phase::ColliderWorldBoundCache& world_bounds,
                std::uint64_t up_axis, const AabbRay& ray, RaycastCandidates& out) {
    for (const std::uint64_t p : planes) {
        // An infinite collider's cached bound is a pose instead of a box; its plane passes through
        // the pose's position.
        const auto* pose = std::get_if<bp::broad_phase::Pose>(&world_bounds.get(p));
        if (pose == nullptr) vorrik_utils::check::unreachable("an infinite collider with a finite world bound");
        // The normal is the pose's column for the up axis; an axis above 2 falls back to column 0.
        const Eigen::Vector3f normal =
            pose->rotation_matrix().col(static_cast<Eigen::Index>(up_axis > 2 ? 0 : up_axis));
        const float denominator = normal.dot(ray.direction);
        // A ray level with the plane has no usable crossing, and the division would blow up.
        if (std::abs(denominator) < 1e-6f) continue;
        // For a plane at z = 0, an origin at z = 3 and direction (0, 0, -1), this is (-3) / (-1) =
        // 3. The sign of the denominator cancels, so a plane is met from either side.
        const float t = (pose->position - ray.origin).dot(normal) / denominator;
        if (t >= 0.0f && t <= ray.max_distance) out.list.push_back({p, t});
    }
}

}  // namespace

void ray_aabbs(const rc::model::Model& model, const rc::data::InstanceState& state,
               const bp::impls::data::BroadPhaseWorkspace& workspace, const AabbRay& ray,
               vorrik_utils::mem::ObjectPools& pools, RaycastCandidates& out) {
    const auto& [scene, broad] =
        rc::query::query<const rc::model::scene::LowPhyScene, const bp::impls::model::BroadPhaseModel>(
            model.components());
    const auto& transforms = rc::query::query<const rc::data::kinematics::GlobalTransforms>(state.components);
    // A NaN or infinite origin or direction yields no candidates instead of an error.
    if (!ray.origin.allFinite() || !ray.direction.allFinite()) return;
    // Both halves are needed: the state carries sizes, and the workspace recorded bounds for an
    // override. Otherwise the model's own bounds apply.
    const bool overridden = state.components.find<rararerud_hl::model::collider::GeomSizes>() != nullptr &&
                            workspace.overridden.generation.has_value();
    const auto& in_force = workspace.overridden;
    const bp::interface::node::LinkQuerier nodes(transforms.transforms, broad.node_table,
                                                 overridden ? in_force.node_local_aabbs : broad.node_local_aabbs);
    const auto& acceleration = workspace.acceleration;
    switch (acceleration.kind) {
        case AccelerationStructureKind::Bvh:
            // The walk starts by reading node 0, so an empty tree must be kept from it.
            if (!acceleration.tree.nodes.empty()) {
                bvh::ray_aabbs_bvh_walk({acceleration.tree, nodes, workspace.world_bounds}, ray, pools, out);
            }
            break;
        case AccelerationStructureKind::Grid:
            if (!acceleration.grid.occupied_cells().empty()) grid::ray_aabbs_grid_walk(ray, acceleration.grid, out);
            break;
        case AccelerationStructureKind::BruteForce:
            ray_aabbs_brute_force({scene, overridden ? in_force.collider_local_bounds : broad.collider_local_bounds,
                                   broad.collider_masks},
                                  nodes, ray, out);
            break;
    }
    // Planes go last on purpose of order: the cast keeps the earlier candidate on equal distances,
    // so a finite collider flush with a plane wins.
    ray_planes(broad.infinite_colliders, workspace.world_bounds, scene.primitive_axis, ray, out);
}

}  // namespace rararerud_raycast::rayaabb
