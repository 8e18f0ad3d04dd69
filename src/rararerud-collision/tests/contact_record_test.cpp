// What a contact record and its rows carry: the pair's margin (the larger of
// the two), the record point half the margin below collider a's surface, the
// contact point's velocity with its spin, the friction rows' parameters.

#include "test_support/contact_fixture.hpp"

#include "rararerud_collision/plugin.hpp"

#include "rararerud_broadphase/impls/data.hpp"
#include "rararerud_core/pipeline/constraints/constraint_data.hpp"

#include <gtest/gtest.h>

namespace contact_test {
namespace {

using rcol::low::data::ContactPipelineData;

constexpr float kRadius = 0.1f;

/// A free ball at height `z` over a plane, both of `surface`, stepped by PGS
/// on the dense back end.
template <class Surface>
scene::tsd::World ball_on_plane(Surface surface, float z) {
    auto out = contact_world({free_ball("ball", 1.0f, kRadius, {0.0f, 0.0f, z}, surface(ball_geom(kRadius)))}, all_solvers()[0]);
    out.hierarchy.geoms.push_back(surface(plane_geom()));
    return out;
}

const ContactPipelineData& pipeline(const CompiledWorld& w) { return w.scratch->entries.get<ContactPipelineData>(); }

struct MarginCase {
    float plane_margin;
    float ball_margin;
};

class PairMargin : public ::testing::TestWithParam<MarginCase> {};

TEST_P(PairMargin, IsTheLargerOfTheTwoAndPlacesThePointBelowSurfaceA) {
    const float separation = 0.02f;
    auto scene = ball_on_plane([](auto g) { return with_contact(std::move(g), 0.5f); }, kRadius + separation);
    scene.hierarchy.geoms[0].margin = GetParam().plane_margin;
    scene.hierarchy.bodies[0].link.geoms[0].margin = GetParam().ball_margin;
    scene.simulate_option.disable_gravity = true;
    CompiledWorld world(scene::compile_world(std::move(scene), contact_plugins()), SolverBackend::Dense);
    world.step();
    world.scratch->entries.get_mut<rararerud_broadphase::impls::data::BroadPhasePairs>().pairs = {{0, 1}};
    rcol::plugin::CollisionStage{}.run_with_mems({world.world.model(), world.world.state, *world.scratch},
                                                vorrik_utils::mem::mem_pool());
    const auto& set = contacts(world);
    ASSERT_EQ(set.contacts.size(), 1u);
    const auto& c = set.contacts[0];
    const float margin = 0.03f;
    EXPECT_NEAR(c.depth, separation - margin, 1e-6f);
    // Collider a is the plane (z = 0), its normal points up to the ball.
    ASSERT_EQ(c.collider_a, 0u);
    EXPECT_NEAR(c.point.z(), -margin / 2.0f, 1e-6f);
    const auto& entry = pipeline(world).constraints.force_entries.at(0);
    EXPECT_NEAR(entry.band, margin, 1e-6f);
    const auto anchors = rcol::low::data::contact_anchors(c, entry.band);
    EXPECT_NEAR(anchors.a.z(), 0.0f, 1e-6f);
    EXPECT_NEAR(anchors.b.z(), separation, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Margins, PairMargin, ::testing::Values(MarginCase{0.01f, 0.03f}, MarginCase{0.03f, 0.01f}));

TEST(ContactVelocity, IncludesTheSpinAtTheContactPoint) {
    CompiledWorld world(
        scene::compile_world(ball_on_plane([](auto g) { return with_contact(std::move(g), 0.5f); }, kRadius), contact_plugins()),
        SolverBackend::Dense);
    // Sliding at (1, 0.5) m/s while spinning at 4 rad/s about y: the bottom
    // point moves at 1 − 4·0.1 along x.
    world.set_velocity(world.low_link("ball"), {1.0f, 0.5f, 0.0f}, {0.0f, 4.0f, 0.0f});
    world.step();
    const auto& axes = pipeline(world).constraints.slide_axes;
    ASSERT_EQ(axes.size(), 2u);
    Eigen::Vector3f tangential = Eigen::Vector3f::Zero();
    for (const auto& axis : axes) tangential += axis.velocity * axis.direction;
    // Relative velocity of the ball (b) against the plane (a).
    EXPECT_TRUE(tangential.isApprox(Eigen::Vector3f(0.6f, 0.5f, 0.0f), 1e-4f)) << tangential.transpose();
}

TEST(FrictionRows, AddToTheInverseEffectiveMass) {
    CompiledWorld world(
        scene::compile_world(ball_on_plane([](auto g) { return with_contact(std::move(g), 0.5f, 6, 0.01f, 0.001f); }, kRadius),
                             contact_plugins()),
        SolverBackend::Dense);
    world.step();
    // The step's rows lent their parameters to the islanded system.
    const auto& data = world.scratch->entries.get<rc::pipeline::constraints::ConstraintData>();
    ASSERT_FALSE(pipeline(world).rows.empty());
    std::size_t friction_rows = 0;
    for (const auto& row : pipeline(world).rows) {
        if (row.kind == rcol::low::data::ContactRowKind::Normal) continue;
        ++friction_rows;
        EXPECT_EQ(data.system.unilateral.inv_eff_mass_add.at(data.unilateral_order().at(row.row)), 0.001f);
    }
    EXPECT_EQ(friction_rows, 5u);
}

}  // namespace
}  // namespace contact_test
