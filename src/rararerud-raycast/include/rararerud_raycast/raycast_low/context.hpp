#pragma once

// Closest-hit ray casts against one world after a step ("immediate" ray
// casts): candidates through the broad-phase structures the world kept,
// then the exact test of each candidate that could still be nearer.

#include "rararerud_raycast/raycast_low/complex_shapes.hpp"
#include "rararerud_raycast/rayaabb/candidates.hpp"

#include "phys_raycast/ray.hpp"

#include "rararerud_broadphase/impls/data.hpp"
#include "rararerud_hl/model/geom_sizes.hpp"
#include "rararerud_broadphase/impls/model.hpp"

#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/model/scene.hpp"

#include "vorrik_utils/mem/object.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstdint>
#include <optional>
#include <span>

namespace rararerud_raycast::raycast_low {

/// World-space origin and unit direction.
using phys_raycast::Ray;

struct RaycastInfo {
    Ray ray;
    /// The largest distance reported, inclusive.
    float max_distance = 0.0f;
    /// Whether a ray starting inside a collider reports it at distance 0.
    bool enable_inside_hit = false;
};

struct RaycastResult {
    /// In the low-level scene.
    std::uint64_t collider_index = 0;
    /// Along the ray from its origin.
    float distance = 0.0f;
    /// Unit length, world space.
    Eigen::Vector3f normal = Eigen::Vector3f::Zero();
};

/// A collider's world pose: its owner's global transform composed with the
/// collider's pose in the owner's frame.
struct ColliderPose {
    Eigen::Quaternionf rotation;
    Eigen::Vector3f translation;
};

ColliderPose collider_world_pose(const rararerud_core::model::scene::LowPhyScene& scene,
                                 const rararerud_core::data::kinematics::GlobalTransforms& transforms,
                                 std::uint64_t collider);

/// Casts against one world: reads the model, the world's state and the
/// broad-phase workspace the world kept, and changes nothing but its own
/// candidate list. Built and used on one thread: the list comes from that
/// thread's pools and goes back there when the context is destroyed.
class RaycastContext {
public:
    /// `RaycastError` when the world keeps no broad-phase workspace (the
    /// model's `report_flags.workspace` is off, or no broad phase has run
    /// since it was switched on). Needs `LowPhyScene`, `BroadPhaseModel`
    /// and `ComplexLowCollisionShapes` in the model and `GlobalTransforms`
    /// in the world.
    RaycastContext(const rararerud_core::model::Model& model, const rararerud_core::data::InstanceState& state);
    /// Casts through `workspace`, the broad-phase scratch of the step in
    /// progress (stages that cast during a step, before any report).
    RaycastContext(const rararerud_core::model::Model& model, const rararerud_core::data::InstanceState& state,
                   const rararerud_broadphase::impls::data::BroadPhaseWorkspace& workspace);

    /// The nearest hit within `info.max_distance`, none on a miss. Of hits
    /// at the same distance the one gathered first wins: colliders found
    /// through the broad-phase structure before planes.
    std::optional<RaycastResult> cast_closest(const RaycastInfo& info);

    /// `cast_closest` ignoring every collider of `excluded`, in any order.
    std::optional<RaycastResult> cast_closest_filtered(const RaycastInfo& info,
                                                       std::span<const std::uint64_t> excluded);

private:
    /// `excluded` sorted ascending.
    std::optional<RaycastResult> cast(const RaycastInfo& info, std::span<const std::uint64_t> excluded);

    const rararerud_core::model::Model& model_;
    const rararerud_core::data::InstanceState& state_;
    const rararerud_broadphase::impls::data::BroadPhaseWorkspace& workspace_;
    const rararerud_core::model::scene::LowPhyScene& scene_;
    const rararerud_broadphase::impls::model::BroadPhaseModel& broad_;
    const rararerud_core::data::kinematics::GlobalTransforms& transforms_;
    /// The world's own sizes when the workspace's bounds were computed from them.
    const rararerud_hl::model::collider::GeomSizes* sizes_;
    LowComplexShapes complex_shapes_;
    vorrik_utils::mem::ObjectPools& pools_;
    vorrik_utils::mem::Guard<rayaabb::RaycastCandidates> candidates_;
};

}  // namespace rararerud_raycast::raycast_low
