// A stack of ten boxes stands for ten seconds.

#include "test_support/contact_fixture.hpp"

#include <gtest/gtest.h>

namespace contact_test {
namespace {

class BoxStack : public ::testing::TestWithParam<Solver> {};

TEST_P(BoxStack, StandsWithoutHorizontalDrift) {
    const Eigen::Vector3f half(0.1f, 0.1f, 0.05f);
    std::vector<scene::tsd::multibody::Body> bodies;
    for (int i = 0; i < 10; ++i) {
        // Centre heights leave a gap of kMargin under each box: box 0 is at 0.05 + kMargin, box 1
        // at 0.15 + 2 · kMargin.
        const float z = half.z() * static_cast<float>(2 * i + 1) + kMargin * static_cast<float>(i + 1);
        bodies.push_back(free_box("box" + std::to_string(i), 1.0f, half, {0.0f, 0.0f, z}, with_contact(box_geom(half), 0.8f)));
    }
    auto scene = contact_world(std::move(bodies), GetParam(), 0.004f);
    scene.hierarchy.geoms.push_back(with_contact(plane_geom(), 0.8f));
    CompiledWorld world(scene::compile_world(std::move(scene), contact_plugins()), GetParam().backend);
    std::vector<std::uint64_t> boxes;
    for (int i = 0; i < 10; ++i) boxes.push_back(world.low_link("box" + std::to_string(i)));
    // The reference positions are taken after one step, so movement in that first step is not
    // counted as drift.
    world.step();
    std::vector<Eigen::Vector3f> start;
    for (std::uint64_t box : boxes) start.push_back(world.position(box));
    // 2500 steps of 0.004 s make the ten seconds.
    world.step(2500);
    for (int i = 0; i < 10; ++i) {
        const Eigen::Vector3f moved = world.position(boxes[i]) - start[i];
        EXPECT_LT(moved.head<2>().norm(), 1e-3f) << "box " << i;
        // Height is compared in both directions, so a box that sinks and one that is pushed up
        // both fail from 2 mm on.
        EXPECT_LT(std::abs(moved.z()), 2e-3f) << "box " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Solvers, BoxStack, ::testing::ValuesIn(all_solvers()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace contact_test
