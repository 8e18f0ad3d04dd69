/*
 * Copies a block of control values into an instance's actuator data, starting at an offset.
 */
#include "rararerud_actuator/ext.hpp"

#include "rararerud_actuator/low/data.hpp"

#include <vorrik_utils/error.hpp>

#include <algorithm>

namespace rararerud_actuator::ext {

void set_actuator_ctrls(rararerud_core::data::InstanceState& state, std::span<const float> ctrls, std::size_t offset) {
    auto& data = state.components.get_mut<low::data::ActuatorData>();
    // Testing the offset first keeps the subtraction from wrapping; with size 8 and offset 6,
    // three values panic.
    if (offset > data.ctrls.size() || ctrls.size() > data.ctrls.size() - offset) {
        vorrik_utils::panic("assertion failed: offset + ctrls.len() <= self.ctrls.len()");
    }
    std::copy(ctrls.begin(), ctrls.end(), data.ctrls.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace rararerud_actuator::ext
