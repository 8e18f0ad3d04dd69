#pragma once

// Between the octree's integer cells and the root box they tile.

#include "morton_octree/key.hpp"

#include "phys_geom/aabb3.hpp"

#include <Eigen/Core>

#include <cstdint>
#include <optional>

namespace morton_octree::bound {

using phys_geom::aabb3::Aabb3;

/// The finest-level code of the cell on level `depth` that holds `point`;
/// none outside the box (its faces included) or for a depth above 21. Points
/// on the upper faces fall into the last cell.
std::optional<std::uint64_t> point_to_morton_code(const Aabb3& root_bound, std::uint8_t depth,
                                                  const Eigen::Vector3f& point);

/// Throws `DegenerateRootBound` unless max > min on every axis (NaN fails).
void validate_root_bound(const Aabb3& root_bound);

/// The box of a leaf inside the root box. Throws `DegenerateRootBound` unless
/// every extent is positive, then validates the key.
Aabb3 leaf_bound(const Aabb3& root_bound, std::uint8_t max_depth, const key::MortonKey& key);

}  // namespace morton_octree::bound
