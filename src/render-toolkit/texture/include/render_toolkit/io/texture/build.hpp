#pragma once

// Building GPU-ready images: BC3 compression with mip chains, uncompressed
// and procedural mip chains, 2D images from procedural buffers, cube images
// from six stacked faces and the cutting of a skybox grid into such a strip.
// Pure functions; compression of one level is split over the shared worker
// pool by block rows with the same bytes as a single-threaded run.

#include <render_toolkit/io/texture/decode.hpp>
#include <render_toolkit/io/texture/settings.hpp>

#include <render_platform/render/image.hpp>

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

namespace render_toolkit::io::texture {

inline constexpr std::uint32_t FACE_COUNT = 6;
/// Images narrower or lower than this stay uncompressed.
inline constexpr std::uint32_t kMinCompressedSide = 16;

/// Block bytes of every level, the padded size of level 0, the BC3 format.
struct CompressedLevels {
    std::vector<std::uint8_t> data;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    render_platform::render::TextureFormat format = render_platform::render::TextureFormat::bc3_rgba_unorm_srgb;
    std::uint32_t mip_level_count = 1;
};

/// Linear filtering, repeat in u and v, clamp in w, anisotropy 1.
render_platform::render::SamplerDescriptor procedural_sampler();

/// One level: padded to whole 4 x 4 blocks with transparent black.
CompressedLevels compress_rgba8_to_gpu(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height, bool srgb);
/// floor(log2(max side)) + 1 levels, each resized from the previous one with
/// a Catmull-Rom filter; the buffer comes back when its length does not match.
std::variant<CompressedLevels, std::vector<std::uint8_t>> compress_rgba8_raw_to_gpu_with_mips(std::vector<std::uint8_t> rgba,
                                                                                               std::uint32_t width,
                                                                                               std::uint32_t height, bool srgb);
/// The image comes back when a side is below 16 pixels.
std::variant<CompressedLevels, DynamicImage> compress_dynamic_to_gpu_with_mips(DynamicImage image, bool srgb);

/// One level, or max(1, floor(log2(min side))) levels of Gaussian halving.
render_platform::render::Image build_uncompressed_maybe_mips(DynamicImage image, bool srgb, render_platform::render::RenderAssetUsages usage,
                                                             bool mips);
/// Appends 2 x 2 averages down to 1 x 1 to RGBA8 level-0 data.
void gen_procedural_mipmap(render_platform::render::Image& image);

/// An sRGB 2D image from a procedural RGBA8 buffer, BC3 from 16 pixels a side.
render_platform::render::Image create_d2_image_maybe_compressed(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                                                                bool mips);

/// A cube the environment prefilter fills: `side`² rgba16float with `levels`
/// levels, storage usage, kept in the render world only; its texels zeroed or
/// left empty.
render_platform::render::Image environment_placeholder(std::uint32_t side, std::uint32_t levels, bool zeroed);

/// A cube image from six faces stacked top to bottom; throws `TextureError`
/// unless `height` is `FACE_COUNT` x `width` and the buffer holds them.
render_platform::render::Image create_cube_image(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

/// Splits a one-layer 2D image of stacked layers into `layers` array layers;
/// false when its height is not a multiple of `layers`.
bool reinterpret_stacked_2d_as_array(render_platform::render::Image& image, std::uint32_t layers);

/// The six faces of a grid image stacked top to bottom in cube layer order.
/// Throws `TextureError` for a grid with no rows or columns, cells of no
/// pixels, or a face the layout does not name.
DynamicImage extract_skybox_cubemap(const SkyboxGrid& grid, const DynamicImage& image);

}  // namespace render_toolkit::io::texture
