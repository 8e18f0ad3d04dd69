#pragma once

#include <Eigen/Dense>

#include <array>

namespace phys_inertia {

/// Inertia tensor about the coordinate origin of a unit mass spread uniformly
/// over the solid tetrahedron.
Eigen::Matrix3f tetrahedron(const std::array<Eigen::Vector3f, 4>& points);

}  // namespace phys_inertia
