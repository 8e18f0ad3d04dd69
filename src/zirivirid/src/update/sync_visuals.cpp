/*
 * Copies link and camera poses from the simulation into the transforms of the entities that draw
 * them. `sys_sync_visuals` walks the scenes marked with `SyncSceneVisualFromPhysics`, and each
 * marker names the simulation instance its scene follows. A scene is checked against the
 * simulation first, then its links are written, then its cameras. Problems are logged per scene,
 * so one broken scene does not hold up the others.
 */
#include <zirivirid/update/sync_visuals.hpp>

#include <zirivirid/scene/scene_plugin.hpp>
#include <zirivirid/update/simulate.hpp>
#include <zirivirid/visual/scene_visualization.hpp>

#include <rararerud_hl/model/viewer.hpp>
#include <render_platform/app/transform.hpp>
#include <vorrik_log/log.hpp>

#include <algorithm>
#include <exception>

namespace zirivirid::update {

namespace {

using rararerud_hl::model::viewer::SceneTreeViewer;

/// Whether the scene's lists and world fit the simulation; logs why not.
bool scene_fits(rp::Entity scene, const scene::SceneVisualization& visualization, std::size_t world,
                std::size_t worlds, std::size_t links) {
    // Instance indices start at 0, so with 2 worlds index 2 is already out of range.
    if (world >= worlds) {
        vorrik_log::error(kLogTarget, "scene {} follows world {} of {}; skipped", scene, world, worlds);
        return false;
    }
    // An empty list is accepted and means there are no links to move. Otherwise there must be an
    // entity for each link: 3 entities for 4 links fail, while 5 pass and the last one is not
    // touched.
    if (!visualization.links.empty() && visualization.links.size() < links) {
        vorrik_log::error(kLogTarget, "scene {} has {} link entities for {} links; skipped", scene,
                          visualization.links.size(), links);
        return false;
    }
    return true;
}

// Relies on `scene_fits` having checked that `visualization.links` holds at least `links` entries.
// An entity without a transform throws, which the caller catches; links before it have already
// been moved by then.
void sync_links(rp::World& world, const SceneTreeViewer& viewer, std::size_t links,
                const scene::SceneVisualization& visualization, const rararerud_core::data::InstanceState& state) {
    for (std::size_t i = 0; i < links; ++i) {
        rp::Mut<rp::Transform> transform = world.get_mut<rp::Transform>(visualization.links[i]);
        if (!transform) throw vorrik_utils::Error(fmt::format("invalid entity {}", visualization.links[i]));
        const rararerud_hl::model::link::Pose pose = viewer.link(i).get_pose(state);
        rp::Transform& written = transform.write();
        // Only translation and rotation are written, so anything else in the transform, such as a
        // scale, is kept.
        written.translation = pose.translation;
        written.rotation = pose.rotation;
    }
}

}  // namespace

// Pairs entities and poses by index. With fewer entities than poses no camera moves, while surplus
// entities are ignored.
void sync_camera_pose_to_visual(const scene::SceneVisualization& visualization, rp::World& world,
                                std::span<const rararerud::plugins::camera::CameraPose> poses) {
    if (visualization.cameras.size() < poses.size()) {
        vorrik_log::error(kLogTarget, "{} camera entities for {} camera poses; cameras not synchronised",
                          visualization.cameras.size(), poses.size());
        return;
    }
    for (std::size_t j = 0; j < poses.size(); ++j) {
        const rp::Entity camera = visualization.cameras[j];
        rp::Mut<rp::Transform> transform = world.get_mut<rp::Transform>(camera);
        if (!transform) {
            vorrik_log::warn(kLogTarget, "Camera entity {} not found", camera);
            // Milder than for links: a missing camera is skipped and the remaining ones are still
            // updated.
            continue;
        }
        rp::Transform& written = transform.write();
        written.translation = poses[j].position;
        written.rotation = poses[j].rotation;
    }
}

void sys_sync_visuals(rp::World& world) {
    const Sim* sim = world.get_resource<Sim>();
    if (sim == nullptr || !sim->model()) return;
    rp::Column<scene::SyncSceneVisualFromPhysics>* markers = world.column<scene::SyncSceneVisualFromPhysics>();
    if (markers == nullptr) return;
    const SceneTreeViewer viewer(*sim->model());
    // The shorter list sets the count, so an index below it is valid in both: 5 links and 4 maps
    // give 4.
    const std::size_t links = std::min(viewer.apparent().links.size(), viewer.apparent().link_low_maps.size());
    for (std::uint32_t at = 0; at < markers->size(); ++at) {
        const rp::Entity scene = markers->entities()[at];
        const scene::SceneVisualization* visualization = world.get<scene::SceneVisualization>(scene);
        // A marked entity without a visualization is passed over without a log entry.
        if (visualization == nullptr) continue;
        const std::size_t index = markers->value_at(at).world;
        if (!scene_fits(scene, *visualization, index, sim->instances.items.size(), links)) continue;
        const rararerud_core::data::InstanceState& state = sim->instances.items[index].state;
        // The handler sits inside the loop, so a throw ends this scene only and the next one is
        // still processed.
        try {
            if (!visualization->links.empty()) sync_links(world, viewer, links, *visualization, state);
            const auto* cameras = state.components.find<rararerud::plugins::camera::CameraData>();
            // Checked after the links were written, so a state without camera data still gets its
            // links moved before the error is logged.
            if (cameras == nullptr) {
                throw vorrik_utils::Error("Type not found: rararerud::plugins::camera::CameraData");
            }
            sync_camera_pose_to_visual(*visualization, world, cameras->poses);
        } catch (const std::exception& broken) {
            vorrik_log::error(kLogTarget, "scene {} not synchronised: {}", scene, broken.what());
        }
    }
}

}  // namespace zirivirid::update
