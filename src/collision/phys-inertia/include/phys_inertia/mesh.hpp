#pragma once

#include "phys_inertia/inertia.hpp"

#include <Eigen/Dense>

#include <array>
#include <span>

namespace phys_inertia {

using Triangle = std::array<Eigen::Vector3f, 3>;

/// Inertia of the uniform solid bounded by closed triangles (counter-clockwise
/// seen from outside; a fully reversed winding gives the same result). A mesh
/// of zero volume gives zero moments.
Inertia mesh(std::span<const Triangle> triangles);

}  // namespace phys_inertia
