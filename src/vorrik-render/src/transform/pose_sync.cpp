/*
 * Brings poses, geometry sizes and lidar points from simulation states into the render world. The
 * get_ functions read the states into lists; TransformSyncSystem::flush turns the client's pending
 * update into commands, which write to transforms and resources when they are applied. Pose lists
 * are flat, world after world, and carry no boundaries, so the reader has to find them again from
 * the number of links in each scene.
 */
#include <vorrik_render/transform/pose_sync.hpp>

#include <vorrik_render/camera/scene_camera_sync.hpp>

#include <zirivirid/visual/scene_visualization.hpp>

#include <rararerud/plugins/camera.hpp>
#include <rararerud_hl/model/geom_sizes.hpp>
#include <rararerud_per_world_kernels/camera_poses.hpp>
#include <rararerud_per_world_kernels/link_states.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/world.hpp>
#include <tarquen_profiler/custom_metrics.hpp>
#include <vorrik_log/log.hpp>

#include <atomic>

namespace vorrik_render::transform {

namespace rp = render_platform::app;

namespace {

constexpr std::string_view kLogTarget = "vorrik_render::transform";

// Process-wide: raw-pose syncs of every client warn once.
std::atomic<bool> raw_pose_warned{false};
std::atomic<bool> short_list_warned{false};
std::atomic<bool> invalid_entity_warned{false};

void warn_once(std::atomic<bool>& flag, std::string_view text) {
    // The exchange is atomic, so even when several threads get here together just one of them
    // logs.
    if (!flag.exchange(true)) vorrik_log::warn(kLogTarget, "{}", text);
}

}  // namespace

std::vector<Pose> get_link_poses(const rararerud_core::model::Model& model,
                                 const std::vector<const rararerud_core::data::InstanceState*>& worlds) {
    const rararerud_hl::model::viewer::SceneTreeViewer viewer(model);
    const std::vector<std::uint64_t> links = rararerud_py::kernels::resolve_link_indices(viewer.apparent().links.size(), std::nullopt);
    std::vector<Pose> out(links.size() * worlds.size());
    // A model without links has no poses: no element to take the address of.
    float* const poses = out.empty() ? nullptr : out.front().data();
    for (std::size_t w = 0; w < worlds.size(); ++w) {
        // The poses are filled as one run of floats, which relies on Pose being exactly seven
        // floats without padding. With 3 links, world 1 starts at pose 3, which is float 21.
        const std::span<float> row(poses + w * links.size() * 7, links.size() * 7);
        rararerud_py::kernels::write_link_records(rararerud_py::kernels::LinkRecord::Pose, viewer, links, *worlds[w], row);
    }
    return out;
}

std::vector<Pose> get_camera_poses(const std::vector<const rararerud_core::data::InstanceState*>& worlds) {
    std::vector<Pose> out;
    for (const rararerud_core::data::InstanceState* world : worlds) {
        const auto* cameras = world->components.find<rararerud::plugins::camera::CameraData>();
        // Missing camera data is fatal, unlike missing geometry sizes below, which are a normal
        // case.
        if (cameras == nullptr) vorrik_utils::panic("Data not found: rararerud::plugins::camera::CameraData");
        const std::size_t start = out.size();
        // Grows before the address is taken, because resizing can move the storage.
        out.resize(start + cameras->poses.size());
        // A world without cameras adds no element, so out[start] would lie past the end.
        if (cameras->poses.empty()) continue;
        rararerud_py::kernels::write_camera_poses(*world, std::span<float>(out[start].data(), cameras->poses.size() * 7));
    }
    return out;
}

GeomSizeList get_geom_sizes(const std::vector<const rararerud_core::data::InstanceState*>& worlds) {
    GeomSizeList out;
    for (const rararerud_core::data::InstanceState* world : worlds) {
        const auto* sizes = world->components.find<rararerud_hl::model::collider::GeomSizes>();
        if (sizes == nullptr) {
            // The empty entry holds the world's place, so that indices still match the scenes;
            // UpdateGeomVisualScales shows such a world at the model's sizes.
            out.emplace_back(std::nullopt);
        } else {
            out.emplace_back(std::vector<std::array<float, 3>>(sizes->sizes().begin(), sizes->sizes().end()));
        }
    }
    return out;
}

void UpdateLinkPoses::apply(rp::World& world) {
    const tarquen_profiler::custom_metrics::enable::ScopeCost cost("render_update_transforms");
    rp::Column<zirivirid::scene::SceneVisualization>* scenes = world.column<zirivirid::scene::SceneVisualization>();
    if (scenes == nullptr) return;
    // Position of the current scene's first pose. With 3 links per scene and 7 poses, scenes 0 and
    // 1 take poses 0 to 5; scene 2 would need 9, so the update stops there.
    std::size_t offset = 0;
    for (std::uint32_t at = 0; at < scenes->size(); ++at) {
        const std::vector<rp::Entity>& links = scenes->value_at(at).links;
        // A short list stops at the last instance it covers completely.
        if (offset + links.size() > poses.size()) {
            warn_once(short_list_warned, "link pose list shorter than the link visuals; later scenes keep their poses");
            return;
        }
        for (std::size_t j = 0; j < links.size(); ++j) {
            rp::Mut<rp::Transform> transform = world.get_mut<rp::Transform>(links[j]);
            if (!transform) {
                warn_once(invalid_entity_warned, "invalid entity");
                // Skips only this link: the pose index follows j, so the links after it still get
                // their own poses.
                continue;
            }
            const Pose& pose = poses[offset + j];
            rp::Transform& written = transform.write();
            written.translation = Eigen::Vector3f(pose[0], pose[1], pose[2]);
            // A pose holds x, y, z and then the quaternion as x, y, z, w, while Eigen's
            // constructor takes w first. The tail 0, 0, 0, 1 is therefore the identity.
            written.rotation = Eigen::Quaternionf(pose[6], pose[3], pose[4], pose[5]);
        }
        offset += links.size();
    }
}

void UpdateLidarPoints::apply(rp::World& world) {
    auto points = world.get_resource_mut<RenderLidarPoints>();
    if (!points) throw vorrik_utils::Error("lidar point update system params should be valid: Resource does not exist");
    if (std::holds_alternative<LidarClear>(update)) {
        points->clear();
    } else if (auto* clouds = std::get_if<LidarClouds>(&update)) {
        // The clouds are moved out of the command, so it can deliver them once. An update that is
        // neither a clear nor clouds leaves the points alone.
        points->set(clouds->world_index, clouds->point_size, clouds->color_distance, std::move(clouds->clouds));
    }
}

void TransformSyncSystem::flush(framework::state::ClientStateRegistry& states, command::CommandList& out) const {
    // Takes the update out, so a flush without new data sends nothing again.
    std::optional<PoseUpdate> update = std::exchange(states.expect_mut<PendingSyncData>().pending, std::nullopt);
    if (!update) return;
    if (update->link_poses) {
        out.push_back(std::make_unique<UpdateLinkPoses>(std::move(*update->link_poses)));
        // Camera poses are considered only together with link poses, and their command follows the
        // link command. If they are absent, the cameras keep their old poses and the client is
        // warned once.
        if (update->camera_poses) {
            out.push_back(std::make_unique<camera::SyncSceneCameraPoseToVisual>(std::move(*update->camera_poses)));
        } else {
            warn_once(raw_pose_warned, "Unable to sync camera poses while transforms are updated via raw poses.");
        }
    }
    if (update->geom_scales) out.push_back(std::make_unique<UpdateGeomVisualScales>(std::move(*update->geom_scales)));
    // No change means no command; an empty update would otherwise cross to the service for
    // nothing.
    if (!std::holds_alternative<LidarNoChange>(update->lidar)) out.push_back(std::make_unique<UpdateLidarPoints>(std::move(update->lidar)));
}

}  // namespace vorrik_render::transform
