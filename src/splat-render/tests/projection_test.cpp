// One splat projected by a perspective view: where it must lie to be drawn,
// and how far its quad may reach.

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

std::optional<ProjectedSplat> project(const PlanarGaussian3d& cloud) {
    const CloudPlacement placement;
    const SplatView view = square_view();
    return project_splat(cloud, 0, CloudInView(placement, view));
}

TEST(ProjectSplat, ASplatIsDrawnWhileItsEllipsoidReachesIntoTheViewAndItsCentreLiesAheadOfTheNearPlane) {
    const struct {
        const char* name;
        Eigen::Vector3f position;
        bool drawn;
    } cases[] = {
        // σ 0.3: its quad reaches 1.0 m, about 3.3 σ, at an opacity of 0.99.
        {"ahead", {0, 0, -2}, true},
        {"centre inside the view to the right", {0.95f, 0, -1}, true},
        {"centre past the guard band to the right, reaching in", {1.6f, 0, -1}, true},
        {"wholly beyond the right side", {2.6f, 0, -1}, false},
        {"centre below the view, reaching in", {0, -1.8f, -1}, true},
        {"wholly below, near the eye's plane", {0, -2, -0.05f}, false},
        {"behind the near plane", {0, 0, -0.5f * kNear}, false},
        {"behind the eye", {0, 0, 1}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(project(one_splat(c.position, 0.3f)).has_value(), c.drawn) << c.name;
}

TEST(ProjectSplat, ANearSplatFarBelowTheAxisIsLinearisedWhereTheGuardBandEnds) {
    // 0.3 m ahead, 1.2 m below, σ 0.5: its ellipsoid reaches into the view's
    // lower part. Along the view's central ray the splat peaks 2.4 σ from its
    // centre, at 0.056 of its opacity; linearised at its own centre (4
    // half-heights below) its footprint would be 440 px wide and put 0.84 of
    // its opacity over the whole view.
    const std::optional<ProjectedSplat> near = project(one_splat({0, -1.2f, -0.3f}, 0.5f));
    ASSERT_TRUE(near.has_value());
    const auto alpha_at = [&](const Eigen::Vector2f& at) {
        const Eigen::Vector2f centre = (near->center.head<2>() * 0.5f + Eigen::Vector2f::Constant(0.5f)) * 128.0f;
        const Eigen::Vector2f d = at - centre;
        const float q = near->conic.x() * d.x() * d.x() + 2 * near->conic.y() * d.x() * d.y() + near->conic.z() * d.y() * d.y();
        return near->color.w() * std::exp(-0.5f * q);
    };
    EXPECT_LT(alpha_at({64, 64}), 0.5f) << "the view's centre";
    EXPECT_GT(alpha_at({64, 1}), 0.2f) << "the view's lower edge";
}

TEST(ProjectSplat, AQuadReachesNoFartherThanTheViewsFarthestCorner) {
    // Just past the near plane, a metre wide: its ellipse is thousands of
    // pixels across, the quad no more than the view's half diagonal.
    const std::optional<ProjectedSplat> near = project(one_splat({0, 0, -0.02f}, 1.0f));
    ASSERT_TRUE(near.has_value());
    EXPECT_LE(near->axes.head<2>().norm(), std::hypot(64.0f, 64.0f) * 1.0001f);
    EXPECT_LE(near->axes.tail<2>().norm(), std::hypot(64.0f, 64.0f) * 1.0001f);
    EXPECT_GT(1.0f / near->conic.x(), 1e6f) << "its footprint itself is not bounded";
    // A small splat ahead keeps its reach: 1/255 of 0.99 at sqrt(2 ln 252) sigmas.
    const std::optional<ProjectedSplat> ahead = project(one_splat({0, 0, -2}, 0.05f));
    ASSERT_TRUE(ahead.has_value());
    const float sigma = std::sqrt(64.0f * 0.05f / 2.0f * 64.0f * 0.05f / 2.0f + kLowPassPx2);
    EXPECT_NEAR(ahead->axes.head<2>().norm(), sigma * std::sqrt(2.0f * std::log(0.99f * 255.0f)), 1e-3f);
}

}  // namespace
}  // namespace splat_render
