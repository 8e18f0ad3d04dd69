#include <batch_render/linearization.hpp>

namespace batch_render::linearization {

std::uint64_t linear_index(std::uint32_t x, std::uint32_t y, std::uint32_t c, std::uint32_t tile_size, std::uint32_t tiles_per_side,
                           std::uint32_t channels) noexcept {
    const std::uint64_t tile = x / tile_size + static_cast<std::uint64_t>(y / tile_size) * tiles_per_side;
    const std::uint64_t local = x % tile_size + static_cast<std::uint64_t>(y % tile_size) * tile_size;
    return (tile * tile_size * tile_size + local) * channels + c;
}

std::uint32_t workgroups_per_side(std::uint32_t texture_size) noexcept { return (texture_size + 7) / 8; }

}  // namespace batch_render::linearization
