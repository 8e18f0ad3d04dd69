/*
 * Builds render assets for a box whose material shows a dynamic texture with one atlas tile per
 * world, and checks when that material is split into one handle per world and when it stays
 * shared. PerWorldScene passes a handwritten atlas entry straight to the assets builder, while the
 * second test compiles a scene and has the atlas laid out for it. In both, world w samples column
 * w % columns and row w / columns, counted from zero. The expected tiles are checked by sending
 * texture corners through each material's UV transform.
 */
#include "../src/io/render/render_assets_builder.hpp"
#include "render_assets_fixture.hpp"

#include <zirivirid/io/render/error.hpp>

#include <render_toolkit/io/material.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <Eigen/Geometry>
#include <gtest/gtest.h>

namespace zirivirid::io::render {
namespace {

using namespace testing;
using render_toolkit::scene::MaterialBinding;

// A box showing "screen", whose texture "feed" is a per-instance atlas.
struct PerWorldScene {
    // The parts are tied together by name: the box refers to material "screen", and that material
    // refers to texture "feed". The grid size goes into the entry as given, so a test can pass a
    // grid with zero columns or rows.
    explicit PerWorldScene(std::uint32_t columns, std::uint32_t rows) {
        tsd::visual::Material screen = material("screen", {1, 1, 1, 1});
        screen.texture_name = "feed";
        meshes.materials.emplace("screen", screen);
        textures.dynamic_textures.emplace(
            "feed", render_toolkit::io::texture::DynamicTextureEntry{
                        .image = rig.server().add(rp::render::Image{}), .atlas_columns = columns, .atlas_rows = rows,
                        .instance_count = 5, .uses_atlas = true});
        box.shape = ShapeType::Box;
        box.size = {1, 1, 1};
        box.visual.material = "screen";
    }

    // The number of worlds is independent of the entry's instance_count, which stays 5. Building
    // for one world therefore shows that the split follows the worlds being rendered.
    SceneRenderAssets build(std::uint32_t worlds) {
        const std::map<std::string, tsd::visual::Material> list(meshes.materials.begin(), meshes.materials.end());
        RenderAssetsBuilder builder(meshes, rig.server(), textures, render_toolkit::io::material::create_materials(list, {}),
                                    worlds, {});
        builder.add_geometry(box, {});
        // finish() is called on an rvalue and consumes the builder, so all geometry has to be
        // added before it. The app is updated once before the caller looks at any material.
        SceneRenderAssets assets = std::move(builder).finish();
        rig.app.update();
        return assets;
    }

    AssetRig rig;
    rararerud_hl::asset::MeshModelSet meshes;
    render_toolkit::io::texture::LoadedTextures textures;
    rararerud_hl::model::collider::ApparentGeometry box;
};

TEST(PerWorldMaterial, EveryWorldSamplesItsOwnAtlasTile) {
    PerWorldScene scene(2, 3);
    const SceneRenderAssets assets = scene.build(5);
    const auto& binding = assets.bundles.at(0).bundles.at(0).material;
    // std::get throws if the material was left shared, so this line also checks that the split
    // took place.
    const auto& handles = std::get<MaterialBinding::PerWorld>(binding.value()).handles;
    ASSERT_EQ(handles.size(), 5u);
    // World 4 of a 2 x 3 grid: column 0, row 2.
    const auto& uv = scene.rig.material(*handles[4]).uv_transform;
    EXPECT_TRUE((uv * Eigen::Vector2f(0, 0).homogeneous()).isApprox(Eigen::Vector2f(0, 2.0f / 3)));
    EXPECT_TRUE((uv * Eigen::Vector2f(1, 1).homogeneous()).isApprox(Eigen::Vector2f(0.5f, 1)));
    // World 1 is in column 1 of row 0, so its tile begins at (0.5, 0). Swapped rows and columns
    // would give (0, 1/3).
    const auto& world1 = scene.rig.material(*handles[1]).uv_transform;
    EXPECT_TRUE((world1 * Eigen::Vector2f(0, 0).homogeneous()).isApprox(Eigen::Vector2f(0.5f, 0)));
    // The split materials all keep the name of the material they came from.
    for (const auto& handle : handles) EXPECT_EQ(assets.material_names.at(handle->id()), "screen");
    // The plain material and the five tiles all show the dynamic image.
    const auto& image = assets.dynamic_textures.map.at("feed").image;
    EXPECT_EQ(assets.dynamic_texture_material_index.materials.at(image.id()).size(), 6u);
}

TEST(PerWorldMaterial, APerInstanceSceneTextureSplitsItsMaterialPerWorld) {
    tsd::World world;
    tsd::visual::Texture feed;
    // The texture is only marked per_instance here; the atlas and its grid are worked out when the
    // assets are created.
    feed.source.value = tsd::visual::TextureSource::Dynamic{{.width = 4, .height = 4, .channels = 4, .per_instance = true}};
    world.assets.textures.emplace("feed", feed);
    tsd::visual::Material screen = material("screen", {1, 1, 1, 1});
    screen.texture_name = "feed";
    world.assets.materials.emplace("screen", screen);
    world.hierarchy.geoms.push_back(geom(ShapeType::Box, {1, 1, 1}, "screen"));
    const auto model = compile(std::move(world));
    AssetRig rig;
    const SceneRenderAssets assets = rig.create(model, false, 5);
    const auto& entry = assets.dynamic_textures.map.at("feed");
    ASSERT_TRUE(entry.uses_atlas);
    const auto& handles =
        std::get<MaterialBinding::PerWorld>(assets.bundles.at(0).bundles.at(0).material.value()).handles;
    ASSERT_EQ(handles.size(), 5u);
    // The grid is read back from the entry, so the test holds for whatever number of columns and
    // rows was chosen for five worlds.
    const float columns = static_cast<float>(entry.atlas_columns), rows = static_cast<float>(entry.atlas_rows);
    for (std::uint32_t w = 0; w < 5; ++w) {
        // The modulo and the division are done on integers before the casts, which keeps the row a
        // whole number.
        const Eigen::Vector2f low(static_cast<float>(w % entry.atlas_columns) / columns,
                                  static_cast<float>(w / entry.atlas_columns) / rows);
        EXPECT_TRUE((rig.material(*handles[w]).uv_transform * Eigen::Vector2f(0, 0).homogeneous()).isApprox(low)) << w;
    }
    // Five tile materials plus the plain one are listed under the dynamic image.
    EXPECT_EQ(assets.dynamic_texture_material_index.materials.at(entry.image.id()).size(), 6u);
    // One world shares the plain material.
    const SceneRenderAssets single = rig.create(model, false, 1);
    EXPECT_TRUE(std::holds_alternative<MaterialBinding::Shared>(single.bundles.at(0).bundles.at(0).material.value()));
}

TEST(PerWorldMaterial, OneWorldOrAGridWithoutColumnsStaysShared) {
    struct Case {
        std::uint32_t columns, rows, worlds;
        bool logged;
    };
    // A single world stays shared without a message, because it needs no split. A zero in either
    // dimension leaves no usable tile, so five worlds also fall back to the shared material, and
    // that is logged.
    const Case cases[] = {{2, 3, 1, false}, {0, 3, 5, true}, {2, 0, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.columns << "x" << c.rows << ", " << c.worlds << " worlds");
        // A new capture for each case keeps the messages of one case out of the next one's count.
        const vorrik_log::testing::LogCapture capture(kLogTarget);
        ASSERT_TRUE(capture.installed());
        PerWorldScene scene(c.columns, c.rows);
        const SceneRenderAssets assets = scene.build(c.worlds);
        const auto& binding = assets.bundles.at(0).bundles.at(0).material;
        ASSERT_TRUE(std::holds_alternative<MaterialBinding::Shared>(binding.value()));
        const auto& handle = *std::get<MaterialBinding::Shared>(binding.value()).handle;
        EXPECT_EQ(assets.material_names.at(handle.id()), "screen");
        // An identity transform means the shared material shows the whole image and not one tile
        // of it.
        EXPECT_TRUE(scene.rig.material(handle).uv_transform.isApprox(UvTransform::Identity()));
        std::size_t refusals = 0;
        for (const std::string& message : capture.messages()) {
            // Only the start of the message is compared, so the count does not depend on how the
            // grid size is worded after it.
            refusals += message.starts_with("per-instance texture \"feed\" has an atlas of");
        }
        EXPECT_EQ(refusals, c.logged ? 1u : 0u);
    }
}

}  // namespace
}  // namespace zirivirid::io::render
