// The depth display on lavapipe: a plane at a known distance in front of a
// camera with the depth prepass.

#include <render_toolkit/depth_utils/depth_plugin.hpp>

#include "test_support/render_fixture.hpp"

#include <render_platform/render/camera_settings.hpp>

#include <Eigen/Core>

#include <cmath>
#include <cstring>
#include <tuple>

namespace render_toolkit::depth_utils {
namespace {

namespace app = render_platform::app;
namespace render = render_platform::render;

constexpr std::uint32_t kSize = 64;

// Puts a large lit plane in front of a camera at the origin, with the depth plug-in added to the
// app; the tests then spawn their own cameras and targets.
class DepthPluginTest : public render::testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        app.add_plugins(DepthPlugin());
        app::Transform placed = app::Transform::from_xyz(0.0f, 0.0f, -5.0f);
        // A quarter turn about X takes +Y to +Z, so a plane lying flat in XZ stands upright and
        // faces the camera looking down -Z.
        placed.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(1.5707963f, Eigen::Vector3f::UnitX()));
        plane = spawn_mesh(render::Mesh::plane(200.0f), material({0.8f, 0.4f, 0.2f, 1.0f}), placed);
        world().spawn(render::DirectionalLight{Eigen::Vector3f::Ones(), 3000.0f}, app::Transform());
    }
    // Reads one channel of an rgba16 float image, at 8 bytes per pixel and 2 per channel. In a
    // 64-wide image x 1, y 2, channel 3 starts at byte (2 * 64 + 1) * 8 + 6 = 1038.
    float at(const render::Image& image, std::uint32_t x, std::uint32_t y, int channel) const {
        Eigen::half value;
        std::memcpy(&value, image.data.data() + (std::size_t{y} * image.width + x) * 8 + channel * 2, 2);
        return static_cast<float>(value);
    }
    app::Entity plane;
};

class ScaledDepthTest : public DepthPluginTest, public ::testing::WithParamInterface<std::tuple<float, float>> {};

TEST_P(ScaledDepthTest, APlaneAtDistanceZShowsGreyNearOverZTimesTheScaleEverywhere) {
    const auto [distance, scale] = GetParam();
    world().get_mut<app::Transform>(plane)->translation.z() = -distance;
    const app::Handle<render::Image> image = target(kSize, kSize, render::TextureFormat::rgba16_float);
    const app::Entity camera = spawn_camera(image, app::Transform());
    world().insert(camera, render::DepthPrepass{}, DepthRenderSettings{scale});
    const render::Image shot = capture(image);
    // Reversed Z without a far plane: depth = near / distance.
    const float expected = render::PerspectiveProjection{}.near / distance * scale;
    // Counts deviating channels over the whole image, so a failure gives one message with the
    // centre value rather than thousands.
    std::size_t off = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            // The tolerance is mostly relative, to absorb half-float rounding; the small absolute
            // part keeps a usable margin when a scale of 0 makes the expected value 0.
            for (int c = 0; c < 3; ++c) off += std::abs(at(shot, x, y, c) - expected) > 2e-3f * expected + 1e-6f;
            // Alpha is compared exactly, since the scale must not affect it.
            off += at(shot, x, y, 3) != 1.0f;
        }
    }
    EXPECT_EQ(off, 0u) << "centre " << at(shot, kSize / 2, kSize / 2, 0) << " expected " << expected;
}

// The pairs are distance and scale. Distance 2 with scale 4 expects twice the near distance, 5
// with 0 expects black, and 0.5 with 0.25 expects half the near distance.
INSTANTIATE_TEST_SUITE_P(Cases, ScaledDepthTest,
                         ::testing::Values(std::tuple{2.0f, 4.0f}, std::tuple{5.0f, 1.0f}, std::tuple{5.0f, 0.0f}, std::tuple{0.5f, 0.25f}));

TEST_F(DepthPluginTest, ACameraWithoutADepthPrepassShowsItsNormalImage) {
    const app::Handle<render::Image> plain = target(kSize, kSize), shown = target(kSize, kSize), mixed = target(kSize, kSize);
    spawn_camera(plain, app::Transform());
    world().insert(spawn_camera(shown, app::Transform()), DepthRenderSettings{3.0f});
    // A prepass of normals alone draws through the phases, still without depth display.
    world().insert(spawn_camera(mixed, app::Transform()), render::NormalPrepass{}, DepthRenderSettings{3.0f});
    const render::Image a = capture(plain);
    const render::Image b = capture(shown);
    const render::Image c = capture(mixed);
    // Two empty images would compare equal, so the test stops here if the capture brought no data.
    ASSERT_FALSE(a.data.empty());
    EXPECT_EQ(a.data, b.data);
    EXPECT_EQ(a.data, c.data);
    // The lit plane, not grey.
    const auto centre = render::testing::pixel(a, kSize / 2, kSize / 2);
    // Grey has equal red and blue, while the plane's material has red 0.8 against blue 0.2. The
    // margin of 20 therefore tells the lit image from a depth display.
    EXPECT_GT(centre[0], centre[2] + 20);
}

TEST_F(DepthPluginTest, TargetsOfTwoFormatsGetTwoPipelinesAndASecondViewOfAFormatReusesOne) {
    const app::Handle<render::Image> srgb = target(kSize, kSize), hdr = target(kSize, kSize, render::TextureFormat::rgba16_float),
                                     again = target(kSize, kSize);
    // All three cameras exist before the capture, so a single run has to prepare both formats and
    // give the third camera a record of its own.
    for (const auto& image : {srgb, hdr, again}) world().insert(spawn_camera(image, app::Transform()), render::DepthPrepass{}, DepthRenderSettings{});
    const render::Image shot = capture(again);
    EXPECT_EQ(world().resource<DepthPostProcessPipeline>().pipelines.size(), 2u);
    // The depth near / 5 shown sRGB-encoded in an 8-bit target.
    const std::uint8_t grey = render::testing::srgb_byte(render::PerspectiveProjection{}.near / 5.0f);
    EXPECT_EQ(render::testing::pixel(shot, kSize / 2, kSize / 2), (render::testing::Rgba{grey, grey, grey, 255}));
}

}  // namespace
}  // namespace render_toolkit::depth_utils
