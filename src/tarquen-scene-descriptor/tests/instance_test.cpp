#include "tarquen_scene_descriptor/tools/asset_paths.hpp"
#include "tarquen_scene_descriptor/tools/instance.hpp"

#include "world_builders.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace {

using namespace world_builders;
using namespace tarquen_scene_descriptor::instance;
namespace asset_paths = tarquen_scene_descriptor::tools::asset_paths;
namespace fs = std::filesystem;

World arm() {
    World world = world_of("arm", {link("arm", {link("hand")})});
    world.hierarchy.bodies[0].link.local_translation = Eigen::Vector3f(1.0f, 0.0f, 0.0f);
    world.hierarchy.bodies[0].link.children[0].local_translation = Eigen::Vector3f(0.0f, 0.0f, 2.0f);
    world.hierarchy.bodies[0].link.children[0].geoms.push_back(geometry("g"));
    world.hierarchy.bodies[0].link.children[0].geoms[0].mesh = "m";
    return world;
}

TEST(TsdInstance, PreparesInOrderAndUsesItsOptionsUp) {
    const World source = arm();
    TsdInstance instance{.world = std::cref(source), .link_name = "hand", .prefix = "a_", .suffix = "_b", .transform = {}};
    const Eigen::Quaternionf quarter(Eigen::AngleAxisf(std::numbers::pi_v<float> / 2, Eigen::Vector3f::UnitZ()));
    instance.transform = RigidTransform{quarter, Eigen::Vector3f(0.0f, 0.0f, 1.0f)};
    instance.apply_options();
    const World& prepared = instance.current();
    ASSERT_EQ(prepared.hierarchy.bodies.size(), 1u);
    const Link& base = prepared.hierarchy.bodies[0].link;
    EXPECT_EQ(base.name, "a_hand_b");
    EXPECT_EQ(base.geoms[0].mesh, "a_m_b");
    EXPECT_TRUE(base.local_translation.isApprox(Eigen::Vector3f(0.0f, 0.0f, 3.0f)));
    EXPECT_TRUE(base.local_rotation.isApprox(quarter));
    EXPECT_FALSE(instance.link_name || instance.prefix || instance.suffix || instance.transform);
    EXPECT_EQ(source.hierarchy.bodies[0].link.name, "arm");

    instance.apply_options();
    EXPECT_EQ(instance.current().hierarchy.bodies[0].link.name, "a_hand_b");
}

TEST(TsdInstance, AFailedCutKeepsTheInstance) {
    TsdInstance instance{.world = arm(), .link_name = "x", .prefix = "p", .suffix = {}, .transform = {}};
    EXPECT_EQ(failure_of([&] { instance.apply_options(); }), "Link 'x' not found in the world arm");
    EXPECT_EQ(instance.link_name, "x");
    EXPECT_EQ(instance.prefix, "p");
    EXPECT_EQ(instance.current().hierarchy.bodies[0].link.name, "arm");
}

TEST(AssetPaths, RebaseFromTheOtherScenesDirectoryToTheTargets) {
    struct Case {
        fs::path other;
        std::optional<fs::path> target;
        fs::path file;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"/data/robots/arm/arm.json", fs::path("/data/scenes/s.json"), "meshes/link.stl",
         "../robots/arm/meshes/link.stl"},
        {"robots/arm/arm.json", fs::path("scenes/s.json"), "meshes/link.stl", "../robots/arm/meshes/link.stl"},
        {"/data/robots/arm/arm.json", fs::path("/data/scenes/s.json"), "/abs/m.stl", "/abs/m.stl"},
        {"/data/arm.json", fs::path("/data/s.json"), "./m/../link.stl", "link.stl"},
        {"arm.json", fs::path("s.json"), "m/./link.stl", "m/link.stl"},
        {"robots/arm.json", std::nullopt, "link.stl", "robots/link.stl"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(asset_paths::rebase(asset_paths::rebase_directory(c.other, c.target), c.file).native(), c.expected)
            << c.other;
    }
    EXPECT_EQ(asset_paths::rebase_directory("/data/arm.json", fs::path("/data/s.json")), fs::path("."));
    EXPECT_EQ(failure_of([] { asset_paths::rebase_directory("/", std::nullopt); }), "Path has no parent: /");
    EXPECT_EQ(failure_of([] { asset_paths::rebase_directory("a.json", fs::path("")); }), "Path has no parent: ");
}

TEST(AssetPaths, EveryFilePathOfTheCatalogIsRebasedAsText) {
    AssetSpecs catalog;
    catalog.meshes["m"].source.value = assets::MeshSource::Path{"meshes/link.stl", {}};
    catalog.meshes["memory"].source.value = assets::MeshSource::Buffer{};
    catalog.textures["t"].source.value = visual::TextureSource::File{"/abs/t.png"};
    catalog.hfields["h"].source_type.value = assets::HFieldSourceType::Path{"./h.png", std::nullopt};
    catalog.gaussian_clouds["c"].source.path = "clouds/../c.ply";
    // The directories named here do not exist: nothing is looked up on disk.
    asset_paths::rebase_all(catalog, "../no/such/dir");
    EXPECT_EQ(std::get<assets::MeshSource::Path>(catalog.meshes.at("m").source.value).path,
              fs::path("../no/such/dir/meshes/link.stl"));
    EXPECT_TRUE(std::holds_alternative<assets::MeshSource::Buffer>(catalog.meshes.at("memory").source.value));
    EXPECT_EQ(std::get<visual::TextureSource::File>(catalog.textures.at("t").source.value).value, fs::path("/abs/t.png"));
    EXPECT_EQ(std::get<assets::HFieldSourceType::Path>(catalog.hfields.at("h").source_type.value).path,
              fs::path("../no/such/dir/h.png"));
    EXPECT_EQ(catalog.gaussian_clouds.at("c").source.path, fs::path("../no/such/dir/c.ply"));
    EXPECT_FALSE(fs::exists("../no/such/dir"));
}

World target() {
    World world = world_of("target", {link("base", {link("hand")})});
    world.source_path = "/data/scenes/s.json";
    return world;
}

TEST(AttachTsd, UnderALinkTheOtherBodiesBecomeItsLastChildren) {
    World world = target();
    world.hierarchy.bodies[0].link.children[0].children.push_back(link("palm"));
    World tool = world_of("tool", {link("tool")});
    tool.hierarchy.bodies[0].link.local_translation = Eigen::Vector3f(0.0f, 0.0f, 0.25f);
    tool.hierarchy.sites.push_back(a_site("tcp"));
    tool.keyframes.push_back(a_keyframe("lost"));
    attach_tsd(world, "hand", std::move(tool));

    ASSERT_EQ(world.hierarchy.bodies.size(), 1u);
    const Link& hand = world.hierarchy.bodies[0].link.children[0];
    ASSERT_EQ(hand.children.size(), 2u);
    EXPECT_EQ(hand.children[1].name, "tool");
    EXPECT_EQ(hand.children[1].local_translation, Eigen::Vector3f(0.0f, 0.0f, 0.25f));
    ASSERT_EQ(hand.sites.size(), 1u);
    EXPECT_EQ(hand.sites[0].name, "tcp");
    EXPECT_TRUE(world.hierarchy.sites.empty());
    EXPECT_TRUE(world.keyframes.empty());
    EXPECT_EQ(world.name, "target");
}

TEST(AttachTsd, FloatingAndMocapBodiesOnlyAtTheRoot) {
    World floating = world_of("f", {link("arm")});
    floating.hierarchy.bodies[0].free = FreeJoint{};
    World mocap = world_of("m", {link(std::nullopt)});
    mocap.hierarchy.bodies[0].mocap = true;

    World world = target();
    EXPECT_EQ(failure_of([&] { attach_tsd(world, "hand", floating); }),
              "Body 'Some(\"arm\")' is free and cannot be attached to a link");
    EXPECT_EQ(failure_of([&] { attach_tsd(world, "hand", mocap); }),
              "Body 'None' is mocap and cannot be attached to a link");
    EXPECT_EQ(failure_of([&] { attach_tsd(world, "wrist", mocap); }), "Link 'wrist' not found in the world target");
    EXPECT_TRUE(world.hierarchy.bodies[0].link.children[0].children.empty());

    attach_tsd(world, std::nullopt, floating);
    ASSERT_EQ(world.hierarchy.bodies.size(), 2u);
    EXPECT_TRUE(world.hierarchy.bodies[1].free);
}

TEST(AttachTsd, AFailingMergeLeavesTheTargetUnchanged) {
    World world = target();
    EXPECT_EQ(failure_of([&] { attach_tsd(world, "hand", world_of("again", {link("base")})); }),
              "Duplicate link name found: `base`, previous occurrence in 'root'");
    EXPECT_TRUE(world.hierarchy.bodies[0].link.children[0].children.empty());
    EXPECT_EQ(world.hierarchy.bodies.size(), 1u);
}

}  // namespace
