#pragma once

// Decoded images and the decoder: PNG, JPEG and Radiance HDR (and what else
// the codec recognises when guessing from content).

#include <render_toolkit/io/texture/settings.hpp>

#include <render_platform/render/image.hpp>
#include <vorrik_utils/error.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace render_toolkit::io::texture {

/// A failure to decode or to build an image.
class TextureError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

enum class PixelLayout : std::uint8_t { L8, LA8, RGB8, RGBA8, L16, LA16, RGB16, RGBA16, RGB32F, RGBA32F };

std::size_t channel_count(PixelLayout layout) noexcept;
/// Bytes of one channel: 1, 2 or 4 (float).
std::size_t channel_bytes(PixelLayout layout) noexcept;

/// Pixels as decoded: rows top to bottom, channels interleaved, 16-bit and
/// float channels in native byte order.
struct DynamicImage {
    PixelLayout layout = PixelLayout::RGBA8;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bytes;

    std::size_t pixel_bytes() const noexcept { return channel_count(layout) * channel_bytes(layout); }
};

struct MimeType {
    std::string value;
};
struct Extension {
    std::string value;
};
/// What the caller says the data is.
using ImageType = std::variant<MimeType, Extension, ImageFormat>;

/// The largest decoded image, in bytes.
inline constexpr std::size_t kMaxDecodedBytes = std::size_t{512} << 20;
/// The most decoded bytes per encoded byte an image may declare. No format
/// the decoder reads packs more (a flat 1-bit palette PNG reaches some
/// 33,000); a header that declares more over a few bytes of data would only
/// have the decoder allocate and fill pixels the file does not hold.
inline constexpr std::size_t kMaxExpansion = std::size_t{1} << 16;

/// Guesses the format from the leading bytes without a type. Throws `TextureError`.
DynamicImage dyn_image_from_buffer(std::span<const std::uint8_t> bytes, const std::optional<ImageType>& type);

/// The image as RGBA8: grey spread over red, green and blue, missing alpha
/// opaque, wider channels scaled and rounded.
std::vector<std::uint8_t> to_rgba8(const DynamicImage& image);

/// RGB8, RGB16 and RGB32F gain an opaque alpha; other layouts are returned as they are.
DynamicImage widen_rgb(DynamicImage image);

/// The framework's conversion of a decoded image to one level of an image
/// asset: grey stays one or two channels, RGB gains an opaque alpha.
render_platform::render::Image image_from_dynamic(DynamicImage image, bool is_srgb, render_platform::render::RenderAssetUsages usage);

}  // namespace render_toolkit::io::texture
