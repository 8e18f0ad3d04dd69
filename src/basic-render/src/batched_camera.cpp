/*
 * Lays out a batch camera's image as a row-major grid of equal tiles and stores one view matrix
 * per view drawn into it.
 */
#include <basic_render/multi_view/camera.hpp>

#include <vorrik_utils/error.hpp>

#include <fmt/format.h>

namespace basic_render::multi_view::camera {

BatchedCamera BatchedCamera::create(std::uint32_t columns, std::uint32_t rows, std::uint32_t width, std::uint32_t height,
                                    std::vector<Eigen::Matrix4f> view_from_worlds) {
    if (columns == 0 || rows == 0) {
        throw vorrik_utils::Error(fmt::format("BatchedCamera: a grid of {} x {} tiles has no tile; columns and rows must be at least 1", columns, rows));
    }
    BatchedCamera camera;
    // Integer division drops the remainder: a width of 100 over 3 columns gives tiles 33 wide at x
    // = 0, 33 and 66, and the last pixel column belongs to no tile.
    const std::uint32_t tile_width = width / columns, tile_height = height / rows;
    camera.physical_positions.reserve(std::size_t{columns} * rows);
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) camera.physical_positions.emplace_back(c * tile_width, r * tile_height);
    }
    camera.physical_size = {tile_width, tile_height};
    camera.grid = {columns, rows};
    // The number of views is not compared with the tiles here; `extract_cameras` does that each
    // frame.
    camera.view_from_worlds = std::move(view_from_worlds);
    return camera;
}

}  // namespace basic_render::multi_view::camera
