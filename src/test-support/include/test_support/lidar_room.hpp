#pragma once

// A lidar in a closed box room, as MJCF text: walls 0.2 thick around the
// origin, a site "eye" and the lidar "l" on it.

#include <Eigen/Core>
#include <fmt/format.h>

#include <string>
#include <string_view>

namespace rararerud_sensors::testing {

/// `half`: the room's inner half sizes; `pattern`: the attributes of the
/// lidar asset (beams, ranges, cutoff).
inline std::string lidar_room_mjcf(const Eigen::Vector3f& half, const Eigen::Vector3f& eye, std::string_view pattern) {
    const float x = half.x(), y = half.y(), z = half.z();
    return fmt::format(
        R"(<mujoco><option timestep="0.01" gravity="0 0 0"/><asset><lidar name="scan" {}/></asset><worldbody>
  <geom type="box" size="0.1 {} {}" pos="{} 0 0"/><geom type="box" size="0.1 {} {}" pos="{} 0 0"/>
  <geom type="box" size="{} 0.1 {}" pos="0 {} 0"/><geom type="box" size="{} 0.1 {}" pos="0 {} 0"/>
  <geom type="box" size="{} {} 0.1" pos="0 0 {}"/><geom type="box" size="{} {} 0.1" pos="0 0 {}"/>
  <site name="eye" pos="{} {} {}"/></worldbody><sensor><lidar name="l" asset="scan" site="eye"/></sensor></mujoco>)",
        pattern, y + 0.2f, z + 0.2f, x + 0.1f, y + 0.2f, z + 0.2f, -x - 0.1f, x + 0.2f, z + 0.2f, y + 0.1f, x + 0.2f, z + 0.2f, -y - 0.1f,
        x + 0.2f, y + 0.2f, z + 0.1f, x + 0.2f, y + 0.2f, -z - 0.1f, eye.x(), eye.y(), eye.z());
}

}  // namespace rararerud_sensors::testing
