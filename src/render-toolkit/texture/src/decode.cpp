/*
 * Decodes encoded images with stb_image into interleaved pixels and converts those to RGBA8, to
 * four channels, or to an image asset. Decoding checks the declared type, the header, the size
 * budget and truncation before it asks the codec for pixels, so a refused file costs no pixel
 * buffer. The pixel layout chosen at decoding steers everything after it: channel count and
 * channel width are derived from it, and all offsets follow from those two.
 */
#include <render_toolkit/io/texture/decode.hpp>

#include <fmt/format.h>
#include <gltf_ibl_sampler_sys/png_truncation.hpp>
#include <gltf_ibl_sampler_sys/radiance_hdr.hpp>
#include <gltf_ibl_sampler_sys/stb_image.hpp>
#include <stb_image.h>
#include <vorrik_utils/png_header.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace render_toolkit::io::texture {

namespace render = render_platform::render;

std::size_t channel_count(PixelLayout layout) noexcept {
    switch (layout) {
        case PixelLayout::L8:
        case PixelLayout::L16: return 1;
        case PixelLayout::LA8:
        case PixelLayout::LA16: return 2;
        case PixelLayout::RGB8:
        case PixelLayout::RGB16:
        case PixelLayout::RGB32F: return 3;
        case PixelLayout::RGBA8:
        case PixelLayout::RGBA16:
        case PixelLayout::RGBA32F: return 4;
    }
    // Reached only by a value outside the enumerators, as the switch covers each of them.
    return 4;
}

std::size_t channel_bytes(PixelLayout layout) noexcept {
    switch (layout) {
        case PixelLayout::L8:
        case PixelLayout::LA8:
        case PixelLayout::RGB8:
        case PixelLayout::RGBA8: return 1;
        case PixelLayout::L16:
        case PixelLayout::LA16:
        case PixelLayout::RGB16:
        case PixelLayout::RGBA16: return 2;
        case PixelLayout::RGB32F:
        case PixelLayout::RGBA32F: return 4;
    }
    return 1;
}

namespace {

// The length is tested first so that short data is not read past its end. A literal turned into a
// `string_view` stops at its first zero byte, so a signature containing one would be cut short.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view magic) {
    return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

bool matches(std::span<const std::uint8_t> bytes, ImageFormat format) {
    switch (format) {
        case ImageFormat::Png: return starts_with(bytes, "\x89PNG\r\n\x1a\n");
        case ImageFormat::Jpeg: return starts_with(bytes, "\xff\xd8\xff");
        case ImageFormat::Hdr: return starts_with(bytes, "#?RADIANCE\n") || starts_with(bytes, "#?RGBE\n");
        case ImageFormat::Ktx2: return false;
    }
    return false;
}

// MIME types must match exactly, while extensions ignore case and carry no dot: "PNG" is accepted,
// ".png" throws.
ImageFormat format_of(const ImageType& type) {
    if (const auto* format = std::get_if<ImageFormat>(&type)) return *format;
    if (const auto* mime = std::get_if<MimeType>(&type)) {
        if (mime->value == "image/png") return ImageFormat::Png;
        if (mime->value == "image/jpeg") return ImageFormat::Jpeg;
        if (mime->value == "image/vnd.radiance") return ImageFormat::Hdr;
        if (mime->value == "image/ktx2") return ImageFormat::Ktx2;
        throw TextureError(fmt::format("Invalid image mime type: {}", mime->value));
    }
    std::string ext = std::get<Extension>(type).value;
    // The parameter is `unsigned char` because `tolower` is undefined for negative values, which a
    // plain `char` above 127 can be.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "png") return ImageFormat::Png;
    if (ext == "jpg" || ext == "jpeg") return ImageFormat::Jpeg;
    if (ext == "hdr") return ImageFormat::Hdr;
    if (ext == "ktx2") return ImageFormat::Ktx2;
    throw TextureError(fmt::format("Invalid image file extension: {}", std::get<Extension>(type).value));
}

// Buffers from stb_image must go back through its own free function, not `delete`.
struct StbFree {
    void operator()(void* p) const noexcept { stbi_image_free(p); }
};

[[noreturn]] void too_large(std::int64_t width, std::int64_t height) {
    throw TextureError(fmt::format("Could not load texture file: an image of {}x{} exceeds the decoding limit of {} bytes", width, height,
                                   kMaxDecodedBytes));
}

/// Refuses a PNG whose header declares more than the limit. The codec
/// refuses a PNG above its own, larger limit with no word on the size.
void check_png_header(std::span<const std::uint8_t> bytes) {
    const auto header = vorrik_utils::png::read_header(bytes);
    // Data without a readable PNG header passes through; the general size check after the codec's
    // header read still applies to it.
    if (!header) return;
    // Depths below 8 bits count as a full byte, since the codec expands them.
    const std::size_t channel = header->bit_depth == 16 ? 2 : 1;
    // Colour types 0 grey, 2 RGB, 3 palette (at least RGB), 4 grey and alpha, 6 RGBA.
    const std::uint8_t type = header->colour_type;
    const std::size_t channels = type == 0 ? 1 : type == 4 ? 2 : type == 6 ? 4 : 3;
    // Divides the limit rather than multiplying the pixel count by its bytes. For 8-bit RGBA the
    // bound is 134,217,728 pixels, so 16384x8192 just passes.
    if (header->width * header->height > kMaxDecodedBytes / (channels * channel)) {
        too_large(std::int64_t(header->width), std::int64_t(header->height));
    }
}

// Both uses follow directly on a failed codec call, before another call could replace the failure
// reason.
[[noreturn]] void codec_error() {
    throw TextureError("Could not load texture file: " + IBLLib::STBImage::codecFailure());
}

}  // namespace

// With a type given, the leading bytes must carry that format's signature; a wrong label is an
// error and does not fall back to guessing. Without one, the codec recognises the content itself.
DynamicImage dyn_image_from_buffer(std::span<const std::uint8_t> bytes, const std::optional<ImageType>& type) {
    if (type) {
        const ImageFormat format = format_of(*type);
        if (format == ImageFormat::Ktx2) throw TextureError(fmt::format("Unsupported texture format: {}", image_format_name(format)));
        if (!matches(bytes, format)) {
            throw TextureError(fmt::format("Could not load texture file: the data is not a {} image", image_format_name(format)));
        }
    }
    // The codec takes the length as an `int`, so this must precede the cast below.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw TextureError("Could not load texture file: the encoded image is too large");
    }
    const auto* data = bytes.data();
    const int size = static_cast<int>(bytes.size());
    int w = 0;
    int h = 0;
    int channels = 0;
    check_png_header(bytes);
    if (const std::optional<std::string> truncation = IBLLib::pngTruncation(bytes)) {
        throw TextureError("Could not load texture file: " + *truncation);
    }
    // Reads the header alone, giving the size and channel count that the limits below are tested
    // against.
    if (stbi_info_from_memory(data, size, &w, &h, &channels) == 0) codec_error();
    const bool hdr = stbi_is_hdr_from_memory(data, size) != 0;
    const bool wide = !hdr && stbi_is_16_bit_from_memory(data, size) != 0;
    // Float data is always requested as three or four channels, the two float layouts there are.
    if (hdr) channels = channels == 4 ? 4 : 3;
    const std::size_t channel = hdr ? 4 : wide ? 2 : 1;
    // Negative sizes are raised to 0 first, as casting them to `size_t` would give huge numbers.
    const std::size_t decoded = std::size_t(std::max(w, 0)) * std::size_t(std::max(h, 0)) * std::size_t(channels) * channel;
    if (w <= 0 || h <= 0) {
        throw TextureError(fmt::format("Could not load texture file: its header declares an image of {}x{}, which holds no pixels", w, h));
    }
    if (decoded > kMaxDecodedBytes) too_large(w, h);
    // A declared 512 MiB image needs at least 8192 encoded bytes. The division rounds down, so
    // images under 64 KiB decoded always pass.
    if (decoded / kMaxExpansion > bytes.size()) {
        throw TextureError(fmt::format("Could not load texture file: an image of {}x{} from {} bytes would expand more than {} times", w, h,
                                       bytes.size(), kMaxExpansion));
    }
    if (hdr) {
        if (const std::optional<std::string> truncation = IBLLib::radianceHdrTruncation(bytes)) {
            throw TextureError("Could not load texture file: " + *truncation);
        }
    }
    DynamicImage out;
    out.width = static_cast<std::uint32_t>(w);
    out.height = static_cast<std::uint32_t>(h);
    std::unique_ptr<void, StbFree> pixels;
    if (hdr) {
        pixels.reset(stbi_loadf_from_memory(data, size, &w, &h, nullptr, channels));
        out.layout = channels == 4 ? PixelLayout::RGBA32F : PixelLayout::RGB32F;
    } else if (wide) {
        pixels.reset(stbi_load_16_from_memory(data, size, &w, &h, nullptr, channels));
        // Indexed by channel count minus one. The codec is asked for the same count, so the layout
        // matches the buffer it returns.
        constexpr PixelLayout layouts[] = {PixelLayout::L16, PixelLayout::LA16, PixelLayout::RGB16, PixelLayout::RGBA16};
        out.layout = layouts[channels - 1];
    } else {
        pixels.reset(stbi_load_from_memory(data, size, &w, &h, nullptr, channels));
        constexpr PixelLayout layouts[] = {PixelLayout::L8, PixelLayout::LA8, PixelLayout::RGB8, PixelLayout::RGBA8};
        out.layout = layouts[channels - 1];
    }
    if (!pixels) codec_error();
    const auto* first = static_cast<const std::uint8_t*>(pixels.get());
    // Copies the pixels into the vector; the codec's buffer is freed on return, so both exist for
    // a moment.
    out.bytes.assign(first, first + std::size_t(out.width) * out.height * out.pixel_bytes());
    return out;
}

namespace {

/// Channel `c` of pixel `i` scaled to 0..1 (floats unclamped).
float channel_value(const DynamicImage& image, std::size_t i, std::size_t c) {
    // For RGB16, channel 1 of pixel 2 starts at byte (2 * 3 + 1) * 2 = 14.
    const std::size_t at = (i * channel_count(image.layout) + c) * channel_bytes(image.layout);
    switch (channel_bytes(image.layout)) {
        case 1: return image.bytes[at] / 255.0f;
        case 2: {
            std::uint16_t v;
            // Copied out rather than read through a cast pointer, because the storage is a plain
            // byte array.
            std::memcpy(&v, &image.bytes[at], 2);
            return v / 65535.0f;
        }
        default: {
            float v;
            std::memcpy(&v, &image.bytes[at], 4);
            return v;
        }
    }
}

}  // namespace

std::vector<std::uint8_t> to_rgba8(const DynamicImage& image) {
    if (image.layout == PixelLayout::RGBA8) return image.bytes;
    const std::size_t pixels = std::size_t(image.width) * image.height;
    const std::size_t channels = channel_count(image.layout);
    std::vector<std::uint8_t> out(pixels * 4);
    // Clamps, then rounds to nearest: 16-bit 32896 becomes 128, and a float of 4.0 becomes 255. No
    // colour-space curve is applied, so linear floats stay linear.
    const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t* px = &out[i * 4];
        if (channels <= 2) {
            px[0] = px[1] = px[2] = byte(channel_value(image, i, 0));
        } else {
            for (std::size_t c = 0; c < 3; ++c) px[c] = byte(channel_value(image, i, c));
        }
        // Alpha is channel 1 for grey with alpha and channel 3 for RGBA; the other layouts become
        // opaque.
        px[3] = channels == 2 ? byte(channel_value(image, i, 1)) : channels == 4 ? byte(channel_value(image, i, 3)) : 255;
    }
    return out;
}

DynamicImage widen_rgb(DynamicImage image) {
    if (channel_count(image.layout) != 3) return image;
    const std::size_t bytes = channel_bytes(image.layout);
    const std::size_t pixels = std::size_t(image.width) * image.height;
    std::vector<std::uint8_t> out(pixels * 4 * bytes);
    // Holds one channel at full scale in the image's own width and byte order; just the first
    // `bytes` bytes are used.
    std::uint8_t opaque[4];
    if (bytes == 1) {
        opaque[0] = 255;
    } else if (bytes == 2) {
        const std::uint16_t one = 65535;
        std::memcpy(opaque, &one, 2);
    } else {
        const float one = 1.0f;
        std::memcpy(opaque, &one, 4);
    }
    for (std::size_t i = 0; i < pixels; ++i) {
        // The source advances by 3 channels and the target by 4: for RGB8, pixel 2 moves from byte
        // 6 to byte 8 and its alpha lands at byte 11.
        std::memcpy(&out[i * 4 * bytes], &image.bytes[i * 3 * bytes], 3 * bytes);
        std::memcpy(&out[(i * 4 + 3) * bytes], opaque, bytes);
    }
    image.bytes = std::move(out);
    image.layout = bytes == 1 ? PixelLayout::RGBA8 : bytes == 2 ? PixelLayout::RGBA16 : PixelLayout::RGBA32F;
    return image;
}

render::Image image_from_dynamic(DynamicImage image, bool is_srgb, render::RenderAssetUsages usage) {
    // Must come before the switch, which has no case for three channels; after it the default
    // branch stands for RGBA8 alone.
    image = widen_rgb(std::move(image));
    render::Image out;
    out.width = image.width;
    out.height = image.height;
    switch (image.layout) {
        case PixelLayout::L8: out.format = render::TextureFormat::r8_unorm; break;
        case PixelLayout::LA8: out.format = render::TextureFormat::rg8_unorm; break;
        case PixelLayout::L16: out.format = render::TextureFormat::r16_unorm; break;
        case PixelLayout::LA16: out.format = render::TextureFormat::rg16_unorm; break;
        case PixelLayout::RGBA16: out.format = render::TextureFormat::rgba16_unorm; break;
        case PixelLayout::RGBA32F: out.format = render::TextureFormat::rgba32_float; break;
        // `is_srgb` matters in this branch only. Grey, 16-bit and float images get the same format
        // whatever the flag says.
        default: out.format = is_srgb ? render::TextureFormat::rgba8_unorm_srgb : render::TextureFormat::rgba8_unorm; break;
    }
    out.data = std::move(image.bytes);
    out.asset_usage = usage;
    return out;
}

}  // namespace render_toolkit::io::texture
