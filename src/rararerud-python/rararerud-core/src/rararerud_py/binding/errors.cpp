#include "rararerud_py/binding/errors.hpp"

#include "rararerud_py/parallel/failures.hpp"

#include <pybind11/stl.h>
#include <vorrik_utils/error.hpp>

namespace py = pybind11;

namespace rararerud_py {

namespace {

/// The Python exception type of one failure.
PyObject* python_type_of(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const vorrik_utils::Panic&) {
        return panic_exception_type().ptr();
    } catch (const vorrik_utils::Error&) {
        return PyExc_RuntimeError;
    } catch (...) {
        return panic_exception_type().ptr();
    }
}

void raise_batch_failure(const parallel::BatchFailure& failure) {
    PyObject* type = python_type_of(failure.first());
    py::object error = py::reinterpret_borrow<py::object>(type)(failure.what());
    error.attr("failed_worlds") = py::cast(failure.worlds());
    PyErr_SetObject(type, error.ptr());
}

}  // namespace

// Derives from BaseException like an interpreter-level fault, so that a plain
// `except Exception` does not swallow a broken invariant.
py::handle panic_exception_type() {
    static PyObject* type = PyErr_NewExceptionWithDoc("rararerud.PanicException",
                                                      "A broken internal invariant of the simulator.",
                                                      PyExc_BaseException, nullptr);
    return type;
}

void check_signals() {
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

void register_error_translation() {
    panic_exception_type();
    py::register_exception_translator([](std::exception_ptr error) {
        try {
            if (error) std::rethrow_exception(error);
        } catch (const parallel::BatchFailure& failure) {
            raise_batch_failure(failure);
        } catch (const vorrik_utils::Panic& panic) {
            PyErr_SetString(panic_exception_type().ptr(), panic.what());
        } catch (const vorrik_utils::Error& failure) {
            PyErr_SetString(PyExc_RuntimeError, failure.what());
        }
    });
}

py::handle exception_type(const char* qualified_name, const char* doc, const py::handle base) {
    PyObject* type = PyErr_NewExceptionWithDoc(qualified_name, doc, base.ptr(), nullptr);
    if (!type) throw py::error_already_set();
    return type;
}

}  // namespace rararerud_py
