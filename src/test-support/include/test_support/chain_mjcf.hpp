#pragma once

// An MJCF text of a hinge chain hanging from the world: `links` capsule
// links, a motor on each of the first `actuators` joints (control range
// -1 to 1) and a joint position sensor on each of the first `sensors`.

#include <fmt/format.h>

#include <cstddef>
#include <string>

namespace test_support {

inline std::string chain_mjcf(std::size_t links, std::size_t actuators, std::size_t sensors) {
    std::string bodies;
    for (std::size_t i = 0; i < links; ++i) {
        bodies += fmt::format(R"(<body name="l{0}" pos="0 0 -0.1"><joint name="j{0}" type="hinge" axis="{1} {2} 0"/>)"
                              R"(<geom type="capsule" fromto="0 0 0 0 0 -0.1" size="0.02" mass="0.1"/>)",
                              i, i % 2, 1 - i % 2);
    }
    for (std::size_t i = 0; i < links; ++i) bodies += "</body>";
    std::string motors;
    for (std::size_t i = 0; i < actuators; ++i) motors += fmt::format(R"(<motor name="m{0}" joint="j{0}" ctrlrange="-1 1"/>)", i);
    std::string readings;
    for (std::size_t i = 0; i < sensors; ++i) readings += fmt::format(R"(<jointpos name="s{0}" joint="j{0}"/>)", i);
    return fmt::format(R"(<mujoco model="chain"><option timestep="0.002"/><worldbody>{}</worldbody>)"
                       R"(<actuator>{}</actuator><sensor>{}</sensor></mujoco>)",
                       bodies, motors, readings);
}

}  // namespace test_support
