/*
 * Exposes `LowData` to Python as a type with no constructor, so its instances come from C++.
 */
#include "data/low_data.hpp"

namespace py = pybind11;

namespace rararerud_py::data {

py::object make_low_data(const DataCore& core) { return py::cast(LowData(core)); }

void register_low_data(py::module_& low) {
    py::class_<LowData>(low, "LowData", "The low-level data of a SceneData, for advanced simulation control.");
}

}  // namespace rararerud_py::data
