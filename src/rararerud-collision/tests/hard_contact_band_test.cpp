// Where a `Hard` contact inside a margin holds its surfaces: coming together,
// they stop halfway into the band; placed closer than that (touching), they
// stay where they are. Pushed out to the band's middle at the row's error
// rate, a stack placed touching in a 2 mm margin was thrown up by a
// millimetre a box and landed turned and shifted, and then crept.

#include "test_support/contact_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace contact_test {
namespace {

class HardContactBand : public ::testing::TestWithParam<Solver> {};

/// The default `Hard` material with friction.
PhysMaterial hard_material() {
    PhysMaterial m;
    m.friction = {0.8f, 0.0f, 0.0f};
    m.condim = 3;
    return m;
}

const Eigen::Vector3f kHalf(0.1f, 0.1f, 0.05f);

/// `bodies` on a ground plane, every collider of the hard material, in a margin of `kMargin`.
CompiledWorld band_world(std::vector<scene::tsd::multibody::Body> bodies, const Solver& solver) {
    scene::tsd::World w = contact_world(std::move(bodies), solver, 0.004f);
    w.simulate_option.override_contact_margin = kMargin;
    w.hierarchy.geoms.push_back(with_material(plane_geom(), hard_material()));
    return CompiledWorld(scene::compile_world(std::move(w), contact_plugins()), solver.backend);
}

scene::tsd::multibody::Body box_at(const std::string& name, float z) {
    return free_box(name, 1.0f, kHalf, {0.0f, 0.0f, z}, with_material(box_geom(kHalf), hard_material()));
}

TEST_P(HardContactBand, BoxesPlacedTouchingStayWhereTheyAre) {
    CompiledWorld world = band_world({box_at("lower", kHalf.z()), box_at("upper", 3.0f * kHalf.z())}, GetParam());
    const std::uint64_t lower = world.low_link("lower");
    const std::uint64_t upper = world.low_link("upper");
    world.step();
    const float lower_start = world.position(lower).z();
    const float upper_start = world.position(upper).z();
    float rise = 0.0f;
    float sink = 0.0f;
    for (int i = 0; i < 250; ++i) {
        world.step();
        for (const auto& [link, start] : {std::pair{lower, lower_start}, std::pair{upper, upper_start}}) {
            rise = std::max(rise, world.position(link).z() - start);
            sink = std::max(sink, start - world.position(link).z());
        }
    }
    // Held where they touch: no push to the band's middle (a millimetre a
    // contact), and no sinking beyond the slop each contact overlaps by.
    EXPECT_LT(rise, 1e-5f);
    EXPECT_LT(sink, 2.5e-4f);
}

TEST_P(HardContactBand, ABoxLoweredOntoTheGroundRestsHalfwayIntoTheBand) {
    const float released = 0.005f;
    CompiledWorld world = band_world({box_at("box", kHalf.z() + released)}, GetParam());
    const std::uint64_t box = world.low_link("box");
    world.step(250);
    const float settled = world.position(box).z() - kHalf.z();
    EXPECT_NEAR(settled, kMargin / 2.0f, 5e-5f);
    world.step(250);
    EXPECT_NEAR(world.position(box).z() - kHalf.z(), settled, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Solvers, HardContactBand, ::testing::ValuesIn(all_solvers()),
                         [](const ::testing::TestParamInfo<Solver>& info) { return info.param.name; });

}  // namespace
}  // namespace contact_test
