#pragma once

// Actuator targets and kinds in their debug form, as the builder's messages
// print them: `Joint("hip")`, `Position(PositionParam { kp: 10.0, ... })`.

#include <tarquen_scene_descriptor/actuator.hpp>

#include <string>

namespace rararerud_actuator::debug_form {

std::string target(const tarquen_scene_descriptor::actuator::ActuatorTarget& target);
std::string kind(const tarquen_scene_descriptor::actuator::ActuatorType& kind);

}  // namespace rararerud_actuator::debug_form
