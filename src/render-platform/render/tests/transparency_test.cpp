#include "test_support/render_fixture.hpp"
#include "test_support/sphere_pixels.hpp"

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/view_nodes.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace render_platform::render {
namespace {

using testing::hdr_pixel;
using testing::pixel;
using testing::RenderTest;

constexpr std::uint32_t kSize = 128;

float decoded(std::uint8_t byte) { return srgb_decode(byte / 255.0f); }

// Premultiplied `front` over `back`.
Eigen::Vector4f over(const Eigen::Vector4f& front, const Eigen::Vector4f& back) { return front + (1.0f - front.w()) * back; }

Eigen::Vector4f premultiplied(const Eigen::Vector4f& c) { return {c.x() * c.w(), c.y() * c.w(), c.z() * c.w(), c.w()}; }

// Unlit blended panes seen by an orthographic camera on +Z looking down -Z
// over [-1, 1]²: pixel (x, y) sees world x = (x + 0.5) / 64 - 1, y = 1 - (y + 0.5) / 64.
class TransparencyTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        world().resource_mut<ClearColor>()->color = background;
    }

    app::Entity spawn_view(TextureFormat format = TextureFormat::rgba8_unorm_srgb) {
        image = target(kSize, kSize, format);
        OrthographicProjection ortho;
        ortho.scaling_mode = ScalingFixedVertical{2.0f};
        camera = spawn_camera(image, app::Transform::from_translation({0, 0, 5}));
        world().insert(camera, Projection{ortho});
        return camera;
    }

    // A `width` × `height` pane centred at `centre`, facing +Z, turned by
    // `yaw` about Y so that its depth changes along x.
    app::Entity spawn_pane(const Eigen::Vector4f& color, const Eigen::Vector3f& centre, float width, float height, float yaw = 0.0f) {
        StandardMaterial m;
        m.base_color = color;
        m.unlit = true;
        m.double_sided = true;
        m.alpha_mode = AlphaBlend{};
        app::Transform t = app::Transform::from_translation(centre);
        t.rotation = Eigen::AngleAxisf(yaw, Eigen::Vector3f::UnitY()) * Eigen::AngleAxisf(0.5f * std::numbers::pi_v<float>, Eigen::Vector3f::UnitX());
        return spawn_mesh(Mesh::plane(width, height), assets<StandardMaterial>().add(std::move(m)), t);
    }

    // Linear colour of a pixel of an sRGB target.
    static Eigen::Vector3f linear(const Image& shot, std::uint32_t x, std::uint32_t y) {
        const auto p = pixel(shot, x, y);
        return {decoded(p[0]), decoded(p[1]), decoded(p[2])};
    }

    // The sRGB byte distance of `got` from the linear `expected`, worst channel.
    static int byte_error(const Image& shot, std::uint32_t x, std::uint32_t y, const Eigen::Vector3f& expected) {
        const auto p = pixel(shot, x, y);
        int worst = 0;
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(p[k]) - int(testing::srgb_byte(expected[k]))));
        return worst;
    }

    Eigen::Vector3f blend(std::initializer_list<Eigen::Vector4f> near_to_far) const {
        Eigen::Vector4f color = Eigen::Vector4f::Zero();
        for (const Eigen::Vector4f& layer : near_to_far) color = over(color, premultiplied(layer));
        return color.head<3>() + (1.0f - color.w()) * background.head<3>();
    }

    const Eigen::Vector4f background{0.1f, 0.2f, 0.3f, 1.0f};
    app::Handle<Image> image;
    app::Entity camera;
};

// Two panes crossing along x = 0 over rows 52 to 76: the red one is nearer
// right of the crossing, the green one left of it. Their centres lie at the
// same depth, so sorting meshes puts one in front over the whole overlap.
struct Crossing {
    Eigen::Vector4f red{0.9f, 0.1f, 0.1f, 0.5f};
    Eigen::Vector4f green{0.1f, 0.8f, 0.2f, 0.7f};
};

TEST_F(TransparencyTest, CrossingPanesBlendInDepthOrderOnEitherSideOfTheCrossing) {
    struct Case {
        const char* what;
        bool red_first;
        bool deferred;
    };
    const Case cases[] = {{"red spawned first", true, false}, {"green spawned first", false, false}, {"lit deferred", true, true}};
    const Crossing c;
    const float yaw = 0.3f;
    if (std::any_of(std::begin(cases), std::end(cases), [](const Case& k) { return k.deferred; })) {
        world().resource_mut<ViewNodes>().bypass_change_detection().light_deferred();
    }
    for (const Case& k : cases) {
        spawn_view();
        world().insert(camera, OrderIndependentTransparencySettings{});
        if (k.deferred) world().insert(camera, DepthPrepass{}, DeferredPrepass{});
        std::vector<app::Entity> panes;
        const auto red = [&] { panes.push_back(spawn_pane(c.red, {0, -0.3f, 0}, 1.6f, 1.0f, -yaw)); };
        const auto green = [&] { panes.push_back(spawn_pane(c.green, {0, 0.3f, 0}, 1.6f, 1.0f, yaw)); };
        if (k.red_first) {
            red();
            green();
        } else {
            green();
            red();
        }
        const Image shot = capture(image);
        int worst = 0;
        for (std::uint32_t y = 56; y < 72; ++y) {
            for (std::uint32_t x = 20; x < 108; ++x) {
                if (x > 58 && x < 70) continue;  // where the two meet in depth
                const Eigen::Vector3f expected = x >= 64 ? blend({c.red, c.green}) : blend({c.green, c.red});
                worst = std::max(worst, byte_error(shot, x, y, expected));
            }
        }
        EXPECT_LE(worst, 1) << k.what;
        // Outside the overlap each pane is alone over the background.
        EXPECT_LE(byte_error(shot, 40, 90, blend({c.red})), 1) << k.what;
        EXPECT_LE(byte_error(shot, 40, 30, blend({c.green})), 1) << k.what;
        for (const app::Entity pane : panes) world().despawn(pane);
        world().despawn(camera);
    }
}

TEST_F(TransparencyTest, WithoutFragmentListsTheMeshSortIsWrongOnOneSideOfTheCrossing) {
    const Crossing c;
    spawn_view();
    spawn_pane(c.red, {0, -0.3f, 0}, 1.6f, 1.0f, -0.3f);
    spawn_pane(c.green, {0, 0.3f, 0}, 1.6f, 1.0f, 0.3f);
    const Image shot = capture(image);
    // One order over the whole overlap: right on one side, wrong on the other.
    const Eigen::Vector3f red_front = blend({c.red, c.green}), green_front = blend({c.green, c.red});
    const bool red_over = byte_error(shot, 90, 64, red_front) <= 1;
    EXPECT_LE(byte_error(shot, 90, 64, red_over ? red_front : green_front), 1);
    EXPECT_LE(byte_error(shot, 38, 64, red_over ? red_front : green_front), 1);
    EXPECT_GT(byte_error(shot, 38, 64, red_over ? green_front : red_front), 10);
}

TEST_F(TransparencyTest, FragmentsBeyondTheLayerCountMergeWithinTheDocumentedError) {
    // Ten parallel panes of different colours, spawned out of depth order,
    // on an HDR target: linear values read back as they were blended.
    std::vector<Eigen::Vector4f> colors;
    for (int i = 0; i < 10; ++i) {
        const float f = static_cast<float>(i) / 9.0f;
        colors.emplace_back(f, 1.0f - f, 0.5f + 0.5f * std::sin(3.0f * f), 0.2f + 0.05f * static_cast<float>(i % 4));
    }
    const int spawn_order[10] = {3, 7, 0, 9, 5, 1, 8, 2, 6, 4};
    for (const int i : spawn_order) spawn_pane(colors[i], {0, 0, 0.1f * static_cast<float>(i)}, 1.8f, 1.8f);
    // Pane 9 is nearest.
    std::vector<Eigen::Vector4f> near_to_far(colors.rbegin(), colors.rend());
    Eigen::Vector4f exact = Eigen::Vector4f::Zero();
    for (const Eigen::Vector4f& layer : near_to_far) exact = over(exact, premultiplied(layer));
    const Eigen::Vector3f exact_pixel = exact.head<3>() + (1.0f - exact.w()) * background.head<3>();
    spawn_view(TextureFormat::rgba16_float);
    for (const std::int32_t layers : {10, 8}) {
        // Room for every fragment from the first frame.
        world().insert(camera, OrderIndependentTransparencySettings{layers, 0.0f, 12.0f});
        const Image shot = capture(image);
        // The bound: what the nearest layers - 1 leave through, times the
        // merged fragments' alpha and the spread of their colours.
        Eigen::Vector3f bound = Eigen::Vector3f::Zero();
        if (layers < 10) {
            float through = 1.0f, tail_through = 1.0f;
            Eigen::Vector3f lo = Eigen::Vector3f::Constant(1e9f), hi = Eigen::Vector3f::Constant(-1e9f);
            for (std::size_t i = 0; i < near_to_far.size(); ++i) {
                if (i + 1 < static_cast<std::size_t>(layers)) {
                    through *= 1.0f - near_to_far[i].w();
                    continue;
                }
                tail_through *= 1.0f - near_to_far[i].w();
                lo = lo.cwiseMin(near_to_far[i].head<3>());
                hi = hi.cwiseMax(near_to_far[i].head<3>());
            }
            bound = through * (1.0f - tail_through) * (hi - lo);
        }
        for (const std::uint32_t at : {30u, 64u, 100u}) {
            const Eigen::Vector3f got = hdr_pixel(shot, at, at);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], exact_pixel[k], bound[k] + 2e-3f) << layers << " layers, channel " << k;
        }
    }
}

TEST_F(TransparencyTest, TheAlphaThresholdLeavesOutFainterFragments) {
    const Eigen::Vector4f faint{0.9f, 0.9f, 0.1f, 0.4f}, strong{0.1f, 0.3f, 0.9f, 0.7f};
    spawn_pane(faint, {0, 0, 0.5f}, 1.8f, 1.8f);
    spawn_pane(strong, {0, 0, 0}, 1.8f, 1.8f);
    spawn_view();
    struct Case {
        float threshold;
        Eigen::Vector3f expected;
    };
    const Case cases[] = {{0.0f, blend({faint, strong})}, {0.5f, blend({strong})}, {0.7f, background.head<3>()}};
    for (const Case& c : cases) {
        world().insert(camera, OrderIndependentTransparencySettings{8, c.threshold});
        const Image shot = capture(image);
        EXPECT_LE(byte_error(shot, 64, 64, c.expected), 1) << "threshold " << c.threshold;
    }
}

TEST_F(TransparencyTest, AnOverflowingFragmentBufferIsLoggedOnceAndGrowsForTheNextFrame) {
    vorrik_log::testing::LogCapture log("render_platform::render");
    ASSERT_TRUE(log.installed());
    const Eigen::Vector4f near{0.9f, 0.2f, 0.1f, 0.5f}, far{0.1f, 0.4f, 0.9f, 0.6f};
    spawn_pane(near, {0, 0, 0.5f}, 2.0f, 2.0f);
    spawn_pane(far, {0, 0, 0}, 2.0f, 2.0f);
    spawn_view();
    // Room for a tenth of the two panes' fragments.
    OrderIndependentTransparencySettings settings;
    settings.fragments_per_pixel_average = 0.2f;
    world().insert(camera, settings);
    const auto overflows = [&] {
        const auto messages = log.messages();
        return std::count_if(messages.begin(), messages.end(), [](const std::string& m) { return m.find("fragment buffer") != std::string::npos; });
    };
    capture(image);
    EXPECT_EQ(overflows(), 1);
    for (int frame = 0; frame < 2; ++frame) {
        const Image shot = capture(image);
        int worst = 0;
        for (std::uint32_t y = 0; y < kSize; y += 7) {
            for (std::uint32_t x = 0; x < kSize; x += 5) worst = std::max(worst, byte_error(shot, x, y, blend({near, far})));
        }
        EXPECT_LE(worst, 1) << "frame " << frame + 2;
    }
    EXPECT_EQ(overflows(), 1);
}

}  // namespace
}  // namespace render_platform::render
