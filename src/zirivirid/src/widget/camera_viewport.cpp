/*
 * Creates and updates the UI node that shows a scene camera's picture on top of the main camera's
 * view. Both paths resolve the camera through shown_camera, so a bad scene or camera index throws
 * before anything is changed.
 */
#include <zirivirid/widget/camera_viewport.hpp>

#include <zirivirid/world_ext/app_world_helper.hpp>

#include <vorrik_utils/error.hpp>

namespace zirivirid::widget {

namespace {

namespace rp = render_platform::app;

constexpr UiVal kBorder{UiVal::Unit::Px, 5.0f};

rp::Entity shown_camera(rp::World& world, const CameraViewport& viewport) {
    const scene::SceneVisualization* visualization =
        world_ext::AppWorldHelper(world).get_scene_visualization(viewport.scene_index);
    // The null test must come first. An index equal to the number of cameras is already out of
    // range.
    if (visualization == nullptr || viewport.camera_index >= visualization->cameras.size()) {
        throw vorrik_utils::Error("failed to get sensor camera");
    }
    return visualization->cameras[viewport.camera_index];
}

}  // namespace

rp::Entity create_camera_viewport(rp::World& world, const CameraViewport& viewport) {
    const rp::Entity camera = shown_camera(world, viewport);
    const std::optional<rp::Entity> main = world_ext::AppWorldHelper(world).get_main_camera_entity();
    if (!main) throw vorrik_utils::Error("failed to find selected main camera");
    // UiTargetCamera is the camera the node is laid out on; CameraViewportNode is the one whose
    // image it shows.
    return world.spawn(UiNode{viewport.rect, kBorder}, BorderColor{Eigen::Vector4f::Ones()}, CameraViewportNode{camera},
                       UiTargetCamera{*main});
}

void update_camera_viewport(rp::World& world, rp::Entity widget, const CameraViewport& viewport) {
    const rp::Entity camera = shown_camera(world, viewport);
    rp::Mut<UiNode> node = world.get_mut<UiNode>(widget);
    rp::Mut<CameraViewportNode> shown = world.get_mut<CameraViewportNode>(widget);
    // Both parts are checked before either is written, so a widget lacking one stays unchanged.
    if (!node || !shown) return;
    node->rect = viewport.rect;
    shown->camera = camera;
}

}  // namespace zirivirid::widget
