/*
 * Renders simulation options as an indented, multi-line `Options(...)` text. The time step and
 * solver tolerance go through `positional_f32`, which removes exponents, and the gravity
 * components through `short_f32`, which keeps whole numbers recognizable as floats.
 */
#include "rararerud_per_world_kernels/options_text.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <string_view>

namespace rararerud_py::kernels {

// Moves the decimal point within the printed digits instead of computing with the value, so no
// rounding is added. For 1e-05 the digits are "1" and the point goes from 1 to -4, which gives
// "0." plus four zeros plus "1", or 0.00001.
std::string positional_f32(float value) {
    // fmt's "{}" is the shortest round-trip form; only its exponent is undone.
    const std::string shortest = fmt::format("{}", value);
    const std::size_t e = shortest.find('e');
    // Infinity and NaN print without an 'e' and leave here unchanged, as do numbers already in
    // positional form.
    if (e == std::string::npos) return shortest;
    std::string_view mantissa(shortest.data(), e);
    const int exponent = std::atoi(shortest.c_str() + e + 1);
    std::string sign;
    if (!mantissa.empty() && mantissa.front() == '-') {
        sign = "-";
        mantissa.remove_prefix(1);
    }
    std::string digits;
    int point = 0;  // digits before the decimal point, in `digits`
    for (const char c : mantissa) {
        if (c == '.') {
            point = static_cast<int>(digits.size());
        } else {
            digits.push_back(c);
        }
    }
    // A mantissa without a point, as in 1e-05, has it implied after its last digit.
    if (mantissa.find('.') == std::string_view::npos) point = static_cast<int>(digits.size());
    point += exponent;
    if (point <= 0) return sign + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    // The point lies at or past the last digit, so zeros fill the gap: 1.5e+16 has digits "15" and
    // point 17, and gets 15 zeros.
    if (point >= static_cast<int>(digits.size())) {
        return sign + digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
    }
    return sign + digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
}

namespace {

/// Shortest form with a decimal point kept on whole numbers: 0.0, -9.81.
std::string short_f32(float value) {
    std::string text = fmt::format("{}", value);
    // The letters catch exponents, "nan" and "inf", which must not get a suffix; 3 becomes 3.0.
    if (text.find_first_of(".eni") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string options_text(const rararerud_core::model::options::Options& options) {
    constexpr std::string_view indent = "                    ";
    const auto& g = options.gravity;
    // Argument 0 is the indent, reused on each field's line. Gravity is printed as a nested list
    // with one row.
    return fmt::format(
        "Options(\n{0}timestep={1},\n{0}gravity=[[{2}, {3}, {4}]],\n{0}max_iterations={5},\n"
        "{0}solver_tolerance={6},\n{0}disable_gravity={7},\n{0}disable_contacts={8},\n                )",
        indent, positional_f32(options.timestep), short_f32(g.x()), short_f32(g.y()), short_f32(g.z()),
        options.max_iterations, positional_f32(options.solver_tolerance), options.disable_gravity,
        options.disable_contacts);
}

}  // namespace rararerud_py::kernels
