#pragma once

// The terrain shape of the narrow phase: a regular grid of heights in the
// local x-z plane, heights along local +y, centred on the origin in x and z.
// Cell (col, row) has corners A = P(col, row), B = P(col + 1, row),
// C = P(col, row + 1), D = P(col + 1, row + 1) and splits along B-C into the
// triangles (A, B, C) and (C, B, D); both face up (local +y).

#include "phys_collision/shapes/traits.hpp"

#include "phys_geom/aabb3.hpp"
#include "vorrik_utils/error.hpp"

#include <Eigen/Core>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace phys_collision::height_field::shape {

/// Why a height field was not built, in the order the checks run.
enum class HeightFieldConstructError {
    InvalidResolution,
    InvalidHeightsLength,
    InvalidCellSize,
    /// A sample is NaN or infinite: such a surface has no place in space.
    NonFiniteHeight,
};

/// The error raised by `HeightField::new_basic`; its text is the variant
/// name, for a non-finite sample followed by the sample's row, column and value.
class HeightFieldError : public vorrik_utils::Error {
public:
    explicit HeightFieldError(HeightFieldConstructError kind);
    /// `NonFiniteHeight` at sample (`row`, `column`) holding `value`.
    HeightFieldError(std::size_t row, std::size_t column, float value);
    HeightFieldConstructError kind() const { return kind_; }

private:
    HeightFieldConstructError kind_;
};

using Triangle = std::array<Eigen::Vector3f, 3>;

class HeightField {
public:
    /// `heights` row by row (the column index runs fastest); the slice is copied.
    /// Throws `HeightFieldError`.
    static HeightField new_basic(std::size_t nrow, std::size_t ncol, std::span<const float> heights,
                                 float cell_size_x, float cell_size_z);

    const std::vector<float>& heights() const { return heights_; }
    /// Lowest and highest corner of each cell, cell (col, row) at row · (ncol − 1) + col.
    const std::vector<std::pair<float, float>>& cell_height_ranges() const { return cell_height_ranges_; }
    std::size_t ncol() const { return ncol_; }
    std::size_t nrow() const { return nrow_; }
    float cell_size_x() const { return cell_size_x_; }
    float cell_size_z() const { return cell_size_z_; }
    float max_height() const { return max_height_; }
    float min_height() const { return min_height_; }
    const Eigen::Vector3f& center_offset() const { return center_offset_; }

    /// The grid point of sample (col, row) in the local frame.
    Eigen::Vector3f point(std::size_t col, std::size_t row) const;
    /// Triangles 0 and 1 of cell (col, row); none past the last cell.
    std::optional<std::array<Triangle, 2>> get_triangles(std::size_t col, std::size_t row) const;

    phys_geom::aabb3::Aabb3 compute_aabb() const;
    /// The box's half diagonal, as both the swept radius and the angular expansion.
    std::pair<float, float> max_radius_and_max_angular_expansion() const;
    /// Closest hit walking the cells under the ray; `ray.solid` skips hits at the start.
    std::optional<shapes::RayHit> raycast(const shapes::Ray& ray) const;
    /// A height field bounds no volume: none (a failed query), never a guess.
    std::optional<bool> contains_point_with_threshold(const Eigen::Vector3f& point, float threshold) const;
    std::optional<float> signed_distance_to_point(const Eigen::Vector3f& point) const;
    /// A surface: no volume.
    float compute_volume() const { return 0.0f; }

private:
    HeightField() = default;

    std::vector<float> heights_;
    std::vector<std::pair<float, float>> cell_height_ranges_;
    std::size_t ncol_ = 0;
    std::size_t nrow_ = 0;
    float cell_size_x_ = 0.0f;
    float cell_size_z_ = 0.0f;
    float max_height_ = 0.0f;
    float min_height_ = 0.0f;
    Eigen::Vector3f center_offset_ = Eigen::Vector3f::Zero();
};

}  // namespace phys_collision::height_field::shape
