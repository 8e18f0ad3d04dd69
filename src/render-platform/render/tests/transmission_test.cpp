/*
 * Renders transmissive panes in front of an unlit wall and compares the pixels with closed forms
 * for how much light passes and how far refraction moves it. Both tests first capture the wall
 * without a pane, then add one pane at a time and measure against that first picture. The fixture
 * keeps the current target and camera as members, which spawn_view replaces, so a view must be
 * despawned before the next is made.
 */
#include "test_support/render_fixture.hpp"
#include "test_support/sphere_pixels.hpp"

#include <render_platform/render/camera_settings.hpp>

#include <Eigen/Geometry>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace render_platform::render {
namespace {

using testing::hdr_pixel;
using testing::pixel;
using testing::RenderTest;

constexpr std::uint32_t kSize = 128;
// The 128 pixels of kSize over the 2 units that spawn_view's projection shows; the three values
// must change together.
constexpr float kPixelsPerUnit = 64.0f;

// A wall at z = -1 behind panes at z = 0, seen by an orthographic camera on
// +Z over [-1, 1]², with no light at all: a transmissive pane shows only
// what it passes of the wall.
class TransmissionTest : public RenderTest {
protected:
    // Ambient light would add to the pane's own colour and break the comparison with the wall.
    void SetUp() override {
        RenderTest::SetUp();
        world().resource_mut<AmbientLight>()->brightness = 0.0f;
    }

    app::Entity spawn_view(TextureFormat format) {
        image = target(kSize, kSize, format);
        OrthographicProjection ortho;
        // Two units high, and as wide because the target is square.
        ortho.scaling_mode = ScalingFixedVertical{2.0f};
        camera = spawn_camera(image, app::Transform::from_translation({0, 0, 5}));
        world().insert(camera, Projection{ortho});
        return camera;
    }

    app::Entity spawn_facing(StandardMaterial m, float width, float height, float z, float yaw = 0.0f) {
        app::Transform t = app::Transform::from_translation({0, 0, z});
        // The right-hand rotation acts first: it stands the plane up to face +Z, then yaw turns it
        // about the vertical. In the other order yaw would only spin the plane about its own
        // normal.
        t.rotation = Eigen::AngleAxisf(yaw, Eigen::Vector3f::UnitY()) * Eigen::AngleAxisf(0.5f * std::numbers::pi_v<float>, Eigen::Vector3f::UnitX());
        return spawn_mesh(Mesh::plane(width, height), assets<StandardMaterial>().add(std::move(m)), t);
    }

    static StandardMaterial unlit(const Eigen::Vector4f& color) {
        StandardMaterial m;
        m.base_color = color;
        m.unlit = true;
        return m;
    }

    // An unlit wall of 16 × 16 squares in two colours.
    void spawn_checker_wall() {
        // Sixteen squares across 128 pixels make each 8 pixels wide, so a picture shifted by the
        // pane would put many samples on the wrong colour.
        std::vector<std::uint8_t> texels;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const bool light = (x + y) % 2 == 0;
                texels.insert(texels.end(), {std::uint8_t(light ? 230 : 40), std::uint8_t(light ? 200 : 90), std::uint8_t(light ? 60 : 160), 255});
            }
        }
        StandardMaterial m = unlit(Eigen::Vector4f::Ones());
        m.base_color_texture = assets<Image>().add(Image::from_pixels(16, 16, TextureFormat::rgba8_unorm_srgb, std::move(texels)));
        spawn_facing(std::move(m), 2.0f, 2.0f, -1.0f);
    }

    // Linear colour of a pixel, whatever the target's format.
    static Eigen::Vector3f linear(const Image& shot, std::uint32_t x, std::uint32_t y) {
        // The float target holds linear values already. Both 8-bit formats hold sRGB-encoded ones,
        // rgba8_unorm because the shader encodes for it, so both are decoded.
        if (shot.format == TextureFormat::rgba16_float) return hdr_pixel(shot, x, y);
        const auto p = pixel(shot, x, y);
        return {srgb_decode(p[0] / 255.0f), srgb_decode(p[1] / 255.0f), srgb_decode(p[2] / 255.0f)};
    }

    app::Handle<Image> image;
    app::Entity camera;
};

TEST_F(TransmissionTest, AThinPaneShowsTheWallUnshiftedAttenuatedByItsFactors) {
    struct Case {
        const char* what;
        TextureFormat format;
        float specular, diffuse, metallic;
        bool fragment_lists;
        // Of the wall's light, per unit of base colour.
        float passed;
    };
    // The passed share is (1 - metallic) * (specular + (1 - specular) * diffuse): 0.5 and 0.4 give
    // 0.5 + 0.5 * 0.4 = 0.7, and a metallic of 1 gives 0.
    const Case cases[] = {
        {"specular, HDR", TextureFormat::rgba16_float, 1.0f, 0.0f, 0.0f, false, 1.0f},
        {"specular and diffuse, HDR", TextureFormat::rgba16_float, 0.5f, 0.4f, 0.0f, false, 0.7f},
        {"diffuse alone, encoded by the shader", TextureFormat::rgba8_unorm, 0.0f, 0.6f, 0.0f, false, 0.6f},
        {"specular, sRGB, with fragment lists", TextureFormat::rgba8_unorm_srgb, 0.8f, 0.0f, 0.0f, true, 0.8f},
        {"a metal passes nothing", TextureFormat::rgba16_float, 1.0f, 0.0f, 1.0f, false, 0.0f},
    };
    const Eigen::Vector3f base(0.5f, 0.8f, 1.0f);
    spawn_checker_wall();
    for (const Case& c : cases) {
        spawn_view(c.format);
        if (c.fragment_lists) world().insert(camera, OrderIndependentTransparencySettings{});
        // Taken before the pane exists and with the same camera and format, so encoding and
        // filtering are alike in both pictures.
        const Image wall = capture(image);
        StandardMaterial m;
        m.base_color << base, 1.0f;
        m.specular_transmission = c.specular;
        m.diffuse_transmission = c.diffuse;
        m.metallic = c.metallic;
        // Without thickness there is no shift, which is what allows comparing the same pixel in
        // both pictures.
        m.thickness = 0.0f;
        const app::Entity pane = spawn_facing(std::move(m), 1.5f, 1.5f, 0.0f);
        const Image shot = capture(image);
        // Linear values: an 8-bit target quantises to about 1 / 255 of the encoded value.
        const float tolerance = c.format == TextureFormat::rgba16_float ? 3e-3f : 1.2e-2f;
        // The pane is 96 pixels wide and covers 16 to 112, so the samples stay 8 pixels inside its
        // edges.
        for (std::uint32_t y = 24; y < 104; y += 3) {
            for (std::uint32_t x = 24; x < 104; x += 3) {
                const Eigen::Vector3f expected = c.passed * base.cwiseProduct(linear(wall, x, y));
                const Eigen::Vector3f got = linear(shot, x, y);
                for (int k = 0; k < 3; ++k) ASSERT_NEAR(got[k], expected[k], tolerance) << c.what << " at " << x << "," << y << " channel " << k;
            }
        }
        // Both must go, or the next case's picture of the bare wall would show this pane.
        world().despawn(pane);
        world().despawn(camera);
    }
}

TEST_F(TransmissionTest, AThickPaneShiftsWhatLiesBehindByTheRefractionThroughIt) {
    // A white vertical stripe on a black wall behind a pane turned by 40
    // degrees about Y: the ray refracted into a slab of thickness t leaves
    // it t sin(θ − θt) / cos θt further along x, so the stripe shows moved
    // that far to +x (sin θt = sin θ / ior).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    spawn_facing(unlit({0, 0, 0, 1}), 2.0f, 2.0f, -1.0f);
    // Slightly in front of the wall, so that the wall does not hide it.
    app::Transform stripe = app::Transform::from_translation({0, 0, -0.9f});
    stripe.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(0.5f * std::numbers::pi_v<float>, Eigen::Vector3f::UnitX()));
    spawn_mesh(Mesh::plane(0.2f, 2.0f), assets<StandardMaterial>().add(unlit({1, 1, 1, 1})), stripe);
    spawn_view(TextureFormat::rgba16_float);
    const float yaw = 40.0f * std::numbers::pi_v<float> / 180.0f;
    // The brightness-weighted mean x of a row, which finds the stripe to a fraction of a pixel. It
    // needs everything else in the row to be black, and a row without light gives 0 / 0.
    const auto centre = [&](const Image& shot, std::uint32_t y) {
        float sum = 0.0f, moment = 0.0f;
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const float v = hdr_pixel(shot, x, y).x();
            sum += v;
            moment += v * (static_cast<float>(x) + 0.5f);
        }
        return moment / sum;
    };
    const Image bare = capture(image);
    // For ior 1.5 and thickness 0.3, sin 40° / 1.5 is 0.429, an inner angle of 25.4°; 0.3 * sin
    // 14.6° / cos 25.4° is 0.084 units, or about 5.4 pixels.
    const auto shift_of = [&](float ior, float thickness) {
        const float inside = std::asin(std::sin(yaw) / ior);
        return thickness * std::sin(yaw - inside) / std::cos(inside) * kPixelsPerUnit;
    };
    struct Case {
        const char* what;
        float ior, thickness;
        float expected_pixels;
    };
    // The cases with ior 0 or a NaN write down the result of the replacement value, since shift_of
    // would divide by zero or pass the NaN on.
    const Case cases[] = {
        {"ior 1.5", 1.5f, 0.3f, shift_of(1.5f, 0.3f)},
        {"ior 2.4, thinner", 2.4f, 0.15f, shift_of(2.4f, 0.15f)},
        {"ior 1 bends nothing", 1.0f, 0.3f, 0.0f},
        // Values from a file that would make NaN pixels are held in range.
        {"ior 0 is taken as 1", 0.0f, 0.3f, 0.0f},
        {"an ior not a number is taken as 1.5", nan, 0.3f, shift_of(1.5f, 0.3f)},
        {"a thickness not a number is a thin surface", 1.5f, nan, 0.0f},
    };
    // The shift must be well above the tolerance of one pixel used below, or a pane that bends
    // nothing would pass.
    ASSERT_GT(shift_of(1.5f, 0.3f), 5.0f);
    for (const Case& c : cases) {
        StandardMaterial m;
        m.specular_transmission = 1.0f;
        m.ior = c.ior;
        m.thickness = c.thickness;
        const app::Entity pane = spawn_facing(std::move(m), 1.0f, 1.0f, 0.0f, yaw);
        const Image shot = capture(image);
        // The pane is one unit high and covers rows 32 to 96, so all three rows cross it.
        for (const std::uint32_t y : {50u, 64u, 78u}) {
            EXPECT_NEAR(centre(shot, y) - centre(bare, y), c.expected_pixels, 1.0f) << c.what << " row " << y;
        }
        // Looks over the whole picture, since a NaN outside the three measured rows would not
        // reach their centres.
        for (std::uint32_t y = 0; y < kSize; y += 4) {
            for (std::uint32_t x = 0; x < kSize; x += 4) ASSERT_TRUE(hdr_pixel(shot, x, y).allFinite()) << c.what;
        }
        world().despawn(pane);
    }
}

}  // namespace
}  // namespace render_platform::render
