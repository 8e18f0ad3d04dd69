#pragma once

// The one set-up of a batched setter: the data argument, the same-model
// check, then the borrows in the one order every setter takes them (the
// data object exclusively, the model shared), the inputs checked, and only
// then the storage held exclusively for the per-world call.

#include "rararerud_py/binding/per_world_rows.hpp"
#include "rararerud_py/binding/scene_data.hpp"
#include "rararerud_py/binding/scene_model.hpp"
#include "rararerud_py/parallel/fork_join.hpp"

#include <pybind11/pybind11.h>

#include <cstddef>
#include <optional>
#include <span>

namespace rararerud_py::binding {

class WriteCall {
public:
    /// `data_obj` as a `SceneData` made from `model` (`TypeError` naming the
    /// argument `data_name`, `ValueError` for another model), both borrowed.
    WriteCall(model::SceneModel& model, const pybind11::handle& data_obj, const char* data_name = "data");
    WriteCall(model::SceneModel& model, data::SceneData& data);

    model::SceneModel& model;
    data::SceneData& data;

    /// The rows of an input for the selected worlds (`rows_arg`).
    PerWorldRows rows(const pybind11::handle& value, const char* name, std::span<const std::size_t> item,
                      RowsForm form = RowsForm::OneOrPerWorld) const {
        return rows_arg(value, name, data.batch_size(), item, form);
    }

    /// `kernel(world, parts.item(i)...)` for every selected world, the
    /// storage held exclusively.
    template <class Kernel, class... Parts>
    void run(const Kernel& kernel, const Parts&... parts) const {
        const data::Writer writer = data.write();
        parallel::parallel_for(kernel, writer.view, parts...);
    }

private:
    data::ObjectBorrow::Exclusive data_borrow_;
    data::ObjectBorrow::Shared model_borrow_;
};

}  // namespace rararerud_py::binding
