/*
 * Exposes a model's cameras to Python through a manager that finds them by index, name or slice,
 * and through views that hold a model reference and a camera index. The views store no settings:
 * `read` looks up the camera table under a shared borrow, and `change` edits it under an exclusive
 * one. Setters turn their arguments into native values before calling `change`, so rejected input
 * leaves the camera as it was. World poses come from the scene data instead of the table.
 */
#include "rararerud_py/model/camera_views.hpp"

#include "rararerud_py/binding/batched.hpp"
#include "rararerud_py/binding/settable_property.hpp"
#include "rararerud_py/model/link.hpp"
#include "rararerud_py/model/stepping.hpp"

#include <rararerud/plugins/camera.hpp>
#include <rararerud_per_world_kernels/camera_poses.hpp>
#include <vorrik_utils/error.hpp>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>

namespace py = pybind11;

namespace rararerud_py::model {
namespace {

using rararerud::plugins::camera::Camera;
using rararerud::plugins::camera::CameraModel;
using rararerud::plugins::camera::ImageTarget;
using rararerud::plugins::camera::PositionTrack;
using rararerud::plugins::camera::RenderTarget;
using rararerud::plugins::camera::RotationTrack;
using rararerud::plugins::camera::WindowTarget;

// Holding the Python model object keeps the model alive as long as the view is. The index is a
// position in the camera table and is checked when `read` or `change` uses it.
struct PyCamera {
    py::object model;
    std::size_t index = 0;
};

// `cameras` is filled when the manager is made, with view i at position i, so an index from the
// name table can be used directly on this list.
struct PyCameraMgr {
    py::object model;
    py::list cameras;
};

// A model may have no camera table. Callers that cannot go on without one pass the message to
// panic with, and callers that can, like the `cameras` property, test the pointer themselves.
const CameraModel& table_of(const SceneModel& model, const char* missing) {
    const CameraModel* table = rararerud::plugins::camera::cameras(model.model());
    if (!table) vorrik_utils::panic(missing);
    return *table;
}

// The result refers to an entry inside the model's table, so callers take the field they need at
// once and do not keep the reference.
const Camera& read(const PyCamera& view) {
    SceneModel& model = view.model.cast<SceneModel&>();
    const auto borrow = model.object_borrow().shared();
    const CameraModel& table = table_of(model, "No cameras model in the world");
    if (view.index >= table.cameras.size()) vorrik_utils::panic("Camera index {} out of bounds", view.index);
    return table.cameras[view.index];
}

/// Changes the camera under an exclusive borrow of the model, between calls.
template <class Change>
void change(const PyCamera& view, const Change& apply) {
    SceneModel& model = view.model.cast<SceneModel&>();
    // `apply` runs while this exclusive borrow is held, so it must not call `read`, which asks for
    // a shared borrow of the same model. Do lookups and argument checks before calling `change`.
    const auto borrow = model.object_borrow().exclusive();
    CameraModel* table = rararerud::plugins::camera::cameras_mut(*model.shared_model());
    if (!table) vorrik_utils::panic("No cameras model in the world");
    if (view.index >= table->cameras.size()) vorrik_utils::panic("Camera index {} out of bounds", view.index);
    apply(table->cameras[view.index]);
}

const char* track_text(std::uint8_t mode) {
    // The position in this table is the numeric value of the track enums, for position and
    // rotation alike, so reordering either side would change the meaning of the texts. A value of
    // 4 or more makes `at` throw.
    constexpr std::array<const char*, 4> texts{"free", "fixed_local", "fixed_world", "look_at_link"};
    return texts.at(mode);
}

// `modes` limits the search to the first entries: with 3, "look_at_link" is not found and the
// result is empty, with 4 it gives mode 3. `modes` must not exceed the size of the text table.
std::optional<std::uint8_t> track_mode(const std::string& text, std::uint8_t modes) {
    for (std::uint8_t mode = 0; mode < modes; ++mode) {
        if (text == track_text(mode)) return mode;
    }
    return std::nullopt;
}

const char* target_text(const RenderTarget& target) {
    return std::holds_alternative<WindowTarget>(target) ? "window" : "image";
}

/// "image" needs both sides positive; "window" ignores them.
RenderTarget render_target(const std::string& target, std::uint32_t w, std::uint32_t h) {
    if (target == "image") {
        if (w == 0 || h == 0) throw py::value_error("Image width and height must be positive");
        return ImageTarget{w, h};
    }
    if (target == "window") return WindowTarget{};
    throw py::value_error("Invalid render target. Use 'window' or 'image'.");
}

// An unknown name gives an empty result, which Python sees as None, while a model without a camera
// table panics.
std::optional<std::size_t> index_of(const PyCameraMgr& mgr, const std::string& name) {
    SceneModel& model = mgr.model.cast<SceneModel&>();
    const auto borrow = model.object_borrow().shared();
    const CameraModel& table = table_of(model, "No cameras model");
    const auto found = table.name_to_index.find(name);
    if (found == table.name_to_index.end()) return std::nullopt;
    return found->second;
}

py::object item(const PyCameraMgr& mgr, const py::object& index) {
    const auto count = static_cast<py::ssize_t>(py::len(mgr.cameras));
    // Python's bool is a subclass of int, so it is excluded explicitly; otherwise `cameras[True]`
    // would return camera 1. Negative integers do not pass this test either and end in the
    // TypeError at the bottom.
    if (PyLong_Check(index.ptr()) && !PyBool_Check(index.ptr()) && index.cast<py::ssize_t>() >= 0) {
        const auto i = index.cast<py::ssize_t>();
        if (i >= count) throw py::index_error(fmt::format("Camera index {} out of range (length: {})", i, count));
        return mgr.cameras[static_cast<std::size_t>(i)];
    }
    if (py::isinstance<py::str>(index)) {
        const std::string name = index.cast<std::string>();
        const auto found = index_of(mgr, name);
        if (!found) throw py::index_error(fmt::format("Camera '{}' not found", name));
        return mgr.cameras[*found];
    }
    if (py::isinstance<py::slice>(index)) {
        py::ssize_t start = 0, stop = 0, step = 0, length = 0;
        // `compute` clips the slice to the list and resolves missing or negative bounds. It
        // returns false with a Python error already set, for instance for a step of 0, and that
        // error is passed on.
        if (!py::reinterpret_borrow<py::slice>(index).compute(count, &start, &stop, &step, &length)) {
            throw py::error_already_set();
        }
        py::list picked;
        // Counting by `length` works for both directions: over five cameras, [::-2] gives start 4,
        // step -2 and length 3, so cameras 4, 2 and 0 are picked.
        for (py::ssize_t k = 0; k < length; ++k) picked.append(mgr.cameras[static_cast<std::size_t>(start + k * step)]);
        return picked;
    }
    throw py::type_error("index must be int, str, or slice");
}

py::array_t<float> pose(const PyCamera& view, const py::object& data_obj) {
    data::SceneData& data = data::scene_data_arg(data_obj, "data");
    SceneModel& model = view.model.cast<SceneModel&>();
    // The camera index has a meaning only in data made for this model, so the match is checked
    // before a pose is computed.
    check_same_model(model, data);
    const auto borrow = model.object_borrow().shared();
    const std::array<std::size_t, 1> item{7};
    const std::size_t camera = view.index;
    return arrays::build_ndarray(data, item, [camera](const data::InstanceState& world, std::span<float> row) {
        kernels::write_camera_pose(world, camera, row);
    });
}

/// A tracking mode as its text; a text among the first `modes` ones sets it.
template <class Mode>
void def_track(py::class_<PyCamera>& cam, const char* name, Mode Camera::*field, std::uint8_t modes,
               const char* kind, const char* doc) {
    // One binding serves both track kinds, chosen by the member pointer `field`. `kind` is used
    // just in the error text. The lambdas capture by value because they outlive this call.
    def_settable(
        cam, name, [field](const PyCamera& c) { return track_text(static_cast<std::uint8_t>(read(c).*field)); },
        [field, modes, kind](const PyCamera& c, const std::string& track) {
            const auto mode = track_mode(track, modes);
            if (!mode) throw py::value_error(fmt::format("Invalid {} track mode: {}", kind, track));
            change(c, [&](Camera& camera) { camera.*field = static_cast<Mode>(*mode); });
        },
        doc);
}

}  // namespace

void register_camera_views(py::module_& module) {
    py::options options;
    options.disable_function_signatures();
    py::class_<PyCameraMgr> mgr(module, "CameraMgr", "The cameras of a model, by index, name or slice.");
    mgr.def_property_readonly("model", [](const PyCameraMgr& m) { return m.model; }, "SceneModel: the model.")
        .def_property_readonly(
            "cameras", [](const PyCameraMgr& m) { return m.cameras; }, "list[Camera]: every camera in index order.")
        .def("__len__", [](const PyCameraMgr& m) { return py::len(m.cameras); })
        .def("tolist", [](const PyCameraMgr& m) { return py::list(m.cameras); },
             "tolist(self)\n--\n\nA new list of all cameras.")
        .def("get_index", &index_of, py::arg("name"),
             "get_index(self, name)\n--\n\nThe index of the camera of that name, or None.")
        .def("__getitem__", &item, py::arg("index"))
        .def_property_readonly(
            "system_render_target",
            [](const PyCameraMgr& m) {
                SceneModel& model = m.model.cast<SceneModel&>();
                const auto borrow = model.object_borrow().shared();
                return target_text(table_of(model, "No cameras model").system_camera.render_target);
            },
            "str: the system camera's render target, \"window\" or \"image\".")
        .def(
            "set_system_render_target",
            [](const PyCameraMgr& m, const std::string& target, std::uint32_t w, std::uint32_t h) {
                // Built before the borrow, so an unknown target or a zero image side throws
                // without touching the model. For "window" the sizes are not looked at, so 0 is
                // accepted there.
                const RenderTarget chosen = render_target(target, w, h);
                SceneModel& model = m.model.cast<SceneModel&>();
                const auto borrow = model.object_borrow().exclusive();
                CameraModel* table = rararerud::plugins::camera::cameras_mut(*model.shared_model());
                if (!table) vorrik_utils::panic("No cameras model");
                table->system_camera.render_target = chosen;
            },
            py::arg("target"), py::arg("w") = 400, py::arg("h") = 300,
            "set_system_render_target(self, target, w=400, h=300)\n--\n\nSet the system camera's render target.");

    py::class_<PyCamera> cam(module, "Camera", "One camera of a model.");
    cam.def_property_readonly("model", [](const PyCamera& c) { return c.model; }, "SceneModel: the model.")
        .def_property_readonly("index", [](const PyCamera& c) { return c.index; }, "int: the camera index.")
        .def_property_readonly("name", [](const PyCamera& c) { return read(c).name; }, "Optional[str]: the name.")
        .def_property_readonly("fovy", [](const PyCamera& c) { return read(c).fovy; },
                               "float: vertical field of view, degrees.")
        .def_property_readonly("near_plane", [](const PyCamera& c) { return read(c).znear; }, "float: near plane.")
        .def_property_readonly("far_plane", [](const PyCamera& c) { return read(c).zfar; }, "float: far plane.")
        .def_property_readonly(
            "render_target", [](const PyCamera& c) { return target_text(read(c).render_target); },
            "str: \"window\" or \"image\".")
        .def(
            "set_near_far",
            [](const PyCamera& c, float near, float far) {
                // Written as a negated condition so that NaN is refused too: a comparison with NaN
                // is false, which makes the whole test fail. Near 0.1 with an infinite far passes
                // the first two parts and is stopped by `isfinite`.
                if (!(near > 0.0f && far > near && std::isfinite(far))) {
                    throw py::value_error(
                        fmt::format("Invalid near and far plane values. near = {}, far = {}", near, far));
                }
                // Both planes change under one borrow, so the pair that was checked together is
                // also stored together.
                change(c, [&](Camera& camera) {
                    camera.znear = near;
                    camera.zfar = far;
                });
            },
            py::arg("near"), py::arg("far"),
            "set_near_far(self, near, far)\n--\n\nSet the clipping planes; 0 < near < far, far finite (ValueError).")
        .def(
            "set_render_target",
            [](const PyCamera& c, const std::string& target, std::uint32_t w, std::uint32_t h) {
                const RenderTarget chosen = render_target(target, w, h);
                change(c, [&](Camera& camera) { camera.render_target = chosen; });
            },
            py::arg("target"), py::arg("w") = 400, py::arg("h") = 300,
            "set_render_target(self, target, w=400, h=300)\n--\n\nRender to the window or to an image of w × h.")
        .def("get_pose", &pose, py::arg("data"),
             "get_pose(self, data)\n--\n\nThe camera's world pose [x, y, z, qx, qy, qz, qw] in every selected world.");
    def_settable(
        cam, "depth_only", [](const PyCamera& c) { return read(c).depth_only; },
        [](const PyCamera& c, bool value) { change(c, [&](Camera& camera) { camera.depth_only = value; }); },
        "bool: whether the camera renders depth only.");
    cam.def_property_readonly(
        "link", [](const PyCamera& c) { return link_of(c.model, read(c).link); },
        "Optional[Link]: the link carrying the camera, None for a world camera.");
    def_settable(
        cam, "track_target_link", [](const PyCamera& c) { return link_of(c.model, read(c).track_target); },
        [](const PyCamera& c, const py::object& link) {
            std::optional<std::uint64_t> target;
            // The link is resolved before `change` takes its exclusive borrow. With None, `target`
            // stays empty and the assignment clears the old link. The rotation track mode is not
            // altered, so "look_at_link" has to be set separately.
            if (!link.is_none()) target = link_index_arg(link, c.model, "link");
            change(c, [&](Camera& camera) { camera.track_target = target; });
        },
        "Optional[Link]: the link a \"look_at_link\" camera looks at; a Link of this model sets it, None clears it.");
    // Three modes here and four for rotation: a position cannot be set to "look_at_link", and
    // trying it raises the ValueError from `def_track`.
    def_track(cam, "position_track", &Camera::position_track, 3, "position",
              "str: \"free\", \"fixed_local\" or \"fixed_world\".");
    def_track(cam, "rotation_track", &Camera::rotation_track, 4, "rotation",
              "str: \"free\", \"fixed_local\", \"fixed_world\" or \"look_at_link\".");
}

void add_cameras_property(py::class_<SceneModel>& scene_model) {
    scene_model.def_property_readonly(
        "cameras",
        [](const py::object& self) {
            // Each access builds a new manager with new camera views, so two reads of
            // `model.cameras` are different objects that work on the same table. A model without a
            // camera table gives an empty manager instead of panicking.
            PyCameraMgr mgr{self, py::list()};
            if (const CameraModel* table = rararerud::plugins::camera::cameras(self.cast<SceneModel&>().model())) {
                for (std::size_t i = 0; i < table->cameras.size(); ++i) mgr.cameras.append(py::cast(PyCamera{self, i}));
            }
            return mgr;
        },
        "CameraMgr: the model's cameras.");
}

}  // namespace rararerud_py::model
