/*
 * Sets the four lidar render fields together or resets them together, so an override from an
 * earlier set does not carry over to the next clouds.
 */
#include <zirivirid/lidar_point_cloud/records.hpp>

namespace zirivirid::lidar_point_cloud {

void RenderLidarPoints::set(std::uint64_t new_world_index, std::optional<float> point_size, std::optional<float> color_distance,
                            std::vector<LidarCloud> new_clouds) {
    world_index = new_world_index;
    point_size_override = point_size;
    color_distance_override = color_distance;
    clouds = std::move(new_clouds);
}

// Clearing empties the overrides as well, leaving world index 0.
void RenderLidarPoints::clear() {
    clouds.clear();
    point_size_override.reset();
    color_distance_override.reset();
    world_index = 0;
}

}  // namespace zirivirid::lidar_point_cloud
