/*
 * Answers closest-hit queries against one world state, using the workspace its broad phase left
 * behind. A cast gathers candidates by bounding volume, drops excluded ones, and runs the exact
 * shape test on those that could still beat the best hit. The candidate list is pooled and reused
 * between casts, so casts on one context must not overlap.
 */
#include "rararerud_raycast/raycast_low/context.hpp"

#include "rararerud_raycast/error.hpp"
#include "rararerud_raycast/rayaabb/ray_aabbs.hpp"

#include "phys_raycast/shape_raycast_ext.hpp"

#include "rararerud_broadphase/interface/collider.hpp"

#include "rararerud_core/index_error.hpp"
#include "rararerud_core/query.hpp"
#include "vorrik_utils/check.hpp"

#include <algorithm>
#include <vector>

namespace rararerud_raycast::raycast_low {

namespace {

namespace bp = rararerud_broadphase;
namespace rc = rararerud_core;

const bp::impls::data::BroadPhaseWorkspace& kept_workspace(const rc::data::InstanceState& state) {
    const auto* workspace = state.components.find<bp::impls::data::BroadPhaseWorkspace>();
    if (workspace == nullptr) throw RaycastError();
    return *workspace;
}

}  // namespace

ColliderPose collider_world_pose(const rc::model::scene::LowPhyScene& scene,
                                 const rc::data::kinematics::GlobalTransforms& transforms, std::uint64_t collider) {
    const auto& owner = vorrik_utils::check::at(transforms.transforms,
                                                bp::interface::collider::owner_node(scene, collider));
    // The stored rotation is the transpose of the matrix Eigen needs here; without the transpose
    // the owner would turn the opposite way.
    const Eigen::Quaternionf owner_rotation(Eigen::Matrix3f(owner.rotation.transpose()));
    const auto& local = scene.colliders[collider];
    // The local offset is turned by the owner before the owner's translation is added.
    return {owner_rotation * local.rotation, owner_rotation * local.translation + owner.translation};
}

// Looks the workspace up first, so a state without one throws before any member is built.
RaycastContext::RaycastContext(const rc::model::Model& model, const rc::data::InstanceState& state)
    : RaycastContext(model, state, kept_workspace(state)) {}

// Members initialise in declaration order, so workspace_ must be declared before sizes_, and
// pools_ before candidates_. sizes_ stays null when the workspace recorded no override, which
// keeps the exact test on the same sizes as the bounds.
RaycastContext::RaycastContext(const rc::model::Model& model, const rc::data::InstanceState& state,
                               const bp::impls::data::BroadPhaseWorkspace& workspace)
    : model_(model),
      state_(state),
      workspace_(workspace),
      scene_(rc::query::query<const rc::model::scene::LowPhyScene>(model.components())),
      broad_(rc::query::query<const bp::impls::model::BroadPhaseModel>(model.components())),
      transforms_(rc::query::query<const rc::data::kinematics::GlobalTransforms>(state.components)),
      sizes_(workspace_.overridden.generation ? state.components.find<rararerud_hl::model::collider::GeomSizes>() : nullptr),
      complex_shapes_(
          rc::query::query<const rararerud_collision::low::model::ComplexLowCollisionShapes>(model.components())),
      pools_(vorrik_utils::mem::mem_pool()),
      candidates_(pools_.take<rayaabb::RaycastCandidates>()) {}

std::optional<RaycastResult> RaycastContext::cast_closest(const RaycastInfo& info) { return cast(info, {}); }

std::optional<RaycastResult> RaycastContext::cast_closest_filtered(const RaycastInfo& info,
                                                                   std::span<const std::uint64_t> excluded) {
    // Empty and already ascending lists go straight through without a copy; repeats still count as
    // sorted.
    if (std::is_sorted(excluded.begin(), excluded.end())) return cast(info, excluded);
    // The search below needs ascending order; a caller's list may come in any.
    auto sorted = pools_.take<std::vector<std::uint64_t>>();
    sorted->assign(excluded.begin(), excluded.end());
    std::sort(sorted->begin(), sorted->end());
    return cast(info, *sorted);
}

// Requires excluded in ascending order, because membership is a binary search.
std::optional<RaycastResult> RaycastContext::cast(const RaycastInfo& info, std::span<const std::uint64_t> excluded) {
    auto& candidates = *candidates_;
    // The list still holds the previous cast's candidates, and gathering appends.
    candidates.list.clear();
    rayaabb::ray_aabbs(model_, state_, workspace_, {info.ray.origin, info.ray.direction, info.max_distance}, pools_,
                       candidates);
    std::optional<RaycastResult> best;
    for (const rayaabb::Candidate& candidate : candidates.list) {
        const std::uint64_t c = candidate.collider;
        if (!excluded.empty() && std::binary_search(excluded.begin(), excluded.end(), c)) continue;
        // The entry distance is a lower bound on the exact hit, so a candidate entering at 2.0
        // cannot improve on a best of 2.0. Candidates are unsorted, so a late entry skips this one
        // and does not end the loop.
        if (best && best->distance <= candidate.entry) continue;
        const ColliderPose pose = collider_world_pose(scene_, transforms_, c);
        rc::model::collider::Shape shape = vorrik_utils::check::at(scene_.colliders, c).shape;
        if (sizes_ != nullptr) {
            const std::uint64_t geometry = vorrik_utils::check::at(broad_.collider_geometries, c);
            // A collider without a geometry index has no per-world size and keeps its modelled
            // shape.
            if (geometry != rc::kNoIndex) {
                const std::span<const rararerud_hl::model::collider::SizeTriple> sizes = sizes_->sizes();
                shape = rararerud_hl::model::collider::sized_shape(shape, vorrik_utils::check::at(sizes, geometry));
            }
        }
        // The last argument is the inverse of enable_inside_hit: true makes the test ignore a
        // shape the ray starts in.
        const std::optional<phys_raycast::RayHit> hit = phys_raycast::shape_raycast_ext::ray_cast(
            shape, &complex_shapes_, pose.rotation, pose.translation, scene_.primitive_axis, info.ray,
            info.max_distance, !info.enable_inside_hit);
        // An equal distance does not replace the best, so ties go to the first candidate gathered.
        if (hit && !(best && best->distance <= hit->distance)) best = RaycastResult{c, hit->distance, hit->normal};
    }
    return best;
}

}  // namespace rararerud_raycast::raycast_low
