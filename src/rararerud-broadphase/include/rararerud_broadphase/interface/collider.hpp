#pragma once

// The collider view of the broad phase and the per-collider world bounds.

#include "rararerud_broadphase/broad_phase/bounds.hpp"

#include "rararerud_core/model/scene.hpp"
#include "tarquen_math/spatial/transform.hpp"
#include "vorrik_utils/check.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>

namespace rararerud_broadphase::interface::collider {

using broad_phase::Aabb3;
using broad_phase::ColliderLocalBound;
using broad_phase::ColliderWorldBound;
using broad_phase::Frame;

/// The node owning collider `c`: its link, or L plus its mocap index.
std::uint64_t owner_node(const rararerud_core::model::scene::LowPhyScene& scene, std::uint64_t c);

/// The colliders of one step: the scene's collider table, the local bounds
/// in force, and the masks the pair filters read.
struct ColliderQuerier {
    const rararerud_core::model::scene::LowPhyScene& scene;
    std::span<const ColliderLocalBound> local_bounds;
    std::span<const std::array<std::uint32_t, 2>> masks;
    /// Per collider its pose in its owner's frame; when empty, each bound
    /// converts the collider's own quaternion and reads its translation.
    std::span<const Frame> local_frames = {};

    std::uint64_t len() const { return scene.colliders.size(); }

    /// The world bound of collider `i` with its owner at the pose that
    /// `poses` gives (anything with `get_world_pose(node)`).
    template <class Poses>
    ColliderWorldBound calc_world_aabb(std::uint64_t i, const Poses& poses) const {
        return world_bound_at(i, poses.get_world_pose(owner_node(scene, i)));
    }

    ColliderWorldBound world_bound_at(std::uint64_t i, const Frame& owner) const;

    /// Whether `world_boxes_at` serves collider `i`: its local bound is a
    /// box and the local frames are kept.
    bool has_boxed_frame(std::uint64_t i) const {
        return !local_frames.empty() && std::holds_alternative<Aabb3>(vorrik_utils::check::at(local_bounds, i));
    }

    /// The world boxes of four colliders that `has_boxed_frame` accepts,
    /// their owners placed by the transforms `owners` (rotation Eᵀ, the
    /// transpose of the world pose's): what `world_bound_at` gives them at
    /// those poses, to the bit, worked one collider per lane.
    std::array<Aabb3, 4> world_boxes_at(
        const std::array<std::uint64_t, 4>& ids,
        const std::array<const tarquen_math::spatial::transform::PluckerTransform*, 4>& owners) const;
};

/// World boxes of the world link's colliders, computed at the identity pose;
/// absent for an infinite collider and for an index not in the map.
struct RootColliderWorldAabbs {
    std::unordered_map<std::uint64_t, std::optional<Aabb3>> boxes;

    std::optional<Aabb3> get_world_aabb(std::uint64_t index) const {
        const auto found = boxes.find(index);
        return found == boxes.end() ? std::nullopt : found->second;
    }
};

}  // namespace rararerud_broadphase::interface::collider
