/*
 * Checks the building blocks shared by the solvers: chain kinematics, the end-link Jacobian, pose
 * errors, joint limits and target validation. Closed forms and worked numbers pin the conventions,
 * with rotation rows before position rows and errors taken as first pose minus second. Random
 * chains then test the kinematics against the world's own transforms and the Jacobian against
 * finite differences of those kinematics, so a change of row order or sign in one function shows
 * up against the others.
 */
#include "test_support/ik_arm.hpp"

#include <rararerud_core/model/scene.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <rararerud_ik/utils.hpp>
#include <vorrik_utils/error.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using namespace rararerud_ik::testing;
using namespace rararerud_ik::utils;
using rararerud_core::data::kinematics::GlobalTransforms;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

Pose pose(const Eigen::Quaternionf& q, const Eigen::Vector3f& p) { return {q, p}; }

// Seven links, each on a hinge or slide about a random axis at a random
// offset and angle from its parent.
tsd::World random_chain(std::mt19937& rng) {
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const auto vec = [&] { return Eigen::Vector3f(u(rng), u(rng), u(rng)); };
    tsd::multibody::Link tip = link("tip");
    // The chain is built from the tip up, because each link is copied into its parent's children
    // and must be complete by then. Counting down makes c0 the root and c6 the parent of the tip.
    for (int k = 6; k >= 0; --k) {
        auto l = massive(at(link(fmt::format("c{}", k)), 0.4f * vec(),
                            Eigen::Quaternionf(Eigen::AngleAxisf(3.0f * u(rng), vec().normalized()))),
                         1.0f, Eigen::Vector3f::Constant(0.01f));
        // The draw is uniform over -1 to 1, so about three quarters of the joints are hinges and
        // the rest slides.
        l.joints = {joint(fmt::format("k{}", k), u(rng) > -0.5f ? JointType::Revolute : JointType::Slide,
                          vec().normalized())};
        l.children = {tip};
        tip = l;
    }
    return world_of({body(tip)});
}

TEST(IkUtils, HingeAboutZAtTheOriginHasTheClosedFormColumn) {
    Arm arm(world_of({body(weighted(with_joint(link("a"), "ja")))}), "a");
    const std::vector<float> q{0.7f};
    const auto fk = ik_forward_kinematics(arm.viewer.scene(), arm.chain, q, PluckerTransform::identity(),
                                          vorrik_utils::mem::mem_pool());
    Eigen::MatrixXf jac;
    // The point is given directly as (1, 0, 0), not taken from the link. The column is the axis
    // (0, 0, 1) followed by axis × point = (0, 1, 0). The angle 0.7 does not matter, since turning
    // about z leaves the z axis in place.
    compute_endlink_jacobian(*fk.axes, 1, Eigen::Vector3f(1.0f, 0.0f, 0.0f), jac);
    Vector6f expected;
    expected << 0, 0, 1, 0, 1, 0;
    EXPECT_EQ(Vector6f(jac.col(0)), expected);
}

TEST(IkUtils, ChainKinematicsMatchTheWorldAndJacobiansMatchDifferences) {
    int failures = 0;
    auto& pools = vorrik_utils::mem::mem_pool();
    for (unsigned seed = 0; seed < 20; ++seed) {
        std::mt19937 rng(seed);
        Arm arm(random_chain(rng), "tip");
        // The tip has no joint, so it adds a link to the chain but no coordinate. The loops below
        // index q and the Jacobian columns up to 7 and depend on this count.
        ASSERT_EQ(arm.chain.dof_vel_indices.size(), 7u);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        std::vector<float> q(7);
        for (float& v : q) v = u(rng);
        // The world must be put at q before its global transforms are read below, or they would
        // describe another configuration than the chain kinematics.
        arm.set(q);
        const ChainFrame frame = arm.frame();
        const auto fk = ik_forward_kinematics(arm.viewer.scene(), arm.chain, q, frame.base, pools);
        const auto& globals = arm.world.world.state.components.get<GlobalTransforms>().transforms;
        for (std::size_t i = 0; i < arm.chain.low_links.size(); ++i) {
            const auto& world = globals.at(arm.chain.low_links[i]);
            // Entry i of the chain transforms belongs to low_links[i], so the comparison covers
            // every link on the way and not just the last one.
            if (!(*fk.transforms)[i].rotation.isApprox(world.rotation, 1e-5f) ||
                !((*fk.transforms)[i].translation - world.translation).isZero(1e-5f)) {
                ++failures;
            }
        }
        const auto point_at = [&](std::span<const float> at) {
            const auto moved = ik_forward_kinematics(arm.viewer.scene(), arm.chain, at, frame.base, pools);
            // The last transform is the end link's; composing it with the frame offset gives the
            // effector, the same point the Jacobian is taken at.
            return rararerud_hl::model::viewer::pose_of(moved.transforms->back()).compose(frame.offset);
        };
        const Pose effector = point_at(q);
        Eigen::MatrixXf jac;
        compute_endlink_jacobian(*fk.axes, 7, effector.translation, jac);
        // Dividing by 2·eps = 0.004 magnifies the rounding of the float poses 250 times, so a much
        // smaller step would drown the derivative in noise. A much larger one would add curvature
        // error.
        const float eps = 2e-3f;
        for (std::size_t j = 0; j < 7; ++j) {
            auto plus = q;
            auto minus = q;
            plus[j] += eps;
            minus[j] -= eps;
            // With plus as the first pose the error is the motion for a growing coordinate, which
            // has the sign of the Jacobian column. Swapping the two would negate every row.
            const Vector6f diff = compute_error(point_at(plus), point_at(minus)) / (2 * eps);
            if (!(Vector6f(jac.col(static_cast<Eigen::Index>(j))) - diff).isZero(2e-3f)) ++failures;
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(IkUtils, PoseErrorsOfTheWorkedExamples) {
    // The axis (1, 2, 2) has length 3, so the rotation vector is 0.4/3, 0.8/3, 0.8/3, as expected
    // below.
    const Eigen::Quaternionf turn(Eigen::AngleAxisf(0.4f, Eigen::Vector3f(1, 2, 2).normalized()));
    // A turn of π + 0.1 about z is the same as one of π - 0.1 the other way, so the expected error
    // is the shorter, negative one.
    const Eigen::Quaternionf beyond_half(Eigen::AngleAxisf(std::numbers::pi_v<float> + 0.1f, Eigen::Vector3f::UnitZ()));
    const Eigen::Vector3f p(0.1f, -0.2f, 0.3f);
    struct Case {
        Pose a, b;
        Vector6f expected;
    };
    const auto vec6 = [](float a, float b, float c, float d, float e, float f) {
        Vector6f out;
        out << a, b, c, d, e, f;
        return out;
    };
    const std::vector<Case> cases{
        {pose(turn, p), pose(turn, p), Vector6f::Zero()},
        {pose(Eigen::Quaternionf(-turn.coeffs()), p), pose(turn, p), Vector6f::Zero()},
        {pose(beyond_half, Eigen::Vector3f::Zero()), pose(Eigen::Quaternionf::Identity(), Eigen::Vector3f::Zero()),
         vec6(0, 0, -(std::numbers::pi_v<float> - 0.1f), 0, 0, 0)},
        // Unequal inputs: a's position minus b's, a's rotation relative to b's.
        {pose(turn, p), pose(Eigen::Quaternionf::Identity(), Eigen::Vector3f(1, 1, 1)),
         vec6(0.4f / 3, 0.8f / 3, 0.8f / 3, -0.9f, -1.2f, -0.7f)},
        {pose(Eigen::Quaternionf::Identity(), Eigen::Vector3f(1, 1, 1)), pose(turn, p),
         vec6(-0.4f / 3, -0.8f / 3, -0.8f / 3, 0.9f, 1.2f, 0.7f)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE((compute_error(c.a, c.b) - c.expected).isZero(1e-5f)) << compute_error(c.a, c.b).transpose();
    }
    // A target without orientation leaves the rotation rows at zero whatever the effector's.
    const Vector6f position_only = compute_target_error(SolverTarget{std::nullopt, p}, pose(turn, Eigen::Vector3f::Zero()),
                                                        pose(turn, Eigen::Vector3f(0, 0, 1)));
    EXPECT_EQ(position_only.head<3>(), Eigen::Vector3f::Zero());
    // The offset is turned by the effector's rotation before it is added, so the effector point is
    // turn · (0, 0, 1) and not (0, 0, 1).
    EXPECT_TRUE((position_only.tail<3>() - (p - turn * Eigen::Vector3f(0, 0, 1))).isZero(1e-6f));
}

TEST(IkUtils, ClampKeepsCoordinatesInsideTheirLimitsAndRefusesAnInvertedOne) {
    auto limited = joint("ja");
    limited.pos_limit = {-1.0f, 1.0f};
    auto a = weighted(link("a"));
    a.joints = {limited};
    Arm arm(world_of({body(a)}), "a");
    const struct {
        float in, out;
    } cases[] = {{3.0f, 1.0f}, {-3.0f, -1.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}};
    for (const auto& c : cases) {
        std::vector<float> q{c.in};
        ik_limit_dof_pos(arm.viewer.scene(), arm.chain, q);
        EXPECT_EQ(q[0], c.out) << c.in;
    }
    std::vector<float> nan{kNaN};
    ik_limit_dof_pos(arm.viewer.scene(), arm.chain, nan);
    // NaN stays NaN, so clamping does not disguise a failed value as a valid bound.
    EXPECT_TRUE(std::isnan(nan[0]));

    // This is a copy of the scene, so inverting its limits leaves the arm's own scene as it was.
    auto inverted = arm.viewer.scene();
    inverted.dof_constraints.dof_limits.at(0).lower = 1.0f;
    inverted.dof_constraints.dof_limits.at(0).upper = -1.0f;
    // Zero lies between the swapped bounds, so the refusal must come from their order and not from
    // the value.
    std::vector<float> q{0.0f};
    try {
        ik_limit_dof_pos(inverted, arm.chain, q);
        ADD_FAILURE() << "an inverted limit was accepted";
    } catch (const vorrik_utils::Error& e) {
        EXPECT_STREQ(e.what(), "assertion failed: min <= max");
    }
}

TEST(IkUtils, BoundsOfEveryCoordinateAreItsJointLimitsOrUnbounded) {
    for (const bool limited : {true, false}) {
        Arm arm(arm_world(limited));
        std::vector<float> lower(kArmJoints.size());
        std::vector<float> upper(kArmJoints.size());
        ik_dof_bounds(arm.viewer.scene(), arm.chain, lower, upper);
        for (std::size_t i = 0; i < kArmJoints.size(); ++i) {
            // A joint without limits reports infinities, so no finite coordinate ever counts as
            // being on its bound.
            EXPECT_EQ(lower[i], limited ? kArmJoints[i].lower : -std::numeric_limits<float>::infinity()) << i;
            EXPECT_EQ(upper[i], limited ? kArmJoints[i].upper : std::numeric_limits<float>::infinity()) << i;
        }
    }
}

TEST(IkUtils, TargetsWithoutAUsableQuaternionOrPositionAreRefused) {
    const Eigen::Vector3f p(0.1f, 0.2f, 0.3f);
    const std::optional<Eigen::Quaternionf> refused[] = {Eigen::Quaternionf(0, 0, 0, 0), Eigen::Quaternionf(kNaN, 0, 0, 1),
                                                         Eigen::Quaternionf(1, std::numeric_limits<float>::infinity(), 0, 0)};
    // None of these has a finite, nonzero length to normalise by. Note that make takes the
    // position first, while the braced form of SolverTarget starts with the orientation.
    for (const auto& q : refused) EXPECT_THROW(SolverTarget::make(p, q), TargetError);
    EXPECT_THROW(SolverTarget::make(Eigen::Vector3f(kNaN, 0, 0), std::nullopt), TargetError);
    // Eigen's constructor takes w first, so this is the identity scaled by two, and make must
    // bring it back to unit length.
    const SolverTarget scaled = SolverTarget::make(p, Eigen::Quaternionf(2, 0, 0, 0));
    EXPECT_EQ(scaled.orientation->coeffs(), Eigen::Quaternionf::Identity().coeffs());
    EXPECT_FALSE(SolverTarget::make(p, std::nullopt).orientation.has_value());
}

}  // namespace
