/*
 * Checks how declared cameras are compiled into tables and how their poses then follow links,
 * targets and speeds. Most tests build a small pendulum world, attach cameras, compile it, create
 * a state and run a step or forward kinematics. They often overwrite a stored pose first, so that
 * the move towards the wanted pose can be measured. The expected values are worked out by hand
 * from the geometry.
 */
#include "support.hpp"

#include <rararerud/asset/loader.hpp>
#include <rararerud/compiler.hpp>
#include <rararerud/loader.hpp>
#include <rararerud/plugins/camera.hpp>
#include <rararerud/simulator.hpp>

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_hl/data.hpp>
#include <rararerud_hl/error.hpp>
#include <rararerud_hl/pipeline.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace rararerud::plugins::camera {
namespace {

namespace tsd = tarquen_scene_descriptor;
using rararerud_core::data::kinematics::DofKinematics;

// The blends expected below equal the track speed times this 0.01: a speed of 10 covers a tenth of
// the way per update, 50 a half and 100 all of it.
tsd::World pendulum_world() { return testing::pendulum_world(0.01f); }

tsd::visual::Camera camera(std::string name, Eigen::Vector3f position, PositionTrack position_track,
                           RotationTrack rotation_track) {
    tsd::visual::Camera out;
    out.name = std::move(name);
    out.position = position;
    out.position_track = position_track;
    out.rotation_track = rotation_track;
    return out;
}

// Link a is the first child of the first body and b the first child of a. These references point
// into `world`, so they must be used before it is moved into the compiler.
tsd::multibody::Link& link_a(tsd::World& world) { return world.hierarchy.bodies.at(0).link.children.at(0); }
tsd::multibody::Link& link_b(tsd::World& world) { return link_a(world).children.at(0); }

// Gives write access so that a test can put a camera somewhere else before an update. Indices
// match those of the compiled camera table.
std::vector<CameraPose>& poses(rararerud_core::data::InstanceState& state) {
    return state.components.get_mut<CameraData>().poses;
}

/// A world camera at `position` looking at link a.
tsd::visual::Camera looking_at_a(Eigen::Vector3f position, float speed = 0.0f) {
    auto out = camera("eye", position, PositionTrack::FixedWorld, RotationTrack::LookAtLink);
    out.track_target = "a";
    out.track_position_speed = speed;
    return out;
}

/// The pendulum with one world camera, compiled, and one world of it.
struct OneCamera {
    explicit OneCamera(const tsd::visual::Camera& c) : model(compiled(c)), state(rararerud_hl::data::make_data(model)) {}

    static rararerud_core::model::Model compiled(const tsd::visual::Camera& c) {
        tsd::World world = pendulum_world();
        world.hierarchy.cameras.push_back(c);
        return compiler::compile_tsd(std::move(world), asset::Loader{});
    }
    /// The camera placed at `start`, then moved once by forward kinematics.
    const CameraPose& moved_from(const Eigen::Vector3f& start) {
        // make_data has already placed the camera at its wanted pose, so without this write there
        // would be no distance left to cover.
        poses(state)[0].position = start;
        simulator::forward_kinematic(model, state);
        // The reference points into this object's state. A caller using a temporary OneCamera must
        // copy what it needs within the same expression.
        return poses(state)[0];
    }

    // `state` is built from `model`, and members are initialised in declaration order, so the
    // model has to stay first.
    rararerud_core::model::Model model;
    rararerud_core::data::InstanceState state;
};

TEST(CameraPlugin, WorldCamerasComeFirstThenLinkCamerasCountedOverAllLinks) {
    tsd::World world = pendulum_world();
    world.hierarchy.cameras.push_back(camera("w0", {1, 2, 3}, PositionTrack::Free, RotationTrack::Free));
    // Three special cases in one camera: no name, a target that does not exist, and a resolution
    // with one side of 1.
    world.hierarchy.cameras.push_back(tsd::visual::Camera{.track_target = "nowhere", .resolution_x = 1, .resolution_y = 640});
    auto on_b = camera("on_b", {0.1f, 0, 0}, PositionTrack::FixedLocal, RotationTrack::LookAtLink);
    on_b.track_target = "a";
    on_b.resolution_x = 320;
    on_b.resolution_y = 240;
    link_b(world).cameras.push_back(on_b);
    world.free_camera = {.orthographic = true, .fovy = 60.0f, .azimuth = 10.0f, .elevation = -20.0f};
    const auto model = compiler::compile_tsd(std::move(world), asset::Loader{});

    const CameraModel& table = *cameras(model);
    ASSERT_EQ(table.cameras.size(), 3u);
    EXPECT_EQ(table.cameras[0].link, std::nullopt);
    EXPECT_EQ(table.cameras[0].position, Eigen::Vector3f(1, 2, 3));
    EXPECT_EQ(table.cameras[1].track_target, std::nullopt) << "a target that names no link";
    EXPECT_FALSE(table.cameras[1].has_resolution) << "one side is 1";
    // Links are numbered from the base: base 0, a 1, b 2.
    EXPECT_EQ(table.cameras[2].link, 2u) << "the base and a come first";
    EXPECT_EQ(table.cameras[2].track_target, 1u);
    EXPECT_TRUE(table.cameras[2].has_resolution);
    // The nameless camera at index 1 has no entry, yet it still takes up an index, so on_b is 2.
    EXPECT_EQ(table.name_to_index, (std::unordered_map<std::string, std::size_t>{{"w0", 0}, {"on_b", 2}}));
    EXPECT_TRUE(table.system_camera.orthographic);
    EXPECT_EQ(table.system_camera.fovy, 60.0f);
    EXPECT_EQ(table.system_camera.position, Eigen::Vector3f::Zero());
    EXPECT_EQ(table.azimuth, 10.0f);
    EXPECT_EQ(table.elevation, -20.0f);

    const auto& tracks = model.components().get<LowTrackModel>().tracks;
    ASSERT_EQ(tracks.size(), 3u);
    // In this table a world camera is attached to link 0, whereas the camera table above marks it
    // by having no link.
    EXPECT_EQ(tracks[0].link, 0u);
    EXPECT_EQ(tracks[0].translation, Eigen::Vector3f(1, 2, 3));
    EXPECT_NE(tracks[2].link, 0u);

    auto state = rararerud_hl::data::make_data(model);
    ASSERT_EQ(poses(state).size(), 3u);
    // The state is fresh, with no step or forward kinematics run, so make_data alone must have
    // placed the cameras.
    EXPECT_TRUE(poses(state)[2].position.isApprox(Eigen::Vector3f(0.1f, 0, -1))) << "b's origin hangs 1 m down";
    const auto& pipelines = model.components().get<rararerud_hl::pipeline::Pipelines>();
    // The stage has to be in both graphs, or cameras would lag behind after one of the two calls.
    EXPECT_TRUE(pipelines.step.stage_node<UpdateCamerasStage>().has_value());
    EXPECT_TRUE(pipelines.forward_kinematic.stage_node<UpdateCamerasStage>().has_value());
}

TEST(CameraPlugin, AWorldWithoutCamerasGetsEmptyTablesAndNoStage) {
    const auto model = compiler::compile_tsd(pendulum_world(), asset::Loader{});
    // The tables are present but empty, so code that looks them up needs no special case for a
    // world without cameras.
    EXPECT_TRUE(cameras(model)->cameras.empty());
    EXPECT_TRUE(model.components().get<LowTrackModel>().tracks.empty());
    auto state = rararerud_hl::data::make_data(model);
    EXPECT_TRUE(poses(state).empty());
    const auto& pipelines = model.components().get<rararerud_hl::pipeline::Pipelines>();
    EXPECT_FALSE(pipelines.step.stage_node<UpdateCamerasStage>().has_value());
    EXPECT_FALSE(pipelines.forward_kinematic.stage_node<UpdateCamerasStage>().has_value());
}

TEST(CameraPlugin, RepeatedNamesAreRefused) {
    Camera named;
    named.name = "c";
    try {
        // The two nameless cameras come along to show that only real names are compared: the error
        // must name 'c', not an empty name.
        CameraModel({}, {Camera{}, named, Camera{}, named}, 0.0f, 0.0f);
        ADD_FAILURE() << "a repeated name was taken";
    } catch (const rararerud_hl::error::CompileError& failure) {
        EXPECT_STREQ(failure.what(), "Camera name 'c' is not unique");
    }
}

TEST(CameraTracking, FixedCamerasFollowTheirLinkAfterStepsAndForwardKinematics) {
    tsd::World world = pendulum_world();
    link_a(world).cameras.push_back(camera("local", {0, 0, -1}, PositionTrack::FixedLocal, RotationTrack::FixedLocal));
    link_b(world).cameras.push_back(camera("world", {0.3f, 0, 0}, PositionTrack::FixedWorld, RotationTrack::Free));
    const auto model = compiler::compile_tsd(std::move(world), asset::Loader{});
    auto state = rararerud_hl::data::make_data(model);
    // The two angles differ so that a camera following the wrong joint would show up.
    simulator::set_keyframe(model, state, {.dof_pos = {0.6f, -0.3f}});
    // Both graphs place the cameras from the positions their kinematics used.
    const auto expect_on_links = [&](float q, int step) {
        // The point 1 m down from a, turned by q about y. For q = 0.6 it is about (-0.565, 0,
        // -0.825).
        const Eigen::Vector3f hanging(-std::sin(q), 0, -std::cos(q));
        EXPECT_TRUE(poses(state)[0].position.isApprox(hanging, 1e-5f)) << "step " << step;
        EXPECT_NEAR(poses(state)[0].rotation.angularDistance(Eigen::Quaternionf(Eigen::AngleAxisf(q, Eigen::Vector3f::UnitY()))),
                    0.0f, 1e-3f);
        // b's origin is a's point 1 m down; the offset keeps its world axis.
        EXPECT_TRUE(poses(state)[1].position.isApprox(hanging + Eigen::Vector3f(0.3f, 0, 0), 1e-5f)) << "step " << step;
    };
    simulator::forward_kinematic(model, state);
    expect_on_links(0.6f, 0);
    for (int i = 1; i <= 30; ++i) {
        // Read before the step: the step places the cameras from the positions it starts with and
        // then moves the joints on, so the angle read afterwards would be one step ahead of the
        // poses.
        const float q = state.components.get_mut<DofKinematics>().pos[0];
        simulator::step(model, state);
        expect_on_links(q, i);
    }
    // Guards the loop above, which would also pass if the pendulum had not moved at all.
    EXPECT_GT(std::abs(state.components.get_mut<DofKinematics>().pos[0] - 0.6f), 0.01f) << "the pendulum swung";
}

TEST(CameraTracking, PositionSpeedBlendsEachStepAndOvershootsAboveOnePerStep) {
    const Eigen::Vector3f start(2, 0, 0), target(0, 0, 1);
    const struct {
        float speed;
        // Speed 10 gives (1.8, 0, 0.1). Speed 200 is a blend of 2, which is not clamped and lands
        // as far beyond the target, at (-2, 0, 2). Zero and negative speeds mean no smoothing: the
        // camera jumps to the target.
        Eigen::Vector3f expected;
    } cases[] = {{10.0f, start * 0.9f + target * 0.1f}, {100.0f, target}, {200.0f, target * 2.0f - start}, {0.0f, target},
                 {-1.0f, target}};
    for (const auto& c : cases) {
        auto moving = camera("c", target, PositionTrack::FixedWorld, RotationTrack::Free);
        moving.track_position_speed = c.speed;
        // The position is copied out here, before the temporary OneCamera is destroyed at the end
        // of the statement.
        const Eigen::Vector3f moved = OneCamera(moving).moved_from(start).position;
        EXPECT_TRUE(moved.isApprox(c.expected, 1e-6f)) << "speed " << c.speed << ": " << moved.transpose();
    }
}

TEST(CameraTracking, RotationSpeedTurnsAlongTheShorterArcAndFreeCamerasStayPut) {
    tsd::World world = pendulum_world();
    auto turning = camera("turning", {0, 0, 0}, PositionTrack::Free, RotationTrack::FixedWorld);
    turning.orientation = Eigen::Quaternionf(Eigen::AngleAxisf(std::numbers::pi_v<float> / 2, Eigen::Vector3f::UnitZ()));
    turning.track_rotation_speed = 10.0f;
    world.hierarchy.cameras.push_back(turning);
    world.hierarchy.cameras.push_back(camera("free", {0, 0, 0}, PositionTrack::Free, RotationTrack::Free));
    const auto model = compiler::compile_tsd(std::move(world), asset::Loader{});
    auto state = rararerud_hl::data::make_data(model);
    // Starts a quarter turn away from the wanted orientation; a tenth of that is pi / 20, or 9
    // degrees.
    poses(state)[0].rotation = Eigen::Quaternionf::Identity();
    // The quaternion is deliberately not of unit length (its norm is about 0.55), so even a mere
    // normalisation of a free camera would break the exact comparisons below.
    const CameraPose odd{Eigen::Quaternionf(0.1f, 0.2f, 0.3f, 0.4f), {5, 6, 7}};
    poses(state)[1] = odd;
    simulator::step(model, state);
    const Eigen::AngleAxisf turned(poses(state)[0].rotation);
    EXPECT_NEAR(turned.angle(), std::numbers::pi_v<float> / 20, 1e-5f) << "a tenth of the way";
    EXPECT_TRUE(turned.axis().isApprox(Eigen::Vector3f::UnitZ(), 1e-5f));
    EXPECT_EQ(poses(state)[1].rotation.coeffs(), odd.rotation.coeffs());
    EXPECT_EQ(poses(state)[1].position, odd.position);

    // The target's negative is the same rotation: nothing to turn.
    poses(state)[0].rotation.coeffs() = -cameras(model)->cameras[0].orientation.coeffs();
    // Coefficients are compared rather than angles, because a blend towards the opposite sign
    // would pass through other rotations, and a flip of sign would not show up in an angle.
    const Eigen::Vector4f before = poses(state)[0].rotation.coeffs();
    simulator::step(model, state);
    EXPECT_TRUE(poses(state)[0].rotation.coeffs().isApprox(before, 1e-6f)) << poses(state)[0].rotation.coeffs().transpose();
}

TEST(CameraTracking, LookAtPointsLocalZAwayFromTheTargetEvenStraightAboveOrOnIt) {
    const struct {
        Eigen::Vector3f position;
        Eigen::Vector3f z_axis;
    } cases[] = {{{3, 0, 0}, {1, 0, 0}}, {{0, 0, 3}, {0, 0, 1}}, {{0, 0, -3}, {0, 0, -1}}};
    for (const auto& c : cases) {
        OneCamera one(looking_at_a(c.position));
        const CameraPose& pose = one.moved_from(c.position);
        ASSERT_TRUE(pose.rotation.coeffs().allFinite()) << c.position.transpose();
        EXPECT_TRUE((pose.rotation * Eigen::Vector3f::UnitZ()).isApprox(c.z_axis, 1e-5f)) << c.position.transpose();
        EXPECT_NEAR(pose.rotation.norm(), 1.0f, 1e-5f);
        // World up fixes the roll only for the level camera; for the vertical views no particular
        // roll is expected.
        if (c.position.x() != 0.0f) {
            EXPECT_TRUE((pose.rotation * Eigen::Vector3f::UnitY()).isApprox(Eigen::Vector3f::UnitZ(), 1e-5f)) << "up is world up";
        }
    }

    // The configured position is on the target itself while the camera starts 1 m away. Identity
    // is expected even though the moved camera is still 0.9 m off, so the look direction comes
    // from the configured position.
    OneCamera on_target(looking_at_a({0, 0, 0}, 10.0f));
    const CameraPose& pose = on_target.moved_from({1, 0, 0});
    EXPECT_EQ(pose.rotation.coeffs(), Eigen::Quaternionf::Identity().coeffs()) << "no direction to look in";
    EXPECT_TRUE(pose.position.isApprox(Eigen::Vector3f(0.9f, 0, 0))) << "the plain blend";
}

TEST(CameraTracking, LookAtOrbitsAboutTheTargetAtTheTargetRadius) {
    // Speed 50 is a blend of one half. The camera should end at about (1.41, 1.41, 0), still 2 m
    // from the target; a straight blend would cut the corner to (1, 1, 0), only 1.41 m away.
    const Eigen::Vector3f moved = OneCamera(looking_at_a({0, 2, 0}, 50.0f)).moved_from({2, 0, 0}).position;
    // Half way round the quarter circle from +x to +y, at radius 2.
    const float half = std::numbers::pi_v<float> / 4;
    EXPECT_TRUE(moved.isApprox(Eigen::Vector3f(2 * std::cos(half), 2 * std::sin(half), 0), 1e-5f)) << moved.transpose();
}

}  // namespace
}  // namespace rararerud::plugins::camera
