/*
 * Tests window_mouse_ray against geometry worked out by hand. Each test spawns cameras into a
 * world whose window image is 64 by 48, asks for the ray under a cursor position, and uses hit to
 * find where that ray crosses the plane z = 0.5. The cameras are moved but not rotated, so they
 * look along negative z and the expected points follow from position, field of view and aspect
 * ratio.
 */
#include <vorrik_render/input/window_input.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/render/projection.hpp>

#include <render_platform/app/assets.hpp>
#include <render_platform/app/transform.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace vorrik_render::input {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;

class WindowRay : public ::testing::Test {
protected:
    void SetUp() override {
        // The image collection has to exist before the next line adds the target to it, and
        // WindowImage then refers to that entry.
        world.insert_resource(rp::Assets<rr::Image>{});
        const auto image = world.resource_mut<rp::Assets<rr::Image>>()->add(rr::Image::target(64, 48));
        world.insert_resource(rr::WindowImage{image});
    }
    rp::Entity camera(const Eigen::Vector3f& at, rr::RenderTarget target = rr::WindowTarget{}) {
        rr::Camera camera;
        camera.target = std::move(target);
        rr::Projection projection;
        // Relies on a default Projection being perspective; std::get throws for another kind.
        auto& perspective = std::get<rr::PerspectiveProjection>(projection.kind);
        // Matches the 64 by 48 target; the expected half width below uses the same ratio.
        perspective.aspect_ratio = 64.0f / 48.0f;
        return world.spawn(std::move(camera), rr::Camera3d{}, projection,
                           rp::GlobalTransform(rp::Transform::from_translation(at).compute_affine()));
    }
    rp::World world;
};

// Where the ray meets the plane z = `z`.
Eigen::Vector3f hit(const MouseRay& ray, float z) {
    const Eigen::Vector3f origin(ray.origin[0], ray.origin[1], ray.origin[2]);
    const Eigen::Vector3f direction(ray.direction[0], ray.direction[1], ray.direction[2]);
    // From z = 3 with direction z = -1, the plane 0.5 is reached at factor (0.5 - 3) / -1 = 2.5. A
    // ray parallel to the plane would divide by zero.
    return origin + direction * ((z - origin.z()) / direction.z());
}

TEST_F(WindowRay, AClickAtTheCentreStartsAtTheCameraAndHitsTheFaceInFront) {
    camera({0.2f, -0.1f, 3.0f});
    // Half of 64 and half of 48, the centre of the image.
    const auto ray = window_mouse_ray(world, std::array<double, 2>{32.0, 24.0});
    ASSERT_TRUE(ray.has_value());
    EXPECT_NEAR(ray->origin[0], 0.2f, 1e-6);
    EXPECT_NEAR(ray->origin[2], 3.0f, 1e-6);
    EXPECT_NEAR(std::hypot(ray->direction[0], ray->direction[1], ray->direction[2]), 1.0, 1e-6);
    const Eigen::Vector3f face = hit(*ray, 0.5f);
    EXPECT_NEAR(face.x(), 0.2f, 1e-3);
    EXPECT_NEAR(face.y(), -0.1f, 1e-3);
}

TEST_F(WindowRay, TheRayFollowsTheProjectionOffCentreAndTheCursorOutsideCountsAsTheCorner) {
    camera({0, 0, 3});
    const float fov = rr::PerspectiveProjection{}.fov;
    // The field of view is vertical, so the height comes first and the width follows as 4/3 of it.
    const float half_height = 2.5f * std::tan(fov / 2);  // at z = 0.5, 2.5 in front
    const float half_width = half_height * 64.0f / 48.0f;
    const Eigen::Vector3f right_edge = hit(*window_mouse_ray(world, std::array<double, 2>{64.0, 24.0}), 0.5f);
    EXPECT_NEAR(right_edge.x(), half_width, 1e-3);
    EXPECT_NEAR(right_edge.y(), 0.0f, 1e-3);
    // No cursor gives the same ray as the top left corner: x is negative, and y positive because
    // window rows run downwards while world y points up.
    const Eigen::Vector3f corner = hit(*window_mouse_ray(world, std::nullopt), 0.5f);
    EXPECT_NEAR(corner.x(), -half_width, 1e-3);
    EXPECT_NEAR(corner.y(), half_height, 1e-3);
}

// The cameras accumulate in one world: none, one without a target, one more on the window, then a
// second on the window. Just the third state yields a ray.
TEST_F(WindowRay, NoRayWithoutExactlyOneWindowCamera) {
    EXPECT_FALSE(window_mouse_ray(world, std::array<double, 2>{1.0, 1.0}).has_value());
    camera({0, 0, 3}, rr::NoTarget{});
    EXPECT_FALSE(window_mouse_ray(world, std::array<double, 2>{1.0, 1.0}).has_value());
    camera({0, 0, 3});
    EXPECT_TRUE(window_mouse_ray(world, std::array<double, 2>{1.0, 1.0}).has_value());
    camera({0, 0, 4});
    EXPECT_FALSE(window_mouse_ray(world, std::array<double, 2>{1.0, 1.0}).has_value());
}

}  // namespace
}  // namespace vorrik_render::input
