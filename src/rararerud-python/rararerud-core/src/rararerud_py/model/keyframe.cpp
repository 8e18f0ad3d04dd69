/*
 * Gives Python a view of one stored keyframe, made of the owning model object and an index.
 * Nothing of the record is cached in the view: each property goes through `record_of`, which
 * copies the record out of the model again. `apply` takes the same copy, checks it once and then
 * writes it to the selected worlds in parallel. The views are created on the first read of
 * `SceneModel.keyframes` and stored in the model, so model and views refer to each other and the
 * type takes part in Python's garbage collection.
 */
#include "rararerud_py/model/keyframe.hpp"

#include "rararerud_py/binding/scene_data.hpp"
#include "rararerud_py/model/scene_model.hpp"
#include "rararerud_py/model/stepping.hpp"
#include "rararerud_py/parallel/fork_join.hpp"

#include <rararerud/simulator.hpp>
#include <rararerud_core/data/set_dof_pos.hpp>
#include <rararerud_hl/model/keyframe.hpp>
#include <vorrik_utils/check.hpp>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>

namespace py = pybind11;

namespace rararerud_py::model {
namespace {

using Keyframe = tarquen_scene_descriptor::keyframe::Keyframe;

/// A copy of the record, taken under a shared borrow of the model.
Keyframe record_of(const PyKeyframe& view) {
    // The cast yields a reference into the Python object that `view.model` keeps alive. The record
    // is returned by value because the borrow ends with this function, and a reference could then
    // be read without it.
    SceneModel& scene_model = view.model.cast<SceneModel&>();
    const auto borrow = scene_model.object_borrow().shared();
    const auto& keyframes = scene_model.model().components().get<rararerud_hl::model::keyframe::KeyFrames>();
    return vorrik_utils::check::at(keyframes.keyframes, view.index);
}

// Builds a new one-dimensional array on each call, so writing into the result from Python leaves
// the model as it was. An empty vector gives an array of shape (0,).
py::array_t<float> copy_of(const std::vector<float>& values) {
    py::array_t<float> array(static_cast<py::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

void apply(const PyKeyframe& view, const py::object& data_obj) {
    data::SceneData& data = data::scene_data_arg(data_obj, "data");
    // The shared borrow inside `record_of` has already ended when this returns, and the rest works
    // on the copy. The model is borrowed again below for the parallel write.
    const Keyframe keyframe = record_of(view);
    SceneModel& scene_model = view.model.cast<SceneModel&>();
    check_same_model(scene_model, data);
    const auto object_borrow = data.object_borrow().exclusive();
    const auto model_borrow = scene_model.object_borrow().shared();
    const rararerud_core::model::Model& model = scene_model.model();
    // One keyframe for every world: checked once, before any world is held.
    try {
        rararerud::simulator::check_keyframe(keyframe);
    } catch (const rararerud_core::data::InvalidDofPos& invalid) {
        // Rethrown as the Python ValueError that the docstring of `apply` promises. It leaves
        // before `data.write()`, so no world has been touched.
        throw py::value_error(invalid.what());
    }
    const data::Writer writer = data.write();
    parallel::parallel_for(
        [&](rararerud_core::data::InstanceState& world) { rararerud::simulator::set_keyframe(model, world, keyframe); },
        writer.view);
}

// Reports the references a view owns. The model holds the view through its `keyframes` list and
// the view holds the model, a cycle that reference counting alone cannot free. The type is visited
// too because instances of a heap type own a reference to it.
int traverse(PyObject* self, visitproc visit, void* arg) {
    auto& view = py::cast<PyKeyframe&>(py::handle(self));
    Py_VISIT(view.model.ptr());
    Py_VISIT(Py_TYPE(self));
    return 0;
}

int clear(PyObject* self) {
    // Assigning None drops the reference to the model and so breaks the cycle, while the member
    // stays a valid Python object for its later destruction.
    py::cast<PyKeyframe&>(py::handle(self)).model = py::none();
    return 0;
}

}  // namespace

void add_keyframe_list(py::class_<SceneModel>& scene_model) {
    scene_model.def_property_readonly(
        "keyframes",
        [](const py::object& self) {
            SceneModel& model = self.cast<SceneModel&>();
            const auto* keyframes = model.model().components().find<rararerud_hl::model::keyframe::KeyFrames>();
            // Made on first read and kept, so every read returns the same objects.
            if (keyframes && model.keyframes.empty()) {
                // The position in the list equals the index kept in the view: three keyframes give
                // views 0, 1 and 2. A model without the component, or with no keyframes, returns
                // an empty list.
                for (std::size_t i = 0; i < keyframes->keyframes.size(); ++i) {
                    model.keyframes.append(py::cast(PyKeyframe{self, i}));
                }
            }
            return model.keyframes;
        },
        "list[Keyframe]: the model's keyframes in order.");
}

void register_keyframe(py::module_& module) {
    py::options options;
    // The docstring of `apply` carries its own signature line, so pybind11 must not put a
    // generated one in front of it.
    options.disable_function_signatures();
    py::class_<PyKeyframe>(module, "Keyframe", py::custom_type_setup([](PyHeapTypeObject* heap_type) {
                               PyTypeObject* type = &heap_type->ht_type;
                               // The flag and the two slots belong together: the collector calls
                               // `tp_traverse` on types that carry the flag.
                               type->tp_flags |= Py_TPFLAGS_HAVE_GC;
                               type->tp_traverse = traverse;
                               type->tp_clear = clear;
                           }),
                           R"(The Keyframe object represents a keyframe in the scene.

It gives access to the keyframe's name, simulation time, joint positions, velocities and control values.
)")
        .def_property_readonly(
            "model", [](const PyKeyframe& k) { return k.model; }, "SceneModel: The scene model this keyframe belongs to.")
        .def_property_readonly(
            "index", [](const PyKeyframe& k) { return k.index; }, "int: The index of the keyframe in the keyframe list.")
        .def_property_readonly(
            "name", [](const PyKeyframe& k) { return record_of(k).name; },
            "Optional[str]: The name of the keyframe, or `None` if not set.")
        .def_property_readonly(
            "time", [](const PyKeyframe& k) { return record_of(k).time; },
            "float: The simulation time of the keyframe, or `None` if not set.")
        .def_property_readonly(
            "dof_pos", [](const PyKeyframe& k) { return copy_of(record_of(k).dof_pos); },
            "NDArray[float]: The dof positions of the keyframe.\n\nShape (num_dof_pos,), the positions of all degrees "
            "of freedom of the scene.")
        .def_property_readonly(
            "dof_vel", [](const PyKeyframe& k) { return copy_of(record_of(k).dof_vel); },
            "NDArray[float]: The joint velocities of the keyframe.\n\nShape (num_dof_vel,), the velocities of all "
            "degrees of freedom of the scene.")
        .def_property_readonly(
            "ctrl", [](const PyKeyframe& k) { return copy_of(record_of(k).ctrl); },
            "NDArray[float]: The actuator control values of the keyframe.\n\nShape (num_actuators,), the controls of "
            "all actuators of the scene.")
        .def("apply", &apply, py::arg("data"), R"(apply(self, data)
--

Apply the keyframe to scene data.

Args:
    data: The scene data to apply the keyframe to.

Raises:
    ValueError: a position that is not finite; no world changes.

Note:
    This does NOT automatically call `forward_kinematic`. Call `model.forward_kinematic(data)` afterwards when
    updated transforms are needed (for visualisation or correct link poses).
)");
}

}  // namespace rararerud_py::model
