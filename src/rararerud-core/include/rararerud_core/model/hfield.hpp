#pragma once

#include "phys_geom/aabb3.hpp"

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rararerud_core::model::hfield {

/// A height field asset: `nrow` × `ncol` height samples on a grid centred on
/// the origin in x and y.
struct HField {
    /// Row by row: sample (r, c) at r·ncol + c.
    std::vector<float> heights;
    std::optional<std::string> name;
    /// Sample rows, along y.
    std::uint64_t nrow = 0;
    /// Sample columns, along x.
    std::uint64_t ncol = 0;
    /// Distance between neighbouring samples along x and along y.
    std::array<float, 2> cell_size{};
    /// Bound of the surface in the height field's frame.
    phys_geom::aabb3::Aabb3 bound{};

    /// The `nrow` × `ncol` grid points, row by row. `IndexError` when
    /// `heights` holds fewer than `nrow` × `ncol` samples.
    std::vector<Eigen::Vector3f> vertices() const;
};

/// Vertex indices of a height field's triangles, three per triangle, two
/// triangles per cell, cells in row order:
/// (v(r,c), v(r,c+1), v(r+1,c)) and (v(r,c+1), v(r+1,c+1), v(r+1,c)).
class TrianglesIter {
public:
    TrianglesIter(std::uint64_t nrow, std::uint64_t ncol) : ncol_(ncol), nrow_(nrow) {}
    explicit TrianglesIter(const HField& field) : TrianglesIter(field.nrow, field.ncol) {}

    /// The next index, none once every cell is done.
    std::optional<std::uint64_t> next();

    /// Indices not yet yielded.
    std::uint64_t remaining() const;

    /// Collects the remaining indices as u32, the form the renderer takes.
    std::vector<std::uint32_t> collect_u32();

private:
    std::uint64_t ncol_;
    std::uint64_t nrow_;
    std::uint64_t row_ = 0;
    std::uint64_t col_ = 0;
    std::uint8_t position_ = 0;
};

}  // namespace rararerud_core::model::hfield
