// What a contact record and its rows carry: the pair's margin (the larger of
// the two), the record point half the margin below collider a's surface, the
// contact point's velocity with its spin, the friction rows' parameters.

#include "small_scenes.hpp"

#include "rararerud_collision/plugin.hpp"

#include "rararerud_broadphase/impls/data.hpp"
#include "rararerud_core/pipeline/constraints/constraint_data.hpp"

#include <gtest/gtest.h>

namespace contact_test {
namespace {

constexpr float kRadius = 0.1f;

struct MarginCase {
    float plane_margin;
    float ball_margin;
};

class PairMargin : public ::testing::TestWithParam<MarginCase> {};

TEST_P(PairMargin, IsTheLargerOfTheTwoAndPlacesThePointBelowSurfaceA) {
    BallOnPlane b(contact_material(0.5f), kRadius);
    const std::uint64_t ball = b.ball;
    auto options = step_options(all_solvers()[0]);
    options.disable_gravity = true;
    rc::model::Model model = b.scene.finish(options);
    auto& colliders = model.components_mut().get_mut<rc::model::scene::LowPhyScene>().colliders;
    colliders[0].margin = GetParam().plane_margin;
    colliders[1].margin = GetParam().ball_margin;
    ContactWorld world(model, SolverBackend::Dense);
    const float separation = 0.02f;
    world.place(ball, {0.0f, 0.0f, kRadius + separation});
    world.step();
    world.scratch->entries.get_mut<rararerud_broadphase::impls::data::BroadPhasePairs>().pairs = {{0, 1}};
    rcol::plugin::CollisionStage{}.run_with_mems({world.world.model(), world.world.state, *world.scratch},
                                                vorrik_utils::mem::mem_pool());
    const auto& set = world.contacts();
    ASSERT_EQ(set.contacts.size(), 1u);
    const auto& c = set.contacts[0];
    const float margin = 0.03f;
    EXPECT_NEAR(c.depth, separation - margin, 1e-6f);
    // Collider a is the plane (z = 0), its normal points up to the ball.
    ASSERT_EQ(c.collider_a, 0u);
    EXPECT_NEAR(c.point.z(), -margin / 2.0f, 1e-6f);
    const auto& entry = world.pipeline().constraints.force_entries.at(0);
    EXPECT_NEAR(entry.band, margin, 1e-6f);
    const auto anchors = rcol::low::data::contact_anchors(c, entry.band);
    EXPECT_NEAR(anchors.a.z(), 0.0f, 1e-6f);
    EXPECT_NEAR(anchors.b.z(), separation, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Margins, PairMargin, ::testing::Values(MarginCase{0.01f, 0.03f}, MarginCase{0.03f, 0.01f}));

TEST(ContactVelocity, IncludesTheSpinAtTheContactPoint) {
    BallOnPlane b(contact_material(0.5f), kRadius);
    const std::uint64_t ball = b.ball;
    const auto model = b.scene.finish(step_options(all_solvers()[0]), {.friction_model = 2});
    ContactWorld world(model, SolverBackend::Dense);
    // Sliding at (1, 0.5) m/s while spinning at 4 rad/s about y: the bottom
    // point moves at 1 − 4·0.1 along x.
    world.place(ball, {0.0f, 0.0f, kRadius}, {1.0f, 0.5f, 0.0f}, {0.0f, 4.0f, 0.0f});
    world.step();
    const auto& axes = world.pipeline().constraints.slide_axes;
    ASSERT_EQ(axes.size(), 2u);
    Eigen::Vector3f tangential = Eigen::Vector3f::Zero();
    for (const auto& axis : axes) tangential += axis.velocity * axis.direction;
    // Relative velocity of the ball (b) against the plane (a).
    EXPECT_TRUE(tangential.isApprox(Eigen::Vector3f(0.6f, 0.5f, 0.0f), 1e-4f)) << tangential.transpose();
}

TEST(FrictionRows, AddToTheInverseEffectiveMass) {
    BallOnPlane b(contact_material(0.5f, 6, 0.01f, 0.001f), kRadius);
    const std::uint64_t ball = b.ball;
    const auto model = b.scene.finish(step_options(all_solvers()[0]));
    ContactWorld world(model, SolverBackend::Dense);
    world.place(ball, {0.0f, 0.0f, kRadius});
    world.step();
    const auto& buffer = world.scratch->entries.get<rc::pipeline::constraints::ConstraintData>().buffers.unilateral;
    ASSERT_FALSE(world.pipeline().rows.empty());
    std::size_t friction_rows = 0;
    for (const auto& row : world.pipeline().rows) {
        if (row.kind == rcol::low::data::ContactRowKind::Normal) continue;
        ++friction_rows;
        EXPECT_EQ(buffer.params_at(row.row).inv_eff_mass_add, 0.001f);
    }
    EXPECT_EQ(friction_rows, 5u);
}

}  // namespace
}  // namespace contact_test
