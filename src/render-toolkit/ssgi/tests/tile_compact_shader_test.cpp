// Compaction of the pixels that trace this frame and the dispatch
// arguments made from its counts, against a computation here: every scale,
// every sub-frame, all-tagged, checkerboard and mixed tags, whole and
// partial tiles.

#include "pre_ray_shader_fixture.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <vector>

namespace render_toolkit::ssgi::testing {
namespace {

// The tests predict from the tag pattern which pixels and which 8 x 8 tiles the compaction must
// list, then read the counters, lists and arguments back and compare. Pixels and tiles share one
// packed form, and one helper computes the dispatch sizes for both the compaction test and the
// test of the arguments alone. Passes run in a fixed order, since the arguments are made from the
// counts that the compaction leaves.
enum class Pattern : std::uint8_t { all, checkerboard, mixed };

/// The packed tag of a viewport pixel: all three rays everywhere, on the
/// black squares only, or bits walking 0 to 7.
std::uint32_t tag_of(Pattern pattern, std::uint32_t x, std::uint32_t y) {
    const std::uint32_t roughness = (x * 7 + y * 3) % 256;
    std::uint32_t bits = 7;
    if (pattern == Pattern::checkerboard) bits = (x + y) % 2 == 0 ? 7 : 0;
    if (pattern == Pattern::mixed) bits = (x + 3 * y) % 8;
    // A pixel without rays gets a plain 0, with no roughness. In the mixed pattern pixel (1, 2)
    // has bits 7 and roughness 13, so its tag is 7 << 8 | 13 = 1805.
    return bits == 0 ? 0 : (bits << 8) | roughness;
}

std::uint32_t bit_of(RayKind kind) {
    switch (kind) {
        case RayKind::mirror:
            return 1;
        case RayKind::glossy:
            return 2;
        case RayKind::indirect:
            return 4;
    }
    // Reached by none of the named kinds; it gives the function a value on every path.
    return 0;
}

// With y in the upper half, comparing packed values compares in row-major order, which the
// ordering check relies on. Both coordinates must stay below 65536.
std::uint32_t pack(std::uint32_t x, std::uint32_t y) { return (y << 16) | x; }

// Spreads a count of groups over three dimensions of at most 65535 each. The product may exceed
// the count: 70000 becomes 65535 x 2 x 1. The 64-bit type keeps the rounding sums from wrapping
// for counts near the 32-bit limit.
std::array<std::uint32_t, 3> dispatch_for(std::uint64_t count) {
    // Zero is handled first, as the division below would otherwise divide by x = 0.
    if (count == 0) return {0, 1, 1};
    const std::uint64_t x = std::min<std::uint64_t>(count, 65535);
    const std::uint64_t rows = (count + x - 1) / x;
    const std::uint64_t y = std::min<std::uint64_t>(rows, 65535);
    // The third dimension is needed only past 65535 rows: 65535 * 65535 + 1 groups make 65536
    // rows, so y stays at 65535 and z becomes 2.
    return {std::uint32_t(x), std::uint32_t(y), std::uint32_t((rows + y - 1) / y)};
}

/// The sub-frame offsets of an s x s block.
std::vector<Eigen::Vector2f> subframes(std::uint32_t scale) {
    std::vector<Eigen::Vector2f> all;
    for (std::uint32_t y = 0; y < scale; ++y) {
        for (std::uint32_t x = 0; x < scale; ++x) all.emplace_back(float(x), float(y));
    }
    return all;
}

// 64 x 64 divides into whole tiles; 17 x 9 needs 3 x 2 tiles, the last column one pixel wide and
// the last row one pixel high.
struct CompactionCase {
    std::uint32_t width, height;
};

class TileCompactShaderTest : public PreRayShaderTest, public ::testing::WithParamInterface<CompactionCase> {};

TEST_P(TileCompactShaderTest, RaysTilesAndArgumentsMatchTheTagsForEveryScaleAndSubFrame) {
    const CompactionCase& c = GetParam();
    // The target is larger by exactly the viewport's offset of (5, 3), so the viewport ends at the
    // target's far corner.
    const PreRayView v = passes->view(c.width + 5, c.height + 3, c.width, c.height);
    for (const Pattern pattern : {Pattern::all, Pattern::checkerboard, Pattern::mixed}) {
        std::vector<Eigen::half> tags;
        for (std::uint32_t y = 0; y < c.height; ++y) {
            for (std::uint32_t x = 0; x < c.width; ++x) tags.push_back(Eigen::half(float(tag_of(pattern, x, y))));
        }
        // The tags depend only on the pattern, so one upload serves every kind, scale and
        // sub-frame.
        upload(v.tags, tags);
        for (const RayKind kind : {RayKind::mirror, RayKind::glossy, RayKind::indirect}) {
            for (const std::uint32_t scale : {1u, 2u, 4u, 8u}) {
                // The four scales have 1 + 4 + 16 + 64 = 85 sub-frames, each run for three kinds
                // and three patterns.
                for (const Eigen::Vector2f& offset : subframes(scale)) {
                    SCOPED_TRACE(::testing::Message() << "pattern " << int(pattern) << ", kind " << int(kind) << ", scale " << scale
                                                      << ", sub-frame (" << offset.x() << ", " << offset.y() << ")");
                    SampleData sample;
                    sample.subframe_offset = offset;
                    passes->set_records(view_at(v, 5, 3), {}, sample, settings_of(v, scale));
                    run([&](gpu::CommandRecorder& r) {
                        passes->compact(r, v, kind);
                        passes->indirect_arguments(r, v);
                    });

                    std::map<std::uint32_t, std::uint32_t> expected_rays;  // packed pixel to tag
                    std::set<std::uint32_t> expected_tiles;
                    for (std::uint32_t y = 0; y < c.height; ++y) {
                        for (std::uint32_t x = 0; x < c.width; ++x) {
                            const std::uint32_t tag = tag_of(pattern, x, y);
                            if (((tag >> 8) & bit_of(kind)) == 0) continue;
                            // The tile is recorded before the sub-frame test, so a tile with a
                            // tagged pixel is listed even when this sub-frame traces none of its
                            // pixels.
                            expected_tiles.insert(pack(x / 8 * 8, y / 8 * 8));
                            if (scale == 1 || (x % scale == std::uint32_t(offset.x()) && y % scale == std::uint32_t(offset.y())))
                                expected_rays[pack(x, y)] = tag;
                        }
                    }
                    const std::vector<std::uint32_t> counters = read_words(v.counters, 3);
                    // The counts must match before going on, because they set how many words are
                    // read from the lists. They can be zero: the checkerboard at scale 2 with
                    // sub-frame (1, 0) has no rays.
                    ASSERT_EQ(counters[0], expected_rays.size());
                    ASSERT_EQ(counters[1], expected_tiles.size());
                    const std::vector<std::uint32_t> rays = read_words(v.rays, counters[0]);
                    const std::vector<std::uint32_t> tag_list = read_words(v.tag_list, counters[0]);
                    const std::vector<std::uint32_t> tiles = read_words(v.tiles, counters[1]);
                    std::map<std::uint32_t, std::uint32_t> got_rays;
                    // The two lists run in parallel, entry i of one being the tag of ray i of the
                    // other. A ray listed twice would collapse here and leave the map smaller than
                    // expected.
                    for (std::size_t i = 0; i < rays.size(); ++i) got_rays[rays[i]] = tag_list[i];
                    EXPECT_EQ(got_rays, expected_rays);
                    // Compared as sets because the order of the tiles is left open.
                    EXPECT_EQ(std::set<std::uint32_t>(tiles.begin(), tiles.end()), expected_tiles);
                    EXPECT_EQ(tiles.size(), expected_tiles.size());
                    // A tile's rays are contiguous and in row-major order.
                    std::set<std::uint32_t> closed_tiles;
                    for (std::size_t i = 0; i < rays.size(); ++i) {
                        const std::uint32_t tile = pack((rays[i] & 0xffff) / 8 * 8, (rays[i] >> 16) / 8 * 8);
                        // A ray continues the run when its predecessor lies in the same tile;
                        // otherwise a new run begins.
                        const bool continues = i > 0 && pack((rays[i - 1] & 0xffff) / 8 * 8, (rays[i - 1] >> 16) / 8 * 8) == tile;
                        if (continues) {
                            EXPECT_GT(rays[i], rays[i - 1]);
                        } else {
                            // Each tile may begin one run only, so a second insertion means its
                            // rays were split by another tile's.
                            EXPECT_TRUE(closed_tiles.insert(tile).second) << "tile " << std::hex << tile << " split";
                        }
                    }
                    const std::vector<std::uint32_t> arguments = read_words(v.arguments, 6);
                    // Rays go 64 to a group, rounded up, while each tile gets its own group.
                    // Tagging all of 64 x 64 at scale 1 gives 4096 rays in 64 groups, and 64 tiles
                    // in 64 groups.
                    const auto ray_groups = dispatch_for((expected_rays.size() + 63) / 64);
                    const auto tile_groups = dispatch_for(expected_tiles.size());
                    EXPECT_EQ(arguments, (std::vector<std::uint32_t>{ray_groups[0], ray_groups[1], ray_groups[2], tile_groups[0],
                                                                      tile_groups[1], tile_groups[2]}));
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Viewports, TileCompactShaderTest, ::testing::Values(CompactionCase{64, 64}, CompactionCase{17, 9}),
                         [](const ::testing::TestParamInfo<CompactionCase>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// Checks a small case against a list written out by hand. All the rays come from the left tile, so
// their exact order can be compared, which the test above does only within a tile.
TEST_F(PreRayShaderTest, AFullyTaggedTileAtScaleTwoTracesOddColumnsOfEvenRowsAndAnUnselectedTileIsStillListed) {
    const PreRayView v = passes->view(16, 8, 16, 8);
    // The left tile fully tagged; the right one only at odd rows, which sub-frame (1, 0) skips.
    std::vector<Eigen::half> tags;
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) tags.push_back(Eigen::half(x < 8 || y % 2 == 1 ? float(1u << 8) : 0.0f));
    }
    upload(v.tags, tags);
    SampleData sample;
    sample.subframe_offset = Eigen::Vector2f(1.0f, 0.0f);
    passes->set_records(view_at(v, 0, 0), {}, sample, settings_of(v, 2));
    run([&](gpu::CommandRecorder& r) { passes->compact(r, v, RayKind::mirror); });
    const std::vector<std::uint32_t> counters = read_words(v.counters, 2);
    // The left tile gives 4 columns x 4 rows = 16 rays; the right tile gives none but still counts
    // as the second tile.
    ASSERT_EQ(counters, (std::vector<std::uint32_t>{16, 2}));
    std::vector<std::uint32_t> expected;
    for (std::uint32_t y = 0; y < 8; y += 2) {
        for (std::uint32_t x = 1; x < 8; x += 2) expected.push_back(pack(x, y));
    }
    EXPECT_EQ(read_words(v.rays, 16), expected);
    const std::vector<std::uint32_t> tiles = read_words(v.tiles, 2);
    EXPECT_EQ(std::set<std::uint32_t>(tiles.begin(), tiles.end()), (std::set<std::uint32_t>{pack(0, 0), pack(8, 0)}));
}

// Writes the counters directly, so that counts far beyond any viewport here can be tried without a
// compaction.
TEST_F(PreRayShaderTest, DispatchArgumentsCoverTheCountsWithinTheGroupLimit) {
    struct Case {
        std::uint32_t rays, tiles;
        std::array<std::uint32_t, 3> ray_groups, tile_groups;
    };
    const PreRayView v = passes->view(8, 8, 8, 8);
    for (const Case& c : {Case{130, 0, {3, 1, 1}, {0, 1, 1}}, Case{0, 70000, {0, 1, 1}, {65535, 2, 1}}, Case{64, 65535, {1, 1, 1}, {65535, 1, 1}},
                          Case{65, 1, {2, 1, 1}, {1, 1, 1}}, Case{64u * 65535u + 1u, 65535u * 65535u + 1u, {65535, 2, 1}, {65535, 65535, 2}}}) {
        const std::uint32_t counts[3] = {c.rays, c.tiles, 0};
        context->write_buffer(v.counters, 0, std::as_bytes(std::span(counts)));
        run([&](gpu::CommandRecorder& r) { passes->indirect_arguments(r, v); });
        // The helper is held to the same written-out values as the shader, which also backs its
        // use in the compaction test. The largest ray count, 64 * 65535 + 1, needs 65536 groups,
        // one more than a single dimension allows.
        const auto expected_rays = dispatch_for((std::uint64_t{c.rays} + 63) / 64);
        EXPECT_EQ(expected_rays, c.ray_groups) << c.rays;
        EXPECT_EQ(dispatch_for(c.tiles), c.tile_groups) << c.tiles;
        EXPECT_EQ(read_words(v.arguments, 6), (std::vector<std::uint32_t>{c.ray_groups[0], c.ray_groups[1], c.ray_groups[2], c.tile_groups[0],
                                                                          c.tile_groups[1], c.tile_groups[2]}))
            << c.rays << " rays, " << c.tiles << " tiles";
    }
}

}  // namespace
}  // namespace render_toolkit::ssgi::testing
