#pragma once

// The rigid body of a prim (`PhysicsRigidBodyAPI`) with its mass, the one
// supported PhysX rigid-body attribute, collision, articulation root and
// filtered pairs.

#include "tarquen_usd_scene/schema/articulation.hpp"
#include "tarquen_usd_scene/schema/collision.hpp"

#include <optional>
#include <string_view>

namespace tarquen_usd_scene {

/// A prim with `PhysxRigidBodyAPI` applied: one handle per attribute of the schema.
class PhysxRigidBodyApiView {
public:
    /// Nothing unless `PhysxRigidBodyAPI` is applied.
    static std::optional<PhysxRigidBodyApiView> get(const UsdStage& stage, std::string_view prim);

    const PrimRef& prim() const { return prim_; }
    /// Each handle names "physxRigidBody:{attribute}"; it may be unauthored.
    usd_reader::Property cfm_scale_attr() const { return attr("cfmScale"); }
    usd_reader::Property enable_ccd_attr() const { return attr("enableCCD"); }
    usd_reader::Property solve_contact_attr() const { return attr("solveContact"); }
    usd_reader::Property linear_damping_attr() const { return attr("linearDamping"); }
    usd_reader::Property angular_damping_attr() const { return attr("angularDamping"); }
    usd_reader::Property locked_pos_axis_attr() const { return attr("lockedPosAxis"); }
    usd_reader::Property locked_rot_axis_attr() const { return attr("lockedRotAxis"); }
    usd_reader::Property sleep_threshold_attr() const { return attr("sleepThreshold"); }
    usd_reader::Property max_contact_impulse_attr() const { return attr("maxContactImpulse"); }
    usd_reader::Property max_linear_velocity_attr() const { return attr("maxLinearVelocity"); }
    usd_reader::Property max_angular_velocity_attr() const { return attr("maxAngularVelocity"); }
    usd_reader::Property retain_accelerations_attr() const { return attr("retainAccelerations"); }
    usd_reader::Property enable_speculative_ccd_attr() const { return attr("enableSpeculativeCCD"); }
    usd_reader::Property stabilization_threshold_attr() const { return attr("stabilizationThreshold"); }
    usd_reader::Property contact_slop_coefficient_attr() const { return attr("contactSlopCoefficient"); }
    usd_reader::Property enable_gyroscopic_forces_attr() const { return attr("enableGyroscopicForces"); }
    usd_reader::Property max_depenetration_velocity_attr() const { return attr("maxDepenetrationVelocity"); }
    usd_reader::Property solver_position_iteration_count_attr() const { return attr("solverPositionIterationCount"); }
    usd_reader::Property solver_velocity_iteration_count_attr() const { return attr("solverVelocityIterationCount"); }

private:
    PhysxRigidBodyApiView(const UsdStage& stage, PrimRef prim) : stage_(&stage), prim_(std::move(prim)) {}
    usd_reader::Property attr(std::string_view name) const;

    const UsdStage* stage_;
    PrimRef prim_;
};

/// A rigid body; records its unsupported authored attributes (velocities,
/// `startsAsleep` and every PhysX one but `disableGravity`) as it reads.
struct UsdPhysicsBody {
    std::optional<bool> kinematic_enabled;
    std::optional<UsdPhysicsMass> mass;
    /// From "physxRigidBody:disableGravity", the one PhysX attribute used.
    std::optional<bool> disable_gravity;
    std::optional<UsdPhysicsCollision> collision;
    std::optional<UsdPhysicsArticulation> articulation;
    std::optional<UsdPhysicsFilteredPairs> filtered_pairs;
    bool operator==(const UsdPhysicsBody&) const = default;

    /// Whether `PhysicsRigidBodyAPI` is applied to the prim.
    static bool exists(const UsdStage& stage, std::string_view prim);
    /// Nothing unless the prim is a rigid body.
    static std::optional<UsdPhysicsBody> read(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context);
};

}  // namespace tarquen_usd_scene
