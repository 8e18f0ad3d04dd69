// Environment lighting of the standard material against closed forms: under
// a uniform environment the split sum conserves energy, so a white surface
// shows the environment's radiance whatever its roughness and metalness.

#include "test_support/environment_cubes.hpp"
#include "test_support/render_fixture.hpp"
#include "test_support/sphere_pixels.hpp"

#include <render_platform/render/camera_settings.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <Eigen/Core>

#include <string>
#include <vector>

namespace render_platform::render {
namespace {

using testing::RenderTest;

constexpr std::uint32_t kSize = 128;
constexpr float kIntensity = 1000.0f;

using testing::hdr_pixel;

class EnvironmentTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        world().resource_mut<AmbientLight>()->brightness = 0.0f;
    }

    /// A unit sphere at the origin of `material`, seen from (0, 0, 4) under
    /// the two cubes; the rgba16float image.
    Image sphere_under(const StandardMaterial& material, Image diffuse, Image specular) {
        return sphere_under(material, testing::environment_light(assets<Image>(), std::move(diffuse), std::move(specular), kIntensity));
    }
    Image sphere_under(const StandardMaterial& material, const EnvironmentMapLight& light) {
        spawned_.push_back(spawn_mesh(Mesh::uv_sphere(1.0f, 128, 64), assets<StandardMaterial>().add(material), app::Transform()));
        const app::Handle<Image> image = target(kSize, kSize, TextureFormat::rgba16_float);
        spawned_.push_back(spawn_camera(image, app::Transform::from_xyz(0.0f, 0.0f, 4.0f)));
        world().insert(spawned_.back(), light);
        return capture(image);
    }
    void despawn_scene() {
        for (const app::Entity entity : spawned_) world().despawn(entity);
        spawned_.clear();
    }

    template <class F>
    static std::size_t for_sphere_pixels(float min_n_dot_v, F check) {
        return testing::for_sphere_pixels(kSize, 4.0f, min_n_dot_v, check);
    }

    std::vector<app::Entity> spawned_;
};

TEST_F(EnvironmentTest, WhiteSpheresUnderAUniformEnvironmentShowItsRadiance) {
    struct Case {
        std::string name;
        float metallic, roughness;
    };
    const Case cases[] = {
        {"rough dielectric", 0.0f, 1.0f},
        {"mirror", 1.0f, 0.0f},
        {"half-rough dielectric", 0.0f, 0.5f},
    };
    const Eigen::Vector3f radiance(0.4f, 0.6f, 0.8f);
    const Eigen::Vector3f expected = radiance * kIntensity * Exposure{}.exposure();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandardMaterial white;
        white.base_color = Eigen::Vector4f::Ones();
        white.metallic = c.metallic;
        white.perceptual_roughness = c.roughness;
        const Image shot = sphere_under(white, testing::constant_cube(radiance), testing::constant_cube(radiance));
        std::size_t off = 0;
        const std::size_t seen = for_sphere_pixels(0.3f, [&](std::uint32_t x, std::uint32_t y) {
            const Eigen::Vector3f got = hdr_pixel(shot, x, y);
            off += ((got - expected).array().abs() > 0.02f * expected.array()).any();
        });
        EXPECT_GT(seen, 3000u);
        EXPECT_EQ(off, 0u) << "centre " << hdr_pixel(shot, kSize / 2, kSize / 2).transpose() << " expected " << expected.transpose();
        despawn_scene();
    }
}

TEST_F(EnvironmentTest, OnlyDielectricsTakeTheDiffuseCube) {
    // A red irradiance cube and a green radiance cube: the red channel is
    // the diffuse term alone.
    struct Case {
        std::string name;
        float metallic;
        bool red;
    };
    for (const Case& c : {Case{"metal", 1.0f, false}, Case{"dielectric", 0.0f, true}}) {
        SCOPED_TRACE(c.name);
        StandardMaterial white;
        white.base_color = Eigen::Vector4f::Ones();
        white.metallic = c.metallic;
        white.perceptual_roughness = 0.5f;
        const Image shot = sphere_under(white, testing::constant_cube({1.0f, 0.0f, 0.0f}), testing::constant_cube({0.0f, 1.0f, 0.0f}));
        const float unit = kIntensity * Exposure{}.exposure();
        std::size_t wrong = 0;
        for_sphere_pixels(0.3f, [&](std::uint32_t x, std::uint32_t y) {
            const Eigen::Vector3f got = hdr_pixel(shot, x, y);
            wrong += c.red ? got.x() < 0.5f * unit : got.x() != 0.0f;
            wrong += got.y() < 0.02f * unit;
        });
        EXPECT_EQ(wrong, 0u) << "centre " << hdr_pixel(shot, kSize / 2, kSize / 2).transpose();
        despawn_scene();
    }
}

TEST_F(EnvironmentTest, MapsThatAreNotCubesLightNothingAndAreLoggedOnce) {
    // Flat images in the cube slots: the view is lit by nothing, not by
    // whatever the device makes of a 2-D image sampled as a cube.
    const Image flat = Image::from_pixels(1, 1, TextureFormat::rgba8_unorm_srgb, {255, 255, 255, 255});
    const vorrik_log::testing::LogCapture log("render_platform::render");
    ASSERT_TRUE(log.installed());
    StandardMaterial white;
    white.base_color = Eigen::Vector4f::Ones();
    const Image shot = sphere_under(white, flat, flat);
    app.update();
    EXPECT_EQ(hdr_pixel(shot, kSize / 2, kSize / 2), Eigen::Vector3f::Zero());
    EXPECT_EQ(log.messages(), std::vector<std::string>{"the environment map of camera " + app::debug_string(spawned_.back()) +
                                                       " lights nothing: its maps are not cubes"});
}

TEST_F(EnvironmentTest, AMirrorReflectsTheFaceBehindTheViewerTurnedByTheLightsRotation) {
    // Seen head-on, a mirror's centre reflects the ray back towards +Z; a
    // quarter turn about Y brings the +X face's colour there (the cube is
    // sampled at the rotation undone: +Z of the world is +X of the cube).
    std::array<Eigen::Vector3f, 6> faces;
    faces.fill(Eigen::Vector3f::Zero());
    faces[0] = {1.0f, 0.0f, 0.0f};  // +X
    faces[4] = {0.0f, 1.0f, 0.0f};  // +Z
    struct Case {
        std::string name;
        Eigen::Quaternionf rotation;
        Eigen::Vector3f seen;
    };
    const Case cases[] = {
        {"unrotated", Eigen::Quaternionf::Identity(), faces[4]},
        {"a quarter turn", Eigen::Quaternionf(Eigen::AngleAxisf(-0.5f * 3.14159265f, Eigen::Vector3f::UnitY())), faces[0]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandardMaterial mirror;
        mirror.metallic = 1.0f;
        mirror.perceptual_roughness = 0.0f;
        EnvironmentMapLight light = testing::environment_light(assets<Image>(), testing::constant_cube(Eigen::Vector3f::Zero()),
                                                               testing::face_colour_cube(faces), kIntensity);
        light.rotation = c.rotation;
        const Eigen::Vector3f got = hdr_pixel(sphere_under(mirror, light), kSize / 2, kSize / 2);
        const Eigen::Vector3f expected = c.seen * kIntensity * Exposure{}.exposure();
        EXPECT_TRUE(((got - expected).array().abs() < 0.02f).all()) << got.transpose() << " expected " << expected.transpose();
        despawn_scene();
    }
}

}  // namespace
}  // namespace render_platform::render
