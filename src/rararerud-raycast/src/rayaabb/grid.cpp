/*
 * Collects ray candidates from a 2-D grid laid over two kept axes of the scene. The walk projects
 * the ray onto those axes, clips it to the grid rectangle, then steps from cell to cell in the
 * order the ray crosses them. Each visited cell hands its members to a full 3-D box test, so the
 * grid narrows the choice but does not decide a hit.
 */
#include "rararerud_raycast/rayaabb/grid.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace rararerud_raycast::rayaabb::grid {

namespace {

using rararerud_broadphase::spatial_acc::grid::GridInfo;

constexpr float kTiny = 1e-6f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// The cell index of coordinate `x` along one kept axis, kept inside the
/// grid: an entry point rounded onto the far border still lands in the last cell.
std::int64_t cell_of(float x, float origin, float cell, std::uint64_t count) {
    const float raw = std::floor((x - origin) / cell);
    // Written as a negation so that NaN also lands in cell 0 instead of reaching the integer cast.
    if (!(raw >= 0.0f)) return 0;
    // With origin 0, cell 1 and count 4, x = 4 gives raw 4, which becomes cell 3.
    if (raw >= float(count)) return static_cast<std::int64_t>(count) - 1;
    return static_cast<std::int64_t>(raw);
}

bool inside(std::int64_t cell, std::uint64_t count) { return cell >= 0 && static_cast<std::uint64_t>(cell) < count; }

}  // namespace

void ray_aabbs_in_grid(const AabbRay& ray, const GridInfo& grid, std::uint64_t u, std::uint64_t v,
                       RaycastCandidates& out) {
    const auto* cell = grid.find_cell(u, v);
    // A cell the grid has no record of contributes no candidates.
    if (cell == nullptr) return;
    for (const auto& member : grid.list_a(*cell)) append_if_met(ray, member.box, member.id, out);
}

void ray_aabbs_grid_walk(const AabbRay& ray, const GridInfo& grid, RaycastCandidates& out) {
    const auto [ku, kv] = grid.kept_axes();
    const Eigen::Vector2f o(ray.origin[ku], ray.origin[kv]);
    const Eigen::Vector2f d(ray.direction[ku], ray.direction[kv]);
    const std::array<std::uint64_t, 2> counts{grid.cells_u(), grid.cells_v()};
    const Eigen::Vector2f& lower = grid.origin();
    const Eigen::Vector2f& upper = grid.upper_corner();
    const Eigen::Vector2f& size = grid.cell_size();
    const float length = d.norm();

    // A ray almost square to the kept plane stays over one cell, and dividing by its tiny length
    // would be meaningless. Unlike cell_of, an origin outside the grid is not pulled in: it yields
    // nothing.
    if (length < kTiny) {
        const std::array<float, 2> at{std::floor((o.x() - lower.x()) / size.x()),
                                      std::floor((o.y() - lower.y()) / size.y())};
        if (at[0] >= 0.0f && at[0] < float(counts[0]) && at[1] >= 0.0f && at[1] < float(counts[1])) {
            ray_aabbs_in_grid(ray, grid, static_cast<std::uint64_t>(at[0]), static_cast<std::uint64_t>(at[1]), out);
        }
        return;
    }

    // The 2-D ray against the grid rectangle; an axis the ray runs level
    // with constrains nothing unless the origin lies outside its slab.
    const Eigen::Vector2f n = d / length;
    float t_near = -kInfinity;
    float t_far = kInfinity;
    for (int k = 0; k < 2; ++k) {
        if (std::abs(n[k]) > kTiny) {
            const float t1 = (lower[k] - o[k]) / n[k];
            const float t2 = (upper[k] - o[k]) / n[k];
            t_near = std::max(t_near, std::min(t1, t2));
            t_far = std::min(t_far, std::max(t1, t2));
        } else if (o[k] < lower[k] || o[k] > upper[k]) {
            return;
        }
    }
    if (t_far < 0.0f || t_near > t_far) return;
    // An origin within the rectangle has a negative t_near, so the walk starts at the origin
    // itself.
    t_near = std::max(t_near, 0.0f);
    // Distances here run along the projected ray: a projected length of 0.6 and a maximum of 10
    // give a reach of 6.
    const float reach = length * ray.max_distance;
    if (t_near > reach) return;

    const Eigen::Vector2f entry = o + n * t_near;
    std::array<std::int64_t, 2> cell{};
    std::array<std::int64_t, 2> step{};
    std::array<float, 2> t_max{};
    std::array<float, 2> t_delta{};
    for (int k = 0; k < 2; ++k) {
        cell[k] = cell_of(entry[k], lower[k], size[k], counts[k]);
        step[k] = n[k] > kTiny ? 1 : (n[k] < -kTiny ? -1 : 0);
        if (step[k] == 0) {
            t_max[k] = kInfinity;
            t_delta[k] = kInfinity;
            continue;
        }
        // With lower 0, size 2 and cell 1, the next border is 4 going up and 2 going down.
        const float border = lower[k] + float(cell[k] + (step[k] > 0 ? 1 : 0)) * size[k];
        const float to_border = (border - entry[k]) / n[k];
        // A border behind the entry, as when rounding puts the entry past the outer edge, disables
        // stepping on this axis.
        t_max[k] = to_border < 0.0f ? kInfinity : to_border;
        t_delta[k] = size[k] / std::abs(n[k]);
    }

    // Crossings are measured from the entry point, so the distance used to get there is taken off.
    const float budget = reach - t_near;
    for (;;) {
        ray_aabbs_in_grid(ray, grid, static_cast<std::uint64_t>(cell[0]), static_cast<std::uint64_t>(cell[1]), out);
        // Equal crossings step axis 1 first. If both are infinite, the finite check below ends the
        // walk.
        const int k = t_max[0] < t_max[1] ? 0 : 1;
        const float crossing = t_max[k];
        if (!std::isfinite(crossing) || crossing > budget) return;
        t_max[k] += t_delta[k];
        cell[k] += step[k];
        if (!inside(cell[k], counts[k])) return;
    }
}

}  // namespace rararerud_raycast::rayaabb::grid
