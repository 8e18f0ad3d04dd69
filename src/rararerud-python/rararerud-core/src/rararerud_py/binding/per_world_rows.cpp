/*
 * Turns a setter's float argument into float32 rows the parallel loop can read through one
 * pointer. A Python value becomes a NumPy array, its element type and then its shape are checked,
 * and its memory is borrowed in place or copied; a lone number can skip NumPy. Whichever route was
 * taken, readers then see the same pointer, width, world count and broadcast flag. The error
 * helpers turn a row back into the world number a user knows.
 */
#include "rararerud_py/binding/per_world_rows.hpp"

#include "rararerud_py/binding/float_values.hpp"
#include "rararerud_py/binding/shape.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>
#include <variant>

namespace py = pybind11;

namespace rararerud_py::binding {
namespace {

// Compares dtypes by equivalence, not identity: differently named integer types of one layout
// match, while a byte-swapped array does not.
template <class T>
bool holds(const py::array& array) {
    return py::detail::npy_api::get().PyArray_EquivTypes_(array.dtype().ptr(), py::dtype::of<T>().ptr());
}

bool holds_numbers(const py::array& array) {
    return holds<float>(array) || holds<double>(array) || holds<std::int32_t>(array) || holds<std::int64_t>(array);
}

std::vector<std::size_t> shape_of(const py::array& array) {
    std::vector<std::size_t> shape(static_cast<std::size_t>(array.ndim()));
    for (std::size_t d = 0; d < shape.size(); ++d) shape[d] = static_cast<std::size_t>(array.shape(static_cast<py::ssize_t>(d)));
    return shape;
}

/// Whether `shape` holds one row for all worlds; refuses every other shape
/// but one row per world.
bool check_shape(std::span<const std::size_t> shape, std::optional<std::size_t> batch, std::span<const std::size_t> item,
                 RowsForm form) {
    if (form == RowsForm::OneOrPerWorld || !batch) {
        return arrays::check_array_shape(shape, batch.has_value(), item, batch) == arrays::ArrayLayout::Broadcast;
    }
    // The rank test comes first because subspan(1) needs at least one dimension. With item [3] and
    // batch 4, [4, 3] passes, [5, 3] fails with 4 named as the expected count, and [3] fails with
    // the letter N in its place.
    const bool per_world = shape.size() == item.size() + 1 && std::ranges::equal(shape.subspan(1), item);
    if (per_world && shape[0] == *batch) return false;
    throw py::value_error(fmt::format("Invalid array shape: {}. Expected shape: [{}, {}].", arrays::shape_text(shape),
                                      per_world ? fmt::format("{}", *batch) : std::string("N"), arrays::shape_text(item)));
}

}  // namespace

PerWorldRows::PerWorldRows(const py::array& array, std::optional<std::size_t> batch, std::span<const std::size_t> item,
                           RowsForm form)
    : worlds_(batch.value_or(1)),
      width_(std::accumulate(item.begin(), item.end(), std::size_t{1}, std::multiplies<>())) {
    if (!holds_numbers(array)) not_floats(array);
    broadcast_ = check_shape(shape_of(array), batch, item, form);
    // Reading in place needs both the exact element type and row-major layout, since rows are
    // found by pointer arithmetic alone. The members keep the array alive and its borrow held for
    // as long as this object needs the pointer.
    if (holds<float>(array) && (array.flags() & py::array::c_style) != 0) {
        array_ = array;
        borrow_.emplace(array, arrays::ArrayBorrow::Kind::Shared);
    } else {
        // Read by logical index: row i of a transposed input is still world i.
        const arrays::ArrayBorrow borrow(array, arrays::ArrayBorrow::Kind::Shared);
        // NumPy returns at least one dimension here, so a 0-d input changes rank; the shape was
        // already checked on the original. The borrow ends with this block because later reads go
        // to the copy.
        array_ = py::module_::import("numpy").attr("ascontiguousarray")(array, py::arg("dtype") = "float32");
    }
    data_ = static_cast<const float*>(array_->data());
}

// owned_ is declared before data_, so the pointer is taken from a filled vector; width_ keeps its
// default of 1.
PerWorldRows::PerWorldRows(float value, std::optional<std::size_t> batch)
    : owned_{value}, data_(owned_.data()), worlds_(batch.value_or(1)), broadcast_(true) {}

void PerWorldRows::check_finite(const char* name, const data::SceneData& data) const {
    if (const auto row = first_row_where([](float v) { return !std::isfinite(v); })) {
        throw py::value_error(fmt::format("{} of {} is not finite", name, row_world(data, *this, *row)));
    }
}

// The single-world test precedes the broadcast one, so a lone world is named by number even when
// its row counts as broadcast. For selected worlds [5, 17], row 1 gives "world 17".
std::string row_world(const data::SceneData& data, const PerWorldRows& rows, std::size_t row) {
    if (const auto* single = std::get_if<std::uint64_t>(&data.selection())) return fmt::format("world {}", *single);
    if (rows.broadcast()) return "every selected world";
    return fmt::format("world {}", data.underlying_world_index_for_public_api(row));
}

py::array array_arg(const py::handle& value, const char* name) {
    // NumPy would parse a string such as '1.5' into a number, so strings are turned away first.
    if (py::isinstance<py::str>(value)) {
        throw py::type_error(fmt::format("argument '{}': expected an array of floats, got <class 'str'>", name));
    }
    if (py::isinstance<py::array>(value)) return py::reinterpret_borrow<py::array>(value);
    try {
        return py::module_::import("numpy").attr("asarray")(value, py::arg("dtype") = "float32");
    } catch (py::error_already_set& failure) {
        throw py::type_error(fmt::format("argument '{}': {}", name, failure.what()));
    }
}

py::array float_array_arg(const py::handle& value) {
    if (py::isinstance<py::array>(value)) return py::reinterpret_borrow<py::array>(value);
    // NumPy's float64 scalar derives from Python's float and passes, its float32 scalar does not;
    // a bool passes as an int.
    if (PyList_Check(value.ptr()) || PyTuple_Check(value.ptr()) || PyFloat_Check(value.ptr()) ||
        PyLong_Check(value.ptr())) {
        try {
            return py::module_::import("numpy").attr("asarray")(value, py::arg("dtype") = "float32");
        } catch (py::error_already_set&) {
            not_floats(value);
        }
    }
    not_floats(value);
}

PerWorldRows rows_arg(const py::handle& value, const char* name, std::optional<std::size_t> batch,
                      std::span<const std::size_t> item, RowsForm form) {
    // A Python number needs no NumPy round trip: the common per-call case.
    if (item.empty() && (PyFloat_Check(value.ptr()) || PyLong_Check(value.ptr()))) {
        return PerWorldRows(value.cast<float>(), batch);
    }
    return PerWorldRows(array_arg(value, name), batch, item, form);
}

PerWorldRows rows_in_any_shape(const py::handle& value, std::optional<std::size_t> batch, std::size_t width) {
    const py::array array = float_array_arg(value);
    if (!holds_numbers(array)) not_floats(array);
    const std::size_t worlds = batch.value_or(1);
    const std::array<std::size_t, 1> item{width};
    // Only the element count matters: for 4 worlds of width 3, shapes [12], [2, 6] and [4, 3] all
    // hold 12 values and become [4, 3]. Testing it before the reshape gives this error text
    // instead of NumPy's.
    if (static_cast<std::size_t>(array.size()) != worlds * width) {
        const std::string want = arrays::shape_text(item);
        throw py::value_error(fmt::format("Invalid array shape: {}. Expected shape: {}.", arrays::shape_text(shape_of(array)),
                                          batch ? fmt::format("[{}, {}]", worlds, want) : want));
    }
    const py::array rows = batch ? array.attr("reshape")(worlds, width) : array.attr("reshape")(width);
    return PerWorldRows(rows, batch, item, RowsForm::PerWorldOnly);
}

}  // namespace rararerud_py::binding
