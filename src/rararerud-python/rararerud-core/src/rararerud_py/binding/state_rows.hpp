#pragma once

// Per-world rows of world state read into new float32 arrays.

#include "rararerud_py/binding/batched.hpp"
#include "rararerud_py/binding/scene_data.hpp"

#include <pybind11/numpy.h>

#include <array>
#include <cstddef>
#include <span>

namespace rararerud_py::data {

/// What the `actuator_ctrls` property returns.
pybind11::array_t<float> actuator_ctrls(SceneData& data);

/// `width` floats per selected world, each row filled by `Read(world, row)`.
template <auto Read>
pybind11::array_t<float> read_rows(SceneData& data, std::size_t width) {
    const std::array<std::size_t, 1> item{width};
    return arrays::build_ndarray(data, item, [](const InstanceState& world, std::span<float> row) { Read(world, row); });
}

}  // namespace rararerud_py::data
