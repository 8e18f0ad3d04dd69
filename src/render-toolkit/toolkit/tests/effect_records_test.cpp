#include <render_toolkit/depth_utils/depth_render_settings.hpp>
#include <render_toolkit/ssao/screen_space_ambient_occlusion.hpp>
#include <render_toolkit/ssgi/screen_space_global_illumination.hpp>
#include <render_toolkit/taa/temporal_anti_aliasing.hpp>

#include <gtest/gtest.h>

#include <cstddef>

namespace render_toolkit {
namespace {

TEST(ScreenSpaceGlobalIllumination, DefaultsAndUniformLayout) {
    const ssgi::ScreenSpaceGlobalIllumination s;
    EXPECT_EQ(s.resolution_scale, 2u);
    EXPECT_EQ(s.num_ray, 2u);
    EXPECT_EQ(s.num_step, 8u);
    EXPECT_EQ(s.thickness, 0.25f);
    EXPECT_EQ(s.intensity, 1.0f);
    EXPECT_EQ(s.gi_denoise_offset, 3u);
    EXPECT_EQ(s.r_num_step, 32u);
    EXPECT_EQ(s.r_denoise_offset, 3u);
    EXPECT_EQ(s.target, Eigen::Vector4f::Zero());
    EXPECT_EQ(s.viewport, Eigen::Vector4f::Zero());
    EXPECT_EQ(sizeof(ssgi::ScreenSpaceGlobalIllumination), 64u);
    EXPECT_EQ(offsetof(ssgi::ScreenSpaceGlobalIllumination, target), 32u);
    EXPECT_EQ(offsetof(ssgi::ScreenSpaceGlobalIllumination, viewport), 48u);
}

TEST(ScreenSpaceAmbientOcclusion, QualityLevelsSelectSlicesAndSamples) {
    using Q = ssao::ScreenSpaceAmbientOcclusionQualityLevel;
    struct Case {
        Q level;
        std::uint32_t slices, samples;
    };
    const Case cases[] = {{Q{Q::Low{}}, 1, 2},
                          {Q{Q::Medium{}}, 2, 2},
                          {Q{Q::High{}}, 3, 3},
                          {Q{Q::Ultra{}}, 9, 3},
                          {Q{Q::Custom{5, 4}}, 5, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.level.slice_count(), c.slices) << c.level.value.index();
        EXPECT_EQ(c.level.samples_per_slice_side(), c.samples) << c.level.value.index();
    }
    // The same counts as Ultra, yet a level of its own.
    const Q custom{Q::Custom{9, 3}};
    EXPECT_EQ(custom.slice_count(), Q{Q::Ultra{}}.slice_count());
    EXPECT_FALSE(custom == Q{Q::Ultra{}});
}

TEST(EffectRecords, NewCamerasStartClean) {
    EXPECT_TRUE(taa::TemporalAntiAliasing{}.reset);
    EXPECT_EQ(depth_utils::DepthRenderSettings{}.color_scale, 1.0f);
}

}  // namespace
}  // namespace render_toolkit
