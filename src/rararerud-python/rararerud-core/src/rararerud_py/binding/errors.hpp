#pragma once

#include <pybind11/pybind11.h>

#include <string_view>

namespace rararerud_py {

/// Maps the project's exceptions to Python ones: a broken invariant becomes
/// the binding layer's panic exception, every other error a RuntimeError,
/// the standard exceptions the classes pybind11 gives them. Texts are
/// decoded with replacement, so that one quoting a corrupt file's bytes
/// still says what failed.
/// A batched call whose worlds failed raises the first failing world's
/// error, with the failed worlds' batch indices in `failed_worlds`.
void register_error_translation();

/// Runs the handlers of pending signals and throws the exception one raised
/// (Ctrl+C's `KeyboardInterrupt`); needs the GIL.
void check_signals();

/// `text` as a Python str; bytes that are no UTF-8 (a reader quoting a
/// corrupt file) become U+FFFD instead of failing the decode.
pybind11::str decoded_text(std::string_view text);

/// Sets `type` as the pending exception with `message` decoded as
/// `decoded_text` does.
void set_error(pybind11::handle type, std::string_view message);

/// `rararerud.PanicException`, made once per process.
pybind11::handle panic_exception_type();

/// A new exception type `qualified_name` deriving from `base`; callers keep
/// it so that it is made once per process.
pybind11::handle exception_type(const char* qualified_name, const char* doc, pybind11::handle base);

}  // namespace rararerud_py
