// A view's mip bias moves the level its materials' textures are sampled
// at: a texture whose levels are flat colours, drawn texel for pixel, shows
// level b under a bias of b.

#include "test_support/render_fixture.hpp"
#include "test_support/sphere_pixels.hpp"

#include <render_platform/render/camera_settings.hpp>

#include <Eigen/Core>

#include <cmath>
#include <string>
#include <vector>

namespace render_platform::render {
namespace {

using testing::hdr_pixel;
using testing::RenderTest;

constexpr std::uint32_t kSize = 128;
constexpr std::uint32_t kLevels = 8;

// Level k is flat red 30 (k + 1) / 255 (linear bytes).
float level_red(std::uint32_t level) { return 30.0f * static_cast<float>(level + 1) / 255.0f; }

Image level_texture() {
    Image image;
    image.width = image.height = kSize;
    image.format = TextureFormat::rgba8_unorm;
    image.mip_level_count = kLevels;
    image.data.clear();
    for (std::uint32_t level = 0; level < kLevels; ++level) {
        const std::uint32_t side = kSize >> level;
        for (std::uint32_t i = 0; i < side * side; ++i) {
            image.data.insert(image.data.end(), {static_cast<std::uint8_t>(30 * (level + 1)), 0, 0, 255});
        }
    }
    return image;
}

class MipBiasTest : public RenderTest {};

TEST_F(MipBiasTest, ABiasOfBSamplesBLevelsCoarser) {
    // An unlit plane filling the view one texel per pixel: level 0 unbiased.
    StandardMaterial textured;
    textured.unlit = true;
    textured.base_color_texture = assets<Image>().add(level_texture());
    const float distance = 4.0f;
    const float side = 2.0f * distance * std::tan(0.5f * PerspectiveProjection{}.fov);
    app::Transform placed = app::Transform::from_xyz(0.0f, 0.0f, -distance);
    placed.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(0.5f * 3.14159265f, Eigen::Vector3f::UnitX()));
    spawn_mesh(Mesh::plane(side), assets<StandardMaterial>().add(textured), placed);
    struct Case {
        float bias;
        float expected;
    };
    const Case cases[] = {{0.0f, level_red(0)}, {2.0f, level_red(2)}, {3.5f, 0.5f * (level_red(3) + level_red(4))}};
    for (const Case& c : cases) {
        SCOPED_TRACE("bias " + std::to_string(c.bias));
        const app::Handle<Image> image = target(kSize, kSize, TextureFormat::rgba16_float);
        const app::Entity camera = spawn_camera(image, app::Transform());
        world().insert(camera, MipBias{c.bias});
        const Image shot = capture(image);
        world().despawn(camera);
        EXPECT_NEAR(hdr_pixel(shot, kSize / 2, kSize / 2).x(), c.expected, 2.0f / 255.0f);
        EXPECT_NEAR(hdr_pixel(shot, kSize / 4, 3 * kSize / 4).x(), c.expected, 2.0f / 255.0f);
    }
}

}  // namespace
}  // namespace render_platform::render
