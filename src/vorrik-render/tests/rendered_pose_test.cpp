// The poses a client sends, seen in the service's own depth images: each
// world's camera sees its world's spheres where the poses put them.

#include "client_fixture.hpp"
#include "rendered_fixture.hpp"

#include <cmath>
#include <limits>

namespace vorrik_render::testing {
namespace {

/// Link l's sphere radius.
constexpr float kRadii[] = {0.3F, 0.4F, 0.5F};

/// Poses 0..2 go to world 0 (upper half of the view), 3..5 to world 1
/// (lower half), each link at its own height.
const Eigen::Vector3f kPlaces[] = {{-1.4F, 1.0F, 0.0F},  {0.0F, 1.0F, 0.3F},  {1.4F, 1.0F, -0.3F},
                                   {-1.4F, -1.0F, 0.2F}, {0.0F, -1.0F, -0.2F}, {1.4F, -1.0F, 0.4F}};

/// How far along the view axis the ray through pixel (x, y) meets the
/// nearest of `world`'s spheres; +inf when it meets none. `margin` grows
/// (positive) or shrinks every radius, for the pixels whose answer is sure.
float expected_depth(int world, std::uint32_t x, std::uint32_t y, float margin) {
    const Eigen::Vector3f ray = pixel_ray(x, y);
    const Eigen::Vector3f eye = kDepthCamera.translation;
    float nearest = std::numeric_limits<float>::infinity();
    for (int link = 0; link < 3; ++link) {
        const Eigen::Vector3f to_centre = kPlaces[world * 3 + link] - eye;
        const float along = to_centre.dot(ray);
        const float radius = kRadii[link] + margin;
        const float off_axis_sq = to_centre.squaredNorm() - along * along;
        if (off_axis_sq > radius * radius) continue;
        const float t = along - std::sqrt(radius * radius - off_axis_sq);
        nearest = std::min(nearest, t * -ray.z());
    }
    return nearest;
}

TEST(RenderedPoses, EachWorldsDepthImageShowsItsOwnThreePosesInLinkOrder) {
    auto app = real_headless();
    app.launch(three_sphere_launch({kRadii[0], kRadii[1], kRadii[2]}, 2));
    ASSERT_EQ(probe<std::size_t>(app, watch_worlds_in_depth), 2U);
    std::vector<transform::Pose> poses;
    for (const Eigen::Vector3f& at : kPlaces) poses.push_back({at.x(), at.y(), at.z(), 0, 0, 0, 1});
    app.sync_inner(client::RenderApp::RawPoses{poses}, false);
    const std::vector<std::vector<float>> images = probe<std::vector<std::vector<float>>>(app, read_depth_images);
    ASSERT_EQ(images.size(), 2U);
    for (int world = 0; world < 2; ++world) {
        SCOPED_TRACE(world);
        ASSERT_EQ(images[world].size(), std::size_t{kDepthSize} * kDepthSize);
        std::size_t hits = 0, misses = 0;
        for (std::uint32_t y = 0; y < kDepthSize; ++y) {
            for (std::uint32_t x = 0; x < kDepthSize; ++x) {
                const float got = images[world][y * kDepthSize + x];
                // The spheres are meshes: a pixel on a silhouette may go either way.
                const float outer = expected_depth(world, x, y, kSilhouetteBand);
                const float inner = expected_depth(world, x, y, -kSilhouetteBand);
                if (std::isinf(outer)) {
                    ++misses;
                    EXPECT_TRUE(std::isinf(got)) << x << "," << y << " shows " << got;
                } else if (!std::isinf(inner)) {
                    ++hits;
                    const float exact = expected_depth(world, x, y, 0.0F);
                    EXPECT_NEAR(got, exact, kMeshDepthTolerance) << x << "," << y;
                }
            }
        }
        EXPECT_GT(hits, 120U) << "the three spheres cover their discs";
        EXPECT_GT(misses, kDepthSize * kDepthSize / 2) << "the other world's spheres are not drawn";
    }
}

}  // namespace
}  // namespace vorrik_render::testing
