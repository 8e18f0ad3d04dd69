/*
 * Checks how build_friction_rows turns joint friction losses into bounded constraint rows and how
 * solved impulses return to the per-DOF slots. Each test builds a small world, adjusts its slots
 * or velocities, and then builds rows into a fresh buffer. The slots in FrictionLossLambdas link
 * the two directions: building reads their impulses as starting values and sets their active
 * flags, and store_friction_impulses later writes to the active ones. That is why rows must be
 * built before impulses are stored.
 */
#include "rararerud_core/model/constraint.hpp"
#include "rararerud_core/pipeline/constraints/joint/frictionloss.hpp"

#include "test_support/panic.hpp"
#include "fixture.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace constraints_test {
namespace {

using namespace rc::pipeline::constraints::joint::frictionloss;
namespace buffer = rc::pipeline::constraints::buffer;
using Buffer = buffer::GenericConstraintBuffer<buffer::UnilateralForceParams>;
using rc::model::constraint::JointFrictionLosses;

constexpr float kDt = 0.01f;

// The defaults of zero damping and zero impedance give hard friction, so a caller passes the last
// two arguments only for a soft joint.
LowLinkDesc with_friction(std::uint64_t parent, std::uint8_t kind, float loss, float damping = 0.0f,
                          float impedance = 0.0f) {
    LowLinkDesc desc = joint_link(parent, kind, Eigen::Vector3f::Zero());
    desc.frictionloss = loss;
    desc.friction_damping = {damping, impedance};
    return desc;
}

/// Joint 0 a hinge with loss `hinge_loss`, joint 1 a ball with loss 2,
/// joint 2 a slide with loss 1 and soft friction (damping 2, impedance 0.5).
World make_world(float hinge_loss, rc::model::options::Options opts = base_options(kDt)) {
    // The links form a chain, and their DOFs are numbered in that order: hinge 0, ball 1 to 3,
    // slide 4. The tests index slots and velocities by these numbers.
    LowPhySceneBuilder b(2);
    const auto l1 = b.add_link(with_friction(0, rc::model::joint::kHinge, hinge_loss));
    const auto l2 = b.add_link(with_friction(l1, rc::model::joint::kBall, 2.0f));
    b.add_link(with_friction(l2, rc::model::joint::kSlide, 1.0f, 2.0f, 0.5f));
    return World(make_model(std::move(b), opts));
}

// The buffer is sized by the DOF count before any row is added. Building also changes the world,
// because it updates the active flags of the slots.
Buffer build(World& world) {
    Buffer rows;
    rows.reset(world.scene().num_dof_vel);
    build_friction_rows(world.model, world.state, rows, kDt);
    return rows;
}

// One slot per DOF, not per joint, returned by reference so that tests can seed and inspect the
// stored state.
std::vector<rc::pipeline::constraints::joint::LambdaSlot>& slots(World& world) {
    return world.state.components.get_mut<FrictionLossLambdas>().slots;
}

TEST(FrictionLoss, OneBoxBoundedRowPerDofOfEachJointWithPositiveLoss) {
    World world = make_world(0.0f);
    // Distinct starting impulses reveal a row that picks up the slot of another DOF.
    for (std::size_t d = 0; d < 5; ++d) slots(world)[d].lambda = 0.1f * static_cast<float>(d);
    // Only the soft slide moves. Its bias depends on the velocity, as −impedance · v / a.
    world.dofs().vel[4] = 3.0f;
    const Buffer rows = build(world);
    // Three rows for the ball and one for the slide; the hinge has zero loss and gets none, so row
    // r belongs to DOF r + 1.
    ASSERT_EQ(rows.num_rows(), 4u);
    const std::vector<std::uint64_t> dofs{1, 2, 3, 4};
    for (std::size_t r = 0; r < 4; ++r) {
        EXPECT_EQ(rows.row(r).columns[0], dofs[r]);
        EXPECT_EQ(rows.row(r).values[0], 1.0f);
        EXPECT_EQ(rows.lambda_at(r), slots(world)[dofs[r]].lambda);
    }
    // The ball joint: hard friction bounded by ±2·dt.
    for (std::size_t r = 0; r < 3; ++r) {
        const auto& p = rows.params_at(r);
        EXPECT_EQ(p.lambda_lower_bound, -2.0f * kDt);
        EXPECT_EQ(p.lambda_upper_bound, 2.0f * kDt);
        EXPECT_EQ(p.inv_eff_mass_scale, 1.0f);
        EXPECT_EQ(p.velocity_bias, 0.0f);
        EXPECT_EQ(p.bounciness, 0.0f);
        EXPECT_EQ(p.inv_eff_mass_add, 0.0f);
    }
    // The slide: soft friction, a = 2·0.01 + 0.5 = 0.52.
    const auto& soft = rows.params_at(3);
    // The scale is 1 + (1 − impedance) / a with a = damping · dt + impedance, about 1.96 here.
    EXPECT_FLOAT_EQ(soft.inv_eff_mass_scale, 1.0f + 0.5f / 0.52f);
    EXPECT_FLOAT_EQ(soft.velocity_bias, -0.5f * 3.0f / 0.52f);
    EXPECT_EQ(soft.lambda_upper_bound, 1.0f * kDt);

    EXPECT_FALSE(slots(world)[0].active);
    for (std::size_t d = 1; d < 5; ++d) EXPECT_TRUE(slots(world)[d].active);
}

// Soft friction needs damping above zero and impedance of at least zero. A slightly negative
// impedance or a non-positive damping falls back to the hard row with scale 1 and no bias.
TEST(FrictionLoss, FrictionIsSoftFromZeroImpedanceOnWhenDampingIsPositive) {
    struct Case {
        float damping, impedance;
        float scale, bias;  // at velocity 3 and dt 0.01
    };
    const Case cases[] = {
        {2.0f, 0.0f, 1.0f / 0.02f + 1.0f, 0.0f},  // a = 2·0.01 + 0
        {2.0f, -1e-7f, 1.0f, 0.0f},
        {0.0f, 0.0f, 1.0f, 0.0f},
        {-1.0f, 0.5f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        LowPhySceneBuilder b(2);
        b.add_link(with_friction(0, rc::model::joint::kSlide, 1.0f, c.damping, c.impedance));
        World world(make_model(std::move(b), base_options(kDt)));
        world.dofs().vel[0] = 3.0f;
        const Buffer rows = build(world);
        ASSERT_EQ(rows.num_rows(), 1u);
        SCOPED_TRACE(testing::Message() << "damping " << c.damping << ", impedance " << c.impedance);
        EXPECT_FLOAT_EQ(rows.params_at(0).inv_eff_mass_scale, c.scale);
        // Exact comparison works for a zero impedance too, since a zero of either sign equals 0.0.
        EXPECT_EQ(rows.params_at(0).velocity_bias, c.bias);
    }
}

TEST(FrictionLoss, AJointWithoutLossTurnsInactiveAndLaterRestartsFromItsOldImpulse) {
    World world = make_world(0.0f);
    // The slot starts active with an impulse, so the build has a flag to clear and a value to
    // keep.
    slots(world)[0] = {0.7f, true};
    EXPECT_EQ(build(world).num_rows(), 4u);
    EXPECT_FALSE(slots(world)[0].active);
    EXPECT_EQ(slots(world)[0].lambda, 0.7f);

    // A world's own friction losses replace the model's.
    world.state.components.insert(JointFrictionLosses{{0.5f, 0.0f, -1.0f}});
    // The list holds one loss per joint, so only the hinge now gets a row; the negative loss of
    // the slide counts as none.
    const Buffer rows = build(world);
    ASSERT_EQ(rows.num_rows(), 1u);
    EXPECT_EQ(rows.row(0).columns[0], 0u);
    // The old impulse is taken as it is, although 0.7 lies far outside the new bounds of ±0.005.
    EXPECT_EQ(rows.lambda_at(0), 0.7f);
    EXPECT_EQ(rows.params_at(0).lambda_upper_bound, 0.5f * kDt);
    for (std::size_t d = 1; d < 5; ++d) EXPECT_FALSE(slots(world)[d].active);
}

TEST(FrictionLoss, SolvedImpulsesLandInTheActiveSlots) {
    World world = make_world(0.0f);
    // Run for its effect on the slots: it marks 1 to 4 as active, and the returned rows are not
    // needed.
    build(world);
    const std::vector<float> island_lambda{0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    const std::vector<std::uint32_t> positions{4, 3, 2, 1, 0};
    const rararerud_core::algorithm::impulse_method::RowOrder global_to_local(positions, positions.size());
    // The friction rows begin at global row 1, and each is looked up through the order: slot 1
    // reads row 1, which sits at local position 3 and holds 0.4. Slot 0 is inactive, so it takes
    // no row and keeps its zero.
    store_friction_impulses(world.state, island_lambda, global_to_local, 1, 5);
    EXPECT_EQ(slots(world)[0].lambda, 0.0f);
    EXPECT_EQ(slots(world)[1].lambda, 0.4f);
    EXPECT_EQ(slots(world)[2].lambda, 0.3f);
    EXPECT_EQ(slots(world)[3].lambda, 0.2f);
    EXPECT_EQ(slots(world)[4].lambda, 0.1f);
}

// The switch is read from the model's options alone, so both worlds can have the same joints and
// losses.
TEST(FrictionLoss, PluginIsNamedAndSwitchedOffWithDisableFrictionloss) {
    auto opts = base_options(kDt);
    opts.disable_frictionloss = true;
    const World off = make_world(0.0f, opts);
    const World on = make_world(0.0f);
    EXPECT_EQ(BuildJointFriction{}.name(), "joint_friction");
    EXPECT_FALSE(BuildJointFriction{}.is_active(off.model));
    EXPECT_TRUE(BuildJointFriction{}.is_active(on.model));
}

}  // namespace
}  // namespace constraints_test
