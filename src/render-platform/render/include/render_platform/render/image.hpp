#pragma once

// Images: CPU pixels with a texel format, kept in `Assets<Image>`. The
// renderer uploads an image when it is added or modified (the store's
// events) and uses image targets of cameras as colour attachments. Rows run
// top to bottom without padding.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace render_platform::render {

enum class TextureFormat : std::uint8_t {
    rgba8_unorm,
    rgba8_unorm_srgb,
    rgba16_float,
    r32_float,
    r32_uint,
    depth32_float,
};

std::size_t bytes_per_texel(TextureFormat format) noexcept;
std::string_view format_name(TextureFormat format) noexcept;

struct Image {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    TextureFormat format = TextureFormat::rgba8_unorm_srgb;
    std::vector<std::uint8_t> data = std::vector<std::uint8_t>(4, 255);

    /// A zero-filled image of the given size, usable as a render target.
    static Image target(std::uint32_t width, std::uint32_t height, TextureFormat format = TextureFormat::rgba8_unorm_srgb);
    /// `pixels` holds width x height texels of `format`; a
    /// `vorrik_utils::Error` naming the sizes otherwise.
    static Image from_pixels(std::uint32_t width, std::uint32_t height, TextureFormat format, std::vector<std::uint8_t> pixels);

    std::size_t byte_size() const noexcept { return std::size_t{width} * height * bytes_per_texel(format); }
};

}  // namespace render_platform::render
