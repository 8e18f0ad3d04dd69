#pragma once

// The compiled model with its contact pipeline, for MJCF scenes that touch
// the floor.

#include "test_support/world_scene.hpp"

#include <Eigen/Core>

namespace mjcf2tsd::testing {

/// `world` compiled with its contact pipeline, stepped by the solver back end
/// `backend` (the environment's choice by default).
rararerud_hl::testing::CompiledWorld with_contacts(
    const tarquen_scene_descriptor::World& world,
    rararerud_hl::testing::CompiledWorld::SolverBackend backend =
        rararerud_core::algorithm::impulse_method::solver_backend_from_env());

Eigen::Vector3f total_contact_force(const rararerud_hl::testing::CompiledWorld& w);

}  // namespace mjcf2tsd::testing
