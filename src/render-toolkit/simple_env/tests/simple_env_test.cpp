// The flat-colour environment on lavapipe: filled cubes, uploads, and the
// lights it adds to and removes from cameras.

#include <render_toolkit/simple_env/simple_env_plugin.hpp>

#include "test_support/cube_readback.hpp"
#include "test_support/render_fixture.hpp"
#include "test_support/sphere_pixels.hpp"

#include <render_platform/app/app.hpp>
#include <render_platform/render/camera_settings.hpp>

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <vector>

namespace render_toolkit::simple_env {
namespace {

namespace app = render_platform::app;
namespace render = render_platform::render;

// Runs the plugin inside the render fixture. No config exists until a test calls configure, so a
// test that skips it sees the disabled behaviour.
class SimpleEnvTest : public render::testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        app.add_plugins(SimpleEnvPlugin());
        // Has to follow add_plugins: SimpleEnvPlugin::finish registers the render systems, and
        // without them nothing would be extracted, uploaded or filled.
        app.finish();
    }

    // Replaces the whole config, so an argument left out goes back to the default given here and
    // not to the previous call's value.
    void configure(const Eigen::Vector4f& color, bool enabled = true, float intensity = 500.0f) {
        world().insert_resource(SimpleEnvConfig{color, intensity, enabled});
    }

    app::Entity camera() { return spawn_camera(target(16, 16), app::Transform()); }

    // Stands in for an upload counter: prepare_simple_env_uniform creates a new buffer for each
    // upload, so an unchanged id means that none took place.
    std::uint64_t uniform_id() { return world().resource<SimpleEnvUniformBuffer>().buffer.id(); }
};

TEST_F(SimpleEnvTest, EveryTexelOfBothCubesHoldsTheConfiguredColour) {
    camera();
    // Unequal channels, one not exactly a half float.
    const Eigen::Vector4f color{0.0423f, 0.5f, 3.25f, 0.75f};
    configure(color);
    app.update();
    app.update();
    // simple_env_pass lowers the flag after its submit, so a flag still set here would mean that
    // it returned early and the cubes read below were not filled.
    EXPECT_FALSE(world().resource<ExtractedSimpleEnv>().modified);
    const SimpleEnvResources& resources = world().resource<SimpleEnvResources>();
    std::size_t mismatches = 0;
    std::size_t texels = 0;
    for (std::uint32_t face = 0; face < 6; ++face) {
        const std::vector<std::vector<float>> levels = [&] {
            // Per face this collects the one diffuse level first and then each specular level, so
            // a single loop can check them all.
            std::vector<std::vector<float>> out{render::testing::read_cube_level(world(), resources.diffuse, face, 0)};
            for (std::uint32_t mip = 0; mip < SPECULAR_LEVELS; ++mip) out.push_back(render::testing::read_cube_level(world(), resources.specular, face, mip));
            return out;
        }();
        for (const std::vector<float>& level : levels) {
            // An empty level would slip through the comparison loop without a single check.
            ASSERT_FALSE(level.empty());
            // The values are interleaved RGBA, so i % 4 selects the channel. The tolerance is
            // relative, 0.1 percent: 0.00325 for the 3.25 channel. That leaves room for half-float
            // rounding, whose relative error is at most about 0.05 percent for values of this
            // size.
            for (std::size_t i = 0; i < level.size(); ++i) mismatches += std::abs(level[i] - color[int(i % 4)]) > 1e-3f * color[int(i % 4)];
            // Four floats make one texel. A face adds 1024 diffuse and 4096 + 1024 + 256 + 64 + 16
            // = 5456 specular texels, 6480 together and 38880 over six faces.
            texels += level.size() / 4;
        }
    }
    EXPECT_EQ(mismatches, 0u);
    // 32² diffuse, 64² down to 4² specular, six faces each.
    EXPECT_EQ(texels, 6u * (32 * 32 + 64 * 64 + 32 * 32 + 16 * 16 + 8 * 8 + 4 * 4));
}

TEST_F(SimpleEnvTest, WhiteSpheresUnderTheSimpleEnvironmentShowItsColourEverywhere) {
    // A rough dielectric and a mirror, both white: the split sum lights them
    // with the flat colour times the intensity at every pixel.
    world().resource_mut<render::AmbientLight>()->brightness = 0.0f;
    const Eigen::Vector4f color{0.2f, 0.3f, 0.45f, 1.0f};
    configure(color, true, 1000.0f);
    constexpr std::uint32_t size = 128;
    // A default Exposure is used because the camera is spawned without one of its own here. The
    // red channel, for example, is 0.2 x 1000 = 200 times that exposure.
    const Eigen::Vector3f expected = color.head<3>() * 1000.0f * render::Exposure{}.exposure();
    // Each pass spawns its own sphere and camera and despawns both at the end, so the second
    // material is not drawn over the first.
    for (const float metallic : {0.0f, 1.0f}) {
        SCOPED_TRACE(metallic > 0.0f ? "mirror" : "rough dielectric");
        render::StandardMaterial white;
        white.base_color = Eigen::Vector4f::Ones();
        white.metallic = metallic;
        white.perceptual_roughness = metallic > 0.0f ? 0.0f : 1.0f;
        const app::Entity sphere = spawn_mesh(render::Mesh::uv_sphere(1.0f, 128, 64), assets<render::StandardMaterial>().add(white), app::Transform());
        const app::Handle<render::Image> image = target(size, size, render::TextureFormat::rgba16_float);
        // The distance of 4 has to agree with the 4.0f given to for_sphere_pixels, which picks the
        // pixels to check.
        const app::Entity eye = spawn_camera(image, app::Transform::from_xyz(0.0f, 0.0f, 4.0f));
        app.update();
        const render::Image shot = capture(image);
        ASSERT_NE(world().get<render::EnvironmentMapLight>(eye), nullptr);
        std::size_t off = 0;
        const std::size_t seen = render::testing::for_sphere_pixels(size, 4.0f, 0.3f, [&](std::uint32_t x, std::uint32_t y) {
            // A pixel counts once if any of its three channels is more than 2 percent away from
            // the expected value.
            off += ((render::testing::hdr_pixel(shot, x, y) - expected).array().abs() > 0.02f * expected.array()).any();
        });
        // Guards the next check, which would also hold if no pixel had been visited. The image has
        // 128 x 128 = 16384 pixels.
        EXPECT_GT(seen, 3000u);
        EXPECT_EQ(off, 0u) << "centre " << render::testing::hdr_pixel(shot, size / 2, size / 2).transpose() << " expected " << expected.transpose();
        world().despawn(sphere);
        world().despawn(eye);
    }
}

// Follows the buffer id through three cases: equal colour, changed colour and NaN colour.
TEST_F(SimpleEnvTest, TheColourIsUploadedOnlyWhenItChangedAndANanColourEveryFrame) {
    configure({0.1f, 0.2f, 0.3f, 1.0f});
    app.update();
    const std::uint64_t first = uniform_id();
    // The same colour again, with another intensity: the config changed, the colour did not.
    configure({0.1f, 0.2f, 0.3f, 1.0f}, true, 900.0f);
    app.update();
    app.update();
    EXPECT_EQ(uniform_id(), first);
    // Only blue differs, 0.4 against 0.3, and one unequal channel is enough for a new buffer.
    configure({0.1f, 0.2f, 0.4f, 1.0f});
    app.update();
    const std::uint64_t second = uniform_id();
    EXPECT_NE(second, first);

    // One NaN channel suffices, since the upload is skipped only if all four channels compare
    // equal.
    configure({0.1f, std::numeric_limits<float>::quiet_NaN(), 0.3f, 1.0f});
    std::vector<std::uint64_t> ids;
    for (int frame = 0; frame < 3; ++frame) {
        app.update();
        ids.push_back(uniform_id());
    }
    EXPECT_NE(ids[0], second);
    EXPECT_NE(ids[1], ids[0]);
    // The config is not touched between these frames, so the new ids come from the failed
    // self-comparison alone.
    EXPECT_NE(ids[2], ids[1]);
}

TEST_F(SimpleEnvTest, ACameraWithItsOwnEnvironmentLightNeverReceivesTheSimpleOne) {
    const app::Entity plain = camera();
    const app::Entity own = camera();
    const auto cube = assets<render::Image>().add(render::Image::target(4, 4));
    // Inserted before the first update, so the camera already has a light when
    // prepare_simple_env_textures first looks for cameras without one.
    world().insert(own, render::EnvironmentMapLight{cube, cube, 7.0f, Eigen::Quaternionf::Identity()});
    configure({0.5f, 0.5f, 0.5f, 1.0f}, true, 1200.0f);
    for (int frame = 0; frame < 2; ++frame) app.update();
    EXPECT_FALSE((world().get<SimpleEnvLight>(own) != nullptr));
    EXPECT_EQ(world().get<render::EnvironmentMapLight>(own)->diffuse_map, cube);
    // The configured 1200 must not reach this light: the intensity loop asks for the marker, which
    // this camera lacks.
    EXPECT_EQ(world().get<render::EnvironmentMapLight>(own)->intensity, 7.0f);
    ASSERT_TRUE((world().get<SimpleEnvLight>(plain) != nullptr));
    const auto* light = world().get<render::EnvironmentMapLight>(plain);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->diffuse_map, world().resource<SimpleEnvResources>().diffuse);
    EXPECT_EQ(light->specular_map, world().resource<SimpleEnvResources>().specular);
    EXPECT_EQ(light->intensity, 1200.0f);
    // The intensity follows the config.
    configure({0.5f, 0.5f, 0.5f, 1.0f}, true, 300.0f);
    // One update is enough, because the intensity is written straight into the existing component.
    app.update();
    EXPECT_EQ(world().get<render::EnvironmentMapLight>(plain)->intensity, 300.0f);
}

TEST_F(SimpleEnvTest, DisablingRemovesOnlyItsOwnLightsAndReEnablingAddsThemBack) {
    const app::Entity plain = camera();
    const app::Entity own = camera();
    const auto cube = assets<render::Image>().add(render::Image::target(4, 4));
    world().insert(own, render::EnvironmentMapLight{cube, cube, 7.0f, Eigen::Quaternionf::Identity()});
    configure({0.5f, 0.5f, 0.5f, 1.0f});
    app.update();
    ASSERT_NE(world().get<render::EnvironmentMapLight>(plain), nullptr);
    // Taken by value, so the comparison after re-enabling is against the handles from before the
    // switch-off.
    const SimpleEnvResources resources = world().resource<SimpleEnvResources>();

    configure({0.5f, 0.5f, 0.5f, 1.0f}, false);
    app.update();
    EXPECT_EQ(world().get<render::EnvironmentMapLight>(plain), nullptr);
    // The marker outlives the light and carries no light by itself.
    EXPECT_TRUE((world().get<SimpleEnvLight>(plain) != nullptr));
    EXPECT_NE(world().get<render::EnvironmentMapLight>(own), nullptr);
    EXPECT_FALSE(world().resource<ExtractedSimpleEnv>().config.enabled);

    configure({0.5f, 0.5f, 0.5f, 1.0f}, true);
    app.update();
    ASSERT_NE(world().get<render::EnvironmentMapLight>(plain), nullptr);
    // The cubes are kept for the switch-on.
    EXPECT_EQ(world().get<render::EnvironmentMapLight>(plain)->diffuse_map, resources.diffuse);

    // Removing the config must act like disabling it, and the render side must fall back to
    // default values instead of keeping the last ones.
    world().remove_resource<SimpleEnvConfig>();
    app.update();
    EXPECT_EQ(world().get<render::EnvironmentMapLight>(plain), nullptr);
    EXPECT_FALSE(world().resource<ExtractedSimpleEnv>().config.enabled);
    EXPECT_EQ(world().resource<ExtractedSimpleEnv>().config.intensity, SimpleEnvConfig{}.intensity);
}

}  // namespace
}  // namespace render_toolkit::simple_env
