// Joint limits and friction loss through whole steps of the default graph.

#include "rararerud_core/pipeline/constraints/constraints.hpp"
#include "rararerud_core/pipeline/constraints/joint/frictionloss.hpp"
#include "rararerud_core/pipeline/constraints/joint/limit.hpp"

#include "fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace constraints_test {
namespace {

namespace cs = rc::pipeline::constraints;

/// A unit point mass at `com` on an arm from a hinge at the origin turning
/// about `axis` (gravity along −z).
LowLinkDesc arm(const Eigen::Vector3f& axis, const Eigen::Vector3f& com) {
    LowLinkDesc desc = joint_link(0, rc::model::joint::kHinge, Eigen::Vector3f::Zero(), axis);
    desc.inertia = body(1.0f, com);
    return desc;
}

TEST(JointRowsStep, AHardLimitStopsASwingThatWouldOvershootIt) {
    LowPhySceneBuilder b(2);
    LowLinkDesc desc = arm(Eigen::Vector3f::UnitY(), {0.0f, 0.0f, -1.0f});
    desc.limit_force = ForceModel{ForceModel::Hard{0.0f, 0.2f}};
    desc.limit_range = {-0.2f, 0.2f};
    b.add_link(desc);
    World world(make_model(std::move(b), step_options()));
    // Free, this swing would reach about 1 rad.
    world.dofs().vel[0] = 3.0f;
    float highest = 0.0f;
    for (int i = 0; i < 100; ++i) {
        world.step();
        highest = std::max(highest, std::fabs(world.dofs().pos[0]));
    }
    EXPECT_LT(highest, 0.2f + 0.035f);
    EXPECT_GT(highest, 0.2f);
}

// Gravity holds a horizontal arm against its upper limit: the limit's row
// must carry the gravity torque every step. A row dropped while the joint
// moves back inside would leave the arm to fall in again, the torque
// alternating between zero and twice the load.
TEST(JointRowsStep, AnArmRestingOnItsHardLimitIsHeldEveryStep) {
    LowPhySceneBuilder b(2);
    LowLinkDesc desc = arm(Eigen::Vector3f::UnitY(), {1.0f, 0.0f, 0.0f});
    desc.limit_force = ForceModel{ForceModel::Hard{0.0f, 0.2f}};
    desc.limit_range = {-0.2f, 0.0f};
    b.add_link(desc);
    const float dt = 0.01f;
    World world(make_model(std::move(b), step_options(dt)));
    for (int i = 0; i < 50; ++i) world.step();
    const auto& slot = world.state.components.get<cs::joint::limit::JointLimitData>().dof_limits[0];
    for (int i = 0; i < 100; ++i) {
        world.step();
        ASSERT_TRUE(slot.active) << "step " << i;
        // Unit mass at unit distance: the limit's torque is m g, against +y.
        EXPECT_NEAR(slot.lambda / dt, -9.81f, 0.01f * 9.81f) << "step " << i;
        EXPECT_NEAR(world.dofs().pos[0], 0.0f, 1e-3f) << "step " << i;
    }
}

TEST(JointRowsStep, FrictionLossDeceleratesAtLossOverInertiaAndHoldsAtRest) {
    LowPhySceneBuilder b(2);
    // Turning about the vertical axis: gravity exerts no torque.
    LowLinkDesc desc = arm(Eigen::Vector3f::UnitZ(), {1.0f, 0.0f, 0.0f});
    desc.frictionloss = 2.0f;
    b.add_link(desc);
    World world(make_model(std::move(b), step_options()));
    world.dofs().vel[0] = 1.0f;
    world.step();
    // Inertia 1 about the axis: the velocity drops by loss · dt per step.
    EXPECT_NEAR(world.dofs().vel[0], 1.0f - 2.0f * 0.01f, 1e-4f);
    const auto& slot = world.state.components.get<cs::joint::frictionloss::FrictionLossLambdas>().slots[0];
    EXPECT_TRUE(slot.active);
    EXPECT_NEAR(slot.lambda, -2.0f * 0.01f, 1e-5f);
    for (int i = 0; i < 99; ++i) world.step();
    EXPECT_NEAR(world.dofs().vel[0], 0.0f, 1e-4f);
}

}  // namespace
}  // namespace constraints_test
