#pragma once

// URDF transmissions lowered to actuators; joints no transmission names get
// a plain motor.

#include "urdf2tsd/robot.hpp"

#include <tarquen_scene_descriptor/actuator.hpp>

#include <set>
#include <span>
#include <string>
#include <vector>

namespace urdf2tsd::compile::actuator {

struct Lowered {
    std::vector<tarquen_scene_descriptor::actuator::Actuator> actuators;
    std::vector<std::string> warnings;
};

/// Throws `common_compiler::LoadError` (`Compile`) for malformed
/// transmissions; unsupported ones only warn.
Lowered lower_actuators(std::span<const urdf::Joint> joints, std::span<const urdf::Transmission> transmissions,
                        const std::set<std::string>& compiled_joints);

/// "URDF transmission `{}` (type `{}`, joints: [{}], actuators: [{}], interfaces: [{}])".
std::string transmission_source_context(const urdf::Transmission& transmission);

/// Distinct hardware interfaces, joint references first, each at its first
/// occurrence.
std::vector<std::string> transmission_interfaces(const urdf::Transmission& transmission);

/// Each in backticks, joined with ", ".
std::string quoted_hardware_interfaces(std::span<const std::string> interfaces);

}  // namespace urdf2tsd::compile::actuator
