// The frame's steps: the pass counts and the bilateral records over the
// denoise offsets (including an offset above 3 that sanitation would have
// lowered), the mirror pair always, the order of the sections with their
// clears and copies, the dispatch sizes of a 1920 x 1080 view, and a short
// denoise parameter buffer as an internal error.

#include <render_toolkit/ssgi/frame_steps.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace render_toolkit::ssgi {
namespace {

using P = SsgiPipeline;

// One row of the table. The setup passes, the three sections and the upsample come to 4 + 7 + 5 +
// 5 + 1 = 22 compute passes when both offsets are 0, and a nonzero offset adds two bilateral
// passes to its own section, so 2 and 0 give 24.
struct OffsetCase {
    std::uint32_t r_denoise_offset, gi_denoise_offset;
    std::size_t compute_passes;
    // The records of the glossy and of the diffuse bilateral passes, in order.
    std::vector<std::uint32_t> glossy, diffuse;
};

// Keeps the order of the steps, so a swapped pair of blur passes fails the comparison. Calling
// value() makes a bilateral step that carries no record an error instead of leaving it out of the
// list.
std::vector<std::uint32_t> records_of(const std::vector<SsgiStep>& steps, P pipeline) {
    std::vector<std::uint32_t> records;
    for (const SsgiStep& s : steps) {
        if (s.kind == SsgiStepKind::compute && s.pipeline == pipeline) records.push_back(s.denoise_record.value());
    }
    return records;
}

// A nonzero offset o selects records 2 * (min(o, 3) - 1) and the one after it: 1 gives 0 and 1, 2
// gives 2 and 3, and both 3 and 7 give 4 and 5. Records 6 and 7 belong to the mirror section,
// which is why they are expected even with both offsets at 0.
TEST(SsgiFrameSteps, PassCountsAndBilateralRecordsFollowTheDenoiseOffsets) {
    const std::array<OffsetCase, 5> cases{{
        {0, 0, 22, {}, {}},
        {1, 1, 26, {0, 1}, {0, 1}},
        {3, 3, 26, {4, 5}, {4, 5}},
        {7, 7, 26, {4, 5}, {4, 5}},
        {2, 0, 24, {2, 3}, {}},
    }};
    // Shared by the cases on purpose: ssgi_frame_steps has to replace what the vector holds. If it
    // appended, the second case would count 22 + 26 = 48 compute passes.
    std::vector<SsgiStep> steps;
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.r_denoise_offset) + ", " + std::to_string(c.gi_denoise_offset));
        ScreenSpaceGlobalIllumination settings;
        settings.r_denoise_offset = c.r_denoise_offset;
        settings.gi_denoise_offset = c.gi_denoise_offset;
        ssgi_frame_steps(settings, Size2(256, 144), Size2(256, 192), steps);
        const auto count = [&](SsgiStepKind kind) {
            return std::size_t(std::count_if(steps.begin(), steps.end(), [&](const SsgiStep& s) { return s.kind == kind; }));
        };
        EXPECT_EQ(count(SsgiStepKind::compute), c.compute_passes);
        EXPECT_EQ(count(SsgiStepKind::clear_counters), 3u);
        EXPECT_EQ(count(SsgiStepKind::copy), 2u);
        EXPECT_EQ(records_of(steps, P::mirror_bilateral), (std::vector<std::uint32_t>{6, 7}));
        EXPECT_EQ(records_of(steps, P::glossy_bilateral), c.glossy);
        EXPECT_EQ(records_of(steps, P::indirect_bilateral), c.diffuse);
    }
}

// The mirror and glossy sections use the same labels, so the label string alone cannot tell them
// apart; the list of pipeline kinds below settles which section is which. The default settings
// must have both offsets nonzero, since the glossy and diffuse sections are expected to blur.
TEST(SsgiFrameSteps, SectionsRunInOrderEachFromItsOwnCompactionWithTheHistoryCopiedBeforeItsBlur) {
    std::vector<SsgiStep> steps;
    ssgi_frame_steps(ScreenSpaceGlobalIllumination{}, Size2(256, 144), Size2(256, 192), steps);
    std::string order;
    for (const SsgiStep& s : steps) {
        if (s.kind == SsgiStepKind::clear_counters) order += "clear ";
        else if (s.kind == SsgiStepKind::copy) order += "copy ";
        else order += std::string(s.label) + " ";
    }
    EXPECT_EQ(order,
              "ssgi_hi_z_depth ssgi_hi_z_depth surface_tags prepare "
              "clear tile_compact prepare_indirect_args ssr denoise_spatial denoise_temporal denoise_bilateral denoise_bilateral "
              "clear tile_compact prepare_indirect_args ssr denoise_spatial denoise_temporal copy denoise_bilateral denoise_bilateral "
              "clear tile_compact prepare_indirect_args ssid denoise_spatial denoise_temporal copy denoise_bilateral denoise_bilateral "
              "upsample ");
    // Each section compacts, traces and blends with its own kind; the copies keep the blended results as history.
    const std::array<P, 12> kinds{P::mirror_compaction,   P::mirror_reflection_trace, P::mirror_spatial,   P::mirror_temporal,
                                  P::glossy_compaction,   P::glossy_reflection_trace, P::glossy_spatial,   P::glossy_temporal,
                                  P::indirect_compaction, P::indirect_trace,          P::indirect_spatial, P::indirect_temporal};
    // Only the twelve listed kinds are kept, so setup, argument, bilateral and upsample passes
    // drop out. Comparing the whole sequence proves both the order and that each kind runs exactly
    // once.
    std::vector<P> seen;
    for (const SsgiStep& s : steps) {
        if (s.kind == SsgiStepKind::compute && std::find(kinds.begin(), kinds.end(), s.pipeline) != kinds.end()) seen.push_back(s.pipeline);
    }
    EXPECT_EQ(seen, std::vector<P>(kinds.begin(), kinds.end()));
    // The first copy falls in the glossy section and the second in the diffuse one; the mirror
    // section has none. Each comes ahead of its section's bilateral passes, so the blur does not
    // feed back into the next frame's history. The asserts must precede the dereferences and the
    // search from copy + 1.
    const auto copy = std::find_if(steps.begin(), steps.end(), [](const SsgiStep& s) { return s.kind == SsgiStepKind::copy; });
    ASSERT_NE(copy, steps.end());
    EXPECT_EQ(copy->source, SsgiTexture::reflection);
    EXPECT_EQ(copy->target, SsgiTexture::prev_reflection);
    const auto second = std::find_if(copy + 1, steps.end(), [](const SsgiStep& s) { return s.kind == SsgiStepKind::copy; });
    ASSERT_NE(second, steps.end());
    EXPECT_EQ(second->source, SsgiTexture::radiance);
    EXPECT_EQ(second->target, SsgiTexture::prev_indirect);
}

Size2 size_of(const SsgiStep& s) { return Size2(s.x, s.y); }

TEST(SsgiFrameSteps, AFullHdViewDispatchesThePyramidAndTheFullScreenPassesOverItsSize) {
    const SsgiViewSizes sizes = ssgi_view_sizes(Size2(1920, 1080), Size2(1920, 1080), 2);
    std::vector<SsgiStep> steps;
    ssgi_frame_steps(ScreenSpaceGlobalIllumination{}, sizes.viewport, sizes.pyramid, steps);
    ASSERT_GE(steps.size(), 4u);
    // Group counts round up so that a partial group still covers the border: 1080 / 16 is 67.5 and
    // becomes 68, and a further division by 8 gives 8.5, which becomes 9.
    EXPECT_EQ(size_of(steps[0]), Size2(120, 68));
    EXPECT_EQ(size_of(steps[1]), Size2(15, 9));
    std::size_t grid = 0, indirect = 0;
    for (const SsgiStep& s : steps) {
        if (s.kind != SsgiStepKind::compute) continue;
        if (s.label == "surface_tags" || s.label == "prepare" || s.label == "tile_compact" || s.label == "upsample") {
            ++grid;
            EXPECT_EQ(size_of(s), Size2(240, 135)) << s.label;
            EXPECT_EQ(s.dispatch, SsgiDispatch::direct);
        }
        if (s.label == "ssr" || s.label == "ssid") {
            EXPECT_EQ(s.dispatch, SsgiDispatch::rays);
        }
        if (s.label.starts_with("denoise_")) {
            ++indirect;
            EXPECT_EQ(s.dispatch, SsgiDispatch::tiles) << s.label;
        }
        if (s.label == "prepare_indirect_args") {
            EXPECT_EQ(size_of(s), Size2(1, 1));
        }
    }
    // The totals keep the label checks above from passing without matching anything. Six is
    // surface_tags, prepare, upsample and three compactions; twelve is three sections with a
    // spatial, a temporal and two bilateral passes each.
    EXPECT_EQ(grid, 6u);
    EXPECT_EQ(indirect, 12u);
}

// Record 5 lies at 5 * 256 = 1280. The seven-entry buffer is asked for record 0, which it does
// hold, so the throw shows that the length of the buffer is checked and not just the requested
// index.
TEST(SsgiFrameSteps, ADenoiseBufferOfFewerThanEightRecordsIsAnInternalError) {
    const std::vector<std::uint32_t> eight{0, 256, 512, 768, 1024, 1280, 1536, 1792};
    EXPECT_EQ(denoise_record_offset(eight, 5), 1280u);
    const std::vector<std::uint32_t> seven(eight.begin(), eight.end() - 1);
    EXPECT_THROW(denoise_record_offset(seven, 0), std::logic_error);
}

}  // namespace
}  // namespace render_toolkit::ssgi
