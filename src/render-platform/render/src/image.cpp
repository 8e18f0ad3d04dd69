#include <render_platform/render/image.hpp>

#include <vorrik_utils/error.hpp>

#include <fmt/format.h>

#include <utility>

namespace render_platform::render {

std::size_t bytes_per_texel(TextureFormat format) noexcept {
    switch (format) {
        case TextureFormat::rgba8_unorm:
        case TextureFormat::rgba8_unorm_srgb:
        case TextureFormat::r32_float:
        case TextureFormat::r32_uint:
        case TextureFormat::depth32_float: return 4;
        case TextureFormat::rgba16_float: return 8;
    }
    return 4;
}

std::string_view format_name(TextureFormat format) noexcept {
    switch (format) {
        case TextureFormat::rgba8_unorm: return "rgba8unorm";
        case TextureFormat::rgba8_unorm_srgb: return "rgba8unorm-srgb";
        case TextureFormat::rgba16_float: return "rgba16float";
        case TextureFormat::r32_float: return "r32float";
        case TextureFormat::r32_uint: return "r32uint";
        case TextureFormat::depth32_float: return "depth32float";
    }
    return "unknown";
}

Image Image::target(std::uint32_t width, std::uint32_t height, TextureFormat format) {
    Image image;
    image.width = width;
    image.height = height;
    image.format = format;
    image.data.assign(image.byte_size(), 0);
    return image;
}

Image Image::from_pixels(std::uint32_t width, std::uint32_t height, TextureFormat format, std::vector<std::uint8_t> pixels) {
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
