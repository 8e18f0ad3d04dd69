/*
 * Reads terrain heights from a height field at world points, blending the four samples around each
 * point. `HFieldSampleGrid::of` reduces a field to the sizes the sampler needs;
 * `hfield_world_height` wraps the local sampler in the field's pose. `sample_heights` and
 * `scan_terrain` both go through it, one for given world points, the other for a pattern carried
 * by a moving frame.
 */
#include "rararerud_py_kernels/hfield_sampling.hpp"

#include <vorrik_utils/check.hpp>

#include <algorithm>
#include <cmath>

namespace rararerud_py::kernels {

namespace {

/// floor as an index; NaN (and anything below 0) gives 0.
std::uint64_t floor_index(float v) { return v >= 0.0f ? static_cast<std::uint64_t>(std::floor(v)) : 0; }

}  // namespace

// The last two values are half the extents, which put the local origin at the grid's centre: 5
// columns 0.5 apart give (5 - 1) * 0.5 * 0.5 = 1, so x runs from -1 to 1.
HFieldSampleGrid HFieldSampleGrid::of(const rararerud_core::model::hfield::HField& field) {
    const float dx = field.cell_size[0];
    const float dy = field.cell_size[1];
    return {field.nrow, field.ncol, dx, dy, (static_cast<float>(field.ncol) - 1.0f) * dx * 0.5f,
            (static_cast<float>(field.nrow) - 1.0f) * dy * 0.5f};
}

// With 5 columns, `dx` 0.5 and `ox` 1, x = 0.3 gives u = 2.6: columns 2 and 3, weighted 0.4 and
// 0.6. Points beyond the border take the height at the nearest edge.
float sample_hfield_local_z(std::span<const float> heights, const HFieldSampleGrid& grid, float x, float y) {
    const float last_col = static_cast<float>(grid.cols) - 1.0f;
    const float last_row = static_cast<float>(grid.rows) - 1.0f;
    // std::min/max would turn a NaN into a bound; a NaN point must stay NaN.
    float u = (x + grid.ox) / grid.dx;
    float v = (y + grid.oy) / grid.dy;
    u = u < 0.0f ? 0.0f : (u > last_col ? last_col : u);
    v = v < 0.0f ? 0.0f : (v > last_row ? last_row : v);
    // A NaN coordinate gets index 0, so the lookups stay in range, while its weight below is NaN
    // and carries through to the result.
    const std::uint64_t c0 = floor_index(u);
    const std::uint64_t r0 = floor_index(v);
    // On the last column `c0 + 1` would run into the next row; the cap makes both columns the
    // same, with `tu` 0.
    const std::uint64_t c1 = std::min(c0 + 1, grid.cols - 1);
    const std::uint64_t r1 = std::min(r0 + 1, grid.rows - 1);
    const float tu = u - static_cast<float>(c0);
    const float tv = v - static_cast<float>(r0);
    const float h00 = vorrik_utils::check::at(heights, r0 * grid.cols + c0);
    const float h01 = vorrik_utils::check::at(heights, r0 * grid.cols + c1);
    const float h10 = vorrik_utils::check::at(heights, r1 * grid.cols + c0);
    const float h11 = vorrik_utils::check::at(heights, r1 * grid.cols + c1);
    return h00 * (1.0f - tu) * (1.0f - tv) + h01 * tu * (1.0f - tv) + h10 * (1.0f - tu) * tv + h11 * tu * tv;
}

float hfield_world_height(std::span<const float> heights, const HFieldSampleGrid& grid, const Pose& field, float x,
                          float y) {
    // The conjugate is the inverse only for a unit quaternion. The z of `local` is dropped: when
    // the field turns about z alone, the result is simply `h` plus the field's z.
    const Eigen::Vector3f local = field.rotation.conjugate() * (Eigen::Vector3f(x, y, 0.0f) - field.translation);
    const float h = sample_hfield_local_z(heights, grid, local.x(), local.y());
    return (field.rotation * Eigen::Vector3f(local.x(), local.y(), h)).z() + field.translation.z();
}

// Expects a unit quaternion. For w = z = 0.7071 it gives atan2(1, 0), a quarter turn.
float heading_yaw(const Eigen::Quaternionf& q) {
    return std::atan2(2.0f * (q.w() * q.z() + q.x() * q.y()), 1.0f - 2.0f * (q.y() * q.y() + q.z() * q.z()));
}

// `row` sets how many points are read; `xy` holds them as x, y pairs, so it needs twice as many
// values.
void sample_heights(std::span<const float> heights, const HFieldSampleGrid& grid, const Pose& field,
                    std::span<const float> xy, std::span<float> row) {
    for (std::size_t i = 0; i < row.size(); ++i) {
        row[i] = hfield_world_height(heights, grid, field, vorrik_utils::check::at(xy, 2 * i),
                                     vorrik_utils::check::at(xy, 2 * i + 1));
    }
}

void scan_terrain(std::span<const float> heights, const HFieldSampleGrid& grid, const Pose& field, const Pose& frame,
                  std::span<const std::array<float, 2>> offsets, bool clearance, std::span<float> row) {
    if (row.empty()) return;
    // Offsets turn with the heading alone, so the pattern stays level and keeps its spacing when
    // the frame pitches or rolls. At a quarter turn, offset (1, 0) lands at p.x, p.y + 1.
    const float yaw = heading_yaw(frame.rotation);
    const float s = std::sin(yaw);
    const float c = std::cos(yaw);
    const Eigen::Vector3f& p = frame.translation;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const auto [ox, oy] = vorrik_utils::check::at(offsets, i);
        const float z = hfield_world_height(heights, grid, field, p.x() + c * ox - s * oy, p.y() + s * ox + c * oy);
        row[i] = clearance ? p.z() - z : z;
    }
}

}  // namespace rararerud_py::kernels
