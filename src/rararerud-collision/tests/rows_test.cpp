// Which rows a contact gets: condim against the friction model's direction count.

#include "test_support/contact_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace contact_test {
namespace {

using rcol::low::data::ContactRowKind;

// Expected row counts by kind for one contact; the normal row is left out because it is 1 in every
// case.
struct RowCase {
    std::uint8_t condim;
    std::uint64_t friction_model;
    std::size_t slide, spin, roll;
};

class ContactRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(ContactRows, FollowCondimAndFrictionModel) {
    const auto surface = [&](scene::tsd::multibody::geom::Geometry g) {
        return with_contact(std::move(g), 0.5f, GetParam().condim, 0.01f, 0.001f);
    };
    auto scene = contact_world({free_ball("ball", 1.0f, 0.1f, {0.0f, 0.0f, 0.1f}, surface(ball_geom(0.1f)))}, all_solvers()[0]);
    scene.hierarchy.geoms.push_back(surface(plane_geom()));
    scene.simulate_option.friction_model = GetParam().friction_model;
    CompiledWorld world(scene::compile_world(std::move(scene), contact_plugins()), SolverBackend::Dense);
    world.step(2);
    const auto& rows = world.scratch->entries.get<rcol::low::data::ContactPipelineData>().rows;
    const auto count = [&](ContactRowKind kind) {
        return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [&](const auto& r) { return r.kind == kind; }));
    };
    // Stops here unless there is exactly one contact: the counts below are totals over all rows
    // and equal the per-contact numbers only then.
    ASSERT_EQ(contacts(world).active_contacts.size(), 1u);
    EXPECT_EQ(count(ContactRowKind::Normal), 1u);
    EXPECT_EQ(count(ContactRowKind::Slide), GetParam().slide);
    EXPECT_EQ(count(ContactRowKind::Spin), GetParam().spin);
    EXPECT_EQ(count(ContactRowKind::Roll), GetParam().roll);
    // Numbering runs on across the kinds without restarting: condim 6 with four directions gives 1
    // + 4 + 1 + 4 = 10 rows, numbered 0 to 9.
    for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(rows[k].sub_index, k);
}

// Condim 3 adds slide rows, 4 adds the spin row, 5 gives the same as 4, and 6 adds roll rows. The
// direction count changes slide and roll alike but leaves spin at 1: 0 removes both, and 1 still
// gives two of each, as 2 does.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContactRows,
    ::testing::Values(RowCase{1, 2, 0, 0, 0}, RowCase{3, 2, 2, 0, 0}, RowCase{4, 2, 2, 1, 0}, RowCase{5, 2, 2, 1, 0},
                      RowCase{6, 2, 2, 1, 2}, RowCase{6, 4, 4, 1, 4}, RowCase{6, 0, 0, 1, 0}, RowCase{6, 1, 2, 1, 2}),
    [](const auto& info) {
        return "condim_" + std::to_string(info.param.condim) + "_directions_" + std::to_string(info.param.friction_model);
    });

TEST(FrictionModel, MoreThanFiveDirectionsIsRefusedAndLeavesTheModelUnchanged) {
    SceneMaker scene;
    scene.add_material(contact_material(0.5f));
    auto model = rc::sim::build_model(std::move(scene.builder), step_options(all_solvers()[0]));
    const std::size_t before = model.components().size();
    try {
        // Six is the first count past the limit. The component count taken before the call shows
        // that a refusal leaves nothing added.
        rcol::builder::install_contact_handling(model, {.friction_model = 6});
        FAIL() << "no error";
    } catch (const rcol::builder::ContactCompileError& e) {
        EXPECT_STREQ(e.what(), "Friction model does not allowed more than 5!");
    }
    EXPECT_EQ(model.components().size(), before);
}

}  // namespace
}  // namespace contact_test
