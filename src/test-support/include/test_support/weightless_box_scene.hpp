#pragma once

// A scene for pulling a body about: a free 0.2 m box of 1 kg at the origin,
// weightless, above a floor at z = -1.

#include <string_view>

namespace test_support {

inline constexpr std::string_view kWeightlessBoxScene = R"(<mujoco>
  <option gravity="0 0 0" timestep="0.002"/>
  <worldbody>
    <geom name="floor" type="plane" size="5 5 0.1" pos="0 0 -1"/>
    <body name="box"><freejoint/><geom type="box" size="0.1 0.1 0.1" mass="1"/></body>
  </worldbody>
</mujoco>)";

}  // namespace test_support
