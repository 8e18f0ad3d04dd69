/*
 * Writes host-memory images with write_png and decodes the files with stb_image to compare channel
 * values. One test covers 8-bit RGBA, half floats stored as 16-bit RGBA, and 32-bit floats stored
 * as 16-bit grey; the other covers failures, which come back as an error value while nullopt means
 * success. Files go into a temporary directory made in SetUp and removed with its contents in
 * TearDown.
 */
#include "gpu_fixture.hpp"

#include <render_platform/gpu/png.hpp>

#include <gmock/gmock.h>
#include <stb_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace render_platform::gpu {
namespace {

class PngFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing X characters in place, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/render-platform-gpu-png-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(directory); }
    std::filesystem::path directory;
};

// The byte count is not checked against the extent; FailuresAreValues relies on that to build an
// image that is too short.
ImageData image(Format format, std::uint32_t width, std::uint32_t height, std::vector<std::byte> bytes) {
    return {width, height, format, std::move(bytes)};
}

template <class T>
std::vector<std::byte> raw(const std::vector<T>& values) {
    const auto bytes = testing::bytes_of(values);
    return {bytes.begin(), bytes.end()};
}

TEST_F(PngFiles, WritesEightBitSixteenBitAndScaledGrey) {
    const std::vector<std::uint8_t> rgba{1, 2, 3, 4, 250, 251, 252, 253};
    const auto rgba_path = directory / "rgba.png";
    ASSERT_EQ(write_png(rgba_path, image(Format::rgba8_srgb, 2, 1, raw(rgba))), std::nullopt);
    int w = 0, h = 0, n = 0;
    // A requested channel count of 0 keeps the file's own, so n shows that alpha was stored.
    stbi_uc* eight = stbi_load(rgba_path.c_str(), &w, &h, &n, 0);
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(eight, eight + 8), rgba);
    EXPECT_EQ(n, 4);
    stbi_image_free(eight);

    // Half floats 0, 0.5, 1 and 2 (clamped) as 16-bit channels.
    const std::vector<std::uint16_t> halves{0x0000, 0x3800, 0x3C00, 0x4000};
    const auto half_path = directory / "half.png";
    ASSERT_EQ(write_png(half_path, image(Format::rgba16_float, 1, 1, raw(halves))), std::nullopt);
    // stbi_load_16 also widens 8-bit files, so the stored depth is checked separately.
    ASSERT_TRUE(stbi_is_16_bit(half_path.c_str()));
    stbi_us* sixteen = stbi_load_16(half_path.c_str(), &w, &h, &n, 0);
    ASSERT_NE(sixteen, nullptr);
    // 0.5 x 65535 is 32767.5, rounded up to 32768; no sRGB curve is applied.
    EXPECT_EQ(std::vector<std::uint16_t>(sixteen, sixteen + 4), (std::vector<std::uint16_t>{0, 32768, 65535, 65535}));
    stbi_image_free(sixteen);

    // Distances in metres become millimetres; beyond 65.535 m and infinity saturate, NaN and negatives are 0.
    const std::vector<float> depths{1.25f, 0.0004f, 70.0f, INFINITY, NAN, -1.0f};
    const auto grey_path = directory / "depth.png";
    ASSERT_EQ(write_png(grey_path, image(Format::r32_float, 3, 2, raw(depths))), std::nullopt);
    stbi_us* grey = stbi_load_16(grey_path.c_str(), &w, &h, &n, 0);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(n, 1);
    // 0.0004 m is 0.4 mm and rounds to 0, while 70 m would be 70000 and saturates.
    EXPECT_EQ(std::vector<std::uint16_t>(grey, grey + 6), (std::vector<std::uint16_t>{1250, 0, 65535, 65535, 0, 0}));
    stbi_image_free(grey);
}

TEST_F(PngFiles, FailuresAreValues) {
    const auto missing_dir = directory / "no" / "such" / "x.png";
    const auto unwritable = write_png(missing_dir, image(Format::rgba8_unorm, 1, 1, std::vector<std::byte>(4)));
    ASSERT_TRUE(unwritable.has_value());
    EXPECT_THAT(unwritable->what(), ::testing::HasSubstr("cannot open for writing"));
    // A 2 x 2 image needs 16 bytes and gets 4.
    const auto short_data = write_png(directory / "short.png", image(Format::rgba8_unorm, 2, 2, std::vector<std::byte>(4)));
    ASSERT_TRUE(short_data.has_value());
    EXPECT_THAT(short_data->what(), ::testing::HasSubstr("do not hold a 2 x 2"));
    // 16 bytes is the right size for one 4 x 4 block, so the failure comes from the format.
    EXPECT_TRUE(write_png(directory / "bc3.png", image(Format::bc3_unorm, 4, 4, std::vector<std::byte>(16))).has_value());
}

}  // namespace
}  // namespace render_platform::gpu
