/*
 * Pins the texel size and channel count that the two lookups return for a sample of Vulkan format
 * numbers, and the 0 that both give for numbers outside the table.
 */
#include "gltf_ibl_sampler_sys/format_info.hpp"

#include <gtest/gtest.h>

namespace {

using namespace IBLLib;

TEST(FormatInfo, TexelSizesAndChannelCounts) {
    struct Row {
        std::uint32_t format, bytes, channels;
    };
    // Neither column follows from the other: format 4 packs three channels into 2 bytes, while
    // format 76 spends 2 bytes on one. A new format therefore needs both values entered.
    const Row rows[] = {
        {37, 4, 4},
        {97, 8, 4},
        {109, 16, 4},
        {1, 1, 2},
        {4, 2, 3},
        {9, 1, 1},
        {23, 3, 3},
        {44, 4, 4},
        {58, 4, 4},
        {76, 2, 1},
        {90, 6, 3},
        {104, 12, 3},
        {121, 32, 4},
        {122, 4, 3},
        {131, 8, 3},
        {133, 8, 4},
        {137, 16, 4},
        {139, 8, 1},
        {141, 16, 2},
        {144, 16, 3},
        {151, 16, 4},
        {155, 16, 2},
        {158, 16, 4},
        {1000054000, 8, 4},
        {1000054007, 8, 4},
        // Outside the table: undefined, scaled integers, packed A8B8G8R8, gaps and later formats.
        {0, 0, 0},
        {11, 0, 0},
        {40, 0, 0},
        {94, 0, 0},
        {51, 0, 0},
        {57, 0, 0},
        {123, 0, 0},
        {130, 0, 0},
        {159, 0, 0},
        {1000054008, 0, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(getFormatSize(row.format), row.bytes) << row.format;
        EXPECT_EQ(getChannelCount(row.format), row.channels) << row.format;
    }
}

}  // namespace
