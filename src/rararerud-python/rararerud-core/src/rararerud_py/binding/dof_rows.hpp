#pragma once

// The one finite rule of every DOF setter, whole-state or per element.

#include "rararerud_py/binding/per_world_rows.hpp"

#include <cstddef>

namespace rararerud_py::binding {

/// Refuses the call before any world is written when a value is not
/// finite: `ValueError` "dof_vel of world {w} is not finite" for
/// velocities (`w` the world of `data` the row was given for), "dof pos at index {i} must be finite, got {v}" for positions,
/// `i` counted among the world's DOF positions, the row's first value being
/// the one at `first_index`.
void check_finite_dofs(const PerWorldRows& rows, const data::SceneData& data, bool velocities, std::size_t first_index);

}  // namespace rararerud_py::binding
