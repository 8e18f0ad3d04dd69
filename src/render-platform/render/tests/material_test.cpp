/*
 * Renders textured planes into small off-screen images and compares single pixels with colours
 * worked out on the CPU. The fixture builds a four-colour texture, and its draw helper spawns a
 * plane and an overhead camera, captures the image and despawns both, so that one test can draw
 * several materials in a row. Lighting is chosen to give each expected value a closed form:
 * ambient alone reproduces the base colour, and a lone directional light is matched against a
 * reflectance formula. Arithmetic on colours happens in linear light and is encoded to sRGB bytes
 * last, because the captured bytes are encoded too.
 */
#include "test_support/render_fixture.hpp"

#include <render_platform/render/extended_material.hpp>

#include <cmath>

namespace render_platform::render {
namespace {

using testing::pixel;
using testing::RenderTest;
using testing::Rgba;

// Inverse of the sRGB transfer curve, linear near black and a power curve above. Byte 200 decodes
// to about 0.578 and byte 40 to about 0.021, so halving light is far from halving the byte.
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
        // Row y / 2 and column x / 2 pick the colour, top row first. Pixel 15 samples at 15.5 / 64
        // * 4 = 0.97 texels, between the centres 0.5 and 1.5 of two equal texels; pixel 47 lands
        // at 2.97, between 2.5 and 3.5.
        std::vector<std::uint8_t> texels;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) texels.insert(texels.end(), quadrants[y / 2][x / 2].begin(), quadrants[y / 2][x / 2].end());
        }
        texture = assets<Image>().add(Image::from_pixels(4, 4, TextureFormat::rgba8_unorm_srgb, std::move(texels)));
    }

    // Overrides the texture and metallic value of the material passed in, whatever the caller set.
    // The texture is read from the fixture at the time of the call, so a test that wants another
    // one must assign it first.
    Image draw(StandardMaterial material) {
        material.base_color_texture = texture;
        material.metallic = 0.0f;
        const app::Entity plane = spawn_mesh(Mesh::plane(2.0f), assets<StandardMaterial>().add(std::move(material)), app::Transform());
        const app::Handle<Image> image = target(64, 64);
        Camera camera;
        camera.clear_color = ClearColorCustom{{0, 0, 0, 1}};
        OrthographicProjection ortho;
        // The view height equals the plane's side of 2, and the target is square, so the plane
        // covers the image edge to edge and the pixel to uv mapping above holds.
        ortho.scaling_mode = ScalingFixedVertical{2.0f};
        const app::Entity eye = spawn_camera(image, testing::looking({0, 5, 0}, {0, -1, 0}), app::RenderLayers(), camera);
        world().insert(eye, Projection{ortho});
        Image shot = capture(image);
        // Both entities go before returning; otherwise the next draw in the same test would have a
        // second plane at the same place.
        world().despawn(plane);
        world().despawn(eye);
        return shot;
    }

    app::Handle<Image> texture;
};

// One byte of slack absorbs rounding in filtering and encoding. Alpha is compared too, so callers
// must give the alpha the target holds, not that of the texel.
void expect_near(const Rgba& got, const Rgba& expected, const char* label) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], expected[k], 1) << label << " channel " << k;
}

TEST_F(MaterialTest, BaseColourTextureUvTransformAndAlphaModes) {
    // Yellow has alpha 255 here although its texel stores 0: an opaque draw is expected to write
    // full alpha.
    const Rgba red{200, 40, 40, 255}, green{40, 200, 40, 255}, blue{40, 40, 200, 255}, yellow{200, 200, 40, 255}, black{0, 0, 0, 255};

    const Image opaque = draw(StandardMaterial{});
    expect_near(pixel(opaque, 15, 15), red, "opaque texel (0, 0)");
    expect_near(pixel(opaque, 47, 15), green, "opaque texel (1, 0)");
    expect_near(pixel(opaque, 15, 47), blue, "opaque texel (0, 1)");
    expect_near(pixel(opaque, 47, 47), yellow, "opaque ignores alpha");

    StandardMaterial mirrored;
    // The initialiser fills row by row, giving u' = 1 - u and v' = v. Pixel 15 has u = 0.242,
    // which becomes 0.758 and falls in the right half, so green replaces red; at pixel (47, 47)
    // blue replaces yellow for the same reason.
    mirrored.uv_transform << -1, 0, 1, 0, 1, 0;
    const Image flipped = draw(mirrored);
    expect_near(pixel(flipped, 15, 15), green, "mirrored u");
    expect_near(pixel(flipped, 47, 47), blue, "mirrored u");

    StandardMaterial masked;
    // The texels hold alpha 1 or 0, on either side of the 0.5 cutoff. A dropped fragment leaves
    // the clear colour untouched, which is why black is compared exactly.
    masked.alpha_mode = AlphaMask{0.5f};
    const Image mask = draw(masked);
    expect_near(pixel(mask, 15, 15), red, "mask keeps alpha 1");
    EXPECT_EQ(pixel(mask, 47, 47), black) << "mask drops alpha 0";

    StandardMaterial blended;
    blended.alpha_mode = AlphaBlend{};
    // The factor's alpha multiplies the texel's: 1 * 0.5 = 0.5 for red and 0 * 0.5 = 0 for yellow.
    blended.base_color = {1, 1, 1, 0.5f};
    const Image blend = draw(blended);
    // Half of the texel over black, blended in linear light.
    const std::uint8_t half_red = testing::srgb_byte(0.5f * srgb_decode(200));
    // Encoded again, the halves come to about 146 for red and 26 for the darker channels. Blending
    // the encoded bytes instead would give 100 and 20, well outside the tolerance of 1.
    const std::uint8_t half_dark = testing::srgb_byte(0.5f * srgb_decode(40));
    EXPECT_NEAR(pixel(blend, 15, 15)[0], half_red, 1);
    EXPECT_NEAR(pixel(blend, 15, 15)[1], half_dark, 1);
    EXPECT_EQ(pixel(blend, 47, 47), black) << "alpha 0 adds nothing";
}

// An extension whose value no test sets, so the extended material is expected to look exactly like
// its base.
struct Extra {
    float unused = 0.0f;
};
using Extended = ExtendedMaterial<StandardMaterial, Extra>;

// 16 x 16 texels on 64 pixels: magnified, so every pixel samples the first
// level. Each level has a colour of its own, and a pixel on the quad's
// diagonal, where two triangles meet, shows the level its derivatives chose.
TEST_F(MaterialTest, TheDiagonalOfATexturedQuadSamplesTheSameLevelAsItsNeighbours) {
    // Channels are either 0 or 255, which sRGB encoding maps to themselves, so the colours can be
    // compared without slack.
    const Rgba levels[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}, {255, 0, 255, 255}};
    Image mipped;
    mipped.width = mipped.height = 16;
    // A full chain from 16 down to 1 texel: sides 16, 8, 4, 2, 1.
    mipped.mip_level_count = 5;
    // Emptied first, so that the buffer holds just the levels appended below, largest first and
    // tightly packed: 256 + 64 + 16 + 4 + 1 = 341 texels of 4 bytes.
    mipped.data.clear();
    for (std::uint32_t level = 0, side = 16; level < 5; ++level, side /= 2) {
        for (std::uint32_t i = 0; i < side * side; ++i) mipped.data.insert(mipped.data.end(), levels[level].begin(), levels[level].end());
    }
    // Replaces the fixture's quadrant texture before draw picks it up.
    texture = assets<Image>().add(std::move(mipped));
    const Image shot = draw(StandardMaterial{});
    std::size_t off_level = 0;
    // Stops short of both ends so that i + 1 and 63 - i stay inside the image. Both diagonals are
    // walked, so the test does not depend on which one splits the quad into triangles.
    for (std::uint32_t i = 1; i + 1 < 64; ++i) {
        for (const auto& [x, y] : {std::pair{i, i}, std::pair{i, 63 - i}, std::pair{i + 1, i}, std::pair{i, i + 1}}) {
            if (pixel(shot, x, y) != levels[0]) ++off_level;
        }
    }
    EXPECT_EQ(off_level, 0u) << "pixels on or beside the diagonals that show another level";
}

TEST_F(MaterialTest, ExtendedMaterialDrawsAsItsBaseOnceRegistered) {
    const Rgba red{200, 40, 40, 255}, black{0, 0, 0, 255};
    // The asset store for this material type must exist before a handle can be added to it.
    app::init_asset<Extended>(app);
    // Repeats the fixture's draw with the mesh and material components spawned directly, because
    // the material handle has the extended type. It runs once before registration and once after,
    // with the same scene both times.
    const auto draw_plane = [&] {
        Extended extended;
        extended.base.base_color_texture = texture;
        extended.base.metallic = 0.0f;
        const app::Handle<Extended> handle = assets<Extended>().add(std::move(extended));
        const app::Entity plane = world().spawn(Mesh3d{assets<Mesh>().add(Mesh::plane(2.0f))}, MeshMaterial3d<Extended>{handle}, app::Transform());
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
    };
    EXPECT_EQ(pixel(draw_plane(), 15, 15), black) << "not registered: not drawn";
    // Registered twice on purpose: the second call must not add another gatherer, or the plane
    // would be gathered twice.
    draw_extended<Extra>(app);
    draw_extended<Extra>(app);
    EXPECT_EQ(world().resource<BaseMaterialDraws>().gatherers.size(), 1u);
    expect_near(pixel(draw_plane(), 15, 15), red, "drawn as the base");
}

// The black background tells the modes apart: multiplying with it would give 0, while blending at
// alpha 0.5 gives a red byte of about 146.
TEST_F(MaterialTest, MultiplyIsDrawnBlended) {
    StandardMaterial multiplied;
    multiplied.alpha_mode = AlphaMultiply{};
    multiplied.base_color = {1, 1, 1, 0.5f};
    const Image shot = draw(multiplied);
    EXPECT_NEAR(pixel(shot, 15, 15)[0], testing::srgb_byte(0.5f * srgb_decode(200)), 1);
}

TEST_F(RenderTest, NormalMapAndMetallicRoughnessTextureShadeAsTheirClosedForms) {
    // A plane facing +Y with generated tangents (T = +X, bitangent w (N x T) = +Z),
    // a uniform normal map tilting the normal towards +X by 30 degrees, and a
    // directional light along that tilted normal, seen from straight above.
    world().resource_mut<AmbientLight>()->brightness = 0.0f;
    // 30 degrees in radians, so the tilted normal is (0.5, 0.866, 0). Ambient is off, leaving the
    // directional light as the sole contribution to the formula below.
    const float tilt = 0.5235988f;
    const Eigen::Vector3f tilted(std::sin(tilt), std::cos(tilt), 0.0f);
    // Maps [-1, 1] to a byte: 0.5 becomes 191, 0 becomes 128 and 0.866 becomes 238. Zero has no
    // exact byte, since 127.5 rounds up.
    const auto encode = [](float c) { return static_cast<std::uint8_t>(std::lround((c * 0.5f + 0.5f) * 255.0f)); };
    std::vector<std::uint8_t> normal_texels;
    // Components are in tangent space: x along the tangent, y along the bitangent, z along the
    // surface normal. The format is plain unorm because these bytes are directions, and sRGB
    // decoding would bend them.
    for (int i = 0; i < 4; ++i) normal_texels.insert(normal_texels.end(), {encode(std::sin(tilt)), encode(0.0f), encode(std::cos(tilt)), 255});
    const app::Handle<Image> normal_map = assets<Image>().add(Image::from_pixels(2, 2, TextureFormat::rgba8_unorm, std::move(normal_texels)));
    // Roughness 0.5 times the factor, metallic 1 times the factor.
    const app::Handle<Image> metallic_roughness =
        assets<Image>().add(Image::from_pixels(1, 1, TextureFormat::rgba8_unorm, {0, 128, 255, 255}));

    Mesh plane = Mesh::plane(4.0f);
    // The normal map needs a tangent frame, so the tangents are made before the mesh is handed to
    // either case.
    generate_tangents(plane);
    app::Transform light;
    // Turns local +Z onto the tilted normal; +Z points back towards the light, which matches l in
    // the formula.
    light.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitZ(), tilted);
    world().spawn(DirectionalLight{Eigen::Vector3f::Ones(), 1500.0f}, light);
    const app::Handle<Image> image = target(32, 32);
    OrthographicProjection ortho;
    ortho.scaling_mode = ScalingFixedVertical{4.0f};
    const app::Entity eye = spawn_camera(image, testing::looking({0, 5, 0}, {0, -1, 0}));
    // With an orthographic view the direction to the eye is +Y at each pixel, so v needs no
    // per-pixel correction.
    world().insert(eye, Projection{ortho});

    // The normal map's bytes quantise the normal; shade with the decoded one.
    const Eigen::Vector3f decoded = Eigen::Vector3f(encode(std::sin(tilt)) / 127.5f - 1.0f, encode(std::cos(tilt)) / 127.5f - 1.0f,
                                                    encode(0.0f) / 127.5f - 1.0f)
                                        .normalized();
    struct Case {
        const char* label;
        bool metallic;
    };
    for (const Case c : {Case{"normal map", false}, Case{"normal map and metallic-roughness texture", true}}) {
        StandardMaterial m;
        m.base_color = {0.8f, 0.3f, 0.2f, 1.0f};
        m.perceptual_roughness = 0.8f;
        m.normal_map_texture = normal_map;
        if (c.metallic) {
            m.metallic = 1.0f;
            m.metallic_roughness_texture = metallic_roughness;
        }
        const app::Entity mesh = spawn_mesh(plane, assets<StandardMaterial>().add(std::move(m)), app::Transform());
        const Image shot = capture(image);
        // The texture's green byte scales roughness, 0.8 * 128 / 255 = 0.40, and its blue byte
        // scales metallic, 255 / 255 * 1 = 1.
        const float roughness = c.metallic ? 0.8f * 128.0f / 255.0f : 0.8f;
        const float metallic = c.metallic ? 1.0f : 0.0f;
        // The closed form with metallic: no diffuse, f0 the base colour.
        const Eigen::Vector3f base(0.8f, 0.3f, 0.2f);
        const Eigen::Vector3f v = Eigen::Vector3f::UnitY(), l = tilted.normalized();
        const Eigen::Vector3f n = decoded;
        // Alpha is the square of perceptual roughness, so its square is the fourth power: 0.41 for
        // 0.8 and 0.026 for 0.40. The lower clamp keeps the highlight finite and does not bite for
        // these inputs.
        const float a2 = std::pow(std::clamp(roughness, 0.089f, 1.0f), 4.0f);
        const float n_dot_l = std::clamp(n.dot(l), 0.0f, 1.0f), n_dot_v = std::max(n.dot(v), 1e-4f);
        const Eigen::Vector3f h = (l + v).normalized();
        const float n_dot_h = std::clamp(n.dot(h), 0.0f, 1.0f), l_dot_h = std::clamp(l.dot(h), 0.0f, 1.0f);
        const float d_denom = n_dot_h * n_dot_h * (a2 - 1.0f) + 1.0f;
        const float d = a2 / (3.14159265f * d_denom * d_denom);
        // Height-correlated Smith visibility, which already contains the 1 / (4 n.l n.v) of the
        // specular term; dividing again would darken the highlight.
        const float vis = 0.5f / (n_dot_l * std::sqrt(n_dot_v * n_dot_v * (1 - a2) + a2) + n_dot_v * std::sqrt(n_dot_l * n_dot_l * (1 - a2) + a2));
        // Reflectance at normal incidence: 0.04 for the non-metal, the base colour for the metal.
        const Eigen::Vector3f f0 = metallic * base + (1.0f - metallic) * Eigen::Vector3f::Constant(0.04f);
        const Eigen::Vector3f f = f0 + (Eigen::Vector3f::Ones() - f0) * std::pow(1.0f - l_dot_h, 5.0f);
        const Eigen::Vector3f diffuse = base * (1.0f - metallic) / 3.14159265f;
        // Still linear after exposure; the encoding to bytes happens in the comparison, which
        // allows 2 because the formula and the shader round separately.
        const Eigen::Vector3f expected = (diffuse + d * vis * f) * 1500.0f * n_dot_l * Exposure{}.exposure();
        const auto got = pixel(shot, 16, 16);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], testing::srgb_byte(expected[k]), 2) << c.label << " channel " << k;
        world().despawn(mesh);
    }
}

TEST_F(RenderTest, UnlitShowsTheBaseColourAndOcclusionDimsOnlyTheAmbientShare) {
    // A plane seen from straight above, ambient of 1 / exposure (alone it
    // shows the base colour) and a directional light 60 degrees off the normal.
    world().resource_mut<AmbientLight>()->brightness = 1.0f / Exposure{}.exposure();
    app::Transform sun;
    // The right factor acts first, turning +Z onto +Y; the left one then rotates by -60 degrees
    // about Z, so the light comes from (0.866, 0.5, 0).
    sun.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(-1.0471976f, Eigen::Vector3f::UnitZ())) *
                   Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitZ(), Eigen::Vector3f::UnitY());
    // Occlusion is read from red, 64 / 255 = 0.25. The other channels are full, so reading one of
    // them would show no dimming and fail the last case.
    const app::Handle<Image> occlusion = assets<Image>().add(Image::from_pixels(1, 1, TextureFormat::rgba8_unorm, {64, 255, 255, 255}));
    const app::Handle<Image> image = target(16, 16);
    OrthographicProjection ortho;
    ortho.scaling_mode = ScalingFixedVertical{4.0f};
    const app::Entity eye = spawn_camera(image, testing::looking({0, 5, 0}, {0, -1, 0}));
    world().insert(eye, Projection{ortho});
    const Eigen::Vector3f base(0.6f, 0.3f, 0.2f);
    struct Case {
        const char* label;
        bool unlit;
        bool occluded;
        bool lit_by_sun;
        Eigen::Vector3f expected;  // linear
    };
    const float occluded = 64.0f / 255.0f;
    const Case cases[] = {
        {"unlit under sun and ambient", true, false, true, base},
        {"unlit ignores occlusion", true, true, true, base},
        {"ambient only", false, false, false, base},
        {"occluded ambient", false, true, false, base * occluded},
    };
    for (const Case& c : cases) {
        // A light is spawned in each case, with zero illuminance where the sun should not count,
        // so the cases differ in values and not in scene structure.
        const app::Entity light = world().spawn(DirectionalLight{Eigen::Vector3f::Ones(), c.lit_by_sun ? 20000.0f : 0.0f}, sun);
        StandardMaterial m;
        m.base_color = {base.x(), base.y(), base.z(), 1.0f};
        m.unlit = c.unlit;
        if (c.occluded) m.occlusion_texture = occlusion;
        const app::Entity mesh = spawn_mesh(Mesh::plane(4.0f), assets<StandardMaterial>().add(std::move(m)), app::Transform());
        const auto got = pixel(capture(image), 8, 8);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], testing::srgb_byte(c.expected[k]), 1) << c.label << " channel " << k;
        world().despawn(mesh);
        world().despawn(light);
    }
}

}  // namespace
}  // namespace render_platform::render
