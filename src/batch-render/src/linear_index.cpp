/*
 * Gives the index arithmetic of the linearised, tile-by-tile layout and the dispatch size that
 * covers a texture.
 */
#include <batch_render/linearization.hpp>

namespace batch_render::linearization {

// Tile sizes must not be zero. Pixel (5, 3), channel 1, with 4x2 tiles, two per side and 3
// channels: tile 3, local 5, index (3 * 8 + 5) * 3 + 1 = 88.
std::uint64_t linear_index(std::uint32_t x, std::uint32_t y, std::uint32_t c, std::uint32_t tile_width, std::uint32_t tile_height,
                           std::uint32_t tiles_per_side, std::uint32_t channels) noexcept {
    const std::uint64_t tile = x / tile_width + static_cast<std::uint64_t>(y / tile_height) * tiles_per_side;
    const std::uint64_t local = x % tile_width + static_cast<std::uint64_t>(y % tile_height) * tile_width;
    return (tile * tile_width * tile_height + local) * channels + c;
}

// Rounds up to groups of 8 pixels: 640 gives 80, 641 gives 81.
std::uint32_t workgroups_per_side(std::uint32_t texture_size) noexcept { return (texture_size + 7) / 8; }

}  // namespace batch_render::linearization
