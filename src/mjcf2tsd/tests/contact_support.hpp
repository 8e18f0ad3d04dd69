#pragma once

// The compiled model with its contact pipeline, for MJCF scenes that touch
// the floor.

#include "test_support/world_scene.hpp"

#include <Eigen/Core>

namespace mjcf2tsd::testing {

rararerud_hl::testing::CompiledWorld with_contacts(const tarquen_scene_descriptor::World& world);

Eigen::Vector3f total_contact_force(const rararerud_hl::testing::CompiledWorld& w);

}  // namespace mjcf2tsd::testing
