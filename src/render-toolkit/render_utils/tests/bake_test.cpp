/*
 * Checks that spawning a light probe yields a parentless entity carrying the given maps,
 * intensity, position and scale, with no rotation on either the light or the transform.
 */
#include <render_toolkit/render_utils/bake.hpp>

#include <render_platform/app/assets.hpp>
#include <render_platform/app/hierarchy.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/world.hpp>
#include <render_platform/render/camera_settings.hpp>

#include <gtest/gtest.h>

namespace render_toolkit::render_utils::bake {
namespace {

using render_platform::app::Transform;
using render_platform::render::Image;

// The two maps differ in size and handle, and position and scale differ on each axis, so swapped
// arguments would fail the comparisons.
TEST(SpawnProbe, PlacesAnUnrotatedProbeLitByBothMaps) {
    render_platform::app::World world;
    render_platform::app::Assets<Image> images;
    const auto diffuse = images.add(Image::target(4, 4, render_platform::render::TextureFormat::rgba8_unorm));
    const auto specular = images.add(Image::target(8, 8, render_platform::render::TextureFormat::rgba8_unorm));
    render_platform::app::Commands commands = world.commands();
    const auto probe = spawn_probe(commands, diffuse, specular, {1, 2, 3}, {4, 5, 6}, 750.0f);
    // spawn_probe only records into the command queue; the components can be inspected once the
    // flush has applied it.
    world.flush();

    ASSERT_TRUE(world.is_alive(probe));
    EXPECT_TRUE(world.has<render_platform::render::LightProbe>(probe));
    const auto& light = *world.get<render_platform::render::EnvironmentMapLight>(probe);
    EXPECT_TRUE(light.diffuse_map.id() == diffuse.id());
    EXPECT_TRUE(light.specular_map.id() == specular.id());
    EXPECT_EQ(light.intensity, 750.0f);
    EXPECT_TRUE(light.rotation.isApprox(Eigen::Quaternionf::Identity()));
    const Transform& t = *world.get<Transform>(probe);
    EXPECT_EQ(t.translation, Eigen::Vector3f(1, 2, 3));
    EXPECT_EQ(t.scale, Eigen::Vector3f(4, 5, 6));
    EXPECT_TRUE(t.rotation.isApprox(Eigen::Quaternionf::Identity()));
    // The probe is a root entity, so its translation and scale are not relative to some parent.
    EXPECT_FALSE(world.has<render_platform::app::Parent>(probe));
}

}  // namespace
}  // namespace render_toolkit::render_utils::bake
