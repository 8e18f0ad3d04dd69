/*
 * Turns C++ exceptions into Python ones. The registered translator picks a handler by type and
 * sets the pending Python exception, with message texts passed through a tolerant UTF-8 decode. A
 * batch failure takes a path of its own, because its exception object also carries the failed
 * worlds. The panic type is made once and shared by the translator and the batch path.
 */
#include "rararerud_py/binding/errors.hpp"

#include "rararerud_py/parallel/failures.hpp"

#include <pybind11/stl.h>
#include <vorrik_utils/error.hpp>

#include <new>
#include <stdexcept>

namespace py = pybind11;

namespace rararerud_py {

namespace {

/// The Python exception type of one failure.
PyObject* python_type_of(const std::exception_ptr& error) {
    // Rethrowing is the way to learn the dynamic type behind an exception_ptr; the first matching
    // handler decides.
    try {
        std::rethrow_exception(error);
    } catch (const vorrik_utils::Panic&) {
        return panic_exception_type().ptr();
    } catch (const vorrik_utils::Error&) {
        return PyExc_RuntimeError;
    } catch (...) {
        // Anything that is not a project error counts as a panic here, unlike in the translator
        // below, where standard exceptions get their own Python classes.
        return panic_exception_type().ptr();
    }
}

// Builds the exception instance by hand, since failed_worlds has to be set on an object before
// that object becomes the pending exception.
void raise_batch_failure(const parallel::BatchFailure& failure) {
    PyObject* type = python_type_of(failure.first());
    py::object error = py::reinterpret_borrow<py::object>(type)(decoded_text(failure.what()));
    error.attr("failed_worlds") = py::cast(failure.worlds());
    PyErr_SetObject(type, error.ptr());
}

}  // namespace

py::str decoded_text(std::string_view text) {
    // The "replace" mode handles malformed bytes, so a null result means another failure, such as
    // no memory, whose Python error is already pending.
    PyObject* decoded = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (decoded == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(decoded);
}

// PyErr_SetObject takes its own reference, so the temporary str may die at the end of the
// statement.
void set_error(py::handle type, std::string_view message) { PyErr_SetObject(type.ptr(), decoded_text(message).ptr()); }

// Derives from BaseException like an interpreter-level fault, so that a plain
// `except Exception` does not swallow a broken invariant.
py::handle panic_exception_type() {
    // The static keeps its reference for the life of the process, so every caller gets the same
    // type and Python's `except` matches by identity.
    static PyObject* type = PyErr_NewExceptionWithDoc("rararerud.PanicException",
                                                      "A broken internal invariant of the simulator.",
                                                      PyExc_BaseException, nullptr);
    return type;
}

void check_signals() {
    // A non-zero result means a signal handler raised; its pending exception is carried on as a
    // C++ one.
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

void register_error_translation() {
    // Creates the type at registration, not in the middle of handling a first panic.
    panic_exception_type();
    // Handlers are tried from top to bottom, so specific types must stay above std::exception,
    // which would otherwise catch them all as RuntimeError. An exception leaving this function is
    // offered to the translators registered earlier, ending with pybind11's own.
    py::register_exception_translator([](std::exception_ptr error) {
        try {
            if (error) std::rethrow_exception(error);
        } catch (const parallel::BatchFailure& failure) {
            raise_batch_failure(failure);
        } catch (const vorrik_utils::Panic& panic) {
            set_error(panic_exception_type(), panic.what());
        } catch (const vorrik_utils::Error& failure) {
            set_error(PyExc_RuntimeError, failure.what());
        } catch (const py::builtin_exception&) {
            throw;  // pybind11's own types raise their own classes
        } catch (const std::bad_alloc&) {
            throw;  // pybind11 raises MemoryError
        } catch (const std::out_of_range& failure) {
            // The standard types become the Python classes pybind11 gives
            // them, with texts that may quote a file's bytes.
            set_error(PyExc_IndexError, failure.what());
        } catch (const std::overflow_error& failure) {
            set_error(PyExc_OverflowError, failure.what());
        } catch (const std::invalid_argument& failure) {
            set_error(PyExc_ValueError, failure.what());
        } catch (const std::domain_error& failure) {
            set_error(PyExc_ValueError, failure.what());
        } catch (const std::length_error& failure) {
            set_error(PyExc_ValueError, failure.what());
        } catch (const std::range_error& failure) {
            set_error(PyExc_ValueError, failure.what());
        } catch (const std::exception& failure) {
            set_error(PyExc_RuntimeError, failure.what());
        }
    });
}

// Returns a handle, which does not count references: the new type's one reference passes to the
// caller.
py::handle exception_type(const char* qualified_name, const char* doc, const py::handle base) {
    PyObject* type = PyErr_NewExceptionWithDoc(qualified_name, doc, base.ptr(), nullptr);
    if (!type) throw py::error_already_set();
    return type;
}

}  // namespace rararerud_py
