#pragma once

// What every element view shares: its model and its index, kept visible to
// the cycle collector, and the scalar per-world reads and writes.

#include "rararerud_py/binding/batched.hpp"
#include "rararerud_py/binding/collectable.hpp"
#include "rararerud_py/binding/scene_data.hpp"
#include "rararerud_py/binding/scene_model.hpp"

#include <rararerud_hl/model/viewer.hpp>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cstddef>
#include <string>

namespace rararerud_py::model {

struct ElementView {
    pybind11::object model;
    std::size_t index = 0;

    SceneModel& scene_model() const { return model.cast<SceneModel&>(); }
};

struct ElementViewMembers {
    template <class View, class F>
    void operator()(View& view, F&& visit) const {
        visit(view.model);
    }
};

/// Calling the class from Python raises `TypeError` "No constructor defined for {name}".
template <class View, class... Options>
void def_no_constructor(pybind11::class_<View, Options...>& cls, const char* name) {
    pybind11::options options;
    options.disable_function_signatures();
    const std::string doc = std::string("__init__(self, *args, **kwargs)\n--\n\n") + name +
                            " objects are not made directly but handed out by the model, its lookups or a call's "
                            "result; calling the class raises TypeError.";
    cls.def(pybind11::init([name](const pybind11::args&, const pybind11::kwargs&) -> View* {
                throw pybind11::type_error(std::string("No constructor defined for ") + name);
            }),
            doc.c_str());
}

/// A record class of `scope` without a Python constructor.
template <class T>
pybind11::class_<T> record_class(pybind11::handle scope, const char* name, const char* doc) {
    pybind11::class_<T> cls(scope, name, doc);
    def_no_constructor(cls, name);
    return cls;
}

/// A read-only field returning a copy: a nested record is a new object on
/// every access.
template <class T, class Owner, class M>
void def_field(pybind11::class_<T>& cls, const char* name, M Owner::*member, const char* doc) {
    cls.def_property_readonly(name, [member](const T& value) { return value.*member; }, doc);
}

/// A view class without a Python constructor whose model the collector sees.
template <class View, class... Bases>
pybind11::class_<View, Bases...> view_class(pybind11::handle scope, const char* name, const char* doc) {
    pybind11::class_<View, Bases...> cls(scope, name, collectable<View, ElementViewMembers>(), doc);
    def_no_constructor(cls, name);
    cls.def_property_readonly("model", [](const View& v) { return v.model; }, "SceneModel: the owning model.");
    cls.def_property_readonly("index", [](const View& v) { return v.index; }, "int: the element's index in the model.");
    return cls;
}

/// `SceneModel.<name>`: a new list of the stored views on every read.
inline void add_view_list(pybind11::module_& module, const char* name, pybind11::list SceneModel::*views,
                          const char* doc) {
    auto scene_model = pybind11::reinterpret_borrow<pybind11::class_<SceneModel>>(module.attr("SceneModel"));
    scene_model.def_property_readonly(
        name, [views](SceneModel& m) { return pybind11::list(m.*views ? (m.*views).attr("copy")() : pybind11::list()); },
        doc);
}

/// A new float32 array (n,) of `values`, for the model-level properties.
inline pybind11::array_t<float> float_array(std::span<const float> values) {
    pybind11::array_t<float> array(static_cast<pybind11::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

/// One float per selected world (shape `data.shape`) from `read(world)`.
template <class Read>
pybind11::array_t<float> read_scalar(data::SceneData& data, const Read& read) {
    return arrays::build_ndarray(data, std::span<const std::size_t>{},
                                 [&](const data::InstanceState& world, std::span<float> item) { item[0] = read(world); });
}

}  // namespace rararerud_py::model
