/*
 * Describes CPU pixel layouts, reduces their samples to 8 bits and builds validated images from
 * raw bytes. bytes_per_pixel and channel_count have to agree on every layout, because
 * to_8bit_samples divides one by the other to find the sample width. Image::from_pixels reports
 * bad input as an ImageError value rather than throwing, and ImageError::text turns that value
 * into a message.
 */
#include <vorrik_render/asset/image.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorrik_render::asset::image {

// The switch has no default, so a compiler can warn when a new layout is left out. A new layout
// needs a case here and in channel_count.
std::size_t bytes_per_pixel(PixelLayout layout) noexcept {
    switch (layout) {
        case PixelLayout::L8:
            return 1;
        case PixelLayout::La8:
            return 2;
        case PixelLayout::Rgb8:
            return 3;
        case PixelLayout::Rgba8:
            return 4;
        case PixelLayout::L16:
            return 2;
        case PixelLayout::La16:
            return 4;
        case PixelLayout::Rgb16:
            return 6;
        case PixelLayout::Rgba16:
            return 8;
        case PixelLayout::Rgb32F:
            return 12;
        case PixelLayout::Rgba32F:
            return 16;
    }
    return 0;
}

std::size_t channel_count(PixelLayout layout) noexcept {
    switch (layout) {
        case PixelLayout::L8:
        case PixelLayout::L16:
            return 1;
        case PixelLayout::La8:
        case PixelLayout::La16:
            return 2;
        case PixelLayout::Rgb8:
        case PixelLayout::Rgb16:
        case PixelLayout::Rgb32F:
            return 3;
        case PixelLayout::Rgba8:
        case PixelLayout::Rgba16:
        case PixelLayout::Rgba32F:
            return 4;
    }
    return 0;
}

// Keeps the channel count and order and changes just the sample size. The sample width follows
// from the layout: Rgb16 gives 6 / 3 = 2 bytes, Rgba32F gives 16 / 4 = 4 bytes.
std::vector<std::uint8_t> to_8bit_samples(const DynamicImage& image) {
    const std::size_t width = bytes_per_pixel(image.layout) / channel_count(image.layout);
    if (width == 1) return image.bytes;
    const std::size_t samples = image.bytes.size() / width;
    std::vector<std::uint8_t> out(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        if (width == 2) {
            std::uint16_t v = 0;
            // memcpy reads the sample in native byte order without relying on the alignment of the
            // byte buffer.
            std::memcpy(&v, &image.bytes[i * 2], 2);
            // Adding half the divisor rounds to nearest: 32768 gives 8388607 / 65535 = 128, where
            // 32767 gives 127. The largest sum, 65535 * 255 + 32767, still fits in 32 bits.
            out[i] = static_cast<std::uint8_t>((std::uint32_t{v} * 255U + 32767U) / 65535U);
        } else {
            float v = 0.0F;
            std::memcpy(&v, &image.bytes[i * 4], 4);
            // NaN reads as 0.
            const float clamped = v > 0.0F ? std::min(v, 1.0F) : 0.0F;
            // Clamping first keeps the result within 0 to 255, so negative values become 0 and
            // values above 1 become 255. An input of 0.5 gives 127.5, which lround takes to 128.
            out[i] = static_cast<std::uint8_t>(std::lround(clamped * 255.0F));
        }
    }
    return out;
}

std::string ImageError::text() const {
    switch (kind) {
        case Kind::InvalidDimensions:
            return fmt::format("Image dimensions must be non-zero, got {}x{}", width, height);
        case Kind::InvalidChannels:
            return fmt::format("Image must have 3 (RGB) or 4 (RGBA) channels, got {}", channels);
        case Kind::InvalidDataSize:
            return fmt::format("Pixel data size mismatch for {}x{} image with {} channels: expected {} bytes, got {} bytes",
                               width, height, channels, expected, actual);
        case Kind::BufferCreationFailed:
            return "Failed to create image buffer from pixel data";
    }
    return {};
}

// Accepts tightly packed 8-bit RGB or RGBA and copies the bytes into the image. The checks run in
// a fixed order, so a wrong channel count is reported as InvalidChannels only when the byte count
// matches it; otherwise the caller sees InvalidDataSize.
std::variant<Image, ImageError> Image::from_pixels(const std::vector<std::uint8_t>& pixels, std::uint32_t width,
                                                   std::uint32_t height, std::uint8_t channels, bool is_srgb,
                                                   bool keep_in_cpu) {
    if (width == 0 || height == 0) {
        return ImageError{.kind = ImageError::Kind::InvalidDimensions, .width = width, .height = height};
    }
    // Widening before the multiplication matters: 65536 x 65536 would wrap to 0 in 32 bits. A 2x2
    // RGB image expects 2 * 2 * 3 = 12 bytes.
    const std::uint64_t expected = std::uint64_t{width} * height * channels;
    if (pixels.size() != expected) {
        return ImageError{.kind = ImageError::Kind::InvalidDataSize,
                          .width = width,
                          .height = height,
                          .channels = channels,
                          .expected = static_cast<std::size_t>(expected),
                          .actual = pixels.size()};
    }
    if (channels != 3 && channels != 4) return ImageError{.kind = ImageError::Kind::InvalidChannels, .channels = channels};
    Image image;
    image.pixels = DynamicImage{width, height, channels == 3 ? PixelLayout::Rgb8 : PixelLayout::Rgba8, pixels};
    image.is_srgb = is_srgb;
    image.keep_in_cpu = keep_in_cpu;
    return image;
}

}  // namespace vorrik_render::asset::image
