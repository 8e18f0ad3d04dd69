/*
 * Assembles a rigid body record from the schemas applied to one prim and notes authored settings
 * that the record does not carry. UsdPhysicsBody::read requires the rigid body schema, then adds
 * mass, PhysX, collision, articulation and filtered-pair data, each found through its own lookup.
 */
#include "tarquen_usd_scene/schema/body.hpp"

#include "tarquen_usd_scene/schema/attribute.hpp"

#include <array>
#include <fmt/format.h>

namespace tarquen_usd_scene {

static_assert(UsdSchemaData<UsdPhysicsBody>);

// Gives a view only when the PhysX schema is applied, so code holding the result need not check
// again.
std::optional<PhysxRigidBodyApiView> PhysxRigidBodyApiView::get(const UsdStage& stage, std::string_view prim) {
    const auto view = UsdApiViewConstructor("PhysxRigidBodyAPI").get(stage, prim);
    if (!view) return std::nullopt;
    return PhysxRigidBodyApiView(stage, view->prim);
}

// attr("sleepThreshold") names the attribute "physxRigidBody:sleepThreshold".
usd_reader::Property PhysxRigidBodyApiView::attr(std::string_view name) const {
    return stage_->attribute(prim_, fmt::format("physxRigidBody:{}", name));
}

bool UsdPhysicsBody::exists(const UsdStage& stage, std::string_view prim) {
    return UsdApiViewConstructor("PhysicsRigidBodyAPI").get(stage, prim).has_value();
}

std::optional<UsdPhysicsBody> UsdPhysicsBody::read(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context) {
    // Leaves before anything is recorded, so a prim that is no body adds no entries to the
    // context.
    if (!exists(stage, prim)) return std::nullopt;
    const PrimRef ref(prim);
    constexpr std::array<std::string_view, 3> unsupported = {"physics:startsAsleep", "physics:velocity", "physics:angularVelocity"};
    record_authored_attributes(stage, ref, "PhysicsRigidBodyAPI", unsupported, context);
    UsdPhysicsBody out;
    out.kinematic_enabled = bool_attribute(stage.attribute(ref, "physics:kinematicEnabled"));
    out.mass = UsdPhysicsMassReader().read_api_schema(stage, prim, context);
    if (const auto physx = PhysxRigidBodyApiView::get(stage, prim)) {
        // Authored settings in this list are reported through the context and not stored. A
        // setting that gains a field in the record has to leave the list, or it would still be
        // reported as unsupported.
        const std::array attributes = {
            physx->linear_damping_attr(), physx->angular_damping_attr(), physx->max_linear_velocity_attr(),
            physx->max_angular_velocity_attr(), physx->sleep_threshold_attr(), physx->stabilization_threshold_attr(),
            physx->max_depenetration_velocity_attr(), physx->max_contact_impulse_attr(),
            physx->solver_position_iteration_count_attr(), physx->solver_velocity_iteration_count_attr(),
            physx->enable_ccd_attr(), physx->enable_speculative_ccd_attr(), physx->retain_accelerations_attr(),
            physx->enable_gyroscopic_forces_attr(), physx->solve_contact_attr(), physx->locked_pos_axis_attr(),
            physx->locked_rot_axis_attr(), physx->contact_slop_coefficient_attr(), physx->cfm_scale_attr(),
        };
        for (const auto& attribute : attributes)
            if (attribute_is_authored(attribute))
                context.record_unsupported_authored_attr(ref, "PhysxRigidBodyAPI", attribute_name(attribute));
        // Read only under the PhysX schema; without it the field keeps its initial value even if
        // the attribute is authored.
        out.disable_gravity = bool_attribute(stage.attribute(ref, "physxRigidBody:disableGravity"));
    }
    // The collision and articulation reads look up filtered pairs on this same prim too, so one
    // authored list can appear in up to three places of the result.
    out.collision = UsdPhysicsCollision::read(stage, prim, context);
    out.articulation = UsdPhysicsArticulation::read(stage, prim, context);
    out.filtered_pairs = UsdPhysicsFilteredPairsReader().read_api_schema(stage, prim, context);
    return out;
}

}  // namespace tarquen_usd_scene
