/*
 * Describes one shape together with its pose, its look and its contact behaviour. Geometry holds
 * the mask, visual attributes, inertia and contact material by value, so a copy shares nothing
 * with its source, while meshes, height fields and visual materials are referred to by name only.
 * The enumeration and the smaller records come first because Geometry embeds them.
 */
#pragma once

#include "tarquen_scene_descriptor/force.hpp"
#include "tarquen_scene_descriptor/physics.hpp"
#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tarquen_scene_descriptor::multibody::geom {

// Values run from 0 for Plane to 9 for Sdf, and the name list beneath follows the same order; a
// new shape must change both, and the count of 10.
enum class ShapeType : std::uint8_t { Plane, Sphere, Capsule, Cylinder, Box, Ellipsoid, Mesh, HField, InfinitePlane, Sdf };
constexpr EnumForm<10> tsd_enum_form(const ShapeType*) {
    return {"ShapeType",
            {"Plane", "Sphere", "Capsule", "Cylinder", "Box", "Ellipsoid", "Mesh", "HField", "InfinitePlane", "Sdf"}};
}

/// Two geometries may touch when either's group meets the other's mask.
struct CollisionMask {
    // One matching direction is enough. With group 2, mask 1 against group 1, mask 1, 2 & 1 is 0
    // but 1 & 1 is 1, so the pair may touch.
    std::uint32_t collide_group = 1;
    std::uint32_t collide_with = 1;

    friend bool operator==(const CollisionMask&, const CollisionMask&) = default;
};
VORRIK_FIELDS(CollisionMask, collide_group, collide_with)
constexpr RecordForm tsd_record_form(const CollisionMask*) { return {.name = "CollisionMask"}; }

/// "group: <32 binary digits>, \n collide_with: <32 binary digits>".
std::string display(const CollisionMask& mask);

struct GeomVisualAttrs {
    std::optional<std::string> material;
    /// Red, green, blue, alpha.
    std::optional<std::array<float, 4>> color;
    std::uint8_t group = 0;

    friend bool operator==(const GeomVisualAttrs&, const GeomVisualAttrs&) = default;
};
VORRIK_FIELDS(GeomVisualAttrs, material, color, group)
constexpr RecordForm tsd_record_form(const GeomVisualAttrs*) { return {.name = "GeomVisualAttrs"}; }

struct PhysicsMaterial {
    // Set explicitly because a default ConstraintForceModel is Hard with zero coefficients. The
    // inner braces are k and d, then d0, dmax, width, middle and power.
    force::ConstraintForceModel contact_model{
        force::ConstraintForceModel::Impedance{{{2500.0f, 100.0f}, {0.9f, 0.95f, 0.001f, 0.5f, 2.0f}}}};
    // Between materials of equal priority the second weighs its mix over the sum of both: mixes 1
    // and 3 give 3 / 4 = 0.75, two defaults give 0.5.
    float force_mix = 1.0f;
    float density = 1000.0f;
    /// Sliding, spinning, rolling.
    std::array<float, 3> friction{1.0f, 0.005f, 0.0001f};
    std::uint8_t condim = 3;

    friend bool operator==(const PhysicsMaterial&, const PhysicsMaterial&) = default;
};
VORRIK_FIELDS(PhysicsMaterial, contact_model, force_mix, density, friction, condim)
constexpr RecordForm tsd_record_form(const PhysicsMaterial*) { return {.name = "PhysicsMaterial"}; }

struct Geometry {
    std::optional<std::string> name;
    std::uint32_t priority = 0;
    ShapeType shape = ShapeType::Sphere;
    Eigen::Vector3f position = Eigen::Vector3f::Zero();
    Eigen::Quaternionf orientation = Eigen::Quaternionf::Identity();
    std::optional<std::string> mesh;
    std::optional<Eigen::Vector3f> mesh_scale;
    std::optional<std::string> hfield;
    std::array<float, 3> size{};
    CollisionMask collision_mask;
    GeomVisualAttrs visual;
    physics::Inertia inertial;
    PhysicsMaterial physics_material;
    float margin = 0.0f;
    float gap = 0.0f;

    /// Empty, or "zero mass cannot be combined with authored inertial
    /// component(s): ..." when `inertial` authors a zero mass beside a
    /// position, orientation or diagonal inertia.
    std::optional<std::string> validate_inertial() const;
};
VORRIK_FIELDS(Geometry, name, priority, shape, position, orientation, mesh, mesh_scale, hfield, size, collision_mask,
              visual, inertial, physics_material, margin, gap)
constexpr RecordForm tsd_record_form(const Geometry*) { return {.name = "Geometry", .all_defaulted = true}; }

}  // namespace tarquen_scene_descriptor::multibody::geom
