/*
 * Encodes RGBA8 pixels as BC3, as one level or as a full mip chain in one buffer. A decoded image
 * enters at the last function, is converted to RGBA8 and goes to the chain builder, which resizes
 * level by level and sends each level through the single-level encoder. That encoder pads to whole
 * 4x4 blocks first, because the block loop divides the sides by 4 and would drop leftover pixels.
 */
#include <render_toolkit/io/texture/build.hpp>

#include "resize.hpp"

#include <vorrik_utils/thread_pool.hpp>

#include <fmt/format.h>
#include <squish.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace render_toolkit::io::texture {

namespace render = render_platform::render;

namespace {

constexpr std::size_t kBlockBytes = 16;
/// Levels with fewer block rows are compressed on the calling thread.
constexpr std::size_t kParallelBlockRows = 8;

/// BC3 of `pixels` (a multiple of 4 on both sides) into `out`.
void compress_blocks(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, std::uint8_t* out) {
    const std::size_t blocks_across = width / 4;
    const std::size_t block_rows = height / 4;
    // Handles block rows from `first` up to but not including `last`. Each block row writes its
    // own stretch of `out` and the scratch block is local to the call, so ranges can run on
    // several threads without a lock.
    const auto rows = [&](std::size_t first, std::size_t last) {
        std::uint8_t block[64];
        // Rec. 709 luma weights: an error in green costs the most when squish picks block colours.
        float weights[3] = {0.2126f, 0.7152f, 0.0722f};
        for (std::size_t by = first; by < last; ++by) {
            for (std::size_t bx = 0; bx < blocks_across; ++bx) {
                for (std::size_t row = 0; row < 4; ++row) {
                    // Gathers one 16-byte row of the block. With width 8, by 1, bx 1 and row 2,
                    // the source offset is (6 * 8 + 4) * 4 = 208.
                    std::memcpy(block + row * 16, pixels + ((by * 4 + row) * width + bx * 4) * 4, 16);
                }
                squish::Compress(block, out + (by * blocks_across + bx) * kBlockBytes, squish::kDxt5 | squish::kColourClusterFit, weights);
            }
        }
    };
    if (block_rows < kParallelBlockRows) {
        rows(0, block_rows);
    } else {
        vorrik_utils::thread_pool::parallel_for(0, block_rows, 1, rows);
    }
}

}  // namespace

render::SamplerDescriptor procedural_sampler() {
    render::SamplerDescriptor s;
    s.address_mode_u = render::AddressMode::Repeat;
    s.address_mode_v = render::AddressMode::Repeat;
    s.address_mode_w = render::AddressMode::ClampToEdge;
    s.mag_filter = render::FilterMode::Linear;
    s.min_filter = render::FilterMode::Linear;
    s.mipmap_filter = render::FilterMode::Linear;
    s.lod_min_clamp = 0.0f;
    s.lod_max_clamp = 32.0f;
    s.anisotropy_clamp = 1;
    return s;
}

CompressedLevels compress_rgba8_to_gpu(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height, bool srgb) {
    if (pixels.size() != std::size_t(width) * height * 4) {
        throw TextureError(fmt::format("{} bytes of RGBA8 pixels for a level of {}x{}", pixels.size(), width, height));
    }
    CompressedLevels out;
    // Rounds up to whole blocks: 17x17 becomes 20x20, which is 25 blocks or 400 bytes.
    out.width = (width + 3) / 4 * 4;
    out.height = (height + 3) / 4 * 4;
    out.format = srgb ? render::TextureFormat::bc3_rgba_unorm_srgb : render::TextureFormat::bc3_rgba_unorm;
    out.data.resize(std::size_t(out.width / 4) * (out.height / 4) * kBlockBytes);
    if (out.width == width && out.height == height) {
        compress_blocks(pixels.data(), width, height, out.data.data());
        return out;
    }
    // Padding is transparent black, never copies of edge pixels.
    std::vector<std::uint8_t> padded(std::size_t(out.width) * out.height * 4, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::memcpy(&padded[std::size_t(y) * out.width * 4], &pixels[std::size_t(y) * width * 4], std::size_t(width) * 4);
    }
    compress_blocks(padded.data(), out.width, out.height, out.data.data());
    return out;
}

std::variant<CompressedLevels, std::vector<std::uint8_t>> compress_rgba8_raw_to_gpu_with_mips(std::vector<std::uint8_t> rgba,
                                                                                               std::uint32_t width,
                                                                                               std::uint32_t height, bool srgb) {
    const std::uint64_t expected = std::uint64_t{width} * height * 4;
    // A size mismatch hands the pixels back here, before the single-level encoder would throw on
    // it.
    if (width == 0 || height == 0 || expected != rgba.size()) return rgba;
    CompressedLevels chain = compress_rgba8_to_gpu(rgba, width, height, srgb);
    // The chain is counted from the padded size: a 17x17 image is stored as 20x20 and gets 5
    // levels, 20, 10, 5, 2 and 1.
    const std::uint32_t levels = static_cast<std::uint32_t>(std::bit_width(std::max(chain.width, chain.height)));
    std::vector<std::uint8_t> source = std::move(rgba);
    std::uint32_t source_width = width;
    std::uint32_t source_height = height;
    for (std::uint32_t level = 1; level < levels; ++level) {
        const std::uint32_t w = std::max(chain.width >> level, 1u);
        const std::uint32_t h = std::max(chain.height >> level, 1u);
        // Resizes the previous level's unpadded, uncompressed pixels, so neither block errors nor
        // the black padding leak into smaller levels.
        source = resize_catmull_rom(source.data(), source_width, source_height, w, h);
        source_width = w;
        source_height = h;
        const CompressedLevels next = compress_rgba8_to_gpu(source, w, h, srgb);
        // Levels lie back to back, largest first; a 2x2 or 1x1 level still takes a whole 16-byte
        // block.
        chain.data.insert(chain.data.end(), next.data.begin(), next.data.end());
    }
    chain.mip_level_count = levels;
    return chain;
}

std::variant<CompressedLevels, DynamicImage> compress_dynamic_to_gpu_with_mips(DynamicImage image, bool srgb) {
    if (image.width < kMinCompressedSide || image.height < kMinCompressedSide) return image;
    std::vector<std::uint8_t> rgba = image.layout == PixelLayout::RGBA8 ? std::move(image.bytes) : to_rgba8(image);
    auto result = compress_rgba8_raw_to_gpu_with_mips(std::move(rgba), image.width, image.height, srgb);
    if (auto* chain = std::get_if<CompressedLevels>(&result)) return std::move(*chain);
    // Reached when an RGBA8 image's byte count disagrees with its size; other layouts get a buffer
    // of the right length from `to_rgba8`.
    throw TextureError(fmt::format("a decoded image of {}x{} does not hold its pixels", image.width, image.height));
}

}  // namespace render_toolkit::io::texture
