/*
 * Renders a real frame and compares one pixel with a brightness worked out by hand. The light is
 * spawned once through the command, then its owner is moved to several heights and the scene is
 * captured again at each. The ambient term and the material's reflectance are set to zero so that
 * the point light's diffuse term is what the pixel shows.
 */
#include <render_toolkit/spawn/light.hpp>

#include "test_support/render_fixture.hpp"

#include <cmath>
#include <numbers>

namespace render_toolkit::spawn::light {
namespace {

namespace tsd = tarquen_scene_descriptor::visual;
using render_platform::app::Transform;
using render_platform::render::testing::RenderTest;
using render_platform::render::testing::looking;
using render_platform::render::testing::pixel;
using render_platform::render::testing::srgb_byte;

constexpr float kPi = std::numbers::pi_v<float>;

// A spawned point light straight above a grey plane, seen from further up
// the same vertical: the pixel under the light is lit by the diffuse term
// alone (no reflectance, light and view along the normal), so it follows
// the inverse square of the light's height.
TEST_F(RenderTest, PointLightFallsOffWithTheInverseSquareOfDistance) {
    // An odd size gives the image a true middle: pixel 16 has its centre at 16.5, half of 33,
    // right on the light's vertical.
    constexpr std::uint32_t size = 33;
    constexpr float kIntensity = 50'000.0f, kRange = 40.0f, kGrey = 0.5f;
    render_platform::render::StandardMaterial grey{};
    grey.base_color = Eigen::Vector4f(kGrey, kGrey, kGrey, 1.0f);
    grey.reflectance = 0.0f;
    grey.perceptual_roughness = 1.0f;
    spawn_mesh(render_platform::render::Mesh::plane(20.0f), assets<render_platform::render::StandardMaterial>().add(grey),
               Transform{});
    world().resource_mut<render_platform::render::AmbientLight>()->brightness = 0.0f;

    const auto owner = world().spawn(Transform{}, render_platform::app::Visibility::Visible);
    SpawnLightsCommand command;
    tsd::Light light;
    light.type_ = tsd::LightType{tsd::PointLightDesc{.intensity = kIntensity, .radius = 0.0f, .range = kRange}};
    light.direction = {0, -1, 0};
    command.lights[owner].push_back({light, render_platform::app::RenderLayers::layer(0)});
    command.root = owner;
    command.apply(world());

    const auto image = target(size, size);
    spawn_camera(image, looking({0, 8, 0}, {0, -1, 0}));
    const float exposure = render_platform::render::Exposure{}.exposure();
    for (const float height : {1.0f, 1.5f, 2.0f, 3.0f}) {
        *world().get_mut<Transform>(owner) = Transform::from_xyz(0, height, 0);
        const render_platform::render::Image shot = capture(image);
        // The range cutoff hardly matters here: at height 3 the ratio is 0.075 and the window is
        // about 0.99994.
        const float window = std::pow(std::clamp(1.0f - std::pow(height / kRange, 4.0f), 0.0f, 1.0f), 2.0f);
        // Intensity is spread over the whole sphere: 50000 / 4π is about 3979 at height 1 and a
        // quarter of that at height 2.
        const float irradiance = kIntensity / (4.0f * kPi) * window / (height * height);
        const int expected = srgb_byte(kGrey / kPi * irradiance * exposure);
        // These bounds keep the expected byte away from black and white, where clamping could hide
        // a wrong falloff.
        ASSERT_GT(expected, 20) << height;
        ASSERT_LT(expected, 250) << height;
        const auto centre = pixel(shot, size / 2, size / 2);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], expected, 2) << "height " << height << " channel " << c;
    }
}

}  // namespace
}  // namespace render_toolkit::spawn::light
