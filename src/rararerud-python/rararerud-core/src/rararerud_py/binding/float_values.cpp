/*
 * Reads one Python value into a flat run of floats. Sequences and scalars are converted into an
 * owned vector, while arrays are either borrowed in place or copied by numpy into C order. Whether
 * an array is held then tells the accessor which storage to show. Input of any other kind ends in
 * a TypeError naming its type.
 */
#include "rararerud_py/binding/float_values.hpp"

#include "rararerud_py/binding/contiguity.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <string>

namespace py = pybind11;

namespace rararerud_py::binding {
namespace {

// Asks numpy for equivalence instead of comparing type numbers, because two C integer types of the
// same width can carry different numbers.
template <class T>
bool holds(const py::array& array) {
    return py::detail::npy_api::get().PyArray_EquivTypes_(array.dtype().ptr(), py::dtype::of<T>().ptr());
}

float float_of(py::handle item) {
    const double value = PyFloat_AsDouble(item.ptr());
    // -1.0 is both a valid result and the error marker, so only a pending Python error tells them
    // apart.
    if (value == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return static_cast<float>(value);
}

}  // namespace

FloatValues::FloatValues(const py::handle& value) {
    if (PyList_Check(value.ptr()) || PyTuple_Check(value.ptr())) {
        const auto items = py::reinterpret_borrow<py::sequence>(value);
        owned_.reserve(items.size());
        for (const py::handle item : items) owned_.push_back(float_of(item));
        return;
    }
    // Python's bool is a subclass of int, so True arrives here as 1.0.
    if (PyFloat_Check(value.ptr()) || PyLong_Check(value.ptr())) {
        owned_.push_back(float_of(value));
        return;
    }
    if (py::isinstance<py::array>(value)) {
        const auto array = py::reinterpret_borrow<py::array>(value);
        const bool is_f32 = holds<float>(array);
        if (is_f32 || holds<double>(array) || holds<std::int32_t>(array) || holds<std::int64_t>(array)) {
            if (!arrays::is_contiguous(array)) arrays::not_contiguous();
            // A Fortran-ordered float32 array must not take this path: its memory order differs
            // from its index order. The 2 by 2 array [[1, 2], [3, 4]] lies there as 1, 3, 2, 4,
            // and the copy below gives 1, 2, 3, 4.
            if (is_f32 && (array.flags() & py::array::c_style) != 0) {
                // Keeping the array alive and borrowed as long as this object lives keeps the span
                // from values() valid.
                array_ = array;
                borrow_.emplace(array, arrays::ArrayBorrow::Kind::Shared);
                return;
            }
            // The shared borrow lasts only for the copy, made in row order.
            const arrays::ArrayBorrow borrow(array, arrays::ArrayBorrow::Kind::Shared);
            array_ = py::module_::import("numpy").attr("ascontiguousarray")(array, py::arg("dtype") = "float32");
            return;
        }
    }
    // Arrays of other dtypes, such as float16 or bool, fall through to here too.
    not_floats(value);
}

void not_floats(const py::handle& value) {
    const std::string type = py::str(py::type::handle_of(value)).cast<std::string>();
    if (py::isinstance<py::array>(value)) {
        throw py::type_error(fmt::format("Expected a numpy array of floats. got {} of dtype {}", type,
                                         py::str(py::reinterpret_borrow<py::array>(value).dtype()).cast<std::string>()));
    }
    throw py::type_error(fmt::format("Expected a numpy array of floats. got {}", type));
}

// The span points into this object's storage or its array, so it must not outlive the object. An
// array of any rank is shown flat, with its total element count.
std::span<const float> FloatValues::values() const noexcept {
    if (!array_) return owned_;
    return {static_cast<const float*>(array_->data()), static_cast<std::size_t>(array_->size())};
}

}  // namespace rararerud_py::binding
