#include "batch_fixture.hpp"

#include <limits>

namespace basic_render {
namespace {

using overrides::CameraRenderMode;
using testing::BatchTest;
using testing::pixel_ray;

// A camera straight above a box top reads the height above it at every
// covered pixel (the distance along the view axis, not along the ray) and
// +inf where nothing was drawn.
TEST_F(BatchTest, DepthAboveABoxTopIsTheHeightAtEveryCoveredPixelAndInfiniteElsewhere) {
    constexpr std::uint32_t size = 64;
    const float h = 3.0f;
    spawn_mesh(mesh(rr::Mesh::cuboid(2.0f, 1.0f, 2.0f)), app::Transform::from_xyz(0.0f, -0.5f, 0.0f));
    Products products;
    spawn_camera(CameraRenderMode::Depth, size, size, testing::looking({0.0f, h, 0.0f}, -Eigen::Vector3f::UnitY()), products);
    app.update();
    const std::vector<float> depth = read<float>(products.depth_target);
    ASSERT_EQ(depth.size(), std::size_t{size} * size);
    std::size_t covered = 0, uncovered = 0;
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            const float d = depth[y * size + x];
            EXPECT_GE(d, 0.0f);
            if (std::isinf(d)) {
                ++uncovered;
                continue;
            }
            ++covered;
            EXPECT_NEAR(d, h, 1e-5f * h) << x << "," << y;
        }
    }
    // The top (2 x 2 at distance 3) covers the middle third or so of the view.
    EXPECT_GT(covered, size * size / 8);
    EXPECT_GT(uncovered, size * size / 4);
}

// A tilted camera over the ground plane: each pixel's distance is the
// ray's hit distance projected on the view axis.
TEST_F(BatchTest, DepthOfATiltedViewOfAPlaneIsTheRayHitProjectedOnTheViewAxis) {
    constexpr std::uint32_t width = 64, height = 48;
    spawn_mesh(mesh(rr::Mesh::plane(200.0f)), app::Transform());
    const Eigen::Vector3f eye(0.5f, 2.0f, 1.0f);
    const Eigen::Vector3f forward = Eigen::Vector3f(0.2f, -0.6f, -1.0f).normalized();
    const app::Transform camera = testing::looking(eye, forward);
    Products products;
    spawn_camera(CameraRenderMode::Depth, width, height, camera, products);
    app.update();
    const std::vector<float> depth = read<float>(products.depth_target);
    ASSERT_EQ(depth.size(), std::size_t{width} * height);
    std::size_t hits = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const Eigen::Vector3f view_ray = pixel_ray(x, y, width, height);
            const Eigen::Vector3f ray = camera.rotation * view_ray;
            const float d = depth[y * width + x];
            EXPECT_GE(d, 0.0f);
            if (ray.y() >= -1e-3f) {
                EXPECT_TRUE(std::isinf(d)) << x << "," << y;
                continue;
            }
            const float t = -eye.y() / ray.y();
            const float along_axis = t * -view_ray.z();
            if (t > 80.0f) continue;  // near the plane's far edge
            ++hits;
            EXPECT_NEAR(d, along_axis, 2e-4f * along_axis) << x << "," << y;
        }
    }
    EXPECT_GT(hits, std::size_t{width} * height / 2);
}

// A projection override replaces the camera's own projection in every view:
// with an orthographic one each world's tilted plane reads its distance
// along the view axis at every pixel, by the same conversion.
TEST_F(BatchTest, AProjectionOverrideServesEveryViewAndOrthographicDepthConverts) {
    constexpr std::uint32_t size = 64;
    rr::OrthographicProjection ortho;
    ortho.near = 0.5f;
    ortho.far = 20.0f;
    ortho.half_width = ortho.half_height = 1.0f;
    const float distances[] = {3.0f, 7.5f};
    std::vector<app::Transform> walls;
    std::vector<Eigen::Matrix4f> views;
    for (const float d : distances) {
        app::Transform wall = app::Transform::from_xyz(0.0f, 0.0f, -d);
        wall.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitY(), Eigen::Vector3f(0.0f, 0.5f, 1.0f).normalized());
        walls.push_back(wall);
        views.push_back(Eigen::Matrix4f::Identity());
    }
    spawn_batched_mesh(mesh(rr::Mesh::plane(50.0f)), walls);
    Products products;
    const app::Entity camera = spawn_batch_camera(CameraRenderMode::Depth, 2 * size, size, 2, 1, views, products);
    world().get_mut<multi_view::camera::BatchedCamera>(camera)->projection_override = ortho.matrix();
    app.update();
    const auto* extracted = world().get<multi_view::camera::ExtractedBatchCamera>(camera);
    ASSERT_NE(extracted, nullptr);
    for (const Eigen::Matrix4f& clip : extracted->clip_from_worlds) EXPECT_TRUE(clip.isApprox(ortho.matrix()));
    const std::vector<float> depth = read<float>(products.depth_target);
    // The plane's normal (0, 0.5, 1) puts it at z = -d - y / 2: along the
    // view axis it lies at d + y / 2.
    const float slope = 0.5f;
    for (std::uint32_t w = 0; w < 2; ++w) {
        for (std::uint32_t y = 0; y < size; ++y) {
            const float view_y = 1.0f - (static_cast<float>(y) + 0.5f) / size * 2.0f;
            for (std::uint32_t x = 0; x < size; ++x) {
                ASSERT_NEAR(depth[y * 2 * size + w * size + x], distances[w] + slope * view_y, 1e-4f) << w << ": " << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace basic_render
