// The lights and Gaussian splats of a hierarchy: checked by its validation
// and moved by its transform.

#include "tarquen_scene_descriptor/multibody/link.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace {

using namespace tarquen_scene_descriptor::multibody;

GaussianSplat splat(const char* asset, float opacity = 1.0f) {
    GaussianSplat s;
    s.asset = asset;
    s.opacity = opacity;
    return s;
}

TEST(HierarchyVisuals, SplatChecksRunWorldFirstThenLinksDepthFirst) {
    Hierarchy hierarchy;
    Body& body = hierarchy.bodies.emplace_back();
    body.link.children.emplace_back().gaussian_splats.push_back(splat(""));
    hierarchy.gaussian_splats.push_back(splat("cloud"));
    EXPECT_EQ(hierarchy.validate(), "Gaussian splat asset name must not be empty.");
    hierarchy.gaussian_splats.push_back(splat("cloud", 2.0f));
    EXPECT_EQ(hierarchy.validate(), "Gaussian splat opacity must be finite and in [0, 1].");
    hierarchy.gaussian_splats.pop_back();
    body.link.children[0].gaussian_splats[0].asset = "cloud";
    EXPECT_EQ(hierarchy.validate(), std::nullopt);
}

TEST(HierarchyVisuals, TransformMovesWorldLightsAndSplats) {
    Hierarchy hierarchy;
    Light& light = hierarchy.lights.emplace_back();
    light.position = {1, 0, 0};
    light.direction = {1, 0, 0};
    hierarchy.gaussian_splats.emplace_back().position = {1, 0, 0};
    Link& base = hierarchy.bodies.emplace_back().link;
    base.lights.emplace_back().position = {1, 0, 0};

    const Eigen::Quaternionf quarter(Eigen::AngleAxisf(std::numbers::pi_v<float> / 2, Eigen::Vector3f::UnitZ()));
    hierarchy.apply_transform(quarter, Eigen::Vector3f(0, 0, 1));
    EXPECT_TRUE(hierarchy.lights[0].position.isApprox(Eigen::Vector3f(0, 1, 1), 1e-6f));
    EXPECT_TRUE(hierarchy.lights[0].direction.isApprox(Eigen::Vector3f(0, 1, 0), 1e-6f));
    EXPECT_TRUE(hierarchy.gaussian_splats[0].position.isApprox(Eigen::Vector3f(0, 1, 1), 1e-6f));
    EXPECT_TRUE(hierarchy.gaussian_splats[0].orientation.coeffs().isApprox(quarter.coeffs()));
    EXPECT_EQ(hierarchy.bodies[0].link.lights[0].position, Eigen::Vector3f(1, 0, 0));
}

}  // namespace
