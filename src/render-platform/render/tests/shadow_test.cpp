/*
 * Renders small scenes into a square image and compares its pixels with shadows worked out by
 * geometry, which holds cascades, filters, switches, layers and size limits to predictions made
 * without the renderer's maps. ShadowTest builds the scenes and predicts the bytes. The order is
 * the same throughout: spawn floor, casters, light and camera, call capture(), and only then use
 * ray() or a projection matrix to link pixels with floor points. Predictions rest on the constants
 * below, so scene and constants must change together. The two ShadowCascades tests render nothing
 * and check the cascade arithmetic directly.
 */
#include "standard_shading.hpp"
#include "test_support/box_rays.hpp"
#include "test_support/render_fixture.hpp"

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/shadow_cascades.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

namespace render_platform::render {
namespace {

using testing::looking;
using testing::pixel;
using testing::RenderTest;
using testing::shade;
using testing::srgb_byte;

constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;
// Side of the square image in pixels. Under top_camera(), which shows 4 m, a metre spans 128 / 4 =
// 32 pixels and a square metre about 1024, which is the scale behind the pixel counts the tests
// demand.
constexpr std::uint32_t kSize = 128;
constexpr float kIlluminance = 2000.0f, kAmbient = 80.0f;
// The closed-form twin of the floor's material. Its base of 0.8 must equal the colour passed in
// floor(), because ambient_byte() and lit_byte() predict from this constant and not from the
// spawned material.
const testing::Surface kFloor{Eigen::Vector3f::Constant(0.8f), 0.5f, 0.5f};

using Box = test_support::AxisBox;

// The unit vector towards a light at `elevation` above the horizon, turned by `azimuth` about +Y from +X.
Eigen::Vector3f towards_light(float elevation, float azimuth = 0.0f) {
    // The vector has unit length by construction. Azimuth turns from +X towards -Z: 0 degrees
    // gives (cos e, sin e, 0) and 90 degrees gives (0, sin e, -cos e), a light standing at -Z
    // whose shadows fall towards +Z.
    return {std::cos(elevation) * std::cos(azimuth), std::sin(elevation), -std::cos(elevation) * std::sin(azimuth)};
}

// Shares one render target and the current camera among the scene builders, the ray maths and the
// checks. The colour checks read the red channel alone, which is enough because the floor is grey.
class ShadowTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // ambient_byte() assumes this brightness; a shadowed floor pixel is expected to show this
        // light and nothing else.
        world().resource_mut<AmbientLight>()->brightness = kAmbient;
        image = target(kSize, kSize);
    }

    app::Entity sun(const Eigen::Vector3f& to_light, bool shadows = true) {
        DirectionalLight light{Eigen::Vector3f::Ones(), kIlluminance};
        light.shadows_enabled = shadows;
        // A directional light shines along its transform's view direction, hence the negated
        // vector. The single cascade runs from 0.1 to 12 m of view distance, which takes in the
        // floor 10 m below top_camera(). A camera placed farther away would see floor beyond the
        // shadowed range.
        return world().spawn(light, looking(Eigen::Vector3f::Zero(), -to_light), CascadeShadowConfig{{12.0f}, 0.2f, 0.1f});
    }
    // The plane is 12 m on a side at y = 0, so it ends at 6 m from the origin along X and Z. The
    // analytic checks intersect rays with y = 0 and depend on the floor staying there.
    app::Entity floor(const app::Handle<StandardMaterial>& with) { return spawn_mesh(Mesh::plane(12.0f), with, app::Transform()); }
    app::Entity floor() { return floor(material({0.8f, 0.8f, 0.8f, 1.0f})); }
    // Takes the same corner box that the analytic ray tests use, so that the rendered mesh and the
    // predicted shadow cannot drift apart. The cuboid gets the box's size and is then moved to its
    // midpoint: corners at y = 0.5 and 1.5 give a height of 1 centred at y = 1.
    app::Entity box(const Box& b, const app::Handle<StandardMaterial>& with) {
        const Eigen::Vector3f size = b.max - b.min;
        return spawn_mesh(Mesh::cuboid(size.x(), size.y(), size.z()), with, app::Transform::from_translation(0.5f * (b.min + b.max)));
    }
    app::Entity box(const Box& b) { return box(b, material({0.9f, 0.1f, 0.1f, 1.0f})); }
    // A camera straight above the origin seeing 4 m of the floor.
    app::Entity top_camera(float height = 10.0f) {
        // An orthographic view makes all view rays parallel, straight down. The view vector is
        // then +Y at each pixel, and clip w is 1, which is why tests using this camera turn clip
        // coordinates into pixels without dividing by w.
        OrthographicProjection ortho;
        ortho.scaling_mode = ScalingFixedVertical{4.0f};
        // Overwrites `camera` without despawning the entity it named before. A test that changes
        // cameras has to despawn the old one itself.
        camera = spawn_camera(image, looking({0, height, 0}, {0, -1, 0}));
        world().insert(camera, Projection{ortho});
        return camera;
    }

    // The ray through the centre of pixel (x, y) of the camera's last frame.
    std::pair<Eigen::Vector3f, Eigen::Vector3f> ray(std::uint32_t x, std::uint32_t y) {
        // Reads the camera's GlobalTransform from the world, so a frame must have been captured
        // since the camera was spawned or moved; the callers all capture first.
        const Eigen::Matrix4f clip_from_world =
            world().get<Projection>(camera)->matrix() * world().get<app::GlobalTransform>(camera)->to_matrix().inverse();
        const Eigen::Matrix4f world_from_clip = clip_from_world.inverse();
        // The half pixel aims at the pixel's centre, and y is flipped because rows count downwards
        // while clip y points up. For kSize = 128, pixel (0, 0) maps to (-0.996, 0.996).
        const float ndc_x = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
        const float ndc_y = 1.0f - (static_cast<float>(y) + 0.5f) / kSize * 2.0f;
        const auto at = [&](float depth) {
            // Undoing a perspective projection leaves w different from 1, so the point has to be
            // divided by it; under an orthographic camera the division changes nothing.
            const Eigen::Vector4f p = world_from_clip * Eigen::Vector4f(ndc_x, ndc_y, depth, 1.0f);
            return Eigen::Vector3f(p.head<3>() / p.w());
        };
        // Depth is reversed, with 1 nearest the camera, so the ray starts at `a` and points away
        // from the viewer. The second point is taken at 0.5 and not at 0, where a reversed
        // projection without a far limit would have w = 0.
        const Eigen::Vector3f a = at(1.0f), b = at(0.5f);
        return {a, (b - a).normalized()};
    }

    float exposure() const { return Exposure{}.exposure(); }
    // The same steps as a shaded pixel with no direct light: brightness times base colour times
    // exposure, then sRGB encoding to a byte.
    std::uint8_t ambient_byte() const { return srgb_byte(kAmbient * kFloor.base.x() * exposure()); }
    // `v` points from the surface to the viewer, so callers pass the negated ray direction. The
    // ambient term is part of the result, which makes this the full value of an unshadowed floor
    // pixel.
    std::uint8_t lit_byte(const Eigen::Vector3f& v, const Eigen::Vector3f& to_light) const {
        return srgb_byte(shade(kFloor, Eigen::Vector3f::UnitY(), v, to_light, kIlluminance, kAmbient).x() * exposure());
    }

    // Checks every floor pixel of `shot` against the analytic shadow of
    // `boxes`: a pixel may differ only within 1 px of the shadow's edge;
    // away from it, shadow shows the ambient light alone and light the closed form.
    void expect_analytic_shadow(const Image& shot, const std::vector<Box>& boxes, const Eigen::Vector3f& to_light, const std::string& label) {
        // Gives the floor point seen through a pixel, or nothing when the ray does not descend or
        // a box is hit before the floor. From a height of 10 with direction (0, -1, 0), t is 10,
        // and a box whose top lies at 1.5 is entered at 8.5, so that pixel is left out.
        const auto floor_point = [&](std::int32_t x, std::int32_t y) -> std::optional<Eigen::Vector3f> {
            const auto [origin, direction] = ray(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            if (direction.y() >= 0.0f) return std::nullopt;
            const float t = -origin.y() / direction.y();
            for (const Box& b : boxes) {
                if (const auto h = test_support::ray_enters(b, origin, direction); h && *h < t) return std::nullopt;
            }
            return origin + t * direction;
        };
        // A floor point is in shadow when the ray from it towards the light enters one of the
        // boxes. This uses no shadow map, which is what makes it a fair reference for the rendered
        // image.
        const auto shadowed = [&](const Eigen::Vector3f& p) {
            return std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return test_support::ray_enters(b, p, to_light).has_value(); });
        };
        std::size_t in_shadow = 0, misplaced = 0;
        // The outermost ring of pixels is skipped so that the 3 x 3 neighbourhood read below stays
        // inside the image.
        for (std::int32_t y = 1; y + 1 < static_cast<std::int32_t>(kSize); ++y) {
            for (std::int32_t x = 1; x + 1 < static_cast<std::int32_t>(kSize); ++x) {
                const auto p = floor_point(x, y);
                if (!p) continue;
                const bool dark = shadowed(*p);
                bool edge = false;
                for (std::int32_t dy = -1; dy <= 1; ++dy) {
                    for (std::int32_t dx = -1; dx <= 1; ++dx) {
                        const auto q = floor_point(x + dx, y + dy);
                        // A pixel counts as an edge when one of its neighbours is hidden by a box
                        // or has the other shadow state. Filtering may give such a pixel a value
                        // in between, so its colour is not checked.
                        edge = edge || !q || shadowed(*q) != dark;
                    }
                }
                const auto [origin, direction] = ray(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
                const std::uint8_t lit = lit_byte(-direction, to_light), ambient = ambient_byte();
                const std::uint8_t got = pixel(shot, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))[0];
                // Sorts the pixel by whichever prediction is nearer. `misplaced` then counts
                // pixels on the wrong side of the shadow, apart from the per-pixel check, which
                // also fails on a right side with a slightly wrong colour.
                const bool got_dark = std::abs(got - ambient) < std::abs(got - lit);
                // Counted before edge pixels are dropped. The total guards against an empty pass:
                // without the demand for more than 100, a scene whose shadow fell out of view
                // would satisfy the remaining checks.
                in_shadow += dark ? 1 : 0;
                if (edge) continue;
                if (got_dark != dark) ++misplaced;
                EXPECT_NEAR(got, dark ? ambient : lit, 2) << label << " at pixel " << x << ", " << y;
            }
        }
        EXPECT_GT(in_shadow, 100u) << label;
        EXPECT_EQ(misplaced, 0u) << label;
    }

    app::Handle<Image> image;
    // The camera that ray() and the projections refer to. It must name a living entity with a
    // Projection when they run.
    app::Entity camera;
};

TEST(ShadowCascades, EachCascadeStartsBeforeTheLastEndsByTheOverlap) {
    // The settings are the far bounds, the overlap share and the nearest distance. A later cascade
    // starts at the previous bound times (1 - overlap): 10 * 0.75 = 7.5 and 20 * 0.75 = 15. The
    // first has no predecessor and starts at the nearest distance, 0.5.
    const CascadeShadowConfig config{{10.0f, 20.0f, 60.0f}, 0.25f, 0.5f};
    EXPECT_FLOAT_EQ(cascade_near(config, 0), 0.5f);
    EXPECT_FLOAT_EQ(cascade_near(config, 1), 7.5f);
    EXPECT_FLOAT_EQ(cascade_near(config, 2), 15.0f);
}

TEST(ShadowCascades, EveryCascadeHoldsItsSliceAndMovesInWholeTexels) {
    PerspectiveProjection perspective;
    perspective.aspect_ratio = 1.5f;
    const Eigen::Matrix4f clip_from_view = Projection{perspective}.matrix();
    const CascadeShadowConfig config{{4.0f, 12.0f, 40.0f, 150.0f}, 0.2f, 0.1f};
    // fit_cascades() takes the direction in which the light travels, the opposite of what
    // towards_light() returns. Light and camera are both turned off the axes, so a fit that held
    // only for axis-aligned views would fail here.
    const Eigen::Vector3f light = -towards_light(35.0f * kDegree, 20.0f * kDegree);
    constexpr std::uint32_t map = 512;
    const Eigen::Matrix4f world_from_view = app::GlobalTransform::from(looking({1.0f, 2.0f, 3.0f}, {0.3f, -0.4f, -1.0f})).to_matrix();
    std::array<ShadowCascade, MAX_CASCADES> cascades;
    ASSERT_EQ(fit_cascades(config, clip_from_view, world_from_view, light, map, cascades), 4u);
    const Eigen::Matrix4f view_from_clip = clip_from_view.inverse();
    for (std::size_t i = 0; i < 4; ++i) {
        const ShadowCascade& c = cascades[i];
        EXPECT_FLOAT_EQ(c.near, cascade_near(config, i));
        EXPECT_FLOAT_EQ(c.far, config.bounds[i]);
        for (const float d : {c.near, c.far}) {
            // Projects a point at view distance d, on the -Z axis, to learn which clip depth
            // belongs to that distance. The four corners of the slice at that depth are then
            // unprojected from clip x and y of -1 and 1.
            const Eigen::Vector4f clip = clip_from_view * Eigen::Vector4f(0, 0, -d, 1);
            for (const float x : {-1.0f, 1.0f}) {
                for (const float y : {-1.0f, 1.0f}) {
                    Eigen::Vector4f view = view_from_clip * Eigen::Vector4f(x, y, clip.z() / clip.w(), 1.0f);
                    view /= view.w();
                    const Eigen::Vector4f light_clip = c.clip_from_world * world_from_view * view;
                    // All eight corners of the slice have to land inside the map's square and
                    // strictly between its depth limits; a corner outside would be a visible place
                    // with no shadow data.
                    EXPECT_LE(light_clip.head<2>().cwiseAbs().maxCoeff(), 1.0f) << "cascade " << i;
                    EXPECT_GT(light_clip.z(), 0.0f);
                    EXPECT_LT(light_clip.z(), 1.0f);
                }
            }
        }
    }
    // A camera moved by a fraction of a texel, in any direction, moves each
    // map by whole texels or not at all, at the same texel size.
    Eigen::Matrix4f moved_from_view = world_from_view;
    // Shifts only the translation column, by less than half a texel of the finest cascade along
    // each axis. Rotation stays the same, so the two fits may differ in position alone.
    moved_from_view.block<3, 1>(0, 3) += Eigen::Vector3f(0.37f, -0.21f, 0.13f) * cascades[0].texel_size;
    std::array<ShadowCascade, MAX_CASCADES> moved;
    fit_cascades(config, clip_from_view, moved_from_view, light, map, moved);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(moved[i].texel_size, cascades[i].texel_size);
        // Clip space is 2 units wide and covers 512 texels, so one clip unit is 256 texels and a
        // shift of 1/256 in the translation column is exactly one texel. The check wants the shift
        // within 0.01 of a whole number; a fractional one would make shadow edges shimmer as the
        // camera moves.
        const float texels_per_clip = static_cast<float>(map) / 2.0f;
        for (int row = 0; row < 2; ++row) {
            const float shift = (moved[i].clip_from_world(row, 3) - cascades[i].clip_from_world(row, 3)) * texels_per_clip;
            EXPECT_NEAR(shift, std::round(shift), 1e-2f) << "cascade " << i << " row " << row;
        }
    }
}

TEST_F(ShadowTest, ABoxCastsTheShadowItsProjectionGivesAndFollowsTheLight) {
    struct Case {
        const char* label;
        Box box;
        float elevation, azimuth;
    };
    const Case cases[] = {
        {"hovering, 60 degrees", {{-0.5f, 0.5f, -0.5f}, {0.5f, 1.5f, 0.5f}}, 60.0f, 0.0f},
        {"hovering, 45 degrees turned", {{-0.5f, 0.5f, -0.5f}, {0.5f, 1.5f, 0.5f}}, 45.0f, 30.0f},
        // Resting on the floor: no light under its edges.
        {"resting, 50 degrees", {{-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f}}, 50.0f, -40.0f},
    };
    floor();
    top_camera();
    for (const Case& c : cases) {
        const Eigen::Vector3f l = towards_light(c.elevation * kDegree, c.azimuth * kDegree);
        const app::Entity light = sun(l);
        const app::Entity b = box(c.box);
        // The capture is evaluated as an argument, so the frame exists before the check calls
        // ray() on the camera.
        expect_analytic_shadow(capture(image), {c.box}, l, c.label);
        // Light and box go after each case while floor and camera stay. A leftover box would cast
        // a second shadow that the analytic check, given only the current box, does not know of.
        world().despawn(light);
        world().despawn(b);
    }
}

TEST_F(ShadowTest, AFloorLitAtGrazingAndSteepAnglesShowsNoSelfShadow) {
    floor();
    // At 8 degrees the light skims the floor, so one shadow texel spans a long stretch of depth,
    // and that is where a surface most easily shadows itself. The scene has no caster besides the
    // floor, so each sampled pixel must be fully lit.
    for (const float elevation : {8.0f, 30.0f, 85.0f}) {
        const Eigen::Vector3f l = towards_light(elevation * kDegree, 15.0f * kDegree);
        const app::Entity light = sun(l);
        // From straight above and from a low perspective camera.
        for (const bool low : {false, true}) {
            if (low) {
                camera = spawn_camera(image, looking({0.0f, 1.5f, 6.0f}, {0.0f, -0.5f, -1.0f}));
            } else {
                top_camera();
            }
            const Image shot = capture(image);
            // Samples every third pixel in both directions, 43 x 43 per shot, to keep the
            // per-pixel shading maths cheap.
            for (std::uint32_t y = 0; y < kSize; y += 3) {
                for (std::uint32_t x = 0; x < kSize; x += 3) {
                    const auto [origin, direction] = ray(x, y);
                    // Drops rays that are level, rising or nearly level. Close to the horizon a
                    // tiny change of direction moves the floor point by metres, and division by
                    // direction.y() would blow up.
                    if (direction.y() > -0.05f) continue;
                    const Eigen::Vector3f p = origin - direction * (origin.y() / direction.y());
                    // The floor ends at 6 m; staying 0.1 m inside keeps pixels that straddle its
                    // border out of the check.
                    if (std::abs(p.x()) > 5.9f || std::abs(p.z()) > 5.9f) continue;
                    // The view vector is taken per pixel because the low camera is a perspective
                    // one, where reflected light changes across the image.
                    EXPECT_NEAR(pixel(shot, x, y)[0], lit_byte(-direction, l), 2)
                        << "elevation " << elevation << (low ? " low" : " above") << " pixel " << x << ", " << y;
                }
            }
            // The next pass spawns another camera for the same image, so this one has to go first.
            world().despawn(camera);
        }
        world().despawn(light);
    }
}

TEST_F(ShadowTest, ACameraMovedByAFractionOfATexelLeavesTheShadowAsItWas) {
    floor();
    box({{-0.5f, 0.5f, -0.5f}, {0.5f, 1.5f, 0.5f}});
    sun(towards_light(50.0f * kDegree, 25.0f * kDegree));
    // The move below is along the view axis of an orthographic camera, which leaves the picture of
    // floor and box unchanged. Only the fit of the shadow map could alter a pixel, so the two
    // shots can be compared for exact equality.
    top_camera(10.0f);
    const Image before = capture(image);
    // The map of this view has texels of about 6.5 mm: move by a third of one.
    world().get_mut<app::Transform>(camera)->translation.y() -= 0.002f;
    const Image after = capture(image);
    std::size_t dark = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            ASSERT_EQ(pixel(after, x, y), pixel(before, x, y)) << "pixel " << x << ", " << y;
            // Counts pixels at exactly the ambient value, to prove that the compared images do
            // contain a shadow. Two images without one would be equal as well.
            dark += pixel(before, x, y)[0] == ambient_byte() ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 500u);
}

TEST_F(ShadowTest, ARowOfBoxesIsShadowedInEveryCascade) {
    // A far larger plane than floor() gives, since the last box stands 80 m away.
    spawn_mesh(Mesh::plane(400.0f), material({0.8f, 0.8f, 0.8f, 1.0f}), app::Transform());
    // The light comes from -Z: each shadow falls towards the camera, beside its box.
    const Eigen::Vector3f l = towards_light(40.0f * kDegree, 90.0f * kDegree);
    DirectionalLight light{Eigen::Vector3f::Ones(), kIlluminance};
    light.shadows_enabled = true;
    world().spawn(light, looking(Eigen::Vector3f::Zero(), -l), CascadeShadowConfig{{8.0f, 20.0f, 50.0f, 120.0f}, 0.2f, 0.1f});
    camera = spawn_camera(image, looking({0.0f, 4.0f, 0.0f}, {0.0f, -0.4f, -1.0f}));
    // Boxes along -Z, larger with distance, one shadow in each cascade.
    std::vector<Eigen::Vector3f> shadow_points;
    for (const float z : {-6.0f, -14.0f, -32.0f, -80.0f}) {
        // Box size grows with distance so that the shadow keeps a usable size on screen. For z =
        // -6, s is 0.6: the box spans x from -1.5 to -0.9 and z from -6.6 to -5.4, and the sampled
        // shadow point is (-1.2, 0, -5.04), about 6.2 m deep in the view and so within the first
        // bound of 8.
        const float s = 0.1f * -z;
        box({{-2.5f * s, 0.0f, z - s}, {-1.5f * s, s, z + s}});
        // The middle of the shadow's band in front of the box: from its
        // front edge to where its top front edge's shadow falls.
        shadow_points.emplace_back(-2.0f * s, 0.0f, z + s + 0.5f * s / std::tan(40.0f * kDegree));
    }
    const Image shot = capture(image);
    const Eigen::Matrix4f clip_from_world =
        world().get<Projection>(camera)->matrix() * world().get<app::GlobalTransform>(camera)->to_matrix().inverse();
    for (const Eigen::Vector3f& p : shadow_points) {
        // This camera is a perspective one, so the division by w below is needed.
        const Eigen::Vector4f clip = clip_from_world * Eigen::Vector4f(p.x(), p.y(), p.z(), 1.0f);
        const auto x = static_cast<std::uint32_t>((clip.x() / clip.w() * 0.5f + 0.5f) * kSize);
        const auto y = static_cast<std::uint32_t>((0.5f - clip.y() / clip.w() * 0.5f) * kSize);
        // Stops the test before pixel() is asked for a place outside the image.
        ASSERT_LT(x, kSize);
        ASSERT_LT(y, kSize);
        // Dark: within a quarter of the way from the ambient light to the lit value (far cascades filter wider).
        const int lit = lit_byte((p - Eigen::Vector3f(0.0f, 4.0f, 0.0f)).normalized() * -1.0f, l);
        EXPECT_LT(pixel(shot, x, y)[0] - ambient_byte(), (lit - ambient_byte()) / 4) << "shadow at z = " << p.z() << ", pixel " << x << ", " << y;
    }
}

// A long wall along the view casts a straight shadow edge across the
// cascade bounds. Row by row the edge's measured place (its share of dark
// pixels) against the analytic line moves, from cascade to cascade, by the
// biases of their texels; in the band where one cascade blends into the
// next it moves from row to row by no more than the filter's own width, one
// texel of the coarser cascade, never in one seam step.
TEST_F(ShadowTest, TheBlendBetweenCascadesShowsNoSeamStepBeyondTheFiltersOwn) {
    spawn_mesh(Mesh::plane(400.0f), material({0.8f, 0.8f, 0.8f, 1.0f}), app::Transform());
    const Eigen::Vector3f l = towards_light(35.0f * kDegree);
    const float height = 2.0f;
    // A wall 0.2 m thick and 2 m high along the view. The light stands towards +X, so the shadow
    // falls to -X and its outer edge comes from the wall's top edge at x = 0.
    box({{0.0f, 0.0f, -80.0f}, {0.2f, height, 2.0f}});
    const CascadeShadowConfig config{{4.0f, 10.0f, 25.0f, 60.0f}, 0.2f, 0.1f};
    DirectionalLight light{Eigen::Vector3f::Ones(), kIlluminance};
    light.shadows_enabled = true;
    world().spawn(light, looking(Eigen::Vector3f::Zero(), -l), config);
    // Coarse maps, so that neighbouring cascades differ by pixels.
    world().insert_resource(DirectionalLightShadowMap{256});
    const Eigen::Vector3f eye(-1.6f, 2.0f, 3.0f), forward = Eigen::Vector3f(0.0f, -0.3f, -1.0f).normalized();
    camera = spawn_camera(image, looking(eye, forward));
    const Image shot = capture(image);
    // The straight line on which the shadow must end: -2 / tan 35 degrees is about -2.86. The
    // camera stands at x = -1.6, above the shadowed strip.
    const float edge_x = -height / std::tan(35.0f * kDegree);
    const Eigen::Matrix4f clip_from_view = world().get<Projection>(camera)->matrix();
    const Eigen::Matrix4f world_from_view = world().get<app::GlobalTransform>(camera)->to_matrix();
    const Eigen::Matrix4f clip_from_world = clip_from_view * world_from_view.inverse();
    std::array<ShadowCascade, MAX_CASCADES> cascades;
    // Repeats the fit with the same bounds, light direction and map size as the render, because
    // the texel sizes set the tolerance below. The 256 must match the DirectionalLightShadowMap
    // inserted above.
    ASSERT_EQ(fit_cascades(config, clip_from_view, world_from_view, -l, 256, cascades), 4u);
    // Returns fractional pixel coordinates in which the centre of pixel n lies at n + 0.5;
    // row_centre below uses the same convention.
    const auto project = [&](const Eigen::Vector3f& p) {
        const Eigen::Vector4f clip = clip_from_world * p.homogeneous();
        return Eigen::Vector2f((clip.x() / clip.w() * 0.5f + 0.5f) * kSize, (0.5f - clip.y() / clip.w() * 0.5f) * kSize);
    };
    const std::uint8_t ambient = ambient_byte();
    // One measured image row: its distance along the view axis, the measure that cascade bounds
    // use, and how many pixels the found edge lies right of the analytic one.
    struct Row {
        float distance, residual;
    };
    std::vector<Row> rows;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        // Where the edge line crosses the row's centre: the floor point under the row's middle ray, moved onto the line.
        const auto [origin, direction] = ray(kSize / 2, y);
        // Leaves out rows at or near the horizon, where the floor point would be very far off or
        // behind the camera.
        if (direction.y() > -0.02f) continue;
        const float z = (origin - direction * (origin.y() / direction.y())).z();
        // Far enough for three bounds, near enough for the band between edge and wall to span pixels.
        if (z > 1.0f || z < -26.0f) continue;
        const Eigen::Vector2f a = project({edge_x, 0.0f, z}), b = project({edge_x, 0.0f, z - 0.5f});
        const float row_centre = static_cast<float>(y) + 0.5f;
        // A straight line stays straight under projection, so two points of the edge half a metre
        // apart fix it in the image. Interpolating in y gives the x at which it crosses the centre
        // of this row.
        const float analytic = a.x() + (b.x() - a.x()) * (row_centre - a.y()) / (b.y() - a.y());
        // The normal bias moves the edge towards the wall by some pixels.
        constexpr std::int32_t window = 16;
        // The window starts 4 pixels left of the analytic edge and is 16 wide. With the edge at
        // 50.3 it covers pixels 46 to 61 and ends at 62.
        const auto first = static_cast<std::int32_t>(std::floor(analytic)) - 4;
        // A row whose window would leave the image is dropped, since missing pixels would shift
        // the measured edge.
        if (first < 0 || first + window > static_cast<std::int32_t>(kSize)) continue;
        // The shadow lies right of the edge, between it and the wall: dark pixels counted back from the window's end.
        float dark = 0.0f;
        for (std::int32_t x = first; x < first + window; ++x) {
            const auto [o, d] = ray(static_cast<std::uint32_t>(x), y);
            const float lit = lit_byte(-d, l);
            // Adds each pixel's share of darkness, 1 at the ambient value and 0 at the lit one.
            // Filtered pixels add fractions, which places the edge more finely than whole pixels
            // could; `lit` is a float, so the division keeps them.
            dark += std::clamp((lit - pixel(shot, static_cast<std::uint32_t>(x), y)[0]) / (lit - ambient), 0.0f, 1.0f);
        }
        // The measured edge is the window's end less the dark sum. With an end of 62, a sum of
        // 11.5 and an analytic edge at 50.3, the edge is at 50.5 and the residual is 0.2.
        rows.push_back({(Eigen::Vector3f(edge_x, 0.0f, z) - eye).dot(forward), static_cast<float>(first + window) - dark - analytic});
    }
    // Too few rows would leave the comparison below with little to compare.
    ASSERT_GT(rows.size(), 60u);
    // The band a view distance lies in: the index of the cascade it blends out of.
    const auto band_of = [&](float distance) -> std::optional<std::size_t> {
        // With bounds 4, 10, 25 and 60 and an overlap of 0.2, the bands are 3.2 to 4, 8 to 10 and
        // 20 to 25, with indices 0, 1 and 2. The last cascade has no successor, so the loop stops
        // before it and `*band + 1` below remains a valid index.
        for (std::size_t i = 0; i + 1 < config.bounds.size(); ++i) {
            if (distance > cascade_near(config, i + 1) && distance <= config.bounds[i]) return i;
        }
        return std::nullopt;
    };
    std::size_t band_rows = 0;
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        // Pairs of rows of which one lies in a band, those across its ends included.
        const auto band = band_of(rows[i].distance) ? band_of(rows[i].distance) : band_of(rows[i + 1].distance);
        if (!band) continue;
        // Converts metres at this distance to pixels: the projection's x scale times half the
        // image width, over the distance. The allowed step therefore shrinks for rows farther
        // away, as a texel does on screen.
        const float pixels_per_metre = 0.5f * kSize * clip_from_view(0, 0) / rows[i].distance;
        const float filter_width = cascades[*band + 1].texel_size * pixels_per_metre;
        // Compares neighbouring rows and not each residual with zero, because a bias that shifts
        // the whole edge is allowed while a sudden jump is not.
        EXPECT_LE(std::abs(rows[i + 1].residual - rows[i].residual), filter_width)
            << "between view distances " << rows[i].distance << " and " << rows[i + 1].distance;
        ++band_rows;
    }
    // Shows that the loop met rows in the blend bands; otherwise its check might never have run.
    EXPECT_GT(band_rows, 10u);
}

TEST_F(ShadowTest, TheSwitchesOfLightsAndMaterialsDoWhatTheySay) {
    const Box hovering{{-0.5f, 0.5f, -0.5f}, {0.5f, 1.5f, 0.5f}};
    // The vector is (0.5, 0.87, 0). Following it down from the box's centre at height 1 reaches
    // the floor at x = -0.58, and a further 0.15 gives -0.73. That is clear of the box, which
    // hides the floor up to x = -0.5, and well within the shadow, which reaches to about -1.37.
    const Eigen::Vector3f l = towards_light(60.0f * kDegree);
    // Half the box's shadow, on the floor beside it, where the box itself does not hide it.
    const Eigen::Vector3f shadow_point = Eigen::Vector3f(0.0f, 1.0f, 0.0f) - l * (1.0f / l.y()) - Eigen::Vector3f(0.15f, 0, 0);
    struct Case {
        const char* label;
        bool light_shadows;
        bool not_caster;
        bool unlit_floor;
        // An empty value leaves the material's own default mode in place, so those cases also
        // cover a material that never sets it.
        std::optional<AlphaMode> box_alpha;
        float box_alpha_value;
        bool shadow;
    };
    // The first row is the baseline with a shadow, and the others change one aspect of it. The two
    // masked rows share a cutoff of 0.5 and differ only in alpha: 0.8 is kept and casts, 0.3 is
    // cut and does not.
    const Case cases[] = {
        {"casting", true, false, false, std::nullopt, 1.0f, true},
        {"light without shadows", false, false, false, std::nullopt, 1.0f, false},
        {"not a caster", true, true, false, std::nullopt, 1.0f, false},
        {"unlit floor", true, false, true, std::nullopt, 1.0f, false},
        {"masked, kept", true, false, false, AlphaMask{0.5f}, 0.8f, true},
        {"masked, cut", true, false, false, AlphaMask{0.5f}, 0.3f, false},
        {"blended", true, false, false, AlphaBlend{}, 0.8f, false},
    };
    top_camera();
    for (const Case& c : cases) {
        StandardMaterial floor_material;
        floor_material.base_color = {0.8f, 0.8f, 0.8f, 1.0f};
        floor_material.unlit = c.unlit_floor;
        const app::Entity f = floor(assets<StandardMaterial>().add(std::move(floor_material)));
        StandardMaterial box_material;
        box_material.base_color = {0.9f, 0.1f, 0.1f, c.box_alpha_value};
        if (c.box_alpha) box_material.alpha_mode = *c.box_alpha;
        const app::Entity b = box(hovering, assets<StandardMaterial>().add(std::move(box_material)));
        if (c.not_caster) world().insert(b, NotShadowCaster{});
        const app::Entity light = sun(l, c.light_shadows);
        const Image shot = capture(image);
        const Eigen::Matrix4f clip_from_world =
            world().get<Projection>(camera)->matrix() * world().get<app::GlobalTransform>(camera)->to_matrix().inverse();
        const Eigen::Vector4f clip = clip_from_world * Eigen::Vector4f(shadow_point.x(), 0.0f, shadow_point.z(), 1.0f);
        const auto x = static_cast<std::uint32_t>((clip.x() * 0.5f + 0.5f) * kSize);
        const auto y = static_cast<std::uint32_t>((0.5f - clip.y() * 0.5f) * kSize);
        // An unlit floor shows its base colour encoded directly, with neither light nor exposure
        // applied, so a shadow cannot darken it. The other cases expect ambient light alone or the
        // full closed form, seen from straight above.
        const std::uint8_t expected = c.unlit_floor ? srgb_byte(0.8f) : c.shadow ? ambient_byte() : lit_byte(Eigen::Vector3f::UnitY(), l);
        EXPECT_NEAR(pixel(shot, x, y)[0], expected, 2) << c.label;
        // Floor, box and light are rebuilt for each case because each may carry a different
        // switch; only the camera lasts through the loop.
        world().despawn(f);
        world().despawn(b);
        world().despawn(light);
    }
}

TEST_F(ShadowTest, AMaskedCutOutCastsTheShadowOfItsKeptTexelsOnly) {
    // A square held above the floor whose texture keeps its +X half and cuts its -X half.
    const std::vector<std::uint8_t> texels = {255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 255, 255, 255, 255, 255};
    // The bytes form four RGBA texels in one row with alphas 0, 0, 255 and 255. Against the cutoff
    // of 0.5 the first two are cut and the last two kept, while the colour is white throughout.
    const app::Handle<Image> texture = assets<Image>().add(Image::from_pixels(4, 1, TextureFormat::rgba8_unorm_srgb, texels));
    StandardMaterial cutout;
    cutout.base_color_texture = texture;
    cutout.alpha_mode = AlphaMask{0.5f};
    cutout.double_sided = true;
    floor();
    spawn_mesh(Mesh::plane(1.6f), assets<StandardMaterial>().add(std::move(cutout)), app::Transform::from_translation({0.0f, 1.0f, 0.0f}));
    const Eigen::Vector3f l = towards_light(55.0f * kDegree, 90.0f * kDegree);
    sun(l);
    top_camera();
    const Image shot = capture(image);
    const Eigen::Matrix4f clip_from_world =
        world().get<Projection>(camera)->matrix() * world().get<app::GlobalTransform>(camera)->to_matrix().inverse();
    // The light comes from -Z: the square's shadow falls towards +Z, its
    // visible band from the square's edge at 0.8 to 0.8 + 1 / tan 55 degrees.
    const float band = 0.8f + 0.5f / std::tan(55.0f * kDegree);
    // The two points lie under the middle of each half at z = 0.8 + 0.35 = 1.15, inside the
    // visible band from 0.8 to 1.5. A caster drawn without its mask would darken both; one dropped
    // entirely would darken neither.
    for (const float x : {-0.4f, 0.4f}) {
        const Eigen::Vector4f clip = clip_from_world * Eigen::Vector4f(x, 0.0f, band, 1.0f);
        const auto px = static_cast<std::uint32_t>((clip.x() * 0.5f + 0.5f) * kSize);
        const auto py = static_cast<std::uint32_t>((0.5f - clip.y() * 0.5f) * kSize);
        const std::uint8_t expected = x > 0.0f ? ambient_byte() : lit_byte(Eigen::Vector3f::UnitY(), l);
        EXPECT_NEAR(pixel(shot, px, py)[0], expected, 2) << "x = " << x;
    }
}

TEST_F(ShadowTest, ALightShadowsOnlyWithTheCastersOnItsLayers) {
    // Two worlds side by side on layers 1 and 2, each with its own shadowed
    // light; the camera sees both. Each light lights both floors (the
    // lighting takes every light) but casts only its own world's box.
    const Eigen::Vector3f l = towards_light(60.0f * kDegree);
    // Floor and camera belong to both layers, so the layers of the casters and lights alone decide
    // which shadow appears.
    const app::RenderLayers both = app::RenderLayers::layer(1).with(2);
    spawn_mesh(Mesh::plane(12.0f), material({0.8f, 0.8f, 0.8f, 1.0f}), app::Transform(), both);
    const Box boxes[] = {{{-1.5f, 0.5f, -0.5f}, {-0.5f, 1.5f, 0.5f}}, {{0.5f, 0.5f, -0.5f}, {1.5f, 1.5f, 0.5f}}};
    for (std::size_t world_index = 0; world_index < 2; ++world_index) {
        // Layers count from 1 here and the array from 0, so box 0 goes on layer 1 and box 1 on
        // layer 2.
        const app::RenderLayers own = app::RenderLayers::layer(world_index + 1);
        const Eigen::Vector3f size = boxes[world_index].max - boxes[world_index].min;
        spawn_mesh(Mesh::cuboid(size.x(), size.y(), size.z()), material({0.9f, 0.1f, 0.1f, 1.0f}),
                   app::Transform::from_translation(0.5f * (boxes[world_index].min + boxes[world_index].max)), own);
    }
    // Each light has half the usual illuminance. Where both arrive they add up to kIlluminance,
    // which lets lit_byte() predict the open floor unchanged.
    DirectionalLight light{Eigen::Vector3f::Ones(), 0.5f * kIlluminance};
    light.shadows_enabled = true;
    world().spawn(light, looking(Eigen::Vector3f::Zero(), -l), CascadeShadowConfig{{12.0f}, 0.2f, 0.1f}, app::RenderLayers::layer(1));
    world().spawn(light, looking(Eigen::Vector3f::Zero(), -l), CascadeShadowConfig{{12.0f}, 0.2f, 0.1f}, app::RenderLayers::layer(2));
    OrthographicProjection ortho;
    ortho.scaling_mode = ScalingFixedVertical{4.0f};
    camera = spawn_camera(image, looking({0, 10, 0}, {0, -1, 0}), both);
    world().insert(camera, Projection{ortho});
    const Image shot = capture(image);
    const Eigen::Matrix4f clip_from_world =
        world().get<Projection>(camera)->matrix() * world().get<app::GlobalTransform>(camera)->to_matrix().inverse();
    // Half the light reaches each box's shadow, all of it elsewhere.
    const std::uint8_t lit = lit_byte(Eigen::Vector3f::UnitY(), l);
    // Direct light is halved and ambient light is not, so shade() is called with no ambient and
    // the full ambient term is added afterwards. The halving has to come before sRGB encoding,
    // which is not linear.
    const std::uint8_t half = srgb_byte((0.5f * (shade(kFloor, Eigen::Vector3f::UnitY(), Eigen::Vector3f::UnitY(), l, kIlluminance, 0.0f).x()) +
                                         kAmbient * kFloor.base.x()) * exposure());
    for (const Box& b : boxes) {
        // Beside the box, on the side away from the light.
        const Eigen::Vector3f centre = 0.5f * (b.min + b.max);
        // The two points come to x = -1.73 and x = 0.27, each in the shadow of its own box and
        // outside the other's. If a light also cast the box of the other layer, the point would
        // lose both lights and fall to the ambient value.
        const Eigen::Vector3f p = centre - l * (centre.y() / l.y()) - Eigen::Vector3f(0.15f, 0.0f, 0.0f);
        const Eigen::Vector4f clip = clip_from_world * Eigen::Vector4f(p.x(), 0.0f, p.z(), 1.0f);
        const auto x = static_cast<std::uint32_t>((clip.x() * 0.5f + 0.5f) * kSize), y = static_cast<std::uint32_t>((0.5f - clip.y() * 0.5f) * kSize);
        EXPECT_NEAR(pixel(shot, x, y)[0], half, 2) << "beside the box at x = " << centre.x();
    }
    // A corner pixel, about 1.9 m from the centre along both axes and away from both shadows,
    // where the two lights together must give the full value.
    EXPECT_NEAR(pixel(shot, 2, 2)[0], lit, 2);
}

TEST_F(ShadowTest, TheGaussianAndTemporalFiltersSoftenTheEdgeMoreThanTheHardwareOne) {
    floor();
    box({{-0.5f, 0.5f, -0.5f}, {0.5f, 1.5f, 0.5f}});
    const Eigen::Vector3f l = towards_light(60.0f * kDegree, 20.0f * kDegree);
    sun(l);
    // A coarse map makes a texel cover more of the image, so that the width of a filter can be
    // counted in pixels.
    world().insert_resource(DirectionalLightShadowMap{256});
    top_camera();
    const std::uint8_t lit = lit_byte(Eigen::Vector3f::UnitY(), l), ambient = ambient_byte();
    // Pixels between the shadow and the light.
    const auto penumbra = [&](const Image& shot) {
        std::size_t count = 0;
        for (std::uint32_t y = 0; y < kSize; ++y) {
            for (std::uint32_t x = 0; x < kSize; ++x) {
                const std::uint8_t v = pixel(shot, x, y)[0];
                // The margin of 4 on both sides keeps small rounding differences in fully dark or
                // fully lit pixels from counting as soft edge.
                count += v > ambient + 4 && v + 4 < lit ? 1 : 0;
            }
        }
        return count;
    };
    // Measured before a filtering method is inserted on the camera, so this shot uses the default.
    // Each later insert replaces the method for the next capture, which makes the order of these
    // steps matter.
    const std::size_t hardware = penumbra(capture(image));
    world().insert(camera, ShadowFilteringMethod::gaussian);
    const std::size_t gaussian = penumbra(capture(image));
    world().insert(camera, ShadowFilteringMethod::temporal);
    world().insert(camera, TemporalJitter{{0.25f, -0.25f}});
    const std::size_t temporal = penumbra(capture(image));
    EXPECT_GT(hardware, 20u);
    // Asks for over a quarter more soft pixels than the hardware filter: with 40 there, the others
    // need at least 51. The floor of 20 above keeps the ratio from resting on a handful of pixels.
    EXPECT_GT(gaussian, hardware + hardware / 4);
    EXPECT_GT(temporal, hardware + hardware / 4);
}

// Whether the segment from `p` to `light` passes through the sphere.
bool blocked(const Eigen::Vector3f& p, const Eigen::Vector3f& light, const Eigen::Vector3f& centre, float radius) {
    const Eigen::Vector3f d = light - p;
    // Finds the point of the segment nearest to the sphere's centre; the clamp keeps a sphere
    // behind `p` or beyond the light from counting. From (0, 0, 0) to (0, 2, 0) with a centre at
    // (0.2, 1, 0), t is 0.5 and the gap 0.2, so a radius of 0.3 blocks. `p` and `light` must
    // differ, or the division is by zero.
    const float t = std::clamp((centre - p).dot(d) / d.squaredNorm(), 0.0f, 1.0f);
    return (p + t * d - centre).norm() < radius;
}

TEST_F(ShadowTest, SpotAndPointLightsCastTheShadowOfASphereWhereItsProjectionFalls) {
    // `seen` is the floor point the camera hangs above. The spot's shadow is centred near (0.8, 0,
    // 0.4) and the point light's near (2, 0, 0.2), so both fall within the 4 m view.
    struct Case {
        const char* label;
        bool spot;
        Eigen::Vector3f light;
        Eigen::Vector3f sphere;
        Eigen::Vector3f seen;
    };
    // The point light's shadow falls across x = 2, where its cube's bottom face meets its +X face.
    const Case cases[] = {
        {"spot", true, {0.0f, 3.0f, 0.0f}, {0.4f, 1.5f, 0.2f}, {0.0f, 0.0f, 0.0f}},
        {"point", false, {0.0f, 2.0f, 0.0f}, {1.0f, 1.0f, 0.1f}, {2.0f, 0.0f, 0.0f}},
    };
    constexpr float radius = 0.3f;
    floor();
    for (const Case& c : cases) {
        const app::Entity ball = spawn_mesh(Mesh::uv_sphere(radius, 64, 32), material({0.9f, 0.1f, 0.1f, 1.0f}), app::Transform::from_translation(c.sphere));
        const app::Transform at = looking(c.light, {0.0f, -1.0f, 0.0f});
        app::Entity light;
        if (c.spot) {
            SpotLight spot{Eigen::Vector3f::Ones(), 200000.0f, 20.0f};
            // The angles are wide enough for the whole view to lie inside the inner cone: the
            // farthest visible corner is about 2.83 m from the axis at a depth of 3 m, or 0.76
            // radians against 1.1. The cone's falloff then plays no part in the comparison.
            spot.outer_angle = 1.2f;
            spot.inner_angle = 1.1f;
            light = world().spawn(spot, at);
        } else {
            light = world().spawn(PointLight{Eigen::Vector3f::Ones(), 200000.0f, 20.0f}, at);
        }
        OrthographicProjection ortho;
        ortho.scaling_mode = ScalingFixedVertical{4.0f};
        camera = spawn_camera(image, looking(c.seen + Eigen::Vector3f(0.0f, 10.0f, 0.0f), {0, -1, 0}));
        world().insert(camera, Projection{ortho});
        // Lit pixels show what the light gives without shadows.
        const Image unshadowed = capture(image);
        // Changes nothing but the shadow switch between the two shots, so a difference between
        // them comes from shadows alone.
        if (c.spot) {
            world().get_mut<SpotLight>(light)->shadows_enabled = true;
        } else {
            world().get_mut<PointLight>(light)->shadows_enabled = true;
        }
        const Image shot = capture(image);
        const auto floor_point = [&](std::int32_t x, std::int32_t y) -> std::optional<Eigen::Vector3f> {
            // The camera looks straight down, so direction.y() is -1 and the division needs no
            // guard here.
            const auto [origin, direction] = ray(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            const Eigen::Vector3f p = origin - direction * (origin.y() / direction.y());
            // Not where the sphere hides the floor.
            if (blocked(origin, p, c.sphere, radius)) return std::nullopt;
            return p;
        };
        std::size_t dark = 0;
        for (std::int32_t y = 1; y + 1 < static_cast<std::int32_t>(kSize); ++y) {
            for (std::int32_t x = 1; x + 1 < static_cast<std::int32_t>(kSize); ++x) {
                const auto p = floor_point(x, y);
                if (!p) continue;
                const bool shadowed = blocked(*p, c.light, c.sphere, radius);
                bool edge = false;
                for (std::int32_t dy = -1; dy <= 1; ++dy) {
                    for (std::int32_t dx = -1; dx <= 1; ++dx) {
                        const auto q = floor_point(x + dx, y + dy);
                        edge = edge || !q || blocked(*q, c.light, c.sphere, radius) != shadowed;
                    }
                }
                if (edge) continue;
                const auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
                // In shadow only ambient light remains, since the scene has no other light.
                // Elsewhere the pixel must equal the shot without shadows, which avoids a second
                // closed form for spot and point lights.
                EXPECT_NEAR(pixel(shot, ux, uy)[0], shadowed ? ambient_byte() : pixel(unshadowed, ux, uy)[0], 2) << c.label << " at pixel " << x << ", " << y;
                // Counts only pixels past the edge test, so the demand for more than 100 concerns
                // the solid inside of the shadow.
                dark += shadowed ? 1 : 0;
            }
        }
        EXPECT_GT(dark, 100u) << c.label;
        world().despawn(ball);
        world().despawn(light);
        world().despawn(camera);
    }
}

TEST_F(ShadowTest, APointLightPastTheBudgetLightsWithoutShadowAndIsNamedOnce) {
    vorrik_log::testing::LogCapture log("render_platform::render");
    world().insert_resource(PointLightShadowMap{64});
    floor();
    box({{-0.5f, 0.5f, -0.5f}, {0.5f, 1.5f, 0.5f}});
    top_camera();
    // Eight shadowed lights nearer to the camera, too short-ranged to reach the floor.
    for (int i = 0; i < 8; ++i) {
        // At height 8 with a range of 0.2 these lights reach neither floor nor box, so they use up
        // shadow slots without changing a pixel there.
        PointLight near{Eigen::Vector3f::Ones(), 1000.0f, 0.2f};
        near.shadows_enabled = true;
        world().spawn(near, app::Transform::from_translation({-1.75f + 0.5f * static_cast<float>(i), 8.0f, 0.0f}));
    }
    // The ninth shadowed light, about 7.1 m from the camera, while the farthest of the eight is
    // about 2.7 m away. It comes last when lights are ranked by nearness.
    PointLight over{Eigen::Vector3f::Ones(), 200000.0f, 20.0f};
    over.shadows_enabled = true;
    const app::Entity last = world().spawn(over, app::Transform::from_translation({1.0f, 3.0f, 0.0f}));
    // Renders one frame before the one that is kept, so that a message repeated per frame would
    // show up as a count of 2.
    capture(image);
    const Image shot = capture(image);
    const auto messages = log.messages();
    const std::string named = "light " + app::debug_string(last) + " is lit without shadows";
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [&](const std::string& m) { return m.starts_with(named); }), 1);
    // Where the box would shade the floor from it, the light still arrives.
    const Eigen::Vector3f under(-0.75f, 0.0f, 0.0f);
    // The chosen point does lie behind the box: the line from (-0.75, 0, 0) to the light at (1, 3,
    // 0) reaches height 0.5 at x = -0.46, inside the box. The camera still sees the point, as the
    // box hides the floor only up to x = -0.5.
    const Eigen::Matrix4f clip_from_world =
        world().get<Projection>(camera)->matrix() * world().get<app::GlobalTransform>(camera)->to_matrix().inverse();
    const Eigen::Vector4f clip = clip_from_world * Eigen::Vector4f(under.x(), 0.0f, under.z(), 1.0f);
    const auto x = static_cast<std::uint32_t>((clip.x() * 0.5f + 0.5f) * kSize), y = static_cast<std::uint32_t>((0.5f - clip.y() * 0.5f) * kSize);
    // Switched off after `shot` was taken, to get the reference of the same light asking for no
    // shadow.
    world().get_mut<PointLight>(last)->shadows_enabled = false;
    const Image unshadowed = capture(image);
    // Needed beside the equality below, which would also hold if the light reached the floor in
    // neither shot.
    EXPECT_GT(pixel(shot, x, y)[0], ambient_byte() + 40);
    EXPECT_EQ(pixel(shot, x, y), pixel(unshadowed, x, y));
}

TEST_F(ShadowTest, AMapSizeOutsideTheDeviceIsClampedAndNamedOnce) {
    vorrik_log::testing::LogCapture log("render_platform::render");
    floor();
    box({{-0.5f, 0.5f, -0.5f}, {0.5f, 1.5f, 0.5f}});
    const Eigen::Vector3f l = towards_light(60.0f * kDegree);
    sun(l);
    top_camera();
    // Tries a size of zero and one of 16777216, each rendered twice so that a warning repeated per
    // frame would be counted twice.
    for (const std::uint32_t size : {0u, 1u << 24}) {
        world().insert_resource(DirectionalLightShadowMap{size});
        capture(image);
        capture(image);
        // The trailing space ends the number, so the prefix matches this exact size and not a
        // longer one starting with the same digits. Messages of the earlier round remain in the
        // log but name another size.
        const std::string named = "shadow map size " + std::to_string(size) + " ";
        const auto messages = log.messages();
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [&](const std::string& m) { return m.starts_with(named); }), 1) << size;
    }
    // The large size is clamped, not refused: the box still casts its shadow.
    const Eigen::Vector3f shadow = Eigen::Vector3f(0.0f, 1.0f, 0.0f) - l * (1.0f / l.y()) - Eigen::Vector3f(0.15f, 0, 0);
    const Eigen::Matrix4f clip_from_world =
        world().get<Projection>(camera)->matrix() * world().get<app::GlobalTransform>(camera)->to_matrix().inverse();
    const Eigen::Vector4f clip = clip_from_world * Eigen::Vector4f(shadow.x(), 0.0f, shadow.z(), 1.0f);
    // The resource still holds the large size from the last round, so this capture is drawn with
    // the clamped map.
    EXPECT_NEAR(pixel(capture(image), static_cast<std::uint32_t>((clip.x() * 0.5f + 0.5f) * kSize),
                      static_cast<std::uint32_t>((0.5f - clip.y() * 0.5f) * kSize))[0],
                ambient_byte(), 2);
}

TEST_F(ShadowTest, ALightWithoutADirectionCastsNoShadowAndIsNamedOnce) {
    vorrik_log::testing::LogCapture log("render_platform::render");
    floor();
    box({{-0.5f, 0.5f, -0.5f}, {0.5f, 1.5f, 0.5f}});
    top_camera();
    // Scaling by zero collapses the axes of the transform, so no direction can be taken from it
    // although its rotation is valid. The other placement fails differently: a NaN in the
    // quaternion spreads into the whole rotation.
    app::Transform zero = looking(Eigen::Vector3f::Zero(), {0.0f, -1.0f, 0.0f});
    zero.scale = Eigen::Vector3f::Zero();
    app::Transform not_finite;
    not_finite.rotation = Eigen::Quaternionf(std::nanf(""), 0.0f, 0.0f, 0.0f);
    for (const app::Transform& placement : {zero, not_finite}) {
        DirectionalLight light{Eigen::Vector3f::Ones(), kIlluminance};
        light.shadows_enabled = true;
        const app::Entity e = world().spawn(light, placement);
        capture(image);
        capture(image);
        const auto messages = log.messages();
        // The message carries the entity, so each round counts only the lines about its own light,
        // again over two frames.
        const std::string named = "directional light " + app::debug_string(e) + " casts no shadow";
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [&](const std::string& m) { return m.starts_with(named); }), 1);
        world().despawn(e);
    }
}

}  // namespace
}  // namespace render_platform::render
