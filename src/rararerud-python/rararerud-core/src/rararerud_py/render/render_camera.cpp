/*
 * Binds two camera classes to Python, one for a model camera in a scene and one for the window's
 * orbit camera. Both are light objects that hold the app and look up its client at each call.
 * Setters check their arguments first and then act through the exclusively held client, doing
 * nothing when the app is closed. Reads go through the client's camera state under a shared borrow
 * and fall back to fixed values without it, and captures go through `request_capture`.
 */
#include "rararerud_py/render/render_camera.hpp"

#include "rararerud_py/binding/args.hpp"
#include "rararerud_py/render/capture_task.hpp"
#include "rararerud_py/render/render_app.hpp"

#include <vorrik_render/camera/camera_state.hpp>
#include <vorrik_render/options.hpp>

#include <fmt/format.h>
#include <pybind11/numpy.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;

namespace rararerud_py::render {

namespace {

using vorrik_render::client::RenderApp;

/// The mirrored camera state of the open app, or none.
template <class Read>
auto read_state(const py::object& app_obj, const Read& read) {
    // A closed app passes a null pointer instead of raising, so each `read` has to choose its own
    // answer for that case. The borrow lasts until `read` returns, and the result is returned by
    // value, so no reference into the state escapes.
    PyRenderApp& app = app_obj.cast<PyRenderApp&>();
    const auto borrow = app.borrow().shared();
    const vorrik_render::camera::CameraStateManager* state =
        app.ready ? &app.ready->client.states().expect_mut<vorrik_render::camera::CameraStateManager>() : nullptr;
    return read(state);
}

template <std::size_t N>
std::array<float, N> numbers_arg(const py::handle value, const char* name) {
    // A str counts as a sequence in Python, so it is refused by name; "123" would otherwise pass
    // the length check for N = 3.
    if (py::isinstance<py::str>(value) || !PySequence_Check(value.ptr()))
        throw py::type_error(fmt::format("argument '{}': expected a sequence of {} numbers", name, N));
    const auto items = py::reinterpret_borrow<py::sequence>(value);
    // The length is checked before any item is read, so the loop below can index up to N.
    if (items.size() != N)
        throw py::value_error(fmt::format("argument '{}': expected a sequence of length {} (got {})", name, N, items.size()));
    std::array<float, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = float_arg(items[i], name);
    return out;
}

// Both arguments are checked in full before the client is touched, so a bad rotation does not
// leave a new position behind. An argument given as None stays empty and is passed on as such.
void set_pose(const PySystemCamera& camera, const py::object& position_obj, const py::object& rotation_obj) {
    std::optional<std::array<float, 3>> position;
    if (!position_obj.is_none()) position = numbers_arg<3>(position_obj, "position");
    std::optional<std::array<float, 4>> rotation;
    if (!rotation_obj.is_none()) {
        rotation = numbers_arg<4>(rotation_obj, "rotation");
        auto& q = *rotation;
        // The rotation is scaled to unit length: [0, 0, 0, 2] has length 2 and becomes [0, 0, 0,
        // 1].
        const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        // A zero rotation has no direction to keep; refusing it keeps the camera as it was.
        if (length == 0.0F) throw py::value_error("rotation must have a non-zero length");
        for (float& c : q) c /= length;
    }
    with_open_client(camera.app, [&](RenderApp& client) { client.set_system_camera_pose(position, rotation); });
}

// All four values are required and checked before the client is called, so a refused view leaves
// the camera where it was, and a closed app still reports bad arguments.
void set_view(const PySystemCamera& camera, const py::object& lookat_obj, const py::object& distance_obj,
              const py::object& elevation_obj, const py::object& azimuth_obj) {
    const std::array<float, 3> lookat = numbers_arg<3>(lookat_obj, "lookat");
    const float distance = float_arg(distance_obj, "distance");
    const float elevation = float_arg(elevation_obj, "elevation");
    const float azimuth = float_arg(azimuth_obj, "azimuth");
    // The finite test refuses NaN and infinity, and the comparison refuses zero and negative
    // distances, which would leave the camera on or behind its target.
    if (!std::isfinite(distance) || !(distance > 0.0F)) throw py::value_error("distance must be a positive finite value");
    const bool finite = std::isfinite(lookat[0]) && std::isfinite(lookat[1]) && std::isfinite(lookat[2]) &&
                        std::isfinite(elevation) && std::isfinite(azimuth);
    if (!finite) throw py::value_error("lookat, elevation, and azimuth must be finite values");
    with_open_client(camera.app,
                     [&](RenderApp& client) { client.set_system_camera_view(lookat, distance, elevation, azimuth); });
}

// Returns a new array on each call, so writing to it does not move the camera.
py::array_t<float> pose(const PySystemCamera& camera) {
    py::array_t<float> out(7);
    float* v = out.mutable_data();
    // numpy memory made this way starts uninitialised. The zeros are what a closed app returns,
    // including a rotation of all zeros, which is no valid quaternion.
    std::fill(v, v + 7, 0.0F);
    read_state(camera.app, [&](const vorrik_render::camera::CameraStateManager* state) {
        if (!state) return;
        std::copy(state->system_position.begin(), state->system_position.end(), v);
        // The position fills entries 0 to 2 and the rotation entries 3 to 6.
        std::copy(state->system_rotation.begin(), state->system_rotation.end(), v + 3);
    });
    return out;
}

// The `active` properties are built from Python's own `property`, since it accepts a missing
// getter and a custom deleter directly.
py::object builtin_property() { return py::module_::import("builtins").attr("property"); }

// Makes the deleter for a property, so that `del camera.active` raises an AttributeError with this
// text.
template <class Class>
py::cpp_function no_delete(Class& cls) {
    return py::cpp_function([](const py::object&) { throw py::attribute_error("can't delete attribute"); },
                            py::is_method(cls));
}

}  // namespace

void register_render_camera(py::module_& module) {
    py::options options;
    options.disable_function_signatures();
    py::class_<PyRenderCamera> cls(module, "RenderCamera", "A camera of the launched model in one scene of the render app.");
    // The scene and the index were fixed when the camera object was made and are passed on without
    // a new range check here.
    const py::cpp_function set_active(
        [](const PyRenderCamera& camera, bool flag) {
            with_open_client(camera.app,
                             [&](RenderApp& client) { client.set_camera_active(camera.scene, camera.index, flag); });
        },
        py::is_method(cls), py::arg("flag").noconvert());
    // None in place of the getter makes any read of `active` raise an AttributeError.
    cls.attr("active") = builtin_property()(py::none(), set_active, no_delete(cls),
                                            "bool: activate or deactivate the camera (write only).");
    cls.def(
        "capture",
        [](const PyRenderCamera& camera) {
            return request_capture(camera.app, [&](RenderApp& client) {
                namespace capture = vorrik_render::capture;
                // This option is set when the app starts and is on for batch-render apps, so the
                // kind of app decides the capture target, not the camera object.
                const bool exports =
                    client.states().expect_mut<vorrik_render::command::Tracked<vorrik_render::options::AppOptions>>()
                        .get()
                        .export_buffers;
                // The batch target names the camera alone and leaves out the scene, while the
                // other target needs both.
                const capture::CaptureTarget target = exports ? capture::CaptureTarget{capture::BatchBufferTarget{camera.index}}
                                                              : capture::CaptureTarget{capture::SceneCameraTarget{camera.scene, camera.index}};
                return client.states().expect_mut<capture::Captures>().req_capture(target);
            });
        },
        "capture(self)\n--\n\nRequest a capture from this camera.\n\nThe capture is asynchronous: its result "
        "comes with a later sync and is read through the returned task.\n\nReturns:\n    CaptureTask: the task.");
}

void register_system_camera(py::module_& module) {
    py::options options;
    options.disable_function_signatures();
    py::class_<PySystemCamera> cls(module, "SystemCamera", "The interactive orbit camera of the render window.");
    cls.def(
        "capture",
        [](const PySystemCamera& camera) {
            // The work is handed a client, which exists only in an open app, so `ready` can be
            // dereferenced here without another test.
            return request_capture(camera.app, [&](RenderApp& client) {
                // Before a launch there is no scene to draw: the request is refused and reserves nothing.
                if (!camera.app.cast<PyRenderApp&>().ready->model)
                    return client.states().expect_mut<vorrik_render::capture::Captures>().refuse(kNotLaunchedText);
                return client.capture_system_camera();
            });
        },
        "capture(self)\n--\n\nRequest a capture from the system camera.\n\nReturns:\n    CaptureTask: the task.");
    cls.def_property_readonly("pose", &pose,
                              "numpy.ndarray: the global pose of the system camera, [pos_x, pos_y, pos_z, rot_i, "
                              "rot_j, rot_k, rot_w] as float32.");
    cls.def("set_pose", &set_pose, py::arg("position") = py::none(), py::arg("rotation") = py::none(),
            "set_pose(self, position=None, rotation=None)\n--\n\nSet the global pose of the system camera.\n\n"
            "Args:\n    position (list[float] | None): [x, y, z]; unchanged when None.\n    rotation (list[float] | "
            "None): a quaternion [i, j, k, w], divided by its length; unchanged when None.");
    cls.def("set_view", &set_view, py::arg("lookat"), py::arg("distance"), py::arg("elevation"), py::arg("azimuth"),
            "set_view(self, lookat, distance, elevation, azimuth)\n--\n\n"
            "Set the system camera from orbit/look-at view parameters.\n\nArgs:\n    lookat (list[float]): the "
            "world-space target point.\n    distance (float): the distance from the camera to the target.\n"
            "    elevation (float): degrees; negative places the camera above the target looking down.\n"
            "    azimuth (float): degrees around the world Z axis.");
    // A closed app reads as inactive rather than raising.
    const py::cpp_function get_active(
        [](const PySystemCamera& camera) {
            return read_state(camera.app, [](const vorrik_render::camera::CameraStateManager* state) {
                return state != nullptr && state->system_active;
            });
        },
        py::is_method(cls));
    // `noconvert` accepts real booleans only, so `camera.active = 1` is a TypeError. On a closed
    // app the assignment has no effect.
    const py::cpp_function set_active(
        [](const PySystemCamera& camera, bool flag) {
            with_open_client(camera.app, [&](RenderApp& client) { client.set_system_camera_active(flag); });
        },
        py::is_method(cls), py::arg("flag").noconvert());
    cls.attr("active") =
        builtin_property()(get_active, set_active, no_delete(cls), "bool: Whether the system camera is active.");
}

}  // namespace rararerud_py::render
