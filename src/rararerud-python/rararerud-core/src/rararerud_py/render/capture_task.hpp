#pragma once

// `CaptureTask` of `rararerud.render`: one capture of a render app, pending
// until a sync brings its result.

#include <vorrik_render/capture/captures.hpp>

#include <pybind11/pybind11.h>

#include <optional>

namespace rararerud_py::render {

struct PyCaptureTask {
    /// Released with the Python object, which tells the client to forget it.
    std::optional<vorrik_render::capture::CaptureTask> task;
    /// The `RenderApp`.
    pybind11::object app;
};

/// A task for a request of the open app `app_obj` (`RenderClosedError`
/// when it is closed), made by `request` on the app's client.
template <class Request>
pybind11::object request_capture(const pybind11::object& app_obj, const Request& request);

void register_capture_task(pybind11::module_& module);

}  // namespace rararerud_py::render

#include "rararerud_py/render/render_app.hpp"

namespace rararerud_py::render {

template <class Request>
pybind11::object request_capture(const pybind11::object& app_obj, const Request& request) {
    PyRenderApp& app = app_obj.cast<PyRenderApp&>();
    const auto borrow = app.borrow().exclusive();
    vorrik_render::client::RenderApp& client = app.require_ready().client;
    return pybind11::cast(PyCaptureTask{request(client), app_obj});
}

}  // namespace rararerud_py::render
