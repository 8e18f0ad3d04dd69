#pragma once

// The one float input that is not per world (a goal, offsets, sample
// points, a gain): its values in logical index order.

#include "rararerud_py/binding/array_borrow.hpp"

#include <pybind11/numpy.h>

#include <optional>
#include <span>
#include <vector>

namespace rararerud_py::binding {

/// `TypeError` "Expected a numpy array of floats. got {type}", an array's
/// dtype named after its type ("… of dtype float16").
[[noreturn]] void not_floats(const pybind11::handle& value);

/// Lists and tuples of numbers, Python floats and ints (bool included), and
/// float32, float64, int32 and int64 arrays; anything else is a `TypeError`
/// "Expected a numpy array of floats. got {type}". An array must be C or
/// Fortran contiguous (`TypeError` "The given array is not contiguous"). A
/// C-contiguous float32 array is read in place under a shared borrow; any
/// other array is copied in row order, so a transposed (N, 2) input still
/// gives point i as row i.
class FloatValues {
public:
    explicit FloatValues(const pybind11::handle& value);

    std::span<const float> values() const noexcept;

private:
    std::vector<float> owned_;
    std::optional<pybind11::array> array_;
    std::optional<arrays::ArrayBorrow> borrow_;
};

}  // namespace rararerud_py::binding
