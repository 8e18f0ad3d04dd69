/*
 * Publishes on the given module a small exception family for actuator parameter overrides. The
 * base derives from Python's ValueError and the three others from that base, so `except
 * ValueError` catches them all. The type objects live in function statics, so a second call sets
 * the same types again.
 */
#include "rararerud_py/submodules/submodules.hpp"

#include "rararerud_py/binding/errors.hpp"

namespace py = pybind11;

namespace rararerud_py::submodules {

// Made once per process, each base before its subclasses; no operation raises them.
void register_actuator_errors(py::module_& module) {
    // A `py::handle` owns no reference, so destroying these statics at process exit does not touch
    // an interpreter that may already be finalized.
    static const py::handle base = exception_type("rararerud.ActuatorOverrideError",
                                                  "Base class for actuator parameter override errors", PyExc_ValueError);
    static const py::handle invalid_value =
        exception_type("rararerud.ActuatorOverrideInvalidValueError",
                       "Raised when an actuator override value is outside the valid domain", base);
    static const py::handle unsupported =
        exception_type("rararerud.ActuatorOverrideUnsupportedTypeError",
                       "Raised when an actuator type does not support the requested override", base);
    static const py::handle damping = exception_type(
        "rararerud.ActuatorOverrideDampingTypeError",
        "Raised when the requested damping override does not match the actuator damping type", base);
    module.attr("ActuatorOverrideError") = base;
    module.attr("ActuatorOverrideInvalidValueError") = invalid_value;
    module.attr("ActuatorOverrideUnsupportedTypeError") = unsupported;
    module.attr("ActuatorOverrideDampingTypeError") = damping;
}

}  // namespace rararerud_py::submodules
