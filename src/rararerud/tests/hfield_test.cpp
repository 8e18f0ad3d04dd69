/*
 * Feeds height fields to `HFieldSetLoader` from binary files, PNG images and in-memory buffers,
 * and checks the normalised grids or the refusal texts. `file_source` and `buffer_source` share
 * the same size and height scale, so the expected numbers can be worked out alike in the tests.
 * `load_error` turns a load into a string for the refusal cases. `png_claiming` forges image
 * headers to test the limit on pixel count.
 */
#include "support.hpp"

#include <rararerud/asset/hfield.hpp>

#include <common_compiler/error.hpp>
#include <vorrik_utils/path.hpp>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

namespace rararerud::asset {
namespace {

namespace assets = tarquen_scene_descriptor::assets;
using testing::ScratchDirectory;

// Rows and columns are left unset because the file supplies them. Without a content type the
// suffix of the path decides how the file is read.
assets::HFieldSource file_source(const std::string& path, std::optional<std::string> content_type = std::nullopt) {
    assets::HFieldSource source;
    source.size = {2.0f, 1.0f};
    source.height_scale = 2.0f;
    source.source_type.value = assets::HFieldSourceType::Path{path, std::move(content_type)};
    return source;
}

// The grid shape and the samples are passed separately, so a caller can make them disagree, as the
// refusal tests do. The content type given here names no format, and buffers load regardless.
assets::HFieldSource buffer_source(std::uint64_t nrow, std::uint64_t ncol, std::vector<float> samples) {
    assets::HFieldSource source;
    source.nrow = nrow;
    source.ncol = ncol;
    source.size = {2.0f, 1.0f};
    source.height_scale = 2.0f;
    source.source_type.value = assets::HFieldSourceType::Buffer{std::move(samples), "ignored"};
    return source;
}

// Takes the loader by value because loading consumes it. Success returns a word of its own, so
// tables can mix good and bad input; an exception that is not a `LoadError` escapes and fails the
// test.
std::string load_error(HFieldSetLoader loader) {
    try {
        std::move(loader).load_hfields();
    } catch (const common_compiler::LoadError& failure) {
        return failure.what();
    }
    return "loaded";
}

TEST(HFieldSetLoader, BinaryFileIsNormalisedWithSpacingAndBounds) {
    ScratchDirectory dir;
    dir.write("t/ground.hfield", testing::hfield_bytes(2, 3, {0, 5, 10, 10, 5, 0}));
    HFieldMap out = HFieldSetLoader{dir.path(), {{"g", file_source("t/./ground.hfield")}}}.load_hfields();
    const auto& field = out.at("g");
    EXPECT_EQ(field.name, "g");
    EXPECT_EQ(field.nrow, 2u);
    EXPECT_EQ(field.ncol, 3u);
    // Samples run from 0 to 10, so each is divided by 10 and multiplied by the height scale 2: 5
    // becomes 0.5, then 1.
    EXPECT_EQ(field.heights, (std::vector<float>{0, 1, 2, 2, 1, 0}));
    // Sizes are half extents and the spacing counts gaps, not samples: 3 columns span 4 m in 2
    // gaps, 2 rows span 2 m in 1 gap, so both spacings are 2 m.
    EXPECT_FLOAT_EQ(field.cell_size[0], 2.0f * 2.0f / 2.0f);
    EXPECT_FLOAT_EQ(field.cell_size[1], 2.0f * 1.0f / 1.0f);
    // The box reaches down to -1000, far below the lowest height of 0, while its top is the height
    // scale.
    EXPECT_EQ(field.bound.min, Eigen::Vector3f(-2.0f, -1.0f, -1000.0f));
    EXPECT_EQ(field.bound.max, Eigen::Vector3f(2.0f, 1.0f, 2.0f));
}

TEST(HFieldSetLoader, PngRedChannelWithBottomRowFirst) {
    ScratchDirectory dir;
    // Top row white, middle grey, bottom black; two columns each.
    dir.write("terrain.PNG", testing::png_bytes(2, {255, 255, 51, 51, 0, 0}));
    // PNG bytes under the binary format's suffix. Its top row is black and its bottom row white,
    // so the flipped result starts with the high values.
    dir.write("terrain.hfield", testing::png_bytes(2, {0, 0, 255, 255}));
    HFieldMap out = HFieldSetLoader{dir.path(),
                                    {{"a", file_source("terrain.PNG")}, {"b", file_source("terrain.hfield", "image/png")}}}
                        .load_hfields();
    EXPECT_EQ(out.at("a").nrow, 3u);
    // The bottom row comes first: black gives 0, grey gives 51 / 255 · 2 = 0.4, white gives 2.
    EXPECT_THAT(out.at("a").heights, ::testing::Pointwise(::testing::FloatNear(1e-6f), {0.0f, 0.0f, 0.4f, 0.4f, 2.0f, 2.0f}));
    EXPECT_EQ(out.at("b").heights, (std::vector<float>{2, 2, 0, 0})) << "the content type overrides the extension";
}

TEST(HFieldSetLoader, BuffersAreNormalisedAndEdgeValuesDefined) {
    // Heights are (sample - min) / (max - min) times the scale of 2, with a max of 0 replaced by
    // 1. In the first case min is -4, so -2 gives 2 / 5 · 2 = 0.8 and 0 gives 4 / 5 · 2 = 1.6.
    const struct {
        std::vector<float> samples;
        std::vector<float> heights;
    } cases[] = {
        {{-4, -2, 0, -4}, {0, 0.8f, 1.6f, 0}},  // max 0 counts as 1: divisor 5
        {{3, 3, 3, 3}, {0, 0, 0, 0}},           // all equal, not 0: flat, never NaN
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        HFieldMap out = HFieldSetLoader{{}, {{"h", buffer_source(2, 2, c.samples)}}}.load_hfields();
        EXPECT_THAT(out.at("h").heights, ::testing::Pointwise(::testing::FloatNear(1e-6f), c.heights));
    }
}

TEST(HFieldSetLoader, BadGridsAreRefusedAtLoad) {
    ScratchDirectory dir;
    const std::string path = "\"" + (dir.path() / "f.hfield").string() + "\"";
    const struct {
        std::vector<std::uint8_t> bytes;
        std::string message;
    } files[] = {
        {testing::hfield_bytes(2, 3, std::vector<float>(6, 1.0f)), "loaded"},
        {[] { auto b = testing::hfield_bytes(2, 3, std::vector<float>(6)); b.pop_back(); return b; }(),
         "unexpected file size in file: " + path},
        {testing::hfield_bytes(2, 3, std::vector<float>(7)), "unexpected file size in file: " + path},
        {{1, 0, 0}, "unexpected file size in file: " + path},
        {testing::hfield_bytes(0, 3, {}), "non-positive hfield dimensions in file : " + path},
        {testing::hfield_bytes(-2, -3, std::vector<float>(6)), "non-positive hfield dimensions in file : " + path},
        {testing::hfield_bytes(0x40000000, 0x40000000, {}), "unexpected file size in file: " + path},
        {testing::hfield_bytes(1, 3, std::vector<float>(3)), "hfield 'h' needs at least 2 rows and 2 columns, has 1 rows and 3 columns"},
    };
    // Each case overwrites the same file, so one quoted path fits all the messages. Two headers
    // need care: -2 × -3 is 6 and matches the six samples, so the sign itself must be checked;
    // 2^30 × 2^30 wraps to 0 in 32 bits and would match the empty payload, so the size must be
    // worked out in a wider type.
    for (const auto& file : files) {
        dir.write("f.hfield", file.bytes);
        EXPECT_EQ(load_error({dir.path(), {{"h", file_source("f.hfield")}}}), file.message);
    }
    EXPECT_EQ(load_error({{}, {{"h", buffer_source(2, 3, std::vector<float>(5))}}}),
              "hfield 'h' holds 5 samples, 2 rows × 3 columns need 6");
    // The sample count is right here, but one column leaves no gap, and the spacing would divide
    // by ncol - 1 = 0.
    EXPECT_EQ(load_error({{}, {{"h", buffer_source(2, 1, std::vector<float>(2))}}}),
              "hfield 'h' needs at least 2 rows and 2 columns, has 2 rows and 1 columns");
    EXPECT_EQ(load_error({{}, {{"h", buffer_source(0, 0, {})}}}),
              "hfield 'h' needs at least 2 rows and 2 columns, has 0 rows and 0 columns");
    // The image is valid, so the mixed-case suffix alone causes the refusal, although `.PNG` is
    // accepted above.
    dir.write("t.Png", testing::png_bytes(2, {0, 0, 0, 0}));
    EXPECT_EQ(load_error({dir.path(), {{"h", file_source("t.Png")}}}),
              vorrik_utils::path::display(dir.path() / "t.Png") + ": Unsupported file suffix");
    dir.write("bad.png", "not a png");
    EXPECT_EQ(load_error({dir.path(), {{"h", file_source("bad.png")}}}),
              vorrik_utils::path::display(dir.path() / "bad.png") + ": creating dynamic image failed: Not a PNG file");
    // Only the beginning is compared, leaving the rest of the read failure's text free.
    EXPECT_THAT(load_error({dir.path(), {{"h", file_source("missing.png")}}}), ::testing::StartsWith("read_to_buf failed"));
}

// A real 2 × 2 image whose header claims another size, its checksum mended,
// so the decoder sees nothing but the claim.
std::vector<std::uint8_t> png_claiming(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> bytes = testing::png_bytes(2, {0, 0, 0, 0});
    // PNG stores its integers with the high byte first, hence the shifts of 24, 16, 8 and 0.
    const auto put = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    };
    // The 8-byte signature, the chunk length and the chunk type fill the first 16 bytes; width and
    // height follow.
    put(16, width);
    put(20, height);
    // Must come after both writes, because the checksum covers them: 4 type bytes plus 13 header
    // bytes, 17 from offset 12, with the result stored right behind at 29.
    put(29, static_cast<std::uint32_t>(crc32(0, bytes.data() + 12, 17)));
    return bytes;
}

TEST(HFieldSetLoader, PngHeadersClaimingTooManyPixelsAreRefusedBeforeAllocating) {
    ScratchDirectory dir;
    const std::string name = vorrik_utils::path::display(dir.path() / "huge.png");
    // The limit is 8192 × 8192 = 67108864 samples, and 8193 × 8192 exceeds it by a single column.
    // 65536 × 65536 is 2^32, which a 32-bit product would wrap to 0 and let through.
    const struct {
        std::uint32_t width, height;
    } claims[] = {{100000, 100000}, {65536, 65536}, {8193, 8192}};
    for (const auto& claim : claims) {
        const std::vector<std::uint8_t> whole = png_claiming(claim.width, claim.height);
        // Cut after the header, the codec alone refuses the file before it tells its size.
        for (const std::size_t size : {whole.size(), std::size_t{33}}) {
            // 33 bytes are the signature (8) and the whole header chunk (4 + 4 + 13 + 4). Both
            // lengths must give the same message, so the claimed size has to be judged from the
            // header.
            dir.write("huge.png", std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
            EXPECT_EQ(load_error({dir.path(), {{"h", file_source("huge.png")}}}),
                      fmt::format("{}: PNG height field of {} × {} pixels has more than 67108864 samples", name,
                                  claim.width, claim.height))
                << size << " bytes";
        }
    }
    // A truthful claim passed through the same helper loads, so the refusals above come from the
    // claimed sizes and not from a badly mended checksum.
    dir.write("small.png", png_claiming(2, 2));
    EXPECT_EQ(load_error({dir.path(), {{"h", file_source("small.png")}}}), "loaded");
}

}  // namespace
}  // namespace rararerud::asset
