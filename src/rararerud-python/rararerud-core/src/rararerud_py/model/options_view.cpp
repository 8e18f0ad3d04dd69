/*
 * Exposes a model's simulation options as Python properties that read and write the model itself.
 * A view holds just a reference to the model, so two views of one model show the same values.
 * Getters go through read; setters first validate or convert their argument, then hand a small
 * assignment to change, which applies it to a copy, checks the result as a whole and stores it.
 */
#include "rararerud_py/model/options_view.hpp"

#include "rararerud_py/binding/float_values.hpp"
#include "rararerud_py/binding/settable_property.hpp"
#include "rararerud_py/model/scene_model.hpp"

#include <rararerud_core/model/options.hpp>
#include <rararerud_per_world_kernels/options_text.hpp>

#include <pybind11/numpy.h>

#include <cmath>
#include <cstdint>

namespace py = pybind11;

namespace rararerud_py::model {
namespace {

using rararerud_core::model::options::Options;

// Holds no option values of its own, only the model, which it keeps alive for as long as the view
// exists.
struct PyOptions {
    py::object model;
};

const Options& read(const PyOptions& view) {
    SceneModel& scene_model = view.model.cast<SceneModel&>();
    const auto borrow = scene_model.object_borrow().shared();
    return scene_model.model().components().get<Options>();
}

/// Writes one field under an exclusive borrow of the model, between calls;
/// options the model could not be stepped with are refused unchanged.
template <class Change>
void change(const PyOptions& view, const Change& apply) {
    SceneModel& scene_model = view.model.cast<SceneModel&>();
    const auto borrow = scene_model.object_borrow().exclusive();
    Options& options = scene_model.shared_model()->components_mut().get_mut<Options>();
    // The edit goes to a copy, so an exception from apply or from the check leaves the model's
    // options as they were. The check sees the complete set of options, not just the changed
    // field.
    Options changed = options;
    apply(changed);
    try {
        rararerud_core::model::options::check_module(changed);
    } catch (const rararerud_core::model::options::InvalidOptions& invalid) {
        throw py::value_error(invalid.what());
    }
    options = changed;
}

/// A positive, finite number: NaN and infinities are refused with the
/// same text as values that are not positive.
float positive(double value, const char* message) {
    // The value is tested both as a double and as the float that gets stored, since narrowing can
    // spoil a good double: 1e-50 is positive but becomes 0 as a float, and 1e39 is finite but
    // exceeds the float range. Both are refused. Writing !(value > 0.0) also catches NaN, for
    // which every comparison is false.
    if (!std::isfinite(value) || !(value > 0.0) || !std::isfinite(static_cast<float>(value)) ||
        static_cast<float>(value) <= 0.0f) {
        throw py::value_error(message);
    }
    return static_cast<float>(value);
}

/// Only True and False: an int is refused as a bool.
bool bool_arg(const py::object& value) {
    // The setter receives the raw object, so no conversion to bool has happened yet. NumPy's own
    // bool scalar is not a subclass of Python's bool and is refused as well.
    if (!PyBool_Check(value.ptr())) {
        throw py::type_error("argument 'value': expected bool, got " +
                             py::str(py::type::handle_of(value)).cast<std::string>());
    }
    // Python has exactly one True object, so after the type check comparing pointers is enough.
    return value.ptr() == Py_True;
}

constexpr const char* gravity_error = "Gravity must be a numpy array of shape (3,) or a list of three floats.";

Eigen::Vector3f gravity_of(const py::object& value) {
    // This branch takes float32 arrays only. An array of another dtype, such as float64, falls
    // through to the sequence branch below, where its three items are converted one by one.
    if (py::isinstance<py::array_t<float>>(value)) {
        const binding::FloatValues values(value);
        const std::span<const float> floats = values.values();
        if (floats.size() < 3) throw py::type_error(gravity_error);
        return {floats[0], floats[1], floats[2]};
    }
    // Strings are sequences too, so "abc" would pass the length test; they are excluded by name.
    if (!py::isinstance<py::sequence>(value) || py::isinstance<py::str>(value) || py::len(value) != 3) {
        throw py::type_error(gravity_error);
    }
    Eigen::Vector3f g;
    const auto items = py::reinterpret_borrow<py::sequence>(value);
    for (int i = 0; i < 3; ++i) {
        const double component = PyFloat_AsDouble(py::object(items[i]).ptr());
        // PyFloat_AsDouble returns -1.0 on failure, which is also a valid component, as in [0, 0,
        // -1]. Only a pending Python error tells the two apart, and it is cleared before the
        // TypeError with the common text replaces it.
        if (component == -1.0 && PyErr_Occurred()) {
            PyErr_Clear();
            throw py::type_error(gravity_error);
        }
        // Finiteness is not tested here. The narrowed value goes on to change, whose check runs on
        // the float that would be stored.
        g[i] = static_cast<float>(component);
    }
    return g;
}

/// A float option that must be positive and finite.
void def_positive(py::class_<PyOptions>& cls, const char* name, float Options::*field, const char* message,
                  const char* doc) {
    // The setter keeps message as a bare pointer, so callers must pass text that lives as long as
    // the module, such as a string literal.
    def_settable(
        cls, name, [field](const PyOptions& o) { return read(o).*field; },
        [field, message](const PyOptions& o, double value) {
            // Validated before change is entered, so a refused number never takes the exclusive
            // borrow.
            const float checked = positive(value, message);
            change(o, [&](Options& options) { options.*field = checked; });
        },
        doc);
}

/// A switch that takes True or False only.
void def_switch(py::class_<PyOptions>& cls, const char* name, bool Options::*field, const char* doc) {
    def_settable(
        cls, name, [field](const PyOptions& o) { return read(o).*field; },
        [field](const PyOptions& o, const py::object& value) {
            const bool on = bool_arg(value);
            change(o, [&](Options& options) { options.*field = on; });
        },
        doc);
}

}  // namespace

void add_options_property(py::class_<SceneModel>& scene_model) {
    // Takes self as a Python object instead of a SceneModel reference, because the view must own a
    // reference to the model.
    scene_model.def_property_readonly(
        "options", [](const py::object& self) { return PyOptions{self}; },
        "Options: the simulation options of this model, a new view on every read.");
}

void register_options(py::module_& module) {
    py::class_<PyOptions> cls(module, "Options", R"(The Options object represents the simulation options.

It configures the simulation options of a model and is reached through `model.options`.
)");
    def_positive(cls, "timestep", &Options::timestep, "Timestep must be positive.",
                 "float: The delta time for each simulation step.\n\nRaises:\n    ValueError: the value is not positive.");
    def_settable(
        cls, "gravity",
        [](const PyOptions& o) {
            const Eigen::Vector3f& g = read(o).gravity;
            // Returns a fresh array on each read. Assigning to an element of it alters that copy
            // only; to change the gravity, the whole property has to be set.
            py::array_t<float> array(3);
            std::copy(g.data(), g.data() + 3, array.mutable_data());
            return array;
        },
        [](const PyOptions& o, const py::object& value) {
            const Eigen::Vector3f g = gravity_of(value);
            change(o, [&](Options& options) { options.gravity = g; });
        },
        "NDArray[float]: The gravity vector applied to the simulation.\n\nA numpy array of shape (3,) or a list of "
        "three floats.\n\nRaises:\n    ValueError: a component that is not finite (as a float32); the gravity is "
        "kept.");
    def_settable(
        cls, "max_iterations", [](const PyOptions& o) { return read(o).max_iterations; },
        [](const PyOptions& o, std::uint64_t value) {
            // The unsigned parameter cannot hold a negative number, which leaves zero as the value
            // to refuse here.
            if (value == 0) throw py::value_error("Max iterations must be greater than zero.");
            change(o, [&](Options& options) { options.max_iterations = value; });
        },
        "int: The maximum number of iterations for the solver.\n\nRaises:\n    ValueError: the value is zero.");
    def_positive(cls, "solver_tolerance", &Options::solver_tolerance, "Solver tolerance must be positive.",
                 "float: The tolerance for the solver.\n\nRaises:\n    ValueError: the value is not positive.");
    def_switch(cls, "disable_gravity", &Options::disable_gravity, "bool: Is the gravity disabled in the simulation?");
    def_switch(cls, "disable_contacts", &Options::disable_contacts,
               "bool: Is all contact constraints disabled in the simulation?");
    cls.def("__str__", [](const PyOptions& o) { return kernels::options_text(read(o)); });
}

}  // namespace rararerud_py::model
