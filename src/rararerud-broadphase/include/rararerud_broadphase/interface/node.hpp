#pragma once

// The node view of the broad phase: links 0 … L − 1 (0 the world link), then
// mocap bodies L … L + M − 1, which count as children of node 0.

#include "rararerud_broadphase/broad_phase/bounds.hpp"

#include "rararerud_core/model/scene.hpp"

#include "tarquen_math/spatial/transform.hpp"
#include "vorrik_utils/check.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rararerud_broadphase::interface::node {

using broad_phase::Aabb3;
using broad_phase::Pose;

/// Every node at the identity pose.
struct IdentityWorldPose {
    Pose get_world_pose(std::uint64_t) const { return {}; }
};

/// The scene's tree as the broad phase walks it, in flat lists so that a
/// walk touches little memory: per node its parent, children and colliders,
/// and per collider its node.
struct NodeTable {
    static constexpr std::uint64_t kNoParent = ~std::uint64_t{0};

    std::vector<std::uint64_t> parents;
    /// Node k's children are `children[children_begin[k] .. children_begin[k + 1]]`.
    std::vector<std::uint64_t> children_begin;
    std::vector<std::uint64_t> children;
    std::vector<std::uint64_t> colliders_begin;
    std::vector<std::uint64_t> colliders;
    std::vector<std::uint64_t> collider_nodes;

    /// Node 0's children are `root_children`.
    static NodeTable make(const rararerud_core::model::scene::LowPhyScene& scene,
                          std::span<const std::uint64_t> root_children);
};

/// The nodes of one world's step: poses from its `GlobalTransforms`, tree
/// shape from the model's node table, node boxes from the bounds in force.
class LinkQuerier {
public:
    LinkQuerier(std::span<const tarquen_math::spatial::transform::PluckerTransform> transforms, const NodeTable& table,
                std::span<const std::optional<Aabb3>> node_local_aabbs)
        : transforms_(transforms), table_(table), node_local_aabbs_(node_local_aabbs) {}

    /// The node's world pose (the transform's Eᵀ and r).
    Pose get_world_pose(std::uint64_t node) const {
        const auto& t = vorrik_utils::check::at(transforms_, node);
        return {t.rotation.transpose(), t.translation};
    }

    /// A link's parent link (none for the world link); node 0 for a mocap node.
    std::optional<std::uint64_t> get_parent(std::uint64_t node) const {
        const std::uint64_t parent = table_.parents[node];
        return parent == NodeTable::kNoParent ? std::nullopt : std::optional(parent);
    }

    /// Node 0: the root children; a link: its child links; a mocap node: none.
    std::span<const std::uint64_t> get_children(std::uint64_t node) const {
        return range(table_.children, table_.children_begin, node);
    }

    /// The colliders the link or mocap body owns, in scene order.
    std::span<const std::uint64_t> get_colliders(std::uint64_t node) const {
        return range(table_.colliders, table_.colliders_begin, node);
    }

    /// The node owning collider `c`.
    std::uint64_t collider_node(std::uint64_t c) const { return vorrik_utils::check::at(table_.collider_nodes, c); }

    const std::optional<Aabb3>& local_aabb(std::uint64_t node) const { return node_local_aabbs_[node]; }

    std::uint64_t len() const { return table_.parents.size(); }
    bool is_empty() const { return len() == 0; }

private:
    static std::span<const std::uint64_t> range(const std::vector<std::uint64_t>& items,
                                                const std::vector<std::uint64_t>& begin, std::uint64_t node) {
        const std::uint64_t first = vorrik_utils::check::at(begin, node);
        return {items.data() + first, begin[node + 1] - first};
    }

    std::span<const tarquen_math::spatial::transform::PluckerTransform> transforms_;
    const NodeTable& table_;
    std::span<const std::optional<Aabb3>> node_local_aabbs_;
};

}  // namespace rararerud_broadphase::interface::node
