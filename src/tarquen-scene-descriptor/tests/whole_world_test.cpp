// The world tools on a scene with every asset kind: renaming, attaching
// and cutting keep every reference resolving and every file path finding
// its file.

#include "tarquen_scene_descriptor/tools/instance.hpp"
#include "tarquen_scene_descriptor/tools/name.hpp"
#include "tarquen_scene_descriptor/tools/sub_world.hpp"

#include "asset_scene.hpp"
#include "references.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace asset_scene;
using tarquen_scene_descriptor::instance::attach_tsd;
using tarquen_scene_descriptor::instance::TsdInstance;
using tarquen_scene_descriptor::tools::name::modify_name_with_kind;
using tarquen_scene_descriptor::tools::name::NameKind;
using Names = std::vector<std::string>;

// Names come out in the container's iteration order, and the expected lists in the tests are
// alphabetical. Comparing the whole list catches an extra or leftover asset as well as a lacking
// one.
template <class Map>
Names keys(const Map& map) {
    Names out;
    for (const auto& entry : map) out.push_back(entry.first);
    return out;
}

// The baseline for the other tests: a failure here means that the scene is at fault and not the
// tool under test.
TEST(WholeWorld, TheFixtureIsWhole) {
    const ScratchDirectory root;
    const World world = arm(root);
    EXPECT_EQ(references::dangling(world), Names{});
    EXPECT_EQ(references::missing_files(world), Names{});
    EXPECT_EQ(world.validate(), std::nullopt);
}

TEST(WholeWorld, TheCheckFindsABrokenReferenceOfEachKind) {
    const ScratchDirectory root;
    World world = arm(root);
    // The hand is two levels below the base link, so the check must walk down the tree to find the
    // broken names.
    Link& hand = world.hierarchy.bodies[0].link.children[0].children[0];
    hand.geoms[0].mesh = "gone";
    hand.lights[0].mode.value = visual::TrackMode::TargetBody{"nobody"};
    world.assets.materials["steel"].layers[0].texture_name = "lost";
    // A path to a file that does not exist is no dangling name: it shows up only in missing_files,
    // and the mesh "link" itself still resolves.
    world.assets.meshes["link"].source.value = assets::MeshSource::Path{"meshes/none.stl", {}};
    EXPECT_EQ(references::dangling(world), (Names{"mesh 'gone'", "light target 'nobody'", "layer texture 'lost'"}));
    EXPECT_EQ(references::missing_files(world), Names{"meshes/none.stl"});
}

TEST(WholeWorld, RenamingChangesBothSidesOfEveryReference) {
    const ScratchDirectory root;
    // With true the assets keep their names, so references to them must stay as they are while
    // other names change. With false both sides must change together.
    for (const bool keep_asset_names : {false, true}) {
        World world = arm(root);
        modify_name_with_kind(world, NameKind::Prefix, "p_", keep_asset_names);
        EXPECT_EQ(references::dangling(world), Names{}) << keep_asset_names;
        EXPECT_EQ(world.validate(), std::nullopt) << keep_asset_names;
    }
    World world = arm(root);
    modify_name_with_kind(world, NameKind::Suffix, "_1", false);
    // An asset's name is stored more than once: as its key in the catalog, in the record of a
    // texture or material, and in the data of a buffer mesh or height field. A suffix that reached
    // only the key would leave the copies disagreeing.
    const AssetSpecs& catalog = world.assets;
    EXPECT_EQ(keys(catalog.meshes), (Names{"cube_1", "link_1", "shell_1"}));
    EXPECT_EQ(keys(catalog.hfields), (Names{"bumps_1", "terrain_1"}));
    EXPECT_EQ(keys(catalog.gaussian_clouds), Names{"cloud_1"});
    EXPECT_EQ(catalog.skybox, "sky_1");
    EXPECT_EQ(catalog.textures.at("sky_1").name, "sky_1");
    EXPECT_EQ(catalog.materials.at("steel_1").name, "steel_1");
    EXPECT_EQ(std::get<assets::MeshSource::Buffer>(catalog.meshes.at("cube_1").source.value).data.name, "cube_1");
    EXPECT_EQ(std::get<assets::HFieldSourceType::Buffer>(catalog.hfields.at("bumps_1").source_type.value).name,
              "bumps_1");
    // File paths are no names.
    EXPECT_EQ(std::get<assets::MeshSource::Path>(catalog.meshes.at("link_1").source.value).path, "meshes/link.stl");
}

/// The "arm" placed under "mount" of the table, prepared with `instance`.
World attached(const ScratchDirectory& root, TsdInstance instance) {
    // This must come before the attach. It works on the instance's world in place, cutting and
    // prefixing it, and attach_tsd is given only that world and so knows nothing of the options.
    // std::get throws if the instance does not hold a World.
    instance.apply_options();
    World target = table(root);
    attach_tsd(target, "mount", std::get<World>(std::move(instance.world)));
    return target;
}

TEST(WholeWorld, APrefixedAttachKeepsReferencesAndFiles) {
    const ScratchDirectory root;
    const World world = attached(root, {.world = arm(root), .link_name = {}, .prefix = "r1/", .suffix = {}, .transform = {}});
    EXPECT_EQ(references::dangling(world), Names{});
    EXPECT_EQ(references::missing_files(world), Names{});
    EXPECT_EQ(world.validate(), std::nullopt);
    // Relative paths are read from the directory of the scene file. The merged world has the
    // table's directory, so "meshes/link.stl" must become "../robots/arm/meshes/link.stl". The
    // prefix goes on the names only, not on the paths.
    const AssetSpecs& catalog = world.assets;
    EXPECT_EQ(std::get<assets::MeshSource::Path>(catalog.meshes.at("r1/link").source.value).path,
              "../robots/arm/meshes/link.stl");
    EXPECT_EQ(std::get<visual::TextureSource::File>(catalog.textures.at("r1/steel_tex").source.value).value,
              "../robots/arm/textures/steel.png");
    EXPECT_EQ(std::get<assets::HFieldSourceType::Path>(catalog.hfields.at("r1/terrain").source_type.value).path,
              "../robots/arm/terrain.png");
    EXPECT_EQ(catalog.gaussian_clouds.at("r1/cloud").source.path, "../robots/arm/clouds/c.ply");
}

TEST(WholeWorld, ACutSubTreeCarriesTheAssetsItUsesAndOnlyThose) {
    const ScratchDirectory root;
    // The link is given by its name in the arm, "hand", without the prefix "r2/" that its copy
    // carries in the result.
    const World world =
        attached(root, {.world = arm(root), .link_name = "hand", .prefix = "r2/", .suffix = {}, .transform = {}});
    EXPECT_EQ(references::dangling(world), Names{});
    EXPECT_EQ(references::missing_files(world), Names{});
    EXPECT_EQ(world.validate(), std::nullopt);
    const AssetSpecs& catalog = world.assets;
    // The base's shell, rust and its texture, the world floor's bumps and
    // the skybox stay behind.
    EXPECT_EQ(keys(catalog.meshes), (Names{"r2/cube", "r2/link"}));
    EXPECT_EQ(keys(catalog.materials), (Names{"r2/paint", "r2/steel"}));
    EXPECT_EQ(keys(catalog.textures), (Names{"r2/normal_tex", "r2/steel_tex"}));
    EXPECT_EQ(keys(catalog.hfields), Names{"r2/terrain"});
    EXPECT_EQ(keys(catalog.gaussian_clouds), Names{"r2/cloud"});
    // The skybox is a setting of the whole world that no link refers to, so a cut does not bring
    // it along.
    EXPECT_EQ(catalog.skybox, std::nullopt);
}

}  // namespace
