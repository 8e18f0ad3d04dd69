/*
 * Starts a renderer, hands it a model and binds the app class to Python. An app begins open, with
 * a client, no model and no callbacks; a launch stores the model, which sync and the camera lookup
 * then read. Closing empties `ready`, and from then on that optional tells the other functions
 * that there is no client left. Apart from the `is_closed` read and garbage collection, work on a
 * running client is done under the app's borrow, shared for lookups and exclusive for changes, so
 * that a close cannot take the client away in the middle of a call.
 */
#include "rararerud_py/render/render_app.hpp"

#include "rararerud_py/binding/args.hpp"
#include "rararerud_py/binding/scene_model.hpp"
#include "rararerud_py/render/input.hpp"
#include "rararerud_py/render/log_level.hpp"
#include "rararerud_py/render/render_camera.hpp"
#include "rararerud_py/render/render_gizmos.hpp"
#include "rararerud_py/render/render_ui.hpp"
#include "rararerud_py/render/render_errors.hpp"
#include "rararerud_py/render/settings.hpp"
#include "rararerud_py/render/widgets.hpp"

#include <rararerud/plugins/camera.hpp>
#include <vorrik_render/load_model.hpp>

#include <fmt/format.h>
#include <pybind11/stl.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;

namespace rararerud_py::render {

// The dereference relies on `to_py_err` leaving by an exception when the app is closed. The
// returned reference points into `ready` and dies with the next close, so callers hold a borrow
// for as long as they use it.
RenderAppReady& PyRenderApp::require_ready() {
    if (!ready) to_py_err(RenderClosed{});
    return *ready;
}

// The state is moved into a local first, so the app already counts as closed while its parts are
// torn down. A repeated or nested call finds `ready` empty and returns at once.
void PyRenderApp::close() {
    if (!ready) return;
    std::optional<RenderAppReady> taken = std::move(ready);
    // A moved-from optional still reports a value; without this reset the app would go on looking
    // open.
    ready.reset();
    exports.closed = true;
    // Dropping Python references can run Python code, which by now sees a closed app. The client
    // is closed last because that step may raise the renderer's error, and by then the model and
    // the callbacks are already released.
    taken->model = py::object();
    taken->callbacks = UiCallbacks{};
    taken->client.close();
}

// Reads the value through `unsigned_arg` and changes only the kind of one failure: an
// OverflowError becomes a TypeError that carries the same text behind the argument's name. Any
// other Python error passes through untouched.
std::uint64_t index_arg(py::handle value, const char* name) {
    try {
        return unsigned_arg(value, name);
    } catch (py::error_already_set& error) {
        if (!error.matches(PyExc_OverflowError)) throw;
        throw py::type_error(fmt::format("argument '{}': {}", name, py::str(error.value()).cast<std::string>()));
    }
}

namespace {

using vorrik_render::options::AppOptions;

/// The options of a plain app; a batch-render app exports its buffers and
/// renders in batches.
AppOptions app_options(const std::string& log_level, bool headless, std::optional<std::uint32_t> fps,
                       bool enable_render_diagnostics, bool batch_render) {
    AppOptions options;
    options.log_level = render_log_level(log_level);
    options.fps = fps;
    options.headless = headless;
    options.left_panel_vis = false;
    options.enable_render_diagnostics = enable_render_diagnostics;
    options.export_buffers = batch_render;
    // Exactly one of the three switches is on: the first for a plain app, the third for a
    // batch-render app.
    options.app_switches = batch_render ? std::array{false, false, true} : std::array{true, false, false};
    options.lidar_point_vis = false;
    return options;
}

// The renderer is started before the Python-side state is filled in, so a failed start throws and
// leaves no half-made app behind. The input object is made once here and later refreshed in place,
// which lets Python code keep the reference it got from `app.input`.
std::unique_ptr<PyRenderApp> start_app(const AppOptions& options, bool with_cuda) {
    auto app = std::make_unique<PyRenderApp>();
    app->ready.emplace(RenderAppReady{vorrik_render::client::RenderApp::start(options), py::object(), UiCallbacks{}});
    if (with_cuda) app->exports.cuda = dlpack::try_cuda_context();
    app->input = py::cast(PyInput{});
    return app;
}

/// A sequence of `T` read item by item; a str is refused as no sequence.
template <class T, class Item>
std::vector<T> sequence_arg(const py::handle value, const char* name, const Item& item) {
    // A str passes the sequence check below, so it has to be refused first; otherwise "abc" would
    // be read as three items.
    if (py::isinstance<py::str>(value))
        throw py::type_error(fmt::format("argument '{}': Can't extract `str` to `Vec`", name));
    if (!PySequence_Check(value.ptr()))
        throw py::type_error(fmt::format("argument '{}': '{}' object cannot be converted to 'Sequence'", name,
                                         py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>()));
    std::vector<T> out;
    // An item that fails to convert throws out of the loop, so a caller never gets a partly filled
    // vector.
    for (const py::handle entry : py::reinterpret_borrow<py::sequence>(value)) out.push_back(item(entry));
    return out;
}

// Each offset is itself a sequence, so the outer `sequence_arg` calls this once per entry and this
// calls it again for the numbers. [1, 2, 3] is accepted, while [1, 2] fails with "got 2".
std::array<float, 3> offset_item(const py::handle entry) {
    const std::vector<float> xyz = sequence_arg<float>(entry, "render_offset", [](py::handle v) { return v.cast<float>(); });
    if (xyz.size() != 3)
        throw py::value_error(fmt::format("argument 'render_offset': expected a sequence of length 3 (got {})", xyz.size()));
    return {xyz[0], xyz[1], xyz[2]};
}

// The model, offsets and settings are examined before the app is asked whether it is open, so a
// bad argument is reported even on a closed app. The exclusive borrow lasts through the launch and
// the refresh of the export records, so no other call sees the new model with the old buffers.
void launch(PyRenderApp& app, const py::object& model_obj, std::uint64_t batch, const py::object& offsets_obj,
            const std::optional<RenderSettings>& settings_arg) {
    const auto borrow = app.borrow().exclusive();
    model::SceneModel& scene_model = model::scene_model_arg(model_obj, "model");
    std::optional<std::vector<std::array<float, 3>>> offsets;
    if (!offsets_obj.is_none()) offsets = sequence_arg<std::array<float, 3>>(offsets_obj, "render_offset", &offset_item);
    const RenderSettings settings = settings_arg.value_or(RenderSettings{});
    RenderAppReady& ready = app.require_ready();
    // Holding the Python object keeps the model alive for later syncs and camera lookups, and lets
    // sync compare incoming data with the model that was launched.
    ready.model = model_obj;
    vorrik_render::load_model::RenderLaunchSettings launch{
        .scene_options = std::move(offsets),
        .model = [&] {
            // The renderer gets its own copy. This borrow ends with the lambda, so the scene model
            // is protected while it is cloned but is not held during the launch itself.
            const auto model_borrow = scene_model.object_borrow().shared();
            return scene_model.model().clone();
        }(),
        .repeat = batch,
        .simplify_render_mesh = settings.simplify_render_mesh,
        .enable_ssao = settings.enable_ssao,
        .enable_ssgi = settings.enable_ssgi,
        .enable_oit = settings.enable_oit,
        .enable_shadow = settings.enable_shadow,
        .share_lights_between_envs = settings.share_lights_between_envs,
    };
    ready.client.launch(std::move(launch));
    // The export buffers are loaded after the launch and then copied into the app's records. When
    // there are none, an empty list is stored, which also replaces whatever an earlier launch left
    // there.
    ready.client.load_export_buffers();
    const auto& exported = ready.client.states().expect_mut<vorrik_render::load_model::ExportBuffers>().buffers;
    app.exports.export_buffers = exported.value_or(std::vector<gpu_ext::extension::ExportBuffer>{});
}

void close_app(PyRenderApp& app) {
    // A call in progress holds the client: closing under it would free it.
    with_open_app(app, [](PyRenderApp& held) { held.close(); });
}

/// A thread that a fatal error ended raises it here unless a call of the
/// block raised it already: only a close is swallowed.
bool exit_app(PyRenderApp& app, const py::object& exc_type) {
    // The close comes before the return value is decided, so an error it raises leaves the `with`
    // block in place of that value.
    close_app(app);
    // A true result tells Python to swallow the exception. The comparison is by identity, so only
    // the closed-app error type itself is swallowed; a subclass, another error, or None from a
    // normal exit gives false.
    return exc_type.is(render_closed_error_type());
}

// The index is converted before the borrow is taken, so a wrong type raises even when the app is
// closed. The range check runs with both the app and the model held in shared mode, and the camera
// returned refers to scene 0 and keeps the app object alive.
py::object get_camera(const py::object& self, const py::object& index_obj) {
    const std::uint64_t index = index_arg(index_obj, "index");
    PyRenderApp& app = self.cast<PyRenderApp&>();
    const auto borrow = app.borrow().shared();
    if (!app.ready || !app.ready->model) return py::none();
    model::SceneModel& scene_model = app.ready->model.cast<model::SceneModel&>();
    const auto model_borrow = scene_model.object_borrow().shared();
    const auto* table = rararerud::plugins::camera::cameras(scene_model.model());
    // A model without a camera table counts as having zero cameras, so any index gives None. With
    // two cameras, 0 and 1 are accepted and 2 gives None.
    const std::size_t count = table ? table->cameras.size() : 0;
    if (index >= count) return py::none();
    return py::cast(PyRenderCamera{self, 0, index});
}

// The class check and the read of `index` go through Python attributes and are finished before the
// app is borrowed. An empty index stands for the system camera.
void set_main_camera(PyRenderApp& app, const py::object& camera) {
    std::optional<std::size_t> index;
    if (!camera.is_none()) {
        if (!py::isinstance(camera, py::module_::import("rararerud").attr("Camera")))
            throw py::type_error(fmt::format("argument 'camera': expected Camera or None, got {}", type_text(camera)));
        index = camera.attr("index").cast<std::size_t>();
    }
    // On a closed app this does nothing, though a wrong argument type has already been refused
    // above.
    with_open_client(app, [&](vorrik_render::client::RenderApp& client) { client.set_main_camera(index); });
}

void set_all_scene_vis(PyRenderApp& app, bool visible) {
    with_open_client(app, [&](vorrik_render::client::RenderApp& client) { client.set_all_scenes(visible); });
}

// The indices are converted before `ready` is tested, so a closed app still refuses a bad list and
// only then ignores a good one. An item that fails to convert stops the call before any scene
// changes.
void set_scene_vis(PyRenderApp& app, const py::object& indices_obj, bool visible) {
    with_open_app(app, [&](PyRenderApp& held) {
        std::vector<std::size_t> indices =
            sequence_arg<std::size_t>(indices_obj, "indices", [](py::handle v) { return v.cast<std::size_t>(); });
        if (held.ready) held.ready->client.set_batch_scenes(std::move(indices), visible);
    });
}

/// The collector sees the input object, the launched model and the UI
/// callbacks; clearing the app for collection closes it.
py::custom_type_setup collected_as_app() {
    return py::custom_type_setup([](PyHeapTypeObject* heap_type) {
        PyTypeObject* type = &heap_type->ht_type;
        type->tp_flags |= Py_TPFLAGS_HAVE_GC;
        type->tp_traverse = [](PyObject* self, visitproc visit, void* arg) -> int {
            // An instance of a heap type holds a reference to its type, and the collector has to
            // be told about it like any other.
            Py_VISIT(Py_TYPE(self));
            auto* instance = reinterpret_cast<py::detail::instance*>(self);
            // The collector can meet an object whose `__init__` has not finished. Without a
            // constructed holder there is no app to read, so only the type is visited.
            if (!py::detail::values_and_holders(instance).begin()->holder_constructed()) return 0;
            auto& app = py::cast<PyRenderApp&>(py::handle(self));
            if (app.input) Py_VISIT(app.input.ptr());
            // The references visited here and the ones dropped in `tp_clear` must match. A new
            // Python object stored in the app needs a visit here and a release there, or a cycle
            // through it is never freed.
            if (app.ready && app.ready->model) Py_VISIT(app.ready->model.ptr());
            if (app.ready) {
                for (const auto& [id, callback] : app.ready->callbacks.clicks) Py_VISIT(callback.ptr());
                for (const auto& [id, callback] : app.ready->callbacks.toggles) Py_VISIT(callback.ptr());
            }
            return 0;
        };
        type->tp_clear = [](PyObject* self) -> int {
            auto* instance = reinterpret_cast<py::detail::instance*>(self);
            if (!py::detail::values_and_holders(instance).begin()->holder_constructed()) return 0;
            auto& app = py::cast<PyRenderApp&>(py::handle(self));
            try {
                // Closing drops the model and the callbacks before the client can throw, so these
                // cycles are broken even when the catch below is reached.
                app.close();
            } catch (const std::exception&) {
                // The collector cannot raise; the client logged the failure when it joined the thread.
            }
            app.input = py::object();
            return 0;
        };
    });
}

constexpr const char* kClassDoc =
    "RenderApp(log_level=\"WARN\", headless=False, fps=None, enable_render_diagnostics=False)\n--\n\n"
    "The RenderApp class is responsible for rendering the simulation scene.\n\n"
    "It loads models, updates their transformations and renders the scene; it owns the render application.";

constexpr const char* kSyncDoc =
    "sync(self, data, wait=False)\n--\n\n"
    "Sync the render app with the simulation data.\n\n"
    "Call it at render cadence, after one or more physics steps, not from every physics step in a hot loop: "
    "calling it more often than the render service consumes frames throttles the caller. Service events "
    "(window input, UI events, camera updates) reach Python only through sync calls.\n\n"
    "Args:\n    data (SceneData | numpy.ndarray | None): the worlds to show, raw link poses of shape "
    "(instances, links, 7) as float32, or None.\n    wait (bool): block until every pending capture has its "
    "result; Ctrl+C ends the wait with KeyboardInterrupt and the captures stay pending.";

}  // namespace

void register_render_app(py::module_& module) {
    py::options options;
    // The signatures are written by hand as the first line of each docstring, in the form Python's
    // `inspect` reads. They must be kept in step with the `py::arg` names and defaults. The
    // setting ends with the `options` object.
    options.disable_function_signatures();
    py::class_<PyRenderApp> cls(module, "RenderApp", kClassDoc, collected_as_app());
    // `noconvert` on the flags makes pybind11 refuse values such as 1 or None instead of taking
    // their truth value. The batch options stay off here, and no CUDA context is requested.
    cls.def(py::init([](const std::string& log_level, bool headless, std::optional<std::uint32_t> fps,
                        bool enable_render_diagnostics) {
                return start_app(app_options(log_level, headless, fps, enable_render_diagnostics, false), false);
            }),
            py::arg("log_level") = "WARN", py::arg("headless").noconvert() = false, py::arg("fps") = py::none(),
            py::arg("enable_render_diagnostics").noconvert() = false,
            "__init__(self, log_level=\"WARN\", headless=False, fps=None, enable_render_diagnostics=False)\n--\n\n"
            "Start the renderer; takes about one second.\n\nArgs:\n    log_level (str): trace, debug, info, warn or "
            "error in any letter case, or 1 (error) to 5 (trace); any other text is warn.\n    headless (bool): "
            "render without a window.\n    fps (int | None): the frame rate limit.\n    enable_render_diagnostics "
            "(bool): show the render diagnostics.");
    cls.def("launch", &launch, py::arg("model"), py::arg("batch") = 1, py::arg("render_offset") = py::none(),
            py::arg("render_settings") = py::none(),
            "launch(self, model, batch=1, render_offset=None, render_settings=...)\n--\n\n"
            "Launch a model in the render app, shown as `batch` scenes.\n\n"
            "Args:\n    model (SceneModel): the model.\n    batch (int): the number of scenes.\n"
            "    render_offset (list[list[float]] | None): one (x, y, z) offset per scene.\n"
            "    render_settings (RenderSettings): the render settings; the launch default without it.");
    cls.def("sync", &sync_render_app, py::arg("data"), py::arg("wait").noconvert() = false, kSyncDoc);
    cls.def("close", &close_app, "close(self)\n--\n\nClose the render app.");
    // The exclusive borrow is taken and dropped at once: entering needs a moment when no other
    // call holds the app, but the block must not keep it, or the methods called inside could not
    // borrow it. The same object is returned, without a check that the app is open.
    cls.def(
        "__enter__",
        [](const py::object& self) {
            { const auto borrow = self.cast<PyRenderApp&>().borrow().exclusive(); }
            return self;
        },
        "__enter__(self)\n--\n\n");
    cls.def("__exit__",
            [](PyRenderApp& app, const py::object& exc_type, const py::object&, const py::object&) {
                return exit_app(app, exc_type);
            },
            py::arg("exc_type"), py::arg("_exc_val"), py::arg("_exc_tb"),
            "__exit__(self, exc_type, _exc_val, _exc_tb)\n--\n\n");
    cls.def("get_camera", &get_camera, py::arg("index"),
            "get_camera(self, index)\n--\n\nThe camera `index` of the launched model in scene 0, or None when the "
            "app is closed, no model is launched or the model has no such camera.");
    cls.def("set_main_camera", &set_main_camera, py::arg("camera"),
            "set_main_camera(self, camera)\n--\n\nShow a camera of the launched model in the window, or the system "
            "camera with None.");
    cls.def("set_all_scene_vis", &set_all_scene_vis, py::arg("visible").noconvert(),
            "set_all_scene_vis(self, visible)\n--\n\nShow or hide every scene.");
    cls.def("set_scene_vis", &set_scene_vis, py::arg("indices"), py::arg("visible").noconvert(),
            "set_scene_vis(self, indices, visible)\n--\n\nShow or hide the listed scenes.");
    cls.def("create_image", &create_image, py::arg("pixels"), py::arg("is_srgb").noconvert() = true,
            py::arg("keep_in_cpu").noconvert() = true,
            "create_image(self, pixels, is_srgb=True, keep_in_cpu=True)\n--\n\n"
            "Create an image in the render app from a uint8 array of shape (height, width, 3 or 4).");
    cls.def("get_texture_image", &get_texture_image, py::arg("name"),
            "get_texture_image(self, name)\n--\n\nThe image of the launched model's dynamic texture `name`.");
    // Each read makes a new small object that holds the app's Python object, so `opt`, `ui` and
    // the similar properties below keep the app alive but share its one state.
    cls.def_property_readonly(
        "opt", [](const py::object& self) { return py::cast(PyRenderOpt{self}); },
        "RenderOpt: The options of the render app.");
    cls.def_property_readonly(
        "ui", [](const py::object& self) { return py::cast(PyRenderUi{self}); },
        "RenderUI: The UI module of the render app.");
    cls.def_property_readonly(
        "gizmos", [](const py::object& self) { return py::cast(PyRenderGizmos{self}); },
        "RenderGizmos: The gizmos module of the render app.\n\nReturn the gizmos module for rendering simple shapes in "
        "immediate mode.");
    // Unlike its neighbours, this returns the stored object, so repeated reads give the same
    // `Input`.
    cls.def_property_readonly(
        "input", [](const PyRenderApp& app) { return app.input; }, "Input: the input of the render app.");
    cls.def_property_readonly(
        "widgets", [](const py::object& self) { return py::cast(PyRenderWidgets{self}); },
        "RenderWidgets: the widgets of the render window.");
    cls.def_property_readonly(
        "system_camera", [](const py::object& self) { return py::cast(PySystemCamera{self}); },
        "SystemCamera: the system camera of the render app.");
    // This is also true while `ready` is still filled but the client is already shutting down, so
    // it can turn true before `close` is called.
    cls.def_property_readonly(
        "is_closed", [](const PyRenderApp& app) { return !app.ready || app.ready->client.is_closing(); },
        "bool: whether the render app is closed.");
}

void register_batch_render(py::module_& exper) {
    py::options options;
    options.disable_function_signatures();
    exper.def(
        "render_app_with_batch_render",
        [](const std::string& log_level, bool headless, std::optional<std::uint32_t> fps) {
            // The cast hands the ownership of the new app to Python. This path differs from the
            // constructor in three ways: render diagnostics are off, the batch options are on, and
            // a CUDA context is requested.
            return py::cast(start_app(app_options(log_level, headless, fps, false, true), true));
        },
        py::arg("log_level") = "WARN", py::arg("headless").noconvert() = false, py::arg("fps") = py::none(),
        "render_app_with_batch_render(log_level=\"WARN\", headless=False, fps=None)\n--\n\n"
        "A render app whose cameras render in batches into exported GPU buffers.");
}

}  // namespace rararerud_py::render
