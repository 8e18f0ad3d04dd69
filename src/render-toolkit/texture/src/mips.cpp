/*
 * Builds mip chains in two ways, both storing the levels back to back from the largest down.
 * Decoded pictures are shrunk with a Gaussian resize and stop before the short side reaches one
 * pixel, while procedural images are averaged in 2x2 blocks in place, down to 1x1.
 */
#include <render_toolkit/io/texture/build.hpp>

#include "resize.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace render_toolkit::io::texture {

namespace render = render_platform::render;

render::Image build_uncompressed_maybe_mips(DynamicImage image, bool srgb, render::RenderAssetUsages usage, bool mips) {
    const bool grey = channel_count(image.layout) <= 2;
    // Images with one or two channels stay at a single level even when mips are requested.
    if (!mips || grey) return image_from_dynamic(std::move(image), srgb, usage);
    // Widened before the bytes are copied, so the base and the smaller levels share one pixel
    // layout.
    image = widen_rgb(std::move(image));
    // For 300x200, log2(200) = 7.64 gives 7 levels, the last being 300 >> 6 by 200 >> 6, or 4x3.
    // The shifts therefore never reach zero. A short side of 1 or 0 gives a logarithm of at most
    // zero and ends as one level.
    const float log = std::floor(std::log2(static_cast<float>(std::min(image.width, image.height))));
    const std::uint32_t levels =
        std::max(1u, log >= static_cast<float>(std::numeric_limits<std::uint32_t>::max()) ? std::numeric_limits<std::uint32_t>::max()
                     : log <= 0.0f                                                       ? 0u
                                                                                         : static_cast<std::uint32_t>(log));
    std::vector<std::uint8_t> data = image.bytes;
    DynamicImage level = image;
    for (std::uint32_t l = 1; l < levels; ++l) {
        // Each level is made from the one before it, not from the base.
        level = resize_gaussian(level, level.width >> 1, level.height >> 1);
        data.insert(data.end(), level.bytes.begin(), level.bytes.end());
    }
    render::Image out = image_from_dynamic(std::move(image), srgb, usage);
    out.data = std::move(data);
    out.mip_level_count = levels;
    return out;
}

// Expects exactly one level of four-byte texels in the data and appends the others. An empty image
// is left untouched.
void gen_procedural_mipmap(render::Image& image) {
    if (image.data.empty()) return;
    // The longest side sets the count: 8x2 gives bit_width(8) = 4 levels, namely 8x2, 4x1, 2x1 and
    // 1x1.
    const std::uint32_t levels = static_cast<std::uint32_t>(std::bit_width(std::max({image.width, image.height, 1u})));
    std::size_t previous = 0;
    std::uint32_t w = image.width;
    std::uint32_t h = image.height;
    for (std::uint32_t l = 1; l < levels; ++l) {
        const std::uint32_t nw = std::max(w / 2, 1u);
        const std::uint32_t nh = std::max(h / 2, 1u);
        const std::size_t start = image.data.size();
        // Growing may move the buffer, which is why texel indexes image.data afresh on each call
        // and holds no pointer.
        image.data.resize(start + std::size_t(nw) * nh * 4);
        const auto texel = [&](std::uint32_t x, std::uint32_t y, std::size_t c) {
            return static_cast<float>(image.data[previous + (std::size_t(y) * w + x) * 4 + c]);
        };
        for (std::uint32_t y = 0; y < nh; ++y) {
            for (std::uint32_t x = 0; x < nw; ++x) {
                const std::uint32_t x0 = 2 * x;
                const std::uint32_t y0 = 2 * y;
                // On a side already down to 1 the second sample would lie outside, so it falls
                // back to the first: w = 1 gives x1 = min(1, 0) = 0.
                const std::uint32_t x1 = std::min(2 * x + 1, w - 1);
                const std::uint32_t y1 = std::min(2 * y + 1, h - 1);
                for (std::size_t c = 0; c < 4; ++c) {
                    const float sum = texel(x0, y0, c) + texel(x1, y0, c) + texel(x0, y1, c) + texel(x1, y1, c);
                    image.data[start + (std::size_t(y) * nw + x) * 4 + c] = static_cast<std::uint8_t>(std::clamp(sum * 0.25f, 0.0f, 255.0f));
                }
            }
        }
        previous = start;
        w = nw;
        h = nh;
    }
    image.mip_level_count = levels;
}

}  // namespace render_toolkit::io::texture
