#pragma once

// Process-wide borrows of NumPy array memory held by this module: an input
// read in place holds a shared borrow, an output filled in place an
// exclusive one, so one call can never write memory it also reads. Every
// use runs with the interpreter lock held, which serialises the registry.

#include <pybind11/numpy.h>

#include <cstddef>
#include <utility>

namespace rararerud_py::arrays {

/// [lo, hi) bytes an array's elements span, strides of either sign included.
struct ByteSpan {
    const std::byte* lo = nullptr;
    const std::byte* hi = nullptr;
};

ByteSpan byte_span_of(const pybind11::array& array);

/// Registered until destroyed. A shared borrow is refused (`ValueError` "an
/// output array overlaps another array of the same call") over memory
/// borrowed exclusively; an exclusive one over any borrowed memory, and
/// for a read-only array ("the output array is read-only").
class ArrayBorrow {
public:
    enum class Kind : unsigned char { Shared, Exclusive };

    ArrayBorrow(const pybind11::array& array, Kind kind);
    ~ArrayBorrow();
    ArrayBorrow(const ArrayBorrow&) = delete;
    ArrayBorrow& operator=(const ArrayBorrow&) = delete;
    /// The registration moves along; the source gives nothing back.
    ArrayBorrow(ArrayBorrow&& other) noexcept;
    ArrayBorrow& operator=(ArrayBorrow&&) = delete;

private:
    ByteSpan span_;
    Kind kind_;
    bool held_ = true;
};

}  // namespace rararerud_py::arrays
