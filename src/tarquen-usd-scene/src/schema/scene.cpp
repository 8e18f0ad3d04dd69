/*
 * Gathers the scene-wide data of a stage: the physics scene, articulations, root prims, default
 * prim and units. UsdSceneData::read makes one pass over the stage's prims and hands the same read
 * context to the schema readers it calls. Reading a physics scene also reads its PhysX API, which
 * supplies the step rate and reports the authored settings listed as unsupported to that context.
 */
#include "tarquen_usd_scene/schema/scene.hpp"

#include "tarquen_usd_scene/schema/attribute.hpp"
#include "tarquen_usd_scene/schema/body.hpp"
#include "tarquen_usd_scene/schema/joint.hpp"

namespace tarquen_usd_scene {

static_assert(UsdSchemaData<UsdPhysicsScene>);

std::optional<PhysxSceneApiView> PhysxSceneApiView::get(const UsdStage& stage, std::string_view prim) {
    const auto view = UsdApiViewConstructor("PhysxSceneAPI").get(stage, prim);
    if (!view) return std::nullopt;
    return PhysxSceneApiView(stage, view->prim);
}

// Returns nothing, and records nothing, when the prim lacks PhysxSceneAPI. Otherwise the step rate
// is the one setting whose value is carried into the result.
std::optional<PhysxSceneApi> scene_api(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context) {
    const auto view = PhysxSceneApiView::get(stage, prim);
    if (!view) return std::nullopt;
    const std::array unsupported = {
            view->bounce_threshold_attr(),
            view->friction_offset_threshold_attr(),
            view->friction_correlation_distance_attr(),
            view->max_bias_coefficient_attr(),
            view->collision_system_attr(),
            view->solver_type_attr(),
            view->broadphase_type_attr(),
            view->friction_type_attr(),
            view->enable_ccd_attr(),
            view->enable_stabilization_attr(),
            view->update_type_attr(),
            view->enable_gpu_dynamics_attr(),
            view->enable_enhanced_determinism_attr(),
            view->enable_residual_reporting_attr(),
            view->enable_external_forces_every_iteration_attr(),
            view->enable_scene_query_support_attr(),
            view->gpu_max_rigid_contact_count_attr(),
            view->gpu_max_rigid_patch_count_attr(),
            view->gpu_heap_capacity_attr(),
            view->gpu_found_lost_pairs_capacity_attr(),
            view->gpu_found_lost_aggregate_pairs_capacity_attr(),
            view->gpu_total_aggregate_pairs_capacity_attr(),
            view->gpu_max_soft_body_contacts_attr(),
            view->gpu_max_deformable_surface_contacts_attr(),
            view->gpu_max_particle_contacts_attr(),
            view->gpu_max_num_partitions_attr(),
            view->gpu_collision_stack_size_attr(),
            view->invert_collision_group_filter_attr(),
            view->report_kinematic_kinematic_pairs_attr(),
            view->report_kinematic_static_pairs_attr(),
            view->min_position_iteration_count_attr(),
            view->max_position_iteration_count_attr(),
            view->min_velocity_iteration_count_attr(),
            view->max_velocity_iteration_count_attr(),
    };
    // Only authored attributes are reported, so a scene that leaves these settings at their
    // defaults adds no entries.
    for (const auto& attribute : unsupported)
        if (attribute_is_authored(attribute))
            context.record_unsupported_authored_attr(view->prim(), "PhysxSceneAPI", attribute_name(attribute));
    return PhysxSceneApi{numeric_attribute(view->time_steps_per_second_attr())};
}

UsdPhysicsScene UsdPhysicsSceneReader::read_typed_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                                              UsdSchemaReadContext& context) const {
    // This call must run even where its value goes unused, because it also records the unsupported
    // attributes in the context.
    const auto physx = scene_api(stage, view.prim.path(), context);
    UsdPhysicsScene out;
    out.gravity_direction = vec3_attribute(stage.attribute(view.prim, "physics:gravityDirection"));
    out.gravity_magnitude = numeric_attribute(stage.attribute(view.prim, "physics:gravityMagnitude"));
    // Without the PhysX API the step rate keeps the state it has in a fresh UsdPhysicsScene.
    if (physx) out.time_steps_per_second = physx->time_steps_per_second;
    return out;
}

std::optional<UsdPhysicsScene> UsdPhysicsScene::read(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context) {
    return read_typed<UsdPhysicsScene>(UsdPhysicsSceneReader(), "PhysicsScene", stage, prim, context);
}

UsdSceneData UsdSceneData::read(const UsdStage& stage, UsdSchemaReadContext& context) {
    UsdSceneData out;
    for (const auto& prim : stage.prims()) {
        const auto& path = prim.path();
        // The first prim that reads as a PhysicsScene wins. Later ones are not read at all, so
        // their unsupported attributes do not reach the context either.
        if (!out.physics_scene) {
            out.physics_scene = UsdPhysicsScene::read(stage, path, context);
            if (out.physics_scene) out.physics_scene_path = path;
        }
        // An articulation is read only from prims that are neither a body nor a joint. A prim that
        // is one of these is passed over here even if it also carries articulation data.
        if (UsdPhysicsBody::exists(stage, path) || UsdPhysicsJoint::exists(stage, path)) continue;
        if (auto articulation = UsdPhysicsArticulation::read(stage, path, context)) out.articulations.push_back(std::move(*articulation));
    }
    // Root names come without a leading slash, so "World" is stored as the path "/World".
    for (const auto& name : stage.stage()->root_prim_names()) out.root_prims.push_back("/" + name);
    out.default_prim = stage.default_prim_path();
    out.up_axis = stage.up_axis();
    out.meters_per_unit = stage.meters_per_unit();
    return out;
}

}  // namespace tarquen_usd_scene
