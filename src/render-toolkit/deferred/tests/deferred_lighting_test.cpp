// Deferred lighting on lavapipe against closed forms, against the forward
// pass, and its keys and branches.

#include <render_toolkit/deferred/deferred_lighting.hpp>
#include <render_toolkit/shader/pbr.hpp>
#include <render_toolkit/ssao/screen_space_ambient_occlusion.hpp>
#include <render_toolkit/ssgi/screen_space_global_illumination.hpp>

#include "test_support/environment_cubes.hpp"
#include "test_support/normal_textures.hpp"
#include "test_support/render_fixture.hpp"

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/view_nodes.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <Eigen/Core>
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace render_toolkit::deferred {
namespace {

namespace app = render_platform::app;
namespace render = render_platform::render;
using render::testing::largest_difference;
using render::testing::pixel;
using render::testing::srgb_byte;

// Targets and synthetic input textures share this size, so one input texel falls on one pixel. As
// it is even, pixel 64 lies just beside the exact middle rather than on it.
constexpr std::uint32_t kSize = 128;
constexpr float kPi = 3.14159265358979f;

// Reads one channel of an rgba16float image: 8 bytes per texel, 2 per channel, rows without
// padding. Pixel (64, 64), channel 1, of a 128 wide image starts at byte (64 * 128 + 64) * 8 + 2 =
// 66050. An image of another format would be read at wrong offsets.
float half_at(const render::Image& image, std::uint32_t x, std::uint32_t y, int channel) {
    Eigen::half value;
    std::memcpy(&value, image.data.data() + (std::size_t{y} * image.width + x) * 8 + channel * 2, 2);
    return static_cast<float>(value);
}

// A linear base colour as the G-buffer keeps it: sRGB-encoded in 8 bits.
float stored_base(float linear) {
    // Expected values must include this rounding, because it can exceed the tolerances: the byte
    // 124, nearest to a linear 0.2, decodes to about 0.2016, which already misses 0.2 by more than
    // the 1e-3 that the unlit test allows.
    const float c = static_cast<float>(srgb_byte(linear)) / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Shared fixture: it spawns cameras, planes and suns, hands synthetic SSAO and SSGI results to the
// pass, and looks up what the pass prepared for a camera. A test sets up its scene and inputs
// first, then runs a frame through capture or app.update, and only then reads prepared state.
class DeferredLightingTest : public render::testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // The plugin goes in after the base fixture has made the app and before any frame runs.
        // Ambient light is then switched off so that the closed forms contain nothing but the
        // lights a test spawns; tests about ambient light set their own brightness.
        app.add_plugins(DeferredPbrLightingPlugin());
        world().resource_mut<render::AmbientLight>()->brightness = 0.0f;
    }

    /// A deferred camera at the origin looking down -Z into an HDR
    /// rgba16float target without tone-mapping: the lit values as they are.
    app::Entity hdr_camera(const app::Handle<render::Image>& image) {
        const app::Entity camera = spawn_camera(image, app::Transform());
        // Values above 1 have to survive to the readback, hence HDR and no tone-mapping; either a
        // curve or an 8-bit target would break the comparison with physical radiance.
        world().insert(camera, render::DepthPrepass{}, render::DeferredPrepass{}, render::Hdr{}, render::Tonemapping::none);
        return camera;
    }
    /// A forward camera and a deferred-lit one (depth and deferred
    /// prepasses) at `eye`, seeing `layers`: their targets.
    struct ForwardAndDeferred {
        app::Handle<render::Image> forward, deferred;
    };
    // Both cameras share position and layers and differ in their prepasses, so a difference
    // between the two images comes from the lighting path and not from the scene.
    ForwardAndDeferred forward_and_deferred(const app::Transform& eye, app::RenderLayers layers = app::RenderLayers()) {
        const ForwardAndDeferred targets{target(kSize, kSize), target(kSize, kSize)};
        spawn_camera(targets.forward, eye, layers);
        world().insert(spawn_camera(targets.deferred, eye, layers), render::DepthPrepass{}, render::DeferredPrepass{});
        return targets;
    }
    // The defaults leave a purely diffuse white surface: no metal and, with zero reflectance, no
    // specular share, so that expected values need the Lambert term alone.
    app::Handle<render::StandardMaterial> white(float metallic = 0.0f, float roughness = 1.0f, float reflectance = 0.0f) {
        render::StandardMaterial m;
        m.base_color = Eigen::Vector4f::Ones();
        m.metallic = metallic;
        m.perceptual_roughness = roughness;
        m.reflectance = reflectance;
        return assets<render::StandardMaterial>().add(std::move(m));
    }
    /// A plane facing +Z at depth z, far larger than the view.
    app::Entity spawn_plane(float z, app::Handle<render::StandardMaterial> material) {
        // The plane mesh faces +Y, as the floors in these tests use it. A quarter turn about X
        // carries +Y to +Z, towards a camera at the origin. Callers may still shift the result
        // along x to cover one half of the view.
        app::Transform placed = app::Transform::from_xyz(0.0f, 0.0f, z);
        placed.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(kPi / 2.0f, Eigen::Vector3f::UnitX()));
        return spawn_mesh(render::Mesh::plane(200.0f), std::move(material), placed);
    }
    void spawn_sun(const Eigen::Vector3f& towards_light, float illuminance) {
        app::Transform light;
        // A directional light shines along its local -Z, so turning +Z towards the light makes it
        // shine the opposite way, onto the scene. The argument may have any length except zero,
        // since it is normalised here.
        light.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitZ(), towards_light.normalized());
        world().spawn(render::DirectionalLight{Eigen::Vector3f::Ones(), illuminance}, light);
    }
    // Factor from scene luminance to the stored value for a camera with the default exposure. Each
    // step of 1 in ev100 halves it. A test that gave its camera another exposure could not use
    // this.
    float exposure() const { return 1.0f / (1.2f * std::exp2(render::Exposure{}.ev100)); }

    /// A sampled rgba16float texture of one value, as the SSAO and SSGI passes hand over.
    gpu::Image constant_texture(const Eigen::Vector4f& value, gpu::ImageUsage extra = gpu::ImageUsage::none) {
        gpu::ImageDesc desc;
        desc.label = "synthetic_input";
        desc.width = desc.height = kSize;
        desc.format = gpu::Format::rgba16_float;
        // The upload below needs copy_dst and the lighting shader needs sampled; callers pass in
        // extra what else they do with the image, such as rendering into it or copying it out.
        desc.usage = gpu::ImageUsage::sampled | gpu::ImageUsage::copy_dst | extra;
        gpu::Image image = context->create_image(desc);
        std::vector<Eigen::half> texels(std::size_t{kSize} * kSize * 4);
        // The texels are a flat list of 128 * 128 * 4 = 65536 halves, so i % 4 is the channel and
        // each texel repeats the four components of value.
        for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = Eigen::half(value[int(i % 4)]);
        context->write_image(image, 0, std::as_bytes(std::span(texels)));
        return image;
    }
    // Tests put results here under the camera's entity bits, in place of the passes that would
    // normally deliver them. The write bypasses change detection, so it leaves no change mark on
    // the resource.
    DeferredLightingInputs& inputs() { return world().resource_mut<DeferredLightingInputs>().bypass_change_detection(); }
    // Gives null when the last frame prepared no lighting for the camera. The pointer leads into
    // the resource's own map, so fetch it anew after an update instead of keeping it.
    const PreparedLighting* prepared(app::Entity camera) {
        const auto& views = *world().resource<DeferredLightingViews>().views;
        const auto found = views.find(camera.to_bits());
        return found != views.end() ? &found->second : nullptr;
    }
};

// The parameter is the angle in degrees between the sun's direction and the plane's normal.
class SunAngleTest : public DeferredLightingTest, public ::testing::WithParamInterface<float> {};

TEST_P(SunAngleTest, AWhiteLambertPlaneUnderTheSunHasRadianceCosThetaTimesEOverPi) {
    const app::Handle<render::Image> image = target(kSize, kSize, render::TextureFormat::rgba16_float);
    hdr_camera(image);
    spawn_plane(-5.0f, white());
    const float theta = GetParam() * kPi / 180.0f;
    const float illuminance = 2000.0f;
    // The direction leans from the plane's normal +Z towards +X by theta, so its dot product with
    // the normal is cos(theta).
    spawn_sun({std::sin(theta), 0.0f, std::cos(theta)}, illuminance);
    const render::Image shot = capture(image);
    // Before exposure this gives about 636.6 at 0 degrees, 450.2 at 45 and 217.7 at 70 for an
    // illuminance of 2000. A Lambert surface looks the same from each direction, so one value
    // holds for the whole image.
    const float expected = std::cos(theta) * illuminance / kPi * exposure();
    std::size_t off = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        // Pixels more than 1 percent off are counted instead of checked one by one, so a failure
        // prints a single message and not up to 16384.
        for (std::uint32_t x = 0; x < kSize; ++x) off += std::abs(half_at(shot, x, y, 0) - expected) > 0.01f * expected;
    }
    EXPECT_EQ(off, 0u) << "centre " << half_at(shot, kSize / 2, kSize / 2, 0) << " expected " << expected;
}

// Head-on, half way and grazing: at 0 degrees the cosine is 1 and would hide a missing factor,
// which the other two reveal.
INSTANTIATE_TEST_SUITE_P(Angles, SunAngleTest, ::testing::Values(0.0f, 45.0f, 70.0f));

TEST_F(DeferredLightingTest, APointLightFallsOffAsItsClosedForm) {
    const app::Handle<render::Image> image = target(kSize, kSize, render::TextureFormat::rgba16_float);
    hdr_camera(image);
    spawn_plane(-5.0f, white());
    render::PointLight light;
    light.intensity = 4.0e5f;
    light.range = 6.0f;
    const app::Entity lamp = world().spawn(light, app::Transform::from_xyz(0.0f, 0.0f, -4.0f));
    for (const float height : {1.0f, 2.5f}) {
        // The same lamp moves between captures, so the second height also shows that a changed
        // transform reaches the lighting. The plane lies at z = -5, which puts the lamp at -4 and
        // then at -2.5.
        world().get_mut<app::Transform>(lamp)->translation.z() = -5.0f + height;
        const render::Image shot = capture(image);
        // Straight below the light, where the view looks along the normal.
        const float window = 1.0f - std::pow(height / light.range, 4.0f);
        // Intensity over 4 pi, the squared range window, the inverse square and the Lambert 1 /
        // pi. At height 1 the window is 1 - (1/6)^4 = 0.9992 and hardly matters; at 2.5 it is
        // 0.9699, squared 0.9406, which the 1 percent tolerance can tell from no window at all.
        const float expected = light.intensity / (4.0f * kPi) * window * window / (height * height) / kPi * exposure();
        EXPECT_NEAR(half_at(shot, kSize / 2, kSize / 2, 0), expected, 0.01f * expected) << "height " << height;
    }
}

TEST_F(DeferredLightingTest, AnUnlitMaterialShowsItsBaseColourAndAMetalNoDiffuseLight) {
    const app::Handle<render::Image> image = target(kSize, kSize, render::TextureFormat::rgba16_float);
    hdr_camera(image);
    render::StandardMaterial unlit;
    unlit.base_color = {0.2f, 0.6f, 0.9f, 1.0f};
    unlit.unlit = true;
    // The unlit plane on the left half, the metal on the right, lit from the camera.
    const app::Entity left = spawn_plane(-5.0f, assets<render::StandardMaterial>().add(unlit));
    // Each plane is 200 wide, so shifting one by -100 and the other by +100 makes their edges meet
    // at x = 0, in the middle of the image.
    world().get_mut<app::Transform>(left)->translation.x() = -100.0f;
    const app::Entity right = spawn_plane(-5.0f, white(1.0f, 1.0f, 0.5f));
    world().get_mut<app::Transform>(right)->translation.x() = 100.0f;
    const float illuminance = 3000.0f;
    spawn_sun(Eigen::Vector3f::UnitZ(), illuminance);
    const render::Image shot = capture(image);
    // The expected value has no exposure factor: an unlit material is shown as its base colour
    // itself, after the rounding of the G-buffer.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(half_at(shot, 10, kSize / 2, c), stored_base(unlit.base_color[c]), 1e-3f);
    // Where n = v = l: D = 1 / pi at roughness 1, Vis = 1 / 4, F = f0 = 1;
    // a diffuse term would add E / pi.
    const float specular = illuminance / (4.0f * kPi) * exposure();
    // One pixel right of the middle is on the metal and clear of the seam, yet so near the axis
    // that normal, view and light directions practically coincide, as the closed form assumes.
    // With 3000 the specular term is about 238.7 before exposure; a diffuse one would add 954.9.
    const std::uint32_t x = kSize / 2 + 1;
    EXPECT_NEAR(half_at(shot, x, kSize / 2, 1), specular, 0.02f * specular);
}

TEST_F(DeferredLightingTest, TheDeferredImageOfTwoLightsEqualsTheForwardImage) {
    // A sphere on a plane, a directional and a point light, seen by a
    // forward and a deferred camera from the same place, both in the same
    // viewport of their targets; without and with an environment whose
    // faces differ, so that the G-buffer's normals pick its colours.
    render::StandardMaterial red;
    // Roughness, partial metalness and an emissive colour all differ from simple values, so a
    // G-buffer field that was lost or mixed up would make the sphere differ from the forward
    // image.
    red.base_color = {0.8f, 0.2f, 0.1f, 1.0f};
    red.perceptual_roughness = 0.35f;
    red.metallic = 0.3f;
    red.emissive = {0.0f, 20.0f, 0.0f, 1.0f};
    spawn_mesh(render::Mesh::uv_sphere(1.0f, 32, 24), assets<render::StandardMaterial>().add(red), app::Transform::from_xyz(0, 0, -5));
    render::StandardMaterial floor;
    floor.base_color = {0.3f, 0.5f, 0.7f, 1.0f};
    floor.perceptual_roughness = 0.8f;
    app::Transform ground = app::Transform::from_xyz(0.0f, -1.0f, -5.0f);
    spawn_mesh(render::Mesh::plane(30.0f), assets<render::StandardMaterial>().add(floor), ground);
    // A blended box in front: drawn forward over the lit image in the transparent phase.
    render::StandardMaterial glass;
    glass.base_color = {0.2f, 0.4f, 1.0f, 0.4f};
    glass.alpha_mode = render::AlphaBlend{};
    spawn_mesh(render::Mesh::cuboid(0.8f, 0.8f, 0.8f), assets<render::StandardMaterial>().add(glass), app::Transform::from_xyz(0.8f, 0.3f, -3.5f));
    spawn_sun({0.4f, 1.0f, 0.6f}, 4000.0f);
    render::PointLight light;
    light.intensity = 3.0e6f;
    light.color = {1.0f, 0.8f, 0.5f};
    world().spawn(light, app::Transform::from_xyz(-2.0f, 1.5f, -3.0f));
    const app::Transform eye = render::testing::looking({0.5f, 1.0f, 0.0f}, {-0.1f, -0.25f, -1.0f});
    const std::array<Eigen::Vector3f, 6> faces = {Eigen::Vector3f(0.2f, 0.0f, 0.0f), Eigen::Vector3f(0.0f, 0.2f, 0.0f),
                                                  Eigen::Vector3f(0.0f, 0.0f, 0.3f), Eigen::Vector3f(0.1f, 0.1f, 0.0f),
                                                  Eigen::Vector3f(0.0f, 0.1f, 0.1f), Eigen::Vector3f(0.1f, 0.0f, 0.1f)};
    // Holds the forward image of the pass without an environment, for the comparison in the pass
    // with one. This relies on the loop taking false before true.
    render::Image unlit_by_environment;
    for (const bool environment : {false, true}) {
        SCOPED_TRACE(environment ? "with an environment" : "without an environment");
        const app::Handle<render::Image> forward = target(kSize, kSize), deferred = target(kSize, kSize);
        render::Camera settings;
        // The offset viewport covers x from 16 to 111 and y from 8 to 119. A lighting pass that
        // looked up the G-buffer relative to the viewport instead of the target, or the reverse,
        // would shift its image against the forward one.
        settings.viewport = render::Viewport{{16, 8}, {96, 112}};
        const app::Entity plain = spawn_camera(forward, eye, app::RenderLayers(), settings);
        const app::Entity lit = spawn_camera(deferred, eye, app::RenderLayers(), settings);
        // All four prepasses, as the scene cameras have them.
        world().insert(lit, render::DepthPrepass{}, render::NormalPrepass{}, render::MotionVectorPrepass{}, render::DeferredPrepass{});
        if (environment) {
            // The second cube gets the faces in reverse order, so that exchanging the two cubes,
            // or picking a wrong face, changes the colours.
            const render::EnvironmentMapLight sky = render::testing::environment_light(
                assets<render::Image>(), render::testing::face_colour_cube(faces),
                render::testing::face_colour_cube({faces[5], faces[4], faces[3], faces[2], faces[1], faces[0]}), 4000.0f);
            world().insert(plain, sky);
            world().insert(lit, sky);
        }
        const render::Image a = capture(forward);
        const render::Image b = capture(deferred);
        // Without this check the comparison could pass for the wrong reason, namely if the camera
        // had fallen back to forward shading.
        ASSERT_NE(world().get<DeferredLightingPipeline>(lit), nullptr);
        EXPECT_EQ(world().get<DeferredLightingPipeline>(lit) != nullptr && prepared(lit)->key.environment_map, environment);
        ASSERT_EQ(a.data.size(), b.data.size());
        std::size_t lit_pixels = 0;
        // Two black images would be equal as well. Counting pixels whose red exceeds 80 makes sure
        // that something was drawn; the step of 4 visits the red byte of each pixel.
        for (std::size_t i = 0; i < a.data.size(); i += 4) lit_pixels += a.data[i] > 80;
        // A difference of two byte steps is allowed because the deferred path goes through the
        // rounded values of the G-buffer and the forward path does not.
        EXPECT_LE(largest_difference(a, b), 2);
        EXPECT_GT(lit_pixels, 1000u);
        if (environment) {
            // The environment shows: it brightens most drawn pixels.
            std::size_t brighter = 0;
            // The sum is computed as int, so it does not wrap: for a byte of 250 the limit is 260,
            // which no byte exceeds.
            for (std::size_t i = 0; i < a.data.size(); ++i) brighter += a.data[i] > unlit_by_environment.data[i] + 10;
            EXPECT_GT(brighter, 3000u);
        }
        unlit_by_environment = a;
        // Both cameras go before the next round, which spawns its own pair with fresh targets.
        world().despawn(plain);
        world().despawn(lit);
    }
}

TEST_F(DeferredLightingTest, TheDeferredImageUnderALightProbeEqualsTheForwardImage) {
    // A red probe's cube whose face crosses the sphere, with and without a
    // blue environment of the cameras': the probe lights its side alone.
    render::StandardMaterial grey;
    grey.base_color = {0.6f, 0.6f, 0.6f, 1.0f};
    grey.perceptual_roughness = 0.5f;
    spawn_mesh(render::Mesh::uv_sphere(1.0f, 32, 24), assets<render::StandardMaterial>().add(grey), app::Transform::from_xyz(0, 0, -5));
    // Scaled by 4 around x = -2.2, the probe's unit cube reaches from x = -4.2 to x = -0.2. Its
    // right face thus cuts the sphere, which spans -1 to 1, slightly left of the middle.
    app::Transform cube = app::Transform::from_xyz(-2.2f, 0.0f, -5.0f);
    cube.scale = Eigen::Vector3f::Constant(4.0f);
    const Eigen::Vector3f red(1.0f, 0.0f, 0.0f), blue(0.0f, 0.0f, 1.0f);
    world().spawn(render::LightProbe{},
                  render::testing::environment_light(assets<render::Image>(), render::testing::constant_cube(red),
                                                     render::testing::constant_cube(red), 4000.0f),
                  cube);
    for (const bool environment : {false, true}) {
        SCOPED_TRACE(environment ? "with an environment" : "without an environment");
        const app::Handle<render::Image> forward = target(kSize, kSize), deferred = target(kSize, kSize);
        const app::Entity plain = spawn_camera(forward, app::Transform());
        const app::Entity lit = spawn_camera(deferred, app::Transform());
        world().insert(lit, render::DepthPrepass{}, render::DeferredPrepass{});
        if (environment) {
            const render::EnvironmentMapLight sky = render::testing::environment_light(
                assets<render::Image>(), render::testing::constant_cube(blue), render::testing::constant_cube(blue), 4000.0f);
            world().insert(plain, sky);
            world().insert(lit, sky);
        }
        const render::Image a = capture(forward);
        const render::Image b = capture(deferred);
        ASSERT_NE(world().get<DeferredLightingPipeline>(lit), nullptr);
        // The key has its environment flag set in both rounds: the probe alone is enough, even
        // when the camera carries no environment of its own.
        EXPECT_TRUE(prepared(lit)->key.environment_map);
        EXPECT_LE(largest_difference(a, b), 2);
        // Left of the face the probe's red, right of it the cameras' blue or nothing.
        const auto left = pixel(b, kSize / 2 - 30, kSize / 2), right = pixel(b, kSize / 2 + 20, kSize / 2);
        // With no lights and no ambient light in the scene, the probe and the camera's environment
        // are the only sources. Pixel 34 lies inside the probe's cube and must have no blue; pixel
        // 84 lies outside and must have no red.
        EXPECT_GT(left[0], 100);
        EXPECT_EQ(left[2], 0);
        EXPECT_EQ(right[0], 0);
        // Compares two booleans, so it demands bright blue with an environment and also demands
        // its absence without one.
        EXPECT_EQ(right[2] > 100, environment);
        world().despawn(plain);
        world().despawn(lit);
    }
}

TEST_F(DeferredLightingTest, TheDeferredImageOfShadowedLightsEqualsTheForwardImage) {
    // A box above a plane under a shadowed sun and a shadowed spot light:
    // both paths read the same maps with the same lookup.
    spawn_mesh(render::Mesh::cuboid(1.0f, 1.0f, 1.0f), material({0.8f, 0.3f, 0.2f, 1.0f}), app::Transform::from_xyz(0.0f, 0.2f, -5.0f));
    spawn_mesh(render::Mesh::plane(30.0f), material({0.7f, 0.7f, 0.7f, 1.0f}), app::Transform::from_xyz(0.0f, -1.0f, -5.0f));
    // The sun's direction slants in x and z, so the box's shadow falls beside it on the plane,
    // where the camera can see it.
    render::DirectionalLight sun{Eigen::Vector3f::Ones(), 3000.0f};
    sun.shadows_enabled = true;
    world().spawn(sun, render::testing::looking(Eigen::Vector3f::Zero(), {-0.5f, -1.0f, -0.3f}));
    render::SpotLight spot{{1.0f, 0.8f, 0.5f}, 2.0e6f, 20.0f};
    spot.shadows_enabled = true;
    spot.outer_angle = 0.9f;
    // The entity is kept so that the shadow can be switched off again below; the sun is reached
    // through a query instead.
    const app::Entity spot_light = world().spawn(spot, render::testing::looking({1.5f, 3.0f, -4.0f}, {-0.4f, -1.0f, -0.3f}));
    const auto [forward, deferred] = forward_and_deferred(render::testing::looking({0.5f, 1.5f, 0.0f}, {-0.1f, -0.4f, -1.0f}));
    const render::Image a = capture(forward);
    const render::Image b = capture(deferred);
    EXPECT_LE(largest_difference(a, b), 2);
    // The shadows show: without them many pixels are brighter.
    for (auto light : world().query<render::DirectionalLight>()) light.write().shadows_enabled = false;
    world().get_mut<render::SpotLight>(spot_light)->shadows_enabled = false;
    // Only the shadow flags have changed since image b, and the camera is the same one, so a pixel
    // that gains more than 20 in red was shadowed before.
    const render::Image unshadowed = capture(deferred);
    std::size_t shadowed = 0;
    for (std::size_t i = 0; i < b.data.size(); i += 4) shadowed += unshadowed.data[i] > b.data[i] + 20;
    EXPECT_GT(shadowed, 300u);
}

TEST_F(DeferredLightingTest, TheDeferredImageOfLightsOnOtherLayersEqualsTheForwardImage) {
    // A box on layer 0 and one on layer 1 above a plane on both, under a
    // shadowed sun on layer 1 and a spot light on layer 0, seen by cameras on
    // both layers: each light lights only the meshes it shares a layer with.
    const app::RenderLayers both = app::RenderLayers().with(1);
    // No layers are given, so this box is on the default layer 0 and is lit by the spot light
    // alone.
    spawn_mesh(render::Mesh::cuboid(1.0f, 1.0f, 1.0f), material({0.8f, 0.3f, 0.2f, 1.0f}), app::Transform::from_xyz(-0.8f, 0.2f, -5.0f));
    spawn_mesh(render::Mesh::cuboid(1.0f, 1.0f, 1.0f), material({0.2f, 0.3f, 0.8f, 1.0f}), app::Transform::from_xyz(0.8f, 0.2f, -5.0f),
               app::RenderLayers::layer(1));
    spawn_mesh(render::Mesh::plane(30.0f), material({0.7f, 0.7f, 0.7f, 1.0f}), app::Transform::from_xyz(0.0f, -1.0f, -5.0f), both);
    render::DirectionalLight sun{Eigen::Vector3f::Ones(), 3000.0f};
    sun.shadows_enabled = true;
    // Being on layer 1, the sun lights the second box and the plane, but not the first box. The
    // camera sees both layers, so the exclusion has to happen per light and mesh, not per view.
    const app::Entity sun_light = world().spawn(sun, render::testing::looking(Eigen::Vector3f::Zero(), {-0.5f, -1.0f, -0.3f}),
                                                app::RenderLayers::layer(1));
    render::SpotLight spot{{1.0f, 0.8f, 0.5f}, 2.0e6f, 20.0f};
    spot.outer_angle = 0.9f;
    const app::Entity spot_light = world().spawn(spot, render::testing::looking({0.0f, 3.0f, -4.0f}, {0.0f, -1.0f, -0.3f}));
    const auto [forward, deferred] =
        forward_and_deferred(render::testing::looking({0.5f, 1.5f, 0.0f}, {-0.1f, -0.4f, -1.0f}), both);
    const render::Image a = capture(forward);
    const render::Image b = capture(deferred);
    EXPECT_LE(largest_difference(a, b), 2);
    // The layers matter: with both lights on both layers many pixels are brighter.
    world().insert(sun_light, both);
    // Inserting the component again replaces the light's former layers. Now each light reaches all
    // three meshes, and the growth in brightness shows that the layers had held light back.
    world().insert(spot_light, both);
    const render::Image every_light = capture(deferred);
    std::size_t brighter = 0;
    for (std::size_t i = 0; i < b.data.size(); i += 4) brighter += every_light.data[i] > b.data[i] + 20;
    EXPECT_GT(brighter, 300u);
}

TEST_F(DeferredLightingTest, DistanceFogCoversLitAndUnlitMeshesAsTheForwardPassDoes) {
    // Red linear fog from 100 to 300: a white plane 200 away shows half the
    // fog's colour over its own light, lit deferred as forward, unless its
    // material opts out.
    spawn_sun({0.0f, 0.0f, 1.0f}, 4000.0f);
    render::DistanceFog fog;
    fog.color = {1.0f, 0.0f, 0.0f, 1.0f};
    // At distance 200 the fog share is (200 - 100) / (300 - 100) = 0.5.
    fog.falloff = render::FogLinear{100.0f, 300.0f};
    struct Case {
        std::string name;
        bool unlit, fog;
    };
    const Case cases[] = {{"lit", false, true}, {"unlit", true, true}, {"lit, fog off", false, false}, {"unlit, fog off", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        render::StandardMaterial m;
        m.perceptual_roughness = 1.0f;
        m.reflectance = 0.0f;
        m.unlit = c.unlit;
        m.fog = c.fog;
        // Only the centre pixel is read later, since there the view ray is exactly 200 long;
        // towards the edges it grows longer and the fog share rises above one half.
        const app::Entity plane = spawn_plane(-200.0f, assets<render::StandardMaterial>().add(std::move(m)));
        const app::Handle<render::Image> forward = target(kSize, kSize, render::TextureFormat::rgba16_float);
        const app::Handle<render::Image> deferred = target(kSize, kSize, render::TextureFormat::rgba16_float);
        const app::Entity plain = spawn_camera(forward, app::Transform());
        const app::Entity lit = hdr_camera(deferred);
        world().insert(plain, fog);
        world().insert(lit, fog);
        // Head-on under the sun, no specular share: the diffuse E / pi.
        const float own = c.unlit ? 1.0f : 4000.0f / kPi * exposure();
        const Eigen::Vector3f expected =
            c.fog ? Eigen::Vector3f(0.5f * own + 0.5f, 0.5f * own, 0.5f * own) : Eigen::Vector3f(own, own, own);
        for (const render::Image& shot : {capture(forward), capture(deferred)}) {
            for (int channel = 0; channel < 3; ++channel) {
                // The fixed 1e-3 is added to the relative tolerance to cover half-float and
                // G-buffer rounding where the expected value is small.
                EXPECT_NEAR(half_at(shot, kSize / 2, kSize / 2, channel), expected[channel], 0.01f * expected[channel] + 1e-3f) << channel;
            }
        }
        world().despawn(plain);
        world().despawn(lit);
        // The plane goes too, otherwise the next case's plane would lie at the same depth as this
        // one.
        world().despawn(plane);
    }
}

TEST_F(DeferredLightingTest, TheGBufferCarriesTheDetailNormalMap) {
    // A plane with a flat base normal map and a tilted detail map, lit
    // forward and deferred: the same image, and not the plain material's.
    app.add_plugins(shader::PbrShaderPlugin());
    render::Mesh plane = render::Mesh::plane(30.0f);
    // Normal maps are given in tangent space, so the mesh needs tangents before it is added to the
    // assets.
    render::generate_tangents(plane);
    render::StandardMaterial floor;
    floor.base_color = {0.6f, 0.6f, 0.6f, 1.0f};
    floor.normal_map_texture = assets<render::Image>().add(render::testing::normal_texture({Eigen::Vector3f::UnitZ()}));
    // The detail normal (0.6, 0, 0.8) has unit length and leans only along the tangent, while the
    // base map is flat. Any tilt in the image therefore comes from the detail map.
    const shader::Pbr detail{{1.0f, 1.0f, 1.0f, 1.0f}, assets<render::Image>().add(render::testing::normal_texture({{0.6f, 0.0f, 0.8f}}))};
    // Spawned by hand because the spawn_mesh helper is used with standard materials, and this mesh
    // carries the extended one.
    const app::Entity mesh = world().spawn(render::Mesh3d{assets<render::Mesh>().add(plane)},
                                           render::MeshMaterial3d<shader::PbrMaterial>{assets<shader::PbrMaterial>().add({floor, detail})},
                                           app::Transform::from_xyz(0.0f, -1.0f, -5.0f));
    spawn_sun({-0.6f, 1.0f, 0.2f}, 4000.0f);
    const app::Transform eye = render::testing::looking({0.0f, 1.0f, 0.0f}, {0.0f, -0.5f, -1.0f});
    const app::Handle<render::Image> forward = target(kSize, kSize), deferred = target(kSize, kSize);
    spawn_camera(forward, eye);
    const app::Entity lit = spawn_camera(deferred, eye);
    world().insert(lit, render::DepthPrepass{}, render::DeferredPrepass{});
    const render::Image a = capture(forward);
    const render::Image b = capture(deferred);
    ASSERT_NE(world().get<DeferredLightingPipeline>(lit), nullptr);
    // The detailed mesh is removed only after both captures; the same plane with the bare floor
    // material then takes its place for the third image.
    world().despawn(mesh);
    spawn_mesh(plane, assets<render::StandardMaterial>().add(floor), app::Transform::from_xyz(0.0f, -1.0f, -5.0f));
    const render::Image plain = capture(deferred);
    EXPECT_LE(largest_difference(a, b), 2);
    // Guards against both paths ignoring the detail map alike, which the comparison before it
    // could not notice.
    EXPECT_GT(largest_difference(plain, b), 20);
}

TEST_F(DeferredLightingTest, TheGBufferCarriesTheEmissiveTextureTheNormalMapFlipAndTheDepthBias) {
    // Each field lit forward and deferred: the same image, and for the
    // emissive texture and the flip not the image of the material without it.
    render::Mesh plane = render::Mesh::plane(30.0f);
    render::generate_tangents(plane);
    // Two texels, a reddish and a bluish one, make the emission vary across the plane, so a
    // constant emissive colour cannot pass for the texture.
    const app::Handle<render::Image> glow =
        assets<render::Image>().add(render::Image::from_pixels(2, 1, render::TextureFormat::rgba8_unorm_srgb, {255, 40, 40, 255, 40, 40, 255, 255}));
    // The slope leans along y, the axis that the flip negates: (0, 0.6, 0.8) becomes (0, -0.6,
    // 0.8). A normal with y = 0 would look the same flipped and unflipped.
    const app::Handle<render::Image> slope = assets<render::Image>().add(render::testing::normal_texture({{0.0f, 0.6f, 0.8f}}));
    struct Case {
        const char* what;
        std::function<void(render::StandardMaterial&)> set;
        // The material without the field: with the slope map unflipped for the flip.
        bool normal_mapped;
        // Whether the changed material goes on a second, smaller plane in the first one's surface
        // instead of on the plane itself.
        bool marking;
        // Whether the result is also compared with the material without the field; the depth bias
        // case leaves it at the match between the two paths.
        bool shows;
    };
    const Case cases[] = {
        {"emissive texture",
         [&](render::StandardMaterial& m) {
             m.emissive = {200.0f, 200.0f, 200.0f, 1.0f};
             m.emissive_texture = glow;
         },
         false, false, true},
        {"normal map flip",
         [&](render::StandardMaterial& m) {
             m.normal_map_texture = slope;
             m.flip_normal_map_y = true;
         },
         true, false, true},
        {"depth bias", [](render::StandardMaterial& m) { m.depth_bias = 16.0f; }, false, true, false},
    };
    spawn_sun({-0.6f, 1.0f, 0.2f}, 4000.0f);
    const app::Transform eye = render::testing::looking({0.0f, 1.0f, 0.0f}, {0.0f, -0.5f, -1.0f});
    const app::Handle<render::Image> forward = target(kSize, kSize), deferred = target(kSize, kSize);
    spawn_camera(forward, eye);
    const app::Entity lit = spawn_camera(deferred, eye);
    world().insert(lit, render::DepthPrepass{}, render::DeferredPrepass{});
    const app::Transform placed = app::Transform::from_xyz(0.0f, -1.0f, -5.0f);
    for (const Case& c : cases) {
        render::StandardMaterial plain;
        plain.base_color = {0.6f, 0.6f, 0.6f, 1.0f};
        // The reference for the flip already has the slope map, so that the later comparison
        // isolates the flip and not the presence of a normal map.
        if (c.normal_mapped) plain.normal_map_texture = slope;
        render::StandardMaterial with = plain;
        c.set(with);
        std::vector<app::Entity> spawned;
        if (c.marking) {
            // A red marking lying in the plane, drawn after it.
            spawned.push_back(spawn_mesh(plane, assets<render::StandardMaterial>().add(plain), placed));
            with.base_color = {1.0f, 0.0f, 0.0f, 1.0f};
            // Both planes have the same transform and so the same depth. Which one is seen then
            // hangs on the depth bias, and both paths have to decide it the same way.
            spawned.push_back(spawn_mesh(render::Mesh::plane(3.0f), assets<render::StandardMaterial>().add(with), placed));
        } else {
            spawned.push_back(spawn_mesh(plane, assets<render::StandardMaterial>().add(with), placed));
        }
        const render::Image a = capture(forward);
        const render::Image b = capture(deferred);
        // Despawned before the reference is drawn, so neither it nor the next case shares the
        // scene with these meshes.
        for (const app::Entity e : spawned) world().despawn(e);
        EXPECT_LE(largest_difference(a, b), 2) << c.what;
        if (!c.shows) continue;
        const app::Entity without = spawn_mesh(plane, assets<render::StandardMaterial>().add(plain), placed);
        // The deferred camera is used again, so this image differs from b only through the
        // material.
        const render::Image p = capture(deferred);
        world().despawn(without);
        EXPECT_GT(largest_difference(p, b), 20) << c.what;
    }
}

// Matches by name alone. The value of a define, such as a binding index, plays no part in the
// result.
bool has_define(const std::vector<gpu::ShaderDefine>& defines, const std::string& name) {
    return std::any_of(defines.begin(), defines.end(), [&](const gpu::ShaderDefine& d) { return d.name == name; });
}

// The pipeline of each kind of view, as a table of cases.
TEST_F(DeferredLightingTest, EachViewGetsThePipelineOfItsSettingsAndInputs) {
    // One row per kind of view. For a row that is not lit only the absence of prepared lighting
    // and pipeline is checked, so its remaining fields stay empty.
    struct Case {
        std::string name;
        std::function<void(app::Entity)> setup;
        bool lit;
        std::vector<std::string> defines, absent;
        // Three sets are bound for plain lighting and four with SSAO or SSGI; with four, the
        // number of colour targets tells which layout the last set must have.
        std::size_t sets;
        std::vector<gpu::Format> targets;
    };
    const gpu::Format srgb = gpu::Format::rgba8_srgb, hdr = gpu::Format::rgba16_float;
    const std::vector<Case> cases = {
        {"no deferred prepass", [](app::Entity) {}, false, {}, {}, 0, {}},
        {"plain", [&](app::Entity c) { world().insert(c, render::DeferredPrepass{}); }, true,
         {"DEFERRED_LIGHTING_PIPELINE", "DEFERRED_PREPASS", "SHADOW_FILTER_METHOD_GAUSSIAN"}, {"TONEMAP_IN_SHADER"}, 3, {srgb}},
        {"tone-mapped in the shader",
         [&](app::Entity c) { world().insert(c, render::DeferredPrepass{}, render::Tonemapping::agx, render::DebandDither::enabled); }, true,
         {"TONEMAP_IN_SHADER", "TONEMAP_METHOD_AGX", "DEBAND_DITHER"}, {}, 3, {srgb}},
        {"HDR: tone-mapped in the output phase",
         [&](app::Entity c) { world().insert(c, render::DeferredPrepass{}, render::Hdr{}, render::Tonemapping::agx, render::DebandDither::enabled); },
         true, {}, {"TONEMAP_IN_SHADER", "DEBAND_DITHER"}, 3, {hdr}},
        {"operator above 7",
         [&](app::Entity c) { world().insert(c, render::DeferredPrepass{}, static_cast<render::Tonemapping>(9)); }, true,
         {"TONEMAP_IN_SHADER", "TONEMAPPING_LUT_TEXTURE_BINDING_INDEX", "TONEMAPPING_LUT_SAMPLER_BINDING_INDEX"},
         {"TONEMAP_METHOD_NONE", "TONEMAP_METHOD_REINHARD", "TONEMAP_METHOD_AGX"}, 3, {srgb}},
        {"SSAO only",
         [&](app::Entity c) {
             world().insert(c, render::DeferredPrepass{}, ssao::ScreenSpaceAmbientOcclusion{});
             // The settings component alone does not select SSAO; this result for the camera does.
             // The following row leaves it out and expects the plain pipeline.
             inputs().ssao[c.to_bits()] = DeferredSsaoInput{constant_texture(Eigen::Vector4f::Ones())};
         },
         true, {"SCREEN_SPACE_AMBIENT_OCCLUSION"}, {"SCREEN_SPACE_GLOBAL_ILLUMINATION"}, 4, {srgb}},
        {"SSAO settings without their result: plain",
         [&](app::Entity c) { world().insert(c, render::DeferredPrepass{}, ssao::ScreenSpaceAmbientOcclusion{}); }, true, {},
         {"SCREEN_SPACE_AMBIENT_OCCLUSION"}, 3, {srgb}},
        {"SSGI with SSAO",
         [&](app::Entity c) {
             world().insert(c, render::DeferredPrepass{}, render::Hdr{}, ssgi::ScreenSpaceGlobalIllumination{}, ssao::ScreenSpaceAmbientOcclusion{});
             // With both results at hand the SSGI layout takes the fourth set, and the pipeline
             // gets two HDR targets instead of one.
             inputs().ssao[c.to_bits()] = DeferredSsaoInput{constant_texture(Eigen::Vector4f::Ones())};
             inputs().ssgi[c.to_bits()] = DeferredSsgiInput{constant_texture(Eigen::Vector4f::Zero()), constant_texture(Eigen::Vector4f::Ones()),
                                                            context->create_buffer({"ssgi_settings", 256, gpu::BufferUsage::uniform}), 0,
                                                            constant_texture(Eigen::Vector4f::Zero(), gpu::ImageUsage::color_attachment)};
         },
         true, {"SCREEN_SPACE_GLOBAL_ILLUMINATION"}, {}, 4, {hdr, hdr}},
    };
    const DeferredLightingLayout& layout = world().resource<DeferredLightingLayout>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const app::Entity camera = spawn_camera(target(kSize, kSize), app::Transform());
        c.setup(camera);
        app.update();
        // Valid only because the update has just run with the setup already applied.
        const PreparedLighting* lit = prepared(camera);
        ASSERT_EQ(lit != nullptr, c.lit);
        ASSERT_EQ(world().get<DeferredLightingPipeline>(camera) != nullptr, c.lit);
        if (!c.lit) continue;
        EXPECT_EQ(world().get<DeferredLightingPipeline>(camera)->pipeline_id, lit->pipeline);
        // The description is rebuilt from the key that the frame really prepared, so the
        // expectations cover both the choice of the key and what specialize makes of it.
        const gpu::GraphicsPipelineDesc desc = layout.specialize(lit->key);
        for (const std::string& name : c.defines) EXPECT_TRUE(has_define(desc.fragment->defines, name)) << name;
        for (const std::string& name : c.absent) EXPECT_FALSE(has_define(desc.fragment->defines, name)) << name;
        // Both stages must be compiled with one set of defines, or their interfaces could drift
        // apart.
        EXPECT_EQ(desc.vertex.defines, desc.fragment->defines);
        ASSERT_EQ(desc.layout.sets.size(), c.sets);
        if (c.sets == 4) {
            EXPECT_EQ(desc.layout.sets[3].id(), (c.targets.size() == 2 ? layout.resolve_layout : layout.ssao_layout).id());
        }
        std::vector<gpu::Format> targets;
        for (const gpu::ColorTarget& t : desc.color_targets) targets.push_back(t.format);
        EXPECT_EQ(targets, c.targets);
        // One update has to be enough for the pipeline to be usable, not merely queued.
        EXPECT_EQ(context->pipelines().state(lit->pipeline), gpu::PipelineState::ready);
        world().despawn(camera);
    }
}

TEST_F(DeferredLightingTest, ACameraLosesItsPipelineWithItsDeferredPrepassAndKeepsItsOwnPassId) {
    const app::Entity camera = spawn_camera(target(16, 16), app::Transform());
    const app::Entity own = spawn_camera(target(16, 16), app::Transform());
    world().insert(camera, render::DeferredPrepass{});
    // This camera brings its own depth id 7, which preparation must leave alone; the other one has
    // none and receives 1.
    world().insert(own, render::DeferredPrepass{}, PbrDeferredLightingDepthId{7});
    app.update();
    EXPECT_EQ(world().get<PbrDeferredLightingDepthId>(camera)->depth_id, 1u);
    EXPECT_EQ(world().get<PbrDeferredLightingDepthId>(own)->depth_id, 7u);
    ASSERT_NE(world().get<DeferredLightingPipeline>(camera), nullptr);
    world().remove<render::DeferredPrepass>(camera);
    // Removing the prepass takes effect with the next update, which must clear both the pipeline
    // component and the prepared entry.
    app.update();
    EXPECT_EQ(world().get<DeferredLightingPipeline>(camera), nullptr);
    EXPECT_EQ(prepared(camera), nullptr);
}

// SSAO with a result of zero visibility darkens the ambient light to
// nothing; a frame whose SSAO result is missing is lit plainly, with a
// pipeline that matches what the pass binds (the validation layer is on).
TEST_F(DeferredLightingTest, AFrameWithoutItsSsaoResultIsLitPlainlyWithAMatchingPipeline) {
    world().resource_mut<render::AmbientLight>()->brightness = 500.0f;
    const app::Handle<render::Image> image = target(kSize, kSize, render::TextureFormat::rgba16_float);
    const app::Entity camera = hdr_camera(image);
    world().insert(camera, ssao::ScreenSpaceAmbientOcclusion{});
    spawn_plane(-5.0f, white());
    const DeferredSsaoInput occluded{constant_texture(Eigen::Vector4f::Zero())};
    // The ambient light times a white base colour of 1, with no occlusion. It is the value
    // expected whenever the SSAO result is absent.
    const float ambient = 500.0f * exposure();
    // Each call renders a new frame, so inputs have to be changed before it, and the prepared key
    // read after it belongs to that frame.
    const auto centre = [&] { return half_at(capture(image), kSize / 2, kSize / 2, 0); };
    inputs().ssao[camera.to_bits()] = occluded;
    EXPECT_NEAR(centre(), 0.0f, 1e-4f);
    inputs().ssao.clear();
    EXPECT_NEAR(centre(), ambient, 0.01f * ambient);
    EXPECT_FALSE(prepared(camera)->key.ssao);
    // Putting the result back checks the change in the other direction too, from the plain
    // pipeline to the SSAO one.
    inputs().ssao[camera.to_bits()] = occluded;
    EXPECT_NEAR(centre(), 0.0f, 1e-4f);
    EXPECT_TRUE(prepared(camera)->key.ssao);
}

// The multi-bounce of a visibility over the base colour c: nothing at 0,
// max(1, 0.9996 + 0.0005 c) at 1 (the ambient kept up to c = 0.8), and the
// cubic fit in between.
TEST_F(DeferredLightingTest, TheAmbientLightScalesByTheMultiBounceOfTheVisibility) {
    world().resource_mut<render::AmbientLight>()->brightness = 500.0f;
    const app::Handle<render::Image> image = target(kSize, kSize, render::TextureFormat::rgba16_float);
    const app::Entity camera = hdr_camera(image);
    world().insert(camera, ssao::ScreenSpaceAmbientOcclusion{});
    // For v = 0.3 and c = 0.5 the coefficients are a = 0.6878, b = -1.7559 and d = 2.0679, and the
    // cubic gives about 0.481. A bright surface thus keeps more light than the bare 0.3; max keeps
    // the result from falling below v.
    const auto multibounce = [](float v, float c) {
        const float a = 2.0404f * c - 0.3324f, b = -4.7951f * c + 0.6417f, d = 2.7552f * c + 0.6903f;
        return std::max(v, ((v * a + b) * v + d) * v);
    };
    for (const float albedo : {0.2f, 0.5f, 0.8f, 1.0f}) {
        render::StandardMaterial m;
        m.base_color = Eigen::Vector4f(albedo, albedo, albedo, 1.0f);
        m.perceptual_roughness = 1.0f;
        m.reflectance = 0.0f;
        const app::Entity plane = spawn_plane(-5.0f, assets<render::StandardMaterial>().add(std::move(m)));
        // The shader works with the colour read from the G-buffer, so the decoded value enters
        // both the ambient term and the multi-bounce.
        const float c = stored_base(albedo);
        const float plain = 500.0f * exposure() * c;
        for (const float visibility : {0.0f, 0.3f, 1.0f}) {
            inputs().ssao[camera.to_bits()] = DeferredSsaoInput{constant_texture(Eigen::Vector4f::Constant(visibility))};
            const float expected = plain * multibounce(visibility, c);
            // The tolerance follows the unoccluded light and not the expected value, which is 0 at
            // zero visibility and would leave no room for rounding.
            EXPECT_NEAR(half_at(capture(image), kSize / 2, kSize / 2, 0), expected, 0.005f * plain + 1e-5f)
                << "albedo " << albedo << ", visibility " << visibility;
        }
        world().despawn(plane);
    }
}

// The SSGI branch: the radiance joins the colour scaled by the intensity,
// the second target holds colour plus radiance where the pass shaded and
// zero where it did not.
TEST_F(DeferredLightingTest, TheSsgiBranchAddsTheRadianceAndWritesTheNextFramesRadiance) {
    const app::Handle<render::Image> image = target(kSize, kSize, render::TextureFormat::rgba16_float);
    const app::Entity camera = hdr_camera(image);
    world().insert(camera, ssgi::ScreenSpaceGlobalIllumination{});
    render::StandardMaterial unlit;
    unlit.base_color = {0.25f, 0.5f, 0.75f, 1.0f};
    unlit.unlit = true;
    const app::Entity left = spawn_plane(-5.0f, assets<render::StandardMaterial>().add(unlit));
    // Only the left half is covered. On the right nothing is drawn, which gives the test pixels
    // that the pass does not shade.
    world().get_mut<app::Transform>(left)->translation.x() = -100.0f;
    const Eigen::Vector4f radiance{0.5f, 0.25f, 0.125f, 0.0f};
    const float intensity = 2.0f;
    gpu::Buffer settings = context->create_buffer({"ssgi_settings", 64, gpu::BufferUsage::uniform, gpu::MemoryLocation::upload});
    std::memset(settings.mapped().data(), 0, 64);
    // The intensity is the float at byte 16 of the settings and all other bytes are zero. The
    // offset has to agree with the settings block as the shader declares it.
    std::memcpy(settings.mapped().data() + 16, &intensity, sizeof(float));
    // Filled with 9 beforehand, so a pixel the pass left untouched would read 9 and could not be
    // taken for the expected zero. It is rendered into by the pass and then copied out, hence the
    // two extra usages.
    const gpu::Image previous = constant_texture(Eigen::Vector4f::Constant(9.0f), gpu::ImageUsage::color_attachment | gpu::ImageUsage::copy_src);
    inputs().ssgi[camera.to_bits()] =
        DeferredSsgiInput{constant_texture(radiance), constant_texture(Eigen::Vector4f::Ones()), settings, 0, previous};
    gpu::Buffer read = context->create_buffer({"radiance_read", std::uint64_t{kSize} * kSize * 8, gpu::BufferUsage::storage, gpu::MemoryLocation::readback});
    // The copy runs in the post-process phase, after the lighting has written the radiance. The
    // callback holds previous and read by reference, so both must outlive the frames that run it.
    world().resource_mut<render::ViewNodes>().bypass_change_detection().add(
        render::ViewNode{"read radiance", render::ViewPhase::post_process, 0, [&](const render::ViewNodeContext& node) {
                             // Both uses are declared before the copy so that the image and the
                             // buffer are in the right state when it executes.
                             node.commands.use(previous, gpu::Access::copy_src);
                             node.commands.use(read, gpu::Access::copy_dst);
                             node.commands.copy_image_to_buffer(previous, 0, read, 0);
                         }});
    const render::Image shot = capture(image);
    ASSERT_TRUE(prepared(camera)->key.ssgi);
    // The buffer holds tightly packed rows of 8-byte texels, as in half_at. It has content only
    // once the capture above has run the frame.
    const auto read_at = [&](std::uint32_t x, std::uint32_t y, int c) {
        Eigen::half value;
        std::memcpy(&value, read.mapped().data() + (std::size_t{y} * kSize + x) * 8 + c * 2, 2);
        return static_cast<float>(value);
    };
    for (int c = 0; c < 3; ++c) {
        const float base = stored_base(unlit.base_color[c]);
        // In red the base is about 0.25 and the radiance 0.5, so the view shows 0.25 + 0.5 * 2 =
        // 1.25. The second target omits the intensity and holds 0.75, so the factor is not applied
        // again with each frame that reuses it.
        EXPECT_NEAR(half_at(shot, 10, kSize / 2, c), base + radiance[c] * intensity, 2e-3f);
        EXPECT_NEAR(read_at(10, kSize / 2, c), base + radiance[c], 2e-3f);
        // Pixel 118 lies on the uncovered half and must be exactly zero, without tolerance.
        EXPECT_EQ(read_at(kSize - 10, kSize / 2, c), 0.0f);
    }
}

TEST_F(DeferredLightingTest, ACameraWhoseTargetFormatTheLightingCannotDrawIsSkippedWithOneError) {
    // Created before the updates, as it can only collect messages logged during its lifetime.
    vorrik_log::testing::LogCapture capture_log("render_toolkit::deferred");
    // The single-channel float format is not among the three that key_carries_format accepts.
    const app::Handle<render::Image> image = target(16, 16, render::TextureFormat::r32_float);
    const app::Entity camera = spawn_camera(image, app::Transform());
    world().insert(camera, render::DeferredPrepass{});
    spawn_plane(-5.0f, white());
    app.update();
    // The second update meets the same unsupported target again; the single expected message below
    // shows that the error is not repeated every frame.
    app.update();
    EXPECT_EQ(prepared(camera), nullptr);
    EXPECT_EQ(world().get<DeferredLightingPipeline>(camera), nullptr);
    // The log is checked only if the capture could be installed; the checks for the missing
    // pipeline hold either way.
    if (capture_log.installed()) {
        EXPECT_THAT(capture_log.messages(),
                    ::testing::ElementsAre(::testing::HasSubstr("deferred lighting cannot draw into its r32float target")));
    }
}

}  // namespace
}  // namespace render_toolkit::deferred
