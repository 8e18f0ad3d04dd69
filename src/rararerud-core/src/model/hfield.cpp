/*
 * Turns a grid of heights into vertices and triangle indices. Both sides number vertices row by
 * row as r * ncol + c, which is what lets the indices refer to the vertex list. The iterator keeps
 * its place between calls and yields six indices, two triangles, per grid cell.
 */
#include "rararerud_core/model/hfield.hpp"

#include "rararerud_core/index_error.hpp"

#include <fmt/format.h>

namespace rararerud_core::model::hfield {

std::vector<Eigen::Vector3f> HField::vertices() const {
    // Dividing avoids an overflow of nrow * ncol: 3 x 4 with 11 heights gives 11 / 3 = 3, and 4 >
    // 3 is refused.
    if (nrow != 0 && ncol > heights.size() / nrow) {
        throw IndexError(fmt::format("height field {} x {} holds only {} heights", nrow, ncol, heights.size()));
    }
    const float sx = cell_size[0];
    const float sy = cell_size[1];
    // Half of the grid's full width is subtracted to centre it on the origin: 3 columns of size 2
    // land at x = -2, 0 and 2.
    const float x0 = static_cast<float>(ncol) - 1.0f;
    const float y0 = static_cast<float>(nrow) - 1.0f;
    std::vector<Eigen::Vector3f> points;
    points.reserve(nrow * ncol);
    for (std::uint64_t r = 0; r < nrow; ++r) {
        for (std::uint64_t c = 0; c < ncol; ++c) {
            points.emplace_back(static_cast<float>(c) * sx - x0 * sx / 2.0f,
                                static_cast<float>(r) * sy - y0 * sy / 2.0f, heights[r * ncol + c]);
        }
    }
    return points;
}

std::optional<std::uint64_t> TrianglesIter::next() {
    // Fewer than two rows or columns form no cell.
    if (nrow_ < 2 || ncol_ < 2 || row_ >= nrow_ - 1) return std::nullopt;
    const auto v = [this](std::uint64_t r, std::uint64_t c) { return r * ncol_ + c; };
    std::uint64_t index = 0;
    // Positions 0 to 2 and 3 to 5 are the cell's two triangles. They share a diagonal and wind the
    // same way, so the order of the cases must be kept.
    switch (position_) {
        case 0: index = v(row_, col_); break;
        case 1: index = v(row_, col_ + 1); break;
        case 2: index = v(row_ + 1, col_); break;
        case 3: index = v(row_, col_ + 1); break;
        case 4: index = v(row_ + 1, col_ + 1); break;
        default: index = v(row_ + 1, col_); break;
    }
    if (position_ == 5) {
        position_ = 0;
        // A row has one cell fewer than it has vertices, so the column wraps at ncol_ - 1.
        if (++col_ >= ncol_ - 1) {
            col_ = 0;
            ++row_;
        }
    } else {
        ++position_;
    }
    return index;
}

std::uint64_t TrianglesIter::remaining() const {
    if (nrow_ < 2 || ncol_ < 2 || row_ >= nrow_ - 1) return 0;
    // On a 3 x 3 grid, 7 calls leave row 0, column 1, position 1, so (2 * 2 - 1) * 6 - 1 = 17 of
    // the 24 indices remain.
    const std::uint64_t cells_left = (nrow_ - 1 - row_) * (ncol_ - 1) - col_;
    return cells_left * 6 - position_;
}

// Uses up the iterator from its current place, so a second call returns an empty list.
std::vector<std::uint32_t> TrianglesIter::collect_u32() {
    std::vector<std::uint32_t> indices;
    indices.reserve(remaining());
    while (auto index = next()) indices.push_back(static_cast<std::uint32_t>(*index));
    return indices;
}

}  // namespace rararerud_core::model::hfield
