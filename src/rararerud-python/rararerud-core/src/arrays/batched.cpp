/*
 * Turns Python arguments into checked array inputs for calls on a `SceneData`. `rows_input` joins
 * the steps: take the value as an array, check its shape against the data's batch, then obtain its
 * floats.
 */
#include "arrays/batched.hpp"

#include <fmt/format.h>

namespace py = pybind11;

namespace rararerud_py::arrays {

std::optional<std::size_t> batch_of(const data::SceneData& data) { return data.batch_size(); }

// The dtype must already be float32: results written to a converted copy would never reach the
// caller's array.
std::optional<py::array_t<float>> out_arg(const py::handle& out) {
    if (out.is_none()) return std::nullopt;
    if (!py::isinstance<py::array_t<float>>(out)) {
        throw py::type_error(fmt::format("argument 'out': expected a float32 numpy array, got {}",
                                         py::str(py::type::handle_of(out)).cast<std::string>()));
    }
    return py::reinterpret_borrow<py::array_t<float>>(out);
}

ArrayInput array_input(const py::handle& value, const char* name) {
    // Refused before numpy sees it, because `asarray` would parse a string such as "1.5" into a
    // number.
    if (py::isinstance<py::str>(value)) {
        throw py::type_error(fmt::format("argument '{}': expected an array of floats, got <class 'str'>", name));
    }
    ArrayInput input;
    if (py::isinstance<py::array>(value)) {
        // An existing array keeps its dtype here; conversion is left to `to_floats`.
        input.array = py::reinterpret_borrow<py::array>(value);
    } else {
        try {
            input.array = py::module_::import("numpy").attr("asarray")(value, py::arg("dtype") = "float32");
        } catch (py::error_already_set& failure) {
            throw py::type_error(fmt::format("argument '{}': {}", name, failure.what()));
        }
    }
    input.shape.resize(static_cast<std::size_t>(input.array.ndim()));
    for (std::size_t d = 0; d < input.shape.size(); ++d) {
        input.shape[d] = static_cast<std::size_t>(input.array.shape(static_cast<py::ssize_t>(d)));
    }
    return input;
}

RowsInput rows_input(const py::handle& value, const char* name, const data::SceneData& data,
                     std::span<const std::size_t> item, bool check_batch_size) {
    const auto [array, shape] = array_input(value, name);
    const std::optional<std::size_t> batch = batch_of(data);
    const ArrayLayout layout =
        check_array_shape(shape, batch.has_value(), item, check_batch_size ? batch : std::nullopt);
    CowVec values = to_floats(array);
    // Taken before `values` is moved: the move hands over the buffer without relocating the
    // floats, so the span remains valid.
    const std::span<const float> floats = values.floats();
    return {std::move(values), layout, floats};
}

}  // namespace rararerud_py::arrays
