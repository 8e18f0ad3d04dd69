// The detail normal map of the extended material on lavapipe: blended onto
// the base normal map by reoriented normal mapping, against CPU evaluations.

#include <render_toolkit/shader/pbr.hpp>

#include "test_support/normal_textures.hpp"
#include "test_support/render_fixture.hpp"

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/projection.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <Eigen/Core>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace render_toolkit::shader {
namespace {

namespace app = render_platform::app;
namespace render = render_platform::render;
using render::testing::largest_difference;
using render::testing::looking;

// The repeat test counts pixels from this size: four repeats across 128 pixels give a period of
// 32, so changing it means changing the offsets 32 and 16 there too.
constexpr std::uint32_t kSize = 128;
constexpr float kIlluminance = 2000.0f;

using render::testing::normal_texture;

// Both inputs are tangent-space normals with z away from the surface. A flat detail (0, 0, 1)
// gives u = (0, 0, 1) and t.dot(u) = t.z, so the result is t - u = base; a flat base gives t = (0,
// 0, 2) and returns the detail itself. The result is not normalised, so callers do that. The
// division needs base.z above -1.
Eigen::Vector3f blend_rnm(const Eigen::Vector3f& base, const Eigen::Vector3f& detail) {
    const Eigen::Vector3f t = base + Eigen::Vector3f::UnitZ();
    const Eigen::Vector3f u(-detail.x(), -detail.y(), detail.z());
    return t * t.dot(u) / t.z() - u;
}

// Reads the first channel, red, of a texel in a tightly packed image with four 16-bit floats,
// hence 8 bytes per texel and 2 bytes copied. The copy avoids reading a half through a byte
// pointer of unknown alignment. There is no bounds check, so x and y must lie inside the image.
float half_at(const render::Image& image, std::uint32_t x, std::uint32_t y) {
    Eigen::half value;
    std::memcpy(&value, image.data.data() + (std::size_t{y} * image.width + x) * 8, 2);
    return static_cast<float>(value);
}

class DetailNormalTest : public render::testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        app.add_plugins(PbrShaderPlugin());
        // With no ambient light the directional light alone sets the pixel, which lets the tests
        // predict it in closed form.
        world().resource_mut<render::AmbientLight>()->brightness = 0.0f;
        plane_ = render::Mesh::plane(2.0f);
        // A tangent-space normal can be turned into world space only with per-vertex tangents, so
        // they are made once here, before any draw copies the mesh.
        render::generate_tangents(plane_);
    }

    /// A white, rough, non-reflecting plane facing +Y (tangent +X, bitangent
    /// +Z, so its texture's top lies towards -Z) that fills the view; lit and
    /// seen along `towards`, so that its specular Fresnel is zero and a pixel
    /// is E/pi (n.l) times the exposure.
    render::StandardMaterial base(std::optional<app::Handle<render::Image>> normal_map) const {
        render::StandardMaterial m;
        m.base_color = Eigen::Vector4f::Ones();
        m.perceptual_roughness = 1.0f;
        m.reflectance = 0.0f;
        m.normal_map_texture = std::move(normal_map);
        return m;
    }
    /// Seen from straight above unless `seen_along` says otherwise.
    template <class M>
    render::Image draw(M material, const Eigen::Vector3f& towards, std::optional<Eigen::Vector3f> seen_along = std::nullopt,
                       bool depth_prepass = false) {
        // Normalised because the eye is placed at five times this vector and looks back along it,
        // so the distance stays 5 whatever length the caller passes.
        const Eigen::Vector3f view = seen_along.value_or(towards).normalized();
        // The mesh is copied and the material taken by value, so one test can draw the same plane
        // and the same material several times.
        const app::Entity mesh = world().spawn(render::Mesh3d{assets<render::Mesh>().add(render::Mesh(plane_))},
                                               render::MeshMaterial3d<M>{assets<M>().add(std::move(material))}, app::Transform());
        app::Transform light;
        // Turns the light's local +Z to point at `towards`, the direction from the surface to the
        // light, which is the l of n.l in the expected values.
        light.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitZ(), towards.normalized());
        const app::Entity sun = world().spawn(render::DirectionalLight{Eigen::Vector3f::Ones(), kIlluminance}, light);
        const app::Handle<render::Image> image = target(kSize, kSize, render::TextureFormat::rgba16_float);
        render::Camera settings;
        // Blue with zero red: half_at reads red, so a pixel where nothing was drawn gives exactly
        // 0.
        settings.clear_color = render::ClearColorCustom{{0.0f, 0.0f, 1.0f, 1.0f}};
        render::OrthographicProjection ortho;
        // The orthographic view is 2 units high, which is what makes the plane fill the square
        // target.
        ortho.scaling_mode = render::ScalingFixedVertical{2.0f};
        const app::Entity eye = spawn_camera(image, looking(view * 5.0f, -view), app::RenderLayers(), settings);
        world().insert(eye, render::Projection{ortho});
        if (depth_prepass) world().insert(eye, render::DepthPrepass{});
        render::Image shot = capture(image);
        // Done after the capture, and needed because tests draw several times in one world: a sun
        // left behind would light the next picture as well, and an old plane would lie in the same
        // place as the new one.
        for (const app::Entity e : {mesh, sun, eye}) world().despawn(e);
        return shot;
    }
    // Red value of a white diffuse surface facing the light, E/pi times the default exposure.
    // Multiplying by n.l gives the expected pixel for a tilted normal.
    static float unit() { return kIlluminance / 3.14159265f * render::Exposure{}.exposure(); }
    // `detail` holds the two UV repeat factors, then the strength that scales the detail's x and
    // y; the fourth component is 1 in all the calls here.
    PbrMaterial detailed(std::optional<app::Handle<render::Image>> normal_map, app::Handle<render::Image> detail_map,
                         const Eigen::Vector4f& detail) const {
        return PbrMaterial{base(std::move(normal_map)), Pbr{detail, std::move(detail_map)}};
    }

    render::Mesh plane_;
};

// A uniform flat detail must leave the base normal alone at any repeat factor, here 3. The base is
// tilted so that a blend which replaced it, instead of keeping it, would show.
TEST_F(DetailNormalTest, AFlatDetailTexelChangesNothing) {
    const auto normal_map = assets<render::Image>().add(normal_texture({{0.5f, 0.0f, 1.0f}}));
    const auto flat = assets<render::Image>().add(normal_texture({Eigen::Vector3f::UnitZ()}));
    const Eigen::Vector3f towards(0.3f, 1.0f, 0.2f);
    const render::Image plain = draw(base(normal_map), towards);
    const render::Image with_detail = draw(detailed(normal_map, flat, {3.0f, 3.0f, 1.0f, 1.0f}), towards);
    EXPECT_LE(largest_difference(plain, with_detail), 1);
    // Two black pictures would also agree, so this proves that the plane was drawn and lit.
    EXPECT_GT(half_at(plain, kSize / 2, kSize / 2), 0.1f * unit());
}

// Compares the centre pixel with the blend worked out on the CPU. For the second case, ignoring
// texel rounding, the detail (0, 0.6, 0.8) at strength 0.5 becomes (0, 0.3, 0.8), the blend is
// (0.4, 0.3, 0.693), and n.l is about 0.80.
TEST_F(DetailNormalTest, ADetailOfKnownSlopeTiltsTheNormalByTheReorientedBlend) {
    struct Case {
        std::string name;
        Eigen::Vector3f base, detail;
        float strength;
    };
    const Case cases[] = {
        {"flat base", Eigen::Vector3f::UnitZ(), Eigen::Vector3f(0.6f, 0.0f, 0.8f), 1.0f},
        {"tilted base, half-strength detail across it", Eigen::Vector3f(0.5f, 0.0f, 0.866f), Eigen::Vector3f(0.0f, 0.6f, 0.8f), 0.5f},
    };
    // Towards +X and the texture's bottom (+Z).
    const Eigen::Vector3f towards = Eigen::Vector3f(0.4f, 1.0f, 0.3f).normalized();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto normal_map = assets<render::Image>().add(normal_texture({c.base}));
        const auto detail_map = assets<render::Image>().add(normal_texture({c.detail}));
        const render::Image shot = draw(detailed(normal_map, detail_map, {1.0f, 1.0f, c.strength, 1.0f}), towards);
        // The normal goes through the helper's decoding so that the expectation starts from what
        // the texture holds, not from the exact literal.
        Eigen::Vector3f detail = render::testing::decoded_normal(c.detail);
        detail.head<2>() *= c.strength;
        const Eigen::Vector3f m = blend_rnm(render::testing::decoded_normal(c.base), detail);
        // Tangent x along +X, y towards the texture's top (-Z), z along the plane's normal +Y.
        const Eigen::Vector3f n = Eigen::Vector3f(m.x(), m.z(), -m.y()).normalized();
        const float expected = std::max(n.dot(towards), 0.0f) * unit();
        EXPECT_NEAR(half_at(shot, kSize / 2, kSize / 2), expected, 0.01f * expected);
        // The plain blend of the two would be another value.
        const Eigen::Vector3f added = (render::testing::decoded_normal(c.base) + detail).normalized();
        // Guards the choice of cases: simply adding the normals gives an n.l of about 0.90 instead
        // of 0.80 in the second case and 0.96 instead of 0.93 in the first, both outside the 1%
        // tolerance above.
        EXPECT_GT(std::abs(Eigen::Vector3f(added.x(), added.z(), -added.y()).dot(towards) * unit() - expected), 0.02f * expected);
    }
}

// Draws one material twice, with and without a depth prepass, and demands identical pictures,
// since the prepass must not alter the shaded normal.
TEST_F(DetailNormalTest, AViewWithADepthPrepassShowsTheDetailAsTheForwardPassDoes) {
    const auto normal_map = assets<render::Image>().add(normal_texture({Eigen::Vector3f::UnitZ()}));
    const auto detail_map = assets<render::Image>().add(normal_texture({{0.6f, 0.0f, 0.8f}}));
    const PbrMaterial material = detailed(normal_map, detail_map, {1.0f, 1.0f, 1.0f, 1.0f});
    const Eigen::Vector3f towards(0.3f, 1.0f, 0.2f);
    EXPECT_EQ(largest_difference(draw(material, towards), draw(material, towards, std::nullopt, true)), 0);
}

TEST_F(DetailNormalTest, ADetailTextureThatDoesNotSampleAsAFloatIsRefusedWithOneError) {
    // Must exist before the draw, because the error is logged while rendering.
    vorrik_log::testing::LogCapture log("render_platform::render");
    const auto normal_map = assets<render::Image>().add(normal_texture({Eigen::Vector3f::UnitZ()}));
    const auto detail_map = assets<render::Image>().add(render::Image::from_pixels(1, 1, render::TextureFormat::r32_uint, {0, 0, 0, 0}));
    const PbrMaterial material = detailed(normal_map, detail_map, {1.0f, 1.0f, 1.0f, 1.0f});
    const Eigen::Vector3f towards(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(half_at(draw(material, towards), kSize / 2, kSize / 2), 0.0f) << "the clear colour's red: not drawn";
    if (log.installed()) {
        // ElementsAre with a single matcher also fixes the count: a second message on this target
        // would fail the test.
        EXPECT_THAT(log.messages(), ::testing::ElementsAre(::testing::HasSubstr(
                                        "is not drawn: binding 52 expects a filterable float texture, got integer (r32uint)")));
    }
}

// Even a strongly tilted detail at full strength has no effect without a base normal map; the
// picture must equal that of the plain standard material.
TEST_F(DetailNormalTest, WithoutABaseNormalMapTheDetailIsNotBlended) {
    const auto detail_map = assets<render::Image>().add(normal_texture({{0.6f, 0.0f, 0.8f}}));
    const Eigen::Vector3f towards(0.3f, 1.0f, 0.2f);
    EXPECT_EQ(largest_difference(draw(base(std::nullopt), towards), draw(detailed(std::nullopt, detail_map, {1.0f, 1.0f, 1.0f, 1.0f}), towards)), 0);
}

TEST_F(DetailNormalTest, TheDetailRepeatsAsItsScaleSays) {
    // Texels tilted +X, none, -X, none: one period of the pattern per repeat.
    const auto normal_map = assets<render::Image>().add(normal_texture({Eigen::Vector3f::UnitZ()}));
    const auto detail_map = assets<render::Image>().add(
        normal_texture({{0.5f, 0.0f, 0.866f}, Eigen::Vector3f::UnitZ(), {-0.5f, 0.0f, 0.866f}, Eigen::Vector3f::UnitZ()}));
    const render::Image shot =
        draw(detailed(normal_map, detail_map, {4.0f, 4.0f, 1.0f, 1.0f}), Eigen::Vector3f(1.0f, 1.0f, 0.0f), Eigen::Vector3f::UnitY());
    // The plane spans the 128 pixels with one UV unit: a period of 32 pixels.
    const auto brightness = [&](std::uint32_t x) { return half_at(shot, x, kSize / 2); };
    float at_period = 0.0f, at_half = 0.0f;
    // Stops at x = 95, whose partner 127 is the last pixel. A shift of 32 lands on the same texel
    // of the next repeat, while 16 is two texels and puts +X on -X. Flat texels also land on flat
    // ones, so the largest difference is what counts.
    for (std::uint32_t x = 0; x + 32 < kSize; ++x) {
        at_period = std::max(at_period, std::abs(brightness(x + 32) - brightness(x)));
        at_half = std::max(at_half, std::abs(brightness(x + 16) - brightness(x)));
    }
    EXPECT_LT(at_period, 0.01f * unit());
    EXPECT_GT(at_half, 0.2f * unit());
}

TEST_F(DetailNormalTest, AMaterialIsLeftOutUntilItsDetailTextureIsInTheStore) {
    const auto normal_map = assets<render::Image>().add(normal_texture({Eigen::Vector3f::UnitZ()}));
    // A reserved handle has an id but no image behind it yet, so the material refers to a texture
    // that arrives later.
    const app::Handle<render::Image> detail_map = assets<render::Image>().reserve_handle();
    const PbrMaterial material = detailed(normal_map, detail_map, {1.0f, 1.0f, 1.0f, 1.0f});
    const Eigen::Vector3f towards(0.0f, 1.0f, 0.0f);
    const render::Image waiting = draw(material, towards);
    EXPECT_EQ(half_at(waiting, kSize / 2, kSize / 2), 0.0f) << "the clear colour's red: not drawn";
    // Filling the reserved id makes the same material drawable without touching its handle.
    assets<render::Image>().insert(detail_map.id(), normal_texture({{0.6f, 0.0f, 0.8f}}));
    // The base is flat and the light stands straight above, so n.l is just the z of the decoded
    // detail, about 0.8.
    EXPECT_NEAR(half_at(draw(material, towards), kSize / 2, kSize / 2), render::testing::decoded_normal({0.6f, 0.0f, 0.8f}).normalized().z() * unit(), 0.01f * unit());
}

}  // namespace
}  // namespace render_toolkit::shader
