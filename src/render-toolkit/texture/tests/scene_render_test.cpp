// A scene material that names a loaded file texture shows it when drawn.

#include <render_toolkit/io/material.hpp>
#include <render_toolkit/io/texture/load_textures.hpp>
#include <render_toolkit/io/texture/mip_texture_loader.hpp>

#include "image_fixtures.hpp"
#include "test_support/render_fixture.hpp"

#include <render_platform/app/default_plugins.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace render_toolkit::io::texture {
namespace {

namespace app = render_platform::app;
namespace render = render_platform::render;
namespace visual = tarquen_scene_descriptor::visual;
using render::testing::pixel;
using render::testing::Rgba;

class SceneRenderTest : public render::testing::RenderTest {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "render-toolkit-texture-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        app::AssetPlugin assets;
        assets.file_path = root;
        app.add_plugins(app::TimePlugin(), std::move(assets));
        RenderTest::SetUp();
        register_mip_texture_loader(app);
        world().resource_mut<render::AmbientLight>()->brightness = 1.0f / render::Exposure{}.exposure();
    }
    void TearDown() override {
        RenderTest::TearDown();
        std::filesystem::remove_all(root);
    }

    std::filesystem::path root;
};

TEST_F(SceneRenderTest, AMaterialShowsTheCompressedFileTextureItNames) {
    // 32 x 32 texels in four flat quadrants of colours BC3 keeps exactly.
    const Rgba quadrants[2][2] = {{{255, 0, 0, 255}, {0, 255, 0, 255}}, {{0, 0, 255, 255}, {255, 255, 0, 255}}};
    std::vector<std::uint8_t> texels;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) texels.insert(texels.end(), quadrants[y / 16][x / 16].begin(), quadrants[y / 16][x / 16].end());
    }
    std::filesystem::create_directories(root / "scenes/tex");
    const std::vector<std::uint8_t> png = testing::encode_png(texels, 32, 32);
    std::ofstream(root / "scenes/tex/quads.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));

    visual::Texture texture;
    texture.source.value = visual::TextureSource::File{"../tex/quads.png"};
    texture.compress = true;
    texture.gen_mipmaps = true;
    const app::AssetServer& server = world().resource<app::AssetServer>();
    const LoadedTextures loaded = load_textures({{"quads", texture}}, server, app::AssetPath(std::filesystem::path("scenes/a")), 1);

    visual::Material described;
    described.texture_name = "quads";
    described.color = {1, 1, 1, 1};
    described.metallic = 0.0f;
    const std::unique_ptr<shader::CommonMaterial> material = material::create_material(described, loaded.images);
    const auto* standard = material->downcast<render::StandardMaterial>();
    ASSERT_NE(standard, nullptr);

    const ImageHandle& image = loaded.images.at("quads").first;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!std::holds_alternative<app::Loaded>(server.get_load_state(image).value_or(app::NotLoaded{})) &&
           std::chrono::steady_clock::now() < give_up) {
        app.update();
    }
    const render::Image* stored = world().resource<app::Assets<render::Image>>().get(image.id());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->format, render::TextureFormat::bc3_rgba_unorm_srgb);
    EXPECT_EQ(stored->mip_level_count, 6u);


    const app::Entity plane = spawn_mesh(render::Mesh::plane(2.0f), assets<render::StandardMaterial>().add(*standard), app::Transform());
    const app::Handle<render::Image> target_image = target(64, 64);
    render::Camera camera;
    camera.clear_color = render::ClearColorCustom{{0, 0, 0, 1}};
    render::OrthographicProjection ortho;
    ortho.scaling_mode = render::ScalingFixedVertical{2.0f};
    const app::Entity eye = spawn_camera(target_image, render::testing::looking({0, 5, 0}, {0, -1, 0}), app::RenderLayers(), camera);
    world().insert(eye, render::Projection{ortho});
    const render::Image shot = capture(target_image);
    // Off the plane's diagonals, where the rasteriser's derivatives pick coarse levels.
    const std::pair<std::uint32_t, std::uint32_t> at[2][2] = {{{20, 8}, {52, 20}}, {{8, 44}, {44, 56}}};
    for (int qy = 0; qy < 2; ++qy) {
        for (int qx = 0; qx < 2; ++qx) {
            const Rgba got = pixel(shot, at[qy][qx].first, at[qy][qx].second);
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], quadrants[qy][qx][k], 2) << "quadrant " << qx << "," << qy << " channel " << k;
        }
    }
    world().despawn(plane);
    world().despawn(eye);
}

}  // namespace
}  // namespace render_toolkit::io::texture
