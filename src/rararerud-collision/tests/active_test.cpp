// Which contacts become active: the gap band, and contacts that separate.

#include "test_support/contact_fixture.hpp"

#include <gtest/gtest.h>

namespace contact_test {
namespace {

/// A ball 5 mm above a plane, detected through a 20 mm margin, the ball's
/// gap `gap`, stepped by PGS on the dense back end.
struct Hovering {
    CompiledWorld world;
    std::uint64_t ball;

    Hovering(const scene::tsd::force::ConstraintForceModel& contact_model, float gap)
        : world(scene::compile_world(scene_of(contact_model, gap), contact_plugins()), SolverBackend::Dense),
          ball(world.low_link("ball")) {}

    static scene::tsd::World scene_of(const scene::tsd::force::ConstraintForceModel& contact_model, float gap) {
        const auto surface = [&](scene::tsd::multibody::geom::Geometry g) {
            g = with_contact(std::move(g), 0.5f);
            g.physics_material.contact_model = contact_model;
            return g;
        };
        auto ball = surface(ball_geom(0.1f));
        ball.gap = gap;
        auto out = contact_world({free_ball("ball", 1.0f, 0.1f, {0.0f, 0.0f, 0.105f}, ball)}, all_solvers()[0]);
        out.hierarchy.geoms.push_back(surface(plane_geom()));
        out.simulate_option.override_contact_margin = 0.02f;
        return out;
    }
};

struct GapCase {
    float gap;
    bool active;
    float depth;
};

class GapBand : public ::testing::TestWithParam<GapCase> {};

TEST_P(GapBand, ShiftsContactsBeyondItAndLeavesTheOthersInactive) {
    Hovering hovering(contact_material(0.5f).contact_model, GetParam().gap);
    CompiledWorld& world = hovering.world;
    world.step();
    const auto& set = contacts(world);
    ASSERT_EQ(set.contacts.size(), 1u);
    EXPECT_EQ(set.contact_to_active[0] != rcol::low::data::kNone, GetParam().active);
    EXPECT_NEAR(set.contacts[0].depth, GetParam().depth, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Gaps, GapBand,
                         ::testing::Values(GapCase{0.0f, true, -0.015f}, GapCase{0.01f, true, -0.005f},
                                           GapCase{0.02f, false, -0.015f}));

TEST(SeparatingContacts, StayActiveUnderEveryModel) {
    // Dropping a separating hard contact made resting contacts flicker; the
    // solver's non-negative impulse lets it go instead.
    const ConstraintForceModel hard{ConstraintForceModel::Hard{0.0f, 0.2f}};
    for (const ConstraintForceModel& model : {hard, contact_material(0.5f).contact_model}) {
        Hovering hovering(model, 0.0f);
        CompiledWorld& world = hovering.world;
        world.set_velocity(hovering.ball, {0.0f, 0.0f, 1.0f});
        world.step();
        ASSERT_EQ(contacts(world).contacts.size(), 1u);
        EXPECT_EQ(contacts(world).active_contacts.size(), 1u);
        EXPECT_GT(world.scratch->entries.get<rcol::low::data::ContactPipelineData>().constraints.force_entries.at(0).normal_velocity,
                  0.0f);
        EXPECT_GT(world.velocity(hovering.ball).z(), 0.9f);
    }
}

}  // namespace
}  // namespace contact_test
