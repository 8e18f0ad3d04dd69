// The per-frame sampling walk and the bilateral filter's parameter buffer,
// against sequences worked out by hand.

#include <render_toolkit/ssgi/denoise_params.hpp>
#include <render_toolkit/ssgi/sample_data.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace render_toolkit::ssgi {
namespace {

TEST(RadicalInverse, MirrorsTheDigitsBehindThePoint) {
    // Worked by hand: 6 is 110 in base 2, mirrored to 0.011 = 0.375; 5 is 12 in base 3, mirrored
    // to 0.21 = 2/3 + 1/9 = 7/9. Zero has no digits to mirror and stays 0.
    const struct {
        std::uint32_t n, base;
        float expected;
    } cases[] = {{0, 2, 0.0f},        {1, 2, 0.5f},        {2, 2, 0.25f},       {3, 2, 0.75f},       {6, 2, 0.375f},
                 {1, 3, 1.0f / 3.0f}, {2, 3, 2.0f / 3.0f}, {3, 3, 1.0f / 9.0f}, {5, 3, 7.0f / 9.0f}, {63, 2, 63.0f / 64.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(radical_inverse(c.n, c.base), c.expected) << c.n << " base " << c.base;
}

// The records of `frames` frames from a fresh view.
std::vector<SampleData> walk(std::uint32_t scale, std::uint32_t frames) {
    SampleData state;
    std::vector<SampleData> records;
    // `state` carries the counters from one call to the next, so record i depends on all the calls
    // before it.
    for (std::uint32_t i = 0; i < frames; ++i) records.push_back(next_sample_data(state, scale));
    return records;
}

std::pair<int, int> position(const SampleData& record) {
    return {static_cast<int>(record.subframe_offset.x()), static_cast<int>(record.subframe_offset.y())};
}

TEST(SampleData, HalfScaleWalksTheTwoByTwoBayerOrderAndTheHaltonPairs) {
    // Two frames more than the 128 after which the index wraps, so the restart is covered as well.
    const std::vector<SampleData> records = walk(2, 130);
    const std::pair<int, int> bayer[] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
    for (std::uint32_t j = 0; j < 130; ++j) {
        EXPECT_EQ(position(records[j]), bayer[j % 4]) << j;
        // The record carries the advanced counters, its offsets the earlier ones.
        EXPECT_EQ(records[j].index, (j + 1) % 128) << j;
        EXPECT_EQ(records[j].subframe, (j + 1) % 4) << j;
        // Each Halton pair serves two successive frames, giving 64 pairs in 128 frames. Frame 4
        // has n = 2 and the offset (0.25, 2/3); frame 129 is back at n = 0.
        const std::uint32_t n = (j % 128) / 2;
        EXPECT_EQ(records[j].offset, Eigen::Vector2f(radical_inverse(n, 2), radical_inverse(n, 3))) << j;
    }
    // The loop takes its expected offsets from `radical_inverse` itself; these literals pin the
    // values independently.
    EXPECT_EQ(records[0].offset, Eigen::Vector2f::Zero());
    EXPECT_EQ(records[1].offset, Eigen::Vector2f::Zero());
    EXPECT_EQ(records[2].offset, Eigen::Vector2f(0.5f, 1.0f / 3.0f));
    EXPECT_EQ(records[4].offset, Eigen::Vector2f(0.25f, 2.0f / 3.0f));
}

TEST(SampleData, QuarterScaleVisitsTheFourByFourBayerMatrixAndWrapsAfter256Frames) {
    // The rank of each position: the classic 4 x 4 ordered-dither matrix, rows by y.
    constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const std::vector<SampleData> records = walk(4, 257);
    for (std::uint32_t k = 0; k < 32; ++k) {
        const auto [x, y] = position(records[k]);
        // The matrix maps a position back to its turn: frame 1 must be at (2, 2), where the rank
        // is 1, and frame 16 at (0, 0) again.
        EXPECT_EQ(kBayer[y][x], static_cast<int>(k % 16)) << k;
    }
    EXPECT_EQ(records[254].index, 255u);
    // Record 255 already carries the wrapped counter, while its own offset still belongs to the
    // end of the walk; the offset restarts one record later.
    EXPECT_EQ(records[255].index, 0u);
    EXPECT_EQ(records[256].offset, Eigen::Vector2f::Zero());
}

TEST(SampleData, EveryScaleVisitsEachPositionOfItsBlockOncePerCycle) {
    for (const std::uint32_t scale : {2u, 4u, 8u}) {
        const std::vector<SampleData> records = walk(scale, scale * scale);
        std::set<std::pair<int, int>> seen;
        for (const SampleData& record : records) {
            const auto [x, y] = position(record);
            EXPECT_TRUE(x >= 0 && x < static_cast<int>(scale) && y >= 0 && y < static_cast<int>(scale)) << scale;
            seen.insert({x, y});
        }
        // There are exactly scale * scale records, so a full set means that no position came
        // twice.
        EXPECT_EQ(seen.size(), std::size_t{scale} * scale) << scale;
        EXPECT_EQ(records.back().subframe, 0u) << scale;
    }
}

TEST(SampleData, FullScaleStaysOnItsPixelWhileTheOffsetWalks) {
    // The walk has 64 offsets at this scale; the 65th record shows it starting over.
    const std::vector<SampleData> records = walk(1, 65);
    for (std::uint32_t j = 0; j < 65; ++j) {
        EXPECT_EQ(records[j].subframe_offset, Eigen::Vector2f::Zero()) << j;
        // A block of one pixel has a cycle of one frame, so the advanced subframe wraps to 0 every
        // time.
        EXPECT_EQ(records[j].subframe, 0u) << j;
        EXPECT_EQ(records[j].offset, Eigen::Vector2f(radical_inverse(j % 64, 2), radical_inverse(j % 64, 3))) << j;
    }
    EXPECT_EQ(records[63].index, 0u);
}

TEST(DenoiseParams, EightRecordsAtA256ByteStrideIn1808Bytes) {
    const DenoiseParamsContents contents = denoise_params_contents();
    // Seven full strides and one bare record: 7 * 256 + 16 = 1808. The last record has no padding
    // after it.
    ASSERT_EQ(contents.bytes.size(), 1808u);
    EXPECT_EQ(contents.offsets, (std::vector<std::uint32_t>{0, 256, 512, 768, 1024, 1280, 1536, 1792}));
    const std::int32_t expected[8][3] = {{4, 0, 8}, {0, 4, 8}, {4, 0, 16}, {0, 4, 16}, {4, 0, 32}, {0, 4, 32}, {1, 0, 4}, {0, 1, 4}};
    for (std::size_t i = 0; i < 8; ++i) {
        std::int32_t words[4];
        // Copies 16 bytes, which for the last record ends at 1792 + 16 = 1808, exactly the end of
        // the buffer.
        std::memcpy(words, contents.bytes.data() + contents.offsets[i], sizeof(words));
        EXPECT_EQ(words[0], expected[i][0]) << i;
        EXPECT_EQ(words[1], expected[i][1]) << i;
        EXPECT_EQ(words[2], expected[i][2]) << i;
        EXPECT_EQ(words[3], 0) << i;
    }
    // Between records nothing but zeros.
    std::size_t stray = 0;
    for (std::size_t at = 0; at < contents.bytes.size(); ++at) {
        // The first 12 bytes of each stride hold the three words checked above; the fourth word
        // and the padding must be zero. Byte 1800 is 8 into the last record and skipped, byte 1804
        // is 12 in and checked.
        if (at % 256 >= 12) stray += contents.bytes[at] != std::byte{0};
    }
    EXPECT_EQ(stray, 0u);
}

}  // namespace
}  // namespace render_toolkit::ssgi
