/*
 * Checks the end-point Jacobian of link chains against finite differences on random arms, and the
 * error texts for chains that cannot be built. random_arm makes the scene, end_frame moves the
 * compiled world to given positions and reads back the end point, and the test takes the
 * difference of two such reads per degree of freedom. end_frame changes the world it is given, so
 * the analytic Jacobian has to be read before the differencing starts.
 */
#include "test_support/world_scene.hpp"

#include <rararerud_hl/model/chain.hpp>
#include <rararerud_hl/model/viewer.hpp>

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using namespace rararerud_hl::testing;
using rararerud_hl::model::chain::LinkChain;
using rararerud_hl::model::chain::LinkChainBuilder;
using rararerud_hl::model::chain::LinkChainError;
using rararerud_hl::model::chain::LinkChainRef;
using rararerud_hl::model::viewer::SceneTreeViewer;

// Seven links in a row, each with one revolute or slide joint about a
// random axis at a random anchor, placed at random poses.
tsd::World random_arm(std::mt19937& rng) {
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const auto vec = [&] { return Eigen::Vector3f(u(rng), u(rng), u(rng)); };
    // The arm grows from the tip back to the root: a new link takes the previous one as its child,
    // so after l0 this variable holds the whole arm.
    tsd::multibody::Link tip;
    for (int k = 6; k >= 0; --k) {
        // u is uniform on [-1, 1), so about 70% of the joints (1.4 out of 2.0) are revolute.
        auto j = joint("j" + std::to_string(k), u(rng) > -0.4f ? JointType::Revolute : JointType::Slide, vec().normalized());
        j.pos = 0.1f * vec();
        j.ref_ = 0.3f * u(rng);
        auto l = with_sphere(at(link("l" + std::to_string(k)), 0.3f * vec(),
                                Eigen::Quaternionf(Eigen::AngleAxisf(2.0f * u(rng), vec().normalized()))),
                             std::nullopt, 0.05f);
        l.joints = {j};
        if (k < 6) l.children = {tip};
        tip = l;
    }
    return world_of({body(tip)});
}

// The end point's world position and rotation at the DOF positions `q`.
std::pair<Eigen::Vector3f, Eigen::Matrix3f> end_frame(CompiledWorld& w, const std::vector<float>& q,
                                                      const Eigen::Vector3f& point) {
    w.dofs().pos = q;
    // Must follow the write to the positions, since the pose read below comes from the state that
    // this step updates.
    w.forward();
    const auto pose = SceneTreeViewer(w.model).get_link_by_name("l6").get_pose(w.world.state);
    return {pose.translation + pose.rotation * point, pose.rotation.toRotationMatrix()};
}

TEST(LinkChain, JacobiansOfRandomArmsMatchFiniteDifferences) {
    int failures = 0;
    for (unsigned seed = 0; seed < 20; ++seed) {
        std::mt19937 rng(seed);
        CompiledWorld w(compile_world(random_arm(rng)));
        const LinkChain chain = LinkChainBuilder{"l6", std::nullopt, std::nullopt, w.model}.build();
        ASSERT_EQ(chain.dof_vel_indices.size(), 7u);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        std::vector<float> q(7);
        for (float& v : q) v = u(rng);
        const Eigen::Vector3f point(0.1f, 0.05f, -0.02f);
        // Puts the world at q first; otherwise the Jacobian below would belong to the pose the
        // world had after compiling.
        end_frame(w, q, point);
        const SceneTreeViewer viewer(w.model);
        const std::vector<float> jac = LinkChainRef(chain, viewer).get_end_point_jac(w.world.state, point);
        const float eps = 2e-3f;
        for (std::size_t j = 0; j < 7; ++j) {
            // Central difference: one position moves by 0.002 each way, hence the divisor of
            // 0.004.
            auto plus = q;
            auto minus = q;
            plus[chain.dof_pos_indices[j]] += eps;
            minus[chain.dof_pos_indices[j]] -= eps;
            const auto [p1, r1] = end_frame(w, plus, point);
            const auto [p0, r0] = end_frame(w, minus, point);
            const Eigen::Vector3f linear = (p1 - p0) / (2 * eps);
            // The small turn between the two poses in world axes. Axis times angle over the step
            // is the angular column; for a slide joint it stays near zero.
            const Eigen::AngleAxisf turn(Eigen::Matrix3f(r1 * r0.transpose()));
            const Eigen::Vector3f angular = turn.axis() * turn.angle() / (2 * eps);
            // A column is six floats, the angular part first and the linear part last.
            const Eigen::Map<const Eigen::Matrix<float, 6, 1>> column(jac.data() + 6 * j);
            if (!(column.head<3>() - angular).isZero(2e-3f) || !(column.tail<3>() - linear).isZero(2e-3f)) ++failures;
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(LinkChain, BuildFailuresNameWhatIsWrong) {
    // a and b are siblings below a root that will get a free joint, which sets up the sibling,
    // ball and free-joint failures.
    auto arm = with_sphere(link("root", {with_sphere(with_joint(link("a"), "ja"), "x"),
                                         with_sphere(with_joint(link("b"), "ball", JointType::Ball), "y")}),
                           "z");
    const auto model = compile_world(world_of({free_body(arm)}));
    const auto failure = [&](std::string end, std::optional<std::string> start) -> std::string {
        try {
            LinkChainBuilder{std::move(end), std::move(start), std::nullopt, model}.build();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "built";
    };
    EXPECT_EQ(failure("b", std::string("a")), "Invalid chain structure: start link 'a' is not a parent of end link 'b'");
    EXPECT_EQ(failure("b", std::string("root")),
              "Unsupported: Chain does not support joint with more than 1 DoF: Some(\"ball\")");
    // Without a start link the chain takes in the root's free joint, which has no name and more
    // than one degree of freedom.
    EXPECT_EQ(failure("a", std::nullopt), "Unsupported: Chain does not support joint with more than 1 DoF: None");
    // With root as the start link its own joint is left out, so the same end link builds.
    EXPECT_EQ(failure("a", std::string("root")), "built");
    EXPECT_EQ(failure("nowhere", std::nullopt), "Link with name 'nowhere' not found in the model.");
    const LinkChain chain = LinkChainBuilder{"a", std::string("root"), std::nullopt, model}.build();
    EXPECT_EQ(chain.links, (std::vector<std::uint64_t>{0, 1}));
    // The free joint takes velocity indexes 0 to 5, which puts ja at 6.
    EXPECT_EQ(chain.dof_vel_indices, (std::vector<std::uint64_t>{6}));
    const LinkChain again = LinkChainBuilder{"a", std::string("root"), std::nullopt, model}.build();
    EXPECT_EQ(again.fingerprint, chain.fingerprint);
}

}  // namespace
