/*
 * Checks actuator override values against one of three rules before they are used. Each value is
 * classified by its bit pattern, rows are scanned in order, and the first bad row raises a Python
 * error that quotes the whole row, the element and the world.
 */
#include "rararerud_py/binding/override_values.hpp"

#include "rararerud_py/binding/errors.hpp"

#include <vorrik_utils/format.hpp>

#include <fmt/format.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <bit>
#include <cstdint>

namespace py = pybind11;

namespace rararerud_py::binding {
namespace {

const char* rule_text(ValueRule rule) {
    switch (rule) {
        case ValueRule::Finite: return "finite";
        case ValueRule::FiniteNotNegative: return "finite and not below zero";
        case ValueRule::FinitePositive: return "finite and above zero";
    }
    return "";
}

}  // namespace

bool accepted(float value, ValueRule rule) {
    // Bits, not comparisons: a negative subnormal is refused, −0.0 passes.
    const auto bits = std::bit_cast<std::uint32_t>(value);
    // An exponent of all ones marks infinities and NaN, which every rule refuses.
    if ((bits & 0x7f800000u) == 0x7f800000u) return false;
    // Masks out the sign bit, so both zeros count as zero.
    const bool zero = (bits & 0x7fffffffu) == 0;
    const bool negative = (bits & 0x80000000u) != 0;
    switch (rule) {
        case ValueRule::Finite: return true;
        // -0.0 is 0x80000000, negative and zero, so it passes; -1e-40 has the sign bit and other
        // bits set and is refused, even where the processor treats subnormals as zero in
        // comparisons.
        case ValueRule::FiniteNotNegative: return !negative || zero;
        // Refuses zeros of either sign, while the smallest positive subnormal passes.
        case ValueRule::FinitePositive: return !negative && !zero;
    }
    return false;
}

void check_override_rows(const PerWorldRows& rows, const data::SceneData& data, const char* name,
                         std::string_view element, ValueRule rule) {
    const std::span<const float> values = rows.values();
    // At least 1, so that the loop advances and the division for the row number is defined.
    const std::size_t width = std::max<std::size_t>(rows.width(), 1);
    for (std::size_t start = 0; start < values.size(); start += width) {
        // The length is capped at what is left, so subspan stays within the values.
        const std::span<const float> row = values.subspan(start, std::min(width, values.size() - start));
        if (std::ranges::all_of(row, [rule](float v) { return accepted(v, rule); })) continue;
        // A row of one value is quoted as a bare number, a wider one as a list.
        const std::string value = row.size() == 1 ? vorrik_utils::format::debug_f32(row[0])
                                                  : vorrik_utils::format::list(row, vorrik_utils::format::debug_f32);
        // With width 3, a bad row starting at value 6 is row 2, which row_world turns into the
        // world's name.
        const std::string message = fmt::format("Invalid {} override {} for {} in {}: it must be {}", name, value, element,
                                                row_world(data, rows, start / width), rule_text(rule));
        // The class is looked up in the Python module by name, and only once a value has been
        // refused.
        const py::object type = py::module_::import("rararerud").attr("ActuatorOverrideInvalidValueError");
        // The error has to be pending first: error_already_set takes over whatever exception
        // Python holds at that moment.
        set_error(type, message);
        throw py::error_already_set();
    }
}

}  // namespace rararerud_py::binding
