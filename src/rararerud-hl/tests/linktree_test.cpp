/*
 * Checks how trees of links and joints become the low-level physics scene, and that the result
 * moves as mechanics predicts. Whole-tree tests build a small world, run it through compile_world
 * and read back the low-level scene beside the apparent model, whose joints and links hold the
 * indices that tie the two together. Worlds that must be rejected go through compile_failure,
 * which turns the outcome into a string to compare. Joint conversion is also tested directly on
 * single descriptors, and the physics tests step a compiled world and measure its motion. Low link
 * 0 is the world, so the first link compiled from a moving body has index 1 or higher.
 */
#include "test_support/world_scene.hpp"

#include <rararerud_hl/algorhtim.hpp>

#include <rararerud_hl/compile/linktree/low/link.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_hl/model/link.hpp>

#include <rararerud_core/model/link.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_core/model/scene.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace rararerud_hl::testing;
using rararerud_core::model::scene::LowPhyScene;
using rararerud_hl::model::apparent::ApparentModel;
using rararerud_hl::model::link::InitialLinkWorldPoses;
using rararerud_hl::model::link::LowLinkMap;
namespace low = rararerud_hl::compile::linktree::low::link;

// The returned reference points into the model, so callers keep the compiled model in a named
// local for as long as they read from it.
const LowPhyScene& scene_of(const rararerud_core::model::Model& model) { return model.components().get<LowPhyScene>(); }
const ApparentModel& apparent_of(const rararerud_core::model::Model& model) {
    return model.components().get<ApparentModel>();
}

// Reduces a compilation to one string, so accepted and rejected worlds can share a table of
// expectations. Only CompileError is caught; any other exception escapes and fails the calling
// test.
std::string compile_failure(tsd::World world) {
    try {
        compile_world(std::move(world));
    } catch (const rararerud_hl::error::CompileError& failure) {
        return failure.what();
    }
    return "compiled";
}

// Joints are appended in the order of types, unnamed and all about X. The shared axis is enough
// here because the callers check counts and kinds, not motion.
tsd::multibody::Link with_joints(tsd::multibody::Link out, std::vector<JointType> types) {
    for (const JointType type : types) out = with_joint(std::move(out), std::nullopt, type, Eigen::Vector3f::UnitX());
    return out;
}

// The free base is split into two low joints, kind 3 with three translations and kind 2, a ball. A
// ball stores a quaternion but moves with three angular velocities, so positions are 3 + 4 + 1 + 4
// = 12 and velocities 3 + 3 + 1 + 3 = 10.
TEST(LowKinematicTree, AFloatingBaseWithARevoluteAndABallHasTwelvePositionsAndTenVelocities) {
    const auto model = compile_world(world_of({free_body(
        with_sphere(link("torso", {with_sphere(with_joint(link("upper", {with_sphere(with_joint(link("lower"), "wrist",
                                                                                                  JointType::Ball),
                                                                                       "c")}),
                                                          "elbow"),
                                               "b")}),
                    "a"),
        "root")}));
    const LowPhyScene& scene = scene_of(model);
    EXPECT_EQ(scene.num_dof_pos, 12u);
    EXPECT_EQ(scene.num_dof_vel, 10u);
    std::vector<int> kinds;
    for (const auto& j : scene.joints.joints) kinds.push_back(j.kind);
    EXPECT_EQ(kinds, (std::vector<int>{3, 2, 0, 2}));
    const ApparentModel& apparent = apparent_of(model);
    // The base takes low joints 0 and 1 and records the first of them, so the elbow lands on 2 and
    // the wrist on 3. Apparent joint indices leave the base out and start at the elbow.
    EXPECT_EQ(apparent.floating_bases[0].low_joint, 0u);
    EXPECT_EQ(apparent.joints[0].low_joint, 2u);
    EXPECT_EQ(apparent.joints[1].low_joint, 3u);
}

TEST(LowKinematicTree, RotationalDofsAndMocapChildrenAreCheckedAsCompileErrors) {
    struct Case {
        std::vector<JointType> joints;
        std::string expected;
    };
    // Slides do not count towards the angular limit: three revolutes and a slide pass, while a
    // fourth revolute fails. A ball already uses all three angular degrees of freedom, so it
    // accepts slides but not even one revolute.
    const std::vector<Case> cases{
        {{JointType::Revolute, JointType::Revolute, JointType::Revolute, JointType::Slide}, "compiled"},
        {{JointType::Ball, JointType::Slide, JointType::Slide}, "compiled"},
        {{JointType::Revolute, JointType::Revolute, JointType::Revolute, JointType::Revolute},
         "The number of angular dof is greater than 3"},
        {{JointType::Ball, JointType::Revolute}, "Spherical joint can not be combined with other rotational joints"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compile_failure(world_of({body(with_sphere(with_joints(link("arm"), c.joints), "s"))})), c.expected);
    }
    EXPECT_EQ(compile_failure(world_of({body(with_sphere(link("target", {with_sphere(link("child"), "x")}), "m"), true)})),
              "Mocap link should not have children links");
}

// Each low link carries one joint, so three joints on one link need three low links. The first two
// are virtual and the last stands for the arm itself; with the world at index 0 that makes four.
TEST(LowKinematicTree, ALinkWithThreeJointsBecomesAChainCarryingItsInertiaOnTheLast) {
    const auto model = compile_world(world_of({body(with_sphere(
        with_joints(link("arm"), {JointType::Revolute, JointType::Revolute, JointType::Slide}), "s"))}));
    const LowPhyScene& scene = scene_of(model);
    ASSERT_EQ(scene.links.size(), 4u);
    EXPECT_TRUE(scene.links[1].is_virtual);
    EXPECT_TRUE(scene.links[2].is_virtual);
    EXPECT_FALSE(scene.links[3].is_virtual);
    const auto& joints = apparent_of(model).joints;
    EXPECT_EQ((std::vector<std::uint64_t>{joints[0].low_joint, joints[1].low_joint, joints[2].low_joint}),
              (std::vector<std::uint64_t>{0, 1, 2}));
    // The map covers the whole chain, low links 1 to 3, not just the link that holds the mass.
    const auto& map = std::get<LowLinkMap::Link>(apparent_of(model).link_low_maps[0].target);
    EXPECT_EQ(map.first, 1u);
    EXPECT_EQ(map.count, 3u);
}

TEST(LowKinematicTree, AMovingLinkWithoutMassIsRefusedByName) {
    EXPECT_EQ(compile_failure(world_of({body(with_joint(link("arm"), "hinge"))})),
              "Dynamic link \"arm\" must have positive mass, got 0");
    EXPECT_EQ(compile_failure(world_of({free_body(link(std::nullopt))})),
              "Dynamic link \"<unnamed>\" must have positive mass, got 0");
    // The same lack of mass is accepted when nothing can move: post and cap have no joints and
    // belong to a fixed body.
    EXPECT_EQ(compile_failure(world_of({body(link("post", {link("cap")}))})), "compiled");
}

TEST(CompileToLowJoint, LimitsSpringsAndAxesFollowTheDescriptorJoint) {
    rararerud_hl::model::joint::ApparentJoint hinge;
    static_cast<tsd::multibody::Joint&>(hinge) = joint("h", JointType::Revolute, Eigen::Vector3f(0, 0, 2));
    // The margin narrows the range from both ends: -1.0 + 0.1 gives -0.9 and 1.0 - 0.1 gives 0.9.
    hinge.pos_limit = {-1.0f, 1.0f};
    hinge.margin = 0.1f;
    hinge.ref_ = 0.25f;
    hinge.spring_damper = tsd::force::SpringDamper{{tsd::force::SpringDampCoeff::FrequencyDampingRatio{{10.0f, 0.5f}}}, 0.3f};
    const auto desc = low::compile_to_low_joint(hinge);
    EXPECT_EQ(desc.kind, 0);
    // The axis was given with length 2 and comes out normalised.
    EXPECT_EQ(desc.axis, Eigen::Vector3f::UnitZ());
    EXPECT_FLOAT_EQ(desc.limit_range.lower, -0.9f);
    EXPECT_FLOAT_EQ(desc.limit_range.upper, 0.9f);
    EXPECT_FLOAT_EQ(desc.ref_, 0.25f);
    ASSERT_TRUE(desc.spring);
    // Frequency 10 and damping ratio 0.5 become stiffness 10 * 10 = 100 and damping 2 * 0.5 * 10 =
    // 10. Mode 1 marks this form, while a spring given directly as stiffness and damping gets mode
    // 0 and keeps its numbers.
    EXPECT_FLOAT_EQ(desc.spring->stiffness, 100.0f);
    EXPECT_FLOAT_EQ(desc.spring->damping, 10.0f);
    EXPECT_EQ(desc.spring->mode, 1);
    EXPECT_FLOAT_EQ(desc.spring->target_pos, 0.3f);

    auto ball = hinge;
    ball.type_ = JointType::Ball;
    ball.spring_damper = tsd::force::SpringDamper{{tsd::force::SpringDampCoeff::StiffnessDamping{{7.0f, 3.0f}}}, 0.0f};
    const auto ball_desc = low::compile_to_low_joint(ball);
    EXPECT_EQ(ball_desc.kind, 2);
    // A ball's limit bounds an angle of rotation, which has no sign, so the lower end is 0 and
    // only the upper end, less the margin, survives. The reference of 0.25 copied from the hinge
    // is dropped as well.
    EXPECT_FLOAT_EQ(ball_desc.limit_range.lower, 0.0f);
    EXPECT_FLOAT_EQ(ball_desc.limit_range.upper, 0.9f);
    EXPECT_FLOAT_EQ(ball_desc.ref_, 0.0f);
    EXPECT_EQ(ball_desc.spring->mode, 0);
    EXPECT_FLOAT_EQ(ball_desc.spring->stiffness, 7.0f);
}

TEST(CompileToLowJoint, ABallJointWarnsOnceByNameThatItsStiffnessIsNotApplied) {
    vorrik_log::testing::LogCapture capture(low::kLogTarget);
    // The capture may fail to install when the process already has a logger; the test then skips,
    // since it could not see the messages it checks.
    if (!capture.installed()) GTEST_SKIP() << "process logging is owned elsewhere";
    rararerud_hl::model::joint::ApparentJoint ball;
    static_cast<tsd::multibody::Joint&>(ball) = joint("b", JointType::Ball, Eigen::Vector3f::UnitZ());
    // Zero stiffness loses nothing when ignored, so damping alone must not warn. This is checked
    // before the second conversion, because the captured messages accumulate.
    ball.spring_damper = tsd::force::SpringDamper{{tsd::force::SpringDampCoeff::StiffnessDamping{{0.0f, 3.0f}}}, 0.0f};
    low::compile_to_low_joint(ball);
    EXPECT_TRUE(capture.messages().empty());
    ball.spring_damper = tsd::force::SpringDamper{{tsd::force::SpringDampCoeff::StiffnessDamping{{7.0f, 3.0f}}}, 0.0f};
    low::compile_to_low_joint(ball);
    // The hinge keeps the name and the stiffness of 7, so the single expected message shows that
    // the joint type decides the warning.
    auto hinge = ball;
    hinge.type_ = JointType::Revolute;
    low::compile_to_low_joint(hinge);
    EXPECT_EQ(capture.messages(), std::vector<std::string>{"the stiffness of ball joint \"b\" is not applied"});
}

TEST(CompileToLowJoint, AZeroAxisIsRefusedNamingTheJoint) {
    EXPECT_EQ(compile_failure(world_of({body(with_sphere(with_joint(link("arm"), "hinge", JointType::Revolute,
                                                                    Eigen::Vector3f::Zero()),
                                                         "s"))})),
              "The axis of joint \"hinge\" must have a finite, non-zero length");
}

TEST(KinematicTreeMerging, AJointlessChainJoinsItsFloatingBase) {
    const auto model = compile_world(world_of({free_body(with_sphere(
        link("base", {with_sphere(at(link("A", {with_sphere(at(link("B"), Eigen::Vector3f(0, 0, 1)), "b")}),
                                     Eigen::Vector3f(0, 0, 1)),
                                  "a")}),
        "base_geom"))}));
    const LowPhyScene& scene = scene_of(model);
    // World, the virtual link of the base's translation, and the base itself: A and B add no links
    // of their own.
    ASSERT_EQ(scene.links.size(), 3u);
    std::vector<float> heights;
    for (const auto& c : scene.colliders) {
        // Colliders of merged links hang on the base's real link, with their offsets summed down
        // the chain: B sits at 1 + 1 = 2 in the base's frame.
        EXPECT_EQ(c.parent.index, 2u);
        heights.push_back(c.translation.z());
    }
    // The base's own, then the deeper link's, then its parent's.
    EXPECT_EQ(heights, (std::vector<float>{0.0f, 2.0f, 1.0f}));
    // This is the sphere volume for a cubed radius of 0.001, times 1000, or about 4.19 for each
    // sphere. Three equal spheres at heights 0, 1 and 2 give the centre of mass at 1.
    const float sphere = 1000.0f * 4.0f / 3.0f * std::numbers::pi_v<float> * 0.001f;
    const auto& inertia = model.components().get<rararerud_core::model::link::LinkInertias>().inertias[2];
    EXPECT_NEAR(inertia.mass, 3.0f * sphere, 1e-4f);
    EXPECT_NEAR(inertia.center_of_mass().z(), 1.0f, 1e-5f);
    // Link A no longer exists in the low scene, but its map still takes its own origin to height 1
    // in the base.
    EXPECT_NEAR(apparent_of(model).link_low_maps[1].transform_point_to_low(Eigen::Vector3f::Zero()).z(), 1.0f, 1e-6f);
}

TEST(KinematicTreeMerging, AFixedBodyJoinsTheWorldWithItsGeometriesInPlace) {
    const auto model = compile_world(world_of({body(with_sphere(
        at(link("post", {with_sphere(at(link("cap"), Eigen::Vector3f(0, 0, 1)), "c")}), Eigen::Vector3f(1, 0, 0)),
        "p"))}));
    const LowPhyScene& scene = scene_of(model);
    ASSERT_EQ(scene.links.size(), 1u);
    ASSERT_EQ(scene.colliders.size(), 2u);
    // The cap comes before the post, as a merged child precedes its parent, and its offset is
    // added to the post's to give (1, 0, 1).
    EXPECT_TRUE(scene.colliders[0].translation.isApprox(Eigen::Vector3f(1, 0, 1)));
    EXPECT_TRUE(scene.colliders[1].translation.isApprox(Eigen::Vector3f(1, 0, 0)));
    for (const auto& c : scene.colliders) EXPECT_EQ(c.parent.index, 0u);
}

// Every apparent link's frame, read through the low-level tree at the
// initial DOF positions, is where the scene puts it.
TEST(LowKinematicTree, InitialPositionsPutEveryLinkWhereTheSceneDeclaresIt) {
    // The elbow has a non-unit axis, a non-zero reference and a pivot away from the link origin.
    // An error in any of these would displace the forearm or the links below it.
    auto elbow = joint("elbow", JointType::Revolute, Eigen::Vector3f(0, 1, 1));
    elbow.ref_ = 0.5f;
    elbow.pos = Eigen::Vector3f(0.1f, 0.0f, -0.2f);
    auto slide = joint("slide", JointType::Slide, Eigen::Vector3f(1, 0, 0));
    slide.ref_ = 0.3f;
    slide.pos = Eigen::Vector3f(0.0f, 0.05f, 0.0f);
    auto forearm = with_sphere(at(link("forearm"), Eigen::Vector3f(0.3f, 0.1f, 0.0f),
                                  Eigen::Quaternionf(Eigen::AngleAxisf(0.4f, Eigen::Vector3f::UnitX()))),
                               "f");
    // Links are copied into their parents by value, so joints and children must be set before a
    // link is placed in its parent.
    forearm.joints = {elbow};
    auto hand = with_sphere(at(link("hand"), Eigen::Vector3f(0.2f, 0, 0)), "h");
    hand.joints = {slide};
    auto plate = with_sphere(at(link("plate"), Eigen::Vector3f(0, 0, 0.1f)), "p");
    // The wrist cover has no joint but carries the jointed hand, so its offset has to be passed on
    // to the hand when it is merged away. The plate covers a jointless leaf.
    forearm.children = {with_sphere(at(link("wrist_cover", {hand}), Eigen::Vector3f(0, 0.2f, 0)), "w"), plate};
    const auto model = compile_world(world_of({free_body(
        with_sphere(at(link("torso", {forearm}), Eigen::Vector3f(1, 2, 3),
                       Eigen::Quaternionf(Eigen::AngleAxisf(0.7f, Eigen::Vector3f(1, 1, 0).normalized()))),
                    "t"))}));
    const std::vector<float> pos = rararerud_hl::data::compute_init_dof_pos(model);
    const auto& apparent = apparent_of(model);
    const auto& poses = model.components().get<InitialLinkWorldPoses>().poses;
    // The initial position of a joint is its reference, not zero; at that value the link sits
    // exactly where the scene declares it.
    EXPECT_FLOAT_EQ(pos.at(scene_of(model).joint_at(apparent.joints[0].low_joint).dof_pos_index), 0.5f);
    const auto transforms = rararerud_hl::algorhtim::compute_link_transforms(model, pos, vorrik_utils::mem::mem_pool());
    ASSERT_EQ(transforms->size(), apparent.links.size());
    for (std::size_t i = 0; i < apparent.links.size(); ++i) {
        const auto& transform = (*transforms)[i];
        EXPECT_TRUE(transform.translation.isApprox(poses[i].translation, 1e-5f)) << i;
        // The computed rotation is stored as the transpose of the declared one, hence the
        // transpose before comparing.
        EXPECT_TRUE(transform.rotation.transpose().isApprox(poses[i].rotation.toRotationMatrix(), 1e-5f)) << i;
    }
}

tsd::World pendulum(float length, float radius) {
    return world_of({body(with_geom(with_joint(link("arm"), "hinge", JointType::Revolute, Eigen::Vector3f::UnitY()),
                                    geom(ShapeType::Sphere, {radius, 0, 0}, Eigen::Vector3f(0, 0, -length))))});
}

TEST(CompiledPhysics, APendulumSwingsWithItsSmallAnglePeriod) {
    const float length = 1.0f;
    const float radius = 0.05f;
    CompiledWorld pendulum_world(compile_world(pendulum(length, radius)));
    const float g = -pendulum_world.model.components().get<rararerud_core::model::options::Options>().gravity.z();
    // Moment of inertia about the hinge per unit of mass: a solid sphere's 0.4 r^2 plus the
    // parallel-axis term, 0.001 + 1 = 1.001. The mass cancels out of the period.
    const double inertia = 0.4 * radius * radius + length * length;
    const double expected = 2.0 * std::numbers::pi * std::sqrt(inertia / (g * length));
    const double dt = 0.002;
    // The swing must stay small for the formula to hold: at 0.05 rad the period grows by about
    // 0.05^2 / 16, or 0.00016 of itself, well inside the 0.005 tolerance.
    pendulum_world.dofs().pos[0] = 0.05f;
    std::vector<double> crossings;
    float previous = pendulum_world.dofs().pos[0];
    // The step cap bounds the run at 8 simulated seconds, so a pendulum that does not swing fails
    // the count below instead of looping forever.
    for (int i = 1; i <= 4000 && crossings.size() < 4; ++i) {
        pendulum_world.step();
        const float now = pendulum_world.dofs().pos[0];
        // Only downward crossings count, one per period. The time is interpolated inside the step:
        // falling from 0.003 to -0.001 places the crossing 0.75 of a step after the previous
        // sample.
        if (previous > 0.0f && now <= 0.0f) crossings.push_back(dt * (i - 1 + previous / (previous - now)));
        previous = now;
    }
    ASSERT_EQ(crossings.size(), 4u);
    // Four crossings span three periods, and the difference cancels the first quarter swing.
    const double period = (crossings[3] - crossings[0]) / 3.0;
    EXPECT_NEAR(period / expected, 1.0, 0.005);
}

// A joint-less child merged into its parent moves exactly as the same mass
// written onto the parent.
TEST(CompiledPhysics, AMergedTreeAcceleratesLikeTheSameMassOnOneLink) {
    const Eigen::Quaternionf turn(Eigen::AngleAxisf(0.5f, Eigen::Vector3f::UnitY()));
    const Eigen::Vector3f child_at(0.3f, 0.0f, -0.8f);
    auto box = geom(ShapeType::Box, {0.1f, 0.05f, 0.2f}, Eigen::Vector3f(0.1f, 0.0f, 0.0f));
    auto arm = with_geom(with_joint(link("arm"), "hinge", JointType::Revolute, Eigen::Vector3f::UnitY()),
                         geom(ShapeType::Sphere, {0.05f, 0, 0}, Eigen::Vector3f(0, 0, -1)));
    auto merged_arm = arm;
    merged_arm.children = {with_geom(at(link("weight"), child_at, turn), box)};
    auto explicit_box = box;
    // The box's place in the child frame is carried into the arm's frame by the child's pose,
    // giving about (0.388, 0, -0.848). The box has no rotation of its own, so the child's turn is
    // its full orientation.
    explicit_box.position = child_at + turn * box.position;
    explicit_box.orientation = turn;
    auto explicit_arm = with_geom(arm, explicit_box);

    std::vector<float> accelerations;
    for (auto& tree : {merged_arm, explicit_arm}) {
        CompiledWorld w(compile_world(world_of({body(tree)})));
        w.dofs().pos[0] = 0.3f;
        w.step();
        accelerations.push_back(w.dofs().acc[0]);
    }
    // Two zero accelerations would pass the relative comparison below, so the motion must first be
    // shown to be real.
    EXPECT_NE(accelerations[0], 0.0f);
    EXPECT_NEAR(accelerations[0], accelerations[1], 1e-5f * std::abs(accelerations[1]));
}

TEST(MergedInertia, APointMassOrARodFixedToALinkOnlyAddsItsMassAndParallelAxisInertia) {
    // A foot frame of 0.1 kg and no inertia, and a rod, each fixed 0.2 m below
    // a hinged 1 kg sphere: only the merged link's inertia must be valid.
    const auto sphere = [](const std::string& name) {
        return massive(with_joint(link(name), name + "_hinge", JointType::Revolute, Eigen::Vector3f::UnitY()), 1.0f,
                       Eigen::Vector3f::Constant(0.004f));
    };
    for (const Eigen::Vector3f& moments : {Eigen::Vector3f(0.0f, 0.0f, 0.0f), Eigen::Vector3f(1e-3f, 1e-3f, 0.0f)}) {
        auto leg = sphere("leg");
        leg.children.push_back(massive(at(link("foot"), Eigen::Vector3f(0, 0, -0.2f)), 0.1f, moments));
        const auto model = compile_world(world_of({body(leg)}));
        const auto& inertias = model.components().get<rararerud_core::model::link::LinkInertias>().inertias;
        const auto& merged = inertias.at(1);
        EXPECT_FLOAT_EQ(merged.mass, 1.1f);
        // The inertia is taken about the link's origin, not the merged centre of mass, so the
        // child adds its own moment plus 0.1 * 0.2^2 = 0.004. The total is 0.008 for the foot and
        // 0.009 for the rod.
        EXPECT_NEAR(merged.rotational.yy(), 0.004f + moments.y() + 0.1f * 0.04f, 1e-7f);
        EXPECT_NEAR(merged.first_moment.z(), -0.02f, 1e-7f);
    }
}

TEST(JointSpaceInertia, ASingularInertiaIsRefusedOnlyAboutAnAxisItsJointTurns) {
    // A thin rod along z, 2 cm below its hinge: turned about x or y it swings
    // its mass; turned about its own axis it has none, unless what it carries
    // or an armature gives it some.
    const auto rod = [](const Eigen::Vector3f& axis, float armature = 0.0f) {
        auto out = massive(with_joint(link("rod"), "spin", JointType::Revolute, axis), 0.03f,
                           Eigen::Vector3f(1.2e-4f, 1.2e-4f, 0.0f), Eigen::Vector3f(0, 0, -0.02f));
        // The armature adds inertia directly on the joint's axis, which is why 1e-3 is enough to
        // make the spin about z valid.
        out.joints[0].armature = armature;
        return out;
    };
    EXPECT_EQ(compile_failure(world_of({body(rod(Eigen::Vector3f::UnitX()))})), "compiled");
    EXPECT_EQ(compile_failure(world_of({body(rod(Eigen::Vector3f(0, 2, 0)))})), "compiled");
    // The message shows the normalised axis and the apparent link index, which does not count the
    // world.
    EXPECT_EQ(compile_failure(world_of({body(rod(Eigen::Vector3f(0, 0, 3)))})),
              "Invalid inertia for Link at link index 0 (\"rod\"): joint-space inertia is singular about the axis "
              "[0.0, 0.0, 1.0] of joint `spin`");
    EXPECT_EQ(compile_failure(world_of({body(rod(Eigen::Vector3f::UnitZ(), 1e-3f))})), "compiled");
    auto carrying = rod(Eigen::Vector3f::UnitZ());
    // The tip is a point mass 0.05 off the axis and adds 0.01 * 0.05^2 = 2.5e-5 about z, so the
    // rod's zero moment no longer matters.
    carrying.children.push_back(massive(at(link("tip"), Eigen::Vector3f(0.05f, 0, 0)), 0.01f, Eigen::Vector3f::Zero()));
    EXPECT_EQ(compile_failure(world_of({body(carrying)})), "compiled");
    // A free body is turned about every axis.
    EXPECT_EQ(compile_failure(world_of({free_body(massive(link("stick"), 0.5f, Eigen::Vector3f(0.01f, 0.0f, 0.01f)))})),
              "Invalid inertia for Link at link index 0 (\"stick\"): joint-space inertia is singular about the axis "
              "[0.0, 1.0, 0.0] of the free joint");
}

}  // namespace
