/*
 * Checks how joint limits become constraint rows or explicit forces on a chain of hinge, slide and
 * ball. Hard limits and damped soft ones go through build_limit_rows, undamped soft ones through
 * BuildJointPosLimitForces, so that a limit acts by one route at a time. Slots in the world's
 * state hold an impulse and an active flag per limit: building rows reads the impulse and sets the
 * flag, and store_limit_impulses later hands solved impulses to the active slots in order. The
 * tests set positions and velocities directly, with the hinge at DOF 0, the slide at 1 and the
 * ball at 2 to 4.
 */
#include "rararerud_core/pipeline/constraints/joint/limit.hpp"

#include "fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace constraints_test {
namespace {

using namespace rc::pipeline::constraints::joint::limit;
namespace buffer = rc::pipeline::constraints::buffer;
using Buffer = buffer::GenericConstraintBuffer<buffer::UnilateralForceParams>;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kDt = 0.01f;

// The erp is the share of the position error a row corrects per step, and it reaches the row as
// error · erp / dt.
ForceModel hard(float erp = 0.2f) { return ForceModel{ForceModel::Hard{0.0f, erp}}; }
ForceModel force_spring(float k, float d) { return ForceModel{ForceModel::ForceSpring{{k, d}}}; }
ForceModel acc_spring(float k, float d) { return ForceModel{ForceModel::AccelerationSpring{{k, d}}}; }

LowLinkDesc limited(std::uint64_t parent, std::uint8_t kind, const ForceModel& force, float lower, float upper) {
    LowLinkDesc desc = joint_link(parent, kind, Eigen::Vector3f::Zero());
    desc.limit_force = force;
    desc.limit_range = {lower, upper};
    return desc;
}

/// A hinge, a slide and a ball joint in a chain, each limited with its own
/// force model; the hinge and slide limited to [−0.5, 0.5], the ball to 1 rad.
World make_world(const ForceModel& hinge_force, const ForceModel& slide_force, const ForceModel& ball_force,
                 rc::model::options::Options opts = base_options(kDt)) {
    LowPhySceneBuilder b(2);
    const auto l1 = b.add_link(limited(0, rc::model::joint::kHinge, hinge_force, -0.5f, 0.5f));
    const auto l2 = b.add_link(limited(l1, rc::model::joint::kSlide, slide_force, -0.5f, 0.5f));
    // The ball is measured by its angle away from identity, so the upper bound alone forms the
    // cone and the lower one is left open.
    b.add_link(limited(l2, rc::model::joint::kBall, ball_force, -kInf, 1.0f));
    return World(make_model(std::move(b), opts));
}

Buffer build(World& world) {
    Buffer rows;
    rows.reset(world.scene().num_dof_vel);
    // Besides filling the buffer, this updates the slots in the world's state, so building twice
    // on one world carries flags over while the buffer starts empty.
    build_limit_rows(world.model, world.state, rows, kDt);
    return rows;
}

JointLimitData& slots(World& world) { return world.state.components.get_mut<JointLimitData>(); }

void set_ball(World& world, const Eigen::Quaternionf& q, const Eigen::Vector3f& omega) {
    // The ball follows two single-value joints, so its quaternion takes positions 2 to 5 with w
    // last, and its angular velocity takes DOFs 2 to 4.
    for (int k = 0; k < 4; ++k) world.dofs().pos[2 + k] = q.coeffs()[k];
    for (int k = 0; k < 3; ++k) world.dofs().vel[2 + k] = omega[k];
}

struct HardCase {
    float q;
    float v;
    bool row;
    // Signed distance past the crossed limit: −0.6 against −0.5 gives −0.1, and 0.7 against 0.5
    // gives 0.2. It is not read for cases without a row.
    float error;
};

// A limit being left keeps its row: the row's impulse bound lets it go.
TEST(JointLimits, AHardLimitGetsARowWhileViolated) {
    // The last case sits exactly on the limit and moves outward at speed 3, yet gets no row: a
    // limit counts as violated once it is passed, not when it is reached.
    const std::vector<HardCase> cases = {
        {-0.6f, 0.1f, true, -0.1f}, {-0.6f, 0.0f, true, -0.1f}, {-0.6f, -1.0f, true, -0.1f}, {0.7f, 0.0f, true, 0.2f},
        {0.7f, -0.1f, true, 0.2f},  {0.2f, 0.0f, false, 0.0f},  {0.5f, 3.0f, false, 0.0f},
    };
    for (const HardCase& c : cases) {
        World world = make_world(hard(), hard(), hard());
        world.dofs().pos[0] = c.q;
        world.dofs().vel[0] = c.v;
        // The slot begins inactive with an impulse of 0.3. The new row must start from that value
        // all the same, and the flag must follow the outcome of the build.
        slots(world).dof_limits[0] = {0.3f, false};
        const Buffer rows = build(world);
        ASSERT_EQ(rows.num_rows(), c.row ? 1u : 0u) << c.q << " " << c.v;
        EXPECT_EQ(slots(world).dof_limits[0].active, c.row);
        if (!c.row) continue;
        EXPECT_EQ(rows.row(0).columns[0], 0u);
        // The coefficient is +1 for the lower and the upper limit alike. Which side is pushed is
        // told by the signs of the bias and of the impulse bounds.
        EXPECT_EQ(rows.row(0).values[0], 1.0f);
        EXPECT_EQ(rows.lambda_at(0), 0.3f);
        const auto& p = rows.params_at(0);
        // The row holds the joint the slop beyond its limit.
        const float held = c.error < 0 ? c.error + 1e-4f : c.error - 1e-4f;
        // At −0.6 the held error is −0.0999, so the bias is −0.0999 · 0.2 / 0.01 = −1.998.
        EXPECT_NEAR(p.velocity_bias, held * 0.2f / kDt, 1e-4f);
        // Below the lower limit the impulse may push up but not pull, so it ranges over [0, ∞).
        // Above the upper limit the range is (−∞, 0].
        EXPECT_EQ(p.lambda_lower_bound, c.error < 0 ? 0.0f : -kInf);
        EXPECT_EQ(p.lambda_upper_bound, c.error < 0 ? kInf : 0.0f);
    }
}

TEST(JointLimits, UndampedSoftLimitsAreForcesAndDampedOnesRows) {
    for (const float d : {0.0f, 5.0f}) {
        World world = make_world(hard(), force_spring(1000.0f, d), hard());
        world.dofs().pos[1] = 0.51f;
        const Buffer rows = build(world);
        EXPECT_EQ(rows.num_rows(), d > 0 ? 1u : 0u) << d;
        if (d > 0) {
            EXPECT_EQ(rows.row(0).columns[0], 1u);
            // With d = 5 this is 1 / (5 · 0.01) = 20, and the bias below is 0.01 · 1000 / 5 = 2. A
            // row that brings v + bias + 20 · λ to zero then yields λ / dt = −k·x − d·v, the
            // spring and damper force. No slop is taken off the error here, as it is for hard
            // limits.
            EXPECT_NEAR(rows.params_at(0).inv_eff_mass_add, 1.0f / (d * kDt), 1e-3f);
            EXPECT_NEAR(rows.params_at(0).velocity_bias, 0.01f * 1000.0f / d, 1e-3f);
        }

        std::vector<float> forces(world.scene().num_dof_vel, 0.0f);
        std::vector<float> accelerations(forces.size(), 0.0f);
        rc::data::PipelineData pipeline;
        rc::pipeline::explicit_force::ExplicitForceContext ctx{
            world.model, vorrik_utils::mem::mem_pool(), world.state, pipeline, forces, accelerations};
        BuildJointPosLimitForces{}.build_explicit_forces(ctx);
        // Undamped, the spring gives −1000 · 0.01 = −10. Damped, the row already carries the
        // spring, and a force as well would apply it twice.
        EXPECT_NEAR(forces[1], d > 0 ? 0.0f : -10.0f, 1e-4f) << d;
        for (float a : accelerations) EXPECT_EQ(a, 0.0f);
    }
}

/// Runs the soft-limit force pass; returns (forces, accelerations).
std::pair<std::vector<float>, std::vector<float>> limit_forces(World& world) {
    std::vector<float> forces(world.scene().num_dof_vel, 0.0f);
    std::vector<float> accelerations(forces.size(), 0.0f);
    rc::data::PipelineData pipeline;
    rc::pipeline::explicit_force::ExplicitForceContext ctx{world.model, vorrik_utils::mem::mem_pool(), world.state,
                                                           pipeline, forces, accelerations};
    BuildJointPosLimitForces{}.build_explicit_forces(ctx);
    return {forces, accelerations};
}

TEST(JointLimits, SoftLimitForcesGoToForcesOrAccelerationsAndNeverPumpEnergy) {
    World world = make_world(acc_spring(200.0f, 0.0f), force_spring(100.0f, -3.0f), force_spring(100.0f, 0.0f));
    world.dofs().pos[0] = -0.6f;
    world.dofs().vel[0] = 0.5f;
    world.dofs().pos[1] = 0.1f;  // inside its range, moving
    world.dofs().vel[1] = 2.0f;
    const auto [forces, accelerations] = limit_forces(world);
    // An acceleration spring fills the acceleration array instead of the forces. The hinge is 0.1
    // below its lower limit, so it is pushed up by 200 · 0.1 = 20.
    EXPECT_NEAR(accelerations[0], 200.0f * 0.1f, 1e-4f);
    EXPECT_EQ(forces[0], 0.0f);
    // −k·0 − d·v with d = −3 would push the joint along its motion; the
    // negative damping is taken as 0.
    EXPECT_EQ(forces[1], 0.0f);
    // The ball joint at identity: no rotation, no force.
    for (std::size_t d = 2; d < 5; ++d) EXPECT_EQ(forces[d], 0.0f);
    // The hinge is past its limit but has no damping, so it stays with the explicit forces and
    // gets no row.
    EXPECT_EQ(build(world).num_rows(), 0u);
}

TEST(JointLimits, AnUndampedSoftConeLimitPushesBackAlongTheRotationAxis) {
    World world = make_world(hard(), hard(), force_spring(100.0f, 0.0f));
    set_ball(world, Eigen::Quaternionf(Eigen::AngleAxisf(1.2f, -Eigen::Vector3f::UnitX())), Eigen::Vector3f::Zero());
    const auto [forces, accelerations] = limit_forces(world);
    // 0.2 rad beyond the cone about −x: a torque of 100 · 0.2 about +x.
    EXPECT_NEAR(forces[2], 20.0f, 1e-3f);
    EXPECT_NEAR(forces[3], 0.0f, 1e-6f);
    EXPECT_NEAR(forces[4], 0.0f, 1e-6f);
    for (float a : accelerations) EXPECT_EQ(a, 0.0f);
}

TEST(JointLimits, ABallJointBeyondItsConeGetsOneRowAlongItsRotationAxis) {
    World world = make_world(hard(), hard(), hard());
    set_ball(world, Eigen::Quaternionf(Eigen::AngleAxisf(1.2f, Eigen::Vector3f::UnitZ())), Eigen::Vector3f::Zero());
    const Buffer rows = build(world);
    ASSERT_EQ(rows.num_rows(), 1u);
    const auto row = rows.row(0);
    // The rotation is about z, which is DOF 4. The zero x and y components are not stored.
    EXPECT_EQ(std::vector<std::uint64_t>(row.columns.begin(), row.columns.end()), std::vector<std::uint64_t>{4});
    EXPECT_NEAR(row.values[0], 1.0f, 1e-6f);
    // The angle is 0.2 rad past the cone. Slop and erp apply as for a hinge: 0.1999 · 0.2 / 0.01 =
    // 3.998.
    EXPECT_NEAR(rows.params_at(0).velocity_bias, (0.2f - 1e-4f) * 0.2f / kDt, 1e-4f);
    EXPECT_EQ(rows.params_at(0).lambda_lower_bound, -kInf);
    EXPECT_TRUE(slots(world).spherical_limits[0].active);

    // Turning back into the cone: still beyond it, so the row stays.
    set_ball(world, Eigen::Quaternionf(Eigen::AngleAxisf(1.2f, Eigen::Vector3f::UnitZ())), {0.0f, 0.0f, -1.0f});
    EXPECT_EQ(build(world).num_rows(), 1u);
    EXPECT_TRUE(slots(world).spherical_limits[0].active);

    // The identity has no rotation axis to build a row along, so none may appear even while the
    // joint spins.
    set_ball(world, Eigen::Quaternionf::Identity(), {1.0f, 0.0f, 0.0f});
    EXPECT_EQ(build(world).num_rows(), 0u);
}

TEST(JointLimits, SphericalPosVelMeasuresTheShorterRotationFromIdentity) {
    rc::data::kinematics::DofKinematics dofs;
    const Eigen::Vector3f axis = Eigen::Vector3f(1.0f, -2.0f, 2.0f).normalized();
    const Eigen::Quaternionf q(Eigen::AngleAxisf(2.0f, axis));
    dofs.vel = {0.3f, 0.1f, -0.4f};
    // Both signs of the quaternion describe the same rotation and must give the same angle and
    // axis.
    for (const float sign : {1.0f, -1.0f}) {
        dofs.pos = {sign * q.x(), sign * q.y(), sign * q.z(), sign * q.w()};
        const auto result = get_spherical_pos_vel(dofs, 0, 0);
        ASSERT_TRUE(result.has_value());
        EXPECT_NEAR(result->angle, 2.0f, 1e-5f);
        EXPECT_TRUE(result->axis.isApprox(axis, 1e-5f));
        // The velocity is the component of ω along the axis: (0.3 − 0.2 − 0.8) / 3, about −0.233.
        EXPECT_NEAR(result->velocity, axis.dot(Eigen::Vector3f(0.3f, 0.1f, -0.4f)), 1e-6f);
    }
    // This is the identity with its sign flipped, so there is no axis and the result is empty.
    dofs.pos = {0.0f, 0.0f, 0.0f, -1.0f};
    EXPECT_FALSE(get_spherical_pos_vel(dofs, 0, 0).has_value());
    // Four positions and three velocities leave room for a start at 0 and nothing later, so a
    // start at 1 runs past the end.
    EXPECT_THROW(get_spherical_pos_vel(dofs, 1, 0), rc::IndexError);
    EXPECT_THROW(get_spherical_pos_vel(dofs, 0, 1), rc::IndexError);
}

TEST(JointLimits, SolvedImpulsesLandInTheActiveSlotsInOrder) {
    World world = make_world(hard(), hard(), hard());
    auto& s = slots(world);
    // The inactive slot in the middle must be passed over without using up a row.
    s.dof_limits = {{1.0f, true}, {2.0f, false}};
    s.spherical_limits = {{3.0f, true}};
    // Rows 4 and 5 of the step are this plug-in's; island order swapped them.
    const std::vector<float> island_lambda{9.0f, 9.0f, 9.0f, 9.0f, 0.6f, 0.5f};
    // Maps a row of the step to its place in the island. Row 4 reads place 5, impulse 0.5, and
    // goes to the hinge slot; row 5 reads place 4, impulse 0.6, and goes to the ball slot, as
    // spherical slots come after the single-DOF ones.
    const std::vector<std::uint32_t> positions{0, 1, 2, 3, 5, 4};
    const rararerud_core::algorithm::impulse_method::RowOrder global_to_local(positions, positions.size());
    store_limit_impulses(world.state, island_lambda, global_to_local, 4, 6);
    EXPECT_EQ(s.dof_limits[0].lambda, 0.5f);
    EXPECT_EQ(s.dof_limits[1].lambda, 2.0f);
    EXPECT_EQ(s.spherical_limits[0].lambda, 0.6f);

    // Fewer rows than active slots: the rest keep their impulse.
    store_limit_impulses(world.state, island_lambda, global_to_local, 0, 1);
    EXPECT_EQ(s.dof_limits[0].lambda, 9.0f);
    EXPECT_EQ(s.spherical_limits[0].lambda, 0.6f);
}

TEST(JointLimits, PluginsAreNamedAndSwitchedOffWithDisableLimit) {
    auto opts = base_options(kDt);
    // make_world takes the options by value, so switching limits off afterwards leaves this world
    // as it is.
    World on = make_world(hard(), hard(), hard(), opts);
    opts.disable_limit = true;
    World off = make_world(hard(), hard(), hard(), opts);
    EXPECT_EQ(BuildJointPosLimitConstraints{}.name(), "joint_limit");
    EXPECT_EQ(BuildJointPosLimitForces{}.name(), "joint_limit");
    EXPECT_TRUE(BuildJointPosLimitConstraints{}.is_active(on.model));
    EXPECT_FALSE(BuildJointPosLimitConstraints{}.is_active(off.model));
    EXPECT_FALSE(BuildJointPosLimitForces{}.is_active(off.model));
    const rc::model::Model empty;
    // A model without any modules stops with a panic instead of counting as switched off.
    EXPECT_THROW(BuildJointPosLimitForces{}.is_active(empty), vorrik_utils::Panic);
}

TEST(JointLimits, LiveRuleFollowsTheForceModel) {
    using tarquen_scene_descriptor::force::Impedance;
    const auto imp = [](float d, Impedance curve) { return ForceModel{ForceModel::Impedance{{{100.0f, d}, curve}}}; };
    EXPECT_TRUE(is_constraint_limit(hard()));
    EXPECT_FALSE(is_constraint_limit(force_spring(10.0f, 0.0f)));
    // Any positive damping, even 0.1, turns a soft limit into a row.
    EXPECT_TRUE(is_constraint_limit(acc_spring(10.0f, 0.1f)));
    EXPECT_TRUE(is_constraint_limit(imp(0.0f, Impedance{0.9f, 0.9f, 0.0f, 0.5f, 2.0f})));
    EXPECT_TRUE(is_constraint_limit(imp(0.0f, Impedance{0.0f, 0.9f, 0.01f, 0.5f, 2.0f})));
    // Without damping the curve decides. This one gives no row, while changing its first number to
    // 0.9 or its third to 0.01, as in the two cases above, gives one.
    EXPECT_FALSE(is_constraint_limit(imp(0.0f, Impedance{0.0f, 0.9f, 0.0f, 0.5f, 2.0f})));
    EXPECT_TRUE(is_constraint_limit(imp(1.0f, Impedance{0.0f, 0.0f, 0.0f, 0.5f, 2.0f})));
}

}  // namespace
}  // namespace constraints_test
