#pragma once

// Lidar scans as point clouds: "produce_managed_lidar_points" turns the
// first world's lidar readings into `RenderLidarPoints`, then
// "sync_lidar_point_clouds" makes one cloud entity per listed lidar under
// its scene, both in `PostMultibodyUpdate`. Points take a size in pixels
// and a colour along a blue, cyan, yellow, red ramp over their distance.

#include <zirivirid/lidar_point_cloud/records.hpp>

#include <point_render/point_cloud.hpp>

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_core/model/model.hpp>
#include <render_platform/app/app.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace zirivirid::lidar_point_cloud {

/// A resource.
struct LidarPointCloudSettings {
    /// The distance drawn at the red end of the ramp.
    float max_color_distance = 50.0f;
    float point_size_px = 3.0f;
    bool enabled = true;
    /// Also draw beams that hit nothing, at their cutoff.
    bool show_misses = false;
};

/// On a cloud entity.
struct LidarCloudKey {
    std::uint64_t world_index = 0;
    std::uint64_t lidar_index = 0;
    friend bool operator==(const LidarCloudKey&, const LidarCloudKey&) = default;
};

class LidarPointCloudPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

/// The scene's (point size, colour distance), or none without visuals.
std::pair<std::optional<float>, std::optional<float>> lidar_visual_overrides(const rararerud_core::model::Model& model);

/// One cloud per lidar on a site that reports points and whose values are
/// complete, in sensor order; world coordinates, no link.
std::vector<LidarCloud> compute_render_lidar_clouds(const rararerud_core::model::Model& model,
                                                    const rararerud_core::data::InstanceState& state);

/// The ramp's colour of `value` over `range` (linear RGB).
std::array<float, 3> ramp_color(float value, float range);

/// Refills `out` in place and advances its version (never to 0).
void fill_cloud(bool show_misses, const LidarCloud& cloud, point_render::point_cloud::PointCloud& out, float point_size,
                float color_distance);

}  // namespace zirivirid::lidar_point_cloud
