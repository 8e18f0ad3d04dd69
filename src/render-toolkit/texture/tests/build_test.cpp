/*
 * Checks how raw pixels become finished textures: block compression, mip chains, cube maps and
 * skybox grids. Compressed bytes are compared with a sequential squish run or decoded again, and
 * data sizes are compared with Image::byte_size, so the stored dimensions, format and level count
 * must agree with the bytes. Pixels come from the shared fixtures, except for the skybox tests,
 * which number their grid cells so that each face can be traced to its source. Several tables also
 * pin where a kind of mip chain stops, which differs between the builders.
 */
#include <render_toolkit/io/texture/build.hpp>

#include "image_fixtures.hpp"

#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>
#include <squish.h>

#include <cstring>

namespace render_toolkit::io::texture {
namespace {

namespace render = render_platform::render;
using testing::flat;
using testing::photo_like;

// Compresses block by block on the calling thread, as the expected value for the code under test.
// Both sides must be multiples of 4, since w / 4 and h / 4 drop any remainder; callers pad first.
// Equal bytes can be expected only while the flags and weights here match those the builder passes
// to squish.
std::vector<std::uint8_t> squish_reference(const std::vector<std::uint8_t>& padded, std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> out(std::size_t(w / 4) * (h / 4) * 16);
    float weights[3] = {0.2126f, 0.7152f, 0.0722f};
    for (std::uint32_t by = 0; by < h / 4; ++by) {
        for (std::uint32_t bx = 0; bx < w / 4; ++bx) {
            std::uint8_t block[64];
            // Gathers one 4 x 4 block from four separate rows. With w = 8, by = 0, bx = 1 and r =
            // 2 the source offset is (2 * 8 + 4) * 4 = 80, and the 16 bytes land at block + 32.
            for (int r = 0; r < 4; ++r) std::memcpy(block + r * 16, &padded[((by * 4 + r) * w + bx * 4) * 4], 16);
            squish::Compress(block, &out[(by * (w / 4) + bx) * 16], squish::kDxt5 | squish::kColourClusterFit, weights);
        }
    }
    return out;
}

std::vector<std::uint8_t> decode_bc3(const std::uint8_t* blocks, std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> out(std::size_t(w) * h * 4);
    squish::DecompressImage(out.data(), int(w), int(h), blocks, squish::kDxt5);
    return out;
}

TEST(Bc3, UnalignedLevelIsPaddedWithTransparentBlack) {
    const std::vector<std::uint8_t> src = photo_like(5, 3);
    const CompressedLevels level = compress_rgba8_to_gpu(src, 5, 3, true);
    EXPECT_EQ(level.width, 8u);
    EXPECT_EQ(level.height, 4u);
    // 8 x 4 pixels are two blocks of 16 bytes.
    ASSERT_EQ(level.data.size(), 32u);
    EXPECT_EQ(level.format, render::TextureFormat::bc3_rgba_unorm_srgb);
    std::vector<std::uint8_t> padded(8 * 4 * 4, 0);
    // Source rows are 20 bytes long and padded rows 32, so the image is copied row by row; the
    // last 12 bytes of a row and the whole fourth row stay zero.
    for (int y = 0; y < 3; ++y) std::memcpy(&padded[y * 8 * 4], &src[y * 5 * 4], 5 * 4);
    EXPECT_EQ(level.data, squish_reference(padded, 8, 4));
    EXPECT_EQ(compress_rgba8_to_gpu(src, 5, 3, false).format, render::TextureFormat::bc3_rgba_unorm);
}

TEST(Bc3, FlatColourDecodesExactlyAndPhotoWithinCodecError) {
    // This colour survives the codec exactly: 255 and 0 are representable in the 5:6:5 endpoints,
    // and alpha endpoints hold a full 8 bits. A colour with in-between channel values could come
    // back slightly changed.
    const CompressedLevels f = compress_rgba8_to_gpu(flat(8, 8, {255, 0, 255, 200}), 8, 8, true);
    EXPECT_EQ(decode_bc3(f.data.data(), 8, 8), flat(8, 8, {255, 0, 255, 200}));

    const std::vector<std::uint8_t> src = photo_like(64, 64);
    const CompressedLevels p = compress_rgba8_to_gpu(src, 64, 64, true);
    const std::vector<std::uint8_t> back = decode_bc3(p.data.data(), 64, 64);
    double sum = 0;
    int worst = 0;
    for (std::size_t i = 0; i < src.size(); ++i) {
        const int d = std::abs(int(src[i]) - int(back[i]));
        sum += d;
        worst = std::max(worst, d);
    }
    // The mean is taken over every byte, including alpha, which photo_like keeps at 255. The bound
    // on the worst byte catches a single broken block that the mean would hide.
    EXPECT_LT(sum / src.size(), 4.0);
    EXPECT_LE(worst, 40);
}

// Large levels are compressed over the pool; the bytes equal a sequential run.
TEST(Bc3, PoolSplitGivesTheSingleThreadedBytes) {
    const std::vector<std::uint8_t> src = photo_like(256, 128, 7);
    // Both sides are multiples of 4, so the source goes to the reference without padding. The
    // comparison covers 64 * 32 = 2048 blocks, and a block written to the wrong place by any
    // worker would show.
    EXPECT_EQ(compress_rgba8_to_gpu(src, 256, 128, false).data, squish_reference(src, 256, 128));
}

TEST(Bc3, MipChainRunsToOnePixelOnTheLargerSide) {
    struct Case {
        std::uint32_t w, h, levels;
        std::size_t blocks;
    };
    // Each level halves both sides, rounding down but not below 1, and then rounds up to whole
    // blocks. For 20 x 8 the levels are 20 x 8, 10 x 4, 5 x 2, 2 x 1 and 1 x 1, which take 10 + 3
    // + 2 + 1 + 1 = 17 blocks, or 272 bytes. A block count of 0 skips that check.
    for (const Case c : {Case{16, 16, 5, 16 + 4 + 1 + 1 + 1}, Case{256, 256, 9, 0}, Case{20, 8, 5, 10 + 3 + 2 + 1 + 1}}) {
        SCOPED_TRACE(c.w);
        auto result = compress_rgba8_raw_to_gpu_with_mips(photo_like(c.w, c.h), c.w, c.h, true);
        const auto& chain = std::get<CompressedLevels>(result);
        EXPECT_EQ(chain.mip_level_count, c.levels);
        if (c.blocks != 0) {
            EXPECT_EQ(chain.data.size(), c.blocks * 16);
        }
        // Only the header fields are filled in, because byte_size is compared with the length of
        // the chain and the pixels are not needed.
        render::Image image;
        image.width = chain.width;
        image.height = chain.height;
        image.format = chain.format;
        image.mip_level_count = chain.mip_level_count;
        EXPECT_EQ(image.byte_size(), chain.data.size());
    }
    // A flat image stays flat on every level.
    auto result = compress_rgba8_raw_to_gpu_with_mips(flat(16, 16, {255, 0, 255, 255}), 16, 16, true);
    const auto& chain = std::get<CompressedLevels>(result);
    // Level 0 is 16 x 16, or 16 blocks of 16 bytes, so the 8 x 8 level starts at byte 256.
    EXPECT_EQ(decode_bc3(chain.data.data() + 256, 8, 8), flat(8, 8, {255, 0, 255, 255}));
}

TEST(Bc3, MismatchedOrSmallInputsComeBack) {
    // A 16 x 16 RGBA8 image needs 1024 bytes. With 100 the input must come back in the variant's
    // other alternative, at its old size, instead of being read past its end.
    auto wrong = compress_rgba8_raw_to_gpu_with_mips(std::vector<std::uint8_t>(100), 16, 16, true);
    ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(wrong));
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(wrong).size(), 100u);
    // The byte count 2^31 * 2^31 * 4 is 2^64, one more than 64 bits can hold, and wraps to 0. The
    // size check has to notice this rather than compare with the wrapped product.
    auto overflow = compress_rgba8_raw_to_gpu_with_mips(std::vector<std::uint8_t>(16), 0x80000000u, 0x80000000u, true);
    EXPECT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(overflow));
    // One side below 16 is enough to refuse compression, whichever side it is. The image must come
    // back with its bytes untouched so that a caller can still use it uncompressed.
    for (const auto& [w, h] : {std::pair{15u, 200u}, std::pair{200u, 15u}}) {
        DynamicImage small{PixelLayout::RGBA8, w, h, photo_like(w, h)};
        auto back = compress_dynamic_to_gpu_with_mips(small, true);
        ASSERT_TRUE(std::holds_alternative<DynamicImage>(back));
        EXPECT_EQ(std::get<DynamicImage>(back).bytes, small.bytes);
    }
    // Three-byte pixels are accepted as well and end up as BC3. std::get throws if the image came
    // back uncompressed, which fails the test.
    DynamicImage rgb{PixelLayout::RGB8, 16, 16, std::vector<std::uint8_t>(16 * 16 * 3, 255)};
    EXPECT_EQ(std::get<CompressedLevels>(compress_dynamic_to_gpu_with_mips(rgb, false)).format, render::TextureFormat::bc3_rgba_unorm);
}

TEST(Mips, UncompressedChainFollowsTheSmallerSide) {
    struct Case {
        PixelLayout layout;
        std::uint32_t w, h, levels;
        render::TextureFormat format;
    };
    // Halving stops before the smaller side would fall below 2: 64 x 8 gives 64 x 8, 32 x 4 and 16
    // x 2, while 3 x 40 keeps only its base level. RGB layouts come out with four channels. L8
    // gets no chain despite its 64 x 64 size, and stays r8_unorm although sRGB is asked for.
    const Case cases[] = {
        {PixelLayout::RGBA8, 64, 8, 3, render::TextureFormat::rgba8_unorm_srgb},
        {PixelLayout::RGB8, 8, 8, 3, render::TextureFormat::rgba8_unorm_srgb},
        {PixelLayout::RGBA8, 3, 40, 1, render::TextureFormat::rgba8_unorm_srgb},
        {PixelLayout::RGB16, 16, 4, 2, render::TextureFormat::rgba16_unorm},
        {PixelLayout::RGB32F, 4, 4, 2, render::TextureFormat::rgba32_float},
        {PixelLayout::L8, 64, 64, 1, render::TextureFormat::r8_unorm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        DynamicImage image{c.layout, c.w, c.h, {}};
        // Zero pixels are enough, as this loop checks only formats, sizes and counts.
        image.bytes.assign(std::size_t(c.w) * c.h * image.pixel_bytes(), 0);
        const render::Image out = build_uncompressed_maybe_mips(image, true, render::RenderAssetUsages::main_world, true);
        EXPECT_EQ(out.mip_level_count, c.levels);
        EXPECT_EQ(out.format, c.format);
        EXPECT_EQ(out.data.size(), out.byte_size());
        EXPECT_EQ(out.asset_usage, render::RenderAssetUsages::main_world);
        EXPECT_TRUE(std::holds_alternative<render::DefaultSampler>(out.sampler));
    }
    DynamicImage image{PixelLayout::RGBA8, 64, 8, flat(64, 8, {10, 200, 30, 255})};
    const render::Image out = build_uncompressed_maybe_mips(image, false, render::RenderAssetUsages::both, true);
    EXPECT_EQ(out.format, render::TextureFormat::rgba8_unorm);
    // A flat image stays flat through the Gaussian; the last level is 16 x 2.
    const std::vector<std::uint8_t> last(out.data.end() - 16 * 2 * 4, out.data.end());
    EXPECT_EQ(last, flat(16, 2, {10, 200, 30, 255}));
    // With the last argument false the same image keeps one level, so the flag alone decides
    // whether a chain is built.
    EXPECT_EQ(build_uncompressed_maybe_mips(image, true, render::RenderAssetUsages::both, false).mip_level_count, 1u);
}

TEST(Mips, ProceduralChainAveragesTwoByTwoAndTruncates) {
    // The 3 x 1 image halves to 1 x 1. Its single row is used twice, and the third texel is left
    // out of the average, so the 90s must not influence the result.
    render::Image image = render::Image::from_pixels(3, 1, render::TextureFormat::rgba8_unorm_srgb,
                                                     {10, 20, 30, 255, 13, 21, 0, 255, 90, 90, 90, 90});
    gen_procedural_mipmap(image);
    EXPECT_EQ(image.mip_level_count, 2u);
    // Texels 0, 1, 0, 1: (10 + 13 + 10 + 13) / 4 = 11.5 -> 11.
    const std::vector<std::uint8_t> expected{10, 20, 30, 255, 13, 21, 0, 255, 90, 90, 90, 90, 11, 20, 15, 255};
    // The new level is appended behind the untouched 12 base bytes. Green is 82 / 4 = 20.5 and
    // becomes 20; blue is 60 / 4 = 15.
    EXPECT_EQ(image.data, expected);

    render::Image square = render::Image::from_pixels(4, 4, render::TextureFormat::rgba8_unorm_srgb, flat(4, 4, {8, 8, 8, 8}));
    gen_procedural_mipmap(square);
    // This chain runs down to 1 x 1: 4, 2, 1.
    EXPECT_EQ(square.mip_level_count, 3u);
    EXPECT_EQ(square.data.size(), square.byte_size());
    render::Image empty;
    // An image without pixel data must be left with one level, as there is nothing to average.
    empty.data.clear();
    gen_procedural_mipmap(empty);
    EXPECT_EQ(empty.mip_level_count, 1u);
}

TEST(ProceduralImages, CompressedFromSixteenPixelsUncompressedBelow) {
    struct Case {
        std::uint32_t w, h;
        bool mips;
        render::TextureFormat format;
        std::uint32_t levels;
    };
    // The rows sit on both sides of the 16-pixel limit: a width of 15 already turns compression
    // off. Both chains are counted on the larger side, 20, 10, 5, 2, 1, so 15 x 20 also has five
    // levels, unlike the chains of build_uncompressed_maybe_mips, which follow the smaller side.
    const Case cases[] = {
        {20, 20, false, render::TextureFormat::bc3_rgba_unorm_srgb, 1},
        {20, 20, true, render::TextureFormat::bc3_rgba_unorm_srgb, 5},
        {15, 20, false, render::TextureFormat::rgba8_unorm_srgb, 1},
        {15, 20, true, render::TextureFormat::rgba8_unorm_srgb, 5},
    };
    for (const Case& c : cases) {
        // Folds width and flag into one number that is unique per case: 200, 201, 150 and 151.
        SCOPED_TRACE(c.w * 10 + c.mips);
        const render::Image image = create_d2_image_maybe_compressed(photo_like(c.w, c.h), c.w, c.h, c.mips);
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.mip_level_count, c.levels);
        EXPECT_EQ(image.data.size(), image.byte_size());
        EXPECT_EQ(image.sampler, render::ImageSampler(procedural_sampler()));
        EXPECT_EQ(image.asset_usage, render::RenderAssetUsages::render_world);
    }
}

TEST(CubeImages, SixStackedFacesBecomeACube) {
    const render::Image cube = create_cube_image(photo_like(4, 24), 4, 24);
    EXPECT_EQ(cube.width, 4u);
    EXPECT_EQ(cube.height, 4u);
    EXPECT_EQ(cube.array_layers, FACE_COUNT);
    EXPECT_EQ(cube.view, render::TextureViewDimension::cube);
    EXPECT_EQ(cube.data.size(), cube.byte_size());
    // Each size breaks a different rule. 25 / 6 and 50 / 6 round down to 4 and 8, equal to the
    // widths, so only a check of the remainder catches them. 0 x 0 satisfies height = 6 * width
    // and needs its own refusal. 4 x 4 is a single face.
    for (const auto& [w, h] : {std::pair{4u, 25u}, std::pair{8u, 50u}, std::pair{0u, 0u}, std::pair{4u, 4u}}) {
        EXPECT_THROW(create_cube_image(std::vector<std::uint8_t>(std::size_t(w) * h * 4), w, h), TextureError) << w << "x" << h;
    }
}

/// A grid image whose cell (r, c) is filled with byte 10 * r + c + 1.
DynamicImage grid_image(std::uint32_t rows, std::uint32_t cols, std::uint32_t cw, std::uint32_t ch) {
    DynamicImage image{PixelLayout::RGBA8, cols * cw, rows * ch, {}};
    image.bytes.resize(std::size_t(image.width) * image.height * 4);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            // Integer division maps a pixel to its cell. Values are distinct for up to ten columns
            // and must fit in a byte; no cell gets 0.
            const auto v = static_cast<std::uint8_t>(10 * (y / ch) + x / cw + 1);
            std::memset(&image.bytes[(std::size_t(y) * image.width + x) * 4], v, 4);
        }
    }
    return image;
}

/// The cell value of each face of a strip, in layer order.
std::vector<int> faces_of(const DynamicImage& strip) {
    std::vector<int> out;
    const std::uint32_t face = strip.height / FACE_COUNT;
    // Reads just the first byte of each face's top-left texel, which identifies the source cell
    // but says nothing about the rest of the face.
    for (std::uint32_t f = 0; f < FACE_COUNT; ++f) out.push_back(strip.bytes[std::size_t(f) * face * strip.width * 4]);
    return out;
}

TEST(SkyboxGrids, CellsGoToTheirFaces) {
    using L = SkyboxLayout;
    const DynamicImage cross = grid_image(3, 4, 256, 256);
    const DynamicImage strip = extract_skybox_cubemap(
        {3, 4, {L::Ignore, L::Up, L::Ignore, L::Ignore, L::Left, L::Front, L::Right, L::Back, L::Ignore, L::Down, L::Ignore, L::Ignore}}, cross);
    EXPECT_EQ(strip.width, 256u);
    EXPECT_EQ(strip.height, 1536u);
    // Layers are ordered Right, Left, Up, Down, Front, Back. Right is named in row 1, column 2 of
    // the cross, so its value is 10 * 1 + 2 + 1 = 13; Up, in row 0, column 1, gives 2.
    EXPECT_EQ(faces_of(strip), (std::vector<int>{13, 11, 2, 22, 12, 14}));
    // Every row of a face comes from its cell.
    EXPECT_EQ(strip.bytes[(std::size_t(255) * 256 + 255) * 4], 13);

    // Has to exist before the calls whose messages are counted. It is shared by both extractions,
    // so the count is expected to go from 0 to 1.
    vorrik_log::testing::LogCapture log("render_toolkit::io::texture");
    // Seven entries over 3 x 2 cells: the seventh is ignored; Right named
    // twice keeps the later cell; Unsupported is logged.
    const DynamicImage six = grid_image(3, 2, 2, 2);
    const DynamicImage s =
        extract_skybox_cubemap({3, 2, {L::Right, L::Left, L::Up, L::Down, L::Front, L::Back, L::Unsupported}}, six);
    EXPECT_EQ(faces_of(s), (std::vector<int>{1, 2, 11, 12, 21, 22}));
    // The seventh entry lies beyond the six cells, so its Unsupported is never examined and
    // nothing is logged.
    EXPECT_TRUE(log.messages().empty());
    const DynamicImage twice = extract_skybox_cubemap(
        {2, 4, {L::Right, L::Left, L::Up, L::Down, L::Front, L::Back, L::Right, L::Unsupported}}, grid_image(2, 4, 2, 2));
    // Entry 6 of a grid four columns wide is row 1, column 2, hence 13; the first Right would have
    // given 1. Entry 7 is inside the grid this time, so its Unsupported produces the one message.
    EXPECT_EQ(faces_of(twice)[0], 13);
    EXPECT_EQ(log.messages().size(), 1u);
}

TEST(SkyboxGrids, UnusableGridsFailWithAnError) {
    using L = SkyboxLayout;
    const std::vector<L> all{L::Right, L::Left, L::Up, L::Down, L::Front, L::Back};
    struct Case {
        const char* name;
        SkyboxGrid grid;
        DynamicImage image;
        const char* error;
    };
    // Zero rows or columns must be refused before the image size is divided by them. In the last
    // case a width of 3 split over 6 columns gives cells 0 pixels wide. The error column holds
    // only a part of the message, so the wording around it may change.
    const Case cases[] = {
        {"no rows", {0, 6, all}, grid_image(1, 6, 2, 2), "at least one row"},
        {"no columns", {1, 0, all}, grid_image(1, 6, 2, 2), "at least one row"},
        {"missing face", {1, 6, {L::Right, L::Left, L::Up, L::Down, L::Front, L::Ignore}}, grid_image(1, 6, 2, 2), "no `Back` face"},
        {"cells of no pixels", {1, 6, all}, grid_image(1, 1, 3, 3), "too small"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            extract_skybox_cubemap(c.grid, c.image);
            // Reached only when nothing was thrown. An exception of another type passes the
            // handler and fails the test too.
            ADD_FAILURE();
        } catch (const TextureError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace render_toolkit::io::texture
