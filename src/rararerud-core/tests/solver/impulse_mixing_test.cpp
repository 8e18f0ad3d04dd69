// The mixing of impulses over the sweeps' periods reaches the fixed point of
// a slowly contracting iteration in a few periods, and gives a mix back when
// the sweeps from it move farther than before.

#include "rararerud_core/solver/impulse_mixing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace sv = rararerud_core::solver;

namespace {

/// One period of a linear iteration x <- fixed + M (x - fixed) whose two
/// slowest directions (rows 0-1 and 2-3 of four) contract by 0.995 and 0.98.
std::vector<float> period(const std::vector<float>& x, const std::array<float, 4>& fixed) {
    std::vector<float> out(4);
    const float a = 0.5f * ((x[0] - fixed[0]) + (x[1] - fixed[1]));
    const float b = 0.5f * ((x[0] - fixed[0]) - (x[1] - fixed[1]));
    const float c = 0.5f * ((x[2] - fixed[2]) + (x[3] - fixed[3]));
    const float d = 0.5f * ((x[2] - fixed[2]) - (x[3] - fixed[3]));
    out[0] = fixed[0] + 0.995f * a + 0.3f * b;
    out[1] = fixed[1] + 0.995f * a - 0.3f * b;
    out[2] = fixed[2] + 0.98f * c + 0.1f * d;
    out[3] = fixed[3] + 0.98f * c - 0.1f * d;
    return out;
}

float distance(const std::vector<float>& x, const std::array<float, 4>& fixed) {
    float worst = 0.0f;
    for (std::size_t i = 0; i < 4; ++i) worst = std::max(worst, std::abs(x[i] - fixed[i]));
    return worst;
}

}  // namespace

TEST(ImpulseMixing, ReachesASlowIterationsFixedPointInAFewPeriods) {
    const std::array<float, 4> fixed{0.4f, 0.25f, 0.1f, 0.05f};
    const std::vector<float> start{0.5f, 0.3f, 0.0f, 0.08f};
    // Within 1e-4 of the largest impulse: unmixed, the slowest direction
    // takes over 1,000 periods to get there.
    const float allowed = 1e-4f * fixed[0];
    std::vector<float> x = start;
    sv::ImpulseMixing mixing;
    mixing.start(x);
    int periods = 0;
    while (distance(x, fixed) > allowed && periods < 100) {
        x = period(x, fixed);
        ++periods;
        if (mixing.wants_mix(x, 1e-6f)) {
            for (std::size_t i = 0; i < 4; ++i) x[i] = mixing.mixed(i);
            mixing.took();
        }
        mixing.started(x);
    }
    EXPECT_LT(periods, 25);
    EXPECT_FALSE(mixing.judged());
}

TEST(ImpulseMixing, GivesBackAMixTheSweepsMoveAwayFromAndMixesNoMore) {
    const std::array<float, 4> fixed{0.4f, 0.25f, 0.1f, 0.05f};
    std::vector<float> x{0.5f, 0.3f, 0.0f, 0.08f};
    sv::ImpulseMixing mixing;
    mixing.start(x);
    std::vector<float> before_mix;
    for (int k = 0; k < 20 && before_mix.empty(); ++k) {
        x = period(x, fixed);
        if (mixing.wants_mix(x, 1e-6f)) {
            before_mix = x;
            for (std::size_t i = 0; i < 4; ++i) x[i] = mixing.mixed(i);
            mixing.took();
        }
        mixing.started(x);
    }
    ASSERT_FALSE(before_mix.empty());
    // The sweeps from the mix jump far: the mix is given back.
    std::vector<float> away = x;
    for (float& v : away) v += 1.0f;
    ASSERT_TRUE(mixing.wants_mix(away, 1e-6f));
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(mixing.mixed(i), before_mix[i]) << i;
    mixing.took();
    mixing.started(before_mix);
    for (int k = 0; k < 5; ++k) {
        x = period(k == 0 ? before_mix : x, fixed);
        EXPECT_FALSE(mixing.wants_mix(x, 1e-6f)) << k;
        // The stop judges again after two plain periods.
        EXPECT_EQ(mixing.judged(), k >= 1) << k;
        mixing.started(x);
    }
}
