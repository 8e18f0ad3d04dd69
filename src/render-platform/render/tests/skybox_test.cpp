// The skybox against closed forms: a camera inside a cube of six flat
// faces sees each face's colour times the brightness, exposed, along each
// axis, and the skybox's rotation turns the faces.

#include "test_support/environment_cubes.hpp"
#include "test_support/render_fixture.hpp"
#include "test_support/sphere_pixels.hpp"

#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/view_nodes.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <algorithm>
#include <array>
#include <functional>
#include <string>

namespace render_platform::render {
namespace {

using testing::hdr_pixel;
using testing::RenderTest;

// The size is even, so pixel 64 lies half a pixel off the view axis. The faces are flat colours,
// so this offset does not change what the centre pixel reads.
constexpr std::uint32_t kSize = 128;
constexpr float kBrightness = 500.0f;

// Indexed in the order that face_of returns and kAxes lists, so index 5 is -Z. The six colours are
// all different, so a swapped or mirrored face shows as a wrong colour.
const std::array<Eigen::Vector3f, 6> kFaces = {
    Eigen::Vector3f(0.9f, 0.1f, 0.1f), Eigen::Vector3f(0.1f, 0.9f, 0.1f), Eigen::Vector3f(0.1f, 0.1f, 0.9f),
    Eigen::Vector3f(0.9f, 0.9f, 0.1f), Eigen::Vector3f(0.1f, 0.9f, 0.9f), Eigen::Vector3f(0.9f, 0.1f, 0.9f),
};
const std::array<Eigen::Vector3f, 6> kAxes = {
    Eigen::Vector3f::UnitX(), -Eigen::Vector3f::UnitX(), Eigen::Vector3f::UnitY(),
    -Eigen::Vector3f::UnitY(), Eigen::Vector3f::UnitZ(), -Eigen::Vector3f::UnitZ(),
};

// The cube face (+X, -X, +Y, -Y, +Z, -Z) a direction points at.
std::size_t face_of(const Eigen::Vector3f& direction) {
    // The largest absolute component picks the axis and its sign picks the odd or even slot: (0,
    // 0, -1) gives axis 2 and so 2 * 2 + 1 = 5. Small rounding residue in the other two
    // components, as a rotation leaves, does not change the answer.
    Eigen::Index axis = 0;
    direction.cwiseAbs().maxCoeff(&axis);
    return static_cast<std::size_t>(2 * axis + (direction[axis] < 0.0f ? 1 : 0));
}

Eigen::Vector3f reinhard(const Eigen::Vector3f& c) { return c.array() / (1.0f + c.array()); }

class SkyboxTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // This holds for the whole fixture, although only the cases that insert DeferredPrepass
        // ask for the deferred path.
        world().resource_mut<ViewNodes>().bypass_change_detection().light_deferred();
        sky = assets<Image>().add(testing::face_colour_cube(kFaces));
    }

    /// The centre pixel of a camera at the origin looking along `forward`
    /// under `skybox`, the camera dressed by `dress`, read from an
    /// rgba16float target.
    Eigen::Vector3f centre(const Eigen::Vector3f& forward, const Skybox& skybox, const std::function<void(app::Entity)>& dress = {}) {
        // Each call makes its own target and camera and removes the camera again, so one test can
        // look along many axes without an earlier view staying in the world.
        const app::Handle<Image> image = target(kSize, kSize, TextureFormat::rgba16_float);
        const app::Entity camera = spawn_camera(image, testing::looking(Eigen::Vector3f::Zero(), forward));
        world().insert(camera, skybox);
        // Runs after the skybox is inserted and before the frame is captured, so the added
        // components count for the picture. The default is an empty function, and calling that
        // would throw.
        if (dress) dress(camera);
        const Image shot = capture(image);
        world().despawn(camera);
        return hdr_pixel(shot, kSize / 2, kSize / 2);
    }

    // Held for the length of a test: an asset is removed from its store once its last handle goes.
    app::Handle<Image> sky;
};

TEST_F(SkyboxTest, EachAxisSeesItsFaceTimesTheBrightnessExposed) {
    const float exposure = Exposure{}.exposure();
    for (std::size_t face = 0; face < 6; ++face) {
        SCOPED_TRACE("face " + std::to_string(face));
        // No tone mapping enters here: the float target is expected to hold the plain product,
        // with no clamp at 1.
        const Eigen::Vector3f expected = kFaces[face] * kBrightness * exposure;
        const Eigen::Vector3f got = centre(kAxes[face], Skybox{sky, kBrightness, Eigen::Quaternionf::Identity()});
        // isApprox compares the length of the difference with 2e-3 times the shorter vector's
        // length, so the tolerance is relative to the colour's brightness.
        EXPECT_TRUE(got.isApprox(expected, 2e-3f)) << got.transpose() << " expected " << expected.transpose();
    }
}

TEST_F(SkyboxTest, AQuarterTurnMovesTheColoursToTheNextFace) {
    // The cube is sampled with the rotation undone: a quarter turn about +Y
    // shows along -Z what lay along -X, along +X what lay along -Z.
    const Eigen::Quaternionf turn(Eigen::AngleAxisf(0.5f * 3.14159265f, Eigen::Vector3f::UnitY()));
    const float exposure = Exposure{}.exposure();
    for (std::size_t face = 0; face < 6; ++face) {
        SCOPED_TRACE("looking along axis " + std::to_string(face));
        // The conjugate of a unit quaternion is its inverse, so this finds the face that the turn
        // brought into view. Looking along +X (index 0), the undone turn gives +Z, so seen is 4
        // and the expected colour is kFaces[4]. The check below makes sure the other four
        // directions really change face, or a rotation that is ignored could pass.
        const std::size_t seen = face_of(turn.conjugate() * kAxes[face]);
        // The turn's axis keeps its own faces.
        EXPECT_EQ(seen == face, face == 2 || face == 3);
        const Eigen::Vector3f expected = kFaces[seen] * kBrightness * exposure;
        const Eigen::Vector3f got = centre(kAxes[face], Skybox{sky, kBrightness, turn});
        EXPECT_TRUE(got.isApprox(expected, 2e-3f)) << got.transpose() << " expected " << expected.transpose();
    }
}

TEST_F(SkyboxTest, ExposureAndToneMappingApplyAsForMeshes) {
    struct Case {
        std::string name;
        std::function<void(app::Entity)> dress;
        bool tonemapped;
        // Goes into the expected colour, so it must equal the exposure the camera has after dress:
        // 8.7 where dress inserts Exposure, the default elsewhere.
        float ev100;
    };
    // The two deferred cases differ only in Hdr and expect the same colour, so both places of tone
    // mapping must agree. The last case also asks for reinhard but has neither Hdr nor
    // DeferredPrepass, and the sky is expected to stay as exposed.
    const Case cases[] = {
        {"forward, brighter exposure", [&](app::Entity c) { world().insert(c, Exposure{8.7f}); }, false, 8.7f},
        {"deferred, tone-mapped in the output phase",
         [&](app::Entity c) { world().insert(c, DepthPrepass{}, DeferredPrepass{}, Hdr{}, Tonemapping::reinhard); }, true, Exposure{}.ev100},
        {"deferred, tone-mapped in the shader", [&](app::Entity c) { world().insert(c, DepthPrepass{}, DeferredPrepass{}, Tonemapping::reinhard); },
         true, Exposure{}.ev100},
        {"prepass, not tone-mapped", [&](app::Entity c) { world().insert(c, DepthPrepass{}, Tonemapping::reinhard); }, false, Exposure{}.ev100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Eigen::Vector3f exposed = kFaces[5] * kBrightness * Exposure{c.ev100}.exposure();
        // Exposure comes before the curve, and the order matters because the curve is not linear:
        // 1 halved and then mapped gives 0.5 / 1.5 = 0.33, while mapped and then halved it gives
        // 0.25.
        const Eigen::Vector3f expected = c.tonemapped ? reinhard(exposed) : exposed;
        const Eigen::Vector3f got = centre(-Eigen::Vector3f::UnitZ(), Skybox{sky, kBrightness, Eigen::Quaternionf::Identity()}, c.dress);
        EXPECT_TRUE(got.isApprox(expected, 2e-3f)) << got.transpose() << " expected " << expected.transpose();
    }
}

TEST_F(SkyboxTest, MeshesHideTheSkyAndBlendedOnesAreDrawnOverIt) {
    // A red opaque plane covers the left half, a half-transparent white one
    // the whole view in front of it.
    const app::Handle<Image> image = target(kSize, kSize, TextureFormat::rgba16_float);
    const app::Entity camera = spawn_camera(image, app::Transform());
    world().insert(camera, Skybox{sky, kBrightness, Eigen::Quaternionf::Identity()});
    StandardMaterial red;
    red.base_color = {1.0f, 0.0f, 0.0f, 1.0f};
    red.unlit = true;
    StandardMaterial veil;
    veil.base_color = {1.0f, 1.0f, 1.0f, 0.5f};
    veil.unlit = true;
    veil.alpha_mode = AlphaBlend{};
    // Ten units wide and centred on x = -5, the plane ends at x = 0, the middle of the view. The
    // quarter turn about X takes the plane's +Y normal to +Z, towards the camera.
    app::Transform left = app::Transform::from_xyz(-5.0f, 0.0f, -5.0f);
    left.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(0.5f * 3.14159265f, Eigen::Vector3f::UnitX()));
    spawn_mesh(Mesh::plane(10.0f), assets<StandardMaterial>().add(red), left);
    app::Transform front = app::Transform::from_xyz(0.0f, 0.0f, -2.0f);
    front.rotation = left.rotation;
    spawn_mesh(Mesh::plane(10.0f), assets<StandardMaterial>().add(veil), front);
    const Image shot = capture(image);
    const Eigen::Vector3f sky_colour = kFaces[5] * kBrightness * Exposure{}.exposure();
    // The veil blends half of its white with half of what lies behind, so red gives (1, 0.5, 0.5).
    // The unlit colours enter without exposure, while the sky's is exposed.
    const Eigen::Vector3f on_plane = 0.5f * Eigen::Vector3f(1.0f, 0.0f, 0.0f) + 0.5f * Eigen::Vector3f::Ones();
    const Eigen::Vector3f on_sky = 0.5f * sky_colour + 0.5f * Eigen::Vector3f::Ones();
    // Columns 32 and 96 lie far from the plane's edge at 64. The first fails if the sky covers
    // opaque meshes, the second if the sky is drawn after the blended veil.
    EXPECT_TRUE(hdr_pixel(shot, kSize / 4, kSize / 2).isApprox(on_plane, 2e-3f)) << hdr_pixel(shot, kSize / 4, kSize / 2).transpose();
    EXPECT_TRUE(hdr_pixel(shot, 3 * kSize / 4, kSize / 2).isApprox(on_sky, 2e-3f)) << hdr_pixel(shot, 3 * kSize / 4, kSize / 2).transpose();
}

TEST_F(SkyboxTest, ARefusedSkyboxIsLoggedOnceAndTheClearColourStays) {
    // The expected text is a function because it names the camera, which exists only once the loop
    // has spawned it.
    struct Case {
        std::string name;
        Skybox skybox;
        // The message, given the camera.
        std::function<std::string(app::Entity)> expected;
    };
    const auto of_camera = [](std::string why) {
        // Captures why by value, since the parameter is gone by the time the loop calls the
        // lambda.
        return [why](app::Entity camera) { return "the skybox of camera " + app::debug_string(camera) + " is not drawn: " + why; };
    };
    // A 2:1 panorama given as a skybox without a grid of faces.
    const app::Handle<Image> flat =
        assets<Image>().add(Image::from_pixels(2, 1, TextureFormat::rgba8_unorm_srgb, {255, 255, 255, 255, 255, 255, 255, 255}));
    // Six faces of 4 x 2 texels: the device takes no such cube, and the
    // frames that show it must go on without it.
    Image oblong = Image::from_pixels(4, 12, TextureFormat::rgba8_unorm_srgb, std::vector<std::uint8_t>(4 * 12 * 4, 255));
    // Reshapes the image without touching its bytes: 4 x 12 texels and 6 layers of 4 x 2 are both
    // 48 texels, or 192 bytes.
    oblong.height = 2;
    oblong.array_layers = 6;
    oblong.view = TextureViewDimension::cube;
    const app::Handle<Image> not_square = assets<Image>().add(std::move(oblong));
    const std::string not_square_message = "image " + app::debug_string(not_square.id().value()) +
                                           " is not drawn: image \"image\" (4 x 2 rgba8unorm-srgb): a cube needs square faces and a multiple of 6 layers";
    const float nan = std::nanf("");
    // Eigen's constructor takes w first, so the third case has a NaN in w alone. The last case's
    // message names the image and not the camera, so its function ignores the argument.
    const Case cases[] = {
        {"a 2-D image", Skybox{flat, kBrightness, Eigen::Quaternionf::Identity()},
         of_camera("its image \"" + app::debug_string(flat.id().value()) +
                   "\" of 2x1 is not a cube: without a grid of faces it is one cell of 2x1, and a cube needs six square faces")},
        {"a zero rotation", Skybox{sky, kBrightness, Eigen::Quaternionf(0.0f, 0.0f, 0.0f, 0.0f)}, of_camera("its rotation or brightness is not finite or is zero")},
        {"a rotation of NaNs", Skybox{sky, kBrightness, Eigen::Quaternionf(nan, 0.0f, 0.0f, 0.0f)}, of_camera("its rotation or brightness is not finite or is zero")},
        {"a cube of faces that are not square", Skybox{not_square, kBrightness, Eigen::Quaternionf::Identity()},
         [&](app::Entity) { return not_square_message; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, opened before the camera exists, so the count below covers
        // this case's messages alone.
        vorrik_log::testing::LogCapture log("render_platform::render");
        ASSERT_TRUE(log.installed());
        const app::Handle<Image> image = target(kSize, kSize, TextureFormat::rgba16_float);
        const app::Entity camera = spawn_camera(image, app::Transform());
        world().insert(camera, c.skybox);
        // One frame more than the capture needs, so a message written on each frame would be
        // counted more than once.
        app.update();
        const Image shot = capture(image);
        const Eigen::Vector3f clear = ClearColor{}.color.head<3>();
        EXPECT_TRUE(hdr_pixel(shot, kSize / 2, kSize / 2).isApprox(clear, 2e-3f)) << hdr_pixel(shot, kSize / 2, kSize / 2).transpose();
        const std::string expected = c.expected(camera);
        const std::vector<std::string> messages = log.messages();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), expected), 1) << ::testing::PrintToString(messages);
        // Without this the refused skybox would still be in the world during the next case.
        world().despawn(camera);
    }
}

}  // namespace
}  // namespace render_platform::render
