// The split-sum table against its closed forms: a smooth surface reflects
// Schlick's Fresnel at the view angle, the roughest one its closed-form
// albedo, and no texel reflects more than it receives.

#include "../src/split_sum.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace render_platform::render::detail {
namespace {

constexpr std::uint32_t kSize = 32;

TEST(SplitSum, ASmoothSurfaceReflectsSchlicksFresnelAtTheViewAngle) {
    const std::vector<float> table = split_sum_table(kSize);
    ASSERT_EQ(table.size(), std::size_t{kSize} * kSize * 4);
    // Row 0: the smoothest roughness, whose half vectors all lie near the normal.
    for (std::uint32_t i = 3; i < kSize; ++i) {
        const float n_dot_v = static_cast<float>(i) / (kSize - 1);
        const float fresnel = std::pow(1.0f - n_dot_v, 5.0f);
        EXPECT_NEAR(table[i * 4 + 0], 1.0f - fresnel, 0.02f) << "n.v " << n_dot_v;
        EXPECT_NEAR(table[i * 4 + 1], fresnel, 0.02f) << "n.v " << n_dot_v;
    }
}

TEST(SplitSum, NoTexelReflectsMoreThanItReceives) {
    const std::vector<float> table = split_sum_table(kSize);
    std::size_t gains = 0;
    for (std::size_t t = 0; t < table.size(); t += 4) gains += !(table[t] >= 0.0f && table[t + 1] >= 0.0f && table[t] + table[t + 1] <= 1.0f + 1e-3f);
    EXPECT_EQ(gains, 0u);
}

TEST(SplitSum, TheRoughestWhiteSurfaceSeenHeadOnReflectsOneMinusLnTwo) {
    // At roughness 1 the distribution is 1/pi and the visibility of a
    // head-on view 1 / (2 (1 + n.l)), so the albedo is the integral of
    // mu / (1 + mu) over [0, 1].
    const std::vector<float> table = split_sum_table(kSize);
    const float* head_on = &table[(std::size_t{kSize - 1} * kSize + kSize - 1) * 4];
    EXPECT_NEAR(head_on[0] + head_on[1], 1.0f - std::log(2.0f), 0.005f);
}

}  // namespace
}  // namespace render_platform::render::detail
