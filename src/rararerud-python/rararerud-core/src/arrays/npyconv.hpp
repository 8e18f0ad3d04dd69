#pragma once

// The one conversion of a Python value into 32-bit floats: a float32 array
// is read where it lies, everything else is converted once.

#include "arrays/borrow.hpp"

#include <pybind11/numpy.h>

#include <optional>
#include <span>
#include <vector>

namespace rararerud_py::arrays {

/// A float32 array borrowed in place (shared borrow held until destroyed),
/// or owned converted values.
class CowVec {
public:
    explicit CowVec(std::vector<float> owned) : owned_(std::move(owned)) {}
    explicit CowVec(pybind11::array borrowed);

    /// The values in storage order. A borrowed array must be C or Fortran
    /// contiguous: `TypeError` "The given array is not contiguous" otherwise.
    std::span<const float> floats() const;
    /// The borrowed array, to check its shape; none for owned values.
    const pybind11::array* array() const { return array_ ? &*array_ : nullptr; }

private:
    std::vector<float> owned_;
    std::optional<pybind11::array> array_;
    std::optional<ArrayBorrow> borrow_;
};

/// Lists and tuples of numbers, Python floats and ints (bool included),
/// float32 arrays (borrowed), float64, int32 and int64 arrays (converted;
/// they must be contiguous). Anything else: `TypeError` "Expected a numpy
/// array of floats. got {type}".
CowVec to_floats(pybind11::handle value);

/// Whether an array's memory is one run in C or Fortran order.
bool is_contiguous(const pybind11::array& array);

/// `TypeError` "The given array is not contiguous".
[[noreturn]] void not_contiguous();

}  // namespace rararerud_py::arrays
