// Ambient occlusion on lavapipe over scenes of planes, against what their
// geometry says; and the view data, dispatch sizes and settings extraction.

#include <render_toolkit/ssao/ssao_plugin.hpp>

#include <render_toolkit/deferred/deferred_lighting.hpp>
#include <render_toolkit/taa/temporal_anti_aliasing.hpp>

#include "test_support/render_fixture.hpp"

#include <render_platform/app/type_registry.hpp>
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

// Large enough for the full five depth levels and a multiple of 16, so dispatches cover it without
// partial groups.
constexpr std::uint32_t kSize = 128;
constexpr float kPi = 3.14159265358979f;
using Q = ScreenSpaceAmbientOcclusionQualityLevel;

/// One channel of a read-back working texture (r16float or r32float), or r32uint words.
struct Texels {
    gpu::ImageData data;
    // Treats rows as tightly packed and any format other than r16_float as 32-bit floats, so
    // integer textures have to go through word() instead.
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
    // The deferred lighting plugin is added as well because the lit tests and the input checks
    // need a consumer for the occlusion image.
    void SetUp() override {
        RenderTest::SetUp();
        app.add_plugins(ScreenSpaceAmbientOcclusionExtPlugin(), deferred::DeferredPbrLightingPlugin());
    }

    /// A deferred HDR camera with ambient occlusion, untone-mapped.
    app::Entity camera(const app::Handle<render::Image>& image, const app::Transform& at, Q level = Q{},
                       std::optional<render::Viewport> viewport = std::nullopt) {
        // Tone mapping is switched off and HDR on so that captured colours stay proportional to
        // the light and can be compared with computed values.
        render::Camera settings;
        settings.viewport = viewport;
        const app::Entity e = spawn_camera(image, at, app::RenderLayers(), settings);
        ScreenSpaceAmbientOcclusion ssao;
        ssao.quality_level = level;
        world().insert(e, ssao, render::DeferredPrepass{}, render::Hdr{}, render::Tonemapping::none);
        return e;
    }
    app::Handle<render::StandardMaterial> grey() {
        // Full roughness and zero reflectance keep specular light out of the picture, leaving the
        // diffuse term that the expected multi-bounce formula covers.
        render::StandardMaterial m;
        m.base_color = Eigen::Vector4f(0.5f, 0.5f, 0.5f, 1.0f);
        m.perceptual_roughness = 1.0f;
        m.reflectance = 0.0f;
        return assets<render::StandardMaterial>().add(std::move(m));
    }
    /// A large plane through `at` whose front faces `normal`.
    void plane(const Eigen::Vector3f& at, const Eigen::Vector3f& normal) {
        // The plane mesh faces +Y, so the rotation that takes +Y to the wanted normal orients it;
        // the normal need not have unit length.
        app::Transform placed = app::Transform::from_translation(at);
        placed.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitY(), normal.normalized());
        spawn_mesh(render::Mesh::plane(200.0f), grey(), placed);
    }
    static constexpr float kFloor = -1.0f;
    static constexpr float kWall = -5.0f;
    /// A floor at y = -1 meeting a wall at z = -5: a concave 90 degree corner.
    void corner() {
        plane({0.0f, kFloor, 0.0f}, Eigen::Vector3f::UnitY());
        plane({0.0f, 0.0f, kWall}, Eigen::Vector3f::UnitZ());
    }
    // Uses at(), so asking for a camera without a live view throws instead of quietly adding an
    // empty one.
    const SsaoView& state(app::Entity camera) { return world().resource<SsaoViews>().views->at(camera.to_bits()); }
    // Waits for the GPU first, since an image read while its passes are still running would hold
    // unfinished data.
    Texels read(const gpu::Image& image) {
        context->poll(true);
        return Texels{context->read_image(image).value()};
    }
};

// Every pixel at least `margin` away from the image border.
template <class F>
void for_inner_pixels(std::uint32_t margin, F&& f) {
    // The margin must stay below half of kSize. A margin of 12 visits coordinates 12 to 115 in
    // both directions, and 0 visits the whole image.
    for (std::uint32_t y = margin; y < kSize - margin; ++y) {
        for (std::uint32_t x = margin; x < kSize - margin; ++x) f(x, y);
    }
}

// The parameter is the plane's tilt in degrees, turned about the horizontal axis.
class FlatPlaneTest : public SsaoTest, public ::testing::WithParamInterface<float> {};

// A flat surface has nothing above its horizon, so visibility must be 1 both before and after
// denoising. Checking the noisy image too shows that the occlusion pass is right by itself and not
// merely smoothed over.
TEST_P(FlatPlaneTest, APlaneIsUnoccludedEverywhereAwayFromTheBorder) {
    const float tilt = GetParam() * kPi / 180.0f;
    const app::Handle<render::Image> image = target(kSize, kSize, render::TextureFormat::rgba16_float);
    const app::Entity cam = camera(image, app::Transform(), Q{Q::Ultra{}});
    // At 0 degrees the normal is (0, 0, 1), straight at the camera; at 60 degrees it is about (0,
    // 0.87, 0.5), a floor-like plane with strong depth slope across the screen.
    plane({0.0f, 0.0f, -5.0f}, {0.0f, std::sin(tilt), std::cos(tilt)});
    app.update();
    const Texels noisy = read(state(cam).noisy);
    const Texels result = read(state(cam).result);
    std::size_t off = 0;
    float worst = 1.0f;
    // Samples past the border read the edge's depth, which rises like a wall.
    for_inner_pixels(12, [&](std::uint32_t x, std::uint32_t y) {
        // The minimum is kept only for the failure message; the verdict rests on the count, where
        // a pixel adds at most 1 even if both images are off.
        worst = std::min({worst, noisy.at(x, y), result.at(x, y)});
        off += std::abs(noisy.at(x, y) - 1.0f) > 1e-3f || std::abs(result.at(x, y) - 1.0f) > 1e-3f;
    });
    EXPECT_EQ(off, 0u) << "lowest visibility " << worst;
}

// Head-on gives constant depth, and the steep tilt exercises normals and depths that disagree with
// the view direction.
INSTANTIATE_TEST_SUITE_P(Tilts, FlatPlaneTest, ::testing::Values(0.0f, 60.0f));

// The corner's crease is the line (x, -1, -5), seen from the origin at row
// 64 + 64 * (1/5) / tan(fov / 2).
class CornerTest : public SsaoTest {
protected:
    /// The wall's row at height h above the floor (at x = 0).
    static float wall_row(float h) {
        // Rows grow downwards, so a greater height gives a smaller row. At h = 1 the point is
        // level with the camera and the result is 64, the middle row; at h = 0 it is the crease,
        // below the middle.
        const float tan_half = std::tan(render::PerspectiveProjection{}.fov / 2.0f);
        return 64.0f - 64.0f * ((kFloor + h) / -kWall) / tan_half;
    }
    /// Mean visibility of a row over the middle columns.
    static float row_mean(const Texels& t, std::uint32_t row) {
        // Averages the 64 columns from 32 to 95, which evens out per-pixel noise and stays clear
        // of the side borders.
        float sum = 0.0f;
        for (std::uint32_t x = 32; x < 96; ++x) sum += t.at(x, row);
        return sum / 64.0f;
    }
};

// Checks the occlusion falloff in three bands of the wall: dark next to the crease, rising with
// height, and exactly free once the floor is out of the radius.
TEST_F(CornerTest, AConcaveCreaseIsOccludedNearItAndFreeBeyondTheRadius) {
    const app::Handle<render::Image> image = target(kSize, kSize, render::TextureFormat::rgba16_float);
    const app::Entity cam = camera(image, app::Transform(), Q{Q::Ultra{}});
    corner();
    app.update();
    const Texels result = read(state(cam).result);
    const float radius = state(cam).settings.radius;
    // Within 0.1 radius of the crease on the wall.
    const auto near_row = static_cast<std::uint32_t>(std::ceil(wall_row(0.1f * radius)));
    const auto crease_row = static_cast<std::uint32_t>(std::floor(wall_row(0.0f)));
    for (std::uint32_t y = near_row; y < crease_row; ++y) EXPECT_LT(row_mean(result, y), 0.8f) << "row " << y;
    // Rising along the wall, up to 1 past the radius.
    const auto far_row = static_cast<std::uint32_t>(std::floor(wall_row(1.1f * radius)));
    // Compares each row with the one below it, so the pair must end above the crease. The 0.01
    // slack lets remaining noise pass without hiding a real reversal.
    for (std::uint32_t y = far_row; y + 1 < crease_row; ++y) {
        EXPECT_GE(row_mean(result, y) + 0.01f, row_mean(result, y + 1)) << "row " << y;
    }
    // Beyond 1.1 radius the floor cannot contribute, so individual pixels are checked here instead
    // of row means.
    for (std::uint32_t y = 16; y < far_row; ++y) {
        for (std::uint32_t x = 16; x < kSize - 16; ++x) ASSERT_NEAR(result.at(x, y), 1.0f, 1e-3f) << x << ", " << y;
    }
}

// Renders the same scene with and without occlusion and checks that the ratio between the two is
// the multi-bounce of the visibility that the passes produced.
TEST_F(CornerTest, ALitCreaseIsDarkenedByTheMultiBounceOfItsVisibility) {
    // Ambient light only: the occlusion scales all of it.
    world().resource_mut<render::AmbientLight>()->brightness = 2000.0f;
    const app::Handle<render::Image> image = target(kSize, kSize, render::TextureFormat::rgba16_float);
    const app::Entity cam = camera(image, app::Transform(), Q{Q::High{}});
    corner();
    app.update();
    const render::Image lit = capture(image);
    // Read before the component is removed: the next update drops the view, and state() would then
    // throw.
    const Texels visibility = read(state(cam).result);
    // Without the component extraction erases the view and preparation clears its lighting input,
    // which gives the unoccluded reference.
    world().remove<ScreenSpaceAmbientOcclusion>(cam);
    app.update();
    const render::Image plain = capture(image);
    // A captured pixel is 8 bytes, four half floats, and red is the first. One channel is enough
    // because the material is grey.
    const auto red = [](const render::Image& shot, std::uint32_t x, std::uint32_t y) {
        Eigen::half h;
        std::memcpy(&h, shot.data.data() + (std::size_t{y} * shot.width + x) * 8, 2);
        return static_cast<float>(h);
    };
    // The closed-form multi-bounce of the base colour 0.5 (as the G-buffer stores it).
    const float c = std::pow((std::round(std::pow(0.5f, 1.0f / 2.2f) * 255.0f) / 255.0f), 2.2f);
    const auto multibounce = [c](float v) {
        // With c near 0.4995 the factors are about 0.687, -1.753 and 2.067, so a visibility of 0.5
        // gives about 0.68: brighter than the raw value, since light bounced from the surface
        // fills part of the occlusion. The maximum keeps the result from falling below v.
        const float a = 2.0404f * c - 0.3324f, b = -4.7951f * c + 0.6417f, d = 2.7552f * c + 0.6903f;
        return std::max(v, ((v * a + b) * v + d) * v);
    };
    std::size_t darkened = 0, off = 0;
    for_inner_pixels(2, [&](std::uint32_t x, std::uint32_t y) {
        const float v = visibility.at(x, y);
        const float expected = red(plain, x, y) * (v < 1.0f ? multibounce(v) : 1.0f);
        darkened += v < 0.99f;
        // The allowed error is 1 percent of the unoccluded colour plus a small constant, so very
        // dark pixels are not held to an impossible precision.
        off += std::abs(red(lit, x, y) - expected) > 0.01f * red(plain, x, y) + 1e-3f;
    });
    // Ensures that the comparison had occluded pixels to work on; with visibility 1 everywhere it
    // would pass without testing the formula.
    EXPECT_GT(darkened, 500u);
    EXPECT_EQ(off, 0u);
}

// Counterpart of the crease: surfaces that fall away from each other must not darken, even though
// depth changes sharply across the edge.
TEST_F(SsaoTest, AConvexEdgeStaysUnoccluded) {
    const app::Handle<render::Image> image = target(kSize, kSize, render::TextureFormat::rgba16_float);
    // A wedge pointing at the camera: two faces at 45 degrees meeting in a
    // vertical edge at x = 0, 5 in front of it, larger than the view.
    const app::Entity cam = camera(image, app::Transform(), Q{Q::Ultra{}});
    // Each face is a 50 x 50 square whose local x runs away from the edge.
    for (const float side : {-1.0f, 1.0f}) {
        // For side = 1, away is about (0.71, 0, -0.71) and normal (0.71, 0, 0.71). They are
        // perpendicular, and the normal has a positive z, so the face is turned towards the
        // camera.
        const Eigen::Vector3f away = Eigen::Vector3f(side, 0.0f, -1.0f).normalized();
        const Eigen::Vector3f normal = Eigen::Vector3f(side, 0.0f, 1.0f).normalized();
        Eigen::Matrix3f axes;
        // The third axis is the cross product of the first two, which makes the basis
        // right-handed; a mirrored basis would not convert to a valid quaternion.
        axes << away, normal, away.cross(normal);
        // Moved by half the 50 unit side, so that one side of each square lies exactly on the
        // shared edge and no gap opens between the faces.
        app::Transform face = app::Transform::from_translation(Eigen::Vector3f(0.0f, 0.0f, -5.0f) + 25.0f * away);
        face.rotation = Eigen::Quaternionf(axes);
        spawn_mesh(render::Mesh::plane(50.0f), grey(), face);
    }
    app.update();
    const Texels result = read(state(cam).result);
    std::size_t off = 0;
    std::uint32_t first_x = 0, first_y = 0;
    // The faces slant away towards the sides, where samples past the border
    // read the edge's depth.
    for_inner_pixels(20, [&](std::uint32_t x, std::uint32_t y) {
        // The short circuit means the counter advances only for failing pixels, so the coordinates
        // recorded are those of the first failure.
        if (std::abs(result.at(x, y) - 1.0f) > 1e-3f && off++ == 0) first_x = x, first_y = y;
    });
    EXPECT_EQ(off, 0u) << "first at " << first_x << ", " << first_y;
}

// Looks at the two intermediate images of the occlusion pass, which the denoiser would otherwise
// blur beyond recognition.
TEST_F(CornerTest, HighTakesOnlyEighteenthsBeforeDenoisingAndFlatDepthGivesFullEdgeWeights) {
    const app::Handle<render::Image> image = target(kSize, kSize, render::TextureFormat::rgba16_float);
    const app::Entity cam = camera(image, app::Transform(), Q{Q::High{}});
    corner();
    app.update();
    const Texels noisy = read(state(cam).noisy);
    const Texels edges = read(state(cam).depth_differences);
    // Nineteen entries, one for each count of eighteenths from 0 to 18.
    std::vector<bool> seen(19, false);
    std::size_t off = 0;
    for_inner_pixels(1, [&](std::uint32_t x, std::uint32_t y) {
        const float v = noisy.at(x, y);
        // Rounds the lost visibility to the nearest eighteenth and rebuilds the value from it. A
        // visibility of 0.8333 gives k = 3 and fits, while 0.80 rounds to k = 4, rebuilds to
        // 0.7778 and counts as off.
        const int k = static_cast<int>(std::lround((1.0f - v) * 18.0f));
        const float expected = std::max(1.0f - static_cast<float>(k) / 18.0f, 0.03f);
        off += std::abs(v - expected) > 1e-3f;
        // The range check guards the index, because a visibility above 1 would make k negative.
        if (k >= 0 && k <= 18) seen[static_cast<std::size_t>(k)] = true;
    });
    EXPECT_EQ(off, 0u);
    EXPECT_TRUE(seen[0]);
    // Together with the check on entry 0 this rules out an image of one constant value, which
    // would satisfy the eighteenths test trivially.
    EXPECT_GE(std::count(seen.begin() + 1, seen.end(), true), 3);
    // On the wall far above the crease the depth is the same all around.
    EXPECT_EQ(edges.word(64, 20), 0xffffffffu);
}

// Pure arithmetic, so it runs without a device or the rendering fixture.
TEST(SsaoViewData, DispatchOriginAndSizesFollowTheViewport) {
    struct Case {
        std::uint32_t w, h;
        SsaoWorkgroups groups;
    };
    // Partial groups round up: 17 x 9 needs 2 x 1 groups of 16 pixels and 3 x 2 groups of 8. An
    // empty viewport gives zero groups, and 1280 x 720 divides evenly into 80 x 45 and 160 x 90.
    for (const Case& c : {Case{1, 1, {{1, 1}, {1, 1}, {1, 1}}}, Case{17, 9, {{2, 1}, {3, 2}, {3, 2}}},
                          Case{0, 0, {{0, 0}, {0, 0}, {0, 0}}}, Case{1280, 720, {{80, 45}, {160, 90}, {160, 90}}}}) {
        EXPECT_EQ(ssao_workgroups(c.w, c.h), c.groups) << c.w << " x " << c.h;
    }
    // A sub-rectangle with an odd origin: addressed from the even pixel below,
    // sized as the whole target and its own rectangle.
    render::ExtractedView view;
    view.position = {37, 12};
    view.size = {60, 33};
    // Only the odd coordinate moves: 37 becomes 36 and 12 stays.
    EXPECT_EQ(ssao_pixel_origin(view), Eigen::Vector2i(36, 12));
    const ViewportSize sizes = prepare_ssao_view_data(view, Eigen::Vector2f(256.0f, 128.0f));
    EXPECT_EQ(sizes.target, Eigen::Vector2f(256.0f, 128.0f));
    EXPECT_EQ(sizes.viewport, Eigen::Vector2f(60.0f, 33.0f));
}

// Checks that the index is a one-to-one map of the 64 x 64 tile onto 0..4095 and that it traces a
// connected path.
TEST(SsaoPipelines, HilbertIndicesCoverTheTileOnceAndNeighboursFollowEachOther) {
    std::vector<int> seen(4096, 0);
    std::vector<Eigen::Vector2i> at(4096);
    for (std::uint32_t x = 0; x < 64; ++x) {
        for (std::uint32_t y = 0; y < 64; ++y) {
            const std::uint16_t i = hilbert_index(x, y);
            // An assertion, not an expectation, because the value indexes both vectors on the next
            // lines.
            ASSERT_LT(i, 4096);
            ++seen[i];
            at[i] = Eigen::Vector2i(int(x), int(y));
        }
    }
    // As many cells as indices, so 4096 entries equal to 1 mean that none is skipped and none
    // repeated.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 4096);
    // A curve: consecutive indices are neighbouring cells.
    for (std::size_t i = 1; i < at.size(); ++i) EXPECT_EQ((at[i] - at[i - 1]).cwiseAbs().sum(), 1) << i;
    EXPECT_EQ(hilbert_index(0, 0), 0);
}

TEST(SsaoPipelines, DefinesFollowTheLevelJitterAndFormat) {
    using D = std::vector<gpu::ShaderDefine>;
    // The defines depend on the counts alone, so a custom 9 by 3 matches Ultra here although the
    // pipeline key keeps the two apart.
    EXPECT_EQ(ssao_defines(Q{Q::Custom{9, 3}}, false, gpu::Format::r16_float), ssao_defines(Q{Q::Ultra{}}, false, gpu::Format::r16_float));
    EXPECT_EQ(ssao_defines(Q{Q::High{}}, true, gpu::Format::r16_float),
              (D{{"SLICE_COUNT", "3"}, {"SAMPLES_PER_SLICE_SIDE", "3"}, {"TEMPORAL_JITTER"}, {"USE_R16FLOAT"}}));
    // Without r16float storage the visibilities are r32float and no pipeline gets the define.
    EXPECT_EQ(ssao_depth_format(0), gpu::Format::r32_float);
    // The smaller format is chosen when the device can both sample it and write it as storage, the
    // two usages that the working textures ask for.
    EXPECT_EQ(ssao_depth_format(VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT | VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT), gpu::Format::r16_float);
    EXPECT_EQ(ssao_defines(Q{Q::Low{}}, false, gpu::Format::r32_float), (D{{"SLICE_COUNT", "1"}, {"SAMPLES_PER_SLICE_SIDE", "2"}}));
}

// Covers both counts below the range, one above it, the upper limit itself, which must not be
// reported as a change, and a named level, which passes through untouched.
TEST(SsaoSettingsExtraction, CustomCountsAreClampedToOneToSixteen) {
    struct Case {
        Q level;
        Q clamped;
        bool changed;
    };
    for (const Case& c : {Case{Q{Q::Custom{0, 3}}, Q{Q::Custom{1, 3}}, true}, Case{Q{Q::Custom{3, 0}}, Q{Q::Custom{3, 1}}, true},
                          Case{Q{Q::Custom{4, 20}}, Q{Q::Custom{4, 16}}, true}, Case{Q{Q::Custom{16, 16}}, Q{Q::Custom{16, 16}}, false},
                          Case{Q{Q::Ultra{}}, Q{Q::Ultra{}}, false}}) {
        const auto [level, changed] = clamp_quality_level(c.level);
        EXPECT_EQ(level, c.clamped) << c.level.slice_count() << ", " << c.level.samples_per_slice_side();
        EXPECT_EQ(changed, c.changed) << c.level.slice_count() << ", " << c.level.samples_per_slice_side();
    }
}

TEST_F(SsaoTest, TheDeviceGateAndTheProbedFormat) {
    // A copy, so lowering the limit below affects only the value passed to the check and not the
    // running device.
    gpu::DeviceLimits limits = context->limits();
    EXPECT_TRUE(supports_ssao(limits));
    // One less than the five levels that the preprocess pass writes, which is the nearest value
    // that has to be refused.
    limits.max_storage_textures_per_shader_stage = 4;
    EXPECT_FALSE(supports_ssao(limits));
    EXPECT_EQ(world().resource<SsaoExtPipelines>().depth_format, ssao_depth_format(context->format_features(gpu::Format::r16_float)));
}

// The level is registered as a plain type while the other two are components, and the lookups go
// by full type path.
TEST_F(SsaoTest, ThePluginRegistersTheComponentTheLevelAndTheViewportRecord) {
    const app::TypeRegistry::Read types = world().resource<app::TypeRegistry>().read();
    struct Case {
        const char* type_path;
        bool component;
    };
    for (const Case& c : {Case{"render_toolkit::ssao::ScreenSpaceAmbientOcclusion", true},
                          Case{"render_toolkit::ssao::ScreenSpaceAmbientOcclusionQualityLevel", false},
                          Case{"render_toolkit::ssao::ViewportSize", true}}) {
        const app::TypeRegistration* found = types.get_with_type_path(c.type_path);
        ASSERT_NE(found, nullptr) << c.type_path;
        EXPECT_EQ(found->component.has_value(), c.component) << c.type_path;
    }
    // A camera given the component by its reflected value gets the real one.
    const app::Entity camera = world().spawn();
    // Builds the component from a record that names only the radius, going through the registered
    // insert function and not the C++ type.
    types.get_with_type_path("render_toolkit::ssao::ScreenSpaceAmbientOcclusion")
        ->component->insert(world(), camera, app::DynamicValue::record("", {{"radius", app::DynamicValue::floating(1.5f)}}));
    // Asserted first, since the next line dereferences the pointer that get returns.
    ASSERT_TRUE(world().has<ScreenSpaceAmbientOcclusion>(camera));
    EXPECT_EQ(world().get<ScreenSpaceAmbientOcclusion>(camera)->radius, 1.5f);
}

// Follows two cameras through clamping, multisampling and deactivation, to show that a problem
// with one leaves the other's extraction alone.
TEST_F(SsaoTest, ExtractionSkipsOnlyAMultisampledCameraAndDropsInactiveOnes) {
    vorrik_log::testing::LogCapture log("render_toolkit::ssao");
    const app::Handle<render::Image> image = target(16, 16, render::TextureFormat::rgba16_float);
    const app::Entity first = camera(image, app::Transform(), Q{Q::Custom{0, 3}});
    const app::Entity second = camera(image, app::Transform(), Q{Q::Custom{4, 20}});
    plane({0.0f, 0.0f, -5.0f}, Eigen::Vector3f::UnitZ());
    app.update();
    EXPECT_TRUE(world().has<render::DepthPrepass>(first) && world().has<render::NormalPrepass>(first));
    // The view holds the clamped level: 0 slices became 1 here, and 20 samples became 16 for the
    // second camera.
    EXPECT_EQ(state(first).settings.quality_level, (Q{Q::Custom{1, 3}}));
    EXPECT_EQ(state(second).settings.quality_level, (Q{Q::Custom{4, 16}}));
    world().insert(first, render::Msaa{4});
    world().get_mut<ScreenSpaceAmbientOcclusion>(first)->radius = 2.0f;
    world().get_mut<ScreenSpaceAmbientOcclusion>(second)->radius = 3.0f;
    // Two updates with multisampling on, which is why the error is expected twice below: it is
    // logged in each frame, unlike the clamping warnings.
    app.update();
    app.update();
    // The multisampled camera keeps what it had; the one after it is updated.
    EXPECT_EQ(state(first).settings.radius, 0.7285f);
    EXPECT_EQ(state(second).settings.radius, 3.0f);
    if (log.installed()) {
        using ::testing::HasSubstr;
        const std::vector<std::string> messages = log.messages();
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                                [](const std::string& m) {
                                    return m == "SSAO is being used which requires Msaa::Off, but Msaa is currently set to Msaa::Sample4";
                                }),
                  2);
        // Three updates have run with out-of-range levels by now, yet each camera may have warned
        // just once.
        EXPECT_THAT(messages, ::testing::Contains(HasSubstr("custom level (0, 3)")).Times(1));
        EXPECT_THAT(messages, ::testing::Contains(HasSubstr("custom level (4, 20)")).Times(1));
    }
    // An inactive camera loses its view entirely; the radius changed meanwhile is picked up when a
    // new view is made on reactivation.
    world().get_mut<render::Camera>(second)->is_active = false;
    app.update();
    EXPECT_FALSE(world().resource<SsaoViews>().views->contains(second.to_bits()));
    world().get_mut<ScreenSpaceAmbientOcclusion>(second)->radius = 4.0f;
    world().get_mut<render::Camera>(second)->is_active = true;
    app.update();
    EXPECT_EQ(state(second).settings.radius, 4.0f);
}

// Checks that lighting loses its occlusion input while a pipeline compiles, so it does not go on
// using a result made at the old level.
TEST_F(SsaoTest, ANewLevelGetsItsOwnPipelineAndNoOcclusionWhileItCompiles) {
    const app::Handle<render::Image> image = target(16, 16, render::TextureFormat::rgba16_float);
    const app::Entity cam = camera(image, app::Transform(), Q{Q::High{}});
    plane({0.0f, 0.0f, -5.0f}, Eigen::Vector3f::UnitZ());
    app.update();
    // The first update queues the pipelines after which readiness is tested, so the input is
    // expected from the second one on.
    app.update();
    const auto& inputs = world().resource<deferred::DeferredLightingInputs>().ssao;
    EXPECT_TRUE(inputs.contains(cam.to_bits()));
    const gpu::PipelineId high = state(cam).pipeline;
    // High also has 3 slices and 3 samples, so only the variant index in the key differs; the
    // custom level must still receive a new pipeline id.
    world().get_mut<ScreenSpaceAmbientOcclusion>(cam)->quality_level = Q{Q::Custom{3, 3}};
    app.update();
    EXPECT_NE(state(cam).pipeline, high);
    EXPECT_FALSE(world().resource<deferred::DeferredLightingInputs>().ssao.contains(cam.to_bits()));
    app.update();
    EXPECT_TRUE(world().resource<deferred::DeferredLightingInputs>().ssao.contains(cam.to_bits()));
}

// Renders one scene from one position into a target of its own and into half of a wider one. An
// error in applying the viewport origin or size would shift or rescale the second result.
TEST_F(SsaoTest, AViewInTheRightHalfOfAWiderTargetSeesWhatItSeesInItsOwn) {
    const app::Handle<render::Image> own = target(kSize, kSize, render::TextureFormat::rgba16_float);
    const app::Handle<render::Image> wide = target(2 * kSize, kSize, render::TextureFormat::rgba16_float);
    const app::Entity alone = camera(own, app::Transform(), Q{Q::High{}});
    render::Viewport half;
    half.physical_position = {kSize, 0};
    half.physical_size = {kSize, kSize};
    const app::Entity inside = camera(wide, app::Transform(), Q{Q::High{}}, half);
    corner();
    app.update();
    const Texels a = read(state(alone).result);
    const Texels b = read(state(inside).result);
    // Working textures cover the whole target and not just the viewport, so pixel x of the first
    // view is found at x + 128 in the second.
    ASSERT_EQ(b.data.width, 2 * kSize);
    float worst = 0.0f, darkest = 1.0f;
    std::size_t differ = 0, compared = 0;
    // Near its left edge the wide view's samples read the empty left half
    // where the other reads its border: compare farther than the radius.
    for_inner_pixels(24, [&](std::uint32_t x, std::uint32_t y) {
        const float d = std::abs(a.at(x, y) - b.at(x + kSize, y));
        worst = std::max(worst, d);
        differ += d > 1e-3f;
        ++compared;
        darkest = std::min(darkest, a.at(x, y));
    });
    // Makes sure that the compared area includes the dark crease; two fully unoccluded images
    // would agree whatever the viewport handling did.
    EXPECT_LT(darkest, 0.8f);
    // The filtered depth reads differ in the last bits of their weights only:
    // a sector now and then, never a scaled radius.
    EXPECT_LT(differ, compared / 100) << differ << " of " << compared;
    EXPECT_LT(worst, 0.02f);
}

// The passes read uniform buffers: the frame count from the globals, each
// view's settings from its own buffer and its view and viewport records at
// its own aligned offsets.
TEST_F(SsaoTest, EachViewReadsItsOwnSettingsAndViewportRecordsFromUniformBuffers) {
    const app::Handle<render::Image> own = target(kSize, kSize, render::TextureFormat::rgba16_float);
    const app::Handle<render::Image> wide = target(2 * kSize, kSize, render::TextureFormat::rgba16_float);
    const app::Entity alone = camera(own, app::Transform(), Q{Q::High{}});
    render::Viewport part;
    // The rectangle starts at (134, 4) and measures 118 x 120, so it ends inside the 256 x 128
    // target. Position, size and target all differ, which exposes any mix-up between the fields.
    part.physical_position = {kSize + 6, 4};
    part.physical_size = {kSize - 10, kSize - 8};
    const app::Entity inside = camera(wide, app::Transform(), Q{Q::High{}}, part);
    world().get_mut<ScreenSpaceAmbientOcclusion>(inside)->radius = 0.3f;
    world().get_mut<ScreenSpaceAmbientOcclusion>(inside)->constant_object_thickness = 0.125f;
    corner();
    // The buffers are host-visible: what the passes read is their mapping.
    const auto floats = [](const gpu::Buffer& buffer, std::uint64_t offset, std::size_t count) {
        std::vector<float> out(count);
        std::memcpy(out.data(), buffer.mapped().data() + offset, count * sizeof(float));
        return out;
    };
    const std::uint64_t alignment = context->limits().min_uniform_offset_alignment;
    // A second frame shows that the counter advances and that the per-view records are written
    // anew correctly.
    for (std::uint32_t frame = 1; frame <= 2; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        app.update();
        context->poll(true);
        const SsaoExtPipelines& pipelines = world().resource<SsaoExtPipelines>();
        SsaoGlobals read_globals;
        std::memcpy(&read_globals, pipelines.globals.mapped().data(), sizeof(read_globals));
        EXPECT_EQ(read_globals.frame_count, frame);

        const ViewportSizeUniforms& uniforms = *world().resource<SsaoViews>().uniforms;
        const SsaoView &a = state(alone), &b = state(inside);
        // The first camera keeps the default radius and thickness, so changes made to the second
        // must not leak into its buffer.
        EXPECT_EQ(floats(a.settings_buffer, 0, 2), (std::vector<float>{0.7285f, 0.25f}));
        EXPECT_EQ(floats(b.settings_buffer, 0, 2), (std::vector<float>{0.3f, 0.125f}));
        EXPECT_NE(a.viewport_size_uniform_offset, b.viewport_size_uniform_offset);
        EXPECT_NE(a.view_uniform_offset, b.view_uniform_offset);
        // Dynamic uniform offsets must be multiples of the device's minimum alignment; binding at
        // any other offset is invalid in Vulkan.
        for (const std::uint32_t offset : {a.viewport_size_uniform_offset, b.viewport_size_uniform_offset, a.view_uniform_offset,
                                           b.view_uniform_offset}) {
            EXPECT_EQ(offset % alignment, 0u);
        }
        const float w = static_cast<float>(kSize);
        EXPECT_EQ(floats(uniforms.viewport_sizes, a.viewport_size_uniform_offset, 4), (std::vector<float>{w, w, w, w}));
        EXPECT_EQ(floats(uniforms.viewport_sizes, b.viewport_size_uniform_offset, 4), (std::vector<float>{2 * w, w, w - 10, w - 8}));
        // The view record's rectangle, after its 16 matrix floats.
        EXPECT_EQ(floats(uniforms.views, b.view_uniform_offset + 64, 4), (std::vector<float>{w + 6, 4, w - 10, w - 8}));
        EXPECT_EQ(floats(uniforms.views, a.view_uniform_offset + 64, 4), (std::vector<float>{0, 0, w, w}));
    }
}

// The frame count changes for both cameras, so a stable image from the first proves that the count
// is ignored unless jitter is enabled.
TEST_F(SsaoTest, TheNoiseChangesFromFrameToFrameOnlyWithTemporalJitter) {
    const app::Handle<render::Image> image = target(kSize, kSize, render::TextureFormat::rgba16_float);
    const app::Entity still = camera(image, app::Transform(), Q{Q::High{}});
    const app::Handle<render::Image> other = target(kSize, kSize, render::TextureFormat::rgba16_float);
    const app::Entity jittered = camera(other, app::Transform(), Q{Q::High{}});
    world().insert(jittered, taa::TemporalAntiAliasing{});
    corner();
    app.update();
    // Read back between the updates, since the second frame writes into the same texture.
    const Texels still_1 = read(state(still).noisy);
    const Texels jittered_1 = read(state(jittered).noisy);
    app.update();
    const Texels still_2 = read(state(still).noisy);
    const Texels jittered_2 = read(state(jittered).noisy);
    // Compared byte for byte: with scene and camera unchanged, even a tiny difference would mean
    // that the frame count had entered the noise.
    EXPECT_EQ(still_1.data.bytes, still_2.data.bytes);
    std::size_t changed = 0;
    // Margin 0 counts over all 16384 pixels; only a modest number must change, because unoccluded
    // areas stay at 1 whatever the noise.
    for_inner_pixels(0, [&](std::uint32_t x, std::uint32_t y) { changed += jittered_1.at(x, y) != jittered_2.at(x, y); });
    EXPECT_GT(changed, 100u);
}

}  // namespace
}  // namespace render_toolkit::ssao
