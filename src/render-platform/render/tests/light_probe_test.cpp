// Light probes against closed forms: a white surface under a constant
// environment shows its radiance times intensity, so a unit sphere at the
// origin shows, point by point, which environment lights it: the camera's
// blue one or a probe's red one, blended over the band inside the cube's
// faces.

#include "test_support/environment_cubes.hpp"
#include "test_support/render_fixture.hpp"
#include "test_support/sphere_pixels.hpp"

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/light_probes.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace render_platform::render {
namespace {

using testing::hdr_pixel;
using testing::RenderTest;

// The side of the square target in pixels. SetUp renders at this size and off_pixels gives the
// same number to for_sphere_points, so the points it computes line up with the pixels.
constexpr std::uint32_t kSize = 96;
// With the colours below, the camera's light is 0.5 * 1000 = 500 and the red probe's 1 * 400 =
// 400, both before exposure, so the two differ in strength as well as in channel.
constexpr float kCameraIntensity = 1000.0f;
constexpr float kProbeIntensity = 400.0f;
const float kPi = std::acos(-1.0f);

/// What lights a point of the sphere: 0 the camera's environment, 1 the probe's.
using ProbeWeight = std::function<float(const Eigen::Vector3f&)>;

// SetUp builds the sphere and the camera with its blue environment. A test then spawns its probes,
// renders with shot() and hands the image to off_pixels together with the probe weight it expects
// at each point.
class LightProbeTest : public RenderTest {
protected:
    // The override replaces the base's SetUp, so it calls that one itself, before it touches the
    // world.
    void SetUp() override {
        RenderTest::SetUp();
        // The expected light has no ambient term, so ambient light would shift every pixel.
        world().resource_mut<AmbientLight>()->brightness = 0.0f;
        StandardMaterial white;
        white.base_color = Eigen::Vector4f::Ones();
        white.perceptual_roughness = 1.0f;
        spawn_mesh(Mesh::uv_sphere(1.0f, 128, 64), assets<StandardMaterial>().add(white), app::Transform());
        // A float target keeps linear values, which can be compared with the closed form directly,
        // and it can carry a value that is not a number through to the check.
        image_ = target(kSize, kSize, TextureFormat::rgba16_float);
        // The distance 4 appears again in off_pixels, which reconstructs the sphere's points from
        // it; change both together.
        camera_ = spawn_camera(image_, app::Transform::from_xyz(0.0f, 0.0f, 4.0f));
        world().insert(camera_, testing::environment_light(assets<Image>(), testing::constant_cube(blue_), testing::constant_cube(blue_),
                                                           kCameraIntensity));
    }

    // Spawns a probe whose cube is the transform's and whose two maps hold one constant radiance.
    // The caller keeps the entity when it has to despawn the cube before the next case.
    app::Entity probe(const Eigen::Vector3f& radiance, const app::Transform& transform) {
        return world().spawn(LightProbe{},
                             testing::environment_light(assets<Image>(), testing::constant_cube(radiance), testing::constant_cube(radiance),
                                                        kProbeIntensity),
                             transform);
    }
    app::Entity red_probe(const app::Transform& transform) { return probe(red_, transform); }

    Eigen::Vector3f unit() const { return Eigen::Vector3f::Constant(Exposure{}.exposure()); }
    // Before exposure this is (0, 0, 500).
    Eigen::Vector3f camera_light() const { return blue_.cwiseProduct(unit()) * kCameraIntensity; }
    Eigen::Vector3f probe_light(const Eigen::Vector3f& radiance) const { return radiance.cwiseProduct(unit()) * kProbeIntensity; }

    /// The sphere's pixels that differ from the light `weight` gives, by
    /// more than 2 % of the brighter light; fails when too few are seen.
    std::size_t off_pixels(const Image& shot, const Eigen::Vector3f& probe_radiance, const ProbeWeight& weight) {
        std::size_t off = 0;
        // The brighter light is 500 before exposure, so the tolerance is 10. A blend weight wrong
        // by more than 0.02 moves the blue channel past it.
        const float tolerance = 0.02f * std::max(camera_light().maxCoeff(), probe_light(probe_radiance).maxCoeff());
        // On a unit sphere at the origin the normal is also the position, so `n` goes straight to
        // `weight`, which takes a point.
        const std::size_t seen = testing::for_sphere_points(kSize, 4.0f, 0.3f, [&](std::uint32_t x, std::uint32_t y, const Eigen::Vector3f& n) {
            const float w = weight(n);
            const Eigen::Vector3f expected = (1.0f - w) * camera_light() + w * probe_light(probe_radiance);
            const Eigen::Vector3f got = hdr_pixel(shot, x, y);
            // A comparison with NaN is false, so without the finite check a NaN pixel would count
            // as right.
            const bool wrong = !got.allFinite() || ((got - expected).array().abs() > tolerance).any();
            // Reporting the first pixel alone keeps a wholly wrong image from flooding the output;
            // the rest are just counted.
            if (wrong && off == 0) ADD_FAILURE() << "first off at " << x << ", " << y << ": " << got.transpose() << " expected " << expected.transpose();
            off += wrong;
        });
        // With no point visited `off` would stay 0 and the callers' checks would pass on an empty
        // picture.
        EXPECT_GT(seen, 1500u);
        return off;
    }

    Image shot() { return capture(image_); }

    // Blue and red share no channel, so a blend shows both parts: a weight of 0.5 gives 200 red
    // and 250 blue before exposure.
    Eigen::Vector3f blue_{0.0f, 0.0f, 0.5f};
    Eigen::Vector3f red_{1.0f, 0.0f, 0.0f};
    app::Handle<Image> image_;
    app::Entity camera_;
};

// The scale holds the cube's full side lengths: 4 at the origin reaches from -2 to 2 on that axis.
app::Transform placed(const Eigen::Vector3f& position, const Eigen::Vector3f& scale,
                      const Eigen::Quaternionf& rotation = Eigen::Quaternionf::Identity()) {
    app::Transform t = app::Transform::from_translation(position);
    t.scale = scale;
    t.rotation = rotation;
    return t;
}

TEST_F(LightProbeTest, APointInsideACubeIsLitByItsProbeAndOutsideByTheCamerasEnvironment) {
    struct Case {
        std::string name;
        app::Transform cube;
        ProbeWeight weight;
    };
    // The first cube's faces lie at 2 and the sphere ends at 1, short of the blend band; the
    // second spans x from 4 to 8 and never reaches the sphere. For the slab, x = 0.09 gives 0.5 -
    // 0.45 = 0.05, which is half of a band of 0.1 and so a weight of 0.5.
    const Case cases[] = {
        {"inside", placed({0, 0, 0}, Eigen::Vector3f::Constant(4)), [](const Eigen::Vector3f&) { return 1.0f; }},
        {"outside", placed({6, 0, 0}, Eigen::Vector3f::Constant(4)), [](const Eigen::Vector3f&) { return 0.0f; }},
        // A slab 0.2 thick along x once turned a quarter about y: only the
        // middle column, |x| < 0.1, is inside; past the band, |x| < 0.08, fully.
        {"a turned slab", placed({0, 0, 0}, {8, 8, 0.2f}, Eigen::Quaternionf(Eigen::AngleAxisf(0.5f * kPi, Eigen::Vector3f::UnitY()))),
         [](const Eigen::Vector3f& p) { return std::clamp((0.5f - std::abs(p.x()) / 0.2f) / LIGHT_PROBE_BLEND_BAND, 0.0f, 1.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const app::Entity cube = red_probe(c.cube);
        EXPECT_EQ(off_pixels(shot(), red_, c.weight), 0u);
        // A cube left behind would still light the sphere in the next case.
        world().despawn(cube);
    }
}

TEST_F(LightProbeTest, ACubeFadesIntoTheCamerasEnvironmentOverTheBandInsideItsFace) {
    // The cube spans x from -4 to 0; its side is 4, so the band is 0.4 deep.
    red_probe(placed({-2, 0, 0}, Eigen::Vector3f::Constant(4)));
    // The weight rises from 0 at the face x = 0 to 1 at x = -0.4, so x = -0.1 gives 0.25. The
    // other faces are at least 1 away from the sphere, so their bands play no part.
    const float band = 4.0f * LIGHT_PROBE_BLEND_BAND;
    EXPECT_EQ(off_pixels(shot(), red_, [&](const Eigen::Vector3f& p) { return std::clamp(-p.x() / band, 0.0f, 1.0f); }), 0u);
}

TEST_F(LightProbeTest, WhereCubesOverlapTheProbeWithTheNearestCentreLights) {
    // Both cubes hold the whole sphere and every point of it is nearer to the
    // green centre (0.5, 0, 0) than to the red one, whether the green probe
    // is the nearer to the camera or the red one is.
    const Eigen::Vector3f green(0.0f, 0.8f, 0.0f);
    struct Case {
        std::string name;
        Eigen::Vector3f red_centre;
    };
    // The camera is at (0, 0, 4), about 4.03 from the green centre. The red centre is about 4.27
    // away in the first case and 2.92 in the second, so ranking by distance to the camera would
    // pick red there.
    for (const Case& c : {Case{"green nearer to the camera", {1.5f, 0, 0}}, Case{"red nearer to the camera", {1.5f, 0, 1.5f}}}) {
        SCOPED_TRACE(c.name);
        const app::Entity red_cube = red_probe(placed(c.red_centre, Eigen::Vector3f::Constant(8)));
        const app::Entity green_cube = probe(green, placed({0.5f, 0, 0}, Eigen::Vector3f::Constant(6)));
        EXPECT_EQ(off_pixels(shot(), green, [](const Eigen::Vector3f&) { return 1.0f; }), 0u);
        world().despawn(red_cube);
        world().despawn(green_cube);
    }
}

TEST_F(LightProbeTest, AViewTakesTheProbesNearestToItsCameraAndNamesItOnceWhenItLeavesSomeOut) {
    vorrik_log::testing::LogCapture log("render_platform::render");
    struct Case {
        std::size_t nearer;
        float weight;
        int named;
    };
    // One fewer than the limit leaves a slot for the red probe, which then lights the sphere
    // without a message. At the limit the nearer cubes take every slot, so the camera's
    // environment shows and one message is due.
    for (const Case& c : {Case{MAX_LIGHT_PROBES - 1, 1.0f, 0}, Case{MAX_LIGHT_PROBES, 0.0f, 1}}) {
        SCOPED_TRACE(c.nearer);
        // Small cubes beside the camera that hold none of the sphere.
        std::vector<app::Entity> cubes;
        for (std::size_t i = 0; i < c.nearer; ++i) {
            // The ring has radius 2 at z = 3, so its centres are sqrt(4 + 1), about 2.24, from the
            // camera, against 4 for the red cube. With a side of 0.5 they reach down to z = 2.75,
            // clear of the sphere.
            const float angle = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(c.nearer);
            cubes.push_back(probe({0, 1, 0}, placed({2.0f * std::cos(angle), 2.0f * std::sin(angle), 3.0f}, Eigen::Vector3f::Constant(0.5f))));
        }
        cubes.push_back(red_probe(placed({0, 0, 0}, Eigen::Vector3f::Constant(4))));
        // A second frame follows in the check below, so a message repeated per frame would be
        // counted twice.
        shot();
        EXPECT_EQ(off_pixels(shot(), red_, [&](const Eigen::Vector3f&) { return c.weight; }), 0u);
        const auto messages = log.messages();
        const std::string named = "camera " + app::debug_string(camera_) + " is lit by the " + std::to_string(MAX_LIGHT_PROBES);
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [&](const std::string& m) { return m.starts_with(named); }), c.named);
        for (const app::Entity cube : cubes) world().despawn(cube);
    }
}

TEST_F(LightProbeTest, AProbeThatPlacesNoCubeOrHasNoCubeMapsLightsNothingAndIsNamedOnce) {
    vorrik_log::testing::LogCapture log("render_platform::render");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::string name;
        app::Transform cube;
        Eigen::Quaternionf maps_rotation;
        bool flat_maps;
    };
    const Eigen::Quaternionf none = Eigen::Quaternionf::Identity();
    // Each case spoils one thing and keeps the rest valid. The cube would otherwise hold the whole
    // sphere, so a probe that was wrongly accepted would show as red.
    const Case cases[] = {
        {"a zero side", placed({0, 0, 0}, {4, 0, 4}), none, false},
        {"a position that is not a number", placed({nan, 0, 0}, Eigen::Vector3f::Constant(4)), none, false},
        {"a zero turn", placed({0, 0, 0}, Eigen::Vector3f::Constant(4), Eigen::Quaternionf(0, 0, 0, 0)), none, false},
        {"maps turned by zero", placed({0, 0, 0}, Eigen::Vector3f::Constant(4)), Eigen::Quaternionf(0, 0, 0, 0), false},
        {"flat maps", placed({0, 0, 0}, Eigen::Vector3f::Constant(4)), none, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvironmentMapLight light = testing::environment_light(assets<Image>(), testing::constant_cube(red_), testing::constant_cube(red_), kProbeIntensity);
        // Turns the cube map into a plain image of one layer: the view is dropped and the data cut
        // to the first of the six faces, so that size and layer count agree.
        if (c.flat_maps) {
            Image flat = testing::constant_cube(red_);
            flat.array_layers = 1;
            flat.view.reset();
            flat.data.resize(flat.data.size() / 6);
            // This add has to copy, because the next one moves `flat` away.
            light.diffuse_map = assets<Image>().add(flat);
            light.specular_map = assets<Image>().add(std::move(flat));
        }
        light.rotation = c.maps_rotation;
        const app::Entity cube = world().spawn(LightProbe{}, std::move(light), c.cube);
        // Drawn twice, here and in the check, to show that the message comes once and not per
        // frame.
        shot();
        EXPECT_EQ(off_pixels(shot(), red_, [](const Eigen::Vector3f&) { return 0.0f; }), 0u);
        const auto messages = log.messages();
        const std::string named = "light probe " + app::debug_string(cube) + " lights nothing";
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [&](const std::string& m) { return m.starts_with(named); }), 1);
        world().despawn(cube);
    }
}

TEST_F(LightProbeTest, AProbeWhoseMapsAreNotInTheStoreIsLeftOutSilently) {
    vorrik_log::testing::LogCapture log("render_platform::render");
    EnvironmentMapLight light = testing::environment_light(assets<Image>(), testing::constant_cube(red_), testing::constant_cube(red_), kProbeIntensity);
    // The light keeps its handle, but the store no longer has the image. The diffuse map is still
    // there, so a single missing map is enough to leave the probe out.
    assets<Image>().remove(light.specular_map.id());
    world().spawn(LightProbe{}, std::move(light), placed({0, 0, 0}, Eigen::Vector3f::Constant(4)));
    shot();
    EXPECT_EQ(off_pixels(shot(), red_, [](const Eigen::Vector3f&) { return 0.0f; }), 0u);
    const auto messages = log.messages();
    // The prefix names no entity, so a message about any light probe would be counted.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [](const std::string& m) { return m.starts_with("light probe"); }), 0);
}

}  // namespace
}  // namespace render_platform::render
