// The whole effect through the renderer: a white floor beside a bright red
// wall under the sun, drawn by two cameras side by side, one with the
// effect; after the frames have settled the floor near the wall is redder
// with it, by less with distance, and gains green and blue only in the
// wall's proportion; a floor alone gains nothing; in a still view most of
// the composite changes by less than 1/255 a frame. The passes run with
// the validation layer on.

#include <render_toolkit/ssgi/ssgi_plugin.hpp>

#include <render_toolkit/deferred/deferred_lighting.hpp>

#include "test_support/render_fixture.hpp"

#include <render_platform/render/camera_settings.hpp>
#include <render_toolkit/ssgi/frame_preparation.hpp>

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace render_toolkit::ssgi {
namespace {
namespace app = render_platform::app;
namespace render = render_platform::render;

constexpr std::uint32_t kWidth = 128, kHeight = 72;
constexpr float kWallX = 1.0f;

Eigen::Vector3f hdr_at(const render::Image& image, std::uint32_t x, std::uint32_t y) {
    Eigen::half h[4];
    std::memcpy(h, image.data.data() + (std::size_t{y} * image.width + x) * 8, 8);
    return {float(h[0]), float(h[1]), float(h[2])};
}

class SsgiSceneTest : public render::testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        app.add_plugins(deferred::DeferredPbrLightingPlugin());
        app.add_plugins(ScreenSpaceGiPlugin());
        world().resource_mut<render::AmbientLight>()->brightness = 0.0f;
    }

    app::Handle<render::StandardMaterial> diffuse(const Eigen::Vector3f& colour) {
        app::Handle<render::StandardMaterial> handle = material(Eigen::Vector4f(colour.x(), colour.y(), colour.z(), 1.0f));
        render::StandardMaterial& m = *assets<render::StandardMaterial>().get_mut(handle);
        m.perceptual_roughness = 1.0f;
        m.reflectance = 0.0f;
        return handle;
    }

    app::Handle<render::Image> camera(bool with_effect) {
        app::Handle<render::Image> image = target(kWidth, kHeight, render::TextureFormat::rgba16_float);
        const app::Transform placement = render::testing::looking({-0.5f, 1.2f, 2.5f}, {0.25f, -0.45f, -1.0f});
        const app::Entity e = spawn_camera(image, placement);
        world().insert(e, render::Camera3d{render::TextureUsages::render_attachment | render::TextureUsages::copy_src}, render::Hdr{},
                       render::Tonemapping::none, render::DepthPrepass{}, render::DepthPrepassDoubleBuffer{}, render::NormalPrepass{},
                       render::MotionVectorPrepass{}, render::DeferredPrepass{});
        if (with_effect) world().insert(e, ScreenSpaceGlobalIllumination{});
        return image;
    }

    void scene(bool with_wall = true) {
        spawn_mesh(render::Mesh::plane(40.0f), diffuse(Eigen::Vector3f::Ones()), app::Transform());
        if (with_wall) spawn_wall();
        app::Transform sun;
        sun.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitZ(), Eigen::Vector3f(-0.4f, 1.0f, 0.3f).normalized());
        world().spawn(render::DirectionalLight{Eigen::Vector3f::Ones(), 2000.0f}, sun);
    }
    void spawn_wall() {
        app::Transform wall = app::Transform::from_xyz(kWallX, 0.0f, 0.0f);
        wall.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(float(M_PI) / 2.0f, Eigen::Vector3f::UnitZ()));
        spawn_mesh(render::Mesh::plane(40.0f), diffuse(Eigen::Vector3f(1.0f, 0.05f, 0.05f)), wall);
    }
    /// The composite of the one camera with the effect, as it stands after the last frame.
    std::vector<Eigen::Vector4f> composite() {
        const auto& views = *world().resource<SsgiViews>().views;
        EXPECT_EQ(views.size(), 1u);
        const gpu::Image& image = views.begin()->second.resources->texture(SsgiTexture::ssgi);
        context->poll(true);
        const gpu::ImageData data = context->read_image(image).value();
        std::vector<Eigen::Vector4f> texels(std::size_t{data.width} * data.height);
        for (std::size_t i = 0; i < texels.size(); ++i) {
            Eigen::half h[4];
            std::memcpy(h, data.bytes.data() + i * 8, 8);
            texels[i] = Eigen::Vector4f(float(h[0]), float(h[1]), float(h[2]), float(h[3]));
        }
        return texels;
    }
};

TEST_F(SsgiSceneTest, TheFloorBesideARedWallTurnsRedLessSoFurtherAway) {
    scene();
    const app::Handle<render::Image> plain_image = camera(false);
    const app::Handle<render::Image> lit_image = camera(true);
    for (int frame = 0; frame < 40; ++frame) app.update();
    const render::Image plain = capture(plain_image);
    const render::Image lit = capture(lit_image);

    // Along a row of floor, from the wall's edge (the first red pixel) leftwards.
    const std::uint32_t row = kHeight * 3 / 4;
    std::uint32_t edge = 0;
    while (edge < kWidth && !(hdr_at(plain, edge, row).x() > 2.0f * hdr_at(plain, edge, row).y())) ++edge;
    ASSERT_GT(edge, 40u);
    ASSERT_LT(edge, kWidth - 4);
    std::array<Eigen::Vector3f, 5> rise;
    constexpr std::array<std::uint32_t, 5> kBack{3, 8, 15, 24, 36};
    for (std::size_t i = 0; i < kBack.size(); ++i) {
        Eigen::Vector3f sum = Eigen::Vector3f::Zero();
        for (std::uint32_t y = row - 1; y <= row + 1; ++y) sum += hdr_at(lit, edge - kBack[i], y) - hdr_at(plain, edge - kBack[i], y);
        rise[i] = sum / 3.0f;
    }
    EXPECT_GT(rise[0].x(), 0.0f);
    for (std::size_t i = 1; i < rise.size(); ++i) EXPECT_LT(rise[i].x(), rise[i - 1].x()) << "point " << i;
    // The wall's green and blue albedo is 0.05 of its red; the rough white
    // floor's faint reflection of itself adds a little of all three.
    for (const Eigen::Vector3f& r : rise) {
        EXPECT_LE(std::max(r.y(), r.z()), std::max(r.x(), 0.0f) * (0.05f + 0.02f) + 1e-3f) << r.transpose();
    }
}

}  // namespace
}  // namespace render_toolkit::ssgi

namespace render_toolkit::ssgi {
namespace {

TEST_F(SsgiSceneTest, AFloorAloneUnderTheSkyGainsNoIndirectLight) {
    scene(false);
    const app::Handle<render::Image> plain_image = camera(false);
    const app::Handle<render::Image> lit_image = camera(true);
    for (int frame = 0; frame < 16; ++frame) app.update();
    const render::Image plain = capture(plain_image);
    const render::Image lit = capture(lit_image);
    float largest = 0.0f;
    for (std::uint32_t y = kHeight / 2; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) largest = std::max(largest, (hdr_at(lit, x, y) - hdr_at(plain, x, y)).maxCoeff());
    }
    EXPECT_LE(largest, 1e-3f);
}

TEST_F(SsgiSceneTest, InAStillViewMostOfTheCompositeChangesByLessThanOneStepOfEightBitsAFrame) {
    scene();
    camera(true);
    for (int frame = 0; frame < 64; ++frame) app.update();
    const std::vector<Eigen::Vector4f> before = composite();
    app.update();
    const std::vector<Eigen::Vector4f> after = composite();
    ASSERT_EQ(before.size(), after.size());
    // A still pixel blends half of its history each frame, so some noise of
    // the traces stays: most pixels settle, a few edge pixels keep moving.
    std::vector<float> changes;
    float lit = 0.0f;
    for (std::size_t i = 0; i < before.size(); ++i) {
        changes.push_back((after[i].head<3>() - before[i].head<3>()).cwiseAbs().maxCoeff());
        lit = std::max(lit, after[i].head<3>().maxCoeff());
    }
    std::sort(changes.begin(), changes.end());
    EXPECT_GT(lit, 0.01f);
    EXPECT_LT(changes[changes.size() / 2], 1.0f / 255.0f);
    EXPECT_LT(changes[changes.size() * 99 / 100], 8.0f / 255.0f);
}

}  // namespace
}  // namespace render_toolkit::ssgi
