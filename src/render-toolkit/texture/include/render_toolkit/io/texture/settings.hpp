#pragma once

// Settings of the image loader and their meta-file form:
// (meta_format_version: "1.0", asset: Load(loader: "...", settings: (...))).
// Reading: keys in any order, unknown keys skipped, a duplicate key fails,
// the first missing required key in field order fails; optional fields may
// be left out (none). Inside `image_settings` the optional `texture_format`
// and `array_layout` may be left out, and a `Descriptor` sampler lists only
// the keys it changes.

#include <render_toolkit/io/texture/ron.hpp>

#include <render_platform/render/image.hpp>
#include <tarquen_scene_descriptor/visual/texture.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace render_toolkit::io::texture {

using tarquen_scene_descriptor::visual::SkyboxLayout;

inline constexpr std::string_view kMetaFormatVersion = "1.0";
inline constexpr std::string_view kMipTextureLoaderPath = "render_toolkit::io::texture::MipTextureLoader";

enum class ImageFormat : std::uint8_t { Hdr, Jpeg, Ktx2, Png };
std::string_view image_format_name(ImageFormat format) noexcept;

/// How the encoded format is chosen.
struct FromExtension {
    friend bool operator==(const FromExtension&, const FromExtension&) = default;
};
struct Guess {
    friend bool operator==(const Guess&, const Guess&) = default;
};
using ImageFormatSetting = std::variant<FromExtension, ImageFormat, Guess>;

struct RowCount {
    std::uint32_t rows = 0;
    friend bool operator==(const RowCount&, const RowCount&) = default;
};
struct RowHeight {
    std::uint32_t pixels = 0;
    friend bool operator==(const RowHeight&, const RowHeight&) = default;
};
using ImageArrayLayout = std::variant<RowCount, RowHeight>;

/// The framework's image-loader settings.
struct ImageLoaderSettings {
    ImageFormatSetting format = Guess{};
    /// Carried, not used.
    std::optional<std::string> texture_format;
    bool is_srgb = true;
    render_platform::render::ImageSampler sampler = render_platform::render::DefaultSampler{};
    render_platform::render::RenderAssetUsages asset_usage = render_platform::render::RenderAssetUsages::both;
    /// Carried, not used.
    std::optional<ImageArrayLayout> array_layout;

    friend bool operator==(const ImageLoaderSettings&, const ImageLoaderSettings&) = default;
};

/// A grid image of cube faces; `layout` names each cell row by row.
struct SkyboxGrid {
    std::uint32_t rows = 0;
    std::uint32_t cols = 0;
    std::vector<SkyboxLayout> layout;

    friend bool operator==(const SkyboxGrid&, const SkyboxGrid&) = default;
};

struct WrappedImageLoaderSettings {
    ImageLoaderSettings image_settings;
    bool gen_mipmaps = false;
    bool enable_compression = false;
    std::optional<SkyboxGrid> extract_skybox;

    friend bool operator==(const WrappedImageLoaderSettings&, const WrappedImageLoaderSettings&) = default;
};

/// Reads a settings record; throws `ron::RonError`.
WrappedImageLoaderSettings read_settings(const ron::Value& value, bool implicit_some);
/// The settings of a meta document naming the image loader; throws `ron::RonError`.
WrappedImageLoaderSettings read_meta(std::string_view text);
/// The meta document of `settings`, in field order.
std::string write_meta(const WrappedImageLoaderSettings& settings);

}  // namespace render_toolkit::io::texture
