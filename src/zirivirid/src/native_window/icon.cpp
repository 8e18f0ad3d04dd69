/*
 * Draws a round icon in code, encodes it as PNG in memory on first use, and hands out a view of
 * those bytes.
 */
#include <zirivirid/native_window/icon.hpp>

#include <stb_image_write.h>

#include <cmath>

namespace zirivirid::native_window {
namespace {

// A blue disc with a lighter ring on white.
std::vector<std::uint8_t> icon_pixels() {
    std::vector<std::uint8_t> rgb(std::size_t{kIconSize} * kIconSize * 3);
    // Pixel indices run from 0 to kIconSize - 1, so the middle is half of that last index; a size
    // of 256 would give 127.5.
    const float centre = (kIconSize - 1) / 2.0f;
    for (std::uint32_t y = 0; y < kIconSize; ++y)
        for (std::uint32_t x = 0; x < kIconSize; ++x) {
            const float r = std::hypot(x - centre, y - centre);
            std::uint8_t* p = rgb.data() + (std::size_t{y} * kIconSize + x) * 3;
            const bool disc = r < 110.0f;
            const bool ring = r > 80.0f && r < 95.0f;
            // At r = 90 a pixel is in the ring and gets 120, 170, 240; at r = 100 it gets 30, 60,
            // 170; at r = 110 it is white.
            p[0] = disc ? (ring ? 120 : 30) : 255;
            p[1] = disc ? (ring ? 170 : 60) : 255;
            p[2] = disc ? (ring ? 240 : 170) : 255;
        }
    return rgb;
}

}  // namespace

std::span<const std::uint8_t> embedded_icon_png() {
    // The static is built once and lives until program exit, which keeps the returned span valid
    // for callers.
    static const std::vector<std::uint8_t> png = [] {
        std::vector<std::uint8_t> out;
        const std::vector<std::uint8_t> rgb = icon_pixels();
        stbi_write_png_to_func(
            [](void* context, void* data, int size) {
                // The writer may deliver the PNG in several pieces, so each call appends.
                auto& bytes = *static_cast<std::vector<std::uint8_t>*>(context);
                const auto* begin = static_cast<const std::uint8_t*>(data);
                bytes.insert(bytes.end(), begin, begin + size);
            },
            &out, int(kIconSize), int(kIconSize), 3, rgb.data(), int(kIconSize * 3));
        return out;
    }();
    return png;
}

}  // namespace zirivirid::native_window
