/*
 * Checks the walks from a link towards the world and the joint helpers that work on positions.
 * LinkTraversalPath stores the links it meets, while for_each_chain_dof hands over the DOFs of the
 * joints on the way; both follow parent indices and must report a bad one as an IndexError. The
 * trees come from floating_with_hinge, so link 3 leads through 2 and 1 to the world. The last
 * tests cover quaternion validation in valid_dof_pos and the transform built by calc_spherical.
 */
#include "rararerud_core/model/joint/kinematics.hpp"
#include "rararerud_core/model/scene.hpp"

#include "scene_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace scene_fixtures;
using rararerud_core::IndexError;
using rararerud_core::model::scene::for_each_chain_dof;
using rararerud_core::model::scene::LinkTraversalPath;

namespace {

// Collects the visited DOFs in call order, so the tests check the sequence as well as the set. If
// the walk throws, the partly filled list is lost with the exception.
std::vector<std::uint64_t> chain(const rararerud_core::model::scene::LowPhyScene& s, std::uint64_t a,
                                 std::uint64_t b) {
    std::vector<std::uint64_t> dofs;
    for_each_chain_dof(s, a, b, [&](std::uint64_t d) { dofs.push_back(d); });
    return dofs;
}

}  // namespace

TEST(LinkTraversalPath, WalksTowardsTheWorld) {
    const auto built = floating_with_hinge().finish();
    LinkTraversalPath path;
    // The last argument decides whether the world link ends the path. Each call replaces the
    // former path, so one object can be reused.
    path.rebuild_from(built.scene, 3, false);
    EXPECT_EQ(path.links, (std::vector<std::uint64_t>{3, 2, 1}));
    path.rebuild_from(built.scene, 3, true);
    EXPECT_EQ(path.links, (std::vector<std::uint64_t>{3, 2, 1, 0}));
    path.rebuild_from(built.scene, 1, false);
    EXPECT_EQ(path.links, std::vector<std::uint64_t>{1});
    path.rebuild_from(built.scene, 0, true);
    EXPECT_EQ(path.links, std::vector<std::uint64_t>{0});
}

TEST(LinkTraversalPath, BadLinkLeavesThePathAsItWas) {
    const auto built = floating_with_hinge().finish();
    LinkTraversalPath path;
    path.rebuild_from(built.scene, 2, false);
    // Link 4 is one past the end. The start is checked before the old path is cleared, so {2, 1}
    // from the previous call survives.
    EXPECT_THROW(path.rebuild_from(built.scene, 4, false), IndexError);
    EXPECT_EQ(path.links, (std::vector<std::uint64_t>{2, 1}));
}

// A scene edited by hand may name a parent or joint beyond its lists: the
// walks report it instead of reading past the end.
TEST(LinkTraversalPath, StrayParentOrJointIsAnIndexError) {
    auto scene = floating_with_hinge().finish().scene;
    // The start link 3 is valid, and the bad index only turns up at its parent, so checking the
    // start alone would not catch it.
    scene.links[2].parent = 7;
    LinkTraversalPath path;
    EXPECT_THROW(path.rebuild_from(scene, 3, false), IndexError);
    EXPECT_THROW(chain(scene, 3, 0), IndexError);
    // The parent is put back so that the joint index, 5 in a list of three, is the only fault
    // left.
    scene.links[2].parent = 1;
    scene.links[2].joint = 5;
    EXPECT_THROW(chain(scene, 3, 0), IndexError);
}

TEST(ChainDofs, VisitsJointsFromStartTowardsEnd) {
    const auto built = floating_with_hinge().finish();
    const auto& s = built.scene;
    // Joints come child first, but the DOFs inside one joint ascend: hinge 6, then ball 3, 4, 5,
    // then translation 0, 1, 2. The end link's own joint is left out, which is why ending at link
    // 1 drops 0 to 2.
    EXPECT_EQ(chain(s, 3, 0), (std::vector<std::uint64_t>{6, 3, 4, 5, 0, 1, 2}));
    EXPECT_EQ(chain(s, 3, 1), (std::vector<std::uint64_t>{6, 3, 4, 5}));
    EXPECT_EQ(chain(s, 3, 3), std::vector<std::uint64_t>{});
    // An end off the path: the walk runs to the world link, which has no joint.
    EXPECT_EQ(chain(s, 2, 3), (std::vector<std::uint64_t>{3, 4, 5, 0, 1, 2}));
    // An existing end link that is off the path is accepted, but an index beyond the list is an
    // error at either end.
    EXPECT_THROW(chain(s, 9, 0), IndexError);
    EXPECT_THROW(chain(s, 3, 9), IndexError);
}

TEST(ValidDofPos, ChecksBallQuaternionNorms) {
    const auto built = floating_with_hinge().finish();
    const auto& joints = built.scene.joints;
    const float nan = std::nanf("");
    struct Case {
        std::vector<float> pos;
        const char* error;
    };
    // The quaternion occupies positions 3 to 6, after the translation. A norm off by 0.00009
    // passes and one off by 0.0002 fails; (0.6, 0, 0, 0.8) passes because 0.36 + 0.64 = 1. NaN and
    // infinity must fail too, although comparisons with NaN are false.
    const Case cases[] = {
        {{1, 2, 3, 0, 0, 0, 1, 0.5f}, nullptr},
        {{0, 0, 0, 0, 0, 0, 1.00009f, 0}, nullptr},
        {{0, 0, 0, 0.6f, 0, 0, 0.8f, 0}, nullptr},
        {{0, 0, 0, 0, 0, 0, 1.0002f, 0},
         "The dof pos at index 3 is invalid: [0.0, 0.0, 0.0, 1.0002], it should be a normalized quaternion."},
        {{0, 0, 0, 0, 0, 0, 0, 0},
         "The dof pos at index 3 is invalid: [0.0, 0.0, 0.0, 0.0], it should be a normalized quaternion."},
        {{0, 0, 0, nan, 0, 0, 1, 0},
         "The dof pos at index 3 is invalid: [NaN, 0.0, 0.0, 1.0], it should be a normalized quaternion."},
        {{0, 0, 0, 0, 0, 0, INFINITY, 0},
         "The dof pos at index 3 is invalid: [0.0, 0.0, 0.0, inf], it should be a normalized quaternion."},
    };
    for (const Case& c : cases) {
        // An empty result means the positions are valid; otherwise it holds the message.
        const auto result = joints.valid_dof_pos(c.pos);
        if (c.error == nullptr) {
            EXPECT_FALSE(result) << *result;
        } else {
            ASSERT_TRUE(result);
            EXPECT_EQ(*result, c.error);
        }
    }
}

TEST(ValidDofPos, ListCuttingABallJointIsAnIndexError) {
    const auto built = floating_with_hinge().finish();
    // The ball joint reads positions 3 to 6 and so needs at least seven values; six cut off its
    // last component.
    const std::vector<float> cut = {0, 0, 0, 0, 0, 0};
    EXPECT_THROW(built.scene.joints.valid_dof_pos(cut), IndexError);
    // Hinge-only positions need no length beyond the ball joints.
    EXPECT_FALSE(rararerud_core::model::joint::JointSet{}.valid_dof_pos({}));
}

TEST(CalcSpherical, RotationIsTransposeOfQuaternionRotation) {
    const Eigen::Quaternionf q(Eigen::AngleAxisf(0.7f, Eigen::Vector3f(1, 2, -1).normalized()));
    const auto [x, v] = rararerud_core::model::joint::kinematics::calc_spherical(q, {0.1f, 0.2f, 0.3f});
    EXPECT_TRUE(x.rotation.isApprox(q.toRotationMatrix().transpose(), 1e-6f));
    EXPECT_EQ(x.translation, Eigen::Vector3f::Zero());
    EXPECT_EQ(v.angular, Eigen::Vector3f(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(v.linear, Eigen::Vector3f::Zero());

    // Not normalised: a quaternion of norm 2 scales the matrix by 4.
    Eigen::Quaternionf doubled = q;
    // Matrix entries are quadratic in the quaternion, so doubling it gives 2 * 2 = 4. The
    // comparison uses the earlier result because Eigen's toRotationMatrix assumes unit length and
    // would not scale this way.
    doubled.coeffs() *= 2.0f;
    const auto [x2, v2] = rararerud_core::model::joint::kinematics::calc_spherical(doubled, Eigen::Vector3f::Zero());
    EXPECT_TRUE(x2.rotation.isApprox(4.0f * x.rotation, 1e-5f));
}
