/*
 * Spreads one flat list of camera poses over the scenes in the world and passes each scene its
 * share. The list must follow the order of the SceneVisualization column and, within a scene, the
 * order of its cameras, because position is the sole link between a pose and its camera.
 */
#include <vorrik_render/camera/scene_camera_sync.hpp>

#include <zirivirid/update/sync_visuals.hpp>
#include <zirivirid/visual/scene_visualization.hpp>

#include <rararerud/plugins/camera.hpp>
#include <render_platform/app/world.hpp>

#include <algorithm>

namespace vorrik_render::camera {

namespace rp = render_platform::app;

void SyncSceneCameraPoseToVisual::apply(rp::World& world) {
    rp::Column<zirivirid::scene::SceneVisualization>* scenes = world.column<zirivirid::scene::SceneVisualization>();
    if (scenes == nullptr) return;
    std::vector<rararerud::plugins::camera::CameraPose> scene_poses;
    std::size_t cursor = 0;
    // The cursor marks the first unused pose. With scenes of 2 and 3 cameras and 4 poses, the
    // first takes poses 0 and 1, the second takes 2 and 3, and its last camera gets none. Poses
    // left over after the last scene are ignored.
    for (std::uint32_t at = 0; at < scenes->size() && cursor < poses.size(); ++at) {
        const zirivirid::scene::SceneVisualization& visualization = scenes->value_at(at);
        // A list too short for this scene hands it only what is left.
        const std::size_t count = std::min(visualization.cameras.size(), poses.size() - cursor);
        scene_poses.clear();
        for (std::size_t j = 0; j < count; ++j) {
            const transform::Pose& pose = poses[cursor + j];
            // A pose is laid out as x, y, z, then the quaternion as x, y, z, w; Eigen takes w
            // first, hence index 6.
            scene_poses.push_back({Eigen::Quaternionf(pose[6], pose[3], pose[4], pose[5]), Eigen::Vector3f(pose[0], pose[1], pose[2])});
        }
        zirivirid::update::sync_camera_pose_to_visual(visualization, world, scene_poses);
        cursor += count;
    }
}

}  // namespace vorrik_render::camera
