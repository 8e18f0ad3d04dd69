/*
 * Runs modify_name_with_kind over a world filled by named_world and checks which texts change.
 * Names and the references to them have to take the same prefix or suffix, or the references would
 * no longer match. The last argument decides whether references to assets are left alone. Unset
 * names stay unset, and repeated runs add up.
 */
#include "tarquen_scene_descriptor/tools/name.hpp"

#include "world_builders.hpp"

#include <gtest/gtest.h>

namespace {

using namespace world_builders;
using tarquen_scene_descriptor::tools::name::modify_name_with_kind;
using tarquen_scene_descriptor::tools::name::NameKind;

/// One of every kind of named item and reference the world tools rename.
World named_world() {
    Link base = link("base", {link("arm")});
    base.joints.push_back(joint("hinge"));
    base.children[0].geoms.push_back(geometry("g"));
    base.children[0].geoms[0].mesh = "box";
    base.children[0].geoms[0].hfield = "terrain";
    base.children[0].geoms[0].visual.material = "steel";
    base.sites.push_back(a_site("tip"));
    base.sites[0].material = "paint";
    base.cameras.push_back(a_camera("eye"));
    base.cameras[0].track_target = "arm";
    // base is moved into the world here, so later edits have to go through world.hierarchy.
    World world = world_of("arm", {std::move(base)});
    world.hierarchy.bodies[0].free = FreeJoint{"float", 0.0f, 0.0f};
    world.hierarchy.geoms.push_back(geometry("floor"));
    // This site and the second keyframe have no name, to check that renaming does not give them
    // one made of the prefix alone.
    world.hierarchy.sites.push_back(a_site(std::nullopt));
    // No link in this world is called "a" or "b". The pair is renamed all the same, so renaming
    // does not look up whether a reference has a target.
    world.collision_ignores.link_pairs.push_back({"a", "b"});
    world.keyframes = {a_keyframe("home"), a_keyframe(std::nullopt)};
    world.extension.plugins["p"] = {"p", {{"inst", {}}}};
    return world;
}

TEST(Rename, PrefixAndSuffixReachEveryNameAndReference) {
    World world = named_world();
    // With false as the last argument, mesh, height field and material references take the prefix
    // too.
    modify_name_with_kind(world, NameKind::Prefix, "r1/", false);
    const Link& base = world.hierarchy.bodies[0].link;
    const geom::Geometry& g = base.children[0].geoms[0];
    EXPECT_EQ(world.name, "r1/arm");
    EXPECT_EQ(base.name, "r1/base");
    EXPECT_EQ(base.children[0].name, "r1/arm");
    EXPECT_EQ(base.joints[0].name, "r1/hinge");
    EXPECT_EQ(world.hierarchy.bodies[0].free->name, "r1/float");
    EXPECT_EQ(g.name, "r1/g");
    EXPECT_EQ(g.mesh, "r1/box");
    EXPECT_EQ(g.hfield, "r1/terrain");
    EXPECT_EQ(g.visual.material, "r1/steel");
    EXPECT_EQ(base.sites[0].name, "r1/tip");
    EXPECT_EQ(base.sites[0].material, "r1/paint");
    EXPECT_EQ(base.cameras[0].name, "r1/eye");
    EXPECT_EQ(base.cameras[0].track_target, "r1/arm");
    EXPECT_EQ(world.hierarchy.geoms[0].name, "r1/floor");
    // An unset name must stay unset; turning it into "r1/" would give unnamed items a shared name.
    EXPECT_EQ(world.hierarchy.sites[0].name, std::nullopt);
    EXPECT_EQ(world.collision_ignores.link_pairs[0], (std::array<std::string, 2>{"r1/a", "r1/b"}));
    EXPECT_EQ(world.keyframes[0].name, "r1/home");
    EXPECT_EQ(world.keyframes[1].name, std::nullopt);
    // Plug-in instances and settings keep their names.
    EXPECT_EQ(world.extension.plugins.at("p").name, "p");
    EXPECT_EQ(world.extension.plugins.at("p").instances[0].name, "inst");
    EXPECT_EQ(world.free_camera, visual::FreeCamera{});
}

TEST(Rename, KeptAssetNamesLeaveAssetReferences) {
    World world = named_world();
    // With true, the mesh, height field and material references keep their text, so they still
    // match assets that are not renamed. The geometry and site that hold them are renamed as
    // usual.
    modify_name_with_kind(world, NameKind::Suffix, "_1", true);
    const Link& base = world.hierarchy.bodies[0].link;
    const geom::Geometry& g = base.children[0].geoms[0];
    EXPECT_EQ(world.name, "arm_1");
    EXPECT_EQ(g.name, "g_1");
    EXPECT_EQ(g.mesh, "box");
    EXPECT_EQ(g.hfield, "terrain");
    EXPECT_EQ(g.visual.material, "steel");
    EXPECT_EQ(base.sites[0].name, "tip_1");
    EXPECT_EQ(base.sites[0].material, "paint");
}

TEST(Rename, RunsComposeAndEmptyTextsChangeNothing) {
    World world = named_world();
    // An empty world name is still a name, unlike an unset optional: it goes from "" to "_a",
    // "_a_b" and finally "p/_a_b".
    world.name.clear();
    modify_name_with_kind(world, NameKind::Prefix, "", false);
    EXPECT_EQ(world.hierarchy.bodies[0].link.name, "base");
    modify_name_with_kind(world, NameKind::Suffix, "_a", false);
    modify_name_with_kind(world, NameKind::Suffix, "_b", false);
    modify_name_with_kind(world, NameKind::Prefix, "p/", false);
    EXPECT_EQ(world.name, "p/_a_b");
    EXPECT_EQ(world.hierarchy.bodies[0].link.name, "p/base_a_b");

    std::string text = "name";
    // The same call works on a single string, with no world around it.
    modify_name_with_kind(text, NameKind::Suffix, "_x", false);
    EXPECT_EQ(text, "name_x");
}

}  // namespace
