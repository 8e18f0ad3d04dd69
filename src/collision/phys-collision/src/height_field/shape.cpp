/*
 * Builds a height field from row-major samples and answers geometry queries on it. new_basic
 * checks its input before storing anything, then derives the height range of each cell, which
 * raycast uses to skip cells, and the offset that centres the grid on x and z. Heights are kept as
 * given, so the local origin need not lie on the surface. point is the one place where samples
 * become positions, and get_triangles builds on it.
 */
#include "phys_collision/height_field/shape.hpp"

#include "vorrik_utils/format.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace phys_collision::height_field::shape {

namespace {

const char* text_of(HeightFieldConstructError kind) {
    switch (kind) {
        case HeightFieldConstructError::InvalidResolution: return "InvalidResolution";
        case HeightFieldConstructError::InvalidHeightsLength: return "InvalidHeightsLength";
        case HeightFieldConstructError::InvalidCellSize: return "InvalidCellSize";
        case HeightFieldConstructError::NonFiniteHeight: return "NonFiniteHeight";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "";
}

// NaN and infinite sizes are refused with the zero and negative ones.
bool valid_cell_size(float size) { return size > 0.0f && std::isfinite(size); }

}  // namespace

HeightFieldError::HeightFieldError(HeightFieldConstructError kind) : vorrik_utils::Error(text_of(kind)), kind_(kind) {}

HeightFieldError::HeightFieldError(std::size_t row, std::size_t column, float value)
    : vorrik_utils::Error(fmt::format("NonFiniteHeight: the sample at row {}, column {} is {}", row, column,
                                      vorrik_utils::format::debug_f32(value))),
      kind_(HeightFieldConstructError::NonFiniteHeight) {}

HeightField HeightField::new_basic(std::size_t nrow, std::size_t ncol, std::span<const float> heights,
                                   float cell_size_x, float cell_size_z) {
    using enum HeightFieldConstructError;
    if (!valid_cell_size(cell_size_x) || !valid_cell_size(cell_size_z)) throw HeightFieldError(InvalidCellSize);
    // Must come before the length check, which divides by ncol. At least 2 samples per axis also
    // guarantees one cell and keeps the later subtractions from wrapping.
    if (nrow < 2 || ncol < 2) throw HeightFieldError(InvalidResolution);
    // Dividing avoids the product nrow * ncol, which could overflow. For 3 rows of 4, 13 samples
    // pass the quotient test (13 / 4 = 3) but leave a remainder of 1 and are refused.
    if (heights.size() / ncol != nrow || heights.size() % ncol != 0) throw HeightFieldError(InvalidHeightsLength);
    const auto bad = std::find_if(heights.begin(), heights.end(), [](float h) { return !std::isfinite(h); });
    if (bad != heights.end()) {
        const auto i = static_cast<std::size_t>(bad - heights.begin());
        // Recovers the grid position from the flat index: with 4 columns, index 5 is row 1, column
        // 1.
        throw HeightFieldError(i / ncol, i % ncol, *bad);
    }

    HeightField field;
    field.heights_.assign(heights.begin(), heights.end());
    field.nrow_ = nrow;
    field.ncol_ = ncol;
    field.cell_size_x_ = cell_size_x;
    field.cell_size_z_ = cell_size_z;
    const auto [lowest, highest] = std::minmax_element(heights.begin(), heights.end());
    field.min_height_ = *lowest;
    field.max_height_ = *highest;
    field.cell_height_ranges_.reserve((nrow - 1) * (ncol - 1));
    for (std::size_t row = 0; row + 1 < nrow; ++row) {
        for (std::size_t col = 0; col + 1 < ncol; ++col) {
            // Both triangles of a cell are spanned by these four samples, so their lowest and
            // highest values bound the surface over the whole cell.
            const float corners[4] = {heights[row * ncol + col], heights[row * ncol + col + 1],
                                      heights[(row + 1) * ncol + col], heights[(row + 1) * ncol + col + 1]};
            const auto [lo, hi] = std::minmax_element(std::begin(corners), std::end(corners));
            field.cell_height_ranges_.emplace_back(*lo, *hi);
        }
    }
    // Half the grid's extent: 5 columns of size 0.5 span 2, so the offset is 1 and point places
    // columns 0 and 4 at x = -1 and x = 1.
    field.center_offset_ = Eigen::Vector3f(static_cast<float>(ncol - 1) * cell_size_x * 0.5f, 0.0f,
                                           static_cast<float>(nrow - 1) * cell_size_z * 0.5f);
    return field;
}

Eigen::Vector3f HeightField::point(std::size_t col, std::size_t row) const {
    return {static_cast<float>(col) * cell_size_x_ - center_offset_.x(),
            heights_[row * ncol_ + col] - center_offset_.y(),
            static_cast<float>(row) * cell_size_z_ - center_offset_.z()};
}

std::optional<std::array<Triangle, 2>> HeightField::get_triangles(std::size_t col, std::size_t row) const {
    if (col + 1 >= ncol_ || row + 1 >= nrow_) return std::nullopt;
    const Eigen::Vector3f a = point(col, row);
    const Eigen::Vector3f b = point(col + 1, row);
    const Eigen::Vector3f c = point(col, row + 1);
    const Eigen::Vector3f d = point(col + 1, row + 1);
    // The cell is split along the diagonal from b to c, and both halves wind the same way, with e1
    // x e2 pointing towards -y. Code that takes a normal from the winding has to allow for that.
    return std::array<Triangle, 2>{Triangle{a, b, c}, Triangle{c, b, d}};
}

phys_geom::aabb3::Aabb3 HeightField::compute_aabb() const {
    const float hx = static_cast<float>(ncol_ - 1) * cell_size_x_ * 0.5f;
    const float hz = static_cast<float>(nrow_ - 1) * cell_size_z_ * 0.5f;
    return {Eigen::Vector3f(-hx, min_height_, -hz), Eigen::Vector3f(hx, max_height_, hz)};
}

std::pair<float, float> HeightField::max_radius_and_max_angular_expansion() const {
    const phys_geom::aabb3::Aabb3 box = compute_aabb();
    // Takes the larger magnitude per axis because the heights need not be symmetric about 0. A box
    // from (-1, -3, -1) to (1, 2, 1) gives (1, 3, 1) and a radius of about 3.32, which encloses
    // the field at any rotation about its origin.
    const float radius = box.min.cwiseAbs().cwiseMax(box.max.cwiseAbs()).norm();
    return {radius, radius};
}

// An empty result means no answer, not outside; signed_distance_to_point likewise gives none.
std::optional<bool> HeightField::contains_point_with_threshold(const Eigen::Vector3f&, float) const {
    return std::nullopt;
}

std::optional<float> HeightField::signed_distance_to_point(const Eigen::Vector3f&) const { return std::nullopt; }

}  // namespace phys_collision::height_field::shape
