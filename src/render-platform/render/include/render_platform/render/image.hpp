#pragma once

// Images: CPU pixels with a texel format, kept in `Assets<Image>`. The
// renderer uploads an image when it is added or modified (the store's
// events) and uses image targets of cameras as colour attachments. Rows run
// top to bottom without padding; an image of several layers or mip levels
// stores them layer after layer, each layer's levels from the largest down.
// Block-compressed levels are whole 4 x 4 blocks in row-major order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace render_platform::render {

enum class TextureFormat : std::uint8_t {
    rgba8_unorm,
    rgba8_unorm_srgb,
    rgba16_float,
    r32_float,
    r32_uint,
    depth32_float,
    r8_unorm,
    rg8_unorm,
    r16_unorm,
    rg16_unorm,
    rgba16_unorm,
    rgba32_float,
    bc3_rgba_unorm,
    bc3_rgba_unorm_srgb,
};

/// Bytes of one texel; of one 4 x 4 block for a block-compressed format.
std::size_t bytes_per_texel(TextureFormat format) noexcept;
bool is_block_compressed(TextureFormat format) noexcept;
std::string_view format_name(TextureFormat format) noexcept;
/// Bytes of one level of `width` x `height` (whole blocks when compressed).
std::size_t level_byte_size(TextureFormat format, std::uint32_t width, std::uint32_t height) noexcept;

enum class AddressMode : std::uint8_t { ClampToEdge, Repeat, MirrorRepeat, ClampToBorder };
enum class FilterMode : std::uint8_t { Nearest, Linear };
enum class CompareFunction : std::uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class SamplerBorderColor : std::uint8_t { TransparentBlack, OpaqueBlack, OpaqueWhite, Zero };

struct SamplerDescriptor {
    AddressMode address_mode_u = AddressMode::ClampToEdge;
    AddressMode address_mode_v = AddressMode::ClampToEdge;
    AddressMode address_mode_w = AddressMode::ClampToEdge;
    FilterMode mag_filter = FilterMode::Nearest;
    FilterMode min_filter = FilterMode::Nearest;
    FilterMode mipmap_filter = FilterMode::Nearest;
    float lod_min_clamp = 0.0f;
    float lod_max_clamp = 32.0f;
    std::optional<CompareFunction> compare;
    std::uint16_t anisotropy_clamp = 1;
    std::optional<SamplerBorderColor> border_color;

    friend bool operator==(const SamplerDescriptor&, const SamplerDescriptor&) = default;
};

/// The renderer's default sampler, or an explicit one.
struct DefaultSampler {
    friend bool operator==(const DefaultSampler&, const DefaultSampler&) = default;
};
using ImageSampler = std::variant<DefaultSampler, SamplerDescriptor>;

/// Where the pixels live: kept in the main world, uploaded to the render world, or both.
enum class RenderAssetUsages : std::uint8_t { main_world = 1, render_world = 2, both = 3 };

/// How the GPU copy of an image (or a camera's depth texture) may be used.
enum class TextureUsages : std::uint32_t {
    none = 0,
    copy_src = 1,
    copy_dst = 2,
    texture_binding = 4,
    storage_binding = 8,
    render_attachment = 16,
};
constexpr TextureUsages operator|(TextureUsages a, TextureUsages b) noexcept {
    return static_cast<TextureUsages>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool has(TextureUsages set, TextureUsages flag) noexcept {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flag)) != 0;
}

enum class TextureViewDimension : std::uint8_t { d2, d2_array, cube };

struct Image {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    TextureFormat format = TextureFormat::rgba8_unorm_srgb;
    std::vector<std::uint8_t> data = std::vector<std::uint8_t>(4, 255);
    std::uint32_t array_layers = 1;
    std::uint32_t mip_level_count = 1;
    /// How the image is viewed when bound; none: as its plain 2D form.
    std::optional<TextureViewDimension> view;
    ImageSampler sampler = DefaultSampler{};
    RenderAssetUsages asset_usage = RenderAssetUsages::both;
    TextureUsages usage = TextureUsages::texture_binding | TextureUsages::copy_dst | TextureUsages::copy_src;

    /// A zero-filled image of the given size, usable as a render target.
    static Image target(std::uint32_t width, std::uint32_t height, TextureFormat format = TextureFormat::rgba8_unorm_srgb);
    /// `pixels` holds width x height texels of `format`; a
    /// `vorrik_utils::Error` naming the sizes otherwise.
    static Image from_pixels(std::uint32_t width, std::uint32_t height, TextureFormat format, std::vector<std::uint8_t> pixels);

    /// Bytes of every layer and level.
    std::size_t byte_size() const noexcept;
};

}  // namespace render_platform::render
