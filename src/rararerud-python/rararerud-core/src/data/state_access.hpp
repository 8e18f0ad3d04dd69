#pragma once

// The state members of `SceneData`: DOF positions, velocities and controls
// as float32 arrays, their setters, and the resets.

#include "arrays/batched.hpp"
#include "data/scene_data.hpp"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <span>

namespace rararerud_py::data {

void add_state_access(pybind11::class_<SceneData>& scene_data);

/// What the `actuator_ctrls` property returns.
pybind11::array_t<float> actuator_ctrls(SceneData& data);

/// `width` floats per selected world, each row filled by `Read(world, row)`.
template <auto Read>
pybind11::array_t<float> read_rows(SceneData& data, std::size_t width) {
    const std::array<std::size_t, 1> item{width};
    return arrays::build_ndarray(data, item, [](const InstanceState& world, std::span<float> row) { Read(world, row); });
}

}  // namespace rararerud_py::data
