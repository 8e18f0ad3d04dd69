#pragma once

// The stage-level facts the conversion reads first (default prim, root
// prims, up axis, unit scale, the first physics scene, free articulation
// roots) and the physics scene with the PhysX scene API.

#include "tarquen_usd_scene/schema/articulation.hpp"
#include "tarquen_usd_scene/schema/framework.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tarquen_usd_scene {

/// A prim with `PhysxSceneAPI` applied: one handle per attribute of the schema.
class PhysxSceneApiView {
public:
    /// Nothing unless `PhysxSceneAPI` is applied.
    static std::optional<PhysxSceneApiView> get(const UsdStage& stage, std::string_view prim);

    const PrimRef& prim() const { return prim_; }
    /// Each handle names its "physxScene:" attribute; it may be unauthored.
    usd_reader::Property bounce_threshold_attr() const { return attr("physxScene:bounceThreshold"); }
    usd_reader::Property friction_offset_threshold_attr() const { return attr("physxScene:frictionOffsetThreshold"); }
    usd_reader::Property friction_correlation_distance_attr() const { return attr("physxScene:frictionCorrelationDistance"); }
    usd_reader::Property max_bias_coefficient_attr() const { return attr("physxScene:maxBiasCoefficient"); }
    usd_reader::Property collision_system_attr() const { return attr("physxScene:collisionSystem"); }
    usd_reader::Property solver_type_attr() const { return attr("physxScene:solverType"); }
    usd_reader::Property broadphase_type_attr() const { return attr("physxScene:broadphaseType"); }
    usd_reader::Property friction_type_attr() const { return attr("physxScene:frictionType"); }
    usd_reader::Property enable_ccd_attr() const { return attr("physxScene:enableCCD"); }
    usd_reader::Property enable_stabilization_attr() const { return attr("physxScene:enableStabilization"); }
    usd_reader::Property update_type_attr() const { return attr("physxScene:updateType"); }
    usd_reader::Property enable_gpu_dynamics_attr() const { return attr("physxScene:enableGPUDynamics"); }
    usd_reader::Property enable_enhanced_determinism_attr() const { return attr("physxScene:enableEnhancedDeterminism"); }
    usd_reader::Property enable_residual_reporting_attr() const { return attr("physxScene:enableResidualReporting"); }
    usd_reader::Property enable_external_forces_every_iteration_attr() const { return attr("physxScene:enableExternalForcesEveryIteration"); }
    usd_reader::Property enable_scene_query_support_attr() const { return attr("physxScene:enableSceneQuerySupport"); }
    usd_reader::Property gpu_max_rigid_contact_count_attr() const { return attr("physxScene:gpuMaxRigidContactCount"); }
    usd_reader::Property gpu_max_rigid_patch_count_attr() const { return attr("physxScene:gpuMaxRigidPatchCount"); }
    usd_reader::Property gpu_heap_capacity_attr() const { return attr("physxScene:gpuHeapCapacity"); }
    usd_reader::Property gpu_found_lost_pairs_capacity_attr() const { return attr("physxScene:gpuFoundLostPairsCapacity"); }
    usd_reader::Property gpu_found_lost_aggregate_pairs_capacity_attr() const { return attr("physxScene:gpuFoundLostAggregatePairsCapacity"); }
    usd_reader::Property gpu_total_aggregate_pairs_capacity_attr() const { return attr("physxScene:gpuTotalAggregatePairsCapacity"); }
    usd_reader::Property gpu_max_soft_body_contacts_attr() const { return attr("physxScene:gpuMaxSoftBodyContacts"); }
    usd_reader::Property gpu_max_deformable_surface_contacts_attr() const { return attr("physxScene:gpuMaxDeformableSurfaceContacts"); }
    usd_reader::Property gpu_max_particle_contacts_attr() const { return attr("physxScene:gpuMaxParticleContacts"); }
    usd_reader::Property gpu_max_num_partitions_attr() const { return attr("physxScene:gpuMaxNumPartitions"); }
    usd_reader::Property gpu_collision_stack_size_attr() const { return attr("physxScene:gpuCollisionStackSize"); }
    usd_reader::Property invert_collision_group_filter_attr() const { return attr("physxScene:invertCollisionGroupFilter"); }
    usd_reader::Property report_kinematic_kinematic_pairs_attr() const { return attr("physxScene:reportKinematicKinematicPairs"); }
    usd_reader::Property report_kinematic_static_pairs_attr() const { return attr("physxScene:reportKinematicStaticPairs"); }
    usd_reader::Property min_position_iteration_count_attr() const { return attr("physxScene:minPositionIterationCount"); }
    usd_reader::Property max_position_iteration_count_attr() const { return attr("physxScene:maxPositionIterationCount"); }
    usd_reader::Property min_velocity_iteration_count_attr() const { return attr("physxScene:minVelocityIterationCount"); }
    usd_reader::Property max_velocity_iteration_count_attr() const { return attr("physxScene:maxVelocityIterationCount"); }
    usd_reader::Property time_steps_per_second_attr() const { return attr("physxScene:timeStepsPerSecond"); }

private:
    PhysxSceneApiView(const UsdStage& stage, PrimRef prim) : stage_(&stage), prim_(std::move(prim)) {}
    usd_reader::Property attr(std::string_view name) const { return stage_->attribute(prim_, name); }

    const UsdStage* stage_;
    PrimRef prim_;
};

/// What `scene_api` finds: whether the API is applied, and the step rate.
struct PhysxSceneApi {
    std::optional<double> time_steps_per_second;
};

/// Records the authored unsupported PhysX scene attributes in table order;
/// nothing when `PhysxSceneAPI` is not applied.
std::optional<PhysxSceneApi> scene_api(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context);

/// A "PhysicsScene" prim: gravity as authored and the PhysX step rate.
struct UsdPhysicsScene {
    std::optional<std::array<double, 3>> gravity_direction;
    std::optional<double> gravity_magnitude;
    /// From `PhysxSceneAPI`, absent without it.
    std::optional<double> time_steps_per_second;
    bool operator==(const UsdPhysicsScene&) const = default;

    /// Nothing unless the prim's type name is "PhysicsScene".
    static std::optional<UsdPhysicsScene> read(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context);
};

/// The typed reader of "PhysicsScene" prims.
class UsdPhysicsSceneReader final : public UsdTypedSchemaReader<UsdPhysicsScene> {
public:
    UsdPhysicsScene read_typed_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                           UsdSchemaReadContext& context) const override;
};

/// The stage-level facts, read in one pass over the prims.
struct UsdSceneData {
    /// The default prim as an absolute path.
    std::optional<std::string> default_prim;
    /// Paths of the root prims, in stage order.
    std::vector<std::string> root_prims;
    /// "Y" when not authored.
    std::string up_axis;
    std::optional<double> meters_per_unit;
    /// The first physics scene in traversal order.
    std::optional<UsdPhysicsScene> physics_scene;
    /// The path of `physics_scene`.
    std::optional<std::string> physics_scene_path;
    /// Articulation roots on prims that are neither a body nor a joint.
    std::vector<UsdPhysicsArticulation> articulations;
    bool operator==(const UsdSceneData&) const = default;

    /// Records the unsupported `PhysxSceneAPI` attributes of the first physics scene.
    static UsdSceneData read(const UsdStage& stage, UsdSchemaReadContext& context);
};

}  // namespace tarquen_usd_scene
