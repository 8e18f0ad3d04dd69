#pragma once

// The lidar scans to show: what a producer hands to the systems that draw
// them as point clouds.

#include <Eigen/Geometry>

#include <cstdint>
#include <optional>
#include <vector>

namespace zirivirid::lidar_point_cloud {

struct LidarPoint {
    /// In the cloud's frame.
    Eigen::Vector3f position = Eigen::Vector3f::Zero();
    /// The distance the colour follows.
    float value = 0.0f;
    bool hit = false;
};

/// Where a cloud sits relative to its parent.
struct CloudTransform {
    Eigen::Quaternionf rotation = Eigen::Quaternionf::Identity();
    Eigen::Vector3f translation = Eigen::Vector3f::Zero();
};

/// One scan.
struct LidarCloud {
    /// The link whose visual the cloud hangs under; none: the instance root.
    std::optional<std::uint64_t> link;
    /// One per beam, in beam order.
    std::vector<LidarPoint> points;
    /// The lidar's position among the raycast sensors; names the cloud.
    std::uint64_t lidar_index = 0;
    CloudTransform transform;
    /// The lidar's cutoff distance.
    float range = 0.0f;
};

/// A resource: the clouds shown, and of which scene.
struct RenderLidarPoints {
    std::vector<LidarCloud> clouds;
    std::optional<float> point_size_override;
    std::optional<float> color_distance_override;
    /// Position of the scene among `RenderWorld::scenes`.
    std::uint64_t world_index = 0;

    void set(std::uint64_t new_world_index, std::optional<float> point_size, std::optional<float> color_distance,
             std::vector<LidarCloud> new_clouds);
    void clear();
};

}  // namespace zirivirid::lidar_point_cloud
