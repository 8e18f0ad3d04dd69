#include "render_fixture.hpp"

#include <cmath>

namespace render_platform::render {
namespace {

using testing::pixel;
using testing::RenderTest;
using testing::Rgba;

float srgb_decode(std::uint8_t byte) {
    const float c = byte / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// A 2 x 2 plane filling an orthographic view from above; u runs right and v
// down the image, so pixel (x, y) samples uv ((x + 0.5) / 64, (y + 0.5) / 64).
// Pixels 15 and 47 lie inside the texture's quadrants.
// Ambient light of 1 / exposure makes the written colour the base colour.
class MaterialTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        world().resource_mut<AmbientLight>()->brightness = 1.0f / Exposure{}.exposure();
        // 4 x 4 texels, 2 x 2 of each colour, so that filtering inside a
        // quadrant returns its colour exactly.
        const Rgba quadrants[2][2] = {{{200, 40, 40, 255}, {40, 200, 40, 255}}, {{40, 40, 200, 255}, {200, 200, 40, 0}}};
        std::vector<std::uint8_t> texels;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) texels.insert(texels.end(), quadrants[y / 2][x / 2].begin(), quadrants[y / 2][x / 2].end());
        }
        texture = assets<Image>().add(Image::from_pixels(4, 4, TextureFormat::rgba8_unorm_srgb, std::move(texels)));
    }

    Image draw(StandardMaterial material) {
        material.base_color_texture = texture;
        material.metallic = 0.0f;
        const app::Entity plane = spawn_mesh(Mesh::plane(2.0f), assets<StandardMaterial>().add(std::move(material)), app::Transform());
        const app::Handle<Image> image = target(64, 64);
        Camera camera;
        camera.clear_color = ClearColorCustom{{0, 0, 0, 1}};
        OrthographicProjection ortho;
        ortho.scaling_mode = ScalingFixedVertical{2.0f};
        const app::Entity eye = spawn_camera(image, testing::looking({0, 5, 0}, {0, -1, 0}), app::RenderLayers(), camera);
        world().insert(eye, Projection{ortho});
        Image shot = capture(image);
        world().despawn(plane);
        world().despawn(eye);
        return shot;
    }

    app::Handle<Image> texture;
};

void expect_near(const Rgba& got, const Rgba& expected, const char* label) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], expected[k], 1) << label << " channel " << k;
}

TEST_F(MaterialTest, BaseColourTextureUvTransformAndAlphaModes) {
    const Rgba red{200, 40, 40, 255}, green{40, 200, 40, 255}, blue{40, 40, 200, 255}, yellow{200, 200, 40, 255}, black{0, 0, 0, 255};

    const Image opaque = draw(StandardMaterial{});
    expect_near(pixel(opaque, 15, 15), red, "opaque texel (0, 0)");
    expect_near(pixel(opaque, 47, 15), green, "opaque texel (1, 0)");
    expect_near(pixel(opaque, 15, 47), blue, "opaque texel (0, 1)");
    expect_near(pixel(opaque, 47, 47), yellow, "opaque ignores alpha");

    StandardMaterial mirrored;
    mirrored.uv_transform << -1, 0, 1, 0, 1, 0;
    const Image flipped = draw(mirrored);
    expect_near(pixel(flipped, 15, 15), green, "mirrored u");
    expect_near(pixel(flipped, 47, 47), blue, "mirrored u");

    StandardMaterial masked;
    masked.alpha_mode = AlphaMask{0.5f};
    const Image mask = draw(masked);
    expect_near(pixel(mask, 15, 15), red, "mask keeps alpha 1");
    EXPECT_EQ(pixel(mask, 47, 47), black) << "mask drops alpha 0";

    StandardMaterial blended;
    blended.alpha_mode = AlphaBlend{};
    blended.base_color = {1, 1, 1, 0.5f};
    const Image blend = draw(blended);
    // Half of the texel over black, blended in linear light.
    const std::uint8_t half_red = testing::srgb_byte(0.5f * srgb_decode(200));
    const std::uint8_t half_dark = testing::srgb_byte(0.5f * srgb_decode(40));
    EXPECT_NEAR(pixel(blend, 15, 15)[0], half_red, 1);
    EXPECT_NEAR(pixel(blend, 15, 15)[1], half_dark, 1);
    EXPECT_EQ(pixel(blend, 47, 47), black) << "alpha 0 adds nothing";
}

}  // namespace
}  // namespace render_platform::render
