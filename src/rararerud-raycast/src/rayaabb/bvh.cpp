/*
 * Gathers colliders whose world boxes a ray meets by walking a node tree depth first from node 0.
 * A pooled stack takes the place of recursion, a subtree box prunes whole branches, and a node's
 * own box guards its colliders. Candidates are appended in visit order, not by distance.
 */
#include "rararerud_raycast/rayaabb/bvh.hpp"

#include "vorrik_utils/check.hpp"

#include <vector>

namespace rararerud_raycast::rayaabb::bvh {

namespace {

bool meets(const AabbRay& ray, const std::optional<phys_geom::aabb3::Aabb3>& box) {
    // An absent box counts as not met, so a node without one is passed over.
    return box && phys_geom::ray_slabs::ray_slabs(*box, ray.origin, ray.inverse).meets_within(ray.max_distance);
}

}  // namespace

void raycast_node_self(const BvhScene& scene, const AabbRay& ray, std::uint64_t node, RaycastCandidates& out) {
    if (!meets(ray, vorrik_utils::check::at(scene.tree.nodes, node).self_aabb)) return;
    for (const std::uint64_t c : scene.nodes.get_colliders(node)) {
        if (const auto* box = rararerud_broadphase::broad_phase::finite_box(scene.world_bounds.get(c))) {
            append_if_met(ray, *box, c, out);
        }
    }
}

void ray_aabbs_bvh_walk(const BvhScene& scene, const AabbRay& ray, vorrik_utils::mem::ObjectPools& pools,
                        RaycastCandidates& out) {
    auto stack = pools.take<std::vector<std::uint64_t>>();
    // The tree must hold a node 0; ray_aabbs checks for an empty tree before calling.
    stack->push_back(0);
    while (!stack->empty()) {
        const std::uint64_t node = stack->back();
        stack->pop_back();
        if (!meets(ray, vorrik_utils::check::at(scene.tree.nodes, node).subtree_aabb)) continue;
        raycast_node_self(scene, ray, node, out);
        for (const std::uint64_t child : scene.nodes.get_children(node)) stack->push_back(child);
    }
}

}  // namespace rararerud_raycast::rayaabb::bvh
