/*
 * Exercises equality constraints end to end: scene descriptions with welds, connects and joint
 * couplings are compiled through a shared plugin registry, then stepped, and their DOF arrays are
 * read back. The motion tests compare positions with the start pose, a target frame or an analytic
 * relation. The remaining tests look inside: force parameters against closed formulas, Jacobian
 * rows against a second construction, compiled anchors against hand-derived points, and compile
 * errors against exact text. The scene has to be finished before it is compiled, while start
 * velocities are written into the compiled world afterwards.
 */
#include "test_support/world_scene.hpp"

#include "rararerud_equality/builder.hpp"
#include "rararerud_equality/low/constraint.hpp"
#include "rararerud_equality/low/model.hpp"

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/pipeline/constraints/buffer.hpp>
#include <rararerud_core/pipeline/constraints/constraints.hpp>
#include <rararerud_core/pipeline/constraints/force.hpp>
#include <rararerud_core/pipeline/forward.hpp>
#include <rararerud_core/pipeline/inertia_force.hpp>
#include <rararerud_sites/builder.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using namespace rararerud_hl::testing;
namespace eq = tarquen_scene_descriptor::constraint;
namespace force = tarquen_scene_descriptor::force;
using rararerud_equality::low::model::get_force_params;

// Welds can name sites instead of links, so the site compiler is registered beside the equality
// builder; the worlds compiled in the tests below all use this registry, including those without
// sites.
rararerud_hl::tsd2model::PluginRegistry equality_plugins() {
    rararerud_hl::tsd2model::PluginRegistry plugins;
    plugins.add(rararerud_sites::builder::CompileSites{});
    plugins.add(rararerud_equality::builder::EqualityConstraintsBuilder{});
    return plugins;
}

// The diagonal inertia is 0.01 whatever the mass, so even a 1 g link resists turning. The centre
// of mass is left as it came; a caller that wants it offset sets `inertial.pos` on the result, as
// the four-bar's cranks do.
tsd::multibody::Link massive(tsd::multibody::Link out, float mass = 1.0f) {
    out.inertial.mass = mass;
    out.inertial.diag_inertia = Eigen::Vector3f::Constant(0.01f);
    return out;
}

// The timestep decides how much time a step count covers: 5000 steps at the default 0.002 are 10
// s, 400 steps at 0.001 are 0.4 s. Gravity can still be overwritten on the returned world before
// compiling.
tsd::World gravity_world(std::vector<tsd::multibody::Body> bodies, float dt = 0.002f) {
    tsd::World world = world_of(std::move(bodies));
    world.simulate_option.timestep = dt;
    world.simulate_option.gravity = std::array<float, 3>{0.0f, 0.0f, -9.81f};
    return world;
}

/// A stiff weld (constant impedance 0.99) of `link` to the world at the
/// world point `anchor`.
eq::EqualityWeld weld_to_world(const std::string& link, const Eigen::Vector3f& anchor = Eigen::Vector3f::Zero()) {
    eq::EqualityWeld out;
    // With the first two impedance values equal, the impedance does not vary with the error, which
    // lets the sag under gravity be worked out by hand. Damping 100 is 2·√2500, critical damping
    // for a unit-mass spring.
    out.spring = {{2500.0f, 100.0f}, {0.99f, 0.99f, 0.001f, 0.5f, 2.0f}};
    // The empty second link stands for the world, so the anchor is in world coordinates. The
    // default zero anchor therefore means the world origin, which differs from giving no anchor at
    // all.
    out.weld_type.value = eq::WeldConstraintType::LinkAnchor{link, std::nullopt, anchor, std::nullopt, 1.0f};
    return out;
}

// Reads the first three position values, so it is right only when the free body comes first in the
// DOF array.
Eigen::Vector3f free_position(CompiledWorld& w) { return {w.dofs().pos[0], w.dofs().pos[1], w.dofs().pos[2]}; }

TEST(ForceParams, AccelerationSpringAndImpedanceFollowTheirFormulas) {
    // With stiffness 1, damping 0 and a 0.01 step, the scale is 1 + 1/(0.01²·1) = 10001 and the
    // position error is 0.3/0.01 = 30. The wide 0.5 tolerance is still only 5e-5 of the scale.
    const auto spring = get_force_params({force::ConstraintForceModel::AccelerationSpring{{1.0f, 0.0f}}}, 0.3f, 0.0f, 0.01f);
    EXPECT_NEAR(spring.inv_eff_mass_scale, 10001.0f, 0.5f);
    EXPECT_EQ(spring.inv_eff_mass_add, 0.0f);
    EXPECT_NEAR(spring.position_error, 30.0f, 1e-3f);
    // The curve rises from 0 to 1 over a width of 0.1, with midpoint 0.5 and power 2. An error of
    // 0.025 is x = 0.25, giving 0.25²/0.5 = 0.125; 0.075 is x = 0.75, on the mirrored upper half,
    // giving 1 − 0.25²/0.5 = 0.875.
    const force::Impedance curve{0.0f, 1.0f, 0.1f, 0.5f, 2.0f};
    EXPECT_NEAR(rararerud_core::pipeline::constraints::force::impedance_value(curve, 0.025f), 0.125f, 1e-6f);
    EXPECT_NEAR(rararerud_core::pipeline::constraints::force::impedance_value(curve, 0.075f), 0.875f, 1e-6f);
    // A zero spring drops the 0.2 position from the result, leaving minus the velocity of 3. The
    // constant impedance of 0.5 gives the scale 1/0.5 = 2.
    const auto flat = get_force_params({force::ConstraintForceModel::Impedance{{{0.0f, 0.0f}, {0.5f, 0.5f, 0.1f, 0.5f, 2.0f}}}},
                                       0.2f, 3.0f, 0.01f);
    EXPECT_FLOAT_EQ(flat.position_error, -3.0f);
    EXPECT_FLOAT_EQ(flat.inv_eff_mass_scale, 2.0f);
}

// A free body welded at its centre of mass where it starts stays there under
// gravity: the soft weld sags by g·(1 − i)/(k·i) ≈ 4e-5 m only.
TEST(Weld, HoldsABodyAtItsAuthoredPoseAgainstGravity) {
    // The weld anchor given below is this same position, so gravity acts through the weld point
    // and puts no torque on the weld. The tilted start shows that the authored rotation is held,
    // not the identity.
    auto box = at(massive(with_sphere(link("box"), std::nullopt)), Eigen::Vector3f(0.3f, -0.2f, 1.0f),
                  Eigen::Quaternionf(Eigen::AngleAxisf(0.4f, Eigen::Vector3f(1, 1, 0).normalized())));
    auto world = gravity_world({free_body(box)});
    world.equality_constraint_set.welds = {weld_to_world("box", Eigen::Vector3f(0.3f, -0.2f, 1.0f))};
    CompiledWorld w(compile_world(world, equality_plugins()));
    const Eigen::Vector3f start = free_position(w);
    const std::vector<float> start_pos = w.dofs().pos;
    w.step(5000);
    // The expected sag is 9.81·0.01/(2500·0.99) ≈ 4e-5, so the limit leaves about two and a half
    // times that.
    EXPECT_LT((free_position(w) - start).norm(), 1e-4f);
    // Entries 3 to 6 hold the orientation quaternion, which follows the three translation values.
    for (int k = 3; k < 7; ++k) EXPECT_NEAR(w.dofs().pos[k], start_pos[k], 1e-4f);
}

// The weld's relative rotation is kept in the low-level frames: a link
// merged into its parent with a rotated offset holds as well (nearly all
// the mass sits at the weld point, so nothing twists the soft weld).
TEST(Weld, HoldsThroughALinkMergedWithARotatedOffset) {
    // The tip has no joint, so it moves rigidly with the base and the state is still one free
    // body's seven values. Its world position is the base's (0, 0, 1) plus (0.2, 0, 0.1), which is
    // the anchor (0.2, 0, 1.1) used below.
    auto tip = at(massive(with_sphere(link("tip"), std::nullopt), 1.0f), Eigen::Vector3f(0.2f, 0.0f, 0.1f),
                  Eigen::Quaternionf(Eigen::AngleAxisf(1.2f, Eigen::Vector3f::UnitX())));
    auto base = at(massive(with_sphere(link("base", {tip}), std::nullopt), 1e-3f), Eigen::Vector3f(0, 0, 1.0f));
    auto world = gravity_world({free_body(base)});
    world.equality_constraint_set.welds = {weld_to_world("tip", Eigen::Vector3f(0.2f, 0.0f, 1.1f))};
    CompiledWorld w(compile_world(world, equality_plugins()));
    const std::vector<float> start = w.dofs().pos;
    w.step(5000);
    for (int k = 0; k < 7; ++k) EXPECT_NEAR(w.dofs().pos[k], start[k], 1e-4f) << k;
}

// Two sites whose frames are turned against each other: the weld keeps
// the site frames together, so the body turns until they coincide.
TEST(Weld, ASitePairWeldRespectsTheSiteOrientations) {
    auto box = at(massive(with_sphere(link("box"), std::nullopt)), Eigen::Vector3f(0, 0, 1.0f));
    tsd::multibody::site::Site on_box;
    on_box.name = "on_box";
    box.sites = {on_box};
    auto world = gravity_world({free_body(box)});
    world.simulate_option.gravity = std::array<float, 3>{0.0f, 0.0f, 0.0f};
    tsd::multibody::site::Site fixed;
    fixed.name = "fixed";
    // The fixed site is placed at the box's origin, so the two sites differ by the 0.3 rad turn
    // about z alone. With gravity zero, the weld is what turns the body.
    fixed.position = Eigen::Vector3f(0, 0, 1.0f);
    fixed.orientation = Eigen::Quaternionf(Eigen::AngleAxisf(0.3f, Eigen::Vector3f::UnitZ()));
    world.hierarchy.sites = {fixed};
    eq::EqualityWeld weld;
    weld.weld_type.value = eq::WeldConstraintType::SitePair{"on_box", "fixed", 1.0f};
    world.equality_constraint_set.welds = {weld};
    CompiledWorld w(compile_world(world, equality_plugins()));
    w.step(3000);
    // The DOF array stores the quaternion as x, y, z, w, while Eigen's constructor takes w first,
    // hence index 6 before 3, 4 and 5.
    const Eigen::Quaternionf q(w.dofs().pos[6], w.dofs().pos[3], w.dofs().pos[4], w.dofs().pos[5]);
    EXPECT_LT(q.angularDistance(fixed.orientation), 2e-3f);
}

// q_a = 2·q_b: driving nothing, a pendulum on b drags a along at twice
// its angle.
TEST(JointCoupling, HoldsThePolynomialBetweenTwoHinges) {
    // Hinge a turns about the vertical, so gravity gives it no torque and its motion has to come
    // through the coupling. Hinge b is horizontal with its mass 0.3 m out along x, so it starts
    // falling at once.
    auto a = hinged("a", Eigen::Vector3f::UnitZ(), 1.0f, Eigen::Vector3f::Zero(), 0.05f);
    auto b = hinged("b", Eigen::Vector3f::UnitY(), 1.0f, Eigen::Vector3f(0.3f, 0, 0), 0.01f);
    auto world = gravity_world({body(a), body(b)}, 0.001f);
    eq::EqualityJoint coupling;
    coupling.joint_a = "a";
    coupling.joint_b = "b";
    // Coefficients are in ascending powers of b's angle: q_a = 0 + 2·q_b, so b at 0.1 rad puts a
    // at 0.2 rad.
    coupling.polycoeff = {0.0f, 2.0f, 0.0f, 0.0f, 0.0f};
    world.equality_constraint_set.joints = {coupling};
    CompiledWorld w(compile_world(world, equality_plugins()));
    for (int i = 0; i < 400; ++i) {
        w.step();
        ASSERT_NEAR(w.dofs().pos[0], 2.0f * w.dofs().pos[1], 2e-3f);
    }
    // Two hinges at rest would satisfy the relation as 0 = 2·0, so the pendulum must be seen to
    // have swung.
    EXPECT_GT(std::fabs(w.dofs().pos[1]), 0.1f);
}

// A parallelogram four-bar: two cranks of length l on hinges d apart,
// the coupler pinned to the second crank's tip by a connect. Its motion
// keeps both cranks at one angle (the analytic linkage).
TEST(Connect, ClosesAFourBarLinkage) {
    const float l = 0.3f, d = 0.5f;
    auto tip = at(massive(with_sphere(link("coupler"), std::nullopt), 0.5f), Eigen::Vector3f(0, 0, -l));
    tip.joints = {joint("coupler_joint", JointType::Revolute, Eigen::Vector3f::UnitY())};
    auto crank_a = massive(with_joint(link("crank_a", {tip}), "ja", JointType::Revolute, Eigen::Vector3f::UnitY()), 0.5f);
    crank_a.inertial.pos = Eigen::Vector3f(0, 0, -l / 2);
    auto crank_b = at(massive(with_joint(link("crank_b"), "jb", JointType::Revolute, Eigen::Vector3f::UnitY()), 0.5f),
                      Eigen::Vector3f(d, 0, 0));
    crank_b.inertial.pos = Eigen::Vector3f(0, 0, -l / 2);
    auto world = gravity_world({body(at(crank_a, Eigen::Vector3f(0, 0, 1))), body(at(crank_b, Eigen::Vector3f(d, 0, 1)))},
                               0.001f);
    eq::EqualityConnect pin;
    // The anchor is a point of the coupler. At zero angles the coupler's origin is at (0, 0, 0.7),
    // so the point 0.5 along its x axis is at (0.5, 0, 0.7), which is also the second crank's tip,
    // 0.3 below its hinge. The loop starts closed.
    pin.connect_type.value = eq::ConnectConstraintType::LinkAnchor{"coupler", "crank_b", Eigen::Vector3f(d, 0, 0)};
    world.equality_constraint_set.connects = {pin};
    CompiledWorld w(compile_world(world, equality_plugins()));
    // The DOFs run crank_a, coupler, crank_b. Equal crank rates with the coupler turning back at
    // the same rate keep the coupler level, so the start velocity already agrees with the pin and
    // causes no jolt.
    w.dofs().vel[0] = 2.0f;
    w.dofs().vel[1] = -2.0f;
    w.dofs().vel[2] = 2.0f;
    float largest = 0.0f;
    for (int i = 0; i < 1000; ++i) {
        w.step();
        ASSERT_NEAR(w.dofs().pos[0], w.dofs().pos[2], 2e-3f);
        ASSERT_NEAR(w.dofs().pos[1], -w.dofs().pos[0], 2e-3f);
        largest = std::max(largest, std::fabs(w.dofs().pos[0]));
    }
    // A linkage hanging still would pass both angle checks, so a real swing is required.
    EXPECT_GT(largest, 0.2f);
}

// The rows of a connect between two links of one chain (their paths share
// the root hinge) equal, entry for entry and bit for bit, the rows of a
// single point constraint walked row by row along the three orthonormal
// directions the connect's rows run along.
TEST(Connect, RowsEqualThePointConstraintWalkedRowByRow) {
    namespace buffer = rararerud_core::pipeline::constraints::buffer;
    namespace kin = rararerud_core::data::kinematics;
    auto tip = at(massive(with_sphere(link("tip"), std::nullopt)), Eigen::Vector3f(0.2f, 0.1f, -0.3f));
    // Skew axes, so that every coefficient sums several rounded products.
    tip.joints = {joint("c", JointType::Revolute, Eigen::Vector3f(1, 0.7f, 0.3f).normalized())};
    auto middle = at(massive(with_joint(link("middle", {tip}), "b", JointType::Revolute, Eigen::Vector3f(0.2f, 1, 0.6f).normalized())),
                     Eigen::Vector3f(0.1f, 0.3f, -0.2f));
    auto root = massive(with_joint(link("root", {middle}), "a", JointType::Revolute, Eigen::Vector3f(0.4f, 0.1f, 1).normalized()));
    auto world = gravity_world({body(at(root, Eigen::Vector3f(0, 0, 1)))});
    eq::EqualityConnect pin;
    pin.connect_type.value = eq::ConnectConstraintType::LinkAnchor{"tip", "root", Eigen::Vector3f(0.1f, -0.2f, 0.05f)};
    world.equality_constraint_set.connects = {pin};
    CompiledWorld w(compile_world(world, equality_plugins()));
    w.dofs().vel = {0.7f, -1.3f, 2.1f};
    // Twenty steps take the chain away from its start pose, so the comparison runs on turned links
    // and general rotations.
    w.step(20);

    const auto& model = w.model;
    const auto& c = model.components().get<rararerud_equality::low::model::EqualityModel>().connects.at(0);
    const auto& scene = model.components().get<rararerud_core::model::scene::LowPhyScene>();
    const auto& transforms = w.world.state.components.get<kin::GlobalTransforms>().transforms;
    const auto& axes = w.world.state.components.get<rararerud_core::pipeline::forward::DofWorldAxes>().axes;
    const auto point = [&](const rararerud_equality::low::model::Entity& e, const Eigen::Vector3f& anchor) {
        // The stored rotation maps world to link, so it is transposed to carry an anchor into
        // world coordinates; the translation is already a world vector.
        const Eigen::Matrix3f rotation = transforms.at(e.index).rotation.transpose();
        return Eigen::Vector3f(rotation * anchor + transforms.at(e.index).translation);
    };
    const Eigen::Vector3f p_a = point(c.entity_a, c.anchor_a), p_b = point(c.entity_b, c.anchor_b);
    rararerud_core::model::scene::LinkTraversalPath path_a, path_b;
    path_a.rebuild_from(scene, c.entity_a.index, false);
    path_b.rebuild_from(scene, c.entity_b.index, false);
    // An empty second path would reduce each row to one link's path and leave the shared root
    // hinge untested.
    ASSERT_FALSE(path_b.links.empty());

    buffer::GenericConstraintBuffer<buffer::ForceParams> expected, built;
    buffer::GenericConstraintBuffer<buffer::UnilateralForceParams> unilateral;
    for (auto* b : {&expected, &built}) b->reset(scene.num_dof_vel);
    unilateral.reset(scene.num_dof_vel);
    rararerud_core::algorithm::ArticulationFactors factors;
    factors.begin(scene, w.world.state.components.get<rararerud_core::pipeline::inertia_force::InertiaMatrixBiasForce>().mass_matrix,
                  true);
    // The build writes its rows into `built`. The unilateral buffer is there because the context
    // needs one; its contents are not compared.
    rararerud_core::pipeline::constraints::ConstraintBuildContext ctx{
        model, w.world.state, *w.scratch, vorrik_utils::mem::mem_pool(), unilateral, built, factors, 0.002f};
    rararerud_equality::low::constraint::BuildEqualityConstraints{}.build_constraints(ctx);
    const Eigen::Matrix3f directions =
        w.world.state.components.get<rararerud_equality::low::constraint::EqualityConstraintData>().connect_axes.at(0);
    // The columns must be unit length and mutually perpendicular before they can serve as
    // directions of a point constraint.
    EXPECT_TRUE((directions.transpose() * directions).isIdentity(1e-5f));
    for (int k = 0; k < 3; ++k) {
        const Eigen::Vector3f d = directions.col(k);
        // Each row measures the velocity of p_b less that of p_a along d. A spin ω about the world
        // origin moves p along d at ω·(p×d), so b takes (p_b×d, d) and a takes its negative
        // (d×p_a, −d). For p = (0, 0, 1) and d = x, p×d is y: turning about y moves the point
        // along x.
        rararerud_core::pipeline::constraints::jacobi::Vector6f w_a, w_b;
        w_a << d.cross(p_a), -d;
        w_b << p_b.cross(d), d;
        // The force parameters stay empty because the comparison covers columns and values alone.
        expected.push2(buffer::LinkPairRow{scene, path_a, path_b, axes, w_a, w_b}, {}, 0.0f);
    }
    // Checked fatally because the loop reads `built` at the indices of `expected`.
    ASSERT_EQ(built.num_rows(), expected.num_rows());
    for (std::uint64_t r = 0; r < expected.num_rows(); ++r) {
        const auto want = expected.row(r), got = built.row(r);
        EXPECT_TRUE(std::ranges::equal(got.columns, want.columns)) << "row " << r;
        EXPECT_TRUE(std::ranges::equal(got.values, want.values)) << "row " << r;
    }
}

// Without an anchor a weld pins a point of the bodies: link_b's origin, or
// link_a's starting origin when welded to the world; a given anchor stays.
TEST(EqualityConstraintsBuilder, AWeldWithoutAnchorPinsAPointOfTheBodies) {
    const Eigen::Vector3f box_at(2.0f, -0.5f, 1.0f), post_at(1.5f, 0.4f, 0.8f);
    const Eigen::Quaternionf turned(Eigen::AngleAxisf(0.7f, Eigen::Vector3f(0.3f, 1, 0).normalized()));
    auto box = at(massive(with_sphere(link("box"), std::nullopt), 1.3f), box_at, turned);
    auto post = at(massive(with_sphere(link("post"), std::nullopt), 0.4f), post_at);
    auto world = gravity_world({free_body(box), free_body(post)});
    using Anchor = eq::WeldConstraintType::LinkAnchor;
    const auto weld = [](Anchor anchor) {
        eq::EqualityWeld out;
        out.weld_type.value = std::move(anchor);
        return out;
    };
    // The three cases are no anchor with the world, no anchor with a second link, and an explicit
    // zero anchor. The last shows that a given zero is kept and not taken for a missing one.
    world.equality_constraint_set.welds = {weld(Anchor{"box", std::nullopt, std::nullopt, std::nullopt, 1.0f}),
                                           weld(Anchor{"box", "post", std::nullopt, std::nullopt, 1.0f}),
                                           weld(Anchor{"box", std::nullopt, Eigen::Vector3f::Zero(), std::nullopt, 1.0f})};
    CompiledWorld w(compile_world(world, equality_plugins()));
    const auto& welds = w.model.components().get<rararerud_equality::low::model::EqualityModel>().welds;
    ASSERT_EQ(welds.size(), 3u);
    EXPECT_TRUE(welds[0].entity_b == rararerud_equality::low::model::Entity::world());
    EXPECT_LT((welds[0].anchor_b - box_at).norm(), 1e-5f);
    EXPECT_LT(welds[0].anchor_a.norm(), 1e-5f);
    EXPECT_LT(welds[1].anchor_b.norm(), 1e-5f);
    // The post's origin relative to the box is (−0.5, 0.9, −0.2) in world axes; the conjugate of
    // the box's unit quaternion turns it into the box's frame. Both anchors then name one world
    // point at the start.
    EXPECT_LT((welds[1].anchor_a - turned.conjugate() * (post_at - box_at)).norm(), 1e-5f);
    EXPECT_LT(welds[2].anchor_b.norm(), 1e-6f);
    EXPECT_LT((welds[2].anchor_a - turned.conjugate() * -box_at).norm(), 1e-5f);
}

TEST(EqualityConstraintsBuilder, RefusesWhatWouldFailEveryStep) {
    auto box = at(massive(with_sphere(link("box"), std::nullopt)), Eigen::Vector3f(0, 0, 1));
    auto weak = weld_to_world("box");
    weak.name = "soft";
    // The last value is the power; 0.5 is below the limit of 1 quoted in the expected message.
    weak.spring.impedance = {0.1f, 0.9f, 0.1f, 0.5f, 0.5f};
    auto sites = weld_to_world("box");
    sites.weld_type.value = eq::WeldConstraintType::SitePair{"nowhere", "elsewhere", 1.0f};
    eq::EqualityJoint coupling;
    coupling.joint_a = "nope";
    const auto with_weld = [](eq::EqualityWeld weld) { return eq::EqualityConstraintSet{{}, {std::move(weld)}, {}}; };
    // The set's second member holds welds and its third joint couplings. Messages are matched in
    // full, so a change of wording in the builders must be carried over here.
    const std::vector<std::pair<eq::EqualityConstraintSet, std::string>> cases{
        {with_weld(weak), "Equality weld \"soft\": impedance power 0.5 must be at least 1"},
        {with_weld(weld_to_world("nope")), "invalid link name: nope"},
        {with_weld(sites), "Site nowhere not found"},
        {{{}, {}, {coupling}}, "Joint name: 'nope' not found in the model"},
    };
    for (const auto& [set, message] : cases) {
        auto world = gravity_world({free_body(box)});
        world.equality_constraint_set = set;
        try {
            compile_world(world, equality_plugins());
            // Reached only when compiling succeeds; it records the failure and normally lets the
            // remaining cases run.
            ADD_FAILURE() << "compiled: " << message;
        } catch (const std::exception& failure) {
            EXPECT_EQ(std::string(failure.what()), message);
        }
    }
}

}  // namespace
