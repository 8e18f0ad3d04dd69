#pragma once

// The user-facing actuator table: one entry per kept descriptor actuator,
// addressed by position (the actuator index of the controls) or by name.

#include <tarquen_scene_descriptor/actuator.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace rararerud_actuator::apparent {

struct ApparentActuator {
    tarquen_scene_descriptor::actuator::Actuator actuator;
    /// Its low-level actuators are [low_start, low_start + low_count).
    std::uint64_t low_start = 0;
    std::uint64_t low_count = 0;
};

struct ApparentActuatorSet {
    std::vector<ApparentActuator> actuators;
    std::unordered_map<std::string, std::uint64_t> name_to_index;
};

}  // namespace rararerud_actuator::apparent
