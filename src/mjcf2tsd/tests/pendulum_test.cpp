#include "support.hpp"
#include "test_support/swing_period.hpp"
#include "test_support/world_scene.hpp"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace mjcf2tsd::testing;

// A capsule of radius r hanging from a hinge at its top end.
constexpr double kRadius = 0.02;
constexpr double kHalf = 0.25;
constexpr double kDensity = 1000.0;

const char* const kPendulum = R"(<mujoco><option timestep="0.0005" gravity="0 0 -9.81"/>
  <worldbody><body name="rod"><joint name="pivot" axis="0 2 0"/>
    <geom type="capsule" fromto="0 0 0 0 0 -0.5" size="0.02"/></body></worldbody></mujoco>)";

/// The compound-pendulum period of the capsule: mass and moment about the
/// pivot from its cylinder and two hemispheres.
double compound_period() {
    const double r = kRadius;
    const double h = 2.0 * kHalf;
    const double m_cyl = kDensity * std::numbers::pi * r * r * h;
    const double m_hemi = kDensity * 2.0 / 3.0 * std::numbers::pi * r * r * r;
    const double i_cyl = m_cyl * (r * r / 4.0 + h * h / 12.0) + m_cyl * kHalf * kHalf;
    // A hemisphere's centre of mass sits 3r/8 from its flat face.
    const double i_hemi_own = m_hemi * (2.0 / 5.0 * r * r - (3.0 * r / 8.0) * (3.0 * r / 8.0));
    const double d_near = 3.0 * r / 8.0;
    const double d_far = h + 3.0 * r / 8.0;
    const double i_hemis = 2.0 * i_hemi_own + m_hemi * (d_near * d_near + d_far * d_far);
    const double mass = m_cyl + 2.0 * m_hemi;
    const double com = kHalf;
    return 2.0 * std::numbers::pi * std::sqrt((i_cyl + i_hemis) / (mass * 9.81 * com));
}

TEST(MjcfPendulum, SwingsWithTheCompoundPendulumPeriod) {
    rararerud_hl::testing::CompiledWorld world(rararerud_hl::testing::compile_world(compile(kPendulum)));
    world.dofs().pos.at(0) = 0.05F;
    const double swing = test_support::swing_period(
        40000, 0.0005, [&] { world.step(); }, [&] { return world.dofs().pos[0]; }, test_support::Crossing::Upward, 6);
    EXPECT_NEAR(swing / compound_period(), 1.0, 0.01);
}

}  // namespace
