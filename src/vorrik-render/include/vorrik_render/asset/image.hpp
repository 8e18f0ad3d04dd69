#pragma once

// The client's image: pixels kept on the CPU (or none), an optional
// per-instance atlas layout and two flags.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vorrik_render::asset::image {

/// The pixel layouts of a CPU image.
enum class PixelLayout : std::uint8_t { L8, La8, Rgb8, Rgba8, L16, La16, Rgb16, Rgba16, Rgb32F, Rgba32F };

/// Bytes of one pixel of `layout`.
std::size_t bytes_per_pixel(PixelLayout layout) noexcept;
/// Gray 1, gray with alpha 2, RGB 3, RGBA 4.
std::size_t channel_count(PixelLayout layout) noexcept;

/// A CPU image: rows top to bottom, pixels interleaved.
struct DynamicImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelLayout layout = PixelLayout::Rgba8;
    std::vector<std::uint8_t> bytes;
};

/// The samples as 8-bit values with the layout's own channel count, rows top
/// to bottom: 16-bit and float samples scaled to 0..255 and rounded (floats
/// clamped to [0, 1] first).
std::vector<std::uint8_t> to_8bit_samples(const DynamicImage& image);

/// The layout of a per-instance texture atlas.
struct AtlasLayout {
    std::uint32_t tile_width = 0;
    std::uint32_t tile_height = 0;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    std::uint32_t instances = 0;
    friend bool operator==(const AtlasLayout&, const AtlasLayout&) = default;
};

struct ImageError {
    enum class Kind : std::uint8_t { InvalidDimensions, InvalidChannels, InvalidDataSize, BufferCreationFailed };
    Kind kind;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t channels = 0;
    std::size_t expected = 0;
    std::size_t actual = 0;

    std::string text() const;
};

struct Image {
    std::optional<DynamicImage> pixels;
    std::optional<AtlasLayout> atlas;
    bool is_srgb = true;
    bool keep_in_cpu = false;

    /// An 8-bit RGB (3 channels) or RGBA (4) image from interleaved bytes.
    /// Checks dimensions, then the byte count, then the channel count.
    static std::variant<Image, ImageError> from_pixels(const std::vector<std::uint8_t>& pixels, std::uint32_t width,
                                                       std::uint32_t height, std::uint8_t channels, bool is_srgb,
                                                       bool keep_in_cpu);
};

}  // namespace vorrik_render::asset::image
