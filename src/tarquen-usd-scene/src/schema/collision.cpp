/*
 * Reads mass, collision and material data and normalizes values that stand for "not set".
 * UsdPhysicsCollision::read combines the collision flag, the mesh approximation, the contact
 * offset, mass and filtered pairs; UsdPhysicsMaterial::read joins the general and the PhysX
 * material records. Settings with no field in the result are passed to the context, and an unknown
 * approximation token goes to fail.
 */
#include "tarquen_usd_scene/schema/collision.hpp"

#include "tarquen_usd_scene/error.hpp"
#include "tarquen_usd_scene/schema/attribute.hpp"
#include "vorrik_utils/format.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarquen_usd_scene {

static_assert(UsdSchemaData<UsdPhysicsCollision>);
static_assert(UsdSchemaData<UsdPhysicsMaterial>);

// Zero means "not set" for mass, density, inertia and principal axes, so it leaves those fields
// empty. The center of mass follows a different rule.
UsdPhysicsMass UsdPhysicsMassReader::read_api_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                                          UsdSchemaReadContext&) const {
    auto attribute = [&](std::string_view name) { return stage.attribute(view.prim, name); };
    // Turns 0.0 into an empty result and passes other values through unchanged, negative ones
    // included.
    auto nonzero = [](std::optional<double> v) { return v && *v == 0.0 ? std::nullopt : v; };
    // One nonzero component keeps the whole vector: {0, 0, 3} is stored as it is, and {0, 0, 0} is
    // dropped.
    auto any_nonzero = [](const auto& v) { return std::any_of(v.begin(), v.end(), [](double x) { return x != 0.0; }); };
    UsdPhysicsMass out;
    out.mass = nonzero(numeric_attribute(attribute("physics:mass")));
    out.density = nonzero(numeric_attribute(attribute("physics:density")));
    // The origin is a real position, so {0, 0, 0} is kept here. A single infinite or NaN component
    // drops the whole vector.
    if (const auto c = vec3_attribute(attribute("physics:centerOfMass"));
        c && std::all_of(c->begin(), c->end(), [](double x) { return std::isfinite(x); }))
        out.center_of_mass = c;
    if (const auto d = vec3_attribute(attribute("physics:diagonalInertia")); d && any_nonzero(*d)) out.diagonal_inertia = d;
    // A quaternion of four zeros describes no rotation, so it counts as unset.
    if (const auto q = quat_attribute(attribute("physics:principalAxes")); q && any_nonzero(*q)) out.principal_axes = q;
    return out;
}

UsdCollisionApproximation UsdPhysicsMeshCollisionApi::read_api_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                                                           UsdSchemaReadContext&) const {
    using A = UsdCollisionApproximation;
    const auto token = token_or_string_attribute(stage.attribute(view.prim, "physics:approximation"));
    // With the schema applied but no token authored the answer is None, which differs from the
    // empty optional the caller gets when the schema is absent.
    if (!token) return A::None;
    static constexpr std::array<std::pair<std::string_view, A>, 7> table = {{
        {"none", A::None}, {"convexHull", A::ConvexHull}, {"convexDecomposition", A::ConvexDecomposition},
        {"boundingSphere", A::BoundingSphere}, {"boundingCube", A::BoundingCube},
        {"meshSimplification", A::MeshSimplification}, {"sdf", A::Sdf},
    }};
    // The match is exact and case-sensitive: "convexHull" is accepted, "ConvexHull" falls through
    // to fail.
    for (const auto& [text, value] : table)
        if (*token == text) return value;
    fail(ErrorKind::InvalidData, "invalid PhysicsMeshCollisionAPI physics:approximation token {} on {}",
         vorrik_utils::format::quoted(*token), view.prim.path());
}

// Works by attribute name alone, with no check for an applied schema, so a contact offset counts
// wherever it is authored. The rest offset is only handed over for recording.
std::optional<double> legacy_collider_attrs(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context) {
    const PrimRef ref(prim);
    constexpr std::array<std::string_view, 1> unsupported = {"physxCollider:restOffset"};
    record_authored_attributes(stage, ref, "LegacyPhysxColliderAttrs", unsupported, context);
    return numeric_attribute(stage.attribute(ref, "physxCollider:contactOffset"));
}

std::optional<UsdPhysicsCollision> UsdPhysicsCollision::read(const UsdStage& stage, std::string_view prim,
                                                             UsdSchemaReadContext& context) {
    UsdPhysicsCollision out;
    // An applied schema without an authored flag counts as enabled.
    if (const auto view = UsdApiViewConstructor("PhysicsCollisionAPI").get(stage, prim))
        out.collision_enabled = bool_attribute(stage.attribute(view->prim, "physics:collisionEnabled")).value_or(true);
    out.approximation = UsdPhysicsMeshCollisionApi().read_api_schema(stage, prim, context);
    // Comes before the legacy attributes are looked at, so a prim rejected here adds nothing to
    // the context.
    if (!out.collision_enabled && !out.approximation) return std::nullopt;
    out.contact_offset = legacy_collider_attrs(stage, prim, context);
    out.mass = UsdPhysicsMassReader().read_api_schema(stage, prim, context);
    out.filtered_pairs = UsdPhysicsFilteredPairsReader().read_api_schema(stage, prim, context);
    return out;
}

// Unlike the mass reader, this keeps an authored zero, since a friction or restitution of 0 is a
// meaningful setting.
UsdPhysicsMaterialApi UsdPhysicsMaterialApiReader::read_api_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                                                        UsdSchemaReadContext&) const {
    auto number = [&](std::string_view name) { return numeric_attribute(stage.attribute(view.prim, name)); };
    UsdPhysicsMaterialApi out;
    out.dynamic_friction = number("physics:dynamicFriction");
    out.static_friction = number("physics:staticFriction");
    out.restitution = number("physics:restitution");
    out.density = number("physics:density");
    return out;
}

PhysxMaterialApi PhysxMaterialApiReader::read_api_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                                              UsdSchemaReadContext& context) const {
    constexpr std::array<std::string_view, 3> unsupported = {
        "physxMaterial:frictionCombineMode", "physxMaterial:restitutionCombineMode", "physxMaterial:dampingCombineMode"};
    // The combine modes have no field in the result; this call is their only use.
    record_authored_attributes(stage, view.prim, "PhysxMaterialAPI", unsupported, context);
    PhysxMaterialApi out;
    out.compliant_contact_stiffness = numeric_attribute(stage.attribute(view.prim, "physxMaterial:compliantContactStiffness"));
    out.compliant_contact_damping = numeric_attribute(stage.attribute(view.prim, "physxMaterial:compliantContactDamping"));
    out.compliant_contact_acceleration_spring =
        bool_attribute(stage.attribute(view.prim, "physxMaterial:compliantContactAccelerationSpring"));
    return out;
}

std::optional<UsdPhysicsMaterial> UsdPhysicsMaterial::read(const UsdStage& stage, std::string_view prim,
                                                           UsdSchemaReadContext& context) {
    const auto physics = UsdPhysicsMaterialApiReader().read_api_schema(stage, prim, context);
    const auto physx = PhysxMaterialApiReader().read_api_schema(stage, prim, context);
    // Either schema is enough for a material. The missing half is filled with a default-built
    // record, so a prim with only the PhysX schema still returns both parts.
    if (!physics && !physx) return std::nullopt;
    return UsdPhysicsMaterial{physics.value_or(UsdPhysicsMaterialApi{}), physx.value_or(PhysxMaterialApi{})};
}

}  // namespace tarquen_usd_scene
