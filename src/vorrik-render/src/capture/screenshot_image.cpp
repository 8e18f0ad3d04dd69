/*
 * Converts a render image that was read back into a CPU DynamicImage, or returns a message saying
 * why it cannot. layout_of picks the target layout, the data size is checked against the image
 * dimensions, and then the bytes are copied as they are, except for half floats, which are widened
 * one by one.
 */
#include <vorrik_render/capture/screenshot_image.hpp>

#include <Eigen/Core>
#include <fmt/format.h>

#include <cstring>
#include <optional>

namespace vorrik_render::capture {

namespace rr = render_platform::render;
using asset::image::DynamicImage;
using asset::image::PixelLayout;

namespace {

/// The CPU layout that holds `format`'s texels unchanged; half floats
/// widen to `Rgba32F`.
std::optional<PixelLayout> layout_of(rr::TextureFormat format) {
    switch (format) {
        case rr::TextureFormat::rgba8_unorm:
        // Both colour spaces share one layout, so the result does not tell whether the samples are
        // sRGB encoded.
        case rr::TextureFormat::rgba8_unorm_srgb: return PixelLayout::Rgba8;
        case rr::TextureFormat::r8_unorm: return PixelLayout::L8;
        // Two-channel formats map to the two-channel layouts by position: red lands in the
        // luminance slot and green in the alpha slot.
        case rr::TextureFormat::rg8_unorm: return PixelLayout::La8;
        case rr::TextureFormat::r16_unorm: return PixelLayout::L16;
        case rr::TextureFormat::rg16_unorm: return PixelLayout::La16;
        case rr::TextureFormat::rgba16_unorm: return PixelLayout::Rgba16;
        case rr::TextureFormat::rgba16_float:
        case rr::TextureFormat::rgba32_float: return PixelLayout::Rgba32F;
        default: return std::nullopt;
    }
}

}  // namespace

std::variant<DynamicImage, std::string> to_dynamic_image(const rr::Image& image) {
    const std::optional<PixelLayout> layout = layout_of(image.format);
    if (!layout) return fmt::format("Conversion into dynamic image not supported for {}.", rr::format_name(image.format));
    const std::size_t texels = std::size_t{image.width} * image.height;
    const std::size_t stored = texels * rr::bytes_per_texel(image.format);
    // Guards the copies below, which read exactly this many bytes. A 2x2 rgba16_float image needs
    // 4 * 8 = 32 bytes; bytes beyond that are ignored.
    if (image.data.size() < stored) {
        return fmt::format("Image data has {} bytes, a {}x{} {} image needs {}", image.data.size(), image.width, image.height,
                           rr::format_name(image.format), stored);
    }
    DynamicImage out{image.width, image.height, *layout, {}};
    if (image.format != rr::TextureFormat::rgba16_float) {
        out.bytes.assign(image.data.begin(), image.data.begin() + static_cast<std::ptrdiff_t>(stored));
        return out;
    }
    // Four channels of four bytes each, so the 32 bytes of a 2x2 half-float image become 64.
    out.bytes.resize(texels * 4 * sizeof(float));
    for (std::size_t i = 0; i < texels * 4; ++i) {
        std::uint16_t bits = 0;
        // Sample i sits at byte 2 * i in the source and at byte 4 * i in the result. memcpy avoids
        // relying on the alignment of either buffer.
        std::memcpy(&bits, image.data.data() + 2 * i, sizeof(bits));
        const float value = static_cast<float>(Eigen::numext::bit_cast<Eigen::half>(bits));
        std::memcpy(out.bytes.data() + sizeof(float) * i, &value, sizeof(value));
    }
    return out;
}

}  // namespace vorrik_render::capture
