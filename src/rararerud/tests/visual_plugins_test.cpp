/*
 * Compiles a small two-body scene and checks the order and link numbers that its lights and
 * Gaussian splats get in the model, then which of several dangling splat references the validator
 * names. Both tests start from the same world, in which every splat reference resolves; the second
 * adds broken ones to its own copy.
 */
#include <rararerud/asset/loader.hpp>
#include <rararerud/compiler.hpp>
#include <rararerud/plugins/gaussian_splat.hpp>

#include <rararerud_hl/model/visual.hpp>

#include <gtest/gtest.h>

namespace rararerud::plugins {
namespace {

namespace tsd = tarquen_scene_descriptor;

tsd::multibody::Link link_named(std::string name) {
    tsd::multibody::Link link;
    link.name = std::move(name);
    return link;
}

// Two fixed bodies of two links each; lights and splats on the world and on
// the second body's second link.
tsd::World two_bodies() {
    tsd::World world;
    for (const char* body_name : {"a", "b"}) {
        tsd::multibody::Body body;
        body.link = link_named(std::string(body_name) + "0");
        body.link.children.push_back(link_named(std::string(body_name) + "1"));
        world.hierarchy.bodies.push_back(std::move(body));
    }
    // One object serves for both lights: push_back stores a copy, so the later renaming leaves
    // "sun" untouched in the world's list.
    tsd::visual::Light light;
    light.name = "sun";
    world.hierarchy.lights.push_back(light);
    light.name = "lamp";
    world.hierarchy.bodies[1].link.children[0].lights.push_back(light);
    // The entry's key is what the splats' asset fields must match; its content stays default.
    world.assets.gaussian_clouds["cloud"] = {};
    world.hierarchy.bodies[1].link.children[0].gaussian_splats.push_back({.name = "s1", .asset = "cloud"});
    world.hierarchy.gaussian_splats.push_back({.name = "s0", .asset = "cloud"});
    return world;
}

TEST(VisualPlugins, LightsAndSplatsKeepWorldItemsFirstThenLinksCountedOverAllBodies) {
    const auto model = compiler::compile_tsd(two_bodies(), asset::Loader{});
    const auto& lights = model.components().get<rararerud_hl::model::visual::Lights>().lights;
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0].link, std::nullopt);
    EXPECT_EQ(lights[0].light.name, "sun");
    // Counting runs a0 = 0, a1 = 1, b0 = 2, b1 = 3; numbering restarted for each body would give
    // 1.
    EXPECT_EQ(lights[1].link, 3u) << "both links of the first body count";
    const auto& splats = model.components().get<gaussian_splat::model::GaussianSplatModel>();
    ASSERT_EQ(splats.splats.size(), 2u);
    EXPECT_EQ(splats.splats[0].splat.name, "s0");
    EXPECT_EQ(splats.splats[1].link, 3u);
    EXPECT_TRUE(splats.clouds.contains("cloud"));
}

TEST(VisualPlugins, WorldSplatWithUnknownCloudIsReportedBeforeLinkSplats) {
    tsd::World world = two_bodies();
    world.hierarchy.bodies[0].link.gaussian_splats.push_back({.name = "early", .asset = "gone"});
    // Left without a name, so the message must fall back to '<unnamed>'.
    world.hierarchy.gaussian_splats.push_back({.asset = "missing"});
    EXPECT_EQ(gaussian_splat::builder::CompileGaussianSplats::validate_references(world.hierarchy,
                                                                                   world.assets.gaussian_clouds),
              "Gaussian splat '<unnamed>' references unknown asset 'missing'.");
    // With no clouds at all every reference dangles, so the first world splat, s0, is the one
    // named.
    EXPECT_EQ(gaussian_splat::builder::CompileGaussianSplats::validate_references(world.hierarchy, {}),
              "Gaussian splat 's0' references unknown asset 'cloud'.");
}

}  // namespace
}  // namespace rararerud::plugins
