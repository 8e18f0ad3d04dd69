#pragma once

// `LowSceneModel`: the low-level window on a `SceneModel`'s compiled model.
// It keeps no copy: every accessor reads the model under a shared borrow and
// returns new Python objects.

#include "rararerud_py/binding/scene_model.hpp"

#include <pybind11/pybind11.h>

#include <utility>

namespace rararerud_py::low {

struct PyLowSceneModel {
    pybind11::object scene_model;

    model::SceneModel& model() const { return scene_model.cast<model::SceneModel&>(); }

    /// `read(model)` under a shared borrow of the `SceneModel`.
    template <class F>
    auto read(F&& read) const {
        model::SceneModel& m = model();
        const auto borrow = m.object_borrow().shared();
        return std::forward<F>(read)(m.model());
    }
};

/// A property that reads the model and returns what `read` builds.
template <class F>
void def_reader(pybind11::class_<PyLowSceneModel>& cls, const char* name, F read, const char* doc) {
    cls.def_property_readonly(name, [read](const PyLowSceneModel& self) { return self.read(read); }, doc);
}

/// Adds `LowSceneModel` with its link, joint, DOF and collider accessors,
/// `SceneModel.low`, and the maker that gives every new model its own.
pybind11::class_<PyLowSceneModel> register_low_scene_model(pybind11::module_& low,
                                                           pybind11::class_<model::SceneModel>& scene_model);

/// The actuator, tendon, equality-constraint and sensor accessors.
void add_model_part_accessors(pybind11::class_<PyLowSceneModel>& cls);

}  // namespace rararerud_py::low
