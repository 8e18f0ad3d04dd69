#pragma once

#include <tarquen_scene_descriptor/sensor/lidar.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace rararerud_sensors::builder {

/// The horizontal sample count of a grid or rings lidar (`kind` "grid" or
/// "rings"), or the text of why it has none.
std::variant<std::uint64_t, std::string> resolve_lidar_hscan(std::optional<std::uint64_t> hscan,
                                                             std::optional<float> reportrate, std::optional<float> hz,
                                                             std::string_view kind);

/// Why lidar `index` of the scene cannot run at `timestep`, as
/// "lidar {name} at index {index} {reason}"; none when it can.
std::optional<std::string> validate_lidar(const tarquen_scene_descriptor::sensor::LidarSensor& lidar, std::size_t index,
                                          float timestep);

}  // namespace rararerud_sensors::builder
