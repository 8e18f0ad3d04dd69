#pragma once

// The text form of a model's simulation options as Python prints them.

#include <rararerud_core/model/options.hpp>

#include <string>

namespace rararerud_py::kernels {

/// The fewest digits that read back to `value` as a 32-bit float, in
/// positional notation (never an exponent): 0.002, 0.000001, 1.
std::string positional_f32(float value);

/// "Options(", one indented "name=value," line per option, then ")".
std::string options_text(const rararerud_core::model::options::Options& options);

}  // namespace rararerud_py::kernels
