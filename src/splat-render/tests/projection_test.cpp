// One splat projected by a perspective view: where its centre must lie to
// be drawn, and how far its quad may reach.

#include <splat_render/projection.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace splat_render {
namespace {

constexpr float kNear = 0.01f;

/// A quarter-turn perspective of 128 × 128 pixels at the origin, looking
/// along -Z, reversed depth to infinity.
SplatView square_view() {
    SplatView view;
    view.view_from_world = Eigen::Matrix4f::Identity();
    view.clip_from_view << 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, kNear, 0, 0, -1, 0;
    view.size = {128, 128};
    view.eye = Eigen::Vector3f::Zero();
    return view;
}

PlanarGaussian3d one_splat(const Eigen::Vector3f& position, float scale) {
    PlanarGaussian3d cloud;
    cloud.positions = {position};
    cloud.rotations = {Eigen::Quaternionf::Identity()};
    cloud.scales = {Eigen::Vector3f::Constant(scale)};
    cloud.opacities = {0.99f};
    cloud.sh = {0, 0, 0};
    return cloud;
}

TEST(ProjectSplat, ACentreOutsideTheGuardBandOrBehindTheNearPlaneIsNotDrawn) {
    const struct {
        const char* name;
        Eigen::Vector3f position;
        bool drawn;
    } cases[] = {
        // Each wide enough that its quad reaches into the view.
        {"ahead", {0, 0, -2}, true},
        {"inside the band to the right", {1.25f, 0, -1}, true},
        {"outside the band to the right", {1.35f, 0, -1}, false},
        {"inside the band below", {0, -1.25f, -1}, true},
        {"outside the band below, near the eye's plane", {0, -2, -0.05f}, false},
        {"behind the near plane", {0, 0, -0.5f * kNear}, false},
        {"behind the eye", {0, 0, 1}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(project_splat(one_splat(c.position, 0.3f), 0, CloudPlacement{}, square_view()).has_value(), c.drawn) << c.name;
    }
}

TEST(ProjectSplat, AQuadReachesNoFartherThanTheViewsFarthestCorner) {
    // Just past the near plane, a metre wide: its ellipse is thousands of
    // pixels across, the quad no more than the view's half diagonal.
    const std::optional<ProjectedSplat> near = project_splat(one_splat({0, 0, -0.02f}, 1.0f), 0, CloudPlacement{}, square_view());
    ASSERT_TRUE(near.has_value());
    EXPECT_LE(near->axes.head<2>().norm(), std::hypot(64.0f, 64.0f) * 1.0001f);
    EXPECT_LE(near->axes.tail<2>().norm(), std::hypot(64.0f, 64.0f) * 1.0001f);
    EXPECT_GT(1.0f / near->conic.x(), 1e6f) << "its footprint itself is not bounded";
    // A small splat ahead keeps its reach: 1/255 of 0.99 at sqrt(2 ln 252) sigmas.
    const std::optional<ProjectedSplat> ahead = project_splat(one_splat({0, 0, -2}, 0.05f), 0, CloudPlacement{}, square_view());
    ASSERT_TRUE(ahead.has_value());
    const float sigma = std::sqrt(64.0f * 0.05f / 2.0f * 64.0f * 0.05f / 2.0f + kLowPassPx2);
    EXPECT_NEAR(ahead->axes.head<2>().norm(), sigma * std::sqrt(2.0f * std::log(0.99f * 255.0f)), 1e-3f);
}

}  // namespace
}  // namespace splat_render
