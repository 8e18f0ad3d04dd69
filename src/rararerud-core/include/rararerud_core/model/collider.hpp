#pragma once

#include "rararerud_core/plugin.hpp"

#include "phys_geom/aabb3.hpp"
#include "tarquen_scene_descriptor/force.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace rararerud_core::model::collider {

/// Kind and size of a collider: a primitive with its sizes, or a reference by
/// id to a height field, runtime convex hull or runtime SDF octree. Tags in
/// variant order 0 to 8. Cases are value-initialised (a default shape is a
/// sphere of radius 0).
struct Shape {
    struct Sphere {
        float radius;
        friend bool operator==(const Sphere&, const Sphere&) = default;
    };
    /// Extends ±half_height along the scene's `primitive_axis`.
    struct Cylinder {
        float half_height;
        float radius;
        friend bool operator==(const Cylinder&, const Cylinder&) = default;
    };
    /// half_height is half the distance between the sphere centres, along `primitive_axis`.
    struct Capsule {
        float half_height;
        float radius;
        friend bool operator==(const Capsule&, const Capsule&) = default;
    };
    struct Cuboid {
        Eigen::Vector3f half_extents;
        friend bool operator==(const Cuboid&, const Cuboid&) = default;
    };
    /// The three semi-axes.
    struct Ellipsoid {
        Eigen::Vector3f half_extents;
        friend bool operator==(const Ellipsoid&, const Ellipsoid&) = default;
    };
    struct InfinitePlane {
        friend bool operator==(const InfinitePlane&, const InfinitePlane&) = default;
    };
    /// Index into the model's height-field asset set.
    struct HField {
        std::uint64_t id;
        friend bool operator==(const HField&, const HField&) = default;
    };
    /// Runtime convex hull id.
    struct ConvexHull {
        std::uint64_t id;
        friend bool operator==(const ConvexHull&, const ConvexHull&) = default;
    };
    /// Runtime signed-distance octree id.
    struct Sdf {
        std::uint64_t id;
        friend bool operator==(const Sdf&, const Sdf&) = default;
    };

    std::variant<Sphere, Cylinder, Capsule, Cuboid, Ellipsoid, InfinitePlane, HField, ConvexHull, Sdf> value;

    std::uint32_t tag() const { return static_cast<std::uint32_t>(value.index()); }

    /// Cylinders, capsules, planes and height fields lie along the scene's
    /// primitive axis; the collision shapes lie along +y.
    bool runs_along_primitive_axis() const {
        return std::holds_alternative<Cylinder>(value) || std::holds_alternative<Capsule>(value) ||
               std::holds_alternative<InfinitePlane>(value) || std::holds_alternative<HField>(value);
    }

    /// "Sphere { radius: 1.0 }", "HField(3)", ...
    std::string debug_text() const;

    /// The shape's axis-aligned box in the collider's own frame; none for an
    /// infinite plane. Reads the model's height-field set, runtime hull and
    /// SDF bounds and `LowPhyScene` (for `primitive_axis`); a size or id that
    /// breaks its invariant stops with the shape's message.
    std::optional<phys_geom::aabb3::Aabb3> local_box(const anyset::AnySet<plugin::Module>& model) const;

    friend bool operator==(const Shape&, const Shape&) = default;
};

/// The body carrying a collider: a link or a mocap body, by index.
struct ColliderParent {
    enum class Kind : std::uint8_t { Link, Mocap };
    Kind kind = Kind::Link;
    std::uint64_t index = 0;

    static ColliderParent link(std::uint64_t i) { return {Kind::Link, i}; }
    static ColliderParent mocap(std::uint64_t i) { return {Kind::Mocap, i}; }

    friend bool operator==(const ColliderParent&, const ColliderParent&) = default;
};

struct Collider {
    ColliderParent parent;
    Shape shape;
    /// Into `PhysMaterials`.
    std::uint64_t material_index = 0;
    /// Collide group and collide-with mask; not both 0.
    std::array<std::uint32_t, 2> mask{};
    /// Collider frame in the parent's frame.
    Eigen::Quaternionf rotation = Eigen::Quaternionf::Identity();
    Eigen::Vector3f translation = Eigen::Vector3f::Zero();
    std::int32_t priority = 0;
    /// Distance threshold for detecting contacts.
    float margin = 0.0f;
    /// Distance band below which contacts become constraints.
    float gap = 0.0f;

    /// The collider's axis-aligned box in its parent body's frame: the
    /// shape's `local_box` placed at the collider's pose.
    std::optional<phys_geom::aabb3::Aabb3> compute_local_bound(const anyset::AnySet<plugin::Module>& model) const;

    friend bool operator==(const Collider& a, const Collider& b) {
        return a.parent == b.parent && a.shape == b.shape && a.material_index == b.material_index &&
               a.mask == b.mask && a.rotation.coeffs() == b.rotation.coeffs() && a.translation == b.translation &&
               a.priority == b.priority && a.margin == b.margin && a.gap == b.gap;
    }
};

inline constexpr float kDefaultContactErp = 0.2f;

/// The physical material of a geometry.
struct PhysMaterial {
    /// A hard contact that corrects a fifth of its error per step: without
    /// position correction a resting body would sink into what holds it.
    tarquen_scene_descriptor::force::ConstraintForceModel contact_model{
        tarquen_scene_descriptor::force::ConstraintForceModel::Hard{0.0f, kDefaultContactErp}};
    float force_mix = 0.0f;
    /// Sliding, torsional and rolling friction.
    std::array<float, 3> friction{};
    std::uint8_t condim = 0;

    friend bool operator==(const PhysMaterial&, const PhysMaterial&) = default;
};

/// The materials colliders index (model component, per-world override).
struct PhysMaterials {
    std::vector<PhysMaterial> materials;

    friend bool operator==(const PhysMaterials&, const PhysMaterials&) = default;
};

}  // namespace rararerud_core::model::collider
