/*
 * Checks the position integrator against hand-worked numbers: joint coordinates advance by
 * velocity times dt, and orientations by a first-order quaternion step that is then normalised.
 * Most cases build a small serial chain, hand its links and joints to integrate_position with flat
 * velocity and position lists, and read the positions changed in place; two call
 * integrate_quaternion directly. Quaternions are stored x, y, z, w. The last cases pin the panic
 * text for broken preconditions.
 */
#include "rararerud_core/algorithm/integrator.hpp"

#include "test_support/panic.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using rararerud_core::algorithm::integrator::integrate_position;
using rararerud_core::algorithm::integrator::integrate_quaternion;
namespace joint = rararerud_core::model::joint;
using rararerud_core::model::link::Link;

// A world link followed by one link per joint, each joint's coordinates laid
// out one after another.
struct Chain {
    std::vector<Link> links{Link{}};
    joint::JointSet joints;
    std::uint64_t num_pos = 0;
    std::uint64_t num_vel = 0;

    // Offsets and indices are read before the counters and lists grow, so a translation followed
    // by a ball gets position offsets 0 and 3 and velocity offsets 0 and 3, seven positions and
    // six velocities in all. Each link's parent is the one added before it, starting from the
    // world link at index 0.
    void add(std::uint8_t kind) {
        joint::LowJoint j;
        j.kind = kind;
        j.dof_pos_index = num_pos;
        j.dof_vel_index = num_vel;
        j.link = links.size();
        num_pos += j.num_pos();
        num_vel += j.num_dof();
        Link l;
        l.parent = links.size() - 1;
        l.joint = joints.joints.size();
        joints.joints.push_back(j);
        links.push_back(l);
    }
};

TEST(IntegratorTest, FreeBodyStepMatchesWorkedSpin) {
    // Translation joint on a virtual link, then the body's ball joint.
    Chain chain;
    chain.add(joint::kTranslation);
    chain.add(joint::kBall);
    std::vector<float> pos{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const float pi = std::numbers::pi_v<float>;
    const std::vector<float> vel{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, pi};
    integrate_position(chain.links, chain.joints, vel, pos, 0.01f);

    EXPECT_FLOAT_EQ(pos[0], 0.01f);
    EXPECT_EQ(pos[1], 0.0f);
    EXPECT_EQ(pos[2], 0.0f);
    // The normalised (0, 0, 0.005π, 1).
    const float z = 0.005f * pi;
    const float norm = std::sqrt(z * z + 1.0f);
    EXPECT_EQ(pos[3], 0.0f);
    EXPECT_EQ(pos[4], 0.0f);
    EXPECT_FLOAT_EQ(pos[5], z / norm);
    EXPECT_FLOAT_EQ(pos[6], 1.0f / norm);
}

TEST(IntegratorTest, SpinAboutAFixedAxisAccumulatesTheAngle) {
    // 100 steps of π rad/s for 1 s turn the body by about π about z.
    std::array<float, 4> q{0.0f, 0.0f, 0.0f, 1.0f};
    const float pi = std::numbers::pi_v<float>;
    for (int i = 0; i < 100; ++i) q = integrate_quaternion(q, {0.0f, 0.0f, pi}, 0.01f);
    // Each step turns by 2·atan(0.005π), not 0.01π, which loses about 2.6e-4 rad over the 100
    // steps, well inside the tolerance.
    const float angle = 2.0f * std::atan2(q[2], q[3]);
    // First-order integration lags slightly behind the exact π.
    EXPECT_NEAR(angle, pi, 2e-3f);
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-6f);
}

// The reverse product, (ω, 0) ⊗ q, would give (s, −s, 0, 0), so the sign of the second component
// tells the two orders apart.
TEST(IntegratorTest, BodyFrameRateComposesOnTheRight) {
    // Turned 90° about z, a body-frame spin about x is a world spin about y:
    // q ⊗ (ω, 0) with q = (0, 0, s, s), ω = (1, 0, 0) gives (s, s, 0, 0).
    const float s = std::sqrt(0.5f);
    const std::array<float, 4> next = integrate_quaternion({0.0f, 0.0f, s, s}, {1.0f, 0.0f, 0.0f}, 0.02f);
    const float h = 0.01f * s;
    const float norm = std::sqrt(2.0f * h * h + 2.0f * s * s);
    EXPECT_FLOAT_EQ(next[0], h / norm);
    EXPECT_FLOAT_EQ(next[1], h / norm);
    EXPECT_FLOAT_EQ(next[2], s / norm);
    EXPECT_FLOAT_EQ(next[3], s / norm);
}

// With zero velocity only the normalisation can change the value, so it must run even for a joint
// at rest.
TEST(IntegratorTest, DriftedQuaternionIsRenormalised) {
    Chain chain;
    chain.add(joint::kBall);
    std::vector<float> pos{0.0f, 0.0f, 0.0f, 1.3f};
    const std::vector<float> vel{0.0f, 0.0f, 0.0f};
    integrate_position(chain.links, chain.joints, vel, pos, 0.01f);
    EXPECT_EQ(pos, (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
}

TEST(IntegratorTest, HingeAndSlideAdvanceLinearly) {
    Chain chain;
    chain.add(joint::kHinge);
    chain.add(joint::kSlide);
    std::vector<float> pos{0.5f, -1.0f};
    const std::vector<float> vel{2.0f, -4.0f};
    integrate_position(chain.links, chain.joints, vel, pos, 0.25f);
    // These values are exact in binary, so equality holds: 0.5 + 2·0.25 = 1 and −1 − 4·0.25 = −2.
    EXPECT_EQ(pos, (std::vector<float>{1.0f, -2.0f}));
}

TEST(IntegratorTest, WorldLinkAloneDoesNothingAndEmptyListIsAnInvariant) {
    Chain chain;
    std::vector<float> pos;
    integrate_position(chain.links, chain.joints, {}, pos, 0.01f);
    EXPECT_EQ(test_support::panic_message([&] { integrate_position({}, chain.joints, {}, pos, 0.01f); }),
              "integrate_position: the link list is empty");
}

TEST(IntegratorTest, ShortVelocityListIsAnInvariant) {
    Chain chain;
    chain.add(joint::kTranslation);
    std::vector<float> pos{0.0f, 0.0f, 0.0f};
    const std::vector<float> vel{1.0f, 1.0f};
    EXPECT_EQ(test_support::panic_message([&] { integrate_position(chain.links, chain.joints, vel, pos, 0.01f); }),
              "range end index 3 out of range for slice of length 2");
    // The range check comes before any write: even the two coordinates that do have a velocity
    // stay put.
    EXPECT_EQ(pos, (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

}  // namespace
