/*
 * Computes how many bytes texel data occupies and builds images whose `data` has that size. A
 * level is sized from its format and extent; an image sums its levels and multiplies by its
 * layers. Both factories fill in the extent and format first and then size or check `data` through
 * `byte_size`, so that function defines the layout that an upload has to walk.
 */
#include <render_platform/render/image.hpp>

#include <vorrik_utils/error.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace render_platform::render {

// For the BC3 formats the figure is for one 4x4 block, not one texel, so multiplying it by width
// and height is wrong there; `level_byte_size` makes that distinction.
std::size_t bytes_per_texel(TextureFormat format) noexcept {
    switch (format) {
        case TextureFormat::rgba8_unorm:
        case TextureFormat::rgba8_unorm_srgb:
        case TextureFormat::r32_float:
        case TextureFormat::r32_uint:
        case TextureFormat::depth32_float:
        case TextureFormat::rg16_unorm: return 4;
        case TextureFormat::rgba16_float:
        case TextureFormat::rgba16_unorm: return 8;
        case TextureFormat::r8_unorm: return 1;
        case TextureFormat::rg8_unorm:
        case TextureFormat::r16_unorm: return 2;
        case TextureFormat::rgba32_float:
        case TextureFormat::bc3_rgba_unorm:
        case TextureFormat::bc3_rgba_unorm_srgb: return 16;
    }
    return 4;
}

bool is_block_compressed(TextureFormat format) noexcept {
    return format == TextureFormat::bc3_rgba_unorm || format == TextureFormat::bc3_rgba_unorm_srgb;
}

std::size_t level_byte_size(TextureFormat format, std::uint32_t width, std::uint32_t height) noexcept {
    if (is_block_compressed(format)) {
        // Rounds each side up to whole blocks, since a partly covered block is stored in full: 5x5
        // BC3 takes 2 x 2 blocks, 64 bytes.
        return std::size_t{(width + 3) / 4} * ((height + 3) / 4) * bytes_per_texel(format);
    }
    return std::size_t{width} * height * bytes_per_texel(format);
}

std::size_t Image::byte_size() const noexcept {
    std::size_t layer = 0;
    for (std::uint32_t level = 0; level < mip_level_count; ++level) {
        // The shorter side of an oblong image shifts down to 0 first, so it is held at 1: 4x1
        // rgba8 with three levels is 16 + 8 + 4 = 28 bytes.
        layer += level_byte_size(format, std::max(width >> level, 1u), std::max(height >> level, 1u));
    }
    return layer * array_layers;
}

std::string_view format_name(TextureFormat format) noexcept {
    switch (format) {
        case TextureFormat::rgba8_unorm: return "rgba8unorm";
        case TextureFormat::rgba8_unorm_srgb: return "rgba8unorm-srgb";
        case TextureFormat::rgba16_float: return "rgba16float";
        case TextureFormat::r32_float: return "r32float";
        case TextureFormat::r32_uint: return "r32uint";
        case TextureFormat::depth32_float: return "depth32float";
        case TextureFormat::r8_unorm: return "r8unorm";
        case TextureFormat::rg8_unorm: return "rg8unorm";
        case TextureFormat::r16_unorm: return "r16unorm";
        case TextureFormat::rg16_unorm: return "rg16unorm";
        case TextureFormat::rgba16_unorm: return "rgba16unorm";
        case TextureFormat::rgba32_float: return "rgba32float";
        case TextureFormat::bc3_rgba_unorm: return "bc3-rgba-unorm";
        case TextureFormat::bc3_rgba_unorm_srgb: return "bc3-rgba-unorm-srgb";
    }
    return "unknown";
}

Image Image::target(std::uint32_t width, std::uint32_t height, TextureFormat format) {
    Image image;
    image.width = width;
    image.height = height;
    image.format = format;
    // `byte_size` reads the fields set above, so this has to come after them.
    image.data.assign(image.byte_size(), 0);
    return image;
}

Image Image::from_pixels(std::uint32_t width, std::uint32_t height, TextureFormat format, std::vector<std::uint8_t> pixels) {
    // `byte_size` counts a zero side as 1, so the size check below would not catch it.
    if (width == 0 || height == 0) throw vorrik_utils::Error(fmt::format("image size must be non-zero, got {}x{}", width, height));
    Image image;
    image.width = width;
    image.height = height;
    image.format = format;
    if (pixels.size() != image.byte_size()) {
        throw vorrik_utils::Error(fmt::format("image of {}x{} {} texels needs {} bytes, got {}", width, height, format_name(format),
                                              image.byte_size(), pixels.size()));
    }
    image.data = std::move(pixels);
    return image;
}

}  // namespace render_platform::render
