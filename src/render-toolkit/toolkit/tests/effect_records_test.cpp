#include <render_toolkit/depth_utils/depth_render_settings.hpp>
#include <render_toolkit/ssao/screen_space_ambient_occlusion.hpp>
#include <render_toolkit/ssgi/screen_space_global_illumination.hpp>
#include <render_toolkit/taa/temporal_anti_aliasing.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace render_toolkit {
namespace {

namespace app = render_platform::app;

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

TEST(ScreenSpaceAmbientOcclusion, DefaultsAndUniformRecords) {
    const ssao::ScreenSpaceAmbientOcclusion s;
    EXPECT_TRUE(std::holds_alternative<ssao::ScreenSpaceAmbientOcclusionQualityLevel::High>(s.quality_level.value));
    EXPECT_EQ(s.radius, 0.7285f);
    EXPECT_EQ(s.constant_object_thickness, 0.25f);
    EXPECT_EQ(sizeof(ssao::ViewportSize), 16u);
    EXPECT_EQ(offsetof(ssao::ViewportSize, viewport), 8u);
    EXPECT_EQ(sizeof(ssao::SsaoSettings), 8u);
    EXPECT_EQ(sizeof(ssgi::SsgiSettings), 64u);
    EXPECT_EQ(offsetof(ssgi::SampleData, subframe_offset), 16u);
    EXPECT_EQ(offsetof(ssgi::DenoiseParams, range), 8u);
}

TEST(ScreenSpaceAmbientOcclusion, QualityLevelReflectsItsVariantsAndRoundTrips) {
    using Q = ssao::ScreenSpaceAmbientOcclusionQualityLevel;
    using R = app::Reflect<Q>;
    const app::TypeInfo& info = R::info();
    EXPECT_EQ(info.type_path, "render_toolkit::ssao::ScreenSpaceAmbientOcclusionQualityLevel");
    EXPECT_EQ(info.module_name(), "render_toolkit");
    std::vector<std::string> names;
    for (const app::VariantInfo& v : info.variants) names.push_back(v.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Low", "Medium", "High", "Ultra", "Custom"}));
    EXPECT_EQ(info.variants[4].fields, (std::vector<std::string>{"slice_count", "samples_per_slice_side"}));
    for (const Q& level : {Q{Q::Low{}}, Q{Q::Medium{}}, Q{Q::High{}}, Q{Q::Ultra{}}, Q{Q::Custom{7, 2}}}) {
        EXPECT_EQ(R::from_dynamic(R::to_dynamic(level)), level) << level.value.index();
    }
    // A dynamic Custom applied over High sets both counts.
    Q level;
    app::apply_reflected(level, app::DynamicValue::variant("", "Custom", app::VariantKind::Struct,
                                                           {{"slice_count", app::DynamicValue::unsigned_int(4)},
                                                            {"samples_per_slice_side", app::DynamicValue::unsigned_int(5)}}));
    EXPECT_EQ(level, (Q{Q::Custom{4, 5}}));
    EXPECT_FALSE(R::from_dynamic(app::DynamicValue::variant("", "Huge", app::VariantKind::Unit, {})).has_value());
    EXPECT_FALSE(R::from_dynamic(app::DynamicValue::variant(
                                     "", "Custom", app::VariantKind::Struct, {{"slice_count", app::DynamicValue::boolean(true)}}))
                     .has_value());
}

TEST(EffectRecords, NewCamerasStartClean) {
    EXPECT_TRUE(taa::TemporalAntiAliasing{}.reset);
    EXPECT_EQ(depth_utils::DepthRenderSettings{}.color_scale, 1.0f);
}

}  // namespace
}  // namespace render_toolkit
