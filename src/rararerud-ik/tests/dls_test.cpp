#include "test_support/ik_arm.hpp"

#include <rararerud_ik/damped_least_squares.hpp>

#include <gtest/gtest.h>


namespace {

using namespace rararerud_ik::testing;
using namespace rararerud_ik::damped_least_squares;
using rararerud_ik::utils::compute_error;

auto& pools() { return vorrik_utils::mem::mem_pool(); }

IkResult solve(Arm& arm, std::span<const float> start, const SolverTarget& target, const DlsIkSolver& settings) {
    return damped_least_squares_ik(arm.viewer, arm.chain, start, arm.frame(), target, settings, pools());
}

// Every residual must be the error its positions give when the world itself is put there.
float recomputed_error(Arm& arm, std::span<const float> q, const SolverTarget& target) {
    const Pose effector = arm.effector_at(q);
    const Pose wanted{target.orientation.value_or(effector.rotation), target.position};
    return compute_error(wanted, effector).norm();
}

// How far `q` is from a stationary point of the pose error over the box of
// joint limits: |Jᵀe| without the coordinates that sit on a bound with Jᵀe
// pushing them out, relative to the whole |Jᵀe|. Near zero at a local
// minimum that no step inside the limits can leave.
float projected_gradient_ratio(Arm& arm, const ArmJoints& joints, std::span<const float> q, const SolverTarget& target) {
    const auto frame = arm.frame();
    const auto fk = rararerud_ik::utils::ik_forward_kinematics(arm.viewer.scene(), arm.chain, q, frame.base, pools());
    const Pose effector = rararerud_hl::model::viewer::pose_of(fk.transforms->back()).compose(frame.offset);
    Eigen::MatrixXf jac;
    rararerud_ik::utils::compute_endlink_jacobian(*fk.axes, q.size(), effector.translation, jac);
    const Eigen::VectorXf push =
        jac.transpose() * rararerud_ik::utils::compute_target_error(target, effector, Pose{});
    Eigen::VectorXf free = push;
    for (std::size_t i = 0; i < q.size(); ++i) {
        const auto k = static_cast<Eigen::Index>(i);
        if ((q[i] <= joints[i].lower && push[k] < 0.0f) || (q[i] >= joints[i].upper && push[k] > 0.0f)) free[k] = 0.0f;
    }
    return free.norm() / push.norm();
}

// Targets from forward kinematics of random configurations inside the
// limits, 1,000 for each of five seeds, solved from one start. Without limits
// the solver reaches at least 99 % of them. With limits a solve may end short
// only against a bound, at a local minimum of the error inside the limits (a
// coordinate held on its bound must leave the step to the free ones): from
// one start a local solver cannot leave it, so the misses are bounded by
// their spread over 40 seeds instead.
TEST(DampedLeastSquares, ReachesFkTargetsOfRandomConfigurationsFromOneStart) {
    struct Case {
        const char* name;
        const ArmJoints& joints;
        bool limited;
        int max_unreached;
    };
    const Case cases[] = {
        // Measured no miss on any seed from 1 to 40.
        {"no limits", kArmJoints, false, 50},
        // Measured 403 to 457 of 5,000 over seeds 1 to 40 in fives.
        {"industrial limits", kIndustrialArmJoints, true, 500},
        // Measured 502 to 599 of 5,000 over seeds 1 to 40 in fives.
        {"one-way elbow", kArmJoints, true, 675},
    };
    const DlsIkSolver settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arm arm(arm_world(c.limited, c.joints));
        int unreached = 0;
        int unreached_off_bounds = 0;
        int unreached_off_minimum = 0;
        int outside_limits = 0;
        for (const unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
            std::mt19937 rng(seed);
            for (int t = 0; t < 1000; ++t) {
                const Pose pose = arm.effector_at(Arm::random_inside_limits(rng, c.joints));
                const SolverTarget target{pose.rotation, pose.translation};
                arm.set(kArmStart);
                const IkResult result = solve(arm, kArmStart, target, settings);
                const std::vector<float> q(result.positions->begin(), result.positions->end());
                bool at_bound = false;
                for (std::size_t i = 0; i < q.size(); ++i) {
                    if (q[i] < c.joints[i].lower || q[i] > c.joints[i].upper) ++outside_limits;
                    at_bound |= q[i] == c.joints[i].lower || q[i] == c.joints[i].upper;
                }
                if (!(result.residual <= settings.tolerance)) {
                    ++unreached;
                    if (!at_bound) ++unreached_off_bounds;
                    if (!(projected_gradient_ratio(arm, c.joints, q, target) < 0.01f)) ++unreached_off_minimum;
                }
                ASSERT_NEAR(result.residual, recomputed_error(arm, q, target), 2e-5f) << "seed " << seed << " target " << t;
            }
        }
        EXPECT_LE(unreached, c.max_unreached);
        if (c.limited) {
            EXPECT_EQ(outside_limits, 0);
            // Measured at most 1 per five seeds, each ending below three tolerances next to a singular pose.
            EXPECT_LE(unreached_off_bounds, 3);
            // Measured 3 to 12 per five seeds, most within 2 % of stationary; every miss
            // (200 to 290 per 1,000) is off a minimum when the held coordinate stays in the step.
            EXPECT_LE(unreached_off_minimum, 20);
        }
    }
}

TEST(DampedLeastSquares, UnreachableTargetsEndWithTheirDistanceAndWithinTheBudget) {
    Arm arm;
    const float reach = 0.3f + 0.2f + 0.2f + 0.2f + 0.2f + 0.1f;
    for (const bool adaptive : {true, false}) {
        for (const float distance : {1.5f, 3.0f}) {
            DlsIkSolver settings;
            settings.max_iter = 20;
            settings.adaptive_damping = adaptive;
            const Eigen::Vector3f goal = distance * Eigen::Vector3f(0.6f, 0.0f, 0.8f);
            const IkResult result = solve(arm, kArmStart, {std::nullopt, goal}, settings);
            EXPECT_GE(result.residual, distance - reach);
            EXPECT_GT(result.residual, settings.tolerance);
            EXPECT_LE(result.iterations, settings.max_iter);
            EXPECT_LE(result.evaluations, kEvaluationsPerIteration * settings.max_iter);
            if (!adaptive) {
                EXPECT_EQ(result.evaluations, result.iterations);
            }
        }
    }
}

TEST(DampedLeastSquares, TargetBeyondALimitLeavesTheCoordinateOnItsBound) {
    Arm arm(limited_hinge_world(), "tip");
    for (const float angle : {1.5f, -2.0f}) {
        for (const bool adaptive : {true, false}) {
            DlsIkSolver settings;
            settings.adaptive_damping = adaptive;
            const std::vector<float> start{0.0f};
            const IkResult result =
                solve(arm, start, {std::nullopt, Eigen::Vector3f(std::cos(angle), std::sin(angle), 0.0f)}, settings);
            EXPECT_EQ((*result.positions)[0], angle > 0 ? 1.0f : -1.0f);
        }
    }
}

TEST(DampedLeastSquares, NoStepsForZeroIterationsOrASolvedStart) {
    Arm arm;
    const Pose start_pose = arm.effector_at(kArmStart);
    const SolverTarget solved{start_pose.rotation, start_pose.translation};
    const SolverTarget away{start_pose.rotation, start_pose.translation + Eigen::Vector3f(0.1f, 0.0f, 0.0f)};
    struct Case {
        SolverTarget target;
        std::size_t max_iter;
    };
    for (const Case& c : {Case{away, 0}, Case{solved, 100}}) {
        DlsIkSolver settings;
        settings.max_iter = c.max_iter;
        const IkResult result = solve(arm, kArmStart, c.target, settings);
        EXPECT_EQ(result.iterations, 0u);
        EXPECT_EQ(*result.positions, kArmStart);
        EXPECT_NEAR(result.residual, recomputed_error(arm, kArmStart, c.target), 1e-6f);
    }
}

TEST(DampedLeastSquares, PositionOnlyTargetsOfAThreeJointArmAreReachedInBothModes) {
    // Hinge about z, hinge about y, slide along x.
    auto tip = at(link("tip"), {0.3f, 0.0f, 0.0f});
    auto slider = weighted(with_joint(at(link("s"), {0.4f, 0.0f, 0.0f}, Eigen::Quaternionf::Identity()), "js", JointType::Slide,
                             Eigen::Vector3f::UnitX()));
    slider.children = {tip};
    auto elbow = weighted(with_joint(at(link("e"), {0.0f, 0.0f, 0.2f}), "je", JointType::Revolute, Eigen::Vector3f::UnitY()));
    elbow.children = {slider};
    auto base = weighted(with_joint(link("b"), "jb"));
    base.children = {elbow};
    Arm arm(world_of({body(base)}), "tip");
    const std::vector<float> start{0.1f, -0.2f, 0.05f};
    for (const bool adaptive : {true, false}) {
        DlsIkSolver settings;
        settings.adaptive_damping = adaptive;
        const SolverTarget target{std::nullopt, Eigen::Vector3f(0.3f, 0.5f, 0.4f)};
        const IkResult result = solve(arm, start, target, settings);
        EXPECT_LE(result.residual, settings.tolerance) << adaptive;
        EXPECT_LT(result.iterations, settings.max_iter);
    }
}

TEST(DampedLeastSquares, AChainWithoutLinksIsRefused) {
    Arm arm;
    const LinkChain empty;
    const std::vector<float> none;
    try {
        damped_least_squares_ik(arm.viewer, empty, none, {}, {}, DlsIkSolver{}, pools());
        ADD_FAILURE() << "an empty chain was solved";
    } catch (const vorrik_utils::Error& e) {
        EXPECT_STREQ(e.what(), "Empty chain");
    }
}

}  // namespace
