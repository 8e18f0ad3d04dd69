// Splats drawn by the render step against a CPU rasteriser of the same
// model written from the maths: each splat a 3-D Gaussian projected with
// the pinhole's Jacobian, widened by the low-pass, composited back to front.

#include <splat_render/components.hpp>
#include <splat_render/plugin.hpp>

#include <splat_render/frame_cost.hpp>
#include <vorrik_utils/interrupt.hpp>

#include "../src/splat_draw.hpp"
#include "test_support/heap_counter.hpp"
#include "test_support/render_fixture.hpp"
#include "test_support/splat_room.hpp"

#include <Eigen/Eigenvalues>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <numbers>
#include <random>

namespace splat_render {
namespace {

namespace rr = render_platform::render;
namespace app = render_platform::app;
using rr::testing::pixel;

constexpr std::uint32_t kSize = 128;
constexpr float kSh0 = 0.28209479177387814f;

// Fields are set by position in the tests, so their order matters; the defaults give a white,
// opaque, round splat at the origin.
struct TestSplat {
    Eigen::Vector3f position = Eigen::Vector3f::Zero();
    Eigen::Quaternionf rotation = Eigen::Quaternionf::Identity();
    Eigen::Vector3f scale = Eigen::Vector3f::Constant(0.1f);
    float opacity = 1.0f;
    /// The sRGB colour its degree-0 coefficient gives.
    Eigen::Vector3f color = Eigen::Vector3f::Ones();
};

// The arrays are parallel: splat i owns entry i of the first four and entries 3i to 3i + 2 of
// `sh`. A field left out for one splat would shift the data of those after it.
PlanarGaussian3d cloud_of(const std::vector<TestSplat>& splats) {
    PlanarGaussian3d cloud;
    for (const TestSplat& s : splats) {
        cloud.positions.push_back(s.position);
        cloud.rotations.push_back(s.rotation);
        cloud.scales.push_back(s.scale);
        cloud.opacities.push_back(s.opacity);
        // Inverse of colour = 0.5 + kSh0 × coefficient; a channel of 0.9 is stored as 0.4 / 0.282,
        // about 1.418.
        for (int c = 0; c < 3; ++c) cloud.sh.push_back((s.color[c] - 0.5f) / kSh0);
    }
    return cloud;
}

float decode(float srgb) { return srgb <= 0.04045f ? srgb / 12.92f : std::pow((srgb + 0.055f) / 1.055f, 2.4f); }

/// The reference picture of a camera at `eye` looking along -Z with a
/// vertical field of view `fov`, over black, as linear RGB per pixel.
std::vector<Eigen::Vector3f> reference(const std::vector<TestSplat>& splats, const Eigen::Vector3f& eye, float fov) {
    // Focal length in pixels. A quarter-turn field of view has tan(π/4) = 1, so f is 64, half the
    // picture.
    const float f = 0.5f * kSize / std::tan(0.5f * fov);
    // A splat reduced to what a pixel needs: its distance for the order, its centre in pixels with
    // y down, its inverse covariance in 1/px², and its linear colour.
    struct Seen {
        float depth;
        Eigen::Vector2f centre;
        Eigen::Matrix2f inverse;
        Eigen::Vector3f color;
        float opacity;
    };
    std::vector<Seen> seen;
    for (const TestSplat& s : splats) {
        // The camera is only moved, never turned, so subtracting the eye gives view coordinates; a
        // turned camera would need its rotation here and in the covariance.
        const Eigen::Vector3f t = s.position - eye;
        const float z = -t.z();
        // Splats behind the eye or within 0.1 of its plane are dropped before the divisions by z
        // below.
        if (z <= 0.1f) continue;
        Eigen::Matrix<float, 2, 3> j;
        // Derivatives of the pixel position (f·x/z, -f·y/z) by x, y and the world's z. Depth is
        // minus that z, which gives the last column its signs; the second row is negated because
        // rows grow downward.
        j << f / z, 0, f * t.x() / (z * z), 0, -f / z, -f * t.y() / (z * z);
        const Eigen::Matrix3f r = s.rotation.toRotationMatrix();
        const Eigen::Matrix3f m = r * s.scale.asDiagonal();
        // With M = R·S, M·Mᵀ is the covariance in space and J·M·Mᵀ·Jᵀ its first-order footprint in
        // pixels, exact for the splat's centre and approximate away from it.
        Eigen::Matrix2f cov = j * m * m.transpose() * j.transpose();
        // The low-pass, in px². It also keeps the matrix invertible when a splat projects to
        // almost nothing: the narrowest σ is √0.3, about 0.55 px.
        cov.diagonal().array() += 0.3f;
        const Eigen::Vector3f linear(decode(std::clamp(s.color.x(), 0.0f, 1.0f)), decode(std::clamp(s.color.y(), 0.0f, 1.0f)),
                                     decode(std::clamp(s.color.z(), 0.0f, 1.0f)));
        seen.push_back({z, {0.5f * kSize + f * t.x() / z, 0.5f * kSize - f * t.y() / z}, cov.inverse(), linear, s.opacity});
    }
    // Farthest first, because the blend below lays each splat over what is already in the pixel.
    // The order is by centre depth, one order for the whole picture.
    std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.depth > b.depth; });
    std::vector<Eigen::Vector3f> picture(kSize * kSize, Eigen::Vector3f::Zero());
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            Eigen::Vector3f& out = picture[y * kSize + x];
            for (const Seen& s : seen) {
                // Pixels are sampled at their centres, so pixel (64, 64) lies half a pixel right
                // of and below the middle of the picture.
                const Eigen::Vector2f d = Eigen::Vector2f(x + 0.5f, y + 0.5f) - s.centre;
                // The cap at 0.99 means that no single splat hides what is behind it completely.
                // Contributions under 1/255 are dropped, which gives each splat a finite reach.
                const float alpha = std::min(0.99f, s.opacity * std::exp(-0.5f * d.dot(s.inverse * d)));
                if (alpha < 1.0f / 255.0f) continue;
                out = alpha * s.color + (1.0f - alpha) * out;
            }
        }
    }
    return picture;
}

class SplatRenderTest : public rr::testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        app.add_plugins(SplatRenderPlugin());
    }
    app::Entity spawn_cloud(PlanarGaussian3d cloud, const app::RenderLayers& layers = app::RenderLayers()) {
        const app::Handle<PlanarGaussian3d> handle = assets<PlanarGaussian3d>().add(std::move(cloud));
        return world().spawn(PlanarGaussian3dHandle{handle}, CloudSettings{}, app::Transform(), app::Visibility::Visible, layers);
    }
    app::Entity spawn_cloud(const std::vector<TestSplat>& splats, const app::RenderLayers& layers = app::RenderLayers()) {
        return spawn_cloud(cloud_of(splats), layers);
    }
    /// A splat camera over black with a vertical field of view `fov`.
    std::pair<app::Handle<rr::Image>, app::Entity> splat_camera(const app::Transform& pose, float fov = std::numbers::pi_v<float> / 2,
                                                                const app::RenderLayers& layers = app::RenderLayers(),
                                                                rr::TextureFormat format = rr::TextureFormat::rgba8_unorm_srgb) {
        const app::Handle<rr::Image> image = target(kSize, kSize, format);
        rr::Camera camera;
        // Opaque black, the same start as the zeroed picture of `reference`; another clear colour
        // would show through wherever splats are thin.
        camera.clear_color = rr::ClearColorCustom{{0.0f, 0.0f, 0.0f, 1.0f}};
        const app::Entity entity = spawn_camera(image, pose, layers, camera);
        rr::PerspectiveProjection perspective;
        perspective.fov = fov;
        // This component makes the camera draw splats. Its `warmup` flag starts set, and the
        // renderer clears it later.
        world().insert(entity, rr::Projection{perspective}, GaussianCamera{true});
        return {image, entity};
    }
    /// The share of the pixels of `shot` inside a border of an eighth of
    /// its size whose nearest colour among `colors` is `expected`.
    template <std::size_t N>
    static double inner_share(const rr::Image& shot, const std::array<Eigen::Vector3f, N>& colors, std::size_t expected) {
        std::size_t hits = 0, all = 0;
        // For a picture of 128 × 128 the ranges are 16 to 111, or 9,216 pixels. Leaving out the
        // border keeps neighbouring walls seen at the rim out of the share.
        for (std::uint32_t y = shot.height / 8; y < shot.height * 7 / 8; ++y) {
            for (std::uint32_t x = shot.width / 8; x < shot.width * 7 / 8; ++x) {
                const auto p = pixel(shot, x, y);
                hits += testing::nearest_color(colors, Eigen::Vector3f(p[0], p[1], p[2])) == expected;
                ++all;
            }
        }
        // An empty picture gives 0/0, which is not a number and fails the callers' `>=` checks.
        return static_cast<double>(hits) / static_cast<double>(all);
    }
};

/// The pixels of a half-float picture whose displayed sRGB value differs
/// from the reference's by more than 2/255.
std::size_t pixels_off(const rr::Image& shot, const std::vector<Eigen::Vector3f>& expected) {
    std::size_t count = 0;
    // The reference sets the number of pixels read, so the picture must have the same size and
    // four half floats, 8 bytes, per pixel.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            Eigen::half value;
            // Channel c of pixel i starts at byte 8i + 2c: green of pixel 3 is at 26. The copy
            // avoids reading a half through a pointer to bytes.
            std::memcpy(&value, shot.data.data() + i * 8 + c * 2, 2);
            if (std::abs(rr::testing::srgb_byte(static_cast<float>(value)) - rr::testing::srgb_byte(expected[i][c])) > 2) {
                ++count;
                // One channel off is enough; leaving the loop keeps a pixel from being counted up
                // to three times.
                break;
            }
        }
    }
    return count;
}

TEST_F(SplatRenderTest, AnIsotropicSplatFollowsTheGaussianOfItsProjectedSigma) {
    const float s = 0.05f, d = 2.0f, opacity = 0.8f;
    spawn_cloud({{Eigen::Vector3f::Zero(), Eigen::Quaternionf::Identity(), Eigen::Vector3f::Constant(s), opacity, {0.9f, 0.6f, 0.3f}}});
    const auto [image, camera] = splat_camera(app::Transform::from_xyz(0, 0, d));
    const rr::Image shot = capture(image);
    // A quarter-turn field of view: the focal length is half the picture.
    const float f = 0.5f * kSize, sigma2 = (f * s / d) * (f * s / d) + 0.3f;
    // The splat falls under 1/255 about 5.5 px from its centre, so these 48 pixels hold its whole
    // profile and black on both sides, which also checks where it is cut off.
    for (std::uint32_t x = 40; x < 88; ++x) {
        const float dx = x + 0.5f - 64.0f, dy = 0.5f;
        float alpha = std::min(0.99f, opacity * std::exp(-0.5f * (dx * dx + dy * dy) / sigma2));
        if (alpha < 1.0f / 255.0f) alpha = 0.0f;
        const auto got = pixel(shot, x, 64);
        const std::array<float, 3> color{0.9f, 0.6f, 0.3f};
        for (int c = 0; c < 3; ++c) EXPECT_LE(std::abs(got[c] - rr::testing::srgb_byte(alpha * decode(color[c]))), 2) << "x " << x << " c " << c;
    }
}

TEST_F(SplatRenderTest, ATurnedSplatIsAnEllipseAlongItsTurn) {
    // A turn about the viewing axis, so the angle in space is the angle in the picture.
    const Eigen::Quaternionf turn(Eigen::AngleAxisf(std::numbers::pi_v<float> / 6, Eigen::Vector3f::UnitZ()));
    spawn_cloud({{Eigen::Vector3f::Zero(), turn, {0.3f, 0.06f, 0.06f}, 0.9f, {1, 1, 1}}});
    const auto [image, camera] = splat_camera(app::Transform::from_xyz(0, 0, 2));
    const rr::Image shot = capture(image);
    // The principal axis of the brightness, with y up.
    double sum = 0, mx = 0, my = 0;
    std::vector<std::array<double, 3>> samples;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            // The splat is white, so one channel serves as the weight, and black pixels add
            // nothing to the sums.
            const double w = pixel(shot, x, y)[0];
            const double px = x + 0.5, py = -(y + 0.5);
            sum += w;
            mx += w * px;
            my += w * py;
            samples.push_back({px, py, w});
        }
    }
    mx /= sum;
    my /= sum;
    double sxx = 0, sxy = 0, syy = 0;
    for (const auto& [px, py, w] : samples) {
        sxx += w * (px - mx) * (px - mx);
        sxy += w * (px - mx) * (py - my);
        syy += w * (py - my) * (py - my);
    }
    // Half the angle of (2·sxy, sxx - syy) is the direction of the long axis. The moments are not
    // divided by `sum`, which cancels out both here and in the check below.
    const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy) * 180.0 / std::numbers::pi;
    EXPECT_NEAR(angle, 30.0, 1.0);
    // For axis lengths in the ratio r, the trace over the root of the determinant is r + 1/r,
    // which is 10/3 at r = 3. The check therefore asks for an ellipse more than three times as
    // long as wide.
    EXPECT_GT(sxx + syy, 10.0 * std::sqrt(sxx * syy - sxy * sxy) / 3.0);
}

TEST_F(SplatRenderTest, TheNearerOfTwoSplatsIsInFrontFromEitherSide) {
    spawn_cloud({{{0, 0, 0.2f}, Eigen::Quaternionf::Identity(), Eigen::Vector3f::Constant(0.2f), 0.9f, {1, 0, 0}},
                 {{0, 0, -0.2f}, Eigen::Quaternionf::Identity(), Eigen::Vector3f::Constant(0.2f), 0.9f, {0, 1, 0}}});
    const auto [image, camera] = splat_camera(app::Transform::from_xyz(0, 0, 3));
    rr::Image shot = capture(image);
    // The nearer splat covers about 0.9, a byte near 243. The farther one keeps about 0.1 × 0.9 =
    // 0.09 of linear light, which sRGB shows as roughly 85, hence the loose upper bound of 120.
    EXPECT_GT(pixel(shot, 64, 64)[0], 200);
    EXPECT_LT(pixel(shot, 64, 64)[1], 120);
    // Round to the other side: the order is sorted again.
    *world().get_mut<app::Transform>(camera) = rr::testing::looking({0, 0, -3}, Eigen::Vector3f::UnitZ());
    shot = capture(image);
    EXPECT_GT(pixel(shot, 64, 64)[1], 200);
    EXPECT_LT(pixel(shot, 64, 64)[0], 120);
}

TEST_F(SplatRenderTest, ARandomCloudMatchesTheReference) {
    // A fixed seed, so that a failure can be repeated with the same cloud.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), spread(-1.0f, 1.0f);
    std::vector<TestSplat> splats(1000);
    for (TestSplat& s : splats) {
        s.position = {spread(random), spread(random), spread(random)};
        // The real part is at least 0.1, so the quaternion is never zero and can be normalised.
        s.rotation = Eigen::Quaternionf(unit(random) + 0.1f, spread(random), spread(random), spread(random)).normalized();
        s.scale = {0.01f + 0.05f * unit(random), 0.01f + 0.05f * unit(random), 0.01f + 0.05f * unit(random)};
        s.opacity = 0.05f + 0.9f * unit(random);
        s.color = {unit(random), unit(random), unit(random)};
    }
    spawn_cloud(splats);
    // Centres lie within 1 of the origin, so their depths are 3 to 5 and `reference` drops none of
    // them as too near.
    const Eigen::Vector3f eye(0, 0, 4);
    // Blended in half floats, so that a thousand layers do not each round to 8 bits.
    const auto [image, camera] = splat_camera(app::Transform::from_translation(eye), std::numbers::pi_v<float> / 2, app::RenderLayers(),
                                              rr::TextureFormat::rgba16_float);
    const std::size_t off = pixels_off(capture(image), reference(splats, eye, std::numbers::pi_v<float> / 2));
    // One pixel in a hundred, 163 of 16,384, may be off.
    EXPECT_LE(off, kSize * kSize / 100) << off << " pixels differ by more than 2/255";
}

TEST_F(SplatRenderTest, ALargeSplatStraddlingTheViewsTopEdgeStaysWhileTheCameraMoves) {
    // Its centre 1.29 and 1.31 half-heights above the view's centre: just
    // inside and just past the guard band, where its footprint is linearised.
    const std::vector<TestSplat> splats{{{0, 2.62f, -2}, Eigen::Quaternionf::Identity(), Eigen::Vector3f::Constant(0.8f), 0.9f, {0.9f, 0.7f, 0.4f}}};
    spawn_cloud(splats);
    const auto [image, camera] = splat_camera(app::Transform(), std::numbers::pi_v<float> / 2, app::RenderLayers(), rr::TextureFormat::rgba16_float);
    // One camera and one cloud serve both positions, so the second picture also shows that moving
    // the camera brings the projection up to date.
    for (const float y : {0.04f, 0.0f}) {
        const Eigen::Vector3f eye(0, y, 0);
        *world().get_mut<app::Transform>(camera) = app::Transform::from_translation(eye);
        const std::vector<Eigen::Vector3f> expected = reference(splats, eye, std::numbers::pi_v<float> / 2);
        // Row 0, middle column. Were the reference black here, a renderer that dropped the splat
        // could still match it.
        ASSERT_GT(expected[kSize / 2].x(), 0.1f) << "the splat lights the top row";
        const std::size_t off = pixels_off(capture(image), expected);
        EXPECT_LE(off, kSize * kSize / 100) << "camera at y " << y << ": " << off << " pixels differ by more than 2/255";
    }
}

TEST_F(SplatRenderTest, AViewWhoseSplatsWouldCoverMoreThanTheFrameBoundIsRefusedNamingTheFigures) {
    // Eight splats, each covering the whole 128 x 128 view: 131,072 pixels.
    spawn_cloud(std::vector<TestSplat>(8, {{0, 0, -1}, Eigen::Quaternionf::Identity(), Eigen::Vector3f::Constant(2.0f), 0.5f, {1, 1, 1}}));
    // The camera sits at the origin, 1 from the splats: their σ is 64 × 2 / 1 = 128 px, as wide as
    // the view.
    const auto [image, camera] = splat_camera(app::Transform());
    // The bound is inclusive: 131072 equals the estimate and is drawn. The text 12e9 is refused as
    // not being a whole number, rather than read up to its first letter.
    const struct {
        const char* bound;
        std::string refusal;  // empty: drawn
    } cases[] = {
        {"100000", "cannot draw the Gaussian splats of a view of 128 x 128 pixels: its 8 splats would cover about 131072 pixels, more than "
                   "the 100000 one view may draw (set RARARERUD_SPLAT_FRAME_PIXELS to raise it)"},
        {"12e9", "RARARERUD_SPLAT_FRAME_PIXELS=\"12e9\" is not a whole number of pixels above 0"},
        {"131072", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        // The variable changes between frames of one running app, so its new value has to be taken
        // up without a restart. The drawn case comes last and also shows that the app can render
        // again after two refusals.
        ASSERT_EQ(::setenv(kFramePixelsVariable, c.bound, 1), 0);
        if (c.refusal.empty()) {
            EXPECT_GT(pixel(capture(image), 64, 64)[0], 100) << "drawn";
            continue;
        }
        try {
            // Which of the updates throws is left open; three frames without an error count as
            // drawn.
            for (int frame = 0; frame < 3; ++frame) app.update();
            ADD_FAILURE() << "drawn";
        } catch (const std::exception& error) {
            // Only the end is compared, so that callers may put context in front of the message.
            EXPECT_TRUE(std::string_view(error.what()).ends_with(c.refusal)) << error.what();
        }
    }
    ::unsetenv(kFramePixelsVariable);
}

TEST_F(SplatRenderTest, AStopRequestEndsTheProjectionOfAView) {
    spawn_cloud(std::vector<TestSplat>(3, TestSplat{}));
    splat_camera(app::Transform::from_xyz(0, 0, 2));
    // Set before the frame begins, so the outcome does not depend on timing. It is declared before
    // `scope` and so outlives it.
    const std::atomic<bool> stop{true};
    const vorrik_utils::InterruptScope scope(stop);
    try {
        app.update();
        ADD_FAILURE() << "not stopped";
    } catch (const std::exception& error) {
        EXPECT_TRUE(std::string_view(error.what()).ends_with("load interrupted")) << error.what();
    }
}

TEST_F(SplatRenderTest, ABoxHidesTheSplatsBehindItAndTheSplatsInFrontCoverIt) {
    world().resource_mut<rr::AmbientLight>()->brightness = 20000.0f;
    spawn_mesh(rr::Mesh::cuboid(1, 1, 1), material({1.0f, 0.0f, 0.0f, 1.0f}), app::Transform());
    // The box reaches from z = -0.5 to 0.5 and the camera is at 3: this splat at -1.5 is hidden by
    // depth alone, since it lies on the same axis.
    const app::Entity behind = spawn_cloud({{{0, 0, -1.5f}, Eigen::Quaternionf::Identity(), Eigen::Vector3f::Constant(0.2f), 0.99f, {0, 1, 0}}});
    const auto [image, camera] = splat_camera(app::Transform::from_xyz(0, 0, 3));
    rr::Image shot = capture(image);
    EXPECT_GT(pixel(shot, 64, 64)[0], 100);
    EXPECT_LT(pixel(shot, 64, 64)[1], 10);
    // With the hidden splat gone, green in the second picture can come only from the splat in
    // front.
    world().despawn(behind);
    spawn_cloud({{{0, 0, 1.5f}, Eigen::Quaternionf::Identity(), Eigen::Vector3f::Constant(0.2f), 0.99f, {0, 1, 0}}});
    shot = capture(image);
    EXPECT_GT(pixel(shot, 64, 64)[1], 200);
    EXPECT_LT(pixel(shot, 64, 64)[0], 40);
}

TEST_F(SplatRenderTest, EachCameraDrawsOnlyTheSplatsOnItsLayersAndOnlySplatCamerasDrawThem) {
    const TestSplat red{{0, 0, 0}, Eigen::Quaternionf::Identity(), Eigen::Vector3f::Constant(0.3f), 0.99f, {1, 0, 0}};
    // The two splats differ in colour alone and share one place, so only the layers can separate
    // them in the pictures.
    TestSplat blue = red;
    blue.color = {0, 0, 1};
    spawn_cloud({red}, app::RenderLayers::layer(0));
    spawn_cloud({blue}, app::RenderLayers::layer(9));
    const auto [world0, camera0] = splat_camera(app::Transform::from_xyz(0, 0, 3), std::numbers::pi_v<float> / 2, app::RenderLayers::layer(0));
    const auto [world1, camera1] = splat_camera(app::Transform::from_xyz(0, 0, 3), std::numbers::pi_v<float> / 2, app::RenderLayers::layer(9));
    const app::Handle<rr::Image> plain = target(kSize, kSize);
    // This camera shares layer 0 with the red splat but has no `GaussianCamera`, so its picture
    // must stay exactly the clear colour.
    rr::Camera no_splats;
    no_splats.clear_color = rr::ClearColorCustom{{0.0f, 0.0f, 0.0f, 1.0f}};
    spawn_camera(plain, app::Transform::from_xyz(0, 0, 3), app::RenderLayers::layer(0), no_splats);
    const rr::Image shot0 = capture(world0);
    const rr::Image shot1 = capture(world1);
    const rr::Image shot_plain = capture(plain);
    EXPECT_GT(pixel(shot0, 64, 64)[0], 200);
    EXPECT_EQ(pixel(shot0, 64, 64)[2], 0);
    EXPECT_GT(pixel(shot1, 64, 64)[2], 200);
    EXPECT_EQ(pixel(shot1, 64, 64)[0], 0);
    EXPECT_EQ(pixel(shot_plain, 64, 64), (rr::testing::Rgba{0, 0, 0, 255}));
}

TEST_F(SplatRenderTest, ACameraWarmsUpOnceItsSplatsWereSortedAndDrawn) {
    spawn_cloud({TestSplat{}});
    const auto [image, camera] = splat_camera(app::Transform::from_xyz(0, 0, 3));
    // The sort state is inserted by hand with a sort pending, so that the first frame can be seen
    // to clear `resort`.
    world().insert(camera, GaussianCameraSort{0, true});
    ASSERT_TRUE(world().get<GaussianCamera>(camera)->warmup);
    app.update();
    EXPECT_FALSE(world().get<GaussianCameraSort>(camera)->resort);
    // Warm-up is checked after the frame that follows the sort, not in the same one.
    app.update();
    EXPECT_FALSE(world().get<GaussianCamera>(camera)->warmup);
}

TEST_F(SplatRenderTest, PreparingAFrameAllocatesNothingOnceItsCamerasAreKnown) {
    spawn_cloud({TestSplat{}});
    // Three cameras, so that a per-camera allocation would show as well as a per-frame one.
    for (const float x : {-1.0f, 0.0f, 1.0f}) {
        const app::Entity camera = splat_camera(app::Transform::from_xyz(x, 0, 3)).second;
        world().insert(camera, GaussianCameraSort{0, true});
    }
    // One full frame first, so that the world is in the state a running app leaves before the draw
    // below is used on its own.
    app.update();
    detail::SplatDraw draw(context);
    rr::RenderAssets render_assets(context);
    // The first call may allocate as it meets the cameras; it is kept outside the counted frames.
    draw.prepare(world(), render_assets);
    for (int frame = 0; frame < 3; ++frame) {
        // Nothing else may run between the two readings, because the counter would include its
        // allocations too.
        const std::size_t before = vorrik_utils::testing::heap::allocations();
        draw.prepare(world(), render_assets);
        EXPECT_EQ(vorrik_utils::testing::heap::allocations(), before) << "frame " << frame;
    }
}

TEST_F(SplatRenderTest, ACameraBetweenAWallAndAFloorSeesEachWhereItLooks) {
    PlanarGaussian3d cloud;
    // The wall stands across the z axis at -2 in red, the floor across the y axis at -2 in yellow;
    // the other directions hold no splats.
    testing::add_splat_wall(cloud, {{0, 0, -2}, 2, 2.0f, {1, 0, 0}});
    testing::add_splat_wall(cloud, {{0, -2, 0}, 1, 2.0f, {1, 1, 0}});
    spawn_cloud(std::move(cloud));
    const app::Handle<rr::Image> image = target(160, 120);
    rr::Camera camera;
    camera.clear_color = rr::ClearColorCustom{{0.0f, 0.0f, 0.0f, 1.0f}};
    const app::Entity entity = spawn_camera(image, app::Transform(), app::RenderLayers(), camera);
    rr::PerspectiveProjection perspective;
    perspective.fov = std::numbers::pi_v<float> / 2;
    world().insert(entity, rr::Projection{perspective}, GaussianCamera{true});
    // The cases name colours by index here: 0 is the black background, 1 the wall, 2 the floor.
    const std::array<Eigen::Vector3f, 3> colors{Eigen::Vector3f(0, 0, 0), Eigen::Vector3f(1, 0, 0), Eigen::Vector3f(1, 1, 0)};
    const struct {
        const char* name;
        Eigen::Vector3f forward;
        std::size_t color;
    } cases[] = {
        {"ahead, the wall", -Eigen::Vector3f::UnitZ(), 1},
        {"below, the floor", -Eigen::Vector3f::UnitY(), 2},
        {"behind, nothing", Eigen::Vector3f::UnitZ(), 0},
        {"above, nothing", Eigen::Vector3f::UnitY(), 0},
    };
    // One camera is turned on the spot, so splats that were in view must vanish and others appear
    // without the cloud changing.
    for (const auto& c : cases) {
        *world().get_mut<app::Transform>(entity) = rr::testing::looking(Eigen::Vector3f::Zero(), c.forward);
        EXPECT_GE(inner_share(capture(image), colors, c.color), 0.99) << c.name;
    }
}

TEST_F(SplatRenderTest, ACameraInARoomOfSplatWallsSeesTheWallItFaces) {
    spawn_cloud(testing::splat_room());
    const auto walls = testing::room_walls();
    std::array<Eigen::Vector3f, 6> colors;
    // Colours keep the order of the walls, so the index of a wall is also the colour expected when
    // facing it.
    for (std::size_t w = 0; w < 6; ++w) colors[w] = walls[w].color;
    const auto [image, camera] = splat_camera(app::Transform());
    for (std::size_t w = 0; w < 6; ++w) {
        Eigen::Vector3f forward = Eigen::Vector3f::Zero();
        // The wall's own coordinate along its facing axis gives the direction, sign included: a
        // centre at z = -2 makes the camera look along -Z.
        forward[walls[w].facing] = walls[w].centre[walls[w].facing];
        *world().get_mut<app::Transform>(camera) = rr::testing::looking(Eigen::Vector3f::Zero(), forward);
        EXPECT_GE(inner_share(capture(image), colors, w), 0.99) << "wall " << w;
    }
}

}  // namespace
}  // namespace splat_render
