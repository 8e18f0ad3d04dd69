/*
 * Paints gradient, checker and flat textures from a description and wraps them as render images.
 * Sizes are validated first, then the kind and type choose between a 2D painter and a six-face
 * skybox painter, which both return tightly packed RGBA bytes. Skyboxes are wrapped as cubes
 * straight away; 2D pixels go on to compression or to an uncompressed image with optional mips.
 * Descriptions that cannot be painted raise a TextureError.
 */
#include <render_toolkit/io/texture/procedural.hpp>

#include <render_toolkit/io/texture/build.hpp>

#include <tarquen_scene_descriptor/visual/texture_size.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace render_toolkit::io::texture {

namespace render = render_platform::render;
namespace visual = tarquen_scene_descriptor::visual;

std::uint8_t colour_byte(float value) noexcept {
    // NaN passes through clamp unchanged, and casting it to an integer is undefined. Other values
    // truncate: 0.5 becomes 127.5 and then 127.
    if (std::isnan(value)) return 0;
    return static_cast<std::uint8_t>(std::clamp(value * 255.0f, 0.0f, 255.0f));
}

namespace {

using Rgba = std::array<std::uint8_t, 4>;
using Rgb = std::array<float, 3>;

Rgba colour(const Rgb& rgb) { return {colour_byte(rgb[0]), colour_byte(rgb[1]), colour_byte(rgb[2]), 255}; }

// Mixes in float and converts to bytes last, so rounding happens once. A t of 0 gives a, and 1
// gives b.
Rgba blend(const Rgb& a, const Rgb& b, float t) {
    return {colour_byte(a[0] * (1.0f - t) + b[0] * t), colour_byte(a[1] * (1.0f - t) + b[1] * t), colour_byte(a[2] * (1.0f - t) + b[2] * t),
            255};
}

/// Pixels of a side: truncation toward zero; NaN and negatives give 0.
std::uint32_t side(float value, const char* what) {
    // Checked before the cast, because converting a float too large for the integer type is
    // undefined.
    if (const auto refused = visual::check_texture_size(what, value)) throw TextureError(*refused);
    // The fraction is dropped: 64.9 gives 64, while 0.9 gives 0 and is refused below.
    const auto pixels = static_cast<std::uint32_t>(value);
    if (pixels == 0) throw TextureError(fmt::format("{} must be at least 1 pixel, got {}", what, value));
    return pixels;
}

void put(std::vector<std::uint8_t>& buffer, std::size_t pixel, const Rgba& c) { std::copy(c.begin(), c.end(), buffer.begin() + pixel * 4); }

bool marked(visual::Mark mark, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    switch (mark) {
        case visual::Mark::Edge: return x == 0 || y == 0 || x == w - 1 || y == h - 1;
        case visual::Mark::Cross: {
            // The cross is one pixel wide: a width of 8 puts the vertical line at x = 4, a width
            // of 5 at x = 2.
            const auto cx = static_cast<std::uint32_t>(static_cast<float>(w) * 0.5f);
            const auto cy = static_cast<std::uint32_t>(static_cast<float>(h) * 0.5f);
            return x == cx || y == cy;
        }
        case visual::Mark::None_:
        // Random draws no mark here and behaves like None_.
        case visual::Mark::Random: return false;
    }
    return false;
}

std::vector<std::uint8_t> pixels_2d(const visual::BuildinAttr& attr, ProceduralKind kind, std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> out(std::size_t(w) * h * 4);
    const Rgba c1 = colour(attr.rgb1);
    const Rgba c2 = colour(attr.rgb2);
    const Rgba cm = colour(attr.markrgb);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            Rgba c = c1;
            if (kind == ProceduralKind::Gradient) {
                // Maps x to -1 at the left edge and 0 at the middle; the right edge stays just
                // short of 1.
                const float fx = 2.0f * (static_cast<float>(x) / static_cast<float>(w)) - 1.0f;
                const float fy = 2.0f * (static_cast<float>(y) / static_cast<float>(h)) - 1.0f;
                // Rescales the distance from the centre so that the centre gives -1 and the middle
                // of an edge gives 1.
                const float r = 2.0f * std::sqrt(fx * fx + fy * fy) - 1.0f;
                // An S-shaped ramp: r = -1 gives t = 0, r = 0 gives 0.5 and r = 1 gives 1. Corners
                // lie beyond r = 1 and are clamped, so rgb1 fills the centre and rgb2 the rim.
                const float t = std::clamp(0.5f * (1.0f + 1.4142135f * r / std::sqrt(r * r + 1.0f)), 0.0f, 1.0f);
                c = blend(attr.rgb1, attr.rgb2, t);
            } else if (kind == ProceduralKind::Checker) {
                // Two by two cells: the top left and bottom right quarters get rgb1, the other two
                // rgb2.
                c = (y < h / 2) == (x < w / 2) ? c1 : c2;
            }
            // Applied after the pattern, so the mark covers any kind.
            if (marked(attr.mark, x, y, w, h)) c = cm;
            put(out, std::size_t(y) * w + x, c);
        }
    }
    return out;
}

std::vector<std::uint8_t> skybox_faces(const visual::BuildinAttr& attr, ProceduralKind kind, std::uint32_t s) {
    std::vector<std::uint8_t> out(std::size_t(s) * s * FACE_COUNT * 4);
    const Rgba c1 = colour(attr.rgb1);
    const Rgba c2 = colour(attr.rgb2);
    // Layers +X, -X, +Y, -Y, +Z, -Z.
    for (std::uint32_t face = 0; face < FACE_COUNT; ++face) {
        const bool up = face == 2;
        const bool down = face == 3;
        for (std::uint32_t y = 0; y < s; ++y) {
            Rgba c = c1;
            if (kind == ProceduralKind::Gradient) {
                // The sides fade downward from the colour of the top face towards that of the
                // bottom face. With s = 4 the rows use t = 0, 0.25, 0.5 and 0.75, so pure rgb2
                // appears on the bottom face alone.
                c = up ? c1 : down ? c2 : blend(attr.rgb1, attr.rgb2, static_cast<float>(y) / static_cast<float>(s));
            } else if (up) {
                // A flat skybox has rgb2 on top and rgb1 on the other five faces.
                c = c2;
            }
            // The colour depends on face and row alone, so it is worked out once per row. Faces
            // are stacked vertically, which makes face * s + y the row in the whole buffer.
            for (std::uint32_t x = 0; x < s; ++x) put(out, (std::size_t(face) * s + y) * s + x, c);
        }
    }
    return out;
}

}  // namespace

render::Image create_procedural_image(const visual::BuildinAttr& attr, ProceduralKind kind, visual::TextureType type, bool gen_mipmaps,
                                      bool compress) {
    const std::uint32_t w = side(attr.width, "BuildinAttr `width`");
    const std::uint32_t h = side(attr.height, "BuildinAttr `height`");
    // Tested before the type, so a checker comes out as a 2D image whatever type was asked for.
    if (kind == ProceduralKind::Checker) {
        if (w < 2 || h < 2) throw TextureError(fmt::format("a checker needs at least 2 x 2 pixels, got {}x{}", w, h));
    } else if (type == visual::TextureType::Skybox) {
        // Compared in 64 bits so the product cannot wrap. A width of 256 needs a height of 1536.
        if (std::uint64_t{h} != std::uint64_t{w} * FACE_COUNT) {
            throw TextureError(fmt::format("a procedural skybox needs a height of six times its width ({}), got {}x{}", std::uint64_t{w} * 6, w, h));
        }
        // Skyboxes return here, so gen_mipmaps and compress have no effect on them.
        return create_cube_image(skybox_faces(attr, kind, w), w, h);
    } else if (type != visual::TextureType::D2) {
        throw TextureError("procedural gradient and flat textures are made only as 2D textures and skyboxes");
    }
    std::vector<std::uint8_t> pixels = pixels_2d(attr, kind, w, h);
    // An image with a side below the minimum ignores the compress request and continues
    // uncompressed.
    if (compress && w >= kMinCompressedSide && h >= kMinCompressedSide) return create_d2_image_maybe_compressed(std::move(pixels), w, h, gen_mipmaps);
    render::Image image = render::Image::from_pixels(w, h, render::TextureFormat::rgba8_unorm_srgb, std::move(pixels));
    image.sampler = procedural_sampler();
    image.asset_usage = render::RenderAssetUsages::render_world;
    // Runs once the pixels are in the image, since it reads level 0 from there and appends to it.
    if (gen_mipmaps) gen_procedural_mipmap(image);
    return image;
}

}  // namespace render_toolkit::io::texture
