#pragma once

// The ray-cast benches' scene as a scene description: a floor plane and
// free bodies of one primitive each, scattered at random above it.

#include "test_support/world_scene.hpp"

#include <random>
#include <string>

namespace bench {

/// A floor plane and `colliders` − 1 free bodies of unit mass over a square
/// of side `region`, between 0.2 and 3.2 above the floor, turned at random;
/// gravity off, so the scene holds still.
inline rararerud_hl::testing::tsd::World scattered_world(int colliders, float region) {
    namespace scene = rararerud_hl::testing;
    using scene::ShapeType;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    const std::pair<ShapeType, std::array<float, 3>> shapes[] = {{ShapeType::Sphere, {0.2f, 0, 0}},
                                                                 {ShapeType::Box, {0.2f, 0.15f, 0.1f}},
                                                                 {ShapeType::Capsule, {0.1f, 0.15f, 0}},
                                                                 {ShapeType::Cylinder, {0.12f, 0.15f, 0}},
                                                                 {ShapeType::Ellipsoid, {0.2f, 0.12f, 0.16f}}};
    std::vector<scene::tsd::multibody::Body> bodies;
    for (int i = 1; i < colliders; ++i) {
        const Eigen::Vector3f p(region * unit(rng), region * unit(rng), 0.2f + 3.0f * unit(rng));
        const Eigen::Quaternionf q =
            Eigen::Quaternionf(Eigen::Vector4f(normal(rng), normal(rng), normal(rng), normal(rng))).normalized();
        const auto& [shape, size] = shapes[i % 5];
        std::string name = "b";
        name += std::to_string(i);
        bodies.push_back(scene::free_body(scene::massive(
            scene::with_geom(scene::at(scene::link(std::move(name)), p, q), scene::geom(shape, size)), 1.0f,
            Eigen::Vector3f::Constant(0.1f))));
    }
    auto w = scene::world_of(std::move(bodies));
    w.simulate_option.disable_gravity = true;
    w.hierarchy.geoms.push_back(scene::geom(ShapeType::InfinitePlane, {0, 0, 0}));
    return w;
}

}  // namespace bench
