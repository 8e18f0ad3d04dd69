/*
 * Carries camera changes between client state and the render world, in both directions.
 * ChangeMainCamera, SetCameraActive, ChangeSystemCameraPose and ChangeSystemCameraView act on the
 * world, and SetCameraActive also updates the client's CameraStateManager. In the other direction,
 * report_camera_state builds a whole CameraStateManager from the world, while
 * system_camera_pose_event yields a SetSystemCameraPose when the system camera's global pose has
 * changed since the last report. Rotations cross this boundary as x, y, z, w arrays, whereas
 * Eigen's constructor takes w first.
 */
#include <vorrik_render/camera/camera_commands.hpp>

#include <zirivirid/command/camera_commands.hpp>
#include <zirivirid/render/render_world.hpp>
#include <zirivirid/visual/camera/camera.hpp>
#include <zirivirid/visual/scene_visualization.hpp>
#include <zirivirid/world_ext/app_world_helper.hpp>

#include <render_platform/app/command_queue.hpp>
#include <render_platform/app/commands.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/world.hpp>
#include <vorrik_utils/type_key.hpp>

namespace vorrik_render::camera {

namespace rp = render_platform::app;
namespace zc = zirivirid::command;

namespace {

zirivirid::render::MainCameraIndex main_index(const SceneCameraKey& key) { return {key.first, key.second}; }

/// The system camera's last reported global transform (a service resource).
struct ReportedSystemCameraPose {
    std::optional<rp::GlobalTransform> sent;
};

}  // namespace

void ChangeMainCamera::apply(rp::World& world) {
    zc::SwitchMainCameraCmd switch_cmd;
    // With no camera given, the command goes out with its default target.
    if (camera) switch_cmd.target = main_index(*camera);
    // Run now, with the world's handling of a failed command.
    rp::CommandQueue queue;
    // A local queue applied at once makes the switch take effect before this method returns,
    // unlike a command left in the world's own queue.
    queue.push(vorrik_utils::type_name<zc::SwitchMainCameraCmd>(), std::move(switch_cmd));
    world.apply_commands(queue);
}

// Both branches queue their change on the world's commands, so it takes effect when that queue is
// applied and not on return.
void SetCameraActive::apply(rp::World& world) {
    if (const auto* scene = std::get_if<Scene>(&target)) {
        world.commands().queue(zc::ChangeCameraStateCmd{main_index(scene->camera), scene->active});
    } else {
        world.commands().queue(zc::ChangeSystemCameraStateCmd{std::get<System>(target).active});
    }
}

// Client-side counterpart of apply. A scene camera that the client state does not know is ignored
// rather than added, so the map keeps the cameras it already has.
void SetCameraActive::apply_to_client(command::ClientStateRegistry& states) const {
    auto& state = states.expect_mut<CameraStateManager>();
    if (const auto* scene = std::get_if<Scene>(&target)) {
        const auto found = state.scene_cameras.find(scene->camera);
        if (found != state.scene_cameras.end()) found->second = scene->active;
    } else {
        state.system_active = std::get<System>(target).active;
    }
}

// Position and rotation are independent: an absent one is passed on as nullopt instead of a
// made-up value.
void ChangeSystemCameraPose::apply(rp::World& world) {
    std::optional<Eigen::Vector3f> translation;
    std::optional<Eigen::Quaternionf> orientation;
    if (position) translation = Eigen::Vector3f((*position)[0], (*position)[1], (*position)[2]);
    // The array is x, y, z, w and the constructor wants w, x, y, z, hence index 3 first. The
    // identity {0, 0, 0, 1} becomes Quaternionf(1, 0, 0, 0).
    if (rotation) orientation = Eigen::Quaternionf((*rotation)[3], (*rotation)[0], (*rotation)[1], (*rotation)[2]);
    zirivirid::world_ext::AppWorldHelper(world).set_system_camera_pose(translation, orientation);
}

void ChangeSystemCameraView::apply(rp::World& world) {
    zirivirid::world_ext::AppWorldHelper(world).set_system_camera_view(Eigen::Vector3f(look_at[0], look_at[1], look_at[2]), distance,
                                                                       elevation, azimuth);
}

// Runs on the client when the service reports a pose. An absent part leaves the stored value as it
// was.
void SetSystemCameraPose::apply(command::ClientStateRegistry& states) {
    auto& state = states.expect_mut<CameraStateManager>();
    if (position) state.system_position = *position;
    if (rotation) state.system_rotation = *rotation;
}

// Returns null when there is nothing to tell: no system camera, no global transform on it, or a
// pose equal to the last one sent.
std::unique_ptr<command::ServiceEvent> system_camera_pose_event(rp::World& world) {
    const std::optional<rp::Entity> camera = zirivirid::world_ext::AppWorldHelper(world).get_system_camera_entity();
    if (!camera) return nullptr;
    const rp::GlobalTransform* global = world.get<rp::GlobalTransform>(*camera);
    if (global == nullptr) return nullptr;
    if (!world.contains_resource<ReportedSystemCameraPose>()) world.insert_resource(ReportedSystemCameraPose{});
    std::optional<rp::GlobalTransform>& sent = world.resource_mut<ReportedSystemCameraPose>()->sent;
    // The comparison is exact, so the smallest change in the transform produces an event. The
    // first call with a camera passes this test because nothing was sent yet.
    if (sent && *sent == *global) return nullptr;
    sent = *global;
    const Eigen::Vector3f translation = global->translation();
    // The global transform is decomposed to get its rotation, and normalizing makes the reported
    // quaternion unit length.
    const Eigen::Quaternionf rotation = global->compute_transform().rotation.normalized();
    return std::make_unique<SetSystemCameraPose>(std::array<float, 3>{translation.x(), translation.y(), translation.z()},
                                                 std::array<float, 4>{rotation.x(), rotation.y(), rotation.z(), rotation.w()});
}

// Values the world cannot supply keep the defaults of CameraStateManager, so a missing scene, main
// camera or system camera is not an error.
CameraStateManager report_camera_state(rp::World& world) {
    CameraStateManager state;
    zirivirid::world_ext::AppWorldHelper helper(world);
    if (const zirivirid::scene::SceneVisualization* scene = helper.get_scene_visualization(0)) {
        // Keys are made from the position in the camera list, all under scene 0: three cameras
        // give {0, 0}, {0, 1} and {0, 2}. Each starts as active; the flag is not read from the
        // world.
        for (std::size_t i = 0; i < scene->cameras.size(); ++i) state.scene_cameras.emplace(SceneCameraKey{0, i}, true);
    }
    if (const auto* render_world = world.get_resource<zirivirid::render::RenderWorld>(); render_world && render_world->main_camera) {
        state.main_camera = SceneCameraKey{render_world->main_camera->scene_index, render_world->main_camera->camera_index};
    }
    if (const std::optional<rp::Entity> system = helper.get_system_camera_entity()) {
        if (const auto* enabled = world.get<zirivirid::visual::camera::CameraEnabled>(*system)) state.system_active = enabled->value;
        if (const auto* pose = world.get<rp::Transform>(*system)) {
            const Eigen::Quaternionf rotation = pose->rotation.normalized();
            state.system_position = {pose->translation.x(), pose->translation.y(), pose->translation.z()};
            state.system_rotation = {rotation.x(), rotation.y(), rotation.z(), rotation.w()};
        }
    }
    return state;
}

}  // namespace vorrik_render::camera
