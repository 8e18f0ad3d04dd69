/*
 * Resolves a scene index and a camera index to the camera entity stored in that scene's
 * SceneVisualization.
 */
#include <zirivirid/render/render_world.hpp>

#include <zirivirid/visual/scene_visualization.hpp>

#include <vorrik_utils/error.hpp>

namespace zirivirid::render {

render_platform::app::Entity MainCameraIndex::get_entity(const std::vector<render_platform::app::Entity>& scenes,
                                                         const render_platform::app::World& world) const {
    // An index past the scenes and an entity without the component both give null, so they share
    // one error with a bad camera index.
    const scene::SceneVisualization* visualization =
        scene_index < scenes.size() ? world.get<scene::SceneVisualization>(scenes[scene_index]) : nullptr;
    if (visualization == nullptr || camera_index >= visualization->cameras.size()) {
        throw vorrik_utils::Error("invalid scene entity");
    }
    return visualization->cameras[camera_index];
}

}  // namespace zirivirid::render
