/*
 * Pins the defaults, memory layout and reflection behaviour of the screen-space effect records.
 * The layout tests fix sizes and offsets, so adding or reordering a field shows up as a changed
 * number. The reflection tests turn values into dynamic ones and back, then try partial, mistyped
 * and foreign input. They separate two operations: `from_dynamic` builds a new value and fills
 * gaps with defaults, while `apply_reflected` edits an existing value and leaves the other fields
 * alone.
 */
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
    // Eight four-byte scalars take bytes 0 to 31, then two 16-byte vectors follow at 32 and 48,
    // for a total of 64. Another scalar placed before `target` would move both vectors.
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
    // Each row gives the level, its slices, then its samples per slice side. `Custom` returns its
    // own two numbers, and the distinct 5 and 4 would reveal a swap.
    const Case cases[] = {{Q{Q::Low{}}, 1, 2},
                          {Q{Q::Medium{}}, 2, 2},
                          {Q{Q::High{}}, 3, 3},
                          {Q{Q::Ultra{}}, 9, 3},
                          {Q{Q::Custom{5, 4}}, 5, 4}};
    for (const Case& c : cases) {
        // The variant index is printed on failure to tell which level of the table was wrong.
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
    // `High` is the level a new component starts with, and the tests for missing fields below
    // expect it again.
    EXPECT_TRUE(std::holds_alternative<ssao::ScreenSpaceAmbientOcclusionQualityLevel::High>(s.quality_level.value));
    EXPECT_EQ(s.radius, 0.7285f);
    EXPECT_EQ(s.constant_object_thickness, 0.25f);
    EXPECT_EQ(sizeof(ssao::ViewportSize), 16u);
    // Two vectors of two floats: 8 bytes each, so the second starts at 8 and the record is 16
    // bytes long.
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
    // The order of the names is checked as well as their spelling, and the next check finds
    // `Custom` by its position, 4.
    EXPECT_EQ(names, (std::vector<std::string>{"Low", "Medium", "High", "Ultra", "Custom"}));
    // The field names belong to the reflected form; dynamic values for `Custom` must use the same
    // ones.
    EXPECT_EQ(info.variants[4].fields, (std::vector<std::string>{"slice_count", "samples_per_slice_side"}));
    for (const Q& level : {Q{Q::Low{}}, Q{Q::Medium{}}, Q{Q::High{}}, Q{Q::Ultra{}}, Q{Q::Custom{7, 2}}}) {
        // `from_dynamic` returns an optional, and an empty one never equals a level, so a refused
        // conversion fails here just as a wrong value does.
        EXPECT_EQ(R::from_dynamic(R::to_dynamic(level)), level) << level.value.index();
    }
    // A dynamic Custom applied over High sets both counts.
    Q level;
    // The empty type path leaves the value untyped, and it is accepted on its variant name and
    // fields.
    app::apply_reflected(level, app::DynamicValue::variant("", "Custom", app::VariantKind::Struct,
                                                           {{"slice_count", app::DynamicValue::unsigned_int(4)},
                                                            {"samples_per_slice_side", app::DynamicValue::unsigned_int(5)}}));
    EXPECT_EQ(level, (Q{Q::Custom{4, 5}}));
    // An unknown variant name gives an empty result and does not fall back to the default level.
    EXPECT_FALSE(R::from_dynamic(app::DynamicValue::variant("", "Huge", app::VariantKind::Unit, {})).has_value());
    EXPECT_FALSE(R::from_dynamic(app::DynamicValue::variant(
                                     "", "Custom", app::VariantKind::Struct, {{"slice_count", app::DynamicValue::boolean(true)}}))
                     .has_value());
}

TEST(ScreenSpaceAmbientOcclusion, TheComponentAndTheViewportRecordRoundTripWithDefaultsForMissingFields) {
    using Q = ssao::ScreenSpaceAmbientOcclusionQualityLevel;
    using S = app::Reflect<ssao::ScreenSpaceAmbientOcclusion>;
    using V = app::Reflect<ssao::ViewportSize>;
    EXPECT_EQ(S::info().type_path, "render_toolkit::ssao::ScreenSpaceAmbientOcclusion");
    EXPECT_EQ(S::info().fields, (std::vector<std::string>{"quality_level", "radius", "constant_object_thickness"}));
    EXPECT_EQ(V::info().type_path, "render_toolkit::ssao::ViewportSize");
    EXPECT_EQ(V::info().fields, (std::vector<std::string>{"target", "viewport"}));

    // Every field differs from its default, so a field lost on the way would come back as the
    // default and break the equality.
    const ssao::ScreenSpaceAmbientOcclusion custom{Q{Q::Custom{5, 2}}, 1.25f, 0.125f};
    for (const ssao::ScreenSpaceAmbientOcclusion& value : {ssao::ScreenSpaceAmbientOcclusion{}, custom}) {
        EXPECT_EQ(S::from_dynamic(S::to_dynamic(value)), value);
    }
    const ssao::ViewportSize sizes{Eigen::Vector2f(256.0f, 128.0f), Eigen::Vector2f(100.0f, 37.5f)};
    EXPECT_EQ(V::from_dynamic(V::to_dynamic(sizes)), sizes);

    // Missing fields take the defaults; a patch changes only its own field.
    const auto radius_only = app::DynamicValue::record("", {{"radius", app::DynamicValue::floating(2.0f)}});
    // Only the radius was given. The level and the thickness come from a default component, not
    // from `custom` above.
    EXPECT_EQ(S::from_dynamic(radius_only), (ssao::ScreenSpaceAmbientOcclusion{Q{Q::High{}}, 2.0f, 0.25f}));
    ssao::ScreenSpaceAmbientOcclusion patched = custom;
    app::apply_reflected(patched, app::DynamicValue::record("", {{"constant_object_thickness", app::DynamicValue::floating(0.5f)}}));
    // The thickness goes from 0.125 to 0.5, while the custom level and the radius of 1.25 survive
    // because the patch does not name them.
    EXPECT_EQ(patched, (ssao::ScreenSpaceAmbientOcclusion{Q{Q::Custom{5, 2}}, 1.25f, 0.5f}));
    const auto width_only = app::DynamicValue::record(
        "", {{"viewport", app::DynamicValue::record("", {{"x", app::DynamicValue::floating(64.0f)}})}});
    // The rule also holds one level down: with only `x` given, `y` becomes 0 and the absent
    // `target` stays zero.
    EXPECT_EQ(V::from_dynamic(width_only), (ssao::ViewportSize{Eigen::Vector2f::Zero(), Eigen::Vector2f(64.0f, 0.0f)}));

    // A field of the wrong kind or another type's record builds nothing.
    const app::DynamicValue refused[] = {
        app::DynamicValue::record("", {{"radius", app::DynamicValue::unsigned_int(2)}}),
        app::DynamicValue::record("", {{"quality_level", app::DynamicValue::floating(1.0f)}}),
        app::DynamicValue::record("render_toolkit::ssao::ViewportSize", {}),
    };
    for (const app::DynamicValue& value : refused) EXPECT_FALSE(S::from_dynamic(value).has_value());
    // A bad component inside a nested vector makes the whole outer record fail; it is not replaced
    // by a default.
    EXPECT_FALSE(V::from_dynamic(app::DynamicValue::record(
                                     "", {{"target", app::DynamicValue::record("", {{"x", app::DynamicValue::boolean(true)}})}}))
                     .has_value());
}

TEST(EffectRecords, NewCamerasStartClean) {
    // A new camera begins with `reset` set, so this flag must default to true.
    EXPECT_TRUE(taa::TemporalAntiAliasing{}.reset);
    EXPECT_EQ(depth_utils::DepthRenderSettings{}.color_scale, 1.0f);
}

}  // namespace
}  // namespace render_toolkit
