// Which contacts become active: the gap band, and contacts that separate.

#include "contact_fixture.hpp"

#include <gtest/gtest.h>

namespace contact_test {
namespace {

/// A ball 5 mm above a plane, detected through a 20 mm margin.
struct Hovering {
    SceneMaker scene;
    std::uint64_t ball = 0;
    rc::model::Model model;

    explicit Hovering(const PhysMaterial& material, float gap) {
        const std::uint64_t m = scene.add_material(material);
        ball = scene.add_free_body(sphere_inertia(1.0f, 0.1f));
        scene.add_collider(0, plane(), m);
        scene.add_collider(ball, sphere(0.1f), m);
        model = scene.finish(step_options(all_solvers()[0]), {.override_contact_margin = 0.02f});
        model.components_mut().get_mut<rc::model::scene::LowPhyScene>().colliders[1].gap = gap;
    }
};

struct GapCase {
    float gap;
    bool active;
    float depth;
};

class GapBand : public ::testing::TestWithParam<GapCase> {};

TEST_P(GapBand, ShiftsContactsBeyondItAndLeavesTheOthersInactive) {
    Hovering hovering(contact_material(0.5f), GetParam().gap);
    ContactWorld world(hovering.model, SolverBackend::Dense);
    world.place(hovering.ball, {0.0f, 0.0f, 0.105f});
    world.step();
    const auto& set = world.contacts();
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
    PhysMaterial hard = contact_material(0.5f);
    hard.contact_model = ConstraintForceModel{ConstraintForceModel::Hard{0.0f, 0.2f}};
    for (const PhysMaterial& material : {hard, contact_material(0.5f)}) {
        Hovering hovering(material, 0.0f);
        ContactWorld world(hovering.model, SolverBackend::Dense);
        world.place(hovering.ball, {0.0f, 0.0f, 0.105f}, {0.0f, 0.0f, 1.0f});
        world.step();
        ASSERT_EQ(world.contacts().contacts.size(), 1u);
        EXPECT_EQ(world.contacts().active_contacts.size(), 1u);
        EXPECT_GT(world.pipeline().constraints.force_entries.at(0).normal_velocity, 0.0f);
        EXPECT_GT(world.velocity(hovering.ball).z(), 0.9f);
    }
}

}  // namespace
}  // namespace contact_test
