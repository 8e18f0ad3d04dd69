#include "inertia_fixture.hpp"

#include "rararerud_core/algorithm/inertia_matrix_method.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace dynamics_test {
namespace {

using namespace test_support;

using rc::pipeline::inertia_force::InertiaMatrixBiasForce;

struct Chain {
    std::string name;
    std::size_t links;
    float length;
    /// The last link's body.
    RigidBodyInertia tip;
};

Eigen::Vector3f hinge_axis(std::size_t i) { return i % 2 == 0 ? Eigen::Vector3f::UnitY() : Eigen::Vector3f::UnitX(); }

/// Links of `length` along their own z on hinges of alternating axes, bent
/// a little at every joint, ending in `tip`; the mass matrix's last diagonal
/// entry and the last bias force, at rest under gravity.
std::pair<float, float> last_entries(const Chain& c, PluckerTransform& tip_pose) {
    LowPhySceneBuilder b(2);
    std::vector<float> pose;
    for (std::size_t i = 0; i < c.links; ++i) {
        const bool last = i + 1 == c.links;
        const float m = 1.0f - 0.5f * static_cast<float>(i) / static_cast<float>(c.links);
        b.add_link(hinge(i, at({0, 0, i == 0 ? 0.0f : c.length}),
                         last ? c.tip : body(m, {0.02f, 0, 0.5f * c.length}, {0.05f, 0.06f, 0.01f}), hinge_axis(i)));
        pose.push_back(0.2f * std::sin(1.7f * static_cast<float>(i)));
    }
    World w(make_model(std::move(b)));
    w.dofs().pos = pose;
    const InertiaMatrixBiasForce& out = inertia_and_bias(w);
    tip_pose = w.globals().at(c.links);
    return {out.mass_matrix.at(c.links * c.links - 1), out.bias_force.at(c.links - 1)};
}

TEST(InertiaMatrix, FarLinkKeepsItsOwnInertiaAndWeight) {
    // The last joint moves only the last link, so its diagonal entry is that
    // link's own inertia about the joint axis and, at rest, its bias is that
    // link's weight about the axis: both as for the link alone on the world
    // in the same pose, however far it is from the chain's root.
    const std::vector<Chain> chains{
        {"10 links of 2.5 m", 10, 2.5f, body(0.8f, {0.03f, 0, 1.25f}, {0.4f, 0.42f, 0.02f})},
        {"40 links of 2.5 m", 40, 2.5f, body(0.8f, {0.03f, 0, 1.25f}, {0.4f, 0.42f, 0.02f})},
        {"80 links of 2.5 m", 80, 2.5f, body(0.8f, {0.03f, 0, 1.25f}, {0.4f, 0.42f, 0.02f})},
        {"fingertip of a 2.1 m arm", 7, 0.3f, body(0.005f, {0.002f, 0, 0.005f}, {1e-9f, 1e-9f, 1e-9f})},
    };
    for (const Chain& c : chains) {
        SCOPED_TRACE(c.name);
        PluckerTransform tip_pose;
        const auto [diagonal, bias] = last_entries(c, tip_pose);
        LowPhySceneBuilder alone(2);
        alone.add_link(hinge(0, tip_pose, c.tip, hinge_axis(c.links - 1)));
        World w(make_model(std::move(alone)));
        w.dofs().pos = {0.0f};
        const InertiaMatrixBiasForce& out = inertia_and_bias(w);
        const float alone_diagonal = out.mass_matrix.at(0), alone_bias = out.bias_force.at(0);
        // Sixteen float roundings (unit roundoff 2⁻²⁴): the alone link's own
        // arithmetic, the one rounding of the chain's entry, and the chain's
        // turned frames drifting from orthonormal.
        const float bound = 8.0f * std::numeric_limits<float>::epsilon();
        EXPECT_LE(std::abs(diagonal - alone_diagonal), bound * alone_diagonal)
            << diagonal << " alone " << alone_diagonal;
        EXPECT_LE(std::abs(bias - alone_bias), bound * std::abs(alone_bias)) << bias << " alone " << alone_bias;
    }
}

TEST(InertiaMatrix, RefusesAParentOutsideTheLinksArticulation) {
    // Two chains of two links: links 1, 2 and 3, 4.
    LowPhySceneBuilder b(2);
    for (int chain = 0; chain < 2; ++chain) {
        const auto first = b.add_link(hinge(0, at({0, 0, 0}), body(1.0f, {0.1f, 0, 0})));
        b.add_link(hinge(first, at({0.2f, 0, 0}), body(1.0f, {0.1f, 0, 0})));
    }
    World w(make_model(std::move(b)));
    inertia_and_bias(w);
    const auto& inertias = w.model.components().get<rc::model::link::LinkInertias>();
    const auto& kin = w.state.components.get<rc::data::kinematics::LinkKinematics>();
    std::vector<float> mass_matrix(8, 0.0f);
    namespace crba = rc::algorithm::inertia_matrix_method::composite_rigidbody_algrithm;
    // A parent in the articulation before, and one in the articulation after.
    for (const auto& [link, parent] : {std::pair<std::uint64_t, std::uint64_t>{4, 1}, {2, 3}}) {
        SCOPED_TRACE(link);
        rc::model::scene::LowPhyScene scene = w.scene();
        ASSERT_EQ(scene.articulations.articulations.size(), 2u);
        scene.links.at(link).parent = parent;
        EXPECT_THROW(crba::compute_generalized_inertia_matrix(scene, inertias, {kin.local_transforms, mass_matrix},
                                                              vorrik_utils::mem::mem_pool()),
                     rc::IndexError);
    }
}

}  // namespace
}  // namespace dynamics_test
