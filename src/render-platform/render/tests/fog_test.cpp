// Distance fog against closed forms: unlit white planes facing the camera
// straight ahead at known distances show the fog's colour in the share the
// fall-off gives, and the inscattering tints the fog towards a
// directional light only.

#include "test_support/environment_cubes.hpp"
#include "test_support/render_fixture.hpp"
#include "test_support/sphere_pixels.hpp"

#include <render_platform/render/camera_settings.hpp>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cmath>
#include <string>

namespace render_platform::render {
namespace {

using testing::hdr_pixel;
using testing::RenderTest;

constexpr std::uint32_t kSize = 128;
// Below half a step of 8 bits.
constexpr float kTolerance = 1.0f / 255.0f;

class FogTest : public RenderTest {
protected:
    /// The centre pixel of an unlit white plane `distance` ahead of a camera
    /// at the origin looking along `forward` through `fog`.
    Eigen::Vector3f seen(const DistanceFog& fog, float distance, bool material_fog = true,
                         const Eigen::Vector3f& forward = -Eigen::Vector3f::UnitZ()) {
        StandardMaterial white;
        white.unlit = true;
        white.fog = material_fog;
        // The plane faces +Y: turned to face the camera.
        app::Transform placed = testing::looking(forward * distance, forward);
        placed.rotation = placed.rotation * Eigen::Quaternionf(Eigen::AngleAxisf(0.5f * 3.14159265f, Eigen::Vector3f::UnitX()));
        const app::Entity plane = spawn_mesh(Mesh::plane(4.0f * distance), assets<StandardMaterial>().add(white), placed);
        const app::Handle<Image> image = target(kSize, kSize, TextureFormat::rgba16_float);
        const app::Entity camera = spawn_camera(image, testing::looking(Eigen::Vector3f::Zero(), forward));
        world().insert(camera, fog);
        const Image shot = capture(image);
        world().despawn(camera);
        world().despawn(plane);
        return hdr_pixel(shot, kSize / 2, kSize / 2);
    }
};

DistanceFog red_fog(std::variant<FogLinear, FogExponential> falloff) {
    DistanceFog fog;
    fog.color = {1.0f, 0.0f, 0.0f, 1.0f};
    fog.falloff = falloff;
    return fog;
}

// White under red fog of share f: (1, 1 - f, 1 - f).
float share_of(const Eigen::Vector3f& pixel) { return 1.0f - pixel.y(); }

TEST_F(FogTest, FallOffsGiveTheirShareOfTheFogColour) {
    struct Case {
        std::string name;
        std::variant<FogLinear, FogExponential> falloff;
        float distance, share;
    };
    const Case cases[] = {
        {"linear, before the start", FogLinear{100.0f, 300.0f}, 50.0f, 0.0f},
        {"linear, at the start", FogLinear{100.0f, 300.0f}, 100.0f, 0.0f},
        {"linear, half way", FogLinear{100.0f, 300.0f}, 200.0f, 0.5f},
        {"linear, at the end", FogLinear{100.0f, 300.0f}, 300.0f, 1.0f},
        {"linear, past the end", FogLinear{100.0f, 300.0f}, 400.0f, 1.0f},
        {"exponential", FogExponential{0.01f}, 100.0f, 1.0f - std::exp(-1.0f)},
        {"exponential, near", FogExponential{0.01f}, 20.0f, 1.0f - std::exp(-0.2f)},
        // Fog that would divide by zero: a step at the start; no fog for a negative density.
        {"end at the start, before it", FogLinear{100.0f, 100.0f}, 50.0f, 0.0f},
        {"end at the start, past it", FogLinear{100.0f, 100.0f}, 150.0f, 1.0f},
        {"end before the start, past it", FogLinear{100.0f, 20.0f}, 150.0f, 1.0f},
        {"negative density", FogExponential{-0.01f}, 100.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Eigen::Vector3f got = seen(red_fog(c.falloff), c.distance);
        EXPECT_NEAR(got.x(), 1.0f, kTolerance);
        EXPECT_NEAR(share_of(got), c.share, kTolerance) << got.transpose();
    }
}

TEST_F(FogTest, AMaterialWithFogOffIsUntouched) {
    const Eigen::Vector3f got = seen(red_fog(FogLinear{100.0f, 300.0f}), 400.0f, false);
    EXPECT_TRUE(got.isApprox(Eigen::Vector3f::Ones(), kTolerance)) << got.transpose();
}

TEST_F(FogTest, TheFogLeansToTheInscatteringColourTowardsADirectionalLight) {
    // A green light shining along -Z: towards it is +Z. Grey fog, white
    // inscattering: the fog turns green towards the light alone.
    DirectionalLight light;
    light.color = {0.0f, 1.0f, 0.0f};
    world().spawn(light, testing::looking(Eigen::Vector3f::Zero(), -Eigen::Vector3f::UnitZ()));
    world().resource_mut<AmbientLight>()->brightness = 0.0f;
    DistanceFog fog;
    fog.color = {0.5f, 0.5f, 0.5f, 1.0f};
    fog.directional_light_color = {1.0f, 1.0f, 1.0f, 1.0f};
    fog.directional_light_exponent = 8.0f;
    fog.falloff = FogLinear{0.0f, 10.0f};
    struct Case {
        std::string name;
        Eigen::Vector3f forward, expected;
    };
    const Case cases[] = {
        {"towards the light", Eigen::Vector3f::UnitZ(), {0.0f, 1.0f, 0.0f}},
        {"away from it", -Eigen::Vector3f::UnitZ(), {0.5f, 0.5f, 0.5f}},
        {"across it", Eigen::Vector3f::UnitX(), {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Eigen::Vector3f got = seen(fog, 20.0f, true, c.forward);
        EXPECT_TRUE((got - c.expected).cwiseAbs().maxCoeff() < kTolerance) << got.transpose();
    }
}

TEST_F(FogTest, TheSkyIsSeenThroughTheFogAtTheFarDistance) {
    // Linear fog ending before the far distance covers the sky; exponential
    // fog leaves it exp(-density far).
    const app::Handle<Image> sky = assets<Image>().add(testing::constant_cube(Eigen::Vector3f::Ones()));
    const float brightness = 1.0f / Exposure{}.exposure();
    struct Case {
        std::string name;
        std::variant<FogLinear, FogExponential> falloff;
        float share;
    };
    const float far = PerspectiveProjection{}.far;
    const Case cases[] = {
        {"linear", FogLinear{100.0f, 300.0f}, 1.0f},
        {"exponential", FogExponential{0.001f}, 1.0f - std::exp(-0.001f * far)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const app::Handle<Image> image = target(kSize, kSize, TextureFormat::rgba16_float);
        const app::Entity camera = spawn_camera(image, app::Transform());
        world().insert(camera, Skybox{sky, brightness, Eigen::Quaternionf::Identity()}, red_fog(c.falloff));
        const Eigen::Vector3f got = hdr_pixel(capture(image), kSize / 2, kSize / 2);
        world().despawn(camera);
        EXPECT_NEAR(share_of(got), c.share, kTolerance) << got.transpose();
    }
}

}  // namespace
}  // namespace render_platform::render
