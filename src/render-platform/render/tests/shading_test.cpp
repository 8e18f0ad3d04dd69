/*
 * Compares rendered pixels with the same shading formula worked out on the CPU. Each test sets up
 * a scene whose surface point, normal, view and light directions can be computed for a given
 * pixel, passes them to shade(), multiplies by the exposure and encodes the result with
 * srgb_byte(). The scene's constants therefore appear twice, once in the spawned components and
 * once in the formula, and must be changed together. A tolerance of 2 byte steps absorbs rounding
 * and mesh facets.
 */
#include "standard_shading.hpp"
#include "test_support/render_fixture.hpp"

#include <cmath>
#include <numbers>

namespace render_platform::render {
namespace {

using testing::RenderTest;
using testing::looking;
using testing::pixel;
using testing::shade;
using testing::srgb_byte;
using Surface = testing::Surface;

constexpr float kPi = std::numbers::pi_v<float>;

TEST_F(RenderTest, LitSphereMatchesTheShadingFormulaAtPixelsOfKnownNormal) {
    constexpr std::uint32_t size = 96;
    // The material below is given only this colour and roughness, so the last value has to equal
    // the default that the material keeps.
    const Surface surface{{0.8f, 0.2f, 0.2f}, 0.6f, 0.5f};
    // The camera is spawned without an exposure of its own, so ev100 must match the one it uses by
    // default.
    const float illuminance = 2000.0f, ambient = 80.0f, ev100 = 9.7f;
    const Eigen::Vector3f to_light = Eigen::Vector3f(1.0f, 1.5f, 2.0f).normalized();
    const Eigen::Vector3f eye(0.0f, 0.0f, 4.0f);

    StandardMaterial material;
    material.base_color << surface.base, 1.0f;
    material.perceptual_roughness = surface.perceptual_roughness;
    spawn_mesh(Mesh::uv_sphere(1.0f, 128, 64), assets<StandardMaterial>().add(std::move(material)), app::Transform());
    app::Transform light_transform;
    // The light's +Z axis is turned to point from the scene towards the light, so the light itself
    // travels along -Z.
    light_transform.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitZ(), to_light);
    world().spawn(DirectionalLight{Eigen::Vector3f::Ones(), illuminance}, light_transform);
    world().resource_mut<AmbientLight>()->brightness = ambient;
    const app::Handle<Image> image = target(size, size);
    spawn_camera(image, app::Transform::from_translation(eye));
    const Image shot = capture(image);
    ASSERT_EQ(shot.width, size);
    ASSERT_EQ(shot.format, TextureFormat::rgba8_unorm_srgb);

    const float exposure = Exposure{ev100}.exposure();
    // The target is square, so this one value serves both x and y.
    const float tan_half = std::tan(0.5f * PerspectiveProjection{}.fov);
    std::size_t checked = 0, misses = 0;
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            // The ray through the pixel centre (row 0 at the top).
            const float ndc_x = (static_cast<float>(x) + 0.5f) / size * 2.0f - 1.0f;
            const float ndc_y = 1.0f - (static_cast<float>(y) + 0.5f) / size * 2.0f;
            const Eigen::Vector3f dir = Eigen::Vector3f(ndc_x * tan_half, ndc_y * tan_half, -1.0f).normalized();
            // Solves |eye + t * dir| = 1, that is t * t + 2 * b * t + c = 0. On the axis b = -4
            // and c = 15, so disc is 1. A ray with disc of zero or less misses the sphere or only
            // grazes it.
            const float b = eye.dot(dir), c = eye.squaredNorm() - 1.0f, disc = b * b - c;
            if (disc <= 0.0f) {
                ++misses;
                continue;
            }
            // The smaller root is the near side: on the axis t = 4 - 1 = 3, which gives the point
            // (0, 0, 1).
            const Eigen::Vector3f p = eye + (-b - std::sqrt(disc)) * dir;
            // The sphere is centred on the origin, so a surface point's direction is its normal.
            const Eigen::Vector3f n = p.normalized();
            const Eigen::Vector3f v = (eye - p).normalized();
            if (n.dot(v) < 0.5f) continue;  // near the outline the facets show
            const Eigen::Vector3f expected = shade(surface, n, v, to_light, illuminance, ambient) * exposure;
            const auto got = pixel(shot, x, y);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(got[k], srgb_byte(expected[k]), 2) << "pixel " << x << "," << y << " channel " << k;
            }
            EXPECT_EQ(got[3], 255);
            ++checked;
        }
    }
    // Guards against a loop that skips everything and so passes without comparing a pixel.
    EXPECT_GT(checked, 1000u);
    // The background keeps the default clear colour.
    const auto corner = pixel(shot, 0, 0);
    EXPECT_NEAR(corner[0], srgb_byte(ClearColor{}.color.x()), 1);
    EXPECT_GT(misses, 3000u);
}

TEST_F(RenderTest, BackFacesAreCulledUnlessTheMaterialIsDoubleSided) {
    // A plane facing +Y, lit from below only: its back face seen from below is
    // lit only when drawn double-sided with its normal turned to the viewer.
    app::Transform light;
    light.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitZ(), -Eigen::Vector3f::UnitY());
    world().spawn(DirectionalLight{Eigen::Vector3f::Ones(), 2000.0f}, light);
    world().resource_mut<AmbientLight>()->brightness = 0.0f;
    const Eigen::Vector4f clear(0.0f, 0.0f, 1.0f, 1.0f);
    const Eigen::Vector3f down = -Eigen::Vector3f::UnitY();
    // Seen and lit from straight below, the turned normal, the view and the light all point down,
    // so one vector serves for the three.
    const float lit = srgb_byte(shade({Eigen::Vector3f::Constant(0.8f), 0.5f, 0.5f}, down, down, down, 2000.0f, 0.0f).x() * Exposure{}.exposure());
    struct Case {
        bool double_sided;
        bool from_below;
        bool drawn;
        bool lit;
    };
    // From above the front face is drawn in both kinds, but black, since the only light is below
    // it. From below, the one-sided plane is culled and the double-sided one is lit.
    const Case cases[] = {
        {false, false, true, false},
        {false, true, false, false},
        {true, false, true, false},
        {true, true, true, true},
    };
    for (const Case& c : cases) {
        const app::Entity plane = spawn_mesh(Mesh::plane(4.0f), material({0.8f, 0.8f, 0.8f, 1.0f}, c.double_sided), app::Transform());
        const app::Handle<Image> image = target(64, 64);
        Camera camera;
        camera.clear_color = ClearColorCustom{clear};
        const Eigen::Vector3f eye(0.0f, c.from_below ? -3.0f : 3.0f, 0.0f);
        // Looking along -eye aims the camera at the origin, so pixel (32, 32) falls on the plane.
        const app::Entity cam = spawn_camera(image, looking(eye, -eye), app::RenderLayers(), camera);
        const auto centre = pixel(capture(image), 32, 32);
        const std::string label = std::string(c.double_sided ? "double-sided" : "one-sided") + (c.from_below ? " from below" : " from above");
        if (!c.drawn) {
            // Blue is the clear colour and means that nothing was drawn; a drawn but unlit plane
            // is black. The clear colour must stay different from black to keep the two apart.
            EXPECT_EQ(centre, (testing::Rgba{0, 0, 255, 255})) << label;
        } else if (c.lit) {
            EXPECT_NEAR(centre[0], lit, 2) << label;
        } else {
            EXPECT_EQ(centre, (testing::Rgba{0, 0, 0, 255})) << label;
        }
        // Both are removed, so that neither a plane nor a camera of this case takes part in the
        // next.
        world().despawn(plane);
        world().despawn(cam);
    }
}

TEST_F(RenderTest, PointAndSpotLightsFallOffAsTheirClosedForms) {
    // A wide plane facing +Y under a light 2 m above its centre, seen from
    // straight above by an orthographic camera (v = +Y everywhere).
    world().resource_mut<AmbientLight>()->brightness = 0.0f;
    constexpr float height = 2.0f, intensity = 40000.0f, range = 10.0f;
    const Surface surface{Eigen::Vector3f::Constant(0.8f), 0.5f, 0.5f};
    spawn_mesh(Mesh::plane(8.0f), material({0.8f, 0.8f, 0.8f, 1.0f}), app::Transform());
    const app::Handle<Image> image = target(64, 64);
    OrthographicProjection ortho;
    // The view is 8 m high over 64 rows, so a pixel covers 0.125 m.
    ortho.scaling_mode = ScalingFixedVertical{8.0f};
    Camera camera;
    camera.clear_color = ClearColorCustom{{0, 0, 1, 1}};
    const app::Entity eye = spawn_camera(image, looking({0, 5, 0}, {0, -1, 0}), app::RenderLayers(), camera);
    world().insert(eye, Projection{ortho});

    struct Case {
        bool spot;
        float outer;
    };
    for (const Case c : {Case{false, 0.0f}, Case{true, 0.6f}}) {
        // The light looks straight down, which makes the plane's centre the axis of the spot cone.
        const app::Transform at = looking({0, height, 0}, {0, -1, 0});
        const app::Entity light = c.spot ? world().spawn(SpotLight{Eigen::Vector3f::Ones(), intensity, range, 0, false, 0.3f, c.outer}, at)
                                         : world().spawn(PointLight{Eigen::Vector3f::Ones(), intensity, range}, at);
        const Image shot = capture(image);
        // Pixel centres along the row through the plane's centre, x in metres.
        for (std::uint32_t px = 32; px < 64; px += 4) {
            // Pixel 32 gives x = 0.0625 m and pixel 60, the last one sampled, x = 3.5625 m.
            const float x = ((static_cast<float>(px) + 0.5f) / 64.0f * 2.0f - 1.0f) * 4.0f;
            const Eigen::Vector3f p(x, 0.0f, 0.125f * 0.5f);  // row 32's centre is half a pixel below z = 0
            const Eigen::Vector3f to_light = Eigen::Vector3f(0, height, 0) - p;
            const float d2 = to_light.squaredNorm();
            // Fades the light to zero at its range. Near the centre d2 is about 4, so the window
            // is 1 - 16 / 10000 = 0.9984 and hardly matters.
            const float window = std::clamp(1.0f - d2 * d2 / std::pow(range, 4.0f), 0.0f, 1.0f);
            // Intensity spreads over the full sphere, 4 pi, and falls with the squared distance:
            // 40000 / 12.57 / 4 is about 796 below the light, before the window.
            float e = intensity / (4.0f * kPi) * window * window / d2;
            if (c.spot) {
                // The cone's axis is vertical, so the y component of the unit vector is already
                // the cosine of the angle to it.
                const float cos_angle = to_light.normalized().y();
                const float scale = 1.0f / (std::cos(0.3f) - std::cos(c.outer));
                // Runs from 0 at the outer angle to 1 at the inner one and is then squared. The
                // outer edge meets the plane at 2 * tan(0.6) = 1.37 m, so samples further out must
                // be black under the spot light.
                const float s = std::clamp(cos_angle * scale - std::cos(c.outer) * scale, 0.0f, 1.0f);
                e *= s * s;
            }
            // The falloff is already in e, which takes the place of a directional light's
            // illuminance; ambient is zero as in the scene.
            const Eigen::Vector3f expected =
                shade(surface, Eigen::Vector3f::UnitY(), Eigen::Vector3f::UnitY(), to_light.normalized(), e, 0.0f) * Exposure{}.exposure();
            EXPECT_NEAR(pixel(shot, px, 32)[0], srgb_byte(expected.x()), 2) << (c.spot ? "spot" : "point") << " at x = " << x;
        }
        // Removed before the next case, whose expected value counts one light only.
        world().despawn(light);
    }
}

}  // namespace
}  // namespace render_platform::render
