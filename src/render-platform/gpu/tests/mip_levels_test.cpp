/*
 * Exercises uploads, read-backs, copies, views and rendering that address a single mip level or
 * layer of a cube image. The tests fill levels with one known value through level_texels and
 * compare what comes back with the same vector, so data landing in a wrong layer or level shows as
 * a wrong number. GPU work is recorded into a frame, submitted, and then read with read_image. Bad
 * levels surface in two ways: as a failed Outcome from read_image, or as a thrown GpuError.
 */
#include "gpu_fixture.hpp"

#include <gmock/gmock.h>

#include <cstdint>
#include <vector>

namespace render_platform::gpu {
namespace {

using testing::bytes_of;
using testing::GpuTest;
using testing::values_of;

// The three levels are 8, 4 and 2 texels wide. A full chain would go on to a 1-texel level, so
// index 3 is invalid because of the image's level count and not its size.
constexpr std::uint32_t side = 8;
constexpr std::uint32_t levels = 3;

Image float_cube(GpuContext& context, const char* label) {
    return context.create_image({label, side, side, 6, levels, Format::rgba32_float, ImageKind::cube,
                                 ImageUsage::sampled | ImageUsage::color_attachment | ImageUsage::copy_src |
                                     ImageUsage::copy_dst});
}

// Four floats per texel: level 1 is 4 x 4, which makes 64 floats.
std::vector<float> level_texels(std::uint32_t mip, float value) {
    const std::uint32_t extent = mip_extent(side, mip);
    return std::vector<float>(std::size_t{extent} * extent * 4, value);
}

// Environment lighting samples these with linear filtering and writes them from compute shaders.
TEST_F(GpuTest, FloatFormatsAreFilterableStorageImages) {
    for (const Format format : {Format::rgba16_float, Format::rgba32_float}) {
        const VkFormatFeatureFlags features = context->format_features(format);
        EXPECT_TRUE(features & VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT) << format_info(format).name;
        EXPECT_TRUE(features & VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT) << format_info(format).name;
    }
    // 3 x 2 texels of 16 bytes, with no row padding.
    EXPECT_EQ(layer_bytes(Format::rgba32_float, 3, 2), 96u);
}

TEST_F(GpuTest, ReadBackReachesEveryLayerAndLevel) {
    const Image cube = float_cube(*context, "cube");
    for (std::uint32_t layer = 0; layer < 6; ++layer) {
        for (std::uint32_t mip = 0; mip < levels; ++mip) {
            // The value encodes its place: layer 4, level 2 holds 42. All writes finish before the
            // first read, so one upload overwriting another is caught.
            context->write_image(cube, layer, bytes_of(level_texels(mip, float(layer * 10 + mip))), mip);
        }
    }
    for (std::uint32_t layer = 0; layer < 6; ++layer) {
        for (std::uint32_t mip = 0; mip < levels; ++mip) {
            const Outcome<ImageData> read = context->read_image(cube, layer, mip);
            ASSERT_TRUE(read.ok()) << read.error().what();
            EXPECT_EQ(read.value().width, mip_extent(side, mip));
            EXPECT_EQ(read.value().format, Format::rgba32_float);
            EXPECT_EQ(values_of<float>(read.value().bytes), level_texels(mip, float(layer * 10 + mip)));
        }
    }
    EXPECT_FALSE(context->read_image(cube, 0, levels).ok());
}

TEST_F(GpuTest, ImageCopyMovesOneLevelOfEveryLayer) {
    const Image source = float_cube(*context, "source");
    const Image target = float_cube(*context, "target");
    for (std::uint32_t layer = 0; layer < 6; ++layer) {
        context->write_image(source, layer, bytes_of(level_texels(1, float(layer + 1))), 1);
        // No source layer holds -1, so a layer that the copy skipped stands out.
        context->write_image(target, layer, bytes_of(level_texels(1, -1.0f)), 1);
    }
    {
        Frame frame = context->begin_frame();
        frame.add_pass("copy", [&](CommandRecorder& commands) { commands.copy_image(source, 1, target, 1); });
        // Level 0 is 8 texels wide and level 1 is 4, so the extents differ. The frame is submitted
        // afterwards, so the rejected call must leave it usable.
        EXPECT_THROW(frame.commands().copy_image(source, 0, target, 1), GpuError);
        context->submit(frame);
    }
    for (std::uint32_t layer = 0; layer < 6; ++layer) {
        const Outcome<ImageData> read = context->read_image(target, layer, 1);
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(values_of<float>(read.value().bytes), level_texels(1, float(layer + 1)));
    }
}

TEST_F(GpuTest, RenderingIntoOneLevelCoversThatLevel) {
    const Image cube = float_cube(*context, "cube");
    const ImageView level = cube.view(ImageKind::d2, 4, 1, 2, 1);
    EXPECT_EQ(level.base_mip(), 2u);
    // Two levels starting at level 2 would include level 3, past the end.
    EXPECT_THROW((void)cube.view(ImageKind::d2, 0, 1, 2, 2), GpuError);
    {
        Frame frame = context->begin_frame();
        frame.add_pass("clear", [&](CommandRecorder& commands) {
            // The clear is the whole rendering, no draw is needed, and 0.5 is exact in a 32-bit
            // float.
            const ColorAttachment attachment{level, VkClearColorValue{{0.5f, 0.5f, 0.5f, 0.5f}}};
            commands.begin_rendering({std::span(&attachment, 1)});
            commands.end_rendering();
        });
        context->submit(frame);
    }
    const Outcome<ImageData> read = context->read_image(cube, 4, 2);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(values_of<float>(read.value().bytes), level_texels(2, 0.5f));
}

}  // namespace
}  // namespace render_platform::gpu
