/*
 * Runs the kinematics stages on small trees and compares link poses, link velocities and per-DOF
 * world axes with closed forms, with each other and with finite differences. Most tests write
 * `w.dofs()`, call `step_kinematics`, and read the results from the world's state, where entry 0
 * belongs to the world link. A link's stored `rotation` is the transpose of its orientation in the
 * world, which is why expected values are transposed in some checks and not in others. The closing
 * tests damage the model or the state and expect the pose stage to refuse it.
 */
#include "../support/model_fixture.hpp"

#include "rararerud_core/algorithm/forward_kinematics.hpp"
#include "rararerud_core/index_error.hpp"
#include "rararerud_core/pipeline/forward.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace dynamics_test {
namespace {

using namespace test_support;

using rc::pipeline::forward::ComputeDofWorldAxes;
using rc::pipeline::forward::DofWorldAxes;
using rc::pipeline::forward::ForwardKinematic;
using tarquen_math::spatial::spatial_vec::MotionVector;

constexpr float kPi = std::numbers::pi_v<float>;

// Eigen's angle-axis form needs a unit axis, hence the normalisation. The matrix takes link
// coordinates to world coordinates.
Eigen::Matrix3f rot(float angle, const Eigen::Vector3f& axis) {
    return Eigen::AngleAxisf(angle, axis.normalized()).toRotationMatrix();
}

// Compares by the largest absolute difference of any entry. The shapes are asserted first because
// Eigen cannot subtract matrices of different sizes; a failed assertion leaves this helper, not
// the calling test.
void expect_near(const Eigen::MatrixXf& actual, const Eigen::MatrixXf& expected, float tol = 1e-5f) {
    ASSERT_EQ(actual.rows(), expected.rows());
    ASSERT_EQ(actual.cols(), expected.cols());
    EXPECT_LE((actual - expected).cwiseAbs().maxCoeff(), tol) << "actual\n" << actual << "\nexpected\n" << expected;
}

// Each DOF takes six consecutive floats, angular part first and linear part second, so DOF 3
// starts at float 18. The values are returned as a copy and do not change when the stage runs
// again.
Eigen::Matrix<float, 6, 1> axis_at(const std::vector<float>& axes, std::size_t dof) {
    return Eigen::Map<const Eigen::Matrix<float, 6, 1>>(&axes[6 * dof]);
}

// The world axes depend on the pose, so the stage that updates the poses has to run first.
void step_kinematics(World& w) {
    ForwardKinematic{}.run(w.ctx());
    ComputeDofWorldAxes{}.run(w.ctx());
}

TEST(ForwardKinematics, WorldLinkAloneChangesNothing) {
    World w(make_model(LowPhySceneBuilder(2)));
    // A copy and not a reference: a reference would see any change too, and the comparison below
    // could not fail.
    const auto before = w.state.components.get<rc::data::kinematics::LinkKinematics>();
    step_kinematics(w);
    EXPECT_EQ(w.state.components.get<rc::data::kinematics::LinkKinematics>(), before);
    EXPECT_TRUE(w.state.components.get<DofWorldAxes>().axes.empty());
}

TEST(ForwardKinematics, PlanarThreeLinkChainMatchesClosedForm) {
    const float l1 = 0.7f, l2 = 0.5f, l3 = 0.3f;
    LowPhySceneBuilder b(2);
    b.add_link(hinge(0, at({0, 0, 0}), body(1.0f, {l1, 0, 0})));
    // The frame of link 2 sits at distance l1 along link 1's x axis, so joint angles move the
    // frames further out but not the joint's own. l3 places just the last body's mass and has no
    // effect on the poses.
    b.add_link(hinge(1, at({l1, 0, 0}), body(1.0f, {l2, 0, 0})));
    b.add_link(hinge(2, at({l2, 0, 0}), body(1.0f, {l3, 0, 0})));
    World w(make_model(std::move(b)));

    for (const auto& q : {Eigen::Vector3f(0.3f, -1.1f, 2.0f), Eigen::Vector3f(-2.5f, 0.4f, 0.0f)}) {
        w.dofs().pos = {q[0], q[1], q[2]};
        step_kinematics(w);
        // Angles add up along the chain: q = (0.3, -1.1, 2.0) gives a1 = 0.3, a12 = -0.8 and a123
        // = 1.2. Link 2's origin depends on a1 alone, and link 3's on a1 and a12.
        const float a1 = q[0], a12 = q[0] + q[1], a123 = q[0] + q[1] + q[2];
        const Eigen::Vector3f p2(l1 * std::cos(a1), l1 * std::sin(a1), 0);
        const Eigen::Vector3f p3 = p2 + Eigen::Vector3f(l2 * std::cos(a12), l2 * std::sin(a12), 0);
        expect_near(position_of(w.globals()[2]), p2);
        expect_near(position_of(w.globals()[3]), p3);
        expect_near(orientation_of(w.globals()[1]), rot(a1, Eigen::Vector3f::UnitZ()));
        expect_near(orientation_of(w.globals()[3]), rot(a123, Eigen::Vector3f::UnitZ()));
        // A chain of hinges about one axis adds the angles.
        expect_near(w.globals()[3].rotation, rot(a123, Eigen::Vector3f::UnitZ()).transpose());
    }
}

TEST(ForwardKinematics, HingeOnWorldLinkPoseVelocityAndWorldAxis) {
    struct Case {
        Eigen::Vector3f tree_translation;
        Eigen::Matrix<float, 6, 1> world_axis;
    };
    Eigen::Matrix<float, 6, 1> about_origin, about_x1;
    about_origin << 0, 0, 1, 0, 0, 0;
    // The linear part is p × axis, the velocity at the world origin when turning about a line
    // through p: (1, 0, 0) × (0, 0, 1) = (0, -1, 0). In the other case p is parallel to the axis
    // and the product vanishes.
    about_x1 << 0, 0, 1, 0, -1, 0;
    for (const Case& c : {Case{{0, 0, 1}, about_origin}, Case{{1, 0, 0}, about_x1}}) {
        LowPhySceneBuilder b(2);
        b.add_link(hinge(0, at(c.tree_translation), body(1.0f, {0, 0, 0}, {1, 1, 1})));
        World w(make_model(std::move(b)));
        w.dofs().pos = {kPi / 2};
        w.dofs().vel = {2.0f};
        step_kinematics(w);
        expect_near(w.globals()[1].rotation, rot(kPi / 2, Eigen::Vector3f::UnitZ()).transpose());
        expect_near(w.globals()[1].translation, c.tree_translation);
        const auto& v = w.state.components.get<rc::data::kinematics::LinkKinematics>().velocities[1];
        // Velocities are held in the link's own frame at its own origin. The hinge passes through
        // that origin, so the linear part is zero even when the joint sits at x = 1, unlike the
        // world axis checked next.
        EXPECT_EQ(v, (MotionVector{{0, 0, 2}, {0, 0, 0}}));
        expect_near(axis_at(w.state.components.get<DofWorldAxes>().axes, 0), c.world_axis);
    }
}

TEST(ForwardKinematics, SlideMovesAlongItsAxisInTheJointFrame) {
    const Eigen::Quaternionf tilt(Eigen::AngleAxisf(0.4f, Eigen::Vector3f::UnitY()));
    LowPhySceneBuilder b(2);
    b.add_link(link(0, rc::model::joint::kSlide, at({0.1f, 0.2f, 0.3f}, tilt), body(1.0f, {0, 0, 0}),
                    Eigen::Vector3f::UnitX()));
    World w(make_model(std::move(b)));
    w.dofs().pos = {0.5f};
    step_kinematics(w);
    // The slide's axis is turned by the joint frame's tilt: 0.5 along x becomes about (0.461, 0,
    // -0.195), which puts the link near (0.561, 0.2, 0.105).
    expect_near(position_of(w.globals()[1]),
                Eigen::Vector3f(0.1f, 0.2f, 0.3f) + tilt.toRotationMatrix() * Eigen::Vector3f(0.5f, 0, 0));
    expect_near(orientation_of(w.globals()[1]), tilt.toRotationMatrix());
}

TEST(ForwardKinematics, BallJointRotatesItsChildLinks) {
    const Eigen::Quaternionf q(Eigen::AngleAxisf(1.2f, Eigen::Vector3f(1, -2, 0.5f).normalized()));
    LowPhySceneBuilder b(2);
    b.add_link(link(0, rc::model::joint::kBall, at({0, 0, 1}), body(1.0f, {0, 0, 0}, {1, 1, 1})));
    b.add_link(hinge(1, at({0.3f, 0, -0.4f}), body(1.0f, {0, 0, 0}, {1, 1, 1})));
    World w(make_model(std::move(b)));
    // Positions store a quaternion as x, y, z, w, while Eigen's four-value constructor takes w
    // first. The fifth value is the angle of the child hinge.
    w.dofs().pos = {q.x(), q.y(), q.z(), q.w(), 0.0f};
    step_kinematics(w);
    expect_near(orientation_of(w.globals()[1]), q.toRotationMatrix());
    expect_near(position_of(w.globals()[2]),
                Eigen::Vector3f(0, 0, 1) + q.toRotationMatrix() * Eigen::Vector3f(0.3f, 0, -0.4f));

    // Not normalised: a quaternion of norm 2 scales the rotation block by 4.
    w.dofs().pos = {2 * q.x(), 2 * q.y(), 2 * q.z(), 2 * q.w(), 0.0f};
    step_kinematics(w);
    // The stage uses the quaternion as given, so whoever writes positions has to keep it at unit
    // length. The tolerance is wider because the entries are up to four times larger.
    expect_near(w.globals()[1].rotation, 4.0f * q.toRotationMatrix().transpose(), 1e-4f);
}

TEST(ForwardKinematics, FreeBodyPoseAndWorldAxes) {
    LowPhySceneBuilder b(2);
    add_free_body(b, body(2.0f, {0, 0, 0}, {1, 1, 1}));
    World w(make_model(std::move(b)));
    // Seven positions, a translation and then an identity quaternion, go with six velocity DOFs.
    // The free body takes up two links, so its pose is read from entry 2.
    w.dofs().pos = {1, 2, 3, 0, 0, 0, 1};
    step_kinematics(w);
    expect_near(w.globals()[2].rotation, Eigen::Matrix3f::Identity());
    expect_near(w.globals()[2].translation, Eigen::Vector3f(1, 2, 3));
    const auto& axes = w.state.components.get<DofWorldAxes>().axes;
    const Eigen::Vector3f p(1, 2, 3);
    for (int k = 0; k < 3; ++k) {
        const Eigen::Vector3f e = Eigen::Vector3f::Unit(k);
        Eigen::Matrix<float, 6, 1> translation, rotation;
        translation << Eigen::Vector3f::Zero(), e;
        // Turning about a line through p gives the world origin the velocity p × e. For k = 0 that
        // is (1, 2, 3) × (1, 0, 0) = (0, 3, -2). The translations before it have no angular part.
        rotation << e, p.cross(e);
        expect_near(axis_at(axes, k), translation);
        expect_near(axis_at(axes, 3 + k), rotation);
    }

    // Turned about z by a quarter: the angular DOFs turn with the body.
    const Eigen::Quaternionf q(Eigen::AngleAxisf(kPi / 2, Eigen::Vector3f::UnitZ()));
    w.dofs().pos = {1, 2, 3, q.x(), q.y(), q.z(), q.w()};
    step_kinematics(w);
    Eigen::Matrix<float, 6, 1> about_body_x;
    // After the quarter turn the body's x axis points along world y, so DOF 3 becomes (0, 1, 0)
    // with linear part (1, 2, 3) × (0, 1, 0) = (-3, 0, 1). `axes` is a reference and shows the
    // values of the second run.
    about_body_x << 0, 1, 0, p.cross(Eigen::Vector3f::UnitY());
    expect_near(axis_at(axes, 3), about_body_x);
}

/// A branched tree mixing every joint kind on a floating base.
LowPhySceneBuilder mixed_tree() {
    // The base fills links 1 and 2, the arm and its slide 3 and 4, the shoulder and its hinge 5
    // and 6. Both branches hang from link 2, so a higher index does not imply being a descendant.
    LowPhySceneBuilder b(2);
    const auto base = add_free_body(b, body(3.0f, {0.1f, 0, 0}, {0.2f, 0.3f, 0.4f}));
    const auto arm = b.add_link(hinge(base, at({0, 0.3f, 0}, Eigen::Quaternionf(Eigen::AngleAxisf(0.3f, Eigen::Vector3f::UnitX()))),
                                      body(1.0f, {0, 0.2f, 0}, {0.01f, 0.02f, 0.03f}), Eigen::Vector3f(1, 0, 0)));
    b.add_link(link(arm, rc::model::joint::kSlide, at({0, 0.4f, 0}), body(0.5f, {0, 0, 0.1f}, {0.01f, 0.01f, 0.01f}),
                    Eigen::Vector3f(0, 0.6f, 0.8f)));
    const auto shoulder = b.add_link(link(base, rc::model::joint::kBall, at({0, -0.3f, 0.1f}),
                                          body(1.5f, {0, -0.2f, 0}, {0.05f, 0.02f, 0.05f})));
    b.add_link(hinge(shoulder, at({0, -0.4f, 0}), body(0.7f, {0.1f, -0.1f, 0}, {0.01f, 0.02f, 0.01f}),
                     Eigen::Vector3f(0, 0, 1)));
    return b;
}

std::vector<float> mixed_pose() {
    const Eigen::Quaternionf qb(Eigen::AngleAxisf(0.7f, Eigen::Vector3f(1, 1, 0).normalized()));
    const Eigen::Quaternionf qs(Eigen::AngleAxisf(-0.9f, Eigen::Vector3f(0, 1, 2).normalized()));
    // Values follow the order in which links were added: base translation and quaternion, arm,
    // slide, shoulder quaternion, last hinge. That makes 14 positions for 12 velocity DOFs.
    return {0.2f, -0.1f, 0.5f, qb.x(), qb.y(), qb.z(), qb.w(), 0.4f, 0.15f, qs.x(), qs.y(), qs.z(), qs.w(), -0.6f};
}

TEST(ForwardKinematics, WorldAxisIsTheVelocityThatOneDofGivesItsLinks) {
    World w(make_model(mixed_tree()));
    const auto& scene = w.scene();
    const std::size_t nv = scene.num_dof_vel;
    w.dofs().pos = mixed_pose();
    for (std::size_t k = 0; k < nv; ++k) {
        w.dofs().vel.assign(nv, 0.0f);
        // With a single DOF moving at unit speed, all links below it move as one rigid body, so
        // referred to the world origin they share one velocity, equal to the DOF's world axis.
        w.dofs().vel[k] = 1.0f;
        step_kinematics(w);
        const auto& axes = w.state.components.get<DofWorldAxes>().axes;
        const auto& kin = w.state.components.get<rc::data::kinematics::LinkKinematics>();
        const auto& globals = w.state.components.get<rc::data::kinematics::GlobalTransforms>();
        const std::uint64_t owner = scene.dof_to_link[k];
        // Parents come before their children, so the owner's descendants have higher indices and
        // the search can start at the owner.
        for (std::uint64_t link = owner; link < scene.links.size(); ++link) {
            // Links in the owner's subtree move with the DOF's world axis.
            std::uint64_t up = link;
            while (up != 0 && up != owner) up = *scene.links[up].parent;
            // The climb ends at the owner or at the world link. For the arm's hinge, owned by link
            // 3, links 3 and 4 are checked, while 5 and 6 climb past 2 and 1 to 0 and are skipped.
            if (up != owner) continue;
            const MotionVector v = kin.get_link_velocity_base(link, globals);
            Eigen::Matrix<float, 6, 1> vv;
            vv << v.angular, v.linear;
            expect_near(vv, axis_at(axes, k), 1e-5f);
        }
    }
}

TEST(ForwardKinematics, LinkVelocitiesMatchFiniteDifferencesOfPoses) {
    World w(make_model(mixed_tree()));
    const auto& scene = w.scene();
    std::vector<float> pos = mixed_pose();
    const std::vector<float> vel{0.3f, -0.2f, 0.5f, 0.7f, -0.4f, 0.2f, 1.1f, -0.5f, 0.3f, 0.2f, -0.6f, 0.9f};
    w.dofs().pos = pos;
    w.dofs().vel = vel;
    step_kinematics(w);
    const auto& kin = w.state.components.get<rc::data::kinematics::LinkKinematics>();
    const auto& globals = w.state.components.get<rc::data::kinematics::GlobalTransforms>();

    // Advance positions by ±h along the velocities (ball quaternions by the
    // body-frame angular velocity) and difference the link poses.
    const float h = 1e-3f;
    const auto advanced = [&](float t) {
        std::vector<float> p = pos;
        for (const auto& joint : scene.joints.joints) {
            // The two indices drift apart because a quaternion has four positions for three
            // velocities: the arm's hinge is at position 7 but velocity 6.
            const auto qp = joint.dof_pos_index, qv = joint.dof_vel_index;
            if (joint.kind == rc::model::joint::kBall) {
                const Eigen::Quaternionf q(p[qp + 3], p[qp], p[qp + 1], p[qp + 2]);
                // This `w` is the joint's angular velocity and hides the `World` of the same name
                // inside the branch.
                const Eigen::Vector3f w(vel[qv], vel[qv + 1], vel[qv + 2]);
                const Eigen::Quaternionf dq(Eigen::AngleAxisf(w.norm() * t, w.normalized()));
                // The increment goes on the right because the angular velocity is given in the
                // body's frame; on the left it would be taken in the parent's frame.
                const Eigen::Quaternionf r = q * dq;
                p[qp] = r.x(), p[qp + 1] = r.y(), p[qp + 2] = r.z(), p[qp + 3] = r.w();
            } else {
                for (std::uint64_t k = 0; k < joint.num_dof(); ++k) p[qp + k] += t * vel[qv + k];
            }
        }
        return p;
    };
    auto& pools = vorrik_utils::mem::mem_pool();
    // Both results stay alive together, so they occupy separate buffers of the pool. Stepping both
    // ways by h cancels the first-order error of the difference.
    const auto plus = rc::algorithm::forward_kinematics::get_link_transforms_from_dofpos(scene, advanced(h), pools);
    const auto minus = rc::algorithm::forward_kinematics::get_link_transforms_from_dofpos(scene, advanced(-h), pools);
    for (std::size_t i = 1; i < scene.links.size(); ++i) {
        const MotionVector v = kin.get_link_velocity_base(i, globals);
        const Eigen::Matrix3f r = orientation_of(globals.transforms[i]);
        const Eigen::Matrix3f dr = (orientation_of((*plus)[i]) - orientation_of((*minus)[i])) / (2 * h);
        // The derivative of a rotation times its transpose is the skew matrix of the angular
        // velocity in world axes. The next line reads x, y and z from its entries (2,1), (0,2) and
        // (1,0).
        const Eigen::Matrix3f omega_x = dr * r.transpose();
        const Eigen::Vector3f omega(omega_x(2, 1), omega_x(0, 2), omega_x(1, 0));
        const Eigen::Vector3f dp = (position_of((*plus)[i]) - position_of((*minus)[i])) / (2 * h);
        // v is referred to the world origin; the link origin moves with v + ω × p.
        expect_near(v.angular, omega, 2e-3f);
        expect_near(v.linear + v.angular.cross(position_of(globals.transforms[i])), dp, 2e-3f);
    }
}

TEST(ForwardKinematics, TransformsFromDofPosMatchTheStageAndReturnToThePool) {
    World w(make_model(mixed_tree()));
    w.dofs().pos = mixed_pose();
    step_kinematics(w);
    auto& pools = vorrik_utils::mem::mem_pool();
    {
        const auto transforms =
            rc::algorithm::forward_kinematics::get_link_transforms_from_dofpos(w.scene(), w.dofs().pos, pools);
        ASSERT_EQ(transforms->size(), w.scene().links.size());
        EXPECT_EQ((*transforms)[0], PluckerTransform::identity());
        // Compared exactly, without a tolerance: the free function and the stage have to produce
        // identical poses from the same positions.
        for (std::size_t i = 1; i < transforms->size(); ++i) EXPECT_EQ((*transforms)[i], w.globals()[i]);
    }
    // Counted after the block above has ended and its buffer has gone back, so this is the level
    // to return to after the failed call.
    const std::size_t idle = pools.idle_count<std::vector<PluckerTransform>>();
    const std::vector<float> pose = mixed_pose();
    // Ten of the 14 positions cover the base, arm and slide, but just the first value of the
    // shoulder's quaternion at 9 to 12. The call therefore fails on a tree that is otherwise
    // valid, and its buffer must still return to the pool.
    const std::vector<float> short_pos(pose.begin(), pose.begin() + 10);
    EXPECT_THROW(rc::algorithm::forward_kinematics::get_link_transforms_from_dofpos(w.scene(), short_pos, pools),
                 rc::IndexError);
    EXPECT_EQ(pools.idle_count<std::vector<PluckerTransform>>(), idle);
}

TEST(ForwardKinematics, ParentAfterItsChildIsRefused) {
    LowPhySceneBuilder b(2);
    b.add_link(hinge(0, at({0, 0, 0}), body(1.0f, {0, 0, 0})));
    b.add_link(hinge(1, at({1, 0, 0}), body(1.0f, {0, 0, 0})));
    World w(make_model(std::move(b)));
    // Link 2 comes after link 1 and is also its child, so its pose would not be ready when link 1
    // needs it.
    w.model.components_mut().get_mut<rc::model::scene::LowPhyScene>().links[1].parent = 2;
    EXPECT_THROW(ForwardKinematic{}.run(w.ctx()), rc::IndexError);
    // Goes on with the same model: link 1 now has no parent at all, which is allowed for the world
    // link alone and raises a panic instead of an index error.
    w.model.components_mut().get_mut<rc::model::scene::LowPhyScene>().links[1].parent.reset();
    try {
        ForwardKinematic{}.run(w.ctx());
        FAIL();
    } catch (const vorrik_utils::Panic& e) {
        EXPECT_STREQ(e.what(), "The non-root link must have a parent");
    }
}

TEST(ForwardKinematics, StageNeedsTheWorldKinematics) {
    LowPhySceneBuilder b(2);
    b.add_link(hinge(0, at({0, 0, 0}), body(1.0f, {0, 0, 0})));
    World w(make_model(std::move(b)));
    // The stage does not create this component when it is absent; the panic names the missing
    // type.
    w.state.components.remove<rc::data::kinematics::LinkKinematics>();
    try {
        ForwardKinematic{}.run(w.ctx());
        FAIL();
    } catch (const vorrik_utils::Panic& e) {
        EXPECT_STREQ(e.what(), "Type not found: \"rararerud_core::data::kinematics::LinkKinematics\"");
    }
}

}  // namespace
}  // namespace dynamics_test
