// Deferred lighting on lavapipe against closed forms, against the forward
// pass, and its keys and branches.

#include <render_toolkit/deferred/deferred_lighting.hpp>
#include <render_toolkit/ssao/screen_space_ambient_occlusion.hpp>
#include <render_toolkit/ssgi/screen_space_global_illumination.hpp>

#include "test_support/render_fixture.hpp"

#include <render_platform/render/camera_settings.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <Eigen/Core>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace render_toolkit::deferred {
namespace {

namespace app = render_platform::app;
namespace render = render_platform::render;
using render::testing::pixel;
using render::testing::srgb_byte;

constexpr std::uint32_t kSize = 128;
constexpr float kPi = 3.14159265358979f;

float half_at(const render::Image& image, std::uint32_t x, std::uint32_t y, int channel) {
    Eigen::half value;
    std::memcpy(&value, image.data.data() + (std::size_t{y} * image.width + x) * 8 + channel * 2, 2);
    return static_cast<float>(value);
}

class DeferredLightingTest : public render::testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        app.add_plugins(DeferredPbrLightingPlugin());
        world().resource_mut<render::AmbientLight>()->brightness = 0.0f;
    }

    /// A deferred camera at the origin looking down -Z into an HDR
    /// rgba16float target without tone-mapping: the lit values as they are.
    app::Entity hdr_camera(const app::Handle<render::Image>& image) {
        const app::Entity camera = spawn_camera(image, app::Transform());
        world().insert(camera, render::DepthPrepass{}, render::DeferredPrepass{}, render::Hdr{}, render::Tonemapping::none);
        return camera;
    }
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
        app::Transform placed = app::Transform::from_xyz(0.0f, 0.0f, z);
        placed.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(kPi / 2.0f, Eigen::Vector3f::UnitX()));
        return spawn_mesh(render::Mesh::plane(200.0f), std::move(material), placed);
    }
    void spawn_sun(const Eigen::Vector3f& towards_light, float illuminance) {
        app::Transform light;
        light.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitZ(), towards_light.normalized());
        world().spawn(render::DirectionalLight{Eigen::Vector3f::Ones(), illuminance}, light);
    }
    float exposure() const { return 1.0f / (1.2f * std::exp2(render::Exposure{}.ev100)); }
};

class SunAngleTest : public DeferredLightingTest, public ::testing::WithParamInterface<float> {};

TEST_P(SunAngleTest, AWhiteLambertPlaneUnderTheSunHasRadianceCosThetaTimesEOverPi) {
    const app::Handle<render::Image> image = target(kSize, kSize, render::TextureFormat::rgba16_float);
    hdr_camera(image);
    spawn_plane(-5.0f, white());
    const float theta = GetParam() * kPi / 180.0f;
    const float illuminance = 2000.0f;
    spawn_sun({std::sin(theta), 0.0f, std::cos(theta)}, illuminance);
    const render::Image shot = capture(image);
    const float expected = std::cos(theta) * illuminance / kPi * exposure();
    std::size_t off = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) off += std::abs(half_at(shot, x, y, 0) - expected) > 0.01f * expected;
    }
    EXPECT_EQ(off, 0u) << "centre " << half_at(shot, kSize / 2, kSize / 2, 0) << " expected " << expected;
}

INSTANTIATE_TEST_SUITE_P(Angles, SunAngleTest, ::testing::Values(0.0f, 45.0f, 70.0f));

}  // namespace
}  // namespace render_toolkit::deferred
