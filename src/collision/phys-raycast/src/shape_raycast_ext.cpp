/*
 * Casts a world-space ray against one collider by solving the problem in the shape's own frame.
 * ray_cast folds the up axis into the rotation where the shape needs it, carries the ray into that
 * frame, lets cast_local pick the test for the shape kind, and turns the normal back. Distances
 * need no conversion, because a rotation and a translation keep lengths.
 */
#include "phys_raycast/shape_raycast_ext.hpp"

#include "phys_geom/shape_axis.hpp"
#include "phys_raycast/shapes/capsule.hpp"
#include "phys_raycast/shapes/cuboid.hpp"
#include "phys_raycast/shapes/cylinder.hpp"
#include "phys_raycast/shapes/ellipsoid.hpp"
#include "phys_raycast/shapes/infinite_plane.hpp"
#include "phys_raycast/shapes/sphere.hpp"

#include "phys_geom/shape.hpp"

#include <type_traits>
#include <variant>

namespace phys_raycast::shape_raycast_ext {
namespace {

using rararerud_core::model::collider::Shape;

// Called just from the height-field, hull and SDF branches, so the primitive shapes can be cast
// with a null complex_shapes.
const ComplexShapes& required(const ComplexShapes* complex_shapes) {
    if (complex_shapes == nullptr) vorrik_utils::panic("ComplexCollisionShapes is never None");
    return *complex_shapes;
}

// Sizes go through the primitives' constructors, which refuse those that are not positive.
std::optional<RayHit> cast_local(const Shape& shape, const ComplexShapes* complex_shapes, const Ray& ray,
                                 float max_distance, bool skip_inside) {
    namespace geom = phys_geom::shape;
    // The lambda spells out its return type because its branches return different things: an
    // optional, a RayHit or nullopt.
    return std::visit(
        [&](const auto& s) -> std::optional<RayHit> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, Shape::Sphere>) {
                return shapes::raycast(geom::Sphere(s.radius), ray, max_distance, skip_inside);
            } else if constexpr (std::is_same_v<S, Shape::Cylinder>) {
                return shapes::raycast(geom::Cylinder(s.half_height, s.radius), ray, max_distance, skip_inside);
            } else if constexpr (std::is_same_v<S, Shape::Capsule>) {
                return shapes::raycast(geom::Capsule(s.half_height, s.radius), ray, max_distance, skip_inside);
            } else if constexpr (std::is_same_v<S, Shape::Cuboid>) {
                // The collider stores half extents and the cuboid is built from full ones: (0.5,
                // 1, 2) becomes (1, 2, 4). The ellipsoid below takes its half extents undoubled.
                return shapes::raycast(geom::Cuboid(2.0f * s.half_extents), ray, max_distance, skip_inside);
            } else if constexpr (std::is_same_v<S, Shape::Ellipsoid>) {
                return shapes::raycast(geom::Ellipsoid(s.half_extents), ray, max_distance, skip_inside);
            } else if constexpr (std::is_same_v<S, Shape::InfinitePlane>) {
                // Rays from below hit the plane too, whatever the caller asked.
                return shapes::raycast(geom::InfinitePlane{}, ray, max_distance, false);
            } else if constexpr (std::is_same_v<S, Shape::HField>) {
                const auto* field = required(complex_shapes).find_height_field(s.id);
                // An index without a runtime shape is an ordinary miss, unlike a null
                // complex_shapes, which panics in required.
                if (field == nullptr) return std::nullopt;
                const auto hit = field->raycast(phys_collision::shapes::Ray{ray.origin, ray.direction, max_distance,
                                                                            static_cast<std::uint8_t>(skip_inside)});
                if (!hit) return std::nullopt;
                return RayHit{hit->distance, hit->normal};
            } else if constexpr (std::is_same_v<S, Shape::ConvexHull>) {
                const auto* hull = required(complex_shapes).find_convex_hull(s.id);
                if (hull == nullptr) return std::nullopt;
                const auto hit = hull->raycast(phys_collision::shapes::Ray{ray.origin, ray.direction, max_distance,
                                                                           static_cast<std::uint8_t>(skip_inside)});
                if (!hit) return std::nullopt;
                return RayHit{hit->distance, hit->normal};
            } else {
                // This branch takes every alternative not named above, so a new shape kind that
                // also has an id would be looked up as an SDF unless it gets a branch of its own.
                const auto* sdf = required(complex_shapes).find_sdf(s.id);
                if (sdf == nullptr) return std::nullopt;
                const auto hit = sdf->raycast(ray.origin, ray.direction, max_distance, skip_inside);
                if (!hit) return std::nullopt;
                return RayHit{hit->distance, hit->normal};
            }
        },
        shape.value);
}

}  // namespace

std::optional<RayHit> ray_cast(const Shape& shape, const ComplexShapes* complex_shapes,
                               const Eigen::Quaternionf& rotation, const Eigen::Vector3f& translation,
                               std::uint64_t up_axis, const Ray& ray, float max_distance, bool skip_inside) {
    // Multiplied on the right, the axis rotation acts first: it lays the primitive along the up
    // axis within the collider frame, and the collider's rotation then turns the result into world
    // space.
    const Eigen::Quaternionf aligned = shape.runs_along_primitive_axis() ? rotation * phys_geom::shape_axis_rotation(up_axis) : rotation;
    // The conjugate is the inverse just for a unit quaternion, so rotation must be normalised.
    const Eigen::Quaternionf to_local = aligned.conjugate();
    // The origin loses the translation before it is turned back, while the direction is only
    // turned. For an unrotated collider at (0, 0, 5) that needs no axis alignment, a ray from (0,
    // 0, 8) starts at (0, 0, 3) locally.
    const Ray local{to_local * (ray.origin - translation), to_local * ray.direction};
    std::optional<RayHit> hit = cast_local(shape, complex_shapes, local, max_distance, skip_inside);
    // The way back must use aligned and not rotation, or the normals of shapes along the up axis
    // would stay turned by the axis rotation.
    if (hit) hit->normal = aligned * hit->normal;
    return hit;
}

std::optional<RayHit> ray_cast_vec(const Shape& shape, const ComplexShapes* complex_shapes,
                                   const Eigen::Quaternionf& rotation, const Eigen::Vector3f& translation,
                                   std::uint64_t up_axis, const Eigen::Vector3f& origin,
                                   const Eigen::Vector3f& direction, float max_distance, bool skip_inside) {
    // The direction is passed on without being normalised, so the caller must supply a unit vector
    // here too.
    return ray_cast(shape, complex_shapes, rotation, translation, up_axis, Ray{origin, direction}, max_distance,
                    skip_inside);
}

}  // namespace phys_raycast::shape_raycast_ext
