/*
 * Holds the non-template helpers for batched array calls: the batch extent, the check of an output
 * argument, and the reading of an input together with its shape.
 */
#include "rararerud_py/binding/batched.hpp"

#include "rararerud_py/binding/per_world_rows.hpp"

#include <fmt/format.h>

namespace py = pybind11;

namespace rararerud_py::arrays {

std::optional<std::size_t> batch_of(const data::SceneData& data) { return data.batch_size(); }

std::optional<py::array_t<float>> out_arg(const py::handle& out) {
    if (out.is_none()) return std::nullopt;
    // No conversion is tried: a converted copy would take the results and leave the caller's own
    // array unfilled.
    if (!py::isinstance<py::array_t<float>>(out)) {
        throw py::type_error(fmt::format("argument 'out': expected a float32 numpy array, got {}",
                                         py::str(py::type::handle_of(out)).cast<std::string>()));
    }
    return py::reinterpret_borrow<py::array_t<float>>(out);
}

ArrayInput array_input(const py::handle& value, const char* name) {
    ArrayInput input{binding::array_arg(value, name), {}};
    // A zero-dimensional array ends up with an empty shape.
    input.shape.resize(static_cast<std::size_t>(input.array.ndim()));
    for (std::size_t d = 0; d < input.shape.size(); ++d) {
        input.shape[d] = static_cast<std::size_t>(input.array.shape(static_cast<py::ssize_t>(d)));
    }
    return input;
}

}  // namespace rararerud_py::arrays
