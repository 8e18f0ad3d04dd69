#pragma once

// The state a new world of a compiled model starts from.

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_core/model/model.hpp>

#include <vector>

namespace rararerud_hl::data {

/// The DOF positions of the scene's configuration: each revolute and slide
/// joint at its `ref_`, ball joints at the identity, each floating base at
/// its base link's initial pose (translation, then quaternion x, y, z, w).
std::vector<float> compute_init_dof_pos(const rararerud_core::model::Model& model);

/// A new world's state: the low-level per-world data with the DOF positions
/// of `compute_init_dof_pos`.
rararerud_core::data::InstanceState make_data(const rararerud_core::model::Model& model);

}  // namespace rararerud_hl::data
