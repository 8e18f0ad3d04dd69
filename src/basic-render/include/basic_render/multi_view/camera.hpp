#pragma once

// The batch camera: one camera drawing N worlds into the tiles of its
// target, tile i showing world i through view matrix i.

#include <render_platform/app/render_layers.hpp>

#include <Eigen/Core>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace basic_render::multi_view::camera {

using TileOrigin = std::pair<std::uint32_t, std::uint32_t>;

/// A component beside `Camera`; the camera is then drawn by `Batch3d`.
struct BatchedCamera {
    /// Replaces the camera's projection (clip from view) for every view.
    std::optional<Eigen::Matrix4f> projection_override;
    /// Top-left pixel of every tile, row-major from the top-left tile.
    std::vector<TileOrigin> physical_positions;
    /// One view matrix (view from world) per world, in world order.
    std::vector<Eigen::Matrix4f> view_from_worlds;
    /// The render layers of each world, in world order: a light lights (and
    /// shadows) tile i when its layers meet `world_layers[i]`, and a tile past
    /// the list is lit by none. Empty: every light lights every tile.
    std::vector<render_platform::app::RenderLayers> world_layers;
    /// Tile width and height in pixels.
    std::pair<std::uint32_t, std::uint32_t> physical_size{0, 0};
    /// Columns and rows.
    std::pair<std::uint32_t, std::uint32_t> grid{0, 0};

    /// Tiles of floor(width / columns) x floor(height / rows); the pixels
    /// left over at the right and bottom belong to no tile. A zero column or
    /// row count is a `vorrik_utils::Error`.
    static BatchedCamera create(std::uint32_t columns, std::uint32_t rows, std::uint32_t width, std::uint32_t height,
                                std::vector<Eigen::Matrix4f> view_from_worlds);
};

/// What the render step draws of a batch camera (a component on it, written
/// each frame): view i is drawn into tile i with `clip_from_worlds[i]`.
struct ExtractedBatchCamera {
    std::vector<TileOrigin> physical_positions;
    std::vector<Eigen::Matrix4f> clip_from_worlds;
    /// The projection every view shares: the override, or the camera's
    /// projection fitted to one tile.
    Eigen::Matrix4f clip_from_view = Eigen::Matrix4f::Identity();
    /// The camera of each view in the world, for shading.
    std::vector<Eigen::Vector3f> world_positions;
    std::pair<std::uint32_t, std::uint32_t> physical_size{0, 0};
    std::pair<std::uint32_t, std::uint32_t> grid{0, 0};
    std::size_t count = 0;
};

}  // namespace basic_render::multi_view::camera
