/*
 * Loads a pendulum from URDF text, lowers it by hand to a one-hinge model, simulates it and
 * compares the measured period with the compound pendulum formula. An error in the mass, centre of
 * mass, principal moments or their rotation would shift the period.
 */
#include "support.hpp"

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/scene_builder.hpp>
#include <rararerud_core/sim/build_model.hpp>
#include <rararerud_core/sim/world.hpp>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace urdf2tsd::testing;
namespace rc = rararerud_core;
using rc::model::scene_builder::LowLinkDesc;
using tarquen_math::spatial::spatial_inertia::RigidBodyInertia;

// These repeat the numbers written in the URDF text below, except gravity, and must be changed
// together with it.
constexpr double kMass = 1.0;
constexpr double kDepth = 0.5;
constexpr double kRoll = 0.8;
constexpr double kGravity = 9.81;

// A rod hung from the world at its joint; its inertia is given about axes
// rolled by kRoll, so the swing depends on the principal axes being right.
const std::string kPendulum = robot(R"(<link name="world"/>
  <link name="rod"><inertial><origin xyz="0 0 -0.5" rpy="0.8 0 0"/><mass value="1"/>
    <inertia ixx="0.2" iyy="0.3" izz="0.01"/></inertial></link>
  <joint name="pivot" type="continuous"><parent link="world"/><child link="rod"/><axis xyz="0 1 0"/></joint>)");

/// The authored mass properties about the link origin.
RigidBodyInertia about_origin(const tsd::physics::Inertia& inertial) {
    const float m = *inertial.mass;
    const Eigen::Vector3f c = *inertial.pos;
    const Eigen::Matrix3f r = inertial.orientation->toRotationMatrix();
    const Eigen::Matrix3f at_com = r * inertial.diag_inertia->asDiagonal() * r.transpose();
    // Parallel axis theorem: with mass 1 and centre (0, 0, -0.5) this adds 0.25 to the x and y
    // moments and nothing to z.
    const Eigen::Matrix3f shifted = at_com + m * (c.squaredNorm() * Eigen::Matrix3f::Identity() - c * c.transpose());
    return {tarquen_math::spatial::symmetric::SymmetricMatrix3::from_matrix(shifted), m, m * c};
}

/// The lowering of a fixed base with one hinge link, the tree this test needs.
rc::model::Model lower(const tsd::World& world) {
    // The first body is the `world` link, and the rod is its only child.
    const mb::Link& rod = world.hierarchy.bodies.at(0).link.children.at(0);
    LowLinkDesc desc;
    desc.parent = 0;
    desc.kind = rc::model::joint::kHinge;
    desc.joint_transform = tarquen_math::spatial::transform::PluckerTransform::from_pose(rod.local_rotation, rod.local_translation);
    desc.axis = rod.joints.at(0).axis;
    desc.inertia = about_origin(rod.inertial);
    rc::model::scene_builder::LowPhySceneBuilder builder(2);
    builder.add_link(desc);
    rc::model::options::Options options;
    options.gravity = Eigen::Vector3f(0, 0, static_cast<float>(-kGravity));
    // Must equal `dt` in the test, which turns step counts into seconds.
    options.timestep = 0.0005f;
    options.max_iterations = 50;
    options.solver_tolerance = 1e-6f;
    options.relaxation = 1.0f;
    return rc::sim::build_model(std::move(builder), options);
}

TEST(UrdfPendulum, SwingsWithThePeriodOfTheCompoundPendulum) {
    const rc::model::Model model = lower(load(kPendulum));
    rc::sim::World world(model);
    auto& dofs = world.state.components.get_mut<rc::data::kinematics::DofKinematics>();
    // A small angle, since the formula holds for small swings.
    dofs.pos.at(0) = 0.05f;

    // Times at which the angle crosses zero upwards, interpolated.
    std::vector<double> crossings;
    const double dt = 0.0005;
    float last = dofs.pos[0];
    // The limit is 20 simulated seconds. The period is about 1.8 s and the first upward crossing
    // comes after three quarters of it, so six crossings need about 10.3 s.
    for (int step = 1; step <= 40000 && crossings.size() < 6; ++step) {
        world.step();
        const float angle = world.state.components.get<rc::data::kinematics::DofKinematics>().pos[0];
        // With last = -0.001 and angle = 0.003 the fraction is 0.25, a quarter step after the
        // previous sample.
        if (last < 0.0f && angle >= 0.0f) crossings.push_back(dt * (step - 1 + last / (last - angle)));
        last = angle;
    }
    ASSERT_GE(crossings.size(), 6u);
    // Six crossings enclose five periods.
    const double measured = (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);

    // The roll mixes the y and z moments to about 0.151. Ignoring it would leave 0.3 and a period
    // some 17 percent longer, far outside the 1 percent tolerance.
    const double i_yy = 0.3 * std::pow(std::cos(kRoll), 2) + 0.01 * std::pow(std::sin(kRoll), 2);
    const double expected = 2.0 * std::numbers::pi * std::sqrt((i_yy + kMass * kDepth * kDepth) / (kMass * kGravity * kDepth));
    EXPECT_NEAR(measured, expected, 0.01 * expected);
}

}  // namespace
