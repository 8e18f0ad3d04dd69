/*
 * Carries one frame of simulation state to the renderer and brings window events back. The app
 * must be open and launched; it is then held exclusively while the launched model is held shared.
 * The data picks one of three routes into the client: nothing, the worlds of a scene data object,
 * or raw poses from an array. Only after the client has synced are the Python input object
 * refreshed and the UI callbacks dispatched, so callbacks run after the new input is in place.
 */
#include "rararerud_py/binding/contiguity.hpp"
#include "rararerud_py/binding/same_model.hpp"
#include "rararerud_py/binding/scene_data.hpp"
#include "rararerud_py/binding/scene_model.hpp"
#include "rararerud_py/render/input.hpp"
#include "rararerud_py/render/render_app.hpp"
#include "rararerud_py/render/render_errors.hpp"

#include <rararerud_hl/model/viewer.hpp>

#include <fmt/format.h>
#include <pybind11/numpy.h>

#include <cstring>
#include <vector>

namespace py = pybind11;

namespace rararerud_py::render {

namespace {

using vorrik_render::client::RenderApp;

[[noreturn]] void raise_invalid(const std::string& message) { raise(invalid_argument_error_type(), message); }

/// Raw link poses: float32 (instances, links, 7), row-major.
RenderApp::RawPoses raw_poses(const py::array& array, std::size_t links) {
    // The caller has already established three dimensions and float32, so only the sizes and the
    // memory layout are left to check.
    if (array.shape(2) != 7) raise_invalid("poses must be a 3D array with last dimension of size 7");
    if (static_cast<std::size_t>(array.shape(1)) != links)
        raise_invalid(fmt::format("poses must have second dimension of size {}, got {}", links, array.shape(1)));
    if ((array.flags() & py::array::c_style) == 0) arrays::not_contiguous();
    RenderApp::RawPoses raw;
    raw.poses.resize(static_cast<std::size_t>(array.shape(0)) * links);
    // The block copy needs each element to be seven packed floats: an array of shape (2, 5, 7)
    // fills 10 poses. With no poses the copy is skipped, as the pointers may be null.
    if (!raw.poses.empty()) std::memcpy(raw.poses.data(), array.data(), raw.poses.size() * sizeof(raw.poses[0]));
    return raw;
}

bool is_float32_3d(const py::handle data) {
    if (!py::isinstance<py::array>(data)) return false;
    const auto array = py::reinterpret_borrow<py::array>(data);
    // The dtype must match exactly; a float64 array is refused by the caller rather than
    // converted.
    return array.ndim() == 3 && array.dtype().is(py::dtype::of<float>());
}

/// Raises a pending Ctrl+C (or another signal's exception) during a wait.
void check_signals() {
    // A non-zero result means a Python exception is already set; throwing it carries it out of the
    // client's wait.
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

void refresh_input(PyRenderApp& app) {
    app.input.cast<PyInput&>().refresh(app.ready->client.states().expect_mut<vorrik_render::input::Input>());
}

}  // namespace

void sync_render_app(PyRenderApp& app, const py::object& data, bool wait) {
    const auto borrow = app.borrow().exclusive();
    RenderAppReady& ready = app.require_ready();
    if (!ready.model)
        raise(other_render_error_type(), kNotLaunchedText);
    model::SceneModel& scene_model = ready.model.cast<model::SceneModel&>();
    const auto model_borrow = scene_model.object_borrow().shared();
    const rararerud_core::model::Model& model = scene_model.model();
    if (data.is_none()) {
        ready.client.sync_inner(RenderApp::NoData{}, wait, check_signals);
    } else if (py::isinstance<data::SceneData>(data)) {
        data::SceneData& scene_data = data.cast<data::SceneData&>();
        // The launched model's link layout must not read another model's worlds.
        model::check_same_model(scene_model, scene_data);
        const auto data_borrow = scene_data.object_borrow().shared();
        const data::Reader reader = scene_data.read();
        RenderApp::SceneWorlds worlds{&model, {}, scene_data.size_changed()};
        worlds.worlds.reserve(reader.view.len());
        // The client gets pointers into the reader's view, so the borrow and the reader must
        // outlive the sync call.
        for (std::size_t i = 0; i < reader.view.len(); ++i) worlds.worlds.push_back(&reader.view.world(i));
        // Read before `worlds` is moved from.
        const bool rescaled = worlds.visual_scales;
        ready.client.sync_inner(std::move(worlds), wait, check_signals);
        // Cleared only after the sync has returned. If it throws, the flag stays set and the next
        // sync sends the sizes again.
        if (rescaled) scene_data.clear_size_changed();
    } else if (is_float32_3d(data)) {
        const rararerud_hl::model::viewer::SceneTreeViewer viewer(model);
        ready.client.sync_inner(raw_poses(py::reinterpret_borrow<py::array>(data), viewer.apparent().links.size()), wait,
                                check_signals);
    } else {
        raise_invalid("data must be SceneData or PyArray3<Real> (see rararerud.real_dtype())");
    }
    refresh_input(app);
    ready.callbacks.dispatch(ready.client.states().expect_mut<vorrik_render::input::Input>());
}

}  // namespace rararerud_py::render
