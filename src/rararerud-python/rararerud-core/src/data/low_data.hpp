#pragma once

// `LowData`: the low-level data object of a batch. It shares the batch's
// storage rather than referring to the `SceneData` object, so the pair forms
// no reference cycle.

#include "data/world_storage.hpp"

#include <pybind11/pybind11.h>

namespace rararerud_py::data {

class LowData {
public:
    explicit LowData(DataCore core) : core_(std::move(core)) {}
    const DataCore& core() const noexcept { return core_; }

private:
    DataCore core_;
};

/// A new `LowData` object over `core`'s storage.
pybind11::object make_low_data(const DataCore& core);

/// Adds `LowData` to the `low` submodule.
void register_low_data(pybind11::module_& low);

}  // namespace rararerud_py::data
