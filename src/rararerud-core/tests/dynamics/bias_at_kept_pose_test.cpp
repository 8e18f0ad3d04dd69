// Bias passes at the pose a mass-matrix pass kept give the full pass's bias
// forces bit for bit.

#include "inertia_fixture.hpp"

#include "rararerud_core/algorithm/inertia_matrix_method.hpp"
#include "rararerud_core/data/dynamics.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/model/link.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace dynamics_test {
namespace {

using namespace test_support;
namespace crba = rc::algorithm::inertia_matrix_method::composite_rigidbody_algrithm;
using tarquen_math::spatial::spatial_vec::ForceVector;
using tarquen_math::spatial::spatial_vec::MotionVector;

/// A floating body with a hinge, a slide below it and a ball, then a
/// fixed-base chain whose root frame is tilted and offset: two articulations
/// of unequal size.
rc::model::Model two_articulations() {
    LowPhySceneBuilder b(2);
    const auto base = add_free_body(b, body(3.0f, {0.1f, 0, 0.05f}, {0.2f, 0.3f, 0.4f}));
    const auto arm = b.add_link(hinge(base, at({0, 0.3f, 0}), body(1.0f, {0, 0.2f, 0}, {0.01f, 0.02f, 0.03f}),
                                      Eigen::Vector3f(1, 0, 0)));
    b.add_link(link(arm, rc::model::joint::kSlide, at({0, 0.4f, 0}), body(0.5f, {0, 0, 0.1f}, {0.01f, 0.01f, 0.01f}),
                    Eigen::Vector3f(0, 0.6f, 0.8f)));
    b.add_link(link(base, rc::model::joint::kBall, at({0, -0.3f, 0.1f}), body(1.5f, {0, -0.2f, 0}, {0.05f, 0.02f, 0.05f})));
    const Eigen::Quaternionf tilt(Eigen::AngleAxisf(0.8f, Eigen::Vector3f(1, -2, 1).normalized()));
    // Parent 0 is the world link, so this hinge starts the second articulation. The first has 6 +
    // 1 + 1 + 3 = 11 velocity DOFs and this chain adds 2, so the second one starts at DOF 11 of
    // 13.
    const auto root = b.add_link(hinge(0, at({0.5f, -0.3f, 0.2f}, tilt), body(1.2f, {0.3f, 0.05f, 0}, {0.02f, 0.01f, 0.03f}),
                                       Eigen::Vector3f(0, 1, 0)));
    b.add_link(hinge(root, at({0.6f, 0, 0}), body(0.9f, {0.2f, 0, 0.1f}, {0.01f, 0.02f, 0.01f})));
    return make_model(std::move(b));
}

// Comparing bit patterns is stricter than comparing floats: 0.0f and -0.0f are equal as floats but
// differ here, while a NaN matches a NaN with the same bits.
std::vector<std::uint32_t> bits(const std::vector<float>& values) {
    std::vector<std::uint32_t> out;
    for (const float v : values) out.push_back(std::bit_cast<std::uint32_t>(v));
    return out;
}

TEST(BiasForceAtKeptPose, EqualsAFullPassBitForBitForEverySelectedArticulation) {
    World w(two_articulations());
    const auto& scene = w.scene();
    ASSERT_EQ(scene.articulations.articulations.size(), 2u);
    const auto& inertias = w.model.components().get<rc::model::link::LinkInertias>();
    auto& pools = vorrik_utils::mem::mem_pool();
    const std::size_t nv = scene.num_dof_vel;
    const std::uint64_t first_of_second = scene.articulations.articulations[1].dof_start;
    // Declared outside the seed loop, so one object is refilled at each new pose and terms left
    // over from the previous seed would show up as a mismatch.
    crba::PoseTerms pose;
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (float& p : w.dofs().pos) p = u(rng);
        for (const auto& joint : scene.joints.joints) {
            // The random draw leaves the quaternion at an arbitrary length; its four consecutive
            // values must have norm 1 to describe a pure rotation.
            if (joint.kind == rc::model::joint::kBall) Eigen::Map<Eigen::Vector4f>(&w.dofs().pos[joint.dof_pos_index]).normalize();
        }
        for (float& v : w.dofs().vel) v = 3.0f * u(rng);
        auto& dynamics = w.state.components.get_mut<rc::data::dynamics::DynamicsData>();
        // Clears what the previous seed left, so that the forces drawn below are the ones acting.
        std::fill(dynamics.external_forces.begin(), dynamics.external_forces.end(), ForceVector::zero());
        // Starting at 1 skips the world link, and the step of 2 leaves the links between unloaded,
        // so links with and without an external force are both covered.
        for (std::size_t i = 1; i < scene.links.size(); i += 2) {
            dynamics.add_external_force(i, ForceVector{{u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}});
        }
        inertia_and_bias(w);
        const auto& kinematics = w.state.components.get<rc::data::kinematics::LinkKinematics>();
        const MotionVector gravity{{0, 0, 0}, {0, 0, 9.81f}};
        std::vector<float> matrix(scene.articulations.mass_matrix_size, 0.0f), start(nv, 0.0f);
        // Fills `pose` while running with the world's own velocities. The passes below use other
        // velocities, so a kept term that depended on velocity would break the comparison.
        crba::compute_inertia_matrix_and_bias_force(
            scene, inertias, {kinematics.local_transforms, matrix},
            {kinematics, w.dofs().vel, dynamics.external_forces, gravity, start}, pose, pools);

        std::vector<float> other(nv);
        for (float& v : other) v = 3.0f * u(rng);
        for (const bool roots_from_dof_vel : {false, true}) {
            // Both kinds of pass take their input from here, so for a given flag they differ in
            // nothing but the vector they write to.
            const auto input = [&](std::vector<float>& out) {
                crba::BiasForceInput in{kinematics, other, dynamics.external_forces, gravity, out};
                in.roots_from_dof_vel = roots_from_dof_vel;
                return in;
            };
            // The -7 marks entries that a pass has not written, which a zero start could not tell
            // from a computed zero.
            std::vector<float> full(nv, 0.0f), kept(nv, 0.0f), only_first(nv, -7.0f);
            crba::compute_inertia_matrix_and_bias_force(scene, inertias, {kinematics.local_transforms, matrix},
                                                        input(full), pools);
            crba::compute_bias_force_at_pose(scene, pose, input(kept), std::vector<std::uint8_t>{1, 1});
            EXPECT_EQ(bits(kept), bits(full)) << "seed " << seed << ", roots from DOF velocities " << roots_from_dof_vel;
            // The mask has one byte per articulation, in scene order. With 0 for the second, DOFs
            // 11 and 12 must still hold -7 while DOFs 0 to 10 match the full pass.
            crba::compute_bias_force_at_pose(scene, pose, input(only_first), std::vector<std::uint8_t>{1, 0});
            for (std::size_t d = 0; d < nv; ++d) {
                EXPECT_EQ(only_first[d], d < first_of_second ? full[d] : -7.0f) << "DOF " << d << ", seed " << seed;
            }
        }
    }
}

}  // namespace
}  // namespace dynamics_test
