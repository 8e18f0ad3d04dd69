/*
 * Refuses unusable controls before a caller writes them to its worlds. Both overloads feed one
 * template, which differs only in how a column is turned into an actuator index: through the given
 * list, or as the column number itself. The template scans the flat values first and looks up
 * actuators once something non-finite turns up.
 */
#include "rararerud_py/binding/ctrl_rows.hpp"

#include <rararerud_actuator/apparent.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <cmath>

namespace py = pybind11;

namespace rararerud_py::binding {
namespace {

using rararerud_actuator::apparent::ApparentActuator;
using rararerud_actuator::apparent::ApparentActuatorSet;

std::string actuator_text(const ApparentActuator& actuator, std::uint64_t index) {
    return actuator.actuator.name ? fmt::format("actuator '{}'", *actuator.actuator.name) : fmt::format("actuator {}", index);
}

/// `actuator_of(c)` is the actuator of column c.
template <class ActuatorOf>
void check_rows(const PerWorldRows& rows, const data::SceneData& data, const ActuatorOf& actuator_of) {
    const std::span<const float> values = rows.values();
    // A clamped infinity steps, a NaN never does; the common all-finite
    // input costs one pass and no look-up.
    if (std::ranges::all_of(values, [](float v) { return std::isfinite(v); })) return;
    // Reached only with at least one NaN or infinity present, so the model look-up is paid on the
    // slow path alone.
    const ApparentActuatorSet& set = data.core().model->components().get<ApparentActuatorSet>();
    // Keeps the modulo and the division below defined for a row width of 0.
    const std::size_t width = std::max<std::size_t>(rows.width(), 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const float value = values[i];
        if (std::isfinite(value)) continue;
        // Values lie row after row: with width 3, i = 7 is column 1 of row 2.
        const std::uint64_t index = actuator_of(i % width);
        const ApparentActuator& actuator = vorrik_utils::check::at(set.actuators, index);
        // An infinity passes when the actuator has a control range, and the scan goes on, since a
        // later value may still be refused. NaN is refused with or without a range.
        if (!std::isnan(value) && actuator.actuator.ctrlrange) continue;
        throw py::value_error(fmt::format("ctrl of {} in {} must be {}, got {}", actuator_text(actuator, index),
                                          row_world(data, rows, i / width),
                                          std::isnan(value) ? "a number" : "finite without a ctrlrange",
                                          vorrik_utils::format::debug_f32(value)));
    }
}

}  // namespace

void check_ctrl_rows(const PerWorldRows& rows, const data::SceneData& data, std::span<const std::uint64_t> actuators) {
    check_rows(rows, data, [actuators](std::size_t column) { return vorrik_utils::check::at(actuators, column); });
}

void check_ctrl_rows(const PerWorldRows& rows, const data::SceneData& data) {
    check_rows(rows, data, [](std::size_t column) { return static_cast<std::uint64_t>(column); });
}

}  // namespace rararerud_py::binding
