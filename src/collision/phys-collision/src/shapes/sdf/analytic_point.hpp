#pragma once

#include "phys_collision/shapes/sdf/field.hpp"

#include "phys_geom/aabb3.hpp"

#include <optional>

namespace phys_collision::shapes::sdf {

/// The checks every analytic field makes first: a point with a non-finite
/// coordinate is `InvalidQuery`, one outside the domain (faces included
/// inside) `OutsideDomain`.
inline std::optional<SdfQueryError> check_analytic_point(const phys_geom::aabb3::Aabb3& domain,
                                                         const Eigen::Vector3f& point) {
    if (!point.allFinite()) return SdfQueryError::InvalidQuery;
    if (!((domain.min.array() <= point.array()).all() && (point.array() <= domain.max.array()).all())) {
        return SdfQueryError::OutsideDomain;
    }
    return std::nullopt;
}

}  // namespace phys_collision::shapes::sdf
