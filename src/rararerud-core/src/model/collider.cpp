/*
 * Gives collision shapes a debug text and a bounding box. Shape::local_box finds the box in the
 * shape's own frame, computing it for primitives and looking it up in the model for height fields,
 * convex hulls and SDFs. Collider::compute_local_bound then applies the collider's rotation and
 * translation and encloses the result in an axis-aligned box. Shapes without a finite extent yield
 * no box at either step.
 */
#include "rararerud_core/model/collider.hpp"

#include "rararerud_core/model/asset/convex.hpp"
#include "rararerud_core/model/asset/sdf.hpp"
#include "rararerud_core/model/hfield.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/query.hpp"

#include "phys_geom/obb3.hpp"
#include "phys_geom/shape.hpp"
#include "vorrik_utils/asset.hpp"
#include "vorrik_utils/error.hpp"
#include "vorrik_utils/format.hpp"

#include <fmt/format.h>

#include <type_traits>

namespace rararerud_core::model::collider {

namespace {

using phys_geom::aabb3::Aabb3;
using vorrik_utils::format::debug_f32;

// Copies the vector into an array so that each component goes through the same float formatting as
// the scalar fields.
std::string vec_text(const Eigen::Vector3f& v) {
    return vorrik_utils::format::list(std::array<float, 3>{v.x(), v.y(), v.z()}, debug_f32);
}

/// Half extents with `along` on the primitive axis and `across` on the others.
Eigen::Vector3f axial(std::uint64_t primitive_axis, float along, float across) {
    Eigen::Vector3f e = Eigen::Vector3f::Constant(across);
    // Axis 1 selects y and 2 selects z; any other value falls back to x.
    e[primitive_axis == 1 ? 1 : primitive_axis == 2 ? 2 : 0] = along;
    return e;
}

// Expects non-negative half extents, since negative ones would swap min and max.
Aabb3 centred(const Eigen::Vector3f& e) { return {-e, e}; }

}  // namespace

// Primitives print their dimensions, while shapes backed by model data print only their id, so no
// model is needed.
std::string Shape::debug_text() const {
    return std::visit(
        [](const auto& s) -> std::string {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, Sphere>) {
                return fmt::format("Sphere {{ radius: {} }}", debug_f32(s.radius));
            } else if constexpr (std::is_same_v<S, Cylinder>) {
                return fmt::format("Cylinder {{ half_height: {}, radius: {} }}", debug_f32(s.half_height),
                                   debug_f32(s.radius));
            } else if constexpr (std::is_same_v<S, Capsule>) {
                return fmt::format("Capsule {{ half_height: {}, radius: {} }}", debug_f32(s.half_height),
                                   debug_f32(s.radius));
            } else if constexpr (std::is_same_v<S, Cuboid>) {
                return fmt::format("Cuboid {{ half_extents: {} }}", vec_text(s.half_extents));
            } else if constexpr (std::is_same_v<S, Ellipsoid>) {
                return fmt::format("Ellipsoid {{ half_extents: {} }}", vec_text(s.half_extents));
            } else if constexpr (std::is_same_v<S, InfinitePlane>) {
                return "InfinitePlane";
            } else if constexpr (std::is_same_v<S, HField>) {
                return fmt::format("HField({})", s.id);
            } else if constexpr (std::is_same_v<S, ConvexHull>) {
                return fmt::format("ConvexHull({})", s.id);
            } else {
                // The last branch takes whatever alternative is left, so a new shape kind needs
                // its own branch above it.
                return fmt::format("Sdf({})", s.id);
            }
        },
        value);
}

// Returns an empty optional only for the infinite plane. A missing index or an unknown id is a
// broken model and panics instead.
std::optional<Aabb3> Shape::local_box(const anyset::AnySet<plugin::Module>& model) const {
    const auto& hfields = query::query<const vorrik_utils::asset::AssetSet<hfield::HField>>(model);
    // Both lookups may come back null, which matters only if the shape is a hull or an SDF; a
    // model without them still serves the other shapes.
    const auto* hulls = model.find<asset::convex::RuntimeConvexHullIndex>();
    const auto* sdfs = model.find<asset::sdf::RuntimeSdfOctreeBounds>();
    // Cylinders and capsules store no axis of their own and follow the one set for the whole
    // scene.
    const std::uint64_t axis = model.get<scene::LowPhyScene>().primitive_axis;

    return std::visit(
        [&](const auto& s) -> std::optional<Aabb3> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, Shape::Sphere>) {
                const phys_geom::shape::Sphere sphere(s.radius);
                return centred(Eigen::Vector3f::Constant(sphere.radius));
            } else if constexpr (std::is_same_v<S, Shape::Cylinder>) {
                const phys_geom::shape::Cylinder cylinder(s.half_height, s.radius);
                return centred(axial(axis, cylinder.half_height, cylinder.radius));
            } else if constexpr (std::is_same_v<S, Shape::Capsule>) {
                const phys_geom::shape::Capsule capsule(s.half_height, s.radius);
                // half_height leaves out the round caps, so the radius is added along the axis.
                // Half height 0.5 and radius 0.2 on axis 2 give half extents (0.2, 0.2, 0.7).
                return centred(axial(axis, capsule.half_height + capsule.radius, capsule.radius));
            } else if constexpr (std::is_same_v<S, Shape::Cuboid>) {
                const phys_geom::shape::Cuboid cuboid(2.0f * s.half_extents);
                // The box comes straight from the stored half extents, whereas the object above is
                // built from the doubled, full sizes.
                return centred(s.half_extents);
            } else if constexpr (std::is_same_v<S, Shape::Ellipsoid>) {
                const phys_geom::shape::Ellipsoid ellipsoid(s.half_extents);
                return centred(ellipsoid.semi_axes);
            } else if constexpr (std::is_same_v<S, Shape::InfinitePlane>) {
                return std::nullopt;
            } else if constexpr (std::is_same_v<S, Shape::HField>) {
                const hfield::HField* field = hfields.at(s.id);
                if (field == nullptr) vorrik_utils::panic("invalid hfield id");
                // The stored bound is used as it is, without going through the heights again.
                return field->bound;
            } else if constexpr (std::is_same_v<S, Shape::ConvexHull>) {
                if (hulls == nullptr) vorrik_utils::panic("missing runtime convex hull index for convex hull shape {}", s.id);
                // The id is a direct index into the bounds list, so it must be below the list's
                // size.
                if (s.id >= hulls->bounds.size()) {
                    vorrik_utils::panic("invalid convex hull id {} in runtime convex hull index", s.id);
                }
                return hulls->bounds[s.id];
            } else {
                if (sdfs == nullptr) vorrik_utils::panic("missing runtime SDF octree index for SDF shape {}", s.id);
                if (s.id >= sdfs->bounds.size()) {
                    vorrik_utils::panic("invalid SDF octree id {} in runtime SDF octree index", s.id);
                }
                return sdfs->bounds[s.id];
            }
        },
        value);
}

// The result is in the frame that the collider's rotation and translation lead to. It is generally
// looser than the rotated shape, as it encloses the rotated box and not the shape itself.
std::optional<Aabb3> Collider::compute_local_bound(const anyset::AnySet<plugin::Module>& model) const {
    const std::optional<Aabb3> local = shape.local_box(model);
    // An unbounded shape stays unbounded under any placement, so callers have to handle the empty
    // result.
    if (!local) return std::nullopt;

    // The local box need not be centred on the origin, so its centre is rotated before the
    // translation is added. A box from (0, 0, 0) to (2, 4, 6) has centre (1, 2, 3) and half
    // extents (1, 2, 3).
    const phys_geom::obb3::OrientedBoundingBox3 box{
        rotation, translation + rotation * ((local->min + local->max) / 2.0f), (local->max - local->min) / 2.0f};
    return box.axis_aligned_bounding_box();
}

}  // namespace rararerud_core::model::collider
