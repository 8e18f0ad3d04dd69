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
using broad_phase::Frame;

/// Every node at the identity pose.
struct IdentityWorldPose {
    Frame get_world_pose(std::uint64_t) const { return {}; }
};

/// The scene's tree as the broad phase walks it, in flat lists so that a
/// walk touches little memory: per node its parent, children and colliders,
/// and per collider its node.
struct NodeTable {
    static constexpr std::uint64_t kNoParent = ~std::uint64_t{0};

    /// Where a node's children and colliders start in `children` and
    /// `colliders`; node k's end where node k + 1's start.
    struct Begin {
        std::uint64_t children = 0;
        std::uint64_t colliders = 0;
    };

    std::vector<std::uint64_t> parents;
    /// One per node, then one past the last.
    std::vector<Begin> begins;
    std::vector<std::uint64_t> children;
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
        : transforms_(transforms),
          parents_(table.parents),
          begins_(table.begins.data()),
          children_(table.children.data()),
          colliders_(table.colliders.data()),
          collider_nodes_(table.collider_nodes),
          node_local_aabbs_(node_local_aabbs) {}

    /// The node's world pose (the transform's Eᵀ and r).
    Frame get_world_pose(std::uint64_t node) const {
        const auto& t = vorrik_utils::check::at(transforms_, node);
        return {t.rotation.transpose(), t.translation};
    }

    /// The node's `GlobalTransforms` entry, whose rotation is the transpose
    /// of the world pose's.
    const tarquen_math::spatial::transform::PluckerTransform& world_transform(std::uint64_t node) const {
        return vorrik_utils::check::at(transforms_, node);
    }

    /// A link's parent link (none for the world link); node 0 for a mocap node.
    std::optional<std::uint64_t> get_parent(std::uint64_t node) const {
        const std::uint64_t parent = parents_[node];
        return parent == NodeTable::kNoParent ? std::nullopt : std::optional(parent);
    }

    // The lookups below run at every step of the tree walk; inlining them
    // is forced because the walk is too large for the compiler to choose it.

    /// Node 0: the root children; a link: its child links; a mocap node: none.
    [[gnu::always_inline]] std::span<const std::uint64_t> get_children(std::uint64_t node) const {
        const std::uint64_t first = begin(node).children;
        return {children_ + first, begins_[node + 1].children - first};
    }

    /// The colliders the link or mocap body owns, in scene order.
    [[gnu::always_inline]] std::span<const std::uint64_t> get_colliders(std::uint64_t node) const {
        const std::uint64_t first = begin(node).colliders;
        return {colliders_ + first, begins_[node + 1].colliders - first};
    }

    /// The node owning collider `c`.
    [[gnu::always_inline]] std::uint64_t collider_node(std::uint64_t c) const {
        if (c >= collider_nodes_.size()) index_out_of_bounds(collider_nodes_.size(), c);
        return collider_nodes_[c];
    }

    const std::optional<Aabb3>& local_aabb(std::uint64_t node) const { return node_local_aabbs_[node]; }

    std::uint64_t len() const { return parents_.size(); }
    bool is_empty() const { return len() == 0; }

private:
    /// "index out of bounds" for a node at or beyond `len()`.
    [[gnu::always_inline]] const NodeTable::Begin& begin(std::uint64_t node) const {
        if (node >= len()) index_out_of_bounds(len(), node);
        return begins_[node];
    }

    /// The "index out of bounds" panic, kept out of line so that the
    /// lookups above stay small enough to inline into the tree walk.
    [[noreturn]] static void index_out_of_bounds(std::uint64_t len, std::uint64_t index);

    std::span<const tarquen_math::spatial::transform::PluckerTransform> transforms_;
    // The table's lists, read straight from their storage: the table stays
    // as it is while a querier reads it.
    std::span<const std::uint64_t> parents_;
    const NodeTable::Begin* begins_;
    const std::uint64_t* children_;
    const std::uint64_t* colliders_;
    std::span<const std::uint64_t> collider_nodes_;
    std::span<const std::optional<Aabb3>> node_local_aabbs_;
};

}  // namespace rararerud_broadphase::interface::node
