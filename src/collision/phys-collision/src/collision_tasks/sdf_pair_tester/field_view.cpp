/*
 * Puts stored SDF shapes and analytic primitives behind one view that the pair tester can bound
 * and sample alike. sdf_pair_field_view checks the shape's sizes and builds the view; domain,
 * shape_bound and sample then dispatch on the held alternative, which is either a pointer to a
 * stored shape or an analytic field held by value. For analytic fields the domain is the shape's
 * box grown by the margin, while shape_bound stays tight.
 */
#include "phys_collision/collision_tasks/sdf_pair_tester/field_view.hpp"

#include "phys_collision/shapes/container.hpp"

#include <cmath>
#include <type_traits>

namespace phys_collision::collision_tasks::sdf_pair_tester {
namespace {

// The comparison already fails for NaN, so isfinite is there to reject infinity.
bool positive_finite(float value) { return value > 0.0f && std::isfinite(value); }

// The box ±half around the origin.
Aabb3 centred(const Eigen::Vector3f& half) { return {-half, half}; }

// Half extents for a shape whose axis is Y, with the radius bounding X and Z.
Eigen::Vector3f axial(float radial, float along_y) { return {radial, along_y, radial}; }

}  // namespace

const Aabb3& SdfPairFieldView::domain() const {
    // The explicit reference return type matters: a deduced one would return a copy, and the
    // reference handed to the caller would dangle. For an analytic field the reference points into
    // this view, so it must not outlive it.
    return std::visit(
        [](const auto& field) -> const Aabb3& {
            if constexpr (std::is_pointer_v<std::decay_t<decltype(field)>>) {
                return field->compute_aabb();
            } else {
                return field.domain;
            }
        },
        field_);
}

const Aabb3& SdfPairFieldView::shape_bound() const {
    return std::visit(
        [](const auto& field) -> const Aabb3& {
            if constexpr (std::is_pointer_v<std::decay_t<decltype(field)>>) {
                return field->surface_bound();
            } else {
                return field.shape_bound;
            }
        },
        field_);
}

shapes::sdf::SdfSampleResult SdfPairFieldView::sample(const Eigen::Vector3f& point) const {
    return std::visit(
        [&](const auto& field) {
            if constexpr (std::is_pointer_v<std::decay_t<decltype(field)>>) {
                return field->field().sample(point);
            } else {
                return field.sample(point);
            }
        },
        field_);
}

// Returns nothing for an unknown key or for a size that is non-finite, negative or zero, except
// that a capsule may have zero half height. Sums with the margin are tested too, since two finite
// values can overflow to infinity and spoil the domain box.
std::optional<SdfPairFieldView> sdf_pair_field_view(const SdfPairShape& shape, const shapes::ShapeContainer& container,
                                                    float margin) {
    const float m = clamped_margin(margin);
    return std::visit(
        [&](const auto& s) -> std::optional<SdfPairFieldView> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, shape::Sdf>) {
                // The view borrows the stored shape, so the container's entry must outlive it. The
                // margin plays no part in this branch.
                const auto* found = container.get<shapes::sdf::shape::SdfShape>(shapes::SDF_KIND, s.key);
                if (found == nullptr) return std::nullopt;
                return SdfPairFieldView(found);
            } else if constexpr (std::is_same_v<S, shape::Sphere>) {
                const float r = s.radius;
                if (!positive_finite(r) || !std::isfinite(r + m)) return std::nullopt;
                // With radius 0.5 and margin 0.1 the domain is ±0.6 and the shape bound ±0.5 on
                // each axis.
                return SdfPairFieldView(shapes::sdf::sphere::AnalyticSphereField{
                    centred(Eigen::Vector3f::Constant(r + m)), centred(Eigen::Vector3f::Constant(r)), r});
            } else if constexpr (std::is_same_v<S, shape::Cuboid>) {
                const Eigen::Vector3f& h = s.half_extents;
                const Eigen::Vector3f grown = h.array() + m;
                if (!(h.array() > 0.0f).all() || !h.allFinite() || !grown.allFinite()) return std::nullopt;
                return SdfPairFieldView(shapes::sdf::cuboid::AnalyticCuboidField{centred(grown), centred(h), h});
            } else if constexpr (std::is_same_v<S, shape::Capsule>) {
                const float h = s.half_height;
                const float r = s.radius;
                // Zero half height is accepted and leaves a sphere. The form !(h >= 0) also
                // rejects NaN.
                if (!(h >= 0.0f) || !std::isfinite(h) || !positive_finite(r) || !std::isfinite(r + m) ||
                    !std::isfinite(h + r + m)) {
                    return std::nullopt;
                }
                // The round ends add the radius along Y: half height 1, radius 0.25 and margin
                // 0.05 give domain half extents (0.3, 1.3, 0.3).
                return SdfPairFieldView(shapes::sdf::capsule::AnalyticCapsuleField{centred(axial(r + m, h + r + m)),
                                                                                   centred(axial(r, h + r)), h, r});
            } else {
                // A new alternative in SdfPairShape stops the build here until it gets its own
                // branch.
                static_assert(std::is_same_v<S, shape::Cylinder>);
                const float h = s.half_height;
                const float r = s.radius;
                if (!positive_finite(h) || !positive_finite(r) || !std::isfinite(h + m) || !std::isfinite(r + m)) {
                    return std::nullopt;
                }
                return SdfPairFieldView(shapes::sdf::cylinder::AnalyticCylinderField{centred(axial(r + m, h + m)),
                                                                                     centred(axial(r, h)), h, r});
            }
        },
        shape);
}

}  // namespace phys_collision::collision_tasks::sdf_pair_tester
