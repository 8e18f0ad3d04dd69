#include "batch_world_fixture.hpp"

#include "test_support/box_rays.hpp"

#include <render_platform/render/light.hpp>

#include <cmath>
#include <vector>

namespace batch_render::testing {
namespace {

constexpr std::size_t kTile = 64;
constexpr float kEyeHeight = 4.5f;
// The unit box rests 0.5 above the plane y = 0.
const test_support::AxisBox kBox = test_support::AxisBox::cube({0.0f, 1.0f, 0.0f}, 0.5f);
const Eigen::Vector3f kSunDirection = Eigen::Vector3f(0.8f, -1.0f, 0.4f).normalized();

enum class Seen : std::uint8_t { other, lit, shaded };

/// The camera's ray through pixel (x, y), looking straight down (`looking_down`).
Eigen::Vector3f pixel_ray(std::size_t x, std::size_t y) {
    const float tan_half = std::tan(0.5f * rr::PerspectiveProjection{}.fov);
    const float right = ((static_cast<float>(x) + 0.5f) / kTile * 2.0f - 1.0f) * tan_half;
    const float up = (1.0f - (static_cast<float>(y) + 0.5f) / kTile * 2.0f) * tan_half;
    // Looking down -Y with +Z towards the bottom of the image: right is +X, up is -Z.
    return Eigen::Vector3f(right, -1.0f, -up).normalized();
}

/// What pixel (x, y) shows by the closed form: the plane where the box
/// would shadow it, the plane in the light, or the box.
Seen seen_at(std::size_t x, std::size_t y) {
    const Eigen::Vector3f eye(0.0f, kEyeHeight, 0.0f);
    const Eigen::Vector3f dir = pixel_ray(x, y);
    const float t = -eye.y() / dir.y();
    if (const auto box = test_support::ray_enters(kBox, eye, dir); box && *box < t) return Seen::other;
    return test_support::ray_enters(kBox, eye + t * dir, -kSunDirection) ? Seen::shaded : Seen::lit;
}

// A batch image of a box over a plane under a sun that casts shadows: the
// batched meshes neither cast nor receive, so the plane where the box would
// shadow it is as bright as the plane in the light.
TEST_F(BatchWorldTest, ABatchImageShowsNoShadowUnderAShadowCastingLight) {
    rr::StandardMaterial white;
    white.perceptual_roughness = 1.0f;
    white.reflectance = 0.0f;
    const auto paint = assets<rr::StandardMaterial>().add(std::move(white));
    spawn_camera_copy(0, 0, kTile, kTile, BatchRenderMode::Rgb, looking_down({0.0f, kEyeHeight, 0.0f}));
    spawn_mesh_copy(0, 0, mesh(rr::Mesh::plane(40.0f)), app::Transform(), 0, paint);
    spawn_mesh_copy(0, 1, mesh(rr::Mesh::cuboid(1.0f, 1.0f, 1.0f)), app::Transform::from_translation({0.0f, 1.0f, 0.0f}), 0, paint);
    app::Transform sun;
    sun.rotation = Eigen::Quaternionf::FromTwoVectors(-Eigen::Vector3f::UnitZ(), kSunDirection);
    rr::DirectionalLight light{Eigen::Vector3f::Ones(), 2000.0f};
    light.shadows_enabled = true;
    world().spawn(light, sun);
    frames(3);

    ASSERT_EQ(host().outputs.size(), 1u);
    const auto values = host().outputs[0].values<float>();
    ASSERT_EQ(values.size(), kTile * kTile * 3);
    // Away from the closed form's edges by a pixel, so rasterisation cannot tip a pixel.
    const auto settled = [](std::size_t x, std::size_t y, Seen want) {
        for (std::size_t dy = 0; dy < 3; ++dy) {
            for (std::size_t dx = 0; dx < 3; ++dx) {
                if (seen_at(x + dx - 1, y + dy - 1) != want) return false;
            }
        }
        return true;
    };
    double lit_sum = 0.0;
    std::size_t lit = 0;
    std::vector<float> shaded;
    for (std::size_t y = 1; y + 1 < kTile; ++y) {
        for (std::size_t x = 1; x + 1 < kTile; ++x) {
            const Seen want = seen_at(x, y);
            if (want == Seen::other || !settled(x, y, want)) continue;
            const float red = values[(y * kTile + x) * 3];
            if (want == Seen::lit) {
                lit_sum += red;
                ++lit;
            } else {
                shaded.push_back(red);
            }
        }
    }
    ASSERT_GT(lit, 1000u);
    ASSERT_GT(shaded.size(), 100u);
    const double plane = lit_sum / static_cast<double>(lit);
    EXPECT_GT(plane, 0.3);
    std::size_t darker = 0;
    for (const float red : shaded) darker += std::abs(red - plane) > 0.02 ? 1 : 0;
    EXPECT_EQ(darker, 0u) << "of " << shaded.size() << " pixels the box would shadow (plane " << plane << ")";
}

}  // namespace
}  // namespace batch_render::testing
