/*
 * Checks single fields of StandardMaterial, mostly by rendering a small scene and comparing its
 * bytes with values worked out on the CPU. For lit surfaces `lit` gives the reflected light, which
 * is scaled by the exposure and encoded with srgb_byte, so tolerances are in steps of one byte.
 * The range test needs no rendering and calls the clamping and the draw record directly. Where a
 * test tries several materials, it spawns a mesh, captures and despawns it before the next, so
 * that one variant is in the picture at a time.
 */
#include "test_support/render_fixture.hpp"

#include <render_platform/render/pbr_records.hpp>

#include <cmath>
#include <limits>
#include <numbers>

namespace render_platform::render {
namespace {

using testing::looking;
using testing::pixel;
using testing::RenderTest;
using testing::Rgba;
using testing::srgb_byte;

constexpr std::uint32_t kSize = 128;
constexpr float kPi = std::numbers::pi_v<float>;

// Undoes the sRGB encoding to get the linear value a shader samples from an sRGB texture. Bytes up
// to 10 fall on the straight segment; 128 takes the power branch and gives about 0.216.
float srgb_decode(std::uint8_t byte) {
    const float c = byte / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// One directional light on a dielectric: Lambert plus GGX with the
// height-correlated visibility and Schlick's Fresnel from a per-channel f0.
Eigen::Vector3f lit(const Eigen::Vector3f& base, float perceptual_roughness, const Eigen::Vector3f& f0, const Eigen::Vector3f& n,
                    const Eigen::Vector3f& v, const Eigen::Vector3f& l, float illuminance) {
    // GGX uses the square of alpha, and alpha is the square of the perceptual roughness, hence the
    // fourth power: 0.4 gives 0.0256. The lower clamp keeps a2 above zero, without which `d` would
    // be 0 / 0 where n and h coincide.
    const float a2 = std::pow(std::clamp(perceptual_roughness, 0.089f, 1.0f), 4.0f);
    const float n_dot_l = std::clamp(n.dot(l), 0.0f, 1.0f), n_dot_v = std::max(n.dot(v), 1e-4f);
    // A light at or below the surface's horizon adds nothing, which the final factor n_dot_l would
    // also give.
    if (n_dot_l <= 0.0f) return Eigen::Vector3f::Zero();
    const Eigen::Vector3f h = (l + v).normalized();
    const float n_dot_h = std::clamp(n.dot(h), 0.0f, 1.0f), l_dot_h = std::clamp(l.dot(h), 0.0f, 1.0f);
    const float d_denom = n_dot_h * n_dot_h * (a2 - 1.0f) + 1.0f;
    // The highlight peaks where n and h coincide: d_denom is then a2 and d is 1 / (pi * a2), about
    // 12.4 for a roughness of 0.4.
    const float d = a2 / (kPi * d_denom * d_denom);
    // This form already contains the division by 4 * n_dot_l * n_dot_v, so the sum below must not
    // divide again.
    const float vis = 0.5f / (n_dot_l * std::sqrt(n_dot_v * n_dot_v * (1 - a2) + a2) + n_dot_v * std::sqrt(n_dot_l * n_dot_l * (1 - a2) + a2));
    // Each channel runs from its own f0 when looking along the light to 1 at grazing angles, so a
    // channel with an f0 of 0 still reflects a little.
    const Eigen::Vector3f f = f0 + (Eigen::Vector3f::Ones() - f0) * std::pow(1.0f - l_dot_h, 5.0f);
    // The diffuse term is not reduced by the Fresnel term, so a change of f0 moves the highlight
    // alone.
    return (base / kPi + d * vis * f) * illuminance * n_dot_l;
}

class MaterialFieldsTest : public RenderTest {
protected:
    // An orthographic view from straight above of a plane filling it: pixel
    // (x, y) samples uv ((x + 0.5) / 128, (y + 0.5) / 128).
    app::Entity spawn_top_view(const app::Handle<Image>& image, float height = 2.0f) {
        // The targets are square, so the fixed height is also the width seen: a plane with side
        // `height` fills the picture exactly.
        OrthographicProjection ortho;
        ortho.scaling_mode = ScalingFixedVertical{height};
        const app::Entity eye = spawn_camera(image, looking({0, 5, 0}, {0, -1, 0}));
        world().insert(eye, Projection{ortho});
        return eye;
    }
};

TEST(MaterialRanges, IorThicknessAndDepthBiasAreClampedIntoTheirRanges) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float ior, thickness, depth_bias;
        float expected_ior, expected_thickness, expected_bias;
        bool changed;
    };
    // A finite ior below 1 becomes 1, while one that is not finite becomes 1.5. A negative or
    // non-finite thickness becomes 0. A bias out of range stops at the limit on its own side, and
    // a NaN bias becomes 0.
    const Case cases[] = {
        {"in range", 1.33f, 0.2f, -7.0f, 1.33f, 0.2f, -7.0f, false},
        {"ior 0", 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, true},
        {"negative ior", -1.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, true},
        {"ior not a number", nan, 0.0f, 0.0f, 1.5f, 0.0f, 0.0f, true},
        {"infinite ior", inf, 0.0f, 0.0f, 1.5f, 0.0f, 0.0f, true},
        {"negative thickness", 1.5f, -1.0f, 0.0f, 1.5f, 0.0f, 0.0f, true},
        {"thickness not a number", 1.5f, nan, 0.0f, 1.5f, 0.0f, 0.0f, true},
        {"infinite thickness", 1.5f, inf, 0.0f, 1.5f, 0.0f, 0.0f, true},
        {"depth bias past the format", 1.5f, 0.0f, 4294967295.0f, 1.5f, 0.0f, kMaxDepthBias, true},
        {"depth bias far below", 1.5f, 0.0f, -1e30f, 1.5f, 0.0f, -kMaxDepthBias, true},
        {"depth bias not a number", 1.5f, 0.0f, nan, 1.5f, 0.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        StandardMaterial m;
        m.ior = c.ior;
        m.thickness = c.thickness;
        m.depth_bias = c.depth_bias;
        EXPECT_EQ(clamp_material_ranges(m), c.changed) << c.what;
        // Exact comparison works because the values are assigned rather than computed. NaN is
        // unequal to itself, so a NaN left in a field would also fail here.
        EXPECT_EQ(m.ior, c.expected_ior) << c.what;
        EXPECT_EQ(m.thickness, c.expected_thickness) << c.what;
        EXPECT_EQ(m.depth_bias, c.expected_bias) << c.what;
        // The draw record is safe even for a material nobody clamped.
        StandardMaterial raw;
        // This material skips clamp_material_ranges, so material_draw_record has to bound
        // depth_scale by itself, even for a bias of -1e30 or NaN.
        raw.depth_bias = c.depth_bias;
        const float scale = material_draw_record(raw, Eigen::Matrix4f::Identity()).depth_scale;
        EXPECT_TRUE(std::isfinite(scale) && scale >= 0.0f && scale <= 2.0f) << c.what;
    }
}

TEST_F(MaterialFieldsTest, TheEmissiveTextureMultipliesTheEmissiveColour) {
    // No light at all: the pixels show emissive times texture times exposure.
    world().resource_mut<AmbientLight>()->brightness = 0.0f;
    const Rgba left{255, 128, 64, 255}, right{64, 200, 255, 255};
    std::vector<std::uint8_t> texels;
    for (int y = 0; y < 4; ++y) {
        // Both conditionals yield the same named array rather than a copy, so begin and end belong
        // together.
        for (int x = 0; x < 4; ++x) texels.insert(texels.end(), (x < 2 ? left : right).begin(), (x < 2 ? left : right).end());
    }
    const float exposure = Exposure{}.exposure();
    // Dividing by the exposure cancels the one applied in rendering, so the picture shows 0.9, 0.6
    // and 0.3 times the texel and does not saturate.
    const Eigen::Vector3f emissive = Eigen::Vector3f(0.9f, 0.6f, 0.3f) / exposure;
    StandardMaterial m;
    m.base_color = {0, 0, 0, 1};
    m.emissive << emissive, 1.0f;
    // The sRGB format makes sampling return linear values, which is why the expected colour goes
    // through srgb_decode. The left texel's green, 128, gives 0.6 * 0.216, about 0.13.
    m.emissive_texture = assets<Image>().add(Image::from_pixels(4, 4, TextureFormat::rgba8_unorm_srgb, std::move(texels)));
    spawn_mesh(Mesh::plane(2.0f), assets<StandardMaterial>().add(std::move(m)), app::Transform());
    const app::Handle<Image> image = target(kSize, kSize);
    spawn_top_view(image);
    const Image shot = capture(image);
    // Columns 32 and 96 lie in the middle of the two halves, where both neighbouring texels have
    // the same colour. Linear filtering would mix left and right only around the centre, from
    // about column 48 to 80.
    for (const auto& [x, texel] : {std::pair{32u, left}, std::pair{96u, right}}) {
        for (const std::uint32_t y : {20u, 64u, 110u}) {
            const auto got = pixel(shot, x, y);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(got[k], srgb_byte(emissive[k] * srgb_decode(texel[k]) * exposure), 1) << x << "," << y << " channel " << k;
            }
        }
    }
}

TEST_F(MaterialFieldsTest, TheSpecularTintColoursTheDielectricHighlightAndLeavesTheDiffuse) {
    // A grey dielectric sphere under one light, seen along +Z; every pixel of
    // known normal against the CPU evaluation, untinted and tinted red.
    const Eigen::Vector3f base = Eigen::Vector3f::Constant(0.5f);
    const float roughness = 0.4f, illuminance = 1000.0f;
    const Eigen::Vector3f to_light = Eigen::Vector3f(0.3f, 0.4f, 1.0f).normalized();
    const Eigen::Vector3f eye(0.0f, 0.0f, 4.0f);
    app::Transform light;
    // A light shines along its local -Z, so turning +Z onto `to_light` makes it come from there.
    light.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitZ(), to_light);
    world().spawn(DirectionalLight{Eigen::Vector3f::Ones(), illuminance}, light);
    world().resource_mut<AmbientLight>()->brightness = 0.0f;
    const app::Handle<Image> image = target(kSize, kSize);
    spawn_camera(image, app::Transform::from_translation(eye));
    const float exposure = Exposure{}.exposure();
    // The image is square, so the same half-angle tangent serves for x and y.
    const float tan_half = std::tan(0.5f * PerspectiveProjection{}.fov);
    // Filled by the first, white pass and read by the red one, so the white tint has to stay first
    // in the list.
    Image untinted;
    for (const Eigen::Vector3f& tint : {Eigen::Vector3f(1, 1, 1), Eigen::Vector3f(1, 0, 0)}) {
        StandardMaterial m;
        m.base_color << base, 1.0f;
        m.perceptual_roughness = roughness;
        m.specular_tint << tint, 1.0f;
        const app::Entity sphere = spawn_mesh(Mesh::uv_sphere(1.0f, 128, 64), assets<StandardMaterial>().add(std::move(m)), app::Transform());
        const Image shot = capture(image);
        std::size_t checked = 0;
        for (std::uint32_t y = 0; y < kSize; ++y) {
            for (std::uint32_t x = 0; x < kSize; ++x) {
                // Maps the pixel's centre to -1..1. Rows are counted downwards while y points up,
                // hence the reversed sign on the next line.
                const float ndc_x = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
                const float ndc_y = 1.0f - (static_cast<float>(y) + 0.5f) / kSize * 2.0f;
                const Eigen::Vector3f dir = Eigen::Vector3f(ndc_x * tan_half, ndc_y * tan_half, -1.0f).normalized();
                // Intersects the view ray with the unit sphere; `dir` has length 1, so the
                // quadratic's leading factor drops out. Straight ahead b is -4 and disc is 16 - 15
                // = 1, so the smaller root is 4 - 1 = 3 and the point is (0, 0, 1).
                const float b = eye.dot(dir), disc = b * b - (eye.squaredNorm() - 1.0f);
                // The ray misses the sphere or just touches it, so the pixel has no normal to
                // check.
                if (disc <= 0.0f) continue;
                const Eigen::Vector3f p = eye + (-b - std::sqrt(disc)) * dir;
                const Eigen::Vector3f n = p.normalized(), v = (eye - p).normalized();
                if (n.dot(v) < 0.5f) continue;  // near the outline the facets show
                // 0.04 is the reflectance at normal incidence of a dielectric with an ior of 1.5;
                // the tint scales it per channel.
                const Eigen::Vector3f expected = lit(base, roughness, 0.04f * tint, n, v, to_light, illuminance) * exposure;
                const auto got = pixel(shot, x, y);
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], srgb_byte(expected[k]), 2) << "pixel " << x << "," << y << " channel " << k;
                ++checked;
            }
        }
        // Keeps the test from passing when the sphere is out of view and no pixel is compared.
        EXPECT_GT(checked, 3000u);
        if (tint.y() == 1.0f) {
            untinted = shot;
        } else {
            // Red keeps its share; green loses the highlight's.
            int red_change = 0, green_drop = 0;
            for (std::uint32_t y = 0; y < kSize; ++y) {
                for (std::uint32_t x = 0; x < kSize; ++x) {
                    // Red has the same f0 in both passes, so a change either way is an error. The
                    // next line is signed, as green may only be counted where it gets darker.
                    red_change = std::max(red_change, std::abs(int(pixel(shot, x, y)[0]) - int(pixel(untinted, x, y)[0])));
                    green_drop = std::max(green_drop, int(pixel(untinted, x, y)[1]) - int(pixel(shot, x, y)[1]));
                }
            }
            EXPECT_LE(red_change, 1);
            EXPECT_GT(green_drop, 10);
        }
        world().despawn(sphere);
    }
}

TEST_F(MaterialFieldsTest, FlippingTheNormalMapsGreenChannelTiltsTheShadingTheOtherWay) {
    // A plane facing +Y with tangents (T = +X, bitangent +Z: v grows
    // towards +Z, so the image's top lies towards -Z), a uniform normal map
    // tilting the normal 30 degrees towards the image's top, and a light
    // along the unflipped normal: flipped, n.l is cos 60 instead of 1.
    world().resource_mut<AmbientLight>()->brightness = 0.0f;
    const float tilt = 0.5235988f;
    // Maps -1..1 to a byte: 0 becomes 128, sin 30 = 0.5 becomes 191 and cos 30 becomes 238. The
    // byte 191 decodes to about 0.498, so the expected normal is built from the decoded bytes and
    // not from the angle.
    const auto encode = [](float c) { return static_cast<std::uint8_t>(std::lround((c * 0.5f + 0.5f) * 255.0f)); };
    const auto decode = [](std::uint8_t b) { return b / 127.5f - 1.0f; };
    const std::uint8_t texel[4] = {encode(0.0f), encode(std::sin(tilt)), encode(std::cos(tilt)), 255};
    std::vector<std::uint8_t> texels;
    for (int i = 0; i < 4; ++i) texels.insert(texels.end(), texel, texel + 4);
    // Normals are plain numbers, so the format is not sRGB, which would bend them. All four texels
    // are equal, so filtering cannot alter the value.
    const app::Handle<Image> normal_map = assets<Image>().add(Image::from_pixels(2, 2, TextureFormat::rgba8_unorm, std::move(texels)));
    const Eigen::Vector3f tilted(0.0f, std::cos(tilt), -std::sin(tilt));
    app::Transform light;
    light.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitZ(), tilted);
    world().spawn(DirectionalLight{Eigen::Vector3f::Ones(), 1500.0f}, light);
    Mesh plane = Mesh::plane(4.0f);
    // The normal map is read in tangent space, so the tangents must be in the mesh before it is
    // spawned.
    generate_tangents(plane);
    const app::Handle<Image> image = target(kSize, kSize);
    spawn_top_view(image, 4.0f);
    const Eigen::Vector3f base(0.8f, 0.3f, 0.2f);
    for (const bool flip : {false, true}) {
        StandardMaterial m;
        m.base_color << base, 1.0f;
        m.perceptual_roughness = 0.8f;
        m.normal_map_texture = normal_map;
        m.flip_normal_map_y = flip;
        const app::Entity mesh = spawn_mesh(plane, assets<StandardMaterial>().add(std::move(m)), app::Transform());
        const Image shot = capture(image);
        // Tangent space (x, y, z) is world (T, the image's top, N) = (+X, -Z, +Y).
        const float green = (flip ? -1.0f : 1.0f) * decode(texel[1]);
        // Blue goes to world Y and green to -Z. Unflipped this is about (0, 0.87, -0.5), along the
        // light; flipped, z becomes +0.5 and the dot product 0.75 - 0.25 = 0.5.
        const Eigen::Vector3f n = Eigen::Vector3f(decode(texel[0]), decode(texel[2]), -green).normalized();
        const Eigen::Vector3f expected =
            lit(base, 0.8f, Eigen::Vector3f::Constant(0.04f), n, Eigen::Vector3f::UnitY(), tilted, 1500.0f) * Exposure{}.exposure();
        const auto got = pixel(shot, 64, 64);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], srgb_byte(expected[k]), 2) << (flip ? "flipped" : "unflipped") << " channel " << k;
        world().despawn(mesh);
    }
}

TEST_F(MaterialFieldsTest, ACoplanarMarkingWithDepthBiasWinsOverItsPlaneOnEveryPixel) {
    // A smaller red marking lying in a large grey plane, both tilted away from
    // a perspective camera; the marking is drawn after the plane.
    app::Transform placed = app::Transform::from_xyz(0.0f, 0.0f, -4.0f);
    placed.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(1.1f, Eigen::Vector3f::UnitX()));
    const app::Handle<Image> image = target(kSize, kSize);
    spawn_camera(image, app::Transform());
    const Rgba red{255, 0, 0, 255};
    // The marking shares `placed` with the plane, so the two are coplanar. It is unlit, so its
    // pixels are exactly `red` and can be compared for equality.
    const auto spawn_marking = [&](float depth_bias) {
        StandardMaterial marking;
        marking.base_color = {1.0f, 0.0f, 0.0f, 1.0f};
        marking.unlit = true;
        marking.depth_bias = depth_bias;
        return spawn_mesh(Mesh::plane(3.0f), assets<StandardMaterial>().add(std::move(marking)), placed);
    };
    // The marking's pixels, drawn alone.
    const app::Entity alone = spawn_marking(0.0f);
    // Must be taken before the ground is spawned, since it records which pixels the marking covers
    // when nothing competes with it.
    const Image footprint = capture(image);
    world().despawn(alone);
    StandardMaterial ground;
    ground.base_color = {0.2f, 0.2f, 0.2f, 1.0f};
    ground.unlit = true;
    spawn_mesh(Mesh::plane(20.0f), assets<StandardMaterial>().add(std::move(ground)), placed);
    struct Case {
        const char* what;
        float depth_bias;
        bool wins_everywhere;
    };
    // The case without bias is the control: it has to lose some pixels, or the scene would not
    // show that the bias makes the difference. Planes of different sizes have different vertices,
    // so their interpolated depths differ by rounding.
    const Case cases[] = {{"without bias", 0.0f, false}, {"with bias 16", 16.0f, true}};
    for (const Case& c : cases) {
        const app::Entity mesh = spawn_marking(c.depth_bias);
        const Image shot = capture(image);
        std::size_t marked = 0, lost = 0;
        for (std::uint32_t y = 0; y < kSize; ++y) {
            for (std::uint32_t x = 0; x < kSize; ++x) {
                // Pixels outside the footprint show the ground in either case and say nothing
                // about the bias.
                if (pixel(footprint, x, y) != red) continue;
                ++marked;
                if (pixel(shot, x, y) != red) ++lost;
            }
        }
        EXPECT_GT(marked, 500u) << c.what;
        if (c.wins_everywhere) {
            EXPECT_EQ(lost, 0u) << c.what << ": marking pixels showing the plane";
        } else {
            EXPECT_GT(lost, 0u) << c.what << ": the marking does not win by itself";
        }
        world().despawn(mesh);
    }
}

TEST_F(MaterialFieldsTest, DepthBiasPastTheDepthFormatsRangeStillDrawsTheMesh) {
    world().resource_mut<AmbientLight>()->brightness = 1.0f / Exposure{}.exposure();
    const app::Handle<Image> image = target(kSize, kSize);
    spawn_camera(image, app::Transform());
    // One value is finite but far too large, the others are not a number and infinite. Each must
    // still give a depth at which the mesh is drawn.
    for (const float bias : {4294967295.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        StandardMaterial m;
        m.base_color = {0.0f, 0.5f, 0.0f, 1.0f};
        m.unlit = true;
        m.depth_bias = bias;
        app::Transform facing = app::Transform::from_xyz(0.0f, 0.0f, -5.0f);
        // Turns the plane's normal from +Y to +Z, towards the camera at the origin.
        facing.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitY(), Eigen::Vector3f::UnitZ());
        const app::Entity mesh = spawn_mesh(Mesh::plane(20.0f), assets<StandardMaterial>().add(std::move(m)), facing);
        const Image shot = capture(image);
        // Two opposite corners and the centre, so a mesh drawn over part of the picture would be
        // noticed.
        for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{64u, 64u}, std::pair{127u, 127u}}) {
            const Rgba expected{0, srgb_byte(0.5f), 0, 255};
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(pixel(shot, x, y)[k], expected[k], 1) << "bias " << bias << " pixel " << x << "," << y;
        }
        world().despawn(mesh);
    }
}

}  // namespace
}  // namespace render_platform::render
