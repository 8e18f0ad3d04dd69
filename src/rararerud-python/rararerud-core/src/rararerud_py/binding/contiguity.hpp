#pragma once

// Whether an array's elements can be read as one run of memory.

#include <pybind11/numpy.h>

namespace rararerud_py::arrays {

/// Whether an array's memory is one run in C or Fortran order.
bool is_contiguous(const pybind11::array& array);

/// `TypeError` "The given array is not contiguous".
[[noreturn]] void not_contiguous();

}  // namespace rararerud_py::arrays
