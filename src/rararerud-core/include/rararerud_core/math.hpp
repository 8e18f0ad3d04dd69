#pragma once

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstdint>
#include <utility>
#include <vector>

namespace rararerud_core::math {

/// (t, b) such that (t, b, n) is a right-handed orthonormal basis for a unit
/// normal n. Not finite for a zero normal.
std::pair<Eigen::Vector3f, Eigen::Vector3f> generate_orthogonal_unit_vectors(const Eigen::Vector3f& n);

/// Fills `out` with k unit vectors orthogonal to the unit normal n, evenly
/// spaced over half a turn (angles i·π/k from the first). Reuses `out`'s
/// storage, growing it at most once.
void generate_plannar_symmetric_unit_vectors(const Eigen::Vector3f& n, std::uint64_t k,
                                             std::vector<Eigen::Vector3f>& out);

}  // namespace rararerud_core::math
