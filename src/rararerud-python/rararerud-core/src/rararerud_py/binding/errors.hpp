#pragma once

#include <pybind11/pybind11.h>

namespace rararerud_py {

/// Maps the project's exceptions to Python ones: a broken invariant becomes
/// the binding layer's panic exception, every other error a RuntimeError.
/// A batched call whose worlds failed raises the first failing world's
/// error, with the failed worlds' batch indices in `failed_worlds`.
void register_error_translation();

/// Runs the handlers of pending signals and throws the exception one raised
/// (Ctrl+C's `KeyboardInterrupt`); needs the GIL.
void check_signals();

/// `rararerud.PanicException`, made once per process.
pybind11::handle panic_exception_type();

/// A new exception type `qualified_name` deriving from `base`; callers keep
/// it so that it is made once per process.
pybind11::handle exception_type(const char* qualified_name, const char* doc, pybind11::handle base);

}  // namespace rararerud_py
