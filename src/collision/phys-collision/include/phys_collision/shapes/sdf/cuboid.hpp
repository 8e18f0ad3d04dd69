#pragma once

#include "phys_collision/shapes/sdf/field.hpp"

#include "phys_geom/aabb3.hpp"

namespace phys_collision::shapes::sdf::cuboid {

/// Exact distance to a box centred on the origin.
struct AnalyticCuboidField {
    /// Where the field answers: the shape's bound grown by a contact margin.
    phys_geom::aabb3::Aabb3 domain;
    phys_geom::aabb3::Aabb3 shape_bound;
    Eigen::Vector3f half_extents = Eigen::Vector3f::Zero();

    SdfDistanceResult signed_distance(const Eigen::Vector3f& point) const;
    SdfSampleResult sample(const Eigen::Vector3f& point) const;
};

static_assert(SdfField<AnalyticCuboidField>);

}  // namespace phys_collision::shapes::sdf::cuboid
