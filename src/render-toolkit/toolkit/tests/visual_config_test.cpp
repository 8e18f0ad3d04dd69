/*
 * Runs VisualConfig::set_render_effect over tables of inputs and compares the config fields it
 * writes. A table row gets a fresh config and fresh settings, so nothing carries over from one row
 * to the next, and settings the row does not name keep their defaults. Comparisons are exact,
 * floats included, because the expected numbers are limits, fallbacks or inputs passed through.
 */
#include <render_toolkit/visual/visual_config.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>

namespace render_toolkit::visual {
namespace {

using tarquen_scene_descriptor::visual::SsgiSettings;

TEST(SetRenderEffect, ResolutionCodeBecomesADivisor) {
    struct Case {
        std::uint32_t code;
        std::optional<std::uint32_t> override_code;
        std::uint32_t divisor;
    };
    // Codes 0 and 1 give 1, code 2 gives 2, codes 3 and 4 give 4, and 5 or the far larger 100 give
    // 8. The last two rows add an override, which replaces the code and takes the same mapping: 3
    // over 1 gives 4. An override of 0 over 5 gives 1, so zero counts as present.
    const Case cases[] = {{0, {}, 1}, {1, {}, 1}, {2, {}, 2}, {3, {}, 4}, {4, {}, 4},
                          {5, {}, 8}, {100, {}, 8}, {1, 3, 4}, {5, 0, 1}};
    for (const Case& c : cases) {
        VisualConfig config;
        SsgiSettings settings;
        settings.resolution_scale = c.code;
        config.set_render_effect(false, settings, false, c.override_code);
        EXPECT_EQ(config.ssgi.resolution_scale, c.divisor) << c.code;
    }
}

TEST(SetRenderEffect, CountsAreLimited) {
    struct Case {
        std::uint32_t in;
        std::uint32_t rays, steps, reflection_steps, denoise;
    };
    // One input goes into five settings, and the limits differ: rays 1 to 16, steps 1 to 64,
    // reflection steps 1 to 512, denoise offsets 0 to 3. So 40 becomes 16, 40, 40 and 3, while 0
    // is raised to 1 except for the offsets.
    const Case cases[] = {
        {0, 1, 1, 1, 0},     {1, 1, 1, 1, 1},       {3, 3, 3, 3, 3},         {7, 7, 7, 7, 3},
        {40, 16, 40, 40, 3}, {100, 16, 64, 100, 3}, {1000, 16, 64, 512, 3},
    };
    for (const Case& c : cases) {
        VisualConfig config;
        SsgiSettings settings;
        settings.ray_count = c.in;
        settings.step_count = c.in;
        settings.r_ray_count = c.in;
        settings.gi_denoise_offset = c.in;
        settings.r_denoise_offset = c.in;
        config.set_render_effect(false, settings, false, std::nullopt);
        EXPECT_EQ(config.ssgi.num_ray, c.rays) << c.in;
        EXPECT_EQ(config.ssgi.num_step, c.steps) << c.in;
        EXPECT_EQ(config.ssgi.r_num_step, c.reflection_steps) << c.in;
        EXPECT_EQ(config.ssgi.gi_denoise_offset, c.denoise) << c.in;
        EXPECT_EQ(config.ssgi.r_denoise_offset, c.denoise) << c.in;
    }
}

TEST(SetRenderEffect, ThicknessAndIntensityAreLimitedAndNonFiniteFallsBack) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float in;
        float thickness;
        float intensity;
    };
    // Thickness stays within 0 to 10 and intensity within 0 to 16, so 12 gives 10 and 12. An
    // infinity takes the fallbacks 0.25 and 1 like NaN, not the nearest limit.
    const Case cases[] = {{-1, 0, 0},     {0.5f, 0.5f, 0.5f}, {12, 10, 12},        {20, 10, 16},
                          {kNaN, 0.25f, 1}, {kInf, 0.25f, 1},   {-kInf, 0.25f, 1}};
    for (const Case& c : cases) {
        VisualConfig config;
        SsgiSettings settings;
        settings.thickness = c.in;
        settings.intensity = c.in;
        config.set_render_effect(false, settings, false, std::nullopt);
        EXPECT_EQ(config.ssgi.thickness, c.thickness) << c.in;
        EXPECT_EQ(config.ssgi.intensity, c.intensity) << c.in;
    }
}

TEST(SetRenderEffect, SwitchesAreCopiedAndPerViewSizesCleared) {
    // Bit 0 drives SSAO, bit 1 SSGI through settings.active, and bit 2 OIT. The patterns 101 and
    // 010 set SSGI against the other two, so a mix-up with either shows.
    for (const std::size_t bits : {0b000u, 0b101u, 0b010u, 0b111u}) {
        VisualConfig config;
        // Starts non-zero, so the zeros expected below can come only from the call.
        config.ssgi.target = Eigen::Vector4f(640, 480, 1.0f / 640, 1.0f / 480);
        config.ssgi.viewport = config.ssgi.target;
        config.start_margin = MarginRange{1, 2};
        config.group_visibility_mask = 3;
        SsgiSettings settings;
        settings.active = (bits & 0b010) != 0;
        config.set_render_effect((bits & 0b001) != 0, settings, (bits & 0b100) != 0, std::nullopt);
        EXPECT_EQ(config.ssao_enabled, (bits & 0b001) != 0);
        EXPECT_EQ(config.ssgi_enabled, (bits & 0b010) != 0);
        EXPECT_EQ(config.oit_enabled, (bits & 0b100) != 0);
        EXPECT_EQ(config.ssgi.target, Eigen::Vector4f::Zero());
        EXPECT_EQ(config.ssgi.viewport, Eigen::Vector4f::Zero());
        // The camera settings belong to scene spawning.
        EXPECT_EQ(config.start_margin, (MarginRange{1, 2}));
        EXPECT_EQ(config.group_visibility_mask, 3u);
    }
}

}  // namespace
}  // namespace render_toolkit::visual
