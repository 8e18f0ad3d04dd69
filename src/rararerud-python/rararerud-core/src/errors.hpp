#pragma once

#include <pybind11/pybind11.h>

namespace rararerud_py {

/// Maps the project's exceptions to Python ones: a broken invariant becomes
/// the binding layer's panic exception, every other error a RuntimeError.
void register_error_translation();

}  // namespace rararerud_py
