#pragma once

// Fixed tendons into the world's joint tendons, and the contact
// exclusions into its collision ignores.

#include "mjcf2tsd/orientation.hpp"

#include <mjcf/model/sections/contact.hpp>
#include <mjcf/model/sections/tendon.hpp>
#include <tarquen_scene_descriptor/collision.hpp>
#include <tarquen_scene_descriptor/tendon.hpp>

#include <map>
#include <string>
#include <vector>

namespace mjcf2tsd {

/// Throws `common_compiler::LoadError` (`Compile`).
std::vector<tarquen_scene_descriptor::tendon::JointTendon> compile_tendons(const std::vector<mjcf::Tendon>& sections,
                                                                           const CompileOptions& options);

std::map<std::string, tarquen_scene_descriptor::physics::Range> get_tendon_ranges(
    const std::vector<tarquen_scene_descriptor::tendon::JointTendon>& tendons);

tarquen_scene_descriptor::collision::CollisionIgnores compile_contact(const std::vector<mjcf::Contact>& sections);

}  // namespace mjcf2tsd
