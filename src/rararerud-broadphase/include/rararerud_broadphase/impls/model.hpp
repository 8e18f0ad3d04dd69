#pragma once

// The model's broad phase: bounds that do not change while stepping, the
// filtering data derived from the scene, and the algorithm.

#include "rararerud_broadphase/broad_phase/bvh_filter.hpp"
#include "rararerud_broadphase/broad_phase/execute.hpp"
#include "rararerud_broadphase/broad_phase/filter.hpp"
#include "rararerud_broadphase/interface/node.hpp"
#include "rararerud_broadphase/spatial_acc/bvh.hpp"

#include "rararerud_core/model/model.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_hl/model/apparent.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rararerud_broadphase::impls::model {

using broad_phase::Aabb3;
using broad_phase::ColliderLocalBound;
using broad_phase::bvh::IgnoreGroupSummary;
using broad_phase::filter::IgnoreCollisionGroup;

using ApparentModel = rararerud_hl::model::apparent::ApparentModel;

struct BroadPhaseReportFlags {
    /// Keep a copy of the workspace in each world's state (immediate ray casts need it).
    bool workspace = false;
    /// Keep a copy of the step's pairs in each world's state, even with contacts or constraints disabled.
    bool pairs = false;
};

/// The model's broad-phase data (a model component), read-only while stepping.
struct BroadPhaseModel {
    spatial_acc::bvh::RootColliderGrid root_collider_grid;
    std::vector<std::optional<Aabb3>> node_local_aabbs;
    std::vector<ColliderLocalBound> collider_local_bounds;
    /// Per collider its pose in its owner's frame, the rotation quaternion
    /// converted to a matrix once rather than every step; kept apart from
    /// the collider table so that the world-bound refresh reads little memory.
    std::vector<broad_phase::Frame> collider_local_frames;
    /// The world link's child links, then every mocap node.
    std::vector<std::uint64_t> root_children;
    /// Replaces every collider's own margin when set.
    std::optional<float> override_contact_margin;
    broad_phase::filter::CollisionIgnores collision_ignores;
    std::vector<std::uint64_t> infinite_colliders;
    BroadPhaseReportFlags report_flags;
    /// Per collider its collide-group and collide-with masks.
    std::vector<broad_phase::filter::CollisionMasks> collider_masks;
    /// The tree as the broad phase walks it.
    interface::node::NodeTable node_table;
    /// Per collider its geometry, `kNoIndex` for none (the apparent model's table).
    std::vector<std::uint64_t> collider_geometries;

    /// Bounds of every collider and node of the model's `LowPhyScene`, with
    /// `margin_override` replacing the colliders' margins when set.
    static BroadPhaseModel make(const rararerud_core::model::Model& model, std::optional<float> margin_override);
};

/// The model's broad-phase algorithm (a model component); replaceable after compiling.
struct BroadPhaseAlgorithm {
    std::shared_ptr<const broad_phase::ExecuteBroadPhase> algorithm;
};

/// A collider's local bound: its shape's box (none for a plane) grown by `margin`.
ColliderLocalBound local_bound(const rararerud_core::model::collider::Shape& shape,
                               const rararerud_core::model::Model& model, float margin);

/// Unions a finite local bound, placed at the collider's pose, into its node's box.
void add_to_node_box(std::vector<std::optional<Aabb3>>& node_boxes, const rararerud_core::model::scene::LowPhyScene& scene,
                     std::uint64_t collider, const ColliderLocalBound& bound);

/// The world link's colliders gridded at the identity pose with `local_bounds`.
spatial_acc::bvh::RootColliderGrid root_collider_grid(const rararerud_core::model::scene::LowPhyScene& scene,
                                                      std::span<const ColliderLocalBound> local_bounds);

/// Per collider its self-collision group: the topmost link, from the
/// collider's own link up, whose self-collision switch is set.
std::vector<std::optional<IgnoreCollisionGroup>> build_collider_ignore_groups(
    const rararerud_core::model::scene::LowPhyScene& scene, const ApparentModel& links);

struct NodeIgnoreGroupSummaries {
    std::vector<IgnoreGroupSummary> self;
    std::vector<IgnoreGroupSummary> subtree;
};

/// Per node the summary of its own colliders' groups and of its subtree's.
NodeIgnoreGroupSummaries build_node_ignore_group_summaries(
    const rararerud_core::model::scene::LowPhyScene& scene,
    std::span<const std::optional<IgnoreCollisionGroup>> collider_groups, std::uint64_t collider_count);

/// The mask traversal filter of `scene`: per node the masks of its own
/// colliders and of its subtree's, or-ed together.
broad_phase::bvh::BvhCollisionMaskFilter build_node_mask_filter(const rararerud_core::model::scene::LowPhyScene& scene);

}  // namespace rararerud_broadphase::impls::model
