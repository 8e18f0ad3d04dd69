#pragma once

// The `<actuator>` sections into the world's actuators. Unsupported
// elements are left out with a warning; failures throw
// `common_compiler::LoadError` (`Compile`).

#include "mjcf2tsd/orientation.hpp"

#include <mjcf/model/actuator/actuator.hpp>
#include <tarquen_scene_descriptor/actuator.hpp>
#include <tarquen_scene_descriptor/multibody/link.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace mjcf2tsd {

struct JointOptions {
    std::map<std::string, tarquen_scene_descriptor::physics::Range> joint_ranges;
    std::set<std::string> free_joints;
    std::set<std::string> ball_joints;
};

JointOptions get_joint_options(const std::vector<tarquen_scene_descriptor::multibody::Body>& bodies);

struct ActuatorContext {
    JointOptions joints;
    std::map<std::string, tarquen_scene_descriptor::physics::Range> tendon_ranges;
    const CompileOptions& options;
};

std::vector<tarquen_scene_descriptor::actuator::Actuator> compile_actuators(const std::vector<mjcf::Actuator>& sections,
                                                                            const ActuatorContext& context);

}  // namespace mjcf2tsd
