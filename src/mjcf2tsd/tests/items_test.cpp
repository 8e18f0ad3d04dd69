/*
 * Compiles short MJCF snippets and compares the resulting sites, cameras, lights and Gaussian
 * splats with exact expected fields. Most cases pair an element with no attributes, which pins the
 * defaults, with one that sets many of them. Elements written directly in the world are looked up
 * in world.hierarchy and those inside a body in that body's link, in both cases by their place in
 * the snippet. Refused input is checked through the text that failure returns, and fallbacks
 * through a LogCapture, which has to exist before the compile whose messages it gathers.
 */
#include "support.hpp"

#include <vorrik_log/testing/log_capture.hpp>

#include <gmock/gmock.h>

#include <cmath>

namespace {

using namespace mjcf2tsd::testing;
using ::testing::HasSubstr;
namespace vis = tsd::visual;
namespace site = tsd::multibody::site;

TEST(MjcfSites, DefaultsAndFields) {
    const tsd::World world = compile(body(R"(<site/>
      <body name="b"><site name="s" type="box" size="0.02" pos="1 2 3" euler="0 0 90" group="2" material="m"
        rgba="0 1 0 0.5" fromto="0 0 0 1 1 1"/></body>)"));
    const site::Site& plain = world.hierarchy.sites.at(0);
    EXPECT_FALSE(plain.name);
    EXPECT_EQ(plain.shape, site::SiteShape::Sphere);
    EXPECT_EQ(plain.position, Eigen::Vector3f::Zero());
    EXPECT_EQ(plain.orientation.coeffs(), Eigen::Quaternionf::Identity().coeffs());
    EXPECT_EQ(plain.size, (std::array{0.005F, 0.005F, 0.005F}));
    EXPECT_EQ(plain.rgba, (std::array{0.5F, 0.5F, 0.5F, 1.0F}));
    EXPECT_EQ(plain.group, 0u);
    // Attributes left out stay unset instead of taking a value, so a reader of the site can tell
    // absent from given.
    EXPECT_FALSE(plain.from_to || plain.material);
    const site::Site& s = world.hierarchy.bodies.at(0).link.sites.at(0);
    EXPECT_EQ(s.name, "s");
    EXPECT_EQ(s.shape, site::SiteShape::Box);
    // A single size number replaces only the first entry: "0.02" over the default 0.005 0.005
    // 0.005 gives 0.02 0.005 0.005.
    EXPECT_EQ(s.size, (std::array{0.02F, 0.005F, 0.005F}));
    EXPECT_EQ(s.position, Eigen::Vector3f(1, 2, 3));
    // A turn of 90 degrees about z has the quaternion z part sin(45°) = sqrt(0.5), about 0.7071.
    // The tolerance absorbs float rounding in the conversion.
    EXPECT_NEAR(s.orientation.z(), std::sqrt(0.5F), 1e-6F);
    EXPECT_EQ(s.group, 2u);
    EXPECT_EQ(s.material, "m");
    EXPECT_EQ(s.rgba, (std::array{0.0F, 1.0F, 0.0F, 0.5F}));
    // The end points are kept as written beside pos: the site's position is still (1, 2, 3), not
    // the midpoint of the segment.
    EXPECT_EQ(s.from_to, (std::array{0.0F, 0.0F, 0.0F, 1.0F, 1.0F, 1.0F}));
    // One channel out of range, here blue at 1.5, refuses the whole colour, and the message shows
    // all four channels.
    EXPECT_THAT(failure(body(R"(<site rgba="0 0 1.5 1"/>)")), HasSubstr("Color must be in the range 0.0..=1.0:[0.0, 0.0, 1.5, 1.0]"));
    EXPECT_THAT(failure(body(R"(<site size="1 2 3 4"/>)")), HasSubstr("site size has more than three numbers"));
}

// The indices below follow the order of the five cameras in the snippet: plain, track, trackcom,
// targetbody, targetbodycom.
TEST(MjcfCameras, DefaultsAndTheModeTable) {
    vorrik_log::testing::LogCapture capture("mjcf2tsd::compile::body::camera");
    const tsd::World world = compile(body(R"(<camera/>
      <camera name="t" mode="track" fovy="60" resolution="640 480" pos="0 0 2" quat="2 0 0 0" orthographic="true"
        depth="true" znear="0.1" zfar="9" trackposspeed="2" trackrotspeed="3"/>
      <camera mode="trackcom"/><camera mode="targetbody" target="b"/><camera mode="targetbodycom" target="b"/>)"));
    const auto& c = world.hierarchy.cameras;
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0].fovy, 45.0F);
    EXPECT_EQ(c[0].resolution_x, 1u);
    EXPECT_EQ(c[0].resolution_y, 1u);
    EXPECT_EQ(c[0].znear, 0.0F);
    EXPECT_EQ(c[0].zfar, 0.0F);
    EXPECT_EQ(c[0].position, Eigen::Vector3f::Zero());
    EXPECT_EQ(c[0].position_track, vis::PositionTrack::FixedLocal);
    EXPECT_EQ(c[0].rotation_track, vis::RotationTrack::FixedLocal);
    EXPECT_FALSE(c[0].orthographic || c[0].depth_only || c[0].track_target);
    EXPECT_EQ(c[1].name, "t");
    EXPECT_EQ(c[1].fovy, 60.0F);
    EXPECT_EQ(c[1].resolution_x, 640u);
    EXPECT_EQ(c[1].resolution_y, 480u);
    EXPECT_EQ(c[1].position, Eigen::Vector3f(0, 0, 2));
    // MJCF writes w first and Eigen's coeffs() gives x, y, z, w. The input "2 0 0 0" is also
    // scaled to unit length, so it becomes (0, 0, 0, 1).
    EXPECT_EQ(c[1].orientation.coeffs(), Eigen::Vector4f(0, 0, 0, 1));
    EXPECT_TRUE(c[1].orthographic && c[1].depth_only);
    EXPECT_EQ(c[1].znear, 0.1F);
    EXPECT_EQ(c[1].zfar, 9.0F);
    EXPECT_EQ(c[1].track_position_speed, 2.0F);
    EXPECT_EQ(c[1].track_rotation_speed, 3.0F);
    // trackcom falls back to track, so cameras 1 and 2 must end with the same pair of modes.
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(c[i].position_track, vis::PositionTrack::FixedWorld);
        EXPECT_EQ(c[i].rotation_track, vis::RotationTrack::FixedWorld);
    }
    // Both target modes turn the camera towards the link while its position stays fixed in the
    // local frame.
    for (std::size_t i : {3u, 4u}) {
        EXPECT_EQ(c[i].position_track, vis::PositionTrack::FixedLocal);
        EXPECT_EQ(c[i].rotation_track, vis::RotationTrack::LookAtLink);
        EXPECT_EQ(c[i].track_target, "b");
    }
    // Comparing the whole list also pins the order and shows that the supported modes add no
    // message of their own.
    EXPECT_EQ(capture.messages(),
              (std::vector<std::string>{"Camera mode 'trackcom' is not supported yet, fallback to 'track'",
                                        "Camera mode 'targetbodycom' is not supported yet, fallback to 'targetbody'"}));
}

// The field of view is an open interval, so both 0 and 180 are refused. NaN needs its own case
// because it compares false with everything: a test for values at or below 0 or at or above 180
// would let it through.
TEST(MjcfCameras, ImagesThatCannotBeMadeAreRefusedNamingTheCamera) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(<camera name="c" resolution="0 10"/>)", "camera Some(\"c\") has a zero resolution width"},
        {R"(<camera name="c" resolution="10 0"/>)", "camera Some(\"c\") has a zero resolution height"},
        {R"(<camera name="c" resolution="20000 10"/>)", "must be within 0..=16384 pixels"},
        {R"(<camera name="c" fovy="0"/>)", "camera Some(\"c\") has fovy 0, which must lie in (0, 180) degrees"},
        {R"(<camera name="c" fovy="-5"/>)", "has fovy -5"},
        {R"(<camera name="c" fovy="180"/>)", "has fovy 180"},
        {R"(<camera name="c" fovy="nan"/>)", "has fovy NaN"},
    };
    // The snippet is streamed so that a failure shows which row of the table it came from.
    for (const auto& [xml, message] : cases) EXPECT_THAT(failure(body(xml)), HasSubstr(message)) << xml;
    // An orthographic camera's fovy is a height, not an angle.
    EXPECT_EQ(compile(body(R"(<camera orthographic="true" fovy="200"/>)")).hierarchy.cameras.at(0).fovy, 200.0F);
}

TEST(MjcfLights, ALightWithNoAttributesIsTheDefaultSpot) {
    // The light is copied because the compiled world is a temporary: a reference into its list
    // would dangle after this statement.
    const vis::Light light = compile(body("<light/>")).hierarchy.lights.at(0);
    // std::get throws if the variant holds another kind, so this line also checks that the default
    // light is a spot.
    const auto& spot = std::get<vis::SpotLightDesc>(light.type_.value);
    EXPECT_EQ(spot, (vis::SpotLightDesc{1000000.0F, 45.0F, 35.0F, 10.0F, 0.1F}));
    EXPECT_EQ(light.position, Eigen::Vector3f::Zero());
    EXPECT_EQ(light.direction, Eigen::Vector3f(0, 0, -1));
    EXPECT_EQ(light.color, (std::array{0.7F, 0.7F, 0.7F}));
    EXPECT_TRUE(light.cast_shadows);
    EXPECT_TRUE(std::holds_alternative<vis::TrackMode::Fixed>(light.mode.value));
}

TEST(MjcfLights, KindsIntensitiesAndAttenuation) {
    const tsd::World world = compile(body(R"(<light type="directional" intensity="3"/><light type="point" intensity="3"/>
      <light attenuation="2 0 0"/><light directional="true" attenuation="2 0 0"/><light attenuation="0 0 0"/>
      <light type="point" bulbradius="0.5" range="4" nearz="0.2" pos="1 2 3" dir="1 0 0" diffuse="1 0 0" castshadow="false"/>)"));
    const auto& l = world.hierarchy.lights;
    EXPECT_EQ(std::get<vis::DirectionalLightDesc>(l[0].type_.value).illuminance, 3.0F);
    // A point light's intensity is scaled by the full sphere, 4π: 3 × 12.566371 = 37.699112. The
    // directional light above keeps its 3 unscaled.
    EXPECT_FLOAT_EQ(std::get<vis::PointLightDesc>(l[1].type_.value).intensity, 37.699112F);
    // With no intensity given, the constant attenuation term divides the default: 1000000 / 2 =
    // 500000.
    EXPECT_EQ(std::get<vis::SpotLightDesc>(l[2].type_.value).intensity, 500000.0F);
    EXPECT_EQ(std::get<vis::DirectionalLightDesc>(l[3].type_.value).illuminance, 5000.0F);
    // All-zero attenuation must still give a finite intensity. The expected 1e11 equals 1000000 /
    // 1e-5.
    EXPECT_FLOAT_EQ(std::get<vis::SpotLightDesc>(l[4].type_.value).intensity, 1e11F);
    EXPECT_EQ(std::get<vis::PointLightDesc>(l[5].type_.value), (vis::PointLightDesc{1000000.0F, 0.5F, 4.0F, 0.2F}));
    EXPECT_EQ(l[5].position, Eigen::Vector3f(1, 2, 3));
    EXPECT_EQ(l[5].direction, Eigen::Vector3f(1, 0, 0));
    EXPECT_EQ(l[5].color, (std::array{1.0F, 0.0F, 0.0F}));
    EXPECT_FALSE(l[5].cast_shadows);
}

TEST(MjcfLights, ModesAndTheirWarnings) {
    vorrik_log::testing::LogCapture capture("mjcf2tsd::compile::body::light");
    const tsd::World world = compile(body(R"(<light mode="track"/><light mode="trackcom"/>
      <light mode="targetbody" target="b"/><light mode="targetbodycom" target="b"/>)"));
    const auto& l = world.hierarchy.lights;
    EXPECT_TRUE(std::holds_alternative<vis::TrackMode::Track>(l[0].mode.value));
    EXPECT_TRUE(std::holds_alternative<vis::TrackMode::Track>(l[1].mode.value));
    EXPECT_EQ(std::get<vis::TrackMode::TargetBody>(l[2].mode.value).value, "b");
    EXPECT_EQ(std::get<vis::TrackMode::TargetBody>(l[3].mode.value).value, "b");
    // Only the two centre-of-mass modes may log, in the order of their lights; track and
    // targetbody stay silent.
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"TrackCom not supported yet. falling back to Track",
                                                            "TargetBodyCom not supported yet. falling back to TargetBody"}));
}

// The cone is kept in degrees whatever unit the model writes angles in.
TEST(MjcfLights, ASpotWrittenInDegreesAndInRadiansGivesTheSameCone) {
    const vis::Light degrees = compile(body(R"(<light cutoff="60" innerangle="30"/>)")).hierarchy.lights.at(0);
    // The model is written out in full because the compiler element sits beside worldbody, not in
    // it. The angles are π/3 and π/6, which are 60 and 30 degrees.
    const vis::Light radians = compile(R"(<mujoco><compiler angle="radian"/><worldbody>
      <light cutoff="1.0471976" innerangle="0.5235988"/></worldbody></mujoco>)").hierarchy.lights.at(0);
    const auto& d = std::get<vis::SpotLightDesc>(degrees.type_.value);
    const auto& r = std::get<vis::SpotLightDesc>(radians.type_.value);
    EXPECT_EQ(d.outer_angle, 60.0F);
    EXPECT_EQ(d.inner_angle, 30.0F);
    // The radian inputs are rounded to seven decimals and converted in float, so this side needs a
    // tolerance where the degree values match exactly.
    EXPECT_NEAR(r.outer_angle, 60.0F, 1e-4F);
    EXPECT_NEAR(r.inner_angle, 30.0F, 1e-4F);
}

TEST(MjcfSplats, DefaultsAndFields) {
    // Both splats name the same asset, one from the world and one from a body, so the cloud is
    // declared once and referred to by name.
    const tsd::World world = compile(R"(<mujoco><asset><gsplat name="cloud" file="c.ply"/></asset><worldbody>
      <gsplat asset="cloud"/><body name="b"><gsplat name="s" asset="cloud" pos="1 0 0" scale="2 2 2" opacity="0.5"
        splatscale="3" group="4"/></body></worldbody></mujoco>)",
                                     empty_files({"c.ply"}));
    const vis::GaussianSplat& plain = world.hierarchy.gaussian_splats.at(0);
    EXPECT_EQ(plain.asset, "cloud");
    EXPECT_EQ(plain.position, Eigen::Vector3f::Zero());
    EXPECT_EQ(plain.scale, Eigen::Vector3f::Ones());
    EXPECT_EQ(plain.opacity, 1.0F);
    EXPECT_EQ(plain.splat_scale, 1.0F);
    EXPECT_EQ(plain.group, 0u);
    const vis::GaussianSplat& s = world.hierarchy.bodies.at(0).link.gaussian_splats.at(0);
    EXPECT_EQ(s.name, "s");
    EXPECT_EQ(s.position, Eigen::Vector3f(1, 0, 0));
    EXPECT_EQ(s.scale, Eigen::Vector3f::Constant(2));
    EXPECT_EQ(s.opacity, 0.5F);
    EXPECT_EQ(s.splat_scale, 3.0F);
    EXPECT_EQ(s.group, 4u);
    // The asset table is keyed by the asset's name and keeps the file path as the model wrote it.
    EXPECT_EQ(world.assets.gaussian_clouds.at("cloud").source.path, std::filesystem::path("c.ply"));
}

}  // namespace
