#pragma once

// The one rule of every control setter: a control the next step can use.

#include "rararerud_py/binding/per_world_rows.hpp"

#include <cstdint>
#include <span>

namespace rararerud_py::binding {

/// Refuses the call before any world is written when a control is NaN, or
/// an infinity for an actuator without a control range to clamp it:
/// `ValueError` "ctrl of actuator 'arm' in world 17 must be finite without a
/// ctrlrange, got inf" ("… must be a number, got NaN"); an unnamed actuator
/// is named by its index. Column c of a row is the control of actuator
/// `actuators[c]`.
void check_ctrl_rows(const PerWorldRows& rows, const data::SceneData& data, std::span<const std::uint64_t> actuators);
/// The same with column c the control of actuator c: every actuator's row.
void check_ctrl_rows(const PerWorldRows& rows, const data::SceneData& data);

}  // namespace rararerud_py::binding
