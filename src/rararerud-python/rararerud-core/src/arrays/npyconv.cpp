/*
 * Converts Python numbers, sequences and arrays to 32-bit floats. `to_floats` picks the path by
 * type: a float32 array is kept under a shared borrow and read in place, other accepted input is
 * copied into an owned vector. `CowVec::floats` then gives callers one view over either kind.
 */
#include "arrays/npyconv.hpp"

#include <fmt/format.h>

#include <cstdint>

namespace py = pybind11;

namespace rararerud_py::arrays {
namespace {

template <class T>
std::vector<float> convert_array(const py::array& array) {
    // The shared borrow lasts only for the copy.
    const ArrayBorrow borrow(array, ArrayBorrow::Kind::Shared);
    // The loop below walks `size()` elements as one run, so a strided slice would yield its
    // neighbours' values.
    if (!is_contiguous(array)) not_contiguous();
    const auto* values = static_cast<const T*>(array.data());
    std::vector<float> out(static_cast<std::size_t>(array.size()));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(values[i]);
    return out;
}

// Asks numpy for equivalence, not identity, so two C integer types of the same width and byte
// order count as the same dtype.
template <class T>
bool holds(const py::array& array) {
    return py::detail::npy_api::get().PyArray_EquivTypes_(array.dtype().ptr(), py::dtype::of<T>().ptr());
}

float float_of(py::handle item) {
    const double value = PyFloat_AsDouble(item.ptr());
    // -1.0 is also a legitimate value; only a pending Python error tells a failed conversion from
    // it.
    if (value == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return static_cast<float>(value);
}

}  // namespace

// The array is stored first, since the borrow is taken on the stored object. As the later member,
// the borrow is also destroyed before the array reference.
CowVec::CowVec(py::array borrowed) : array_(std::move(borrowed)) { borrow_.emplace(*array_, ArrayBorrow::Kind::Shared); }

std::span<const float> CowVec::floats() const {
    if (!array_) return owned_;
    // Float32 arrays meet the contiguity test here, not in `to_floats`, which accepts a strided
    // one.
    if (!is_contiguous(*array_)) not_contiguous();
    return {static_cast<const float*>(array_->data()), static_cast<std::size_t>(array_->size())};
}

bool is_contiguous(const py::array& array) {
    const int flags = array.flags();
    return (flags & (py::array::c_style | py::array::f_style)) != 0;
}

void not_contiguous() { throw py::type_error("The given array is not contiguous"); }

CowVec to_floats(py::handle value) {
    if (PyList_Check(value.ptr()) || PyTuple_Check(value.ptr())) {
        const py::sequence items = py::reinterpret_borrow<py::sequence>(value);
        std::vector<float> out;
        out.reserve(items.size());
        // Items must be numbers: a nested list makes `float_of` throw Python's own error.
        for (const py::handle item : items) out.push_back(float_of(item));
        return CowVec(std::move(out));
    }
    if (py::isinstance<py::array>(value)) {
        const auto array = py::reinterpret_borrow<py::array>(value);
        if (holds<double>(array)) return CowVec(convert_array<double>(array));
        if (holds<float>(array)) return CowVec(array);
        if (holds<std::int32_t>(array)) return CowVec(convert_array<std::int32_t>(array));
        if (holds<std::int64_t>(array)) return CowVec(convert_array<std::int64_t>(array));
    } else if (PyFloat_Check(value.ptr())) {
        return CowVec(std::vector<float>{float_of(value)});
    } else if (PyLong_Check(value.ptr())) {
        return CowVec(std::vector<float>{float_of(value)});
    }
    // Arrays of a dtype not tested above, such as bool, also end here.
    throw py::type_error(fmt::format("Expected a numpy array of floats. got {}",
                                     py::str(py::type::handle_of(value)).cast<std::string>()));
}

}  // namespace rararerud_py::arrays
