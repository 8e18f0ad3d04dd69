// How unequal the bodies of one chain may be in single precision: a small
// ball (radius 1 cm, inertia 4e-5 kg·m² per kg) carries a 1 m rod on a hinge
// along one of its own axes, so that axis's DOF keeps only the ball's
// inertia against the rod's once the hinge is eliminated.

#include "road_support.hpp"

#include <fmt/format.h>

#include <string>

namespace {

using namespace mjcf2tsd::testing;

std::string step_failure(const char* ball_mass, const char* rod_mass) {
    auto w = simulate(fmt::format(R"(<mujoco><option timestep="0.002"/><worldbody>
      <body pos="0 0 1"><freejoint/><geom type="sphere" size="0.01" mass="{}" contype="0" conaffinity="0"/>
      <body><joint type="hinge" axis="0 1 0"/>
      <geom type="capsule" fromto="0 0 0 1 0 0" size="0.02" mass="{}" contype="0" conaffinity="0"/></body></body>
      </worldbody></mujoco>)",
                                  ball_mass, rod_mass));
    try {
        w.step(100);
    } catch (const std::exception& failure) {
        return failure.what();
    }
    return {};
}

// A ratio of 4e-7 (1 kg under 300 kg) steps; 1.2e-7 (1 kg under 1,000 kg)
// and the 1 mg body under a 1,000 t rod fail within 0.2 s, the error naming
// the ratio.
TEST(MassRatio, AChainFailsItsStepNamingTheRatioSinglePrecisionCannotHold) {
    struct Case {
        const char* ball;
        const char* rod;
        bool steps;
    };
    for (const Case& row : {Case{"1", "300", true}, Case{"1", "1000", false}, Case{"1e-6", "1e6", false}}) {
        const std::string failure = step_failure(row.ball, row.rod);
        if (row.steps) {
            EXPECT_EQ(failure, "") << row.ball << " under " << row.rod;
            continue;
        }
        EXPECT_EQ(failure,
                  "world 0: constraint factorisation failed: NotPositiveDefinite { row: 4, col: 4 }; that DOF keeps "
                  "less of its diagonal than single precision resolves once the DOFs it carries are eliminated: its own "
                  "mass or inertia is too small against that of the links beyond it (single precision holds ratios "
                  "down to about 1e-7)")
            << row.ball << " under " << row.rod;
    }
}

}  // namespace
