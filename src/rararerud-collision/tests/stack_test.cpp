// A stack of ten boxes stands for ten seconds.

#include "contact_fixture.hpp"

#include <gtest/gtest.h>

namespace contact_test {
namespace {

class BoxStack : public ::testing::TestWithParam<Solver> {};

TEST_P(BoxStack, StandsWithoutHorizontalDrift) {
    SceneMaker scene;
    const std::uint64_t material = scene.add_material(contact_material(0.8f));
    scene.add_collider(0, plane(), material);
    const Eigen::Vector3f half(0.1f, 0.1f, 0.05f);
    std::vector<std::uint64_t> boxes;
    for (int i = 0; i < 10; ++i) {
        boxes.push_back(scene.add_free_body(box_inertia(1.0f, half)));
        scene.add_collider(boxes.back(), cuboid(half.x(), half.y(), half.z()), material);
    }
    const auto model = scene.finish(step_options(GetParam(), 0.004f));
    ContactWorld world(model, GetParam().backend);
    for (int i = 0; i < 10; ++i) world.place(boxes[i], {0.0f, 0.0f, half.z() * static_cast<float>(2 * i + 1) + kMargin * static_cast<float>(i + 1)});
    world.step();
    std::vector<Eigen::Vector3f> start;
    for (std::uint64_t box : boxes) start.push_back(world.position(box));
    world.step(2500);
    for (int i = 0; i < 10; ++i) {
        const Eigen::Vector3f moved = world.position(boxes[i]) - start[i];
        EXPECT_LT(moved.head<2>().norm(), 1e-3f) << "box " << i;
        EXPECT_LT(std::abs(moved.z()), 2e-3f) << "box " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Solvers, BoxStack, ::testing::ValuesIn(all_solvers()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace contact_test
