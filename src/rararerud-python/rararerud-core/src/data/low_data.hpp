#pragma once

// `LowData`: the low-level window on the worlds of the `SceneData` that made
// it. It holds its own handle on the batch's storage and selection rather
// than the `SceneData` object, so the pair forms no reference cycle.

#include "data/scene_data.hpp"

#include <pybind11/pybind11.h>

namespace rararerud_py::data {

class LowData {
public:
    explicit LowData(SceneData data) : data_(std::move(data)) {}
    SceneData& data() noexcept { return data_; }

private:
    SceneData data_;
};

/// A new `LowData` object over `selection` of `core`'s storage.
pybind11::object make_low_data(const DataCore& core, const Selection& selection);

/// Adds `LowData` to the `low` submodule.
void register_low_data(pybind11::module_& low);

}  // namespace rararerud_py::data
