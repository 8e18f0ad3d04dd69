/*
 * Reorders rows of an image made of tiles so that each tile's pixels lie together, as 4-byte
 * elements, in the destination.
 */
#include <basic_render/world_major.hpp>

#include <cstring>

namespace basic_render::world_major {

void write_rows(const WorldMajorWrite& write, std::uint32_t width, std::uint32_t first_row, std::uint32_t rows,
                std::span<const std::byte> color, std::span<const std::byte> depth) {
    const std::uint32_t channels = write.channels();
    const std::uint32_t tile_width = write.tile_width, tile_height = write.tile_height;
    if (channels == 0 || tile_width == 0 || tile_height == 0) return;
    const std::size_t elements = write.destination.size() / 4;
    auto* out = write.destination.data();
    for (std::uint32_t r = 0; r < rows; ++r) {
        // `first_row` only places the rows in the whole image; the sources are indexed from zero,
        // by `r`.
        const std::uint32_t y = first_row + r;
        const std::size_t tile_row = std::size_t{y / tile_height} * write.tiles_per_side;
        const std::size_t local_row = std::size_t{y % tile_height} * tile_width;
        const std::size_t texel_row = std::size_t{r} * width;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t tile = x / tile_width + tile_row;
            // With 2 x 2 tiles, two per side and one channel, pixel (3, 2) is in tile 1 + 2 = 3 at
            // local (1, 0), so it goes to element 3 * 4 + 1 = 13.
            const std::size_t at = (tile * tile_width * tile_height + x % tile_width + local_row) * channels;
            // Pixels whose elements would not all fit in the destination are dropped, such as
            // those of tiles past its end.
            if (at + channels > elements) continue;
            std::byte* element = out + at * 4;
            const std::size_t texel = texel_row + x;
            if (write.ids) {
                std::memcpy(element, color.data() + texel * 4, 4);
            } else if (write.color_channels != 0) {
                const std::byte* rgba = color.data() + texel * 4;
                for (std::uint32_t c = 0; c < write.color_channels; ++c) {
                    // Bytes 0 to 255 become floats 0 to 1.
                    const float value = static_cast<float>(std::to_integer<std::uint8_t>(rgba[c])) * (1.0f / 255.0f);
                    std::memcpy(element + c * 4, &value, 4);
                }
            }
            // Depth follows the colour: after three colour channels it is the pixel's fourth
            // element.
            if (write.with_depth) std::memcpy(element + write.color_channels * 4, depth.data() + texel * 4, 4);
        }
    }
}

}  // namespace basic_render::world_major
