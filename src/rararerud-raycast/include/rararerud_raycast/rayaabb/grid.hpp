#pragma once

// Candidates through the uniform grid of the grid broad phase: the cells
// the ray's projection on the grid's two kept axes crosses, walked in order.

#include "rararerud_raycast/rayaabb/candidates.hpp"

#include "rararerud_broadphase/spatial_acc/grid.hpp"

#include <cstdint>

namespace rararerud_raycast::rayaabb::grid {

/// Appends the colliders of cell (u, v)'s list A whose boxes `ray` meets;
/// a cell outside the grid or without entry adds nothing.
void ray_aabbs_in_grid(const AabbRay& ray, const rararerud_broadphase::spatial_acc::grid::GridInfo& grid,
                       std::uint64_t u, std::uint64_t v, RaycastCandidates& out);

/// Visits, in the order the ray crosses them, the cells its projection
/// meets within its maximum distance; one cell when the ray runs nearly
/// along the dropped axis.
void ray_aabbs_grid_walk(const AabbRay& ray, const rararerud_broadphase::spatial_acc::grid::GridInfo& grid,
                         RaycastCandidates& out);

}  // namespace rararerud_raycast::rayaabb::grid
