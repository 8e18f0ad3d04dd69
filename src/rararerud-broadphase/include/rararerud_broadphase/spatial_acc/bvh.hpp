#pragma once

// The link tree used as a bounding-volume hierarchy: per node the box of its
// own colliders and of its whole subtree, refitted every solve; the work
// lists of one tree walk; and the grid over the static world-link colliders.

#include "rararerud_broadphase/broad_phase/bounds.hpp"
#include "rararerud_broadphase/interface/collider.hpp"
#include "rararerud_broadphase/spatial_acc/grid.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace rararerud_broadphase::spatial_acc::bvh {

using broad_phase::Aabb3;

struct BvhNode {
    /// Both boxes absent; only the presence flags are written, so that a
    /// tree of many nodes is sized without filling every byte.
    BvhNode() {}

    std::optional<Aabb3> subtree_aabb;
    std::optional<Aabb3> self_aabb;
};

/// One node per link and mocap body, index = node number.
struct BvhTree {
    std::vector<BvhNode> nodes;

    /// A node's subtree box.
    std::optional<Aabb3> get_world_aabb(std::uint64_t node) const { return nodes[node].subtree_aabb; }
};

/// Work lists of one tree walk, each last in, first out.
struct TestStack {
    std::vector<std::uint64_t> node_stack{0};
    std::vector<std::pair<std::uint64_t, std::uint64_t>> node_vs_node;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> aabb_vs_node;
    /// (node, plane collider) entries of the plane pass.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> plane_vs_node;

    /// Empties the lists, keeping their storage, with 0 the only node to search.
    void reset() {
        node_stack.assign(1, 0);
        node_vs_node.clear();
        aabb_vs_node.clear();
        plane_vs_node.clear();
    }
};

/// The world link's colliders with a finite box, gridded once, and their union.
struct RootColliderGrid {
    grid::GridInfo grid;
    std::optional<Aabb3> bounds;

    /// Grids `root_colliders` by the boxes `boxes` gives.
    static RootColliderGrid make(std::span<const std::uint64_t> root_colliders,
                                 const interface::collider::RootColliderWorldAabbs& boxes);

    /// Lays the grid out again in place.
    void rebuild(std::span<const std::uint64_t> root_colliders,
                 const interface::collider::RootColliderWorldAabbs& boxes);

    void reset() {
        grid.reset();
        bounds.reset();
    }
};

}  // namespace rararerud_broadphase::spatial_acc::bvh
