/*
 * Feeds hand-built asset loads into cook_mesh_assets and checks which meshes, materials and
 * textures come out, in what order, and which problems stop the cook or just log a warning.
 * loaded_parts gives most tests one file with three tetrahedra of sizes 1, 2 and 3, so a size read
 * back by source_sizes tells which mesh it was. Tests change that load before they move it into
 * the cook. Log checks need their LogCapture in place before the cook starts.
 */
#include "test_support/log_capture.hpp"

#include <rararerud_hl/cook_mesh_assets.hpp>
#include <vorrik_log/progress.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>

namespace {

namespace tsd = tarquen_scene_descriptor;
using namespace rararerud_hl::tsd2model;
using rararerud_hl::asset::AssetLoadOutput;
using rararerud_hl::asset::InFileMeshMaterial;
using rararerud_hl::asset::LoadedMeshSource;
using rararerud_hl::compile::progress::ProgressEvent;
using rararerud_hl::compile::progress::ProgressReporter;

tsd::assets::AssetPath file_path(const char* path) { return {std::filesystem::path(path), std::nullopt}; }

// The largest coordinate equals size, so the bounds of a cooked mesh identify it. The triangles
// are wound so that their normals point outward.
tsd::assets::MeshData tetrahedron(float size) {
    tsd::assets::MeshData mesh;
    mesh.vertices = {{0, 0, 0}, {size, 0, 0}, {0, size, 0}, {0, 0, size}};
    mesh.triangles = std::vector<tsd::assets::Triangle>{{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    return mesh;
}

InFileMeshMaterial in_file(std::string name, float size = 1.0f) {
    return InFileMeshMaterial{std::move(name), tetrahedron(size), std::nullopt, std::nullopt};
}

// One file "parts.obj" holding a, b and c, loaded by the asset "arm".
AssetLoadOutput loaded_parts(std::set<std::string> using_meshes = {}) {
    // An empty using_meshes set requests the whole file. The path in the source must equal the
    // path of the mesh entry, as that is how the two are matched.
    AssetLoadOutput loaded;
    loaded.mesh_sources.push_back(LoadedMeshSource{file_path("parts.obj"), "arm", std::move(using_meshes), {}, {}});
    loaded.in_file_meshes.emplace_back(file_path("parts.obj"),
                                       std::vector{in_file("a", 1.0f), in_file("b", 2.0f), in_file("c", 3.0f)});
    return loaded;
}

std::vector<float> source_sizes(const CookedMeshAssets& cooked, const std::string& asset) {
    std::vector<float> sizes;
    // The canonical ids index the mesh list shared by the whole cooked set. asset has to name a
    // source that was cooked.
    for (std::size_t id : cooked.meshes.find_source(asset)->canonical_ids) {
        sizes.push_back(cooked.meshes.meshes.meshes[id].bounds.max.maxCoeff());
    }
    return sizes;
}

std::string failure_of(AssetLoadOutput loaded) {
    try {
        // No world geometry and no progress sink are needed for these failures. An exception other
        // than CompileError escapes and fails the test.
        cook_mesh_assets(std::move(loaded), {}, {});
    } catch (const rararerud_hl::error::CompileError& error) {
        return error.what();
    }
    return "no failure";
}

TEST(CookMeshAssets, RegistersTheRequestedInFileMeshesInFileOrder) {
    EXPECT_EQ(source_sizes(cook_mesh_assets(loaded_parts(), {}, {}), "arm"), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(source_sizes(cook_mesh_assets(loaded_parts({"c", "a"}), {}, {}), "arm"), (std::vector<float>{1, 3}));
}

TEST(CookMeshAssets, MissingSourcesAndInFileMeshesFailTheCompile) {
    // a exists and is not listed. The missing names come out in set order, y before z, whatever
    // order they were given in.
    EXPECT_EQ(failure_of(loaded_parts({"a", "z", "y"})),
              "mesh source \"arm\" references missing in-file meshes: {\"y\", \"z\"}");
    AssetLoadOutput unloaded = loaded_parts();
    // The source still points at parts.obj but no mesh data is left under that path, so the text
    // gives the path and not the asset name.
    unloaded.in_file_meshes.clear();
    EXPECT_EQ(failure_of(std::move(unloaded)), "Mesh not found in assets: parts.obj");
}

TEST(CookMeshAssets, ABrokenInFileMeshIsSkippedWithAWarning) {
    const rararerud_hl::testing::LogCapture capture(kLogTarget);
    ASSERT_TRUE(capture.installed());
    AssetLoadOutput loaded = loaded_parts();
    // Breaks b alone; a and c must still be cooked.
    loaded.in_file_meshes[0].second[1].mesh.vertices[0].x() = std::numeric_limits<float>::quiet_NaN();
    const CookedMeshAssets cooked = cook_mesh_assets(std::move(loaded), {}, {});
    EXPECT_EQ(source_sizes(cooked, "arm"), (std::vector<float>{1, 3}));
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 1u);
    // The warning names the asset and the mesh as file#mesh. The reason after the colon is not
    // compared.
    EXPECT_TRUE(messages[0].starts_with("skipping invalid mesh asset \"arm\" in parts.obj#b: ")) << messages[0];
}

TEST(CookMeshAssets, BindsInFileMaterialsOnceWithTheirTexturesAndRefusesTexturesWithoutOne) {
    const rararerud_hl::testing::LogCapture capture(kLogTarget);
    ASSERT_TRUE(capture.installed());
    AssetLoadOutput loaded = loaded_parts();
    auto& meshes = loaded.in_file_meshes[0].second;
    // a gets a material with a texture, b a texture without a material, and c neither.
    meshes[0].material = tsd::visual::Material{};
    meshes[0].material->name = "steel";
    meshes[0].material->texture_name = "grain.png";
    meshes[0].texture = tsd::visual::Texture{};
    meshes[0].texture->name = "grain.png";
    meshes[1].texture = tsd::visual::Texture{};
    meshes[1].texture->name = "loose.png";
    // A second asset sharing the file binds nothing again.
    loaded.mesh_sources.push_back(LoadedMeshSource{file_path("parts.obj"), "leg", {"a"}, {}, {}});
    const CookedMeshAssets cooked = cook_mesh_assets(std::move(loaded), {}, {});
    // Keys join the file path and the in-file name with '#', so equal names from two files stay
    // apart.
    EXPECT_TRUE(cooked.meshes.materials.contains("parts.obj#steel"));
    EXPECT_TRUE(cooked.meshes.textures.contains("parts.obj#grain.png"));
    // The material names its texture by the key the texture is kept under.
    EXPECT_EQ(cooked.meshes.materials.at("parts.obj#steel").texture_name, std::optional<std::string>("parts.obj#grain.png"));
    // loose.png was refused, which leaves grain.png.
    EXPECT_EQ(cooked.meshes.textures.size(), 1u);
    EXPECT_EQ(cooked.metadata.materials.at("parts.obj#a"), std::optional<std::string>("parts.obj#steel"));
    EXPECT_EQ(cooked.metadata.materials.at("parts.obj#b"), std::nullopt);
    EXPECT_EQ(source_sizes(cooked, "leg"), std::vector<float>{1});
    EXPECT_EQ(capture.messages(), std::vector<std::string>{
                                      "Texture loose.png is provided but no material is set in \"arm\", will not "
                                      "apply texture."});
    const auto material_meshes = rararerud_hl::asset::mesh_source(cooked.meshes, "arm").iter_material_meshes("parts.obj#steel");
    // Three entries come back for the requested material, although b and c have none of their own;
    // the third one still carries steel.
    ASSERT_EQ(material_meshes.size(), 3u);
    EXPECT_EQ(material_meshes[2].second->name, "steel");
}

TEST(CookMeshAssets, EveryCanonicalMeshKeepsTheMaterialItsFileBindsIt) {
    AssetLoadOutput loaded = loaded_parts();
    auto& meshes = loaded.in_file_meshes[0].second;
    // Index 0 is a and index 2 is c, so b stays without a material.
    for (auto [index, name] : {std::pair{0, "steel"}, std::pair{2, "rubber"}}) {
        meshes[index].material = tsd::visual::Material{};
        meshes[index].material->name = name;
    }
    const CookedMeshAssets cooked = cook_mesh_assets(std::move(loaded), {}, {});
    const auto& ids = cooked.meshes.find_source("arm")->canonical_ids;
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(cooked.meshes.mesh_materials,
              (std::map<std::size_t, std::optional<std::string>>{
                  {ids[0], "parts.obj#steel"}, {ids[1], std::nullopt}, {ids[2], "parts.obj#rubber"}}));
    const auto source = rararerud_hl::asset::mesh_source(cooked.meshes, "arm");
    // No material selects the whole source, while a material key selects just the meshes bound to
    // it. b therefore appears in the first case alone.
    const std::vector<std::pair<std::optional<std::string>, std::vector<std::size_t>>> cases{
        {std::nullopt, {ids[0], ids[1], ids[2]}},
        {"parts.obj#steel", {ids[0]}},
        {"parts.obj#rubber", {ids[2]}},
    };
    for (const auto& [material, expected] : cases) {
        EXPECT_EQ(source.iter_material_mesh_indices(material), expected) << material.value_or("(none)");
    }
    try {
        // A key that is not defined is an error, not an empty result.
        source.iter_material_mesh_indices("chrome");
        FAIL() << "no error";
    } catch (const vorrik_utils::Error& error) {
        EXPECT_STREQ(error.what(), "material \"chrome\" is referenced but not defined");
    }
}

TEST(CookMeshAssets, ConvexDecompositionProgressReachesTheReporter) {
    AssetLoadOutput loaded = loaded_parts({"a"});
    // Decomposition is requested on the source, and the world holds a Mesh geometry in a link that
    // uses it.
    loaded.mesh_sources[0].collision_cooking = tsd::assets::MeshCollisionCookPolicy::ConvexDecomposition;
    tsd::World world;
    tsd::multibody::Body body;
    body.link.geoms.emplace_back().shape = tsd::multibody::geom::ShapeType::Mesh;
    body.link.geoms.back().mesh = "arm";
    world.hierarchy.bodies.push_back(body);
    std::vector<std::pair<std::string, float>> events;
    const ProgressReporter progress([&](const ProgressEvent& event) { events.emplace_back(event.stage, event.progress); });
    const CookedMeshAssets cooked = cook_mesh_assets(std::move(loaded), world, progress);
    EXPECT_EQ(events, (std::vector<std::pair<std::string, float>>{{"coacd", 0.0f}, {"coacd", 1.0f}}));
    EXPECT_FALSE(cooked.artifacts.convex_hulls.empty());
}

// Welding a large mesh's vertices takes seconds: inside a load already two
// seconds long, the first file and the last are reported.
TEST(CookMeshAssets, WeldingInsideALongLoadSaysHowFarItIs) {
    const rararerud_hl::testing::LogCapture capture(kLogTarget);
    ASSERT_TRUE(capture.installed());
    AssetLoadOutput loaded = loaded_parts();
    loaded.mesh_sources.push_back(LoadedMeshSource{file_path("legs.obj"), "legs", {}, {}, {}});
    loaded.in_file_meshes.emplace_back(file_path("legs.obj"), std::vector{in_file("shin")});
    {
        // Setting the start ten seconds back makes the load look long without waiting. The scope
        // has to enclose the cook.
        const vorrik_log::ProgressScope long_load(vorrik_log::ProgressLog::Clock::now() - std::chrono::seconds(10));
        cook_mesh_assets(std::move(loaded), {}, {});
    }
    const auto messages = capture.messages();
    // Progress counts files, not meshes: four meshes in two files give 1 of 2 and 2 of 2. What
    // follows the comma is not compared.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].rfind("welding mesh vertices: 1 of 2 (parts.obj), ", 0), 0u) << messages[0];
    EXPECT_EQ(messages[1].rfind("welding mesh vertices: 2 of 2 (legs.obj), ", 0), 0u) << messages[1];
}

TEST(MeshModelSet, AnAssetItDoesNotHoldIsNamedQuoted) {
    // A default set holds no sources, so the lookup itself has to throw.
    const rararerud_hl::asset::MeshModelSet set;
    try {
        rararerud_hl::asset::mesh_source(set, "ghost");
        FAIL() << "no error";
    } catch (const rararerud_hl::asset::MeshSourceNotLoaded& error) {
        EXPECT_STREQ(error.what(), "mesh asset \"ghost\" not loaded");
    }
}

}  // namespace
