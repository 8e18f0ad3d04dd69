#pragma once

// The `<sensor>` sections into the world's sensor lists. Kinds the scene
// descriptor cannot express are warned about once each and dropped.

#include <mjcf/model/asset/asset.hpp>
#include <mjcf/model/sensor/lidar_asset.hpp>
#include <mjcf/model/sensor/sensor_set.hpp>
#include <tarquen_scene_descriptor/sensor/sensor_set.hpp>

#include <map>
#include <string>
#include <vector>

namespace mjcf2tsd {

/// Every lidar asset of the model by name, a later one replacing an
/// earlier one.
using LidarAssets = std::map<std::string, mjcf::LidarAsset>;

LidarAssets collect_lidar_assets(const std::vector<mjcf::Asset>& sections);

/// Throws `common_compiler::LoadError` (`Compile`) for a lidar that names
/// an unknown asset or breaks its rate rules.
tarquen_scene_descriptor::sensor::SensorSet compile_sensors(const std::vector<mjcf::SensorSet>& sections,
                                                           const LidarAssets& lidar_assets);

}  // namespace mjcf2tsd
