#include <vorrik_render/transform/pose_sync.hpp>

#include <zirivirid/visual/scene_visualization.hpp>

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
    if (!flag.exchange(true)) vorrik_log::warn(kLogTarget, "{}", text);
}

}  // namespace

void RenderLidarPoints::set(std::uint64_t new_value, LidarOverrides new_overrides, std::vector<LidarCloud> new_clouds) {
    value = new_value;
    overrides = new_overrides;
    clouds = std::move(new_clouds);
}

void RenderLidarPoints::clear() {
    value = 0;
    overrides = {};
    clouds.clear();
}

void UpdateLinkPoses::apply(rp::World& world) {
    const tarquen_profiler::custom_metrics::enable::ScopeCost cost("render_update_transforms");
    rp::Column<zirivirid::scene::SceneVisualization>* scenes = world.column<zirivirid::scene::SceneVisualization>();
    if (scenes == nullptr) return;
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
                continue;
            }
            const Pose& pose = poses[offset + j];
            rp::Transform& written = transform.write();
            written.translation = Eigen::Vector3f(pose[0], pose[1], pose[2]);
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
        points->set(clouds->value, clouds->overrides, std::move(clouds->clouds));
    }
}

void TransformSyncSystem::flush(framework::state::ClientStateRegistry& states, command::CommandList& out) const {
    std::optional<PoseUpdate> update = std::exchange(states.expect_mut<PendingSyncData>().pending, std::nullopt);
    if (!update) return;
    if (update->link_poses) {
        out.push_back(std::make_unique<UpdateLinkPoses>(std::move(*update->link_poses)));
        if (!update->camera_poses) warn_once(raw_pose_warned, "Unable to sync camera poses while transforms are updated via raw poses.");
    }
    if (!std::holds_alternative<LidarNoChange>(update->lidar)) out.push_back(std::make_unique<UpdateLidarPoints>(std::move(update->lidar)));
}

}  // namespace vorrik_render::transform
