// A scene material that names a loaded file texture shows it when drawn.

#include <render_toolkit/io/material.hpp>
#include <render_toolkit/io/texture/ktx2_image_loader.hpp>
#include <render_toolkit/io/texture/load_textures.hpp>
#include <render_toolkit/io/texture/mip_texture_loader.hpp>

#include "image_fixtures.hpp"
#include "test_support/render_fixture.hpp"

#include <gltf_ibl_sampler_sys/ktx2.hpp>
#include <render_platform/app/default_plugins.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace render_toolkit::io::texture {
namespace {

namespace app = render_platform::app;
namespace render = render_platform::render;
namespace visual = tarquen_scene_descriptor::visual;
using render::testing::pixel;
using render::testing::Rgba;

// Runs a texture file through the whole path from disk to pixels: write_texture puts it in a
// temporary asset folder, material_with loads it and builds the standard material, and draw_plane
// renders that material for the tests to sample. The handle in image links the steps, since
// load_state reports on the texture last requested through it.
class SceneRenderTest : public render::testing::RenderTest {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "render-toolkit-texture-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the writable buffer, and pattern
        // holds the real folder name only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        app::AssetPlugin assets;
        // The folder has to be set before the plugin is moved into the app, as asset paths in
        // these tests are relative to it.
        assets.file_path = root;
        app.add_plugins(app::TimePlugin(), std::move(assets));
        RenderTest::SetUp();
        // Both loaders are registered before a test can request a file; PNG and KTX2 textures are
        // each read in the tests below.
        register_mip_texture_loader(app);
        register_ktx2_image_loader(app);
        // Cancels the default exposure, so brightness times exposure is 1 and a material lit by
        // ambient light alone comes out close to its own colour. The tests with a sun set this
        // back to 0.
        world().resource_mut<render::AmbientLight>()->brightness = 1.0f / render::Exposure{}.exposure();
    }
    void TearDown() override {
        RenderTest::TearDown();
        // Removed after the base fixture has been torn down, so the folder outlives the base's own
        // cleanup.
        std::filesystem::remove_all(root);
    }

    /// Writes `bytes` as the file `name` beside the scene's folder.
    void write_texture(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        // Scenes are loaded as "scenes/a", so a source of "../tex/x.png" resolves to
        // "scenes/tex/x.png" below root, which is this folder.
        std::filesystem::create_directories(root / "scenes/tex");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a load can ask for it.
        std::ofstream(root / "scenes/tex" / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    /// The standard material of a scene material of `color` naming `texture`,
    /// after frames that let the texture's load end in `Loaded` or `Failed`.
    render::StandardMaterial material_of(const visual::Texture& texture, const visual::Color& color) {
        visual::Material described;
        // This name has to match the key in the map passed below, which is how the material finds
        // its texture.
        described.texture_name = "texture";
        described.color = color;
        described.metallic = 0.0f;
        return material_with(described, {{"texture", texture}});
    }

    /// The standard material of `described`, whose scene's textures are the one of
    /// `textures`, after frames that let that texture's load end in `Loaded` or `Failed`.
    render::StandardMaterial material_with(const visual::Material& described, const std::map<std::string, visual::Texture>& textures) {
        const app::AssetServer& server = world().resource<app::AssetServer>();
        // The reads collected from the material decide which of its textures are loaded as data,
        // such as normal maps, and which as colour; the two kinds come back in separate maps.
        const LoadedTextures loaded = load_textures(textures, server, app::AssetPath(std::filesystem::path("scenes/a")), 1,
                                                    material::texture_reads({{"material", described}}));
        const std::unique_ptr<shader::CommonMaterial> material = material::create_material(described, loaded.images, loaded.data_images);
        const auto* standard = material->downcast<render::StandardMaterial>();
        if (standard == nullptr) {
            ADD_FAILURE() << "not a standard material";
            return {};
        }
        // Only the first entry is followed, so textures must not be empty, and a second texture
        // would not be waited for.
        const std::string& name = textures.begin()->first;
        // A texture read as data is looked up first, because a normal map is found in data_images
        // and a colour texture in images.
        image = loaded.data_images.contains(name) ? loaded.data_images.at(name) : loaded.images.at(name).first;
        // Bounds the wait so that a stuck load cannot hang the run. If time runs out the material
        // is still returned, and the caller's check of load_state fails.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        // A handle without a recorded state counts as still loading, so the loop does not stop
        // before the server has begun. Each update runs one frame, which lets the load progress.
        while (std::holds_alternative<app::Loading>(server.get_load_state(image).value_or(app::Loading{})) &&
               std::chrono::steady_clock::now() < give_up) {
            app.update();
        }
        // Returns a copy, as the object behind standard is destroyed with material when this
        // function ends.
        return *standard;
    }

    // Here a missing state reads as NotLoaded, unlike in the wait loop, so it can pass for neither
    // Loaded nor Failed.
    app::LoadState load_state() { return world().resource<app::AssetServer>().get_load_state(image).value_or(app::NotLoaded{}); }

    /// A 2 x 2 plane of `material` filling an orthographic view from above, 64 x 64:
    /// its first texture row (world -z) at the top, its first column (world -x) on the left.
    render::Image draw_plane(const render::StandardMaterial& material) {
        render::Mesh mesh = render::Mesh::plane(2.0f);
        // A normal map is applied in tangent space, so the mesh needs tangents for the dome and
        // flat-map tests.
        render::generate_tangents(mesh);
        const app::Entity plane = spawn_mesh(std::move(mesh), assets<render::StandardMaterial>().add(material), app::Transform());
        const app::Handle<render::Image> target_image = target(64, 64);
        render::Camera camera;
        camera.clear_color = render::ClearColorCustom{{0, 0, 0, 1}};
        render::OrthographicProjection ortho;
        // Two world units fill the 64 pixels of height, so one unit covers 32 pixels and the plane
        // meets the picture's edges.
        ortho.scaling_mode = render::ScalingFixedVertical{2.0f};
        const app::Entity eye = spawn_camera(target_image, render::testing::looking({0, 5, 0}, {0, -1, 0}), app::RenderLayers(), camera);
        world().insert(eye, render::Projection{ortho});
        render::Image shot = capture(target_image);
        // Plane and camera are removed once the picture is taken; otherwise a second call in the
        // same test would draw over the leftovers of the first.
        world().despawn(plane);
        world().despawn(eye);
        return shot;
    }

    std::filesystem::path root;
    /// The texture of the last `material_of`.
    ImageHandle image;
};

TEST_F(SceneRenderTest, AMaterialShowsTheCompressedFileTextureItNames) {
    // 32 x 32 texels in four flat quadrants of colours BC3 keeps exactly.
    const Rgba quadrants[2][2] = {{{255, 0, 0, 255}, {0, 255, 0, 255}}, {{0, 0, 255, 255}, {255, 255, 0, 255}}};
    std::vector<std::uint8_t> texels;
    // The colours change at texel 16, a multiple of BC3's block size of 4, so no block mixes two
    // colours.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) texels.insert(texels.end(), quadrants[y / 16][x / 16].begin(), quadrants[y / 16][x / 16].end());
    }
    write_texture("quads.png", testing::encode_png(texels, 32, 32));
    visual::Texture texture;
    texture.source.value = visual::TextureSource::File{"../tex/quads.png"};
    texture.compress = true;
    texture.gen_mipmaps = true;
    const render::StandardMaterial standard = material_of(texture, {1, 1, 1, 1});
    ASSERT_TRUE(std::holds_alternative<app::Loaded>(load_state()));
    const render::Image* stored = world().resource<app::Assets<render::Image>>().get(image.id());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->format, render::TextureFormat::bc3_rgba_unorm_srgb);
    // The full chain of a 32 x 32 image is 32, 16, 8, 4, 2, 1.
    EXPECT_EQ(stored->mip_level_count, 6u);

    const render::Image shot = draw_plane(standard);
    // One pixel inside each quadrant, away from the colour boundaries.
    const std::pair<std::uint32_t, std::uint32_t> at[2][2] = {{{20, 8}, {52, 20}}, {{8, 44}, {44, 56}}};
    for (int qy = 0; qy < 2; ++qy) {
        for (int qx = 0; qx < 2; ++qx) {
            // The picture shows each texel as 2 x 2 pixels, so the quadrants meet at pixel 32.
            // Four different off-centre points also catch a flipped or swapped axis.
            const Rgba got = pixel(shot, at[qy][qx].first, at[qy][qx].second);
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], quadrants[qy][qx][k], 2) << "quadrant " << qx << "," << qy << " channel " << k;
        }
    }
}

TEST_F(SceneRenderTest, ATextureThatCannotBeLoadedIsReportedOnceAndTheMaterialKeepsItsColour) {
    std::vector<std::uint8_t> huge = testing::encode_png(std::vector<std::uint8_t>(4, 255), 1, 1);
    // The header claims 16384 x 16384 RGBA pixels, 1 GiB decoded: past the
    // decoding bound, though within what the codec itself would try.
    for (const std::size_t at : {16u, 20u}) {
        // PNG stores the width at byte 16 and the height at byte 20, both big-endian, so these
        // four bytes read as 0x4000 = 16384.
        const std::uint8_t side[] = {0x00, 0x00, 0x40, 0x00};
        std::copy(std::begin(side), std::end(side), huge.begin() + static_cast<std::ptrdiff_t>(at));
    }
    struct Case {
        const char* file;
        std::optional<std::vector<std::uint8_t>> bytes;
        const char* reason;
    };
    // An empty bytes value means that the file is never written. The three cases fail at different
    // points: at the size limit, at opening the file and at decoding it.
    const Case cases[] = {
        {"huge.png", huge, "an image of 16384x16384 exceeds the decoding limit"},
        {"missing.png", std::nullopt, "Path not found"},
        {"garbage.png", std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, "Could not load texture file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.bytes) write_texture(c.file, *c.bytes);
        // Created anew for each case and before the load, so the count below covers the load and
        // the drawing of this file alone.
        const vorrik_log::testing::LogCapture log("render_platform::app");
        visual::Texture texture;
        texture.source.value = visual::TextureSource::File{std::string("../tex/") + c.file};
        const render::StandardMaterial standard = material_of(texture, {1, 0, 0, 1});
        ASSERT_TRUE(std::holds_alternative<app::Failed>(load_state()));
        const Rgba centre = pixel(draw_plane(standard), 32, 32);
        EXPECT_GT(centre[0], 200) << "red";
        EXPECT_LT(centre[1], 30);
        EXPECT_LT(centre[2], 30);

        const std::vector<std::string> messages = log.messages();
        // Stops the test unless there is exactly one message, which also keeps the index 0 below
        // valid.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(c.file), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
    }
}

TEST_F(SceneRenderTest, ACubeImageInATwoDimensionalSlotIsRefusedOnceAndTheMaterialKeepsItsColour) {
    // A KTX2 file always loads as a cube: 4 x 4 green texels on each face.
    IBLLib::ktx2::Texture cube;
    cube.vkFormat = 37;
    cube.width = cube.height = 4;
    cube.faceCount = 6;
    std::vector<std::byte> face;
    // 16 texels of 4 bytes make the 64 bytes of one face.
    for (int i = 0; i < 16; ++i) face.insert(face.end(), {std::byte{0}, std::byte{255}, std::byte{0}, std::byte{255}});
    // One outer entry holding six equal faces: a single level with all sides green, so any
    // sampling of the cube would show up against the red material.
    cube.images = {std::vector<std::vector<std::byte>>(6, face)};
    const std::vector<std::byte> file = IBLLib::ktx2::write(cube);
    std::vector<std::uint8_t> bytes(file.size());
    std::memcpy(bytes.data(), file.data(), file.size());
    write_texture("cube.ktx2", bytes);
    visual::Texture texture;
    texture.source.value = visual::TextureSource::File{"../tex/cube.ktx2"};
    const render::StandardMaterial standard = material_of(texture, {1, 0, 0, 1});
    ASSERT_TRUE(std::holds_alternative<app::Loaded>(load_state()));
    // Starts after the load has ended, so only messages from drawing are counted. The material is
    // drawn twice below and one message is expected, which proves that the refusal is not
    // repeated.
    const vorrik_log::testing::LogCapture log("render_platform::render");
    for (int frame = 0; frame < 2; ++frame) {
        const Rgba centre = pixel(draw_plane(standard), 32, 32);
        EXPECT_GT(centre[0], 200) << "red";
        EXPECT_LT(centre[1], 30);
        EXPECT_LT(centre[2], 30);
    }
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Texture \"scenes/tex/cube.ktx2\" is not a 2-D image: the standard material does not "
                                                       "support cube-map or skybox images"});
}

// A normal map whose red runs to the image's right and green to its top, as
// glTF and most tools write them: a dome's side that faces the light is
// brighter, whichever origin the material's texture coordinates have.
TEST_F(SceneRenderTest, ANormalMappedDomeIsBrightOnTheSideFacingTheLightForBothTextureOrigins) {
    constexpr int kSide = 32;
    // In texels: 0.35 * 32 = 11.2, which leaves a flat border around the dome.
    constexpr float kRadius = 0.35f * kSide;
    std::vector<std::uint8_t> texels;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // x to the right, y to the top of the image.
            const Eigen::Vector2f offset(x + 0.5f - 0.5f * kSide, 0.5f * kSide - (y + 0.5f));
            // What remains of the squared radius is the squared height of the sphere, so offset
            // and height divided by the radius form a unit normal. Zero or less means outside the
            // dome, where the normal points straight up.
            const float lift = kRadius * kRadius - offset.squaredNorm();
            const Eigen::Vector3f normal =
                lift > 0.0f ? Eigen::Vector3f(Eigen::Vector3f(offset.x(), offset.y(), std::sqrt(lift)) / kRadius) : Eigen::Vector3f::UnitZ();
            // Maps -1..1 to 0..255: -1 gives 0, 1 gives 255, and 0 gives 127.5, which rounds to
            // 128.
            for (int k = 0; k < 3; ++k) texels.push_back(static_cast<std::uint8_t>(std::lround((normal[k] + 1.0f) * 127.5f)));
            texels.push_back(255);
        }
    }
    write_texture("dome.png", testing::encode_png(texels, kSide, kSide));
    visual::Texture texture;
    texture.source.value = visual::TextureSource::File{"../tex/dome.png"};
    texture.color_space = visual::ColorSpace::Linear;
    // Ambient light would brighten both sides alike and shrink the difference measured below.
    world().resource_mut<render::AmbientLight>()->brightness = 0.0f;

    // Where the dome's slopes are drawn: to the picture's right (world +x), left, top (world -z) and bottom.
    const std::pair<std::uint32_t, std::uint32_t> right{45, 32}, left{19, 32}, top{32, 19}, bottom{32, 45};
    struct Light {
        const char* from;
        Eigen::Vector3f towards_light;
        // Entries are compared by index: 0 pairs the points left and right of the centre, 1 those
        // above and below. The points lie 13 pixels, or 6.5 texels, from the centre, well within
        // the radius of 11.2.
        std::pair<std::uint32_t, std::uint32_t> lit[2], unlit[2];
    };
    // The two directions are mirrored across the plane, so a side that is bright for some other
    // reason than the map fails under one of them.
    const Light lights[] = {
        {"the right and the top", Eigen::Vector3f(1.0f, 1.0f, -1.0f), {right, top}, {left, bottom}},
        {"the left and the bottom", Eigen::Vector3f(-1.0f, 1.0f, 1.0f), {left, bottom}, {right, top}},
    };
    for (const visual::TexcoordOrigin origin : {visual::TexcoordOrigin::TopLeft, visual::TexcoordOrigin::BottomLeft}) {
        visual::Material described;
        described.color = {1, 1, 1, 1};
        described.metallic = 0.0f;
        described.roughness = 1.0f;
        described.tex_origin = origin;
        // The texture is attached as a layer with the Normal role, not through texture_name, so it
        // ends up in normal_map_texture.
        described.layers = {visual::Layer{"dome", visual::MaterialRole::Normal}};
        const render::StandardMaterial standard = material_with(described, {{"dome", texture}});
        ASSERT_TRUE(std::holds_alternative<app::Loaded>(load_state()));
        ASSERT_TRUE(standard.normal_map_texture.has_value());
        for (const Light& light : lights) {
            SCOPED_TRACE(std::string(origin == visual::TexcoordOrigin::TopLeft ? "top-left" : "bottom-left") + " origin, lit from " + light.from);
            render::DirectionalLight sun;
            sun.illuminance = 2000.0f;
            // The light shines along its viewing direction, so the vector towards it is negated.
            const app::Entity lamp = world().spawn(sun, render::testing::looking(Eigen::Vector3f::Zero(), -light.towards_light));
            const render::Image shot = draw_plane(standard);
            // Must go before the next direction is tried, or two opposite suns would light both
            // sides.
            world().despawn(lamp);
            for (int side = 0; side < 2; ++side) {
                const int lit = pixel(shot, light.lit[side].first, light.lit[side].second)[0];
                const int unlit = pixel(shot, light.unlit[side].first, light.unlit[side].second)[0];
                // If green were read upside down for one origin, "across" would still pass and "up
                // and down" would fail.
                EXPECT_GT(lit, unlit + 60) << (side == 0 ? "across" : "up and down");
            }
        }
    }
}

// A flat normal map (every texel 128, 128, 255) bends no normal: whatever
// colour space its texture declares, the plane shades as the plain one.
TEST_F(SceneRenderTest, AFlatNormalMapShadesLikeThePlainPlaneWhateverItsColourSpace) {
    write_texture("flat_normal.png", testing::encode_png(testing::flat(8, 8, {128, 128, 255, 255}), 8, 8));
    world().resource_mut<render::AmbientLight>()->brightness = 0.0f;
    render::DirectionalLight sun;
    sun.illuminance = 2000.0f;
    // From the side, so that a bent normal shows.
    const app::Entity lamp = world().spawn(sun, render::testing::looking(Eigen::Vector3f::Zero(), Eigen::Vector3f(-1.0f, -1.0f, -0.3f)));
    visual::Material plain;
    plain.color = {1, 1, 1, 1};
    plain.metallic = 0.0f;
    plain.roughness = 1.0f;
    const std::unique_ptr<shader::CommonMaterial> bare_material = material::create_material(plain, {});
    // The reference is drawn under the same lamp as the mapped planes, so only the map can make a
    // difference.
    const int bare = pixel(draw_plane(*bare_material->downcast<render::StandardMaterial>()), 32, 32)[0];
    // Decoding the map as sRGB would turn 128 into about 0.22 and tilt the normal by 2 * 0.22 - 1
    // = -0.57; read as linear it is 0.502, a tilt of 0.004. Only the linear reading stays within
    // the tolerance of 2.
    for (const std::optional<visual::ColorSpace> space : {std::optional<visual::ColorSpace>{}, std::optional(visual::ColorSpace::Srgb),
                                                          std::optional(visual::ColorSpace::Linear)}) {
        SCOPED_TRACE(!space ? "no colour space" : *space == visual::ColorSpace::Srgb ? "sRGB" : "linear");
        visual::Texture texture;
        texture.source.value = visual::TextureSource::File{"../tex/flat_normal.png"};
        if (space) texture.color_space = *space;
        visual::Material mapped = plain;
        mapped.layers = {visual::Layer{"flat", visual::MaterialRole::Normal}};
        const render::StandardMaterial standard = material_with(mapped, {{"flat", texture}});
        ASSERT_TRUE(std::holds_alternative<app::Loaded>(load_state()));
        ASSERT_TRUE(standard.normal_map_texture.has_value());
        const int shaded = pixel(draw_plane(standard), 32, 32)[0];
        EXPECT_NEAR(shaded, bare, 2) << "plain plane " << bare;
    }
    // The lamp stays until here because each pass of the loop needs the light that the reference
    // had.
    world().despawn(lamp);
}

}  // namespace
}  // namespace render_toolkit::io::texture
