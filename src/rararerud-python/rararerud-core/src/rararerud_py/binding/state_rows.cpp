/*
 * Reads the controls of each selected world into a new array, `num_ctrls` floats per row.
 */
#include "rararerud_py/binding/state_rows.hpp"

#include <rararerud_per_world_kernels/world_state.hpp>

namespace rararerud_py::data {

pybind11::array_t<float> actuator_ctrls(SceneData& data) {
    return read_rows<kernels::read_ctrls>(data, data.core().num_ctrls);
}

}  // namespace rararerud_py::data
