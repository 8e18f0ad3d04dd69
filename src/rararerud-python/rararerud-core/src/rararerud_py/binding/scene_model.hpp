#pragma once

// `SceneModel`: the Python handle of one compiled model. The model is held
// shared with every `SceneData` made from it, and changes only through this
// handle between calls.

#include "rararerud_py/binding/object_borrow.hpp"

#include <rararerud_core/model/model.hpp>

#include <pybind11/pybind11.h>

#include <memory>

namespace rararerud_py::model {

class SceneModel {
public:
    explicit SceneModel(std::shared_ptr<rararerud_core::model::Model> model) : model_(std::move(model)) {}

    const rararerud_core::model::Model& model() const noexcept { return *model_; }
    const std::shared_ptr<rararerud_core::model::Model>& shared_model() const noexcept { return model_; }
    data::ObjectBorrow& object_borrow() noexcept { return borrow_; }

    /// The view objects made once per element, in index order; each kind
    /// stays empty until its view class exists. They take part in cycle
    /// collection (`collectable.hpp`), as must a view that holds its model.
    pybind11::list joints, actuators, links, bodies, sites, geoms, floating_bases, keyframes;
    /// The `LowSceneModel`, made with the views; it holds this model too.
    pybind11::object low;

private:
    std::shared_ptr<rararerud_core::model::Model> model_;
    data::ObjectBorrow borrow_;
};

/// A new `SceneModel` object owning `model`, its element views made.
pybind11::object new_py_object(rararerud_core::model::Model model);

/// Makes one kind of element view of a newly wrapped model into its list;
/// the makers run in the order their view files added them.
using ViewMaker = void (*)(const pybind11::object& self, SceneModel& model);
void add_view_maker(ViewMaker maker);

/// `model`'s SceneModel, or TypeError naming the argument `name`.
SceneModel& scene_model_arg(pybind11::handle model, const char* name);

}  // namespace rararerud_py::model
