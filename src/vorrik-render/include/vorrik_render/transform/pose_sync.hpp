#pragma once

// One sync's poses and lidar update, from the sync to the transform
// system, and the commands that move the service's link visuals.

#include <vorrik_render/command.hpp>
#include <vorrik_render/transform/geom_scales.hpp>

#include <zirivirid/lidar_point_cloud/records.hpp>

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_core/model/model.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace vorrik_render::transform {

/// Position x, y, z then rotation quaternion x, y, z, w.
using Pose = std::array<float, 7>;

using zirivirid::lidar_point_cloud::LidarCloud;
using zirivirid::lidar_point_cloud::RenderLidarPoints;

struct LidarNoChange {};
struct LidarClear {};
/// What `RenderLidarPoints::set` takes.
struct LidarClouds {
    std::vector<LidarCloud> clouds;
    std::optional<float> point_size;
    std::optional<float> color_distance;
    /// The scene the clouds belong to.
    std::uint64_t world_index = 0;
};
using LidarUpdate = std::variant<LidarNoChange, LidarClear, LidarClouds>;

/// Link and camera poses are world-major: every link of world 0, then
/// world 1, and so on.
struct PoseUpdate {
    std::optional<std::vector<Pose>> link_poses;
    std::optional<std::vector<Pose>> camera_poses;
    std::optional<GeomSizeList> geom_scales;
    LidarUpdate lidar;
};

struct PendingSyncData {
    std::optional<PoseUpdate> pending;
    /// Replaces the pending update; one never flushed is lost.
    void set(PoseUpdate update) { pending = std::move(update); }
};

/// Every link pose of the worlds, world-major, in the model's link order.
std::vector<Pose> get_link_poses(const rararerud_core::model::Model& model,
                                 const std::vector<const rararerud_core::data::InstanceState*>& worlds);
/// Every model camera's pose of the worlds, world-major.
std::vector<Pose> get_camera_poses(const std::vector<const rararerud_core::data::InstanceState*>& worlds);
/// Per world its own geometry sizes, or nothing without overrides.
GeomSizeList get_geom_sizes(const std::vector<const rararerud_core::data::InstanceState*>& worlds);

/// Moves the link visuals of every scene, world 0 first.
struct UpdateLinkPoses final : command::SyncCommand {
    explicit UpdateLinkPoses(std::vector<Pose> poses) : poses(std::move(poses)) {}
    void apply(render_platform::app::World& world) override;
    std::vector<Pose> poses;
};

/// Clears or replaces the shown lidar points.
struct UpdateLidarPoints final : command::SyncCommand {
    explicit UpdateLidarPoints(LidarUpdate update) : update(std::move(update)) {}
    void apply(render_platform::app::World& world) override;
    LidarUpdate update;
};

/// Turns the pending update into pose and lidar commands.
struct TransformSyncSystem final : framework::system::ClientSystem {
    void flush(framework::state::ClientStateRegistry& states, command::CommandList& out) const override;
};

}  // namespace vorrik_render::transform
