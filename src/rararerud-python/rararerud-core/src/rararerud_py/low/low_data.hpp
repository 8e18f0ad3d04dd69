#pragma once

// `LowData`: the low-level window on the worlds of the `SceneData` that made
// it. It holds its own handle on the batch's storage and selection rather
// than the `SceneData` object, so the pair forms no reference cycle.

#include "rararerud_py/binding/scene_data.hpp"

#include <pybind11/pybind11.h>

namespace rararerud_py::data {

class LowData {
public:
    explicit LowData(SceneData data) : data_(std::move(data)) {}
    SceneData& data() noexcept { return data_; }

private:
    SceneData data_;
};

/// Adds `LowData` to the `low` submodule; every `SceneData` made after it
/// gets one.
void register_low_data(pybind11::module_& low);

}  // namespace rararerud_py::data
