#include "rararerud_per_world_kernels/hfield_sampling.hpp"

#include <vorrik_utils/check.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace rararerud_py::kernels {

namespace {

/// Every index the grid can produce lies inside `heights`; an empty grid fails.
void check_heights(std::span<const float> heights, const HFieldSampleGrid& grid) {
    vorrik_utils::check::at(heights, grid.rows * grid.cols - 1);
}

/// Where a local point falls in the grid: the index of its lower-left sample,
/// the steps to the next column and row (0 on the last one) and the fractions.
template <class Index>
struct Cell {
    Index corner;
    Index next_col;
    Index next_row;
    float tu;
    float tv;
};

/// `Index` must hold every sample index. Branch-free, so a loop over points vectorises.
template <class Index>
inline Cell<Index> locate(const HFieldSampleGrid& grid, float x, float y) {
    const auto cols = static_cast<Index>(grid.cols);
    const auto rows = static_cast<Index>(grid.rows);
    const float last_col = static_cast<float>(grid.cols) - 1.0f;
    const float last_row = static_cast<float>(grid.rows) - 1.0f;
    // std::min/max would turn a NaN into a bound; a NaN point must stay NaN.
    float u = (x + grid.ox) / grid.dx;
    float v = (y + grid.oy) / grid.dy;
    u = u < 0.0f ? 0.0f : (u > last_col ? last_col : u);
    v = v < 0.0f ? 0.0f : (v > last_row ? last_row : v);
    // floor as an index (truncation, the value being clamped to 0 or more); NaN
    // reads cell 0 and the blend stays NaN.
    Index c0 = static_cast<Index>(u >= 0.0f ? u : 0.0f);
    Index r0 = static_cast<Index>(v >= 0.0f ? v : 0.0f);
    // A float bound can round past the last sample of a very long grid; reads never leave it.
    c0 = c0 < cols ? c0 : cols - 1;
    r0 = r0 < rows ? r0 : rows - 1;
    return {r0 * cols + c0, c0 + 1 < cols ? Index{1} : Index{0}, r0 + 1 < rows ? cols : Index{0},
            u - static_cast<float>(c0), v - static_cast<float>(r0)};
}

inline float blend(float h00, float h01, float h10, float h11, float tu, float tv) {
    return h00 * (1.0f - tu) * (1.0f - tv) + h01 * tu * (1.0f - tv) + h10 * (1.0f - tu) * tv + h11 * tu * tv;
}

/// The bilinear height at a local point, on heights `check_heights` passed.
float grid_height(const float* heights, const HFieldSampleGrid& grid, float x, float y) {
    const Cell<std::uint64_t> c = locate<std::uint64_t>(grid, x, y);
    const float* h = heights + c.corner;
    return blend(h[0], h[c.next_col], h[c.next_row], h[c.next_row + c.next_col], c.tu, c.tv);
}

/// The world z of the surface under (x, y, 0), on heights `check_heights` passed.
float world_height(const float* heights, const HFieldSampleGrid& grid, const Pose& field, float x, float y) {
    const Eigen::Vector3f local = field.rotation.conjugate() * (Eigen::Vector3f(x, y, 0.0f) - field.translation);
    const float h = grid_height(heights, grid, local.x(), local.y());
    return (field.rotation * Eigen::Vector3f(local.x(), local.y(), h)).z() + field.translation.z();
}

/// One world's scan with sample indices of type `Index`; see `scan_terrain`.
template <class Index>
void scan_points(const float* heights, const HFieldSampleGrid& grid, const Pose& field, const Pose& frame,
                 const std::array<float, 2>* offsets, bool clearance, std::span<float> row) {
    const float yaw = heading_yaw(frame.rotation);
    const float s = std::sin(yaw);
    const float c = std::cos(yaw);
    const Eigen::Vector3f& p = frame.translation;
    // The point of offset (ox, oy) is p + Rz(yaw)·(ox, oy, 0) with z = 0; in the field's frame that is
    // base + ex·ox + ey·oy, and the surface's world z is z·(lx, ly, h) + tz: per point only a few
    // multiply-adds besides the four heights.
    const Eigen::Matrix3f to_local = field.rotation.conjugate().toRotationMatrix();
    const Eigen::Vector3f base = to_local * (Eigen::Vector3f(p.x(), p.y(), 0.0f) - field.translation);
    const Eigen::Vector3f ex = to_local * Eigen::Vector3f(c, s, 0.0f);
    const Eigen::Vector3f ey = to_local * Eigen::Vector3f(-s, c, 0.0f);
    const Eigen::Vector3f z = to_local.col(2);  // the field rotation's bottom row
    const float bx = base.x(), by = base.y(), exx = ex.x(), exy = ex.y(), eyx = ey.x(), eyy = ey.y();
    const float zx = z.x(), zy = z.y(), zz = z.z(), tz = field.translation.z();
    // The frame's z, or 0 with the sign flipped for heights: one loop for both outputs.
    const float top = clearance ? p.z() : 0.0f;
    const float sign = clearance ? -1.0f : 1.0f;
    // Blocks of points: locating and blending vectorise, only the four height loads stay scalar.
    constexpr std::size_t kBlock = 64;
    Index corner[kBlock], next_col[kBlock], next_row[kBlock];
    float tu[kBlock], tv[kBlock], level[kBlock];
    float h[4][kBlock];
    for (std::size_t first = 0; first < row.size(); first += kBlock) {
        const std::size_t m = std::min(kBlock, row.size() - first);
        for (std::size_t j = 0; j < m; ++j) {
            const float ox = offsets[first + j][0];
            const float oy = offsets[first + j][1];
            const float lx = bx + exx * ox + eyx * oy;
            const float ly = by + exy * ox + eyy * oy;
            const Cell<Index> cell = locate<Index>(grid, lx, ly);
            corner[j] = cell.corner;
            next_col[j] = cell.next_col;
            next_row[j] = cell.next_row;
            tu[j] = cell.tu;
            tv[j] = cell.tv;
            level[j] = zx * lx + zy * ly + tz;
        }
        for (std::size_t j = 0; j < m; ++j) {
            const float* at = heights + corner[j];
            h[0][j] = at[0];
            h[1][j] = at[next_col[j]];
            h[2][j] = at[next_row[j]];
            h[3][j] = at[next_row[j] + next_col[j]];
        }
        for (std::size_t j = 0; j < m; ++j) {
            const float surface = level[j] + zz * blend(h[0][j], h[1][j], h[2][j], h[3][j], tu[j], tv[j]);
            row[first + j] = top + sign * surface;
        }
    }
}

}  // namespace

HFieldSampleGrid HFieldSampleGrid::of(const rararerud_core::model::hfield::HField& field) {
    const float dx = field.cell_size[0];
    const float dy = field.cell_size[1];
    return {field.nrow, field.ncol, dx, dy, (static_cast<float>(field.ncol) - 1.0f) * dx * 0.5f,
            (static_cast<float>(field.nrow) - 1.0f) * dy * 0.5f};
}

float sample_hfield_local_z(std::span<const float> heights, const HFieldSampleGrid& grid, float x, float y) {
    check_heights(heights, grid);
    return grid_height(heights.data(), grid, x, y);
}

float hfield_world_height(std::span<const float> heights, const HFieldSampleGrid& grid, const Pose& field, float x,
                          float y) {
    check_heights(heights, grid);
    return world_height(heights.data(), grid, field, x, y);
}

float heading_yaw(const Eigen::Quaternionf& q) {
    return std::atan2(2.0f * (q.w() * q.z() + q.x() * q.y()), 1.0f - 2.0f * (q.y() * q.y() + q.z() * q.z()));
}

void sample_heights(std::span<const float> heights, const HFieldSampleGrid& grid, const Pose& field,
                    std::span<const float> xy, std::span<float> row) {
    for (std::size_t i = 0; i < row.size(); ++i) {
        const float x = vorrik_utils::check::at(xy, 2 * i);
        const float y = vorrik_utils::check::at(xy, 2 * i + 1);
        // The heights are checked once, after the first point's coordinates.
        if (i == 0) check_heights(heights, grid);
        row[i] = world_height(heights.data(), grid, field, x, y);
    }
}

void scan_terrain(std::span<const float> heights, const HFieldSampleGrid& grid, const Pose& field, const Pose& frame,
                  std::span<const std::array<float, 2>> offsets, bool clearance, std::span<float> row) {
    if (row.empty()) return;
    check_heights(heights, grid);
    vorrik_utils::check::range_end(row.size(), offsets.size());
    // 32-bit indices let the point loop gather four points' heights at once.
    if (heights.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        scan_points<std::int32_t>(heights.data(), grid, field, frame, offsets.data(), clearance, row);
    } else {
        scan_points<std::uint64_t>(heights.data(), grid, field, frame, offsets.data(), clearance, row);
    }
}

}  // namespace rararerud_py::kernels
