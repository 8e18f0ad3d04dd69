/*
 * Exposes the scene descriptor's integrator enum to Python as IntegrationType and replaces the
 * enum's comparison, hash and repr methods. Members then compare equal to their int values and
 * hash to match, while comparison with other types is left to Python.
 */
#include "rararerud_py/low/integration_type.hpp"

#include <tarquen_scene_descriptor/physics.hpp>

#include <string>

namespace py = pybind11;

namespace rararerud_py::model {

void register_integration_type(py::module_& low) {
    using tarquen_scene_descriptor::physics::IntegratorMethod;
    py::enum_<IntegratorMethod> type(low, "IntegrationType", "Integration type for simulation.");
    type.value("Explicit", IntegratorMethod::Explicit, "Explicit integration method.")
        .value("ImplicitVelocity", IntegratorMethod::ImplicitVelocity, "Implicit velocity integration method.")
        .value("Implicit", IntegratorMethod::Implicit, "Fully implicit integration method.");
    // Members equal their int values; ordering is left unsupported.
    const auto value_of = [](const py::handle other) -> py::object {
        // Reduces the other operand to an int, with None meaning that it is not comparable. A bool
        // is a Python int too, so it passes the second test.
        if (py::isinstance<IntegratorMethod>(other)) return py::int_(static_cast<int>(other.cast<IntegratorMethod>()));
        if (PyLong_Check(other.ptr())) return py::reinterpret_borrow<py::object>(other);
        return py::none();
    };
    // Set, not added: an added method would only follow the enum's own in its overload chain.
    type.attr("__eq__") = py::cpp_function(
        [value_of](IntegratorMethod self, const py::object& other) -> py::object {
            const py::object value = value_of(other);
            // NotImplemented lets Python try the other operand's method and then fall back to
            // identity, so comparing with a string gives False and raises nothing.
            if (value.is_none()) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            return py::bool_(py::int_(static_cast<int>(self)).equal(value));
        },
        py::is_method(type));
    type.attr("__ne__") = py::cpp_function(
        [value_of](IntegratorMethod self, const py::object& other) -> py::object {
            const py::object value = value_of(other);
            if (value.is_none()) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            return py::bool_(!py::int_(static_cast<int>(self)).equal(value));
        },
        py::is_method(type));
    // Equal objects must hash alike. Python hashes a small non-negative int to itself, so a member
    // and its int find the same dictionary key.
    type.attr("__hash__") = py::cpp_function([](IntegratorMethod self) { return static_cast<int>(self); },
                                             py::is_method(type));
    // Gives text such as IntegrationType.Implicit, without the number.
    type.attr("__repr__") = py::cpp_function(
        [](const py::object& self) { return "IntegrationType." + self.attr("name").cast<std::string>(); },
        py::is_method(type));
}

}  // namespace rararerud_py::model
