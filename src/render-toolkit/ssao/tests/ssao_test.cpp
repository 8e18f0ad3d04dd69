// Ambient occlusion on lavapipe over scenes of planes, against what their
// geometry says; and the view data, dispatch sizes and settings extraction.

#include <render_toolkit/ssao/ssao_plugin.hpp>

#include <render_toolkit/deferred/deferred_lighting.hpp>
#include <render_toolkit/taa/temporal_anti_aliasing.hpp>

#include "test_support/render_fixture.hpp"

#include <render_platform/render/camera_settings.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <Eigen/Core>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace render_toolkit::ssao {
namespace {

namespace app = render_platform::app;
namespace render = render_platform::render;

constexpr std::uint32_t kSize = 128;
constexpr float kPi = 3.14159265358979f;
using Q = ScreenSpaceAmbientOcclusionQualityLevel;

/// One channel of a read-back working texture (r16float or r32float), or r32uint words.
struct Texels {
    gpu::ImageData data;
    float at(std::uint32_t x, std::uint32_t y) const {
        const std::size_t i = std::size_t{y} * data.width + x;
        if (data.format == gpu::Format::r16_float) {
            Eigen::half h;
            std::memcpy(&h, data.bytes.data() + i * 2, 2);
            return static_cast<float>(h);
        }
        float f;
        std::memcpy(&f, data.bytes.data() + i * 4, 4);
        return f;
    }
    std::uint32_t word(std::uint32_t x, std::uint32_t y) const {
        std::uint32_t w;
        std::memcpy(&w, data.bytes.data() + (std::size_t{y} * data.width + x) * 4, 4);
        return w;
    }
};

class SsaoTest : public render::testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        app.add_plugins(ScreenSpaceAmbientOcclusionExtPlugin(), deferred::DeferredPbrLightingPlugin());
    }

    /// A deferred HDR camera with ambient occlusion, untone-mapped.
    app::Entity camera(const app::Handle<render::Image>& image, const app::Transform& at, Q level = Q{},
                       std::optional<render::Viewport> viewport = std::nullopt) {
        render::Camera settings;
        settings.viewport = viewport;
        const app::Entity e = spawn_camera(image, at, app::RenderLayers(), settings);
        ScreenSpaceAmbientOcclusion ssao;
        ssao.quality_level = level;
        world().insert(e, ssao, render::DeferredPrepass{}, render::Hdr{}, render::Tonemapping::none);
        return e;
    }
    app::Handle<render::StandardMaterial> grey() {
        render::StandardMaterial m;
        m.base_color = Eigen::Vector4f(0.5f, 0.5f, 0.5f, 1.0f);
        m.perceptual_roughness = 1.0f;
        m.reflectance = 0.0f;
        return assets<render::StandardMaterial>().add(std::move(m));
    }
    /// A large plane through `at` whose front faces `normal`.
    void plane(const Eigen::Vector3f& at, const Eigen::Vector3f& normal) {
        app::Transform placed = app::Transform::from_translation(at);
        placed.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitY(), normal.normalized());
        spawn_mesh(render::Mesh::plane(200.0f), grey(), placed);
    }
    const SsaoView& state(app::Entity camera) { return world().resource<SsaoViews>().views->at(camera.to_bits()); }
    Texels read(const gpu::Image& image) {
        context->poll(true);
        return Texels{context->read_image(image).value()};
    }
};

// Every pixel at least `margin` away from the image border.
template <class F>
void for_inner_pixels(std::uint32_t margin, F&& f) {
    for (std::uint32_t y = margin; y < kSize - margin; ++y) {
        for (std::uint32_t x = margin; x < kSize - margin; ++x) f(x, y);
    }
}

class FlatPlaneTest : public SsaoTest, public ::testing::WithParamInterface<float> {};

TEST_P(FlatPlaneTest, APlaneIsUnoccludedEverywhereAwayFromTheBorder) {
    const float tilt = GetParam() * kPi / 180.0f;
    const app::Handle<render::Image> image = target(kSize, kSize, render::TextureFormat::rgba16_float);
    const app::Entity cam = camera(image, app::Transform(), Q{Q::Ultra{}});
    plane({0.0f, 0.0f, -5.0f}, {0.0f, std::sin(tilt), std::cos(tilt)});
    app.update();
    const Texels noisy = read(state(cam).noisy);
    const Texels result = read(state(cam).result);
    std::size_t off = 0;
    float worst = 1.0f;
    // Samples past the border read the edge's depth, which rises like a wall.
    for_inner_pixels(12, [&](std::uint32_t x, std::uint32_t y) {
        worst = std::min({worst, noisy.at(x, y), result.at(x, y)});
        off += std::abs(noisy.at(x, y) - 1.0f) > 1e-3f || std::abs(result.at(x, y) - 1.0f) > 1e-3f;
    });
    EXPECT_EQ(off, 0u) << "lowest visibility " << worst;
}

INSTANTIATE_TEST_SUITE_P(Tilts, FlatPlaneTest, ::testing::Values(0.0f, 60.0f));

}  // namespace
}  // namespace render_toolkit::ssao
