/*
 * Collects the articulation settings of a prim, but only when the articulation root schema is
 * applied to it. UsdPhysicsArticulation::read makes that check first and then runs the PhysX
 * reader and the filtered-pairs reader on the same prim.
 */
#include "tarquen_usd_scene/schema/articulation.hpp"

#include "tarquen_usd_scene/schema/attribute.hpp"

namespace tarquen_usd_scene {

// Stops the build here if the type no longer satisfies UsdSchemaData.
static_assert(UsdSchemaData<UsdPhysicsArticulation>);

// Only the path of the property is used; the pairs come from the relationship targets, not from an
// attribute value.
UsdPhysicsFilteredPairs UsdPhysicsFilteredPairsReader::read_api_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                                                            UsdSchemaReadContext&) const {
    return {stage.stage()->targets(stage.attribute(view.prim, "physics:filteredPairs").path)};
}

// The typed getters leave a field empty when its value is missing or of another type: an integer
// sleepThreshold is accepted, but a floating-point iteration count is not.
PhysxArticulationApi PhysxArticulationApiReader::read_api_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                                                      UsdSchemaReadContext&) const {
    auto attribute = [&](std::string_view name) { return stage.attribute(view.prim, name); };
    PhysxArticulationApi out;
    out.articulation_enabled = bool_attribute(attribute("physxArticulation:articulationEnabled"));
    out.solver_position_iteration_count = int_attribute(attribute("physxArticulation:solverPositionIterationCount"));
    out.solver_velocity_iteration_count = int_attribute(attribute("physxArticulation:solverVelocityIterationCount"));
    out.sleep_threshold = numeric_attribute(attribute("physxArticulation:sleepThreshold"));
    out.stabilization_threshold = numeric_attribute(attribute("physxArticulation:stabilizationThreshold"));
    out.enabled_self_collisions = bool_attribute(attribute("physxArticulation:enabledSelfCollisions"));
    return out;
}

std::optional<UsdPhysicsArticulation> UsdPhysicsArticulation::read(const UsdStage& stage, std::string_view prim,
                                                                   UsdSchemaReadContext& context) {
    if (!UsdApiViewConstructor("PhysicsArticulationRootAPI").get(stage, prim)) return std::nullopt;
    UsdPhysicsArticulation out;
    // A missing PhysX schema yields a default-built record, so callers cannot tell it from one
    // read with nothing authored.
    out.physx = PhysxArticulationApiReader().read_api_schema(stage, prim, context).value_or(PhysxArticulationApi{});
    out.filtered_pairs = UsdPhysicsFilteredPairsReader().read_api_schema(stage, prim, context);
    out.path = std::string(prim);
    return out;
}

}  // namespace tarquen_usd_scene
