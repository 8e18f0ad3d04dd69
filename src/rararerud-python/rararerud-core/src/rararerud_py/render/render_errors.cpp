/*
 * Turns errors of the render client into Python exceptions. A client error is first mapped by
 * from_client to the local variant, then to_py_err visits that variant and raises the matching
 * exception type with its message. The types are created lazily on first use and share one base
 * class. The translator must be registered once with pybind11 before client errors thrown by
 * bindings take this path.
 */
#include "rararerud_py/render/render_errors.hpp"

#include "rararerud_py/binding/errors.hpp"

namespace py = pybind11;

namespace rararerud_py::render {

namespace {

/// The type is kept in the binding layer's process-wide shared data, so that
/// every extension of this process that raises it raises the same type.
py::handle shared_exception_type(const char* qualified_name, const char* doc, py::handle base) {
    // A type made earlier, possibly by another extension, is reused; a second type of the same
    // name would not be caught by an except clause naming the first.
    if (void* known = py::get_shared_data(qualified_name)) return static_cast<PyObject*>(known);
    PyObject* type = PyErr_NewExceptionWithDoc(qualified_name, doc, base.ptr(), nullptr);
    if (!type) throw py::error_already_set();
    // The new reference is never released, so the bare handles kept in the statics below stay
    // valid.
    py::set_shared_data(qualified_name, type);
    return type;
}

}  // namespace

py::handle render_error_type() {
    static const py::handle type =
        shared_exception_type("rararerud.render.RenderError", "Base class for all render errors", PyExc_Exception);
    return type;
}

py::handle render_closed_error_type() {
    // Evaluating the last argument creates the base type first, so catching RenderError in Python
    // also catches this one.
    static const py::handle type = shared_exception_type(
        "rararerud.render.RenderClosedError", "Raise when the render app is closed", render_error_type());
    return type;
}

py::handle invalid_argument_error_type() {
    static const py::handle type = shared_exception_type(
        "rararerud.render.InvalidArgumentError", " Raise when the given arguments are invalid", render_error_type());
    return type;
}

py::handle invalid_file_error_type() {
    static const py::handle type = shared_exception_type(
        "rararerud.render.InvalidFileError", "Raise when a file to be loaded is invalid", render_error_type());
    return type;
}

py::handle other_render_error_type() {
    static const py::handle type =
        shared_exception_type("rararerud.render.OtherRenderError", "Other render errors", render_error_type());
    return type;
}

const char* receive_error_text(ReceiveError error) noexcept {
    return error == ReceiveError::Empty ? "receiving on an empty channel" : "receiving on a closed channel";
}

void raise(py::handle type, const std::string& message) {
    set_error(type, message);
    throw py::error_already_set();
}

namespace {

struct Raise {
    [[noreturn]] void operator()(const RenderClosed&) const { raise(render_closed_error_type(), "Render app is closed"); }
    [[noreturn]] void operator()(const InvalidArgument&) const { raise(invalid_argument_error_type(), "Invalid argument"); }
    [[noreturn]] void operator()(const InvalidFile&) const { raise(invalid_file_error_type(), "Invalid file"); }
    [[noreturn]] void operator()(const Unknown& e) const { raise(other_render_error_type(), "Unknown error:" + e.text); }
    [[noreturn]] void operator()(const Capture& e) const {
        raise(other_render_error_type(), std::string("Capture error:") + receive_error_text(e.error));
    }
};

}  // namespace

void to_py_err(const RenderError& error) {
    // Each overload of Raise throws, so the abort below is not reached through them; it keeps the
    // noreturn promise.
    std::visit(Raise{}, error);
    std::abort();
}

RenderError from_client(const vorrik_render::RenderError& error) {
    using Kind = vorrik_render::RenderError::Kind;
    switch (error.kind()) {
        case Kind::RenderClosed: return RenderClosed{};
        case Kind::InvalidArgument: return InvalidArgument{};
        case Kind::InvalidFile: return InvalidFile{};
        case Kind::Unknown: return Unknown{error.detail()};
        case Kind::Capture:
            // The kind does not tell the two receive errors apart, so the detail is matched
            // against the Closed text; other details become Empty.
            return Capture{error.detail() == receive_error_text(ReceiveError::Closed) ? ReceiveError::Closed
                                                                                      : ReceiveError::Empty};
    }
    // Reached only for a kind value outside the cases above.
    return Unknown{error.detail()};
}

void register_client_error_translation() {
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            // Other exception types escape this lambda, which lets pybind11 try its next
            // translator.
            if (thrown) std::rethrow_exception(thrown);
        } catch (const vorrik_render::RenderError& error) {
            try {
                to_py_err(from_client(error));
            } catch (py::error_already_set& raised) {
                // A translator reports by leaving the Python error indicator set, hence restore
                // instead of letting the exception out.
                raised.restore();
            }
        }
    });
}

}  // namespace rararerud_py::render
