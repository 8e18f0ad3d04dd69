#pragma once

// Writing a world's actuator controls.

#include <rararerud_core/data/instance_state.hpp>

#include <cstddef>
#include <span>

namespace rararerud_actuator::ext {

/// Copies `ctrls` into the world's controls from `offset` on; a slice that
/// does not fit stops and leaves the controls unchanged.
void set_actuator_ctrls(rararerud_core::data::InstanceState& state, std::span<const float> ctrls, std::size_t offset);

}  // namespace rararerud_actuator::ext
