/*
 * Compiles models with an empty worldbody and checks the visual settings and free camera they
 * produce. The first model has no visual section and pins the defaults, the second overrides most
 * of them from two sections, and the third drives the SSGI numbers to the limits the second leaves
 * untested.
 */
#include "support.hpp"

#include <gmock/gmock.h>

namespace {

using namespace mjcf2tsd::testing;
namespace vis = tsd::visual;

TEST(MjcfVisual, NoVisualSectionGivesTheDefaults) {
    const tsd::World world = compile("<mujoco><worldbody/></mujoco>");
    const vis::Visual& v = world.visual;
    EXPECT_EQ(v.ambient_light, (vis::AmbientLight{1000.0F, {0.1F, 0.1F, 0.1F}}));
    EXPECT_EQ(v.head_light, (vis::HeadLight{1000.0F, {0.4F, 0.4F, 0.4F}}));
    EXPECT_EQ(v.fog_start, 5000.0F);
    EXPECT_EQ(v.fog_end, 5000.0F);
    EXPECT_EQ(v.z_near, 0.01F);
    EXPECT_EQ(v.z_far, 50.0F);
    EXPECT_EQ(v.dir_shadow_size, 1024u);
    EXPECT_EQ(v.point_shadow_size, 512u);
    EXPECT_EQ(v.env_map_intensity, 1000.0F);
    EXPECT_TRUE(v.probes.empty());
    EXPECT_FALSE(v.ssao || v.oit || v.haze);
    EXPECT_EQ(v.ssgi, (vis::SsgiSettings{false, 2, 2, 8, 0.25F, 1.0F, 3, 64, 3}));
    EXPECT_EQ(v.tonemapping.method, vis::ToneMappingMethod::None_);
    EXPECT_EQ(v.sensor.lidar_point_cloud, (vis::LidarPointCloudVisual{3.0F, 50.0F}));
    // The camera is stored on the world, not in its visual settings, although the XML sets it in
    // the visual section's global element.
    EXPECT_EQ(world.free_camera, (vis::FreeCamera{false, 45.0F, 90.0F, -45.0F}));
}

// The second section's fovy of 60 replaces the first one's 30. Several SSGI values lie outside
// their limits on purpose and must be clamped, not rejected.
TEST(MjcfVisual, SettingsClampsAndTheLaterSectionWinning) {
    const tsd::World world = compile(R"(<mujoco><visual><global fovy="30"/></visual><visual>
      <headlight active="0" ambient="0.9 0 0" diffuse="0 0.9 0"/><global fovy="60" azimuth="10" elevation="-20"
        orthographic="true" _nofrustumcull="true" _disable_near_clip="true"/>
      <quality shadowsize="2048" pointshadowsize="256"/><map fogstart="1" fogend="2" znear="0.1" zfar="9" envmapintensity="7"/>
      <rgba haze="0.1 0.2 0.3 1" fog="0 0 0 1" joint="1 0 0 1" bv="0 0 1 1" contactforce="0 1 0 1"/>
      <probe texture="env"/><ssao active="true"/>
      <ssgi active="true" resolutionscale="3" raycount="40" stepcount="0" thickness="-1" intensity="20" gidenoiseoffset="9"
        rraycount="10" rdenoiseoffset="7"/><tonemapping method="aces"/></visual><worldbody/></mujoco>)");
    const vis::Visual& v = world.visual;
    // An inactive head light keeps the default greys.
    EXPECT_EQ(v.ambient_light.color, (std::array{0.1F, 0.1F, 0.1F}));
    EXPECT_EQ(v.head_light.color, (std::array{0.4F, 0.4F, 0.4F}));
    EXPECT_EQ(world.free_camera, (vis::FreeCamera{true, 60.0F, 10.0F, -20.0F}));
    EXPECT_TRUE(v.no_frustum_cull && v.disable_near_clip);
    EXPECT_EQ(v.dir_shadow_size, 2048u);
    EXPECT_EQ(v.point_shadow_size, 256u);
    EXPECT_EQ(v.fog_start, 1.0F);
    EXPECT_EQ(v.fog_end, 2.0F);
    EXPECT_EQ(v.z_near, 0.1F);
    EXPECT_EQ(v.z_far, 9.0F);
    EXPECT_EQ(v.env_map_intensity, 7.0F);
    EXPECT_EQ(v.haze, (std::array{0.1F, 0.2F, 0.3F, 1.0F}));
    EXPECT_EQ(v.fog_color, (std::array{0.0F, 0.0F, 0.0F, 1.0F}));
    EXPECT_EQ(v.joint_color, (std::array{1.0F, 0.0F, 0.0F, 1.0F}));
    EXPECT_EQ(v.bv_color, (std::array{0.0F, 0.0F, 1.0F, 1.0F}));
    EXPECT_EQ(v.contact_force_color, (std::array{0.0F, 1.0F, 0.0F, 1.0F}));
    // A probe that gives just a texture gets zeros for its first vector and ones for its second.
    EXPECT_EQ(v.probes, (std::vector<vis::Probe>{{"env", {0, 0, 0}, {1, 1, 1}}}));
    // SSGI on turns SSAO off.
    EXPECT_FALSE(v.ssao);
    // Ray count 40 drops to 16, step count 0 rises to 1, thickness -1 to 0, intensity 20 drops to
    // 16 and rraycount 10 rises to 32. A resolution scale of 3 becomes 2, and both denoise offsets
    // end at 3.
    EXPECT_EQ(v.ssgi, (vis::SsgiSettings{true, 2, 16, 1, 0.0F, 16.0F, 3, 32, 3}));
    EXPECT_EQ(v.tonemapping.method, vis::ToneMappingMethod::Aces);
}

TEST(MjcfVisual, SsgiLimitsAtTheOtherEnds) {
    const tsd::World world = compile(R"(<mujoco><visual><ssao active="true"/><ssgi resolutionscale="8" raycount="0"
      stepcount="100" thickness="20" intensity="-2" rraycount="1000"/></visual><worldbody/></mujoco>)");
    // The ssgi element here does not say active, so SSGI stays off and SSAO keeps its setting.
    EXPECT_TRUE(world.visual.ssao);
    // Limits apply even while SSGI is off: ray count 0 becomes 1, step count 100 becomes 64,
    // thickness 20 becomes 10, intensity -2 becomes 0 and rraycount 1000 becomes 512. A resolution
    // scale of 8 is kept.
    EXPECT_EQ(world.visual.ssgi, (vis::SsgiSettings{false, 8, 1, 64, 10.0F, 0.0F, 3, 512, 3}));
}

}  // namespace
