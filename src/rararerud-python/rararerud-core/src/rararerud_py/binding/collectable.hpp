#pragma once

// Cycle collection for classes that hold Python objects: `SceneModel` holds
// its views and each view holds its model, so both sides must let the
// collector see what they hold.

#include <pybind11/pybind11.h>

namespace rararerud_py::model {

/// The type set-up of a class `T` whose Python members `Members{}(value, f)`
/// passes to `f` one by one as `pybind11::object&`.
template <class T, class Members>
pybind11::custom_type_setup collectable() {
    return pybind11::custom_type_setup([](PyHeapTypeObject* heap_type) {
        PyTypeObject* type = &heap_type->ht_type;
        type->tp_flags |= Py_TPFLAGS_HAVE_GC;
        type->tp_traverse = [](PyObject* self, visitproc visit, void* arg) -> int {
            Py_VISIT(Py_TYPE(self));
            // An instance whose constructor failed holds no value yet.
            if (!pybind11::detail::values_and_holders(reinterpret_cast<pybind11::detail::instance*>(self))
                     .begin()
                     ->holder_constructed()) {
                return 0;
            }
            int result = 0;
            Members{}(pybind11::cast<T&>(pybind11::handle(self)), [&](pybind11::object& member) {
                if (result == 0 && member) result = visit(member.ptr(), arg);
            });
            return result;
        };
        type->tp_clear = [](PyObject* self) -> int {
            if (!pybind11::detail::values_and_holders(reinterpret_cast<pybind11::detail::instance*>(self))
                     .begin()
                     ->holder_constructed()) {
                return 0;
            }
            Members{}(pybind11::cast<T&>(pybind11::handle(self)),
                      [](pybind11::object& member) { member = pybind11::object(); });
            return 0;
        };
    });
}

}  // namespace rararerud_py::model
