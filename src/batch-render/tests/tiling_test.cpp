/*
 * Pins the arithmetic that lays worlds out as tiles of one square texture and reads them back as a
 * flat array: the grid size, the index of a texel's channel in that array, and the compute
 * dispatch size. The last test pins the per-mode channel count, which scales that index.
 */
#include <batch_render/linearization.hpp>
#include <batch_render/types.hpp>

#include <gtest/gtest.h>

#include <cstdint>

namespace batch_render {
namespace {

// The cases sit on both sides of a full square: 4 worlds fit 2 x 2 but 5 need 3 per side, and 1024
// fill 32 x 32 while 1025 need 33.
TEST(Tiling, TilesPerSideIsTheSmallestSquareHoldingEveryWorld) {
    const struct {
        std::size_t worlds;
        std::uint32_t tiles;
    } cases[] = {{1, 1}, {2, 2}, {4, 2}, {5, 3}, {9, 3}, {10, 4}, {1024, 32}, {1025, 33}};
    for (const auto& c : cases) EXPECT_EQ(types::tiles_per_side(c.worlds), c.tiles) << c.worlds << " worlds";
}

// Take texel (130, 100), channel 1, with 128 x 96 tiles, two per side. It lies in tile column 1,
// row 1, so world 1 * 2 + 1 = 3, at local (2, 4). Its index is (3 * 128 * 96 + 2 + 4 * 128) * 3 +
// 1 = 112135.
TEST(Tiling, LinearIndexIsWorldMajorThenRowThenColumnThenChannel) {
    using linearization::linear_index;
    const struct {
        std::uint32_t x, y, c, tile_width, tile_height, tiles, channels;
        std::uint64_t index;
    } cases[] = {
        {500, 10, 0, 480, 480, 2, 4, (480ull * 480 + 20 + 10 * 480) * 4},
        {500, 10, 3, 480, 480, 2, 4, (480ull * 480 + 20 + 10 * 480) * 4 + 3},
        {0, 480, 0, 480, 480, 2, 3, 2ull * 480 * 480 * 3},
        {479, 479, 2, 480, 480, 2, 3, (480ull * 480 - 1) * 3 + 2},
        {1000, 1000, 0, 143, 143, 7, 1, 48ull * 143 * 143 + 142 + 142 * 143},
        // A 128 x 96 tile: rows are 128 wide, a tile holds 96 of them.
        {127, 95, 2, 128, 96, 2, 3, (128ull * 96 - 1) * 3 + 2},
        {128, 0, 0, 128, 96, 2, 3, 128ull * 96 * 3},
        {0, 96, 0, 128, 96, 2, 3, 2ull * 128 * 96 * 3},
        {130, 100, 1, 128, 96, 2, 3, (3ull * 128 * 96 + 2 + 4 * 128) * 3 + 1},
        {53, 40, 0, 24, 16, 3, 1, 8ull * 24 * 16 + 5 + 8 * 24},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(linear_index(c.x, c.y, c.c, c.tile_width, c.tile_height, c.tiles, c.channels), c.index) << c.x << ", " << c.y;
    }
}

TEST(Tiling, DispatchCoversTheTextureInEightByEightGroups) {
    EXPECT_EQ(linearization::workgroups_per_side(960), 120u);
    // A partial group counts as a whole one: 1001 / 8 is 125.1, and 125 groups would leave the
    // last texel column uncovered.
    EXPECT_EQ(linearization::workgroups_per_side(1001), 126u);
    EXPECT_EQ(linearization::workgroups_per_side(8), 1u);
}

// Channel count alone does not identify a mode: `RgbDepth` and `Rgba` both have 4, but only the
// first carries depth.
TEST(Modes, ChannelsImagesAndNames) {
    using types::BatchRenderMode;
    const struct {
        BatchRenderMode mode;
        std::uint32_t channels;
        bool color, depth;
        const char* name;
    } cases[] = {
        {BatchRenderMode::Rgb, 3, true, false, "Rgb"},
        {BatchRenderMode::RgbDepth, 4, true, true, "RgbDepth"},
        {BatchRenderMode::Rgba, 4, true, false, "Rgba"},
        {BatchRenderMode::LinearUnnormalizedDepth, 1, false, true, "LinearUnnormalizedDepth"},
        {BatchRenderMode::Segmentation, 1, true, false, "Segmentation"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(types::channel_count(c.mode), c.channels) << c.name;
        EXPECT_EQ(types::has_color(c.mode), c.color) << c.name;
        EXPECT_EQ(types::has_depth(c.mode), c.depth) << c.name;
        EXPECT_EQ(types::name_of(c.mode), c.name);
    }
}

}  // namespace
}  // namespace batch_render
