#include "errors.hpp"

#include <vorrik_utils/error.hpp>

namespace py = pybind11;

namespace rararerud_py {
namespace {

// Derives from BaseException like an interpreter-level fault, so that a plain
// `except Exception` does not swallow a broken invariant.
PyObject* panic_exception_type() {
    static PyObject* type =
        PyErr_NewExceptionWithDoc("rararerud_runtime.PanicException",
                                  "A broken internal invariant of the simulator.", PyExc_BaseException, nullptr);
    return type;
}

}  // namespace

void register_error_translation() {
    panic_exception_type();
    py::register_exception_translator([](std::exception_ptr error) {
        try {
            if (error) std::rethrow_exception(error);
        } catch (const vorrik_utils::Panic& panic) {
            PyErr_SetString(panic_exception_type(), panic.what());
        } catch (const vorrik_utils::Error& failure) {
            PyErr_SetString(PyExc_RuntimeError, failure.what());
        }
    });
}

}  // namespace rararerud_py
