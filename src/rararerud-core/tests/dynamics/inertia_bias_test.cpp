/*
 * Checks the joint-space mass matrix and the bias force against independent references: finite
 * differences of kinetic and potential energy, inverse dynamics, closed forms and hand-worked
 * values. The usual path is to build a scene, put it in a World, write positions and velocities,
 * call inertia_and_bias, and read the matrix through block. Positions and velocities are indexed
 * separately, because a ball joint has four position values but three velocity DOFs. Results that
 * must outlast another evaluation of the same world are copied first.
 */
#include "inertia_fixture.hpp"

#include "rararerud_core/algorithm/forward_kinematics.hpp"
#include "rararerud_core/algorithm/rne.hpp"
#include "rararerud_core/data/dynamics.hpp"
#include "rararerud_core/model/link.hpp"
#include "rararerud_core/pipeline/inertia_force.hpp"

#include <gtest/gtest.h>

#include <Eigen/Cholesky>
#include <Eigen/Dense>

#include <cmath>
#include <random>

namespace dynamics_test {
namespace {

using namespace test_support;

using rc::pipeline::inertia_force::ComputeInertiaMatrixBiasForce;
using rc::pipeline::inertia_force::InertiaMatrixBiasForce;
using tarquen_math::spatial::spatial_vec::ForceVector;

/// The block of articulation `a` as a matrix.
Eigen::MatrixXf block(const World& w, const InertiaMatrixBiasForce& out, std::size_t a) {
    const auto& art = w.scene().articulations.articulations.at(a);
    const auto n = static_cast<Eigen::Index>(art.num_dof);
    // Blocks lie one after another in a flat row-major list, each starting at its articulation's
    // offset. Returning a MatrixXf copies the mapped data, so the result does not depend on the
    // list afterwards.
    return Eigen::Map<const Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(
        out.mass_matrix.data() + art.mass_matrix_offset, n, n);
}

/// Positions moved by t along velocity DOF k alone (a ball DOF turns the
/// link about its own axis k).
std::vector<float> moved(const rc::model::scene::LowPhyScene& scene, std::vector<float> pos, std::size_t k, float t) {
    const auto& joint = scene.joints.joints.at(scene.links.at(scene.dof_to_link.at(k)).joint);
    // The offset within the joint comes from velocity indices and is then applied to position
    // indices. The two numberings drift apart after the first ball joint, so k must not be used to
    // index pos directly.
    const std::size_t local = k - joint.dof_vel_index;
    if (joint.kind == rc::model::joint::kBall) {
        const auto p = joint.dof_pos_index;
        // Positions store a quaternion as x, y, z, w, while Eigen's constructor takes w first.
        const Eigen::Quaternionf q(pos[p + 3], pos[p], pos[p + 1], pos[p + 2]);
        // Multiplying on the right turns about the link's own axis; on the left it would turn
        // about an axis of the parent side and give the wrong Jacobian column.
        const Eigen::Quaternionf r = q * Eigen::Quaternionf(Eigen::AngleAxisf(t, Eigen::Vector3f::Unit(local)));
        pos[p] = r.x(), pos[p + 1] = r.y(), pos[p + 2] = r.z(), pos[p + 3] = r.w();
    } else {
        pos[joint.dof_pos_index + local] += t;
    }
    return pos;
}

/// The mass matrix as the Hessian of the kinetic energy,
/// T = Σ ½ m |ċ|² + ½ ωᵀ I_c ω, with the centre-of-mass and angular velocity
/// Jacobians taken by central differences of link poses.
Eigen::MatrixXd kinetic_energy_hessian(const rc::model::scene::LowPhyScene& scene,
                                       const rc::model::link::LinkInertias& inertias, const std::vector<float>& pos) {
    const std::size_t nv = scene.num_dof_vel;
    const std::size_t nl = scene.links.size();
    auto& pools = vorrik_utils::mem::mem_pool();
    const auto here = rc::algorithm::forward_kinematics::get_link_transforms_from_dofpos(scene, pos, pools);
    // One 3 by nv Jacobian per link, for the centre of mass and for the angular velocity. Column k
    // stays zero for links that DOF k does not move.
    std::vector<Eigen::MatrixXd> jv(nl, Eigen::MatrixXd::Zero(3, nv)), jw(nl, Eigen::MatrixXd::Zero(3, nv));
    const float h = 1e-3f;
    for (std::size_t k = 0; k < nv; ++k) {
        const auto plus = rc::algorithm::forward_kinematics::get_link_transforms_from_dofpos(
            scene, moved(scene, pos, k, h), pools);
        const auto minus = rc::algorithm::forward_kinematics::get_link_transforms_from_dofpos(
            scene, moved(scene, pos, k, -h), pools);
        // Link 0 is the world and does not move, so the sums start at 1.
        for (std::size_t i = 1; i < nl; ++i) {
            const Eigen::Vector3f c = inertias.inertias[i].center_of_mass();
            const auto com = [&](const PluckerTransform& g) -> Eigen::Vector3f { return position_of(g) + orientation_of(g) * c; };
            jv[i].col(k) = ((com((*plus)[i]) - com((*minus)[i])) / (2 * h)).cast<double>();
            // The rotation rate dR/dq times R transposed is the skew-symmetric matrix of the
            // angular velocity in world axes. Its entries (2,1), (0,2) and (1,0) are the x, y and
            // z components.
            const Eigen::Matrix3f dr = (orientation_of((*plus)[i]) - orientation_of((*minus)[i])) / (2 * h);
            const Eigen::Matrix3f wx = dr * orientation_of((*here)[i]).transpose();
            jw[i].col(k) << wx(2, 1), wx(0, 2), wx(1, 0);
        }
    }
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(nv, nv);
    for (std::size_t i = 1; i < nl; ++i) {
        const auto& inertia = inertias.inertias[i];
        const Eigen::Vector3d c = inertia.center_of_mass().cast<double>();
        const double mass = inertia.mass;
        // The stored rotational inertia is about the link origin, so the parallel-axis term is
        // taken off to get it about the centre of mass. For mass 1 and c = (0, 0.2, 0) that
        // removes 0.04 from the xx and zz entries and nothing from yy.
        const Eigen::Matrix3d about_com = inertia.rotational.to_matrix().cast<double>() -
                                          mass * (c.squaredNorm() * Eigen::Matrix3d::Identity() - c * c.transpose());
        const Eigen::Matrix3d r = orientation_of((*here)[i]).cast<double>();
        // The inertia is turned into world axes by r before it meets jw, which is also in world
        // axes. Both parts are sums over links, as the kinetic energy is.
        m += mass * jv[i].transpose() * jv[i] + jw[i].transpose() * (r * about_com * r.transpose()) * jw[i];
    }
    return m;
}

// A free base carries two branches: a hinge followed by a slide along a skewed axis, and a ball
// joint followed by a hinge. That makes 12 velocity DOFs: 3 + 3 for the base, 1 + 1 for the first
// branch, 3 + 1 for the second.
LowPhySceneBuilder mixed_tree() {
    LowPhySceneBuilder b(2);
    const auto base = add_free_body(b, body(3.0f, {0.1f, 0, 0.05f}, {0.2f, 0.3f, 0.4f}));
    const auto arm = b.add_link(hinge(base, at({0, 0.3f, 0}, Eigen::Quaternionf(Eigen::AngleAxisf(0.3f, Eigen::Vector3f::UnitX()))),
                                      body(1.0f, {0, 0.2f, 0}, {0.01f, 0.02f, 0.03f}), Eigen::Vector3f(1, 0, 0)));
    b.add_link(link(arm, rc::model::joint::kSlide, at({0, 0.4f, 0}), body(0.5f, {0, 0, 0.1f}, {0.01f, 0.01f, 0.01f}),
                    Eigen::Vector3f(0, 0.6f, 0.8f)));
    const auto shoulder = b.add_link(link(base, rc::model::joint::kBall, at({0, -0.3f, 0.1f}),
                                          body(1.5f, {0, -0.2f, 0}, {0.05f, 0.02f, 0.05f})));
    b.add_link(hinge(shoulder, at({0, -0.4f, 0}), body(0.7f, {0.1f, -0.1f, 0}, {0.01f, 0.02f, 0.01f})));
    return b;
}

std::vector<float> mixed_pose() {
    const Eigen::Quaternionf qb(Eigen::AngleAxisf(0.7f, Eigen::Vector3f(1, 1, 0).normalized()));
    const Eigen::Quaternionf qs(Eigen::AngleAxisf(-0.9f, Eigen::Vector3f(0, 1, 2).normalized()));
    // The 14 values follow the order in which the links were added: base translation, base
    // quaternion, arm hinge, slide, shoulder quaternion, last hinge. The tests that set 12
    // velocities use the same joint order with three values per ball.
    return {0.2f, -0.1f, 0.5f, qb.x(), qb.y(), qb.z(), qb.w(), 0.4f, 0.15f, qs.x(), qs.y(), qs.z(), qs.w(), -0.6f};
}

TEST(InertiaMatrix, EqualsTheKineticEnergyHessianAndIsSymmetricPositiveDefinite) {
    struct Case {
        const char* name;
        LowPhySceneBuilder builder;
        std::vector<float> pos;
    };
    LowPhySceneBuilder planar(2);
    planar.add_link(hinge(0, at({0, 0, 0}), body(1.0f, {0.5f, 0, 0}, {0.01f, 0.02f, 0.03f})));
    planar.add_link(hinge(1, at({0.7f, 0, 0}), body(0.8f, {0.3f, 0.05f, 0}, {0.01f, 0.01f, 0.02f})));
    planar.add_link(hinge(2, at({0.5f, 0, 0}), body(0.4f, {0.2f, 0, 0}, {0.01f, 0.01f, 0.01f})));
    // More links than are composed at once, on alternating axes.
    LowPhySceneBuilder long_chain(2);
    std::vector<float> long_pose;
    for (std::uint64_t i = 0; i < 11; ++i) {
        const Eigen::Vector3f axis = i % 2 == 0 ? Eigen::Vector3f::UnitY() : Eigen::Vector3f::UnitX();
        // Link i + 1 hangs on link i, with 0 as the world. The masses fall from 1.0 to 0.5 and the
        // angles run from 0.3 to -0.4, so no two links are alike.
        long_chain.add_link(hinge(i, at({0, 0, i == 0 ? 0.0f : 0.2f}),
                                  body(1.0f - 0.05f * static_cast<float>(i), {0.02f, 0, 0.1f}, {0.01f, 0.012f, 0.008f}),
                                  axis));
        long_pose.push_back(0.3f - 0.07f * static_cast<float>(i));
    }
    std::vector<Case> cases;
    cases.push_back({"planar chain", std::move(planar), {0.4f, -1.2f, 0.8f}});
    cases.push_back({"eleven-link chain", std::move(long_chain), long_pose});
    cases.push_back({"mixed tree", mixed_tree(), mixed_pose()});

    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w(make_model(std::move(c.builder)));
        w.dofs().pos = c.pos;
        const auto& out = inertia_and_bias(w);
        const Eigen::MatrixXf m = block(w, out, 0);
        const Eigen::MatrixXd reference = kinetic_energy_hessian(
            w.scene(), w.model.components().get<rc::model::link::LinkInertias>(), c.pos);
        EXPECT_LE((m - m.transpose()).cwiseAbs().maxCoeff(), 1e-5f);
        // The Cholesky factorisation succeeds only for a positive definite matrix. Eigen's LLT
        // reads just the lower triangle, so it would not notice asymmetry, which is why the line
        // above checks that on its own.
        EXPECT_EQ(Eigen::LLT<Eigen::MatrixXf>(m).info(), Eigen::Success);
        // The bound is wider than the symmetry bound because the reference divides
        // single-precision pose differences by 2h = 0.002, which magnifies a rounding error of
        // 1e-7 to about 5e-5.
        EXPECT_LE((m.cast<double>() - reference).cwiseAbs().maxCoeff(), 2e-3) << "M\n" << m << "\nreference\n"
                                                                             << reference;
    }
}

TEST(InertiaMatrix, IsExactlySymmetricWhereverTheFloatingBaseIs) {
    const auto mass_matrix_at = [](float offset) {
        World w(make_model(mixed_tree()));
        w.dofs().pos = mixed_pose();
        // The first three positions are the base translation, so the whole tree shifts without any
        // change in relative pose.
        for (std::size_t k = 0; k < 3; ++k) w.dofs().pos[k] += offset;
        return block(w, inertia_and_bias(w), 0);
    };
    const Eigen::MatrixXf m = mass_matrix_at(0.0f);
    // Ball-joint entries pair two different axes: each pair is formed once.
    EXPECT_EQ(m, m.transpose());
    // Far from the world origin nothing is lost to rounding: only relative
    // poses enter.
    EXPECT_EQ(mass_matrix_at(1000.0f), m);
}

TEST(BiasForce, AtRestEqualsThePotentialEnergyGradientOfABranchedTree) {
    World w(make_model(mixed_tree()));
    const std::vector<float> pos = mixed_pose();
    w.dofs().pos = pos;
    // With zero velocity and no pushes the bias force is gravity alone, so component k has to
    // equal the slope of V along DOF k.
    const std::vector<float> bias = inertia_and_bias(w).bias_force;
    const auto& scene = w.scene();
    const auto& inertias = w.model.components().get<rc::model::link::LinkInertias>();
    auto& pools = vorrik_utils::mem::mem_pool();
    // V = Σ m g·z of every centre of mass, g = 9.81 upwards.
    const auto potential = [&](const std::vector<float>& p) {
        const auto g = rc::algorithm::forward_kinematics::get_link_transforms_from_dofpos(scene, p, pools);
        double v = 0.0;
        for (std::size_t i = 1; i < scene.links.size(); ++i) {
            const Eigen::Vector3f c = position_of((*g)[i]) + orientation_of((*g)[i]) * inertias.inertias[i].center_of_mass();
            // The sum is kept in double, because the gradient is a small difference between two
            // nearly equal energies.
            v += 9.81 * inertias.inertias[i].mass * c.z();
        }
        return v;
    };
    const float h = 1e-3f;
    for (std::size_t k = 0; k < scene.num_dof_vel; ++k) {
        // Using moved keeps the quaternions at unit length and matches the meaning of a ball DOF;
        // adding h to a raw quaternion component would do neither.
        const double gradient = (potential(moved(scene, pos, k, h)) - potential(moved(scene, pos, k, -h))) / (2 * h);
        EXPECT_NEAR(bias[k], gradient, 2e-3) << k;
    }
}

TEST(BiasForce, JointAccelerationsAddTheMassMatrixTimesAcceleration) {
    World w(make_model(mixed_tree()));
    w.dofs().pos = mixed_pose();
    w.dofs().vel = {0.3f, -0.2f, 0.5f, 0.7f, -0.4f, 0.2f, 1.1f, -0.5f, 0.3f, 0.2f, -0.6f, 0.9f};
    const auto& out = inertia_and_bias(w);
    const Eigen::MatrixXf m = block(w, out, 0);
    Eigen::VectorXf qdd(12);
    qdd << 0.5f, -1.0f, 0.25f, 2.0f, 0.1f, -0.7f, 1.3f, 0.4f, -0.2f, 0.6f, -1.1f, 0.8f;
    const auto& scene = w.scene();
    const auto& kin = w.state.components.get<rc::data::kinematics::LinkKinematics>();
    const auto& inertias = w.model.components().get<rc::model::link::LinkInertias>();
    const auto& dynamics = w.state.components.get<rc::data::dynamics::DynamicsData>();
    std::vector<float> tau;
    std::vector<tarquen_math::spatial::spatial_vec::MotionVector> acc;
    std::vector<ForceVector> forces;
    // The output refers to the three vectors, which is why tau and acc can be read directly after
    // the call. They start empty, and inverse_dynamics gives them their sizes.
    rc::algorithm::rne::InverseDynamicsOutput output{tau, acc, forces};
    rc::algorithm::rne::inverse_dynamics(
        scene, inertias,
        {std::span<const float>(qdd.data(), 12), kin, dynamics.external_forces, {{0, 0, 0}, {0, 0, 9.81f}}}, output);
    // The equation of motion is tau = M q̈ + c. Inverse dynamics does not form M, so agreement
    // ties the matrix and the bias force to one model.
    const Eigen::VectorXf expected = m * qdd + Eigen::Map<const Eigen::VectorXf>(out.bias_force.data(), 12);
    EXPECT_LE((Eigen::Map<const Eigen::VectorXf>(tau.data(), 12) - expected).cwiseAbs().maxCoeff(), 1e-4f);
    EXPECT_EQ(acc[0], (tarquen_math::spatial::spatial_vec::MotionVector{{0, 0, 0}, {0, 0, 9.81f}}));
}

TEST(BiasForce, MatchesNewtonEulerInLinkFramesForRandomStatesAndPushes) {
    // The mixed tree and, as a second articulation, a chain whose root frame
    // is tilted and offset from the world's: the bias force, summed in root
    // frames, against the link-frame recursion at zero joint acceleration.
    LowPhySceneBuilder b = mixed_tree();
    const Eigen::Quaternionf tilt(Eigen::AngleAxisf(0.8f, Eigen::Vector3f(1, -2, 1).normalized()));
    const auto chain_root = b.add_link(hinge(0, at({0.5f, -0.3f, 0.2f}, tilt), body(1.2f, {0.3f, 0.05f, 0}, {0.02f, 0.01f, 0.03f}),
                                             Eigen::Vector3f(0, 1, 0)));
    const auto chain_ball = b.add_link(link(chain_root, rc::model::joint::kBall, at({0.6f, 0, 0}),
                                            body(0.9f, {0.2f, 0, 0.1f}, {0.01f, 0.02f, 0.01f})));
    b.add_link(hinge(chain_ball, at({0.4f, 0.1f, 0}), body(0.6f, {0.15f, 0, 0}, {0.01f, 0.01f, 0.02f})));
    World w(make_model(std::move(b)));
    const auto& scene = w.scene();
    // The chain hangs on the world, so it must form an articulation of its own; otherwise the
    // second root frame would not be exercised.
    ASSERT_EQ(scene.articulations.articulations.size(), 2u);
    const auto& inertias = w.model.components().get<rc::model::link::LinkInertias>();
    std::size_t failures = 0;
    for (std::uint32_t seed = 1; seed <= 50; ++seed) {
        // Seeding with the loop counter makes each state repeatable, so a failing seed can be
        // replayed alone.
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        std::vector<float>& pos = w.dofs().pos;
        for (float& p : pos) p = u(rng);
        for (const auto& joint : scene.joints.joints) {
            if (joint.kind != rc::model::joint::kBall) continue;
            // Four independent random numbers are not a rotation, so each ball joint's quaternion
            // is scaled to unit length before use.
            Eigen::Map<Eigen::Vector4f>(&pos[joint.dof_pos_index]).normalize();
        }
        for (float& v : w.dofs().vel) v = 2.0f * u(rng);
        auto& dynamics = w.state.components.get_mut<rc::data::dynamics::DynamicsData>();
        for (std::size_t i = 1; i < scene.links.size(); ++i) {
            // Every other link pushed, the virtual translation link among them.
            if ((i + seed) % 2 == 0) dynamics.add_external_force(i, ForceVector{{u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}});
        }
        const std::vector<float> bias = inertia_and_bias(w).bias_force;
        std::vector<float> tau;
        std::vector<tarquen_math::spatial::spatial_vec::MotionVector> acc;
        std::vector<ForceVector> forces;
        rc::algorithm::rne::InverseDynamicsOutput output{tau, acc, forces};
        // With zero acceleration the M q̈ part vanishes and tau is the bias force itself.
        const std::vector<float> qdd(scene.num_dof_vel, 0.0f);
        rc::algorithm::rne::inverse_dynamics(
            scene, inertias,
            {qdd, w.state.components.get<rc::data::kinematics::LinkKinematics>(), dynamics.external_forces,
             {{0, 0, 0}, {0, 0, 9.81f}}},
            output);
        // The tolerance grows with the largest torque but not below that for 1. A peak of 50, for
        // instance, allows a difference of 5e-4.
        float scale = 1.0f;
        for (const float t : tau) scale = std::max(scale, std::abs(t));
        for (std::size_t k = 0; k < scene.num_dof_vel; ++k) {
            if (std::abs(bias[k] - tau[k]) > 1e-5f * scale) ++failures;
        }
        // The next seed pushes the links of the other parity, so these forces would stay behind on
        // their links if they were not zeroed.
        std::fill(dynamics.external_forces.begin(), dynamics.external_forces.end(), ForceVector::zero());
    }
    EXPECT_EQ(failures, 0u);
}

TEST(BiasForce, VelocityTermsDeliverTheRateOfKineticEnergyChange) {
    // Without gravity, q̇ᵀ·c = ½ q̇ᵀ·Ṁ·q̇ (c = Ṁq̇ − ½∂(q̇ᵀMq̇)/∂q).
    auto options = base_options();
    options.disable_gravity = true;
    World w(make_model(mixed_tree(), options));
    const std::vector<float> pos = mixed_pose();
    const std::vector<float> vel{0.3f, -0.2f, 0.5f, 0.7f, -0.4f, 0.2f, 1.1f, -0.5f, 0.3f, 0.2f, -0.6f, 0.9f};
    const Eigen::Map<const Eigen::VectorXf> qd(vel.data(), 12);
    w.dofs().pos = pos;
    w.dofs().vel = vel;
    // The bias is copied because mass_at overwrites the positions and evaluates the same world
    // again.
    const std::vector<float> bias = inertia_and_bias(w).bias_force;
    const auto& scene = w.scene();
    // Moves the whole pose along the constant velocity vel for a time t, where moved changes a
    // single DOF. A ball joint turns by |ω|t about ω; the direction needs a nonzero ω, which both
    // balls have here.
    const auto advanced = [&](float t) {
        std::vector<float> p = pos;
        for (const auto& joint : scene.joints.joints) {
            const auto qp = joint.dof_pos_index, qv = joint.dof_vel_index;
            if (joint.kind == rc::model::joint::kBall) {
                const Eigen::Quaternionf q(p[qp + 3], p[qp], p[qp + 1], p[qp + 2]);
                const Eigen::Vector3f om(vel[qv], vel[qv + 1], vel[qv + 2]);
                const Eigen::Quaternionf r = q * Eigen::Quaternionf(Eigen::AngleAxisf(om.norm() * t, om.normalized()));
                p[qp] = r.x(), p[qp + 1] = r.y(), p[qp + 2] = r.z(), p[qp + 3] = r.w();
            } else {
                for (std::uint64_t k = 0; k < joint.num_dof(); ++k) p[qp + k] += t * vel[qv + k];
            }
        }
        return p;
    };
    // Leaves w at the shifted pose, so nothing after it may rely on the original positions. The
    // matrix is returned by value, which lets two results be subtracted.
    const auto mass_at = [&](const std::vector<float>& p) {
        w.dofs().pos = p;
        return Eigen::MatrixXf(block(w, inertia_and_bias(w), 0));
    };
    const float h = 1e-3f;
    // A central difference along the motion gives Ṁ as a whole, with no need for a derivative per
    // DOF.
    const Eigen::MatrixXf m_dot = (mass_at(advanced(h)) - mass_at(advanced(-h))) / (2 * h);
    const float power = qd.dot(Eigen::Map<const Eigen::VectorXf>(bias.data(), 12));
    EXPECT_NEAR(power, 0.5f * qd.dot(m_dot * qd), 2e-3f);
    // Guards against an empty pass: if both sides were zero, the comparison above would hold
    // whatever the velocity terms do.
    EXPECT_GT(std::abs(power), 1e-2f);
}

TEST(InertiaMatrix, TwoLinkPlanarArmMatchesClosedFormMassAndCoriolis) {
    // Point masses at the link ends, hinges about z, gravity along z: the
    // classic two-link arm with no gravity term in the plane.
    const float m1 = 1.3f, m2 = 0.9f, l1 = 0.8f, l2 = 0.6f;
    LowPhySceneBuilder b(2);
    b.add_link(hinge(0, at({0, 0, 0}), body(m1, {l1, 0, 0})));
    b.add_link(hinge(1, at({l1, 0, 0}), body(m2, {l2, 0, 0})));
    World w(make_model(std::move(b)));
    const float q2 = 0.7f, qd1 = 1.5f, qd2 = -0.8f;
    w.dofs().pos = {0.3f, q2};
    w.dofs().vel = {qd1, qd2};
    const auto& out = inertia_and_bias(w);
    const float c2 = std::cos(q2), s2 = std::sin(q2);
    Eigen::Matrix2f expected;
    // With cos 0.7 ≈ 0.765 the entries are about 2.393, 0.654 and 0.324. The first is m1·0.64 +
    // m2·(1.0 + 0.96·0.765).
    expected << m1 * l1 * l1 + m2 * (l1 * l1 + l2 * l2 + 2 * l1 * l2 * c2), m2 * (l2 * l2 + l1 * l2 * c2),
        m2 * (l2 * l2 + l1 * l2 * c2), m2 * l2 * l2;
    EXPECT_LE((block(w, out, 0) - expected).cwiseAbs().maxCoeff(), 1e-5f);
    // Here h is about -0.278. The first torque is h·(-2.4 + 0.64) ≈ 0.490 and the second is
    // 0.278·2.25 ≈ 0.626.
    const float h = -m2 * l1 * l2 * s2;
    EXPECT_NEAR(out.bias_force[0], h * (2 * qd1 * qd2 + qd2 * qd2), 1e-5f);
    EXPECT_NEAR(out.bias_force[1], -h * qd1 * qd1, 1e-5f);
}

TEST(InertiaMatrix, FreeBodyBlockHoldsMassAndRotationalInertia) {
    LowPhySceneBuilder b(2);
    add_free_body(b, body(2.5f, {0, 0, 0}, {0.1f, 0.2f, 0.3f}));
    World w(make_model(std::move(b)));
    // The last four values are the identity quaternion. With body and world axes aligned and the
    // centre of mass at the origin, translation and rotation do not couple and the block is
    // diagonal.
    w.dofs().pos = {1, 2, 3, 0, 0, 0, 1};
    Eigen::Matrix<float, 6, 6> expected = Eigen::Matrix<float, 6, 6>::Zero();
    expected.diagonal() << 2.5f, 2.5f, 2.5f, 0.1f, 0.2f, 0.3f;
    EXPECT_LE((block(w, inertia_and_bias(w), 0) - expected).cwiseAbs().maxCoeff(), 1e-6f);
}

TEST(InertiaMatrix, ArmatureGoesOnTheDiagonalOfEveryDofOfItsJoint) {
    const auto build = [](float armature) {
        LowPhySceneBuilder b(2);
        auto ball = link(0, rc::model::joint::kBall, at({0, 0, 0}), body(1.0f, {0, 0, -0.5f}, {0.1f, 0.1f, 0.1f}));
        ball.armature = armature;
        b.add_link(ball);
        auto elbow = hinge(1, at({0, 0, -1}), body(1.0f, {0, 0, -0.5f}, {0.1f, 0.1f, 0.1f}), Eigen::Vector3f::UnitX());
        elbow.armature = 2 * armature;
        b.add_link(elbow);
        return b;
    };
    World bare(make_model(build(0.0f)));
    World armed(make_model(build(0.25f)));
    // Subtracting the same arm without armature cancels the link inertias, so just the added
    // diagonal is left: 0.25 on the three ball DOFs and 0.5 on the elbow. Nothing may appear off
    // the diagonal.
    const Eigen::MatrixXf diff = block(armed, inertia_and_bias(armed), 0) - block(bare, inertia_and_bias(bare), 0);
    Eigen::MatrixXf expected = Eigen::MatrixXf::Zero(4, 4);
    expected.diagonal() << 0.25f, 0.25f, 0.25f, 0.5f;
    EXPECT_LE((diff - expected).cwiseAbs().maxCoeff(), 1e-6f);
}

TEST(InertiaMatrix, BranchesAreUncoupledAndArticulationsFollowEachOther) {
    LowPhySceneBuilder b(2);
    const auto base = b.add_link(hinge(0, at({0, 0, 0}), body(1.0f, {0.1f, 0, 0}, {0.1f, 0.1f, 0.1f})));
    b.add_link(hinge(base, at({0.2f, 0.3f, 0}), body(1.0f, {0.2f, 0, 0}, {0.1f, 0.1f, 0.1f})));
    b.add_link(hinge(base, at({0.2f, -0.3f, 0}), body(1.0f, {0.2f, 0, 0}, {0.1f, 0.1f, 0.1f})));
    b.add_link(link(0, rc::model::joint::kSlide, at({3, 0, 0}), body(2.0f, {0, 0, 0}), Eigen::Vector3f::UnitX()));
    World w(make_model(std::move(b)));
    w.dofs().pos = {0.3f, 0.5f, -0.4f, 0.1f};
    // Stale values in the world's lists are not carried over.
    w.state.components.insert(InertiaMatrixBiasForce{std::vector<float>(10, 7.0f), {}});
    const auto& out = inertia_and_bias(w);
    ASSERT_EQ(out.mass_matrix.size(), 9u + 1u);
    const Eigen::MatrixXf tree = block(w, out, 0);
    // DOFs 1 and 2 sit on sibling branches, and moving one does not move the other's link, so
    // their entry is exactly zero. DOF 0 carries both branches and couples with each.
    EXPECT_EQ(tree(1, 2), 0.0f);
    EXPECT_EQ(tree(2, 1), 0.0f);
    EXPECT_NE(tree(0, 1), 0.0f);
    EXPECT_NE(tree(0, 2), 0.0f);
    // The second block starts right after the nine values of the first. A slide along x has no
    // lever arm, so its single entry is the mass of 2.
    EXPECT_FLOAT_EQ(out.mass_matrix[9], 2.0f);
}

TEST(InertiaMatrix, WorldLinkAloneGivesEmptyLists) {
    World w(make_model(LowPhySceneBuilder(2)));
    // Link 0 has no DOF and belongs to no block, so a scene without joints is valid input and
    // yields zero-length results.
    const auto& out = inertia_and_bias(w);
    EXPECT_TRUE(out.mass_matrix.empty());
    EXPECT_TRUE(out.bias_force.empty());
}

/// A pendulum of mass m at distance l below a hinge about x.
World pendulum(float m, float l, const rc::model::options::Options& options = base_options()) {
    LowPhySceneBuilder b(2);
    b.add_link(hinge(0, at({0, 0, 2}), body(m, {0, 0, -l}), Eigen::Vector3f::UnitX()));
    return World(make_model(std::move(b), options));
}

TEST(BiasForce, PendulumHoldsAgainstGravity) {
    const float m = 1.7f, l = 0.9f;
    World w = pendulum(m, l);
    for (const float theta : {0.0f, 0.4f, -1.3f, 2.5f}) {
        w.dofs().pos = {theta};
        // The torque grows with the horizontal distance l sin θ. At θ = 0.4 it is
        // 1.7·9.81·0.9·0.389 ≈ 5.84, and at θ = 0 the mass hangs straight down and needs none.
        EXPECT_NEAR(inertia_and_bias(w).bias_force[0], m * 9.81f * l * std::sin(theta), 1e-5f) << theta;
    }
}

TEST(BiasForce, GravityOverrideAndDisableGravity) {
    const float m = 1.0f, l = 0.5f, theta = 0.6f;
    auto options = base_options();
    World w = pendulum(m, l, options);
    w.dofs().pos = {theta};
    // The override lives in the state, not in the model's options, and replaces 9.81 by 2.0. The
    // expected torque is 1·2·0.5·sin 0.6 ≈ 0.565.
    rc::model::options::set_gravity_override(w.state.components, Eigen::Vector3f(0, 0, -2.0f));
    EXPECT_NEAR(inertia_and_bias(w).bias_force[0], m * 2.0f * l * std::sin(theta), 1e-6f);

    options.disable_gravity = true;
    World off = pendulum(m, l, options);
    off.dofs().pos = {theta};
    rc::model::options::set_gravity_override(off.state.components, Eigen::Vector3f(0, 0, -2.0f));
    // Disabling gravity wins over an override that is also set. The pendulum is at rest, so
    // nothing else contributes and the result is exactly zero.
    EXPECT_EQ(inertia_and_bias(off).bias_force[0], 0.0f);
}

TEST(BiasForce, FreeBodyAtRestCarriesItsWeightWithoutTorque) {
    const float m = 3.0f;
    LowPhySceneBuilder b(2);
    add_free_body(b, body(m, {0, 0, 0}, {0.1f, 0.2f, 0.3f}));
    World w(make_model(std::move(b)));
    const Eigen::Quaternionf q(Eigen::AngleAxisf(0.8f, Eigen::Vector3f(1, 2, 3).normalized()));
    w.dofs().pos = {0.5f, -1, 2, q.x(), q.y(), q.z(), q.w()};
    const auto& bias = inertia_and_bias(w).bias_force;
    // The translation DOFs follow world axes, so the weight of 29.43 appears on z however the body
    // is turned. The centre of mass lies on the rotation centre, so the torques are zero.
    const std::vector<float> expected{0, 0, 9.81f * m, 0, 0, 0};
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(bias[k], expected[k], 1e-5f) << k;
}

TEST(BiasForce, ExternalForcesAreSubtractedExceptOnVirtualLinks) {
    const float m = 2.0f;
    LowPhySceneBuilder b(2);
    const auto body_link = add_free_body(b, body(m, {0, 0, 0}, {0.1f, 0.1f, 0.1f}));
    World w(make_model(std::move(b)));
    auto& dynamics = w.state.components.get_mut<rc::data::dynamics::DynamicsData>();
    const ForceVector push{{0, 0, 0}, {0, 0, 5.0f}};
    dynamics.add_external_force(1, push);  // the virtual translation link
    // A push on the virtual link changes nothing: the full weight of 19.62 remains.
    EXPECT_NEAR(inertia_and_bias(w).bias_force[2], 9.81f * m, 1e-5f);

    // On the body: a lifting force and a torque about x, both in its frame.
    dynamics.add_external_force(body_link, ForceVector{{0.7f, 0, 0}, {0, 0, 5.0f}});
    const auto& bias = inertia_and_bias(w).bias_force;
    // The bias force is what the joints must supply, so a lift of 5 lowers it to 14.62 and the
    // torque shows up with its sign reversed. The push on the virtual link is still set and still
    // has no effect.
    EXPECT_NEAR(bias[2], 9.81f * m - 5.0f, 1e-5f);
    EXPECT_NEAR(bias[3], -0.7f, 1e-6f);
}

// The two passes are callable on their own: output lists shorter than the
// links are reported, not written past.
TEST(BiasForce, PassesRefuseOutputListsShorterThanTheLinks) {
    World w = pendulum(1.0f, 0.5f);
    // Run for its effect on the world: the link kinematics read below are then those of a
    // completed evaluation.
    inertia_and_bias(w);
    const auto& inertias = w.model.components().get<rc::model::link::LinkInertias>();
    const auto& links = w.state.components.get<rc::data::kinematics::LinkKinematics>();
    const auto& dynamics = w.state.components.get<rc::data::dynamics::DynamicsData>();
    const std::vector<float> qdd(1, 0.0f);
    const rc::algorithm::rne::InverseDynamicsInput input{qdd, links, dynamics.external_forces, {}};
    std::vector<float> tau(1, 0.0f);
    // The scene has two links, the world and the pendulum, so one acceleration and no forces are
    // both too few. Unlike inverse_dynamics, the separate passes do not size their outputs.
    std::vector<tarquen_math::spatial::spatial_vec::MotionVector> acc(1);
    std::vector<ForceVector> force;
    rc::algorithm::rne::InverseDynamicsOutput output{tau, acc, force};
    EXPECT_THROW(rc::algorithm::rne::forward_pass(w.scene(), inertias, input, output), rc::IndexError);
    EXPECT_THROW(rc::algorithm::rne::backward_pass(w.scene(), input, output), rc::IndexError);
    EXPECT_TRUE(force.empty());
}

TEST(BiasForce, MissingOptionsIsReported) {
    LowPhySceneBuilder b(2);
    b.add_link(hinge(0, at({0, 0, 0}), body(1.0f, {0, 0, 0})));
    // The model is put together by hand instead of through make_model, so no Options component is
    // added and the stage has to panic on the lookup.
    rc::model::Model model = rc::model::Model::make_default();
    rc::sim::add_scene(model, std::move(b));
    World w(std::move(model));
    try {
        ComputeInertiaMatrixBiasForce{}.run_with_mems(w.ctx(), vorrik_utils::mem::mem_pool());
        FAIL();
    } catch (const vorrik_utils::Panic& e) {
        EXPECT_STREQ(e.what(), "Data not found: \"rararerud_core::model::options::Options\"");
    }
}

}  // namespace
}  // namespace dynamics_test
