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

namespace rararerud_broadphase::interface::node {

using broad_phase::Aabb3;
using broad_phase::Pose;

/// Every node at the identity pose.
struct IdentityWorldPose {
    Pose get_world_pose(std::uint64_t) const { return {}; }
};

/// The nodes of one world's step: poses from its `GlobalTransforms`, tree
/// shape from the scene, node boxes and root children from the bounds in force.
class LinkQuerier {
public:
    LinkQuerier(std::span<const tarquen_math::spatial::transform::PluckerTransform> transforms,
                const rararerud_core::model::scene::LowPhyScene& scene,
                std::span<const std::optional<Aabb3>> node_local_aabbs, std::span<const std::uint64_t> root_children)
        : transforms_(transforms), scene_(scene), node_local_aabbs_(node_local_aabbs), root_children_(root_children) {}

    /// The node's world pose (the transform's Eᵀ and r).
    Pose get_world_pose(std::uint64_t node) const {
        const auto& t = vorrik_utils::check::at(transforms_, node);
        return {t.rotation.transpose(), t.translation};
    }

    /// A link's parent link (none for the world link); node 0 for a mocap node.
    std::optional<std::uint64_t> get_parent(std::uint64_t node) const {
        if (node >= links()) return 0;
        return scene_.links[node].parent;
    }

    /// Node 0: the root children; a link: its child links; a mocap node: none.
    std::span<const std::uint64_t> get_children(std::uint64_t node) const {
        if (node == 0) return root_children_;
        if (node >= links()) return {};
        return scene_.links[node].children;
    }

    /// The colliders the link or mocap body owns, in scene order.
    std::span<const std::uint64_t> get_colliders(std::uint64_t node) const;

    const std::optional<Aabb3>& local_aabb(std::uint64_t node) const { return node_local_aabbs_[node]; }

    std::uint64_t len() const { return links() + scene_.mocaps.size(); }
    bool is_empty() const { return len() == 0; }

private:
    std::uint64_t links() const { return scene_.links.size(); }

    std::span<const tarquen_math::spatial::transform::PluckerTransform> transforms_;
    const rararerud_core::model::scene::LowPhyScene& scene_;
    std::span<const std::optional<Aabb3>> node_local_aabbs_;
    std::span<const std::uint64_t> root_children_;
};

}  // namespace rararerud_broadphase::interface::node
