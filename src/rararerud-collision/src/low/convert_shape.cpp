/*
 * Turns a collider's stored shape into the one the narrow phase takes, with a branch for each
 * kind. Plain geometric kinds are checked for usable sizes and rebuilt. Height fields, convex
 * hulls and SDFs carry model ids, which are looked up in the complex shape tables for their
 * runtime ids. An empty result means that no runtime shape stands behind the id, and push_pairs
 * then drops the pair.
 */
#include "rararerud_collision/low/detect.hpp"

#include "vorrik_utils/check.hpp"
#include "vorrik_utils/error.hpp"

namespace rararerud_collision::low::detect {

namespace {

namespace shape = phys_collision::shape;
using LowShape = rararerud_core::model::collider::Shape;
using vorrik_utils::check::that;

// The null test sits here rather than at the top of convert_shape, so spheres, boxes and planes
// convert even with a null table.
const model::ComplexLowCollisionShapes& require(const model::ComplexLowCollisionShapes* complex) {
    if (complex == nullptr) vorrik_utils::panic("ComplexCollisionShapes is never None");
    return *complex;
}

}  // namespace

std::optional<phys_collision::Shape> convert_shape(const LowShape& low, const model::ComplexLowCollisionShapes* complex) {
    return std::visit(
        [&](const auto& s) -> std::optional<phys_collision::Shape> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, LowShape::Sphere>) {
                that(s.radius > 0.0f, "radius > 0.0");
                return shape::Sphere{s.radius};
            } else if constexpr (std::is_same_v<S, LowShape::Cylinder>) {
                that(s.radius > 0.0f, "radius > 0.0");
                that(s.half_height > 0.0f, "half_height > 0.0");
                return shape::Cylinder{s.half_height, s.radius};
            } else if constexpr (std::is_same_v<S, LowShape::Capsule>) {
                // Zero is allowed here, unlike for the cylinder: a capsule without a straight part
                // is still a ball of its radius.
                that(s.half_height >= 0.0f, "half_height >= 0.0");
                that(s.radius > 0.0f, "radius > 0.0");
                return shape::Capsule{s.half_height, s.radius};
            } else if constexpr (std::is_same_v<S, LowShape::Cuboid>) {
                const Eigen::Vector3f length = 2.0f * s.half_extents;
                that(length[0] > 0.0f, "length[0] > 0.0");
                that(length[1] > 0.0f, "length[1] > 0.0");
                that(length[2] > 0.0f, "length[2] > 0.0");
                return shape::Cuboid{length * 0.5f};
            } else if constexpr (std::is_same_v<S, LowShape::Ellipsoid>) {
                if (!(s.half_extents.array() > 0.0f).all()) vorrik_utils::panic("Ellipsoid semi-axes must be positive");
                return shape::Ellipsoid{s.half_extents};
            } else if constexpr (std::is_same_v<S, LowShape::InfinitePlane>) {
                return shape::InfinitePlane{};
            } else if constexpr (std::is_same_v<S, LowShape::HField>) {
                const auto& shapes = require(complex);
                const auto found = shapes.hfields.find(s.id);
                // An id that the map doesn't know panics, while a known id marked invalid gives no
                // shape.
                if (found == shapes.hfields.end()) vorrik_utils::panic("invalid hfield id");
                if (found->second == model::kInvalidRuntimeId) return std::nullopt;
                return shape::Custom{kHeightFieldPluginId, found->second};
            } else if constexpr (std::is_same_v<S, LowShape::ConvexHull>) {
                const std::uint64_t id = require(complex).runtime_convex_hull_id(s.id);
                if (id == model::kInvalidRuntimeId) return std::nullopt;
                return shape::ConvexHull{id};
            } else {
                const auto& ids = require(complex).runtime_sdf_ids;
                // The range test must stay first, as it guards the indexing. An id past the end
                // gives no shape here, where a hull id out of range panics.
                if (s.id >= ids.size() || ids[s.id] == model::kInvalidRuntimeId) return std::nullopt;
                return shape::Sdf{ids[s.id]};
            }
        },
        low.value);
}

}  // namespace rararerud_collision::low::detect
