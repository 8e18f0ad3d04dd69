/*
 * Checks the arithmetic that turns sample options and a panorama height into cube side and level
 * counts, and then into the filter parameters of each level.
 */
#include "gltf_ibl_sampler_sys/sampler.hpp"

#include <gtest/gtest.h>

namespace {

using namespace IBLLib;

TEST(RunSizes, SideAndLevelsFromTheOptions) {
    struct Case {
        std::uint32_t distribution, resolution, mips, panoramaHeight;
        std::optional<RunSizes> sizes;
    };
    // With resolution 0 the side is half the panorama height. The unfiltered chain runs down to
    // one texel, and an automatic level count is one less: side 48 gives 48, 24, 12, 6, 3, 1, so 6
    // and 5. An explicit count fits while side >> (count - 1) is at least 1. An empty result means
    // the options are refused.
    const Case cases[] = {
        {1, 0, 0, 1024, RunSizes{512, 10, 9}},  // a 2048 × 1024 panorama
        {0, 0, 0, 1024, RunSizes{512, 10, 1}},  // Lambertian: one level
        {0, 0, 7, 1024, RunSizes{512, 10, 1}},  // whatever the level count says
        {2, 0, 0, 1024, RunSizes{512, 10, 9}},
        {1, 256, 9, 32, RunSizes{256, 9, 9}},  // the last level is 1 × 1
        {1, 256, 10, 32, std::nullopt},        // 256 >> 9 is 0
        {1, 48, 0, 0, RunSizes{48, 6, 5}},
        {1, 0, 0, 1, std::nullopt},  // height 1: side 0
        {0, 0, 0, 1, std::nullopt},
        {1, 0, 1, 64, RunSizes{32, 6, 1}},
        {1, 1, 0, 64, std::nullopt},  // side 1 leaves no automatic level
        {1, 1, 1, 64, RunSizes{1, 1, 1}},
        {1, 64, 32, 64, std::nullopt},  // never shifted by 31 or more
        {1, 64, 4294967295u, 64, std::nullopt},
        {1, 4294967295u, 32, 64, RunSizes{4294967295u, 32, 32}},
    };
    for (const Case& c : cases) {
        SampleOptions options;
        options.distribution = c.distribution;
        options.cubemap_resolution = c.resolution;
        options.mip_level_count = c.mips;
        const auto sizes = deriveRunSizes(options, c.panoramaHeight);
        ASSERT_EQ(sizes.has_value(), c.sizes.has_value()) << c.resolution << " " << c.mips << " " << c.panoramaHeight;
        // Both are empty here, as the assertion above has shown, so there is nothing to
        // dereference.
        if (!sizes) continue;
        EXPECT_EQ(sizes->side, c.sizes->side);
        EXPECT_EQ(sizes->unfilteredLevels, c.sizes->unfilteredLevels);
        EXPECT_EQ(sizes->outputLevels, c.sizes->outputLevels);
    }
}

TEST(RunSizes, RoughnessRisesWithTheLevel) {
    SampleOptions options;
    options.sample_count = 64;
    options.lod_bias = 0.5f;
    options.distribution = 2;
    const FilterParameters top = filterParameters(options, {512, 10, 9}, 0);
    // Roughness is the level over the last level's index: with nine levels, 4 / 8 = 0.5.
    const FilterParameters middle = filterParameters(options, {512, 10, 9}, 4);
    const FilterParameters last = filterParameters(options, {512, 10, 9}, 8);
    EXPECT_EQ(top.roughness, 0.0f);
    EXPECT_EQ(middle.roughness, 0.5f);
    EXPECT_EQ(last.roughness, 1.0f);
    EXPECT_EQ(middle.currentMipLevel, 4u);
    EXPECT_EQ(middle.width, 512u) << "always the base side";
    EXPECT_EQ(middle.sampleCount, 64u);
    EXPECT_EQ(middle.lodBias, 0.5f);
    EXPECT_EQ(middle.distribution, 2u);
    // The same division would be 0 / 0 with one level, so that case needs its own answer.
    EXPECT_EQ(filterParameters(options, {512, 10, 1}, 0).roughness, 0.0f) << "one level: roughness 0";
}

}  // namespace
