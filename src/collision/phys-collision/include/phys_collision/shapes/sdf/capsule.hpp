#pragma once

#include "phys_collision/shapes/sdf/field.hpp"

#include "phys_geom/aabb3.hpp"

namespace phys_collision::shapes::sdf::capsule {

/// Exact distance to a capsule along the local y axis; its sphere centres lie at ±half_height.
struct AnalyticCapsuleField {
    /// Where the field answers: the shape's bound grown by a contact margin.
    phys_geom::aabb3::Aabb3 domain;
    phys_geom::aabb3::Aabb3 shape_bound;
    float half_height = 0.0f;
    float radius = 0.0f;

    SdfDistanceResult signed_distance(const Eigen::Vector3f& point) const;
    SdfSampleResult sample(const Eigen::Vector3f& point) const;
};

static_assert(SdfField<AnalyticCapsuleField>);

}  // namespace phys_collision::shapes::sdf::capsule
