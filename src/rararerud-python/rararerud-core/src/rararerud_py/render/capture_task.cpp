/*
 * Lets Python poll a capture and take its image once it is ready. The task holds the app object,
 * and each call goes through `with_open_app` to reach the client's capture store, where the result
 * is looked up by task. A finished capture becomes either an image with its own pixels or a
 * reference to an exported GPU buffer.
 */
#include "rararerud_py/render/capture_task.hpp"

#include "rararerud_py/render/image.hpp"

#include <stdexcept>
#include <string>
#include <variant>

namespace py = pybind11;

namespace rararerud_py::render {

namespace {

namespace capture = vorrik_render::capture;

// Reads `ready` without a check, so callers must first make sure that it is set.
capture::Captures& captures_of(PyRenderApp& app) {
    return app.ready->client.states().expect_mut<capture::Captures>();
}

std::string state(const PyCaptureTask& task) {
    return with_open_app(task.app, [&](PyRenderApp& app) -> std::string {
        // A missing client or task is a state to report here, whereas `take_image` raises for
        // both.
        if (!app.ready || !task.task) return "closed";
        return std::string(capture::status_text(captures_of(app).state(*task.task)));
    });
}

py::object image_of(const PyCaptureTask& task, PyRenderApp& app, capture::CaptureResult result) {
    if (auto* pixels = std::get_if<DynamicImage>(&result)) {
        ImageRecord record;
        record.pixels = std::move(*pixels);
        return py::cast(PyImage{LocalImage{std::move(record)}});
    }
    // No pixels are copied: the image holds a buffer index and a pointer into the app's exports.
    // The app object stored beside them keeps that pointer valid.
    if (const auto* buffer = std::get_if<capture::CapturedBuffer>(&result))
        return py::cast(PyImage{CameraTargetImage{task.app, &app.exports, buffer->index}});
    throw std::runtime_error("Capture failed: " + std::get<capture::CaptureFailure>(result).message);
}

py::object take_image(PyCaptureTask& task) {
    return with_open_app(task.app, [&](PyRenderApp& app) -> py::object {
        if (!app.ready) throw std::runtime_error("The render app has been closed");
        if (!task.task) throw std::runtime_error("The capture task has been closed");
        capture::TakeResult taken = captures_of(app).try_take(*task.task);
        // None means "ask again later", so a caller can poll without handling exceptions; a closed
        // task raises instead.
        if (std::holds_alternative<capture::NotYet>(taken)) return py::none();
        if (std::holds_alternative<capture::Closed>(taken)) throw std::runtime_error("The capture task has been closed");
        return image_of(task, app, std::get<capture::CaptureResult>(std::move(taken)));
    });
}

}  // namespace

void register_capture_task(py::module_& module) {
    py::options options;
    options.disable_function_signatures();
    py::class_<PyCaptureTask> cls(module, "CaptureTask", "One capture of a camera of the render app.");
    cls.def_property_readonly("state", &state,
                              "str: \"pending\" while the capture is processing, \"done\" when its result can be "
                              "taken, \"closed\" when the result was taken, the task was dropped by the remote side "
                              "or the app is closed.");
    cls.def("take_image", &take_image,
            "take_image(self)\n--\n\nTry take the image from the capture task.\n\nReturns:\n    Image | None: the "
            "captured image, or None while the capture is pending.");
}

}  // namespace rararerud_py::render
