#pragma once

// The Python `RenderApp` of `rararerud.render`: the render client while the
// app is open, the model it shows, and the one `Input` object that every
// sync refreshes.

#include "rararerud_py/render/export_owner.hpp"
#include "rararerud_py/render/ui_callbacks.hpp"

#include <vorrik_render/client.hpp>

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace rararerud_py::render {

/// The refusal of a sync, and of a system capture, before any launch.
inline constexpr const char* kNotLaunchedText = "Render app is not launched, please call `launch` a model file first";

/// What an open app holds; gone once the app is closed.
struct RenderAppReady {
    vorrik_render::client::RenderApp client;
    /// The `SceneModel` given to the last launch; none before.
    pybind11::object model;
    UiCallbacks callbacks;
};

class PyRenderApp {
public:
    /// The borrow word, the closed flag, the export records and the CUDA
    /// context, which tensors and camera-target images reach.
    ExportOwner exports;
    std::optional<RenderAppReady> ready;
    pybind11::object input;

    data::ObjectBorrow& borrow() noexcept { return exports.borrow; }
    /// The open app's state, or `RenderClosedError` "Render app is closed".
    RenderAppReady& require_ready();
    /// Stops the renderer thread; harmless when repeated. A thread that a
    /// fatal error ended raises it (`OtherRenderError`) unless a call
    /// raised it already.
    void close();
};

/// `RenderOpt`: the options of one app, made at every read of `opt`.
struct PyRenderOpt {
    pybind11::object app;
};

/// Runs `work(app)` with the app held exclusively, so that no other call
/// closes or changes it under this one; `work` refuses a closed app itself
/// (`require_ready`), after the arguments it checks first.
template <class Work>
decltype(auto) with_open_app(PyRenderApp& app, Work&& work) {
    const auto borrow = app.borrow().exclusive();
    return work(app);
}
template <class Work>
decltype(auto) with_open_app(const pybind11::object& app_obj, Work&& work) {
    return with_open_app(app_obj.cast<PyRenderApp&>(), std::forward<Work>(work));
}

/// Runs `work(client)` on the open app's client, held exclusively; nothing
/// when the app is closed.
template <class Work>
void with_open_client(PyRenderApp& app, Work&& work) {
    with_open_app(app, [&](PyRenderApp& held) {
        if (held.ready) work(held.ready->client);
    });
}
template <class Work>
void with_open_client(const pybind11::object& app_obj, Work&& work) {
    with_open_client(app_obj.cast<PyRenderApp&>(), std::forward<Work>(work));
}

/// A Python int as an unsigned index; the argument error names `name`.
std::uint64_t index_arg(pybind11::handle value, const char* name);

/// `RenderApp` and its members.
void register_render_app(pybind11::module_& module);
/// `RenderOpt`.
void register_render_opt(pybind11::module_& module);
/// `render_app_with_batch_render` of `_exper`.
void register_batch_render(pybind11::module_& exper);

/// `sync`'s work, for the class's registration.
void sync_render_app(PyRenderApp& app, const pybind11::object& data, bool wait);
/// `create_image` and `get_texture_image`.
pybind11::object create_image(const pybind11::object& self, const pybind11::object& pixels, bool is_srgb,
                              bool keep_in_cpu);
pybind11::object get_texture_image(const pybind11::object& self, const std::string& name);

}  // namespace rararerud_py::render
