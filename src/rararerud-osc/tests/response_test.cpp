#include "test_support/ik_arm.hpp"

#include <rararerud_core/data/dynamics.hpp>
#include <rararerud_osc/solver.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace rararerud_ik::testing;
using rararerud_osc::solver::OscConfig;
using rararerud_osc::solver::OscSolver;

struct Response {
    /// Largest excursion past the step, as a fraction of the step.
    float overshoot = 0.0f;
    /// First time the remaining error is within 10 % of the step.
    float settle_time = 0.0f;
};

// The arm under gravity, held at its start by the controller, then given a
// step of the target: 5 cm along x (`rotate` false) or 0.1 rad about z.
// The controller reads the state the last step left, as a user's loop does.
Response step_response(float damping_ratio, bool rotate) {
    Arm arm;
    arm.world.dofs().pos.assign(kArmStart.begin(), kArmStart.end());
    arm.world.forward();
    const OscSolver solver(OscConfig{{150, 150, 150, 150, 150, 150}, damping_ratio, 10.0f, true, true});
    const LinkChainRef ref(arm.chain, arm.viewer);
    const Pose start = ref.get_end_effector_pose(arm.world.world.state);
    const float dt = 0.002f;
    std::vector<float> tau(7, 0.0f);
    const auto run = [&](const Pose& target, float seconds, auto&& observe) {
        for (int k = 0; k < static_cast<int>(seconds / dt); ++k) {
            auto& forces = arm.world.world.state.components.get_mut<rararerud_core::data::dynamics::DynamicsData>();
            for (std::size_t j = 0; j < 7; ++j) forces.applied_forces.at(arm.chain.dof_vel_indices[j]) = tau[j];
            arm.world.step();
            solver.solve(arm.viewer, arm.chain, target.translation, target.rotation.toRotationMatrix(), kArmStart,
                         arm.world.world.state, tau, vorrik_utils::mem::mem_pool());
            observe(static_cast<float>(k + 1) * dt, ref.get_end_effector_pose(arm.world.world.state));
        }
    };
    run(start, 1.0f, [](float, const Pose&) {});
    const Pose held = ref.get_end_effector_pose(arm.world.world.state);
    Pose target = held;
    float size = 0.05f;
    if (rotate) {
        size = 0.1f;
        target.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(size, Eigen::Vector3f::UnitZ())) * held.rotation;
    } else {
        target.translation += Eigen::Vector3f(size, 0.0f, 0.0f);
    }
    Response out;
    out.settle_time = -1.0f;
    run(target, 2.0f, [&](float t, const Pose& pose) {
        const float moved = rotate ? Eigen::AngleAxisf(pose.rotation * held.rotation.conjugate()).angle() *
                                         Eigen::AngleAxisf(pose.rotation * held.rotation.conjugate()).axis().z()
                                   : pose.translation.x() - held.translation.x();
        const float fraction = moved / size;
        out.overshoot = std::max(out.overshoot, fraction - 1.0f);
        if (out.settle_time < 0.0f && fraction >= 0.9f) out.settle_time = t;
    });
    return out;
}

// With task gains kp and kd = 2ζ√kp the end effector follows ẍ = kp·e − kd·ẋ:
// critically damped it reaches 90 % of a step at 3.89/√kp without
// overshoot; at ζ = 0.5 it overshoots by e^(−πζ/√(1−ζ²)).
TEST(OscResponse, StepsOfPositionAndOrientationFollowTheGainsResponse) {
    const float critical_time = 3.89f / std::sqrt(150.0f);
    const float zeta = 0.5f;
    const float underdamped = std::exp(-std::numbers::pi_v<float> * zeta / std::sqrt(1.0f - zeta * zeta));
    for (const bool rotate : {false, true}) {
        const Response critical = step_response(1.0f, rotate);
        EXPECT_LE(critical.overshoot, 0.02f) << rotate;
        EXPECT_NEAR(critical.settle_time, critical_time, 0.15f * critical_time) << rotate;
        const Response bouncy = step_response(zeta, rotate);
        EXPECT_NEAR(bouncy.overshoot, underdamped, 0.03f) << rotate;
    }
}

}  // namespace
