#pragma once

// Reading the Python objects that select worlds: an index, a bool mask, a
// `DisjointIndices`.

#include "rararerud_py/binding/disjoint_indices.hpp"

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>

namespace rararerud_py::data {

/// The set when `index` is a `DisjointIndices`, else nullptr.
const DisjointIndices* disjoint_indices_arg(pybind11::handle index);

/// `index` as a non-negative integer (a Python int, `True` and `False`
/// included, or any object with an integer conversion), else none.
std::optional<std::uint64_t> index_arg(pybind11::handle index);

/// The true positions, ascending, of a sequence whose every element is a
/// Python or NumPy bool (a str is no sequence here), else none.
std::optional<DisjointIndices> mask_arg(pybind11::handle index);

/// Adds `DisjointIndices` to the module.
void register_disjoint_indices(pybind11::module_& module);

}  // namespace rararerud_py::data
