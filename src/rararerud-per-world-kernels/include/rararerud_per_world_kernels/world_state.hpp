#pragma once

// One world's DOF positions, velocities and controls as flat rows, and the
// resets that put a world back to the model's initial state.

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_core/model/model.hpp>

#include <cstddef>
#include <span>

namespace rararerud_py::kernels {

using rararerud_core::data::InstanceState;
using rararerud_core::model::Model;

// Getters copy the whole vector; a row of another length is a broken invariant.
void read_dof_pos(const InstanceState& world, std::span<float> row);
void read_dof_vel(const InstanceState& world, std::span<float> row);
void read_ctrls(const InstanceState& world, std::span<float> row);

/// Checks every whole row of `rows` (each `row_len` values) against the
/// model's joints before anything is written anywhere; the first bad row
/// throws `InvalidDofPos` with the joint check's text.
void check_dof_pos_rows(const Model& model, std::span<const float> rows, std::size_t row_len);

/// Writes a row already checked by `check_dof_pos_rows` from position 0 on.
void write_dof_pos(InstanceState& world, std::span<const float> row);
/// Copies the row into the leading velocities; a longer row fails with nothing written.
void write_dof_vel(InstanceState& world, std::span<const float> row);
/// Copies the row into the leading controls; a longer row fails with nothing written.
void write_ctrls(InstanceState& world, std::span<const float> row);

/// The world becomes a copy of `initial`; with `forward_kinematic` its link
/// poses are then recomputed, so a reset without rows never skips the
/// kinematics it was asked for.
void reset_world(InstanceState& world, const Model& model, const InstanceState& initial, bool forward_kinematic);

/// As above, then the rows are written (positions checked beforehand by the
/// caller) before the optional forward kinematics.
void reset_world(InstanceState& world, const Model& model, const InstanceState& initial, std::span<const float> dof_pos,
                 std::span<const float> dof_vel, bool forward_kinematic);

}  // namespace rararerud_py::kernels
