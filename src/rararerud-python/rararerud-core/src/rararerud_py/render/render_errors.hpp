#pragma once

// The render exceptions of `rararerud.render` and the render client's error
// as the bindings raise it.

#include <vorrik_render/error.hpp>

#include <pybind11/pybind11.h>

#include <string>
#include <variant>

namespace rararerud_py::render {

/// The exception types, each made once per process on first use.
pybind11::handle render_error_type();
pybind11::handle render_closed_error_type();
pybind11::handle invalid_argument_error_type();
pybind11::handle invalid_file_error_type();
pybind11::handle other_render_error_type();

/// The reply channel of a capture was read before its reply arrived, or its
/// sender was gone.
enum class ReceiveError { Empty, Closed };

struct RenderClosed {};
struct InvalidArgument {};
struct InvalidFile {};
struct Unknown {
    std::string text;
};
struct Capture {
    ReceiveError error;
};
/// An error of the render client, one of its five variants.
using RenderError = std::variant<RenderClosed, InvalidArgument, InvalidFile, Unknown, Capture>;

/// The text of a reply-channel receive error.
const char* receive_error_text(ReceiveError error) noexcept;

/// Throws `error` as its Python exception; never returns.
[[noreturn]] void to_py_err(const RenderError& error);

/// The render client's error as the variant above.
RenderError from_client(const vorrik_render::RenderError& error);

/// Makes every `vorrik_render::RenderError` that leaves a binding raise its
/// Python exception.
void register_client_error_translation();

/// Throws `type(message)`.
[[noreturn]] void raise(pybind11::handle type, const std::string& message);

}  // namespace rararerud_py::render
