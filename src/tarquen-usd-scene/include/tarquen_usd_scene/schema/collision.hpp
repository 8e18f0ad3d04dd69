#pragma once

// Collision settings of a prim (`PhysicsCollisionAPI`, `PhysicsMeshCollisionAPI`
// and the legacy `physxCollider:` attributes), mass properties
// (`PhysicsMassAPI`) and physics materials (`PhysicsMaterialAPI`,
// `PhysxMaterialAPI`).

#include "tarquen_usd_scene/schema/articulation.hpp"
#include "tarquen_usd_scene/schema/framework.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tarquen_usd_scene {

/// `PhysicsMassAPI`: zero mass and density, a centre of mass with a
/// non-finite component, a zero diagonal inertia and zero principal axes
/// read as absent.
struct UsdPhysicsMass {
    std::optional<double> mass;
    std::optional<double> density;
    std::optional<std::array<double, 3>> center_of_mass;
    std::optional<std::array<double, 3>> diagonal_inertia;
    std::optional<std::array<double, 4>> principal_axes;  // w first
    bool operator==(const UsdPhysicsMass&) const = default;
};

/// Reads `PhysicsMassAPI`, dropping the values `UsdPhysicsMass` reads as absent.
class UsdPhysicsMassReader final : public UsdSingleApplyApiReader<UsdPhysicsMass> {
public:
    UsdPhysicsMass read_api_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                        UsdSchemaReadContext& context) const override;
    const UsdSchemaViewConstructor& view_constructor() const override { return constructor_; }

private:
    UsdApiViewConstructor constructor_{"PhysicsMassAPI"};
};

/// The `physics:approximation` tokens of `PhysicsMeshCollisionAPI`.
enum class UsdCollisionApproximation : std::uint8_t {
    None, ConvexHull, ConvexDecomposition, BoundingSphere, BoundingCube, MeshSimplification, Sdf,
};

/// Reads the approximation of `PhysicsMeshCollisionAPI`: `None` when not
/// authored; an unknown token is an invalid-data error naming the prim.
class UsdPhysicsMeshCollisionApi final : public UsdSingleApplyApiReader<UsdCollisionApproximation> {
public:
    UsdCollisionApproximation read_api_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                                   UsdSchemaReadContext& context) const override;
    const UsdSchemaViewConstructor& view_constructor() const override { return constructor_; }

private:
    UsdApiViewConstructor constructor_{"PhysicsMeshCollisionAPI"};
};

/// A collider prim: its collision switch, mesh approximation, legacy contact
/// offset, mass and filtered pairs.
struct UsdPhysicsCollision {
    /// `physics:collisionEnabled`, true when not authored; absent without
    /// `PhysicsCollisionAPI`.
    std::optional<bool> collision_enabled;
    std::optional<UsdCollisionApproximation> approximation;
    /// From the legacy "physxCollider:contactOffset".
    std::optional<double> contact_offset;
    std::optional<UsdPhysicsMass> mass;
    std::optional<UsdPhysicsFilteredPairs> filtered_pairs;
    bool operator==(const UsdPhysicsCollision&) const = default;

    /// Nothing unless `PhysicsCollisionAPI` or `PhysicsMeshCollisionAPI` is applied.
    static std::optional<UsdPhysicsCollision> read(const UsdStage& stage, std::string_view prim,
                                                   UsdSchemaReadContext& context);
};

/// Records "physxCollider:restOffset" when authored and reads the contact offset.
std::optional<double> legacy_collider_attrs(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context);

/// The friction, restitution and density of `PhysicsMaterialAPI`, as authored.
struct UsdPhysicsMaterialApi {
    std::optional<double> dynamic_friction;
    std::optional<double> static_friction;
    std::optional<double> restitution;
    std::optional<double> density;
    bool operator==(const UsdPhysicsMaterialApi&) const = default;
};

/// Reads `PhysicsMaterialAPI`.
class UsdPhysicsMaterialApiReader final : public UsdSingleApplyApiReader<UsdPhysicsMaterialApi> {
public:
    UsdPhysicsMaterialApi read_api_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                               UsdSchemaReadContext& context) const override;
    const UsdSchemaViewConstructor& view_constructor() const override { return constructor_; }

private:
    UsdApiViewConstructor constructor_{"PhysicsMaterialAPI"};
};

/// The supported compliant-contact settings of `PhysxMaterialAPI`.
struct PhysxMaterialApi {
    std::optional<double> compliant_contact_stiffness;
    std::optional<double> compliant_contact_damping;
    std::optional<bool> compliant_contact_acceleration_spring;
    bool operator==(const PhysxMaterialApi&) const = default;
};

/// Records the three combine modes when authored, then reads the rest.
class PhysxMaterialApiReader final : public UsdSingleApplyApiReader<PhysxMaterialApi> {
public:
    PhysxMaterialApi read_api_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                          UsdSchemaReadContext& context) const override;
    const UsdSchemaViewConstructor& view_constructor() const override { return constructor_; }

private:
    UsdApiViewConstructor constructor_{"PhysxMaterialAPI"};  // the PhysxMaterialApiView
};

/// A material prim: the physics and PhysX material settings together.
struct UsdPhysicsMaterial {
    UsdPhysicsMaterialApi physics;
    PhysxMaterialApi physx;
    bool operator==(const UsdPhysicsMaterial&) const = default;

    /// Nothing unless `PhysicsMaterialAPI` or `PhysxMaterialAPI` is applied.
    static std::optional<UsdPhysicsMaterial> read(const UsdStage& stage, std::string_view prim,
                                                  UsdSchemaReadContext& context);
};

}  // namespace tarquen_usd_scene
