#pragma once

// The worlds of one batch, shared by a `SceneData` and every selection made
// from it, and the compiled model they belong to.

#include "rararerud_py/binding/object_borrow.hpp"

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_core/model/model.hpp>

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace rararerud_py::data {

struct WorldStorage {
    /// Never resized after the batch is made.
    std::vector<rararerud_core::data::InstanceState> worlds;
    StorageBorrow borrow;
    /// Set by a reset and by a geometry size override, so that the next
    /// render sync also sends the worlds' geometry sizes; that sync clears it.
    std::atomic<bool> size_changed{false};
};

/// What every selection of one batch shares. The model is compared by
/// identity with the model of each call.
struct DataCore {
    std::shared_ptr<rararerud_core::model::Model> model;
    std::shared_ptr<WorldStorage> storage;
    std::size_t num_dof_pos = 0;
    std::size_t num_dof_vel = 0;
    std::size_t num_ctrls = 0;
};

}  // namespace rararerud_py::data
