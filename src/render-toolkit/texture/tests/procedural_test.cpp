/*
 * Builds small procedural textures in memory and compares them with expected pixels, bytes,
 * formats and error texts. The tests go through create_procedural_image, mostly with a description
 * from attr, and judge the returned image or the TextureError it throws. Whole patterns are read
 * back as strings by letters, which needs uncompressed pixels of four bytes; the gradient and
 * skybox tests index the raw bytes themselves. No state passes from one test to the next.
 */
#include <render_toolkit/io/texture/build.hpp>
#include <render_toolkit/io/texture/procedural.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace render_toolkit::io::texture {
namespace {

namespace render = render_platform::render;
namespace visual = tarquen_scene_descriptor::visual;
using visual::Mark;
using visual::TextureType;

// White, black and red are the exact colours that letters recognises, so a test that changes them
// has to read its bytes directly, as the skybox test does.
visual::BuildinAttr attr(float w, float h, Mark mark = Mark::None_) {
    visual::BuildinAttr a;
    a.rgb1 = {1.0f, 1.0f, 1.0f};
    a.rgb2 = {0.0f, 0.0f, 0.0f};
    a.markrgb = {1.0f, 0.0f, 0.0f};
    a.width = w;
    a.height = h;
    a.mark = mark;
    return a;
}

/// One letter per pixel: W white, K black, M mark, ? other.
std::string letters(const render::Image& image) {
    std::string out;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            // Rows are packed without padding at four bytes a pixel: in an image 4 wide, pixel (1,
            // 1) starts at byte (1 * 4 + 1) * 4 = 20.
            const std::uint8_t* p = &image.data[(std::size_t(y) * image.width + x) * 4];
            out += p[0] == 255 && p[1] == 255 && p[2] == 255 ? 'W' : p[0] == 0 && p[1] == 0 && p[2] == 0 ? 'K' : p[0] == 255 && p[1] == 0 ? 'M' : '?';
        }
        // The slash ends the last row too, so the string also fixes the image's shape: 2 x 1 white
        // pixels give "WW/", 1 x 2 give "W/W/".
        out += '/';
    }
    return out;
}

TEST(ProceduralTextures, PixelsByKindAndMark) {
    struct Case {
        const char* name;
        ProceduralKind kind;
        visual::BuildinAttr a;
        std::string pixels;
    };
    // The checker splits each side at half its size, rounded down: 3 / 2 = 1, so a 3 x 3 image has
    // one row and one column before the split and two after it. Sizes are cut to whole pixels in
    // the same way, 2.9 x 1.99 becoming 2 x 1.
    const Case cases[] = {
        {"2x2 gradient", ProceduralKind::Gradient, attr(2, 2), "KK/KW/"},
        {"4x2 checker", ProceduralKind::Checker, attr(4, 2), "WWKK/KKWW/"},
        {"3x3 checker, odd middle goes right and down", ProceduralKind::Checker, attr(3, 3), "WKK/KWW/KWW/"},
        {"5x5 flat cross", ProceduralKind::Flat, attr(5, 5, Mark::Cross), "WWMWW/WWMWW/MMMMM/WWMWW/WWMWW/"},
        {"5x5 flat edge", ProceduralKind::Flat, attr(5, 5, Mark::Edge), "MMMMM/MWWWM/MWWWM/MWWWM/MMMMM/"},
        {"random leaves it unmarked", ProceduralKind::Checker, attr(2, 2, Mark::Random), "WK/KW/"},
        {"sizes truncate", ProceduralKind::Flat, attr(2.9f, 1.99f), "WW/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const render::Image image = create_procedural_image(c.a, c.kind, TextureType::D2, false, false);
        EXPECT_EQ(letters(image), c.pixels);
        EXPECT_EQ(image.format, render::TextureFormat::rgba8_unorm_srgb);
        EXPECT_EQ(image.asset_usage, render::RenderAssetUsages::render_world);
        EXPECT_EQ(image.sampler, render::ImageSampler(procedural_sampler()));
        // Alpha is the fourth byte of each pixel, and letters ignores it, so it is checked here.
        for (std::size_t i = 3; i < image.data.size(); i += 4) ASSERT_EQ(image.data[i], 255);
    }
}

TEST(ProceduralTextures, GradientRowAndColourBytes) {
    const render::Image g = create_procedural_image(attr(8, 8), ProceduralKind::Gradient, TextureType::D2, false, false);
    std::vector<int> row;
    // Reads the green bytes of row 4. With white and black as the end colours, green shows the
    // blend alone: a half blend is 127.5 and is cut to 127.
    for (std::uint32_t x = 0; x < 8; ++x) row.push_back(g.data[(4 * 8 + x) * 4 + 1]);
    EXPECT_EQ(row, (std::vector<int>{0, 46, 127, 208, 255, 208, 127, 46}));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values are clamped to 0..1 before scaling and the product is truncated, not rounded. NaN has
    // to give 0, as converting it to an integer directly would be undefined.
    const std::pair<float, int> bytes[] = {{1.5f, 255}, {-0.2f, 0}, {0.5f, 127}, {1.0f, 255}, {nan, 0}};
    for (const auto& [v, b] : bytes) EXPECT_EQ(colour_byte(v), b) << v;
}

TEST(ProceduralTextures, SkyboxFacesInLayerOrder) {
    // A skybox is described as one strip of six square faces, so 8 wide needs 6 * 8 = 48 high.
    visual::BuildinAttr a = attr(8, 48);
    a.rgb1 = {1.0f, 0.0f, 0.0f};
    a.rgb2 = {0.0f, 0.0f, 1.0f};
    const render::Image g = create_procedural_image(a, ProceduralKind::Gradient, TextureType::Skybox, true, true);
    EXPECT_EQ(g.array_layers, 6u);
    EXPECT_EQ(g.width, 8u);
    EXPECT_EQ(g.height, 8u);
    // Mipmaps and compression were both asked for in the call, yet a skybox keeps one level, and
    // the four-byte reads in texel rely on it staying uncompressed.
    EXPECT_EQ(g.mip_level_count, 1u);
    EXPECT_EQ(g.view, render::TextureViewDimension::cube);
    const auto texel = [&](const render::Image& img, int face, int y) {
        // Faces follow each other in memory, so row 5 of face 2 is row 2 * 8 + 5 = 21 of the data;
        // column 3 stands for the whole row.
        const std::uint8_t* p = &img.data[((std::size_t(face) * 8 + y) * 8 + 3) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    for (int face : {0, 1, 4, 5}) {
        EXPECT_EQ(texel(g, face, 0), (std::vector<int>{255, 0, 0, 255}));
        // Row 7 of 8 is blended 7/8 of the way from rgb1 to rgb2: red 255 / 8 is cut to 31, blue
        // 255 * 7 / 8 to 223.
        EXPECT_EQ(texel(g, face, 7), (std::vector<int>{colour_byte(1.0f / 8), 0, colour_byte(7.0f / 8), 255}));
    }
    // In cube layer order 2 is the upper face and 3 the lower; the gradient fills them with its
    // first and last colour.
    EXPECT_EQ(texel(g, 2, 5), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(texel(g, 3, 5), (std::vector<int>{0, 0, 255, 255}));
    const render::Image f = create_procedural_image(a, ProceduralKind::Flat, TextureType::Skybox, false, false);
    for (int face = 0; face < 6; ++face) {
        EXPECT_EQ(texel(f, face, 2), face == 2 ? (std::vector<int>{0, 0, 255, 255}) : (std::vector<int>{255, 0, 0, 255})) << face;
    }
}

TEST(ProceduralTextures, CompressionFromSixteenPixelsAndMips) {
    struct Case {
        float w, h;
        bool compress, mips;
        render::TextureFormat format;
        std::uint32_t levels;
    };
    // One side below the limit is enough to keep the image uncompressed, as 15 x 20 shows. The
    // level count follows the longer side: 20, 10, 5, 2, 1 makes five.
    const Case cases[] = {
        {20, 20, true, false, render::TextureFormat::bc3_rgba_unorm_srgb, 1},
        {20, 20, true, true, render::TextureFormat::bc3_rgba_unorm_srgb, 5},
        {15, 20, true, false, render::TextureFormat::rgba8_unorm_srgb, 1},
        {15, 20, false, true, render::TextureFormat::rgba8_unorm_srgb, 5},
    };
    for (const Case& c : cases) {
        const render::Image image = create_procedural_image(attr(c.w, c.h), ProceduralKind::Gradient, TextureType::D2, c.mips, c.compress);
        EXPECT_EQ(image.format, c.format) << c.w;
        EXPECT_EQ(image.mip_level_count, c.levels) << c.w;
        EXPECT_EQ(image.data.size(), image.byte_size());
    }
}

TEST(ProceduralTextures, WhatCannotBeMadeIsAnError) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        ProceduralKind kind;
        TextureType type;
        visual::BuildinAttr a;
        const char* error;
    };
    // The size is truncated before the minimum is tested, so 0.5 counts as 0 pixels, while NaN and
    // negative sizes fail the range check instead. A checker one pixel wide has no two halves, and
    // a skybox 8 wide must be 48 high, not 50.
    const Case cases[] = {
        {"zero width", ProceduralKind::Flat, TextureType::D2, attr(0, 4), "at least 1 pixel"},
        {"below one pixel", ProceduralKind::Gradient, TextureType::D2, attr(4, 0.5f), "at least 1 pixel"},
        {"NaN", ProceduralKind::Flat, TextureType::D2, attr(nan, 4), "within 0..=16384"},
        {"negative", ProceduralKind::Flat, TextureType::D2, attr(-3, 4), "within 0..=16384"},
        {"huge", ProceduralKind::Flat, TextureType::D2, attr(100000, 100000), "within 0..=16384"},
        {"1x5 checker", ProceduralKind::Checker, TextureType::D2, attr(1, 5), "at least 2 x 2"},
        {"skybox not six squares", ProceduralKind::Gradient, TextureType::Skybox, attr(8, 50), "six times its width"},
        {"environment gradient", ProceduralKind::Gradient, TextureType::EnvHDR, attr(8, 8), "only as 2D textures and skyboxes"},
        {"probe flat", ProceduralKind::Flat, TextureType::Probe, attr(8, 8), "only as 2D textures and skyboxes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            create_procedural_image(c.a, c.kind, c.type, false, false);
            // Reached only if nothing was thrown. An exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE();
        } catch (const TextureError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
    // A checker ignores the type.
    EXPECT_EQ(create_procedural_image(attr(2, 2), ProceduralKind::Checker, TextureType::Skybox, false, false).array_layers, 1u);
}

}  // namespace
}  // namespace render_toolkit::io::texture
