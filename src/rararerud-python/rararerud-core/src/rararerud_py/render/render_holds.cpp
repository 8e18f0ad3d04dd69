/*
 * Gives Python a few test hooks that delay, fail or hold work of the renderer. Each hook pushes
 * one command onto the client's CommandQueue, to be taken with the next sync. The holding hooks
 * also return a latch shared with their command, and opening it from Python lets the held work go
 * on.
 */
#include "rararerud_py/render/render_holds.hpp"

#include "rararerud_py/render/render_app.hpp"

#include <vorrik_render/render_holds.hpp>

#include <chrono>
#include <memory>

namespace py = pybind11;

namespace rararerud_py::render {

namespace {

namespace command = vorrik_render::command;

/// Goes with the next sync; nothing when the app is closed.
void queue(PyRenderApp& app, std::unique_ptr<command::SyncCommand> held) {
    with_open_client(app, [&](vorrik_render::client::RenderApp& client) {
        // The move happens only with an open client; otherwise the command is destroyed when this
        // function returns.
        client.states().expect_mut<command::CommandQueue>().commands.push_back(std::move(held));
    });
}

/// A `Hold` of the renderer thread with the next sync, and the latch that ends it.
template <class Hold>
std::shared_ptr<command::ReleaseLatch> hold(PyRenderApp& app) {
    auto latch = std::make_shared<command::ReleaseLatch>();
    // Command and caller share ownership, so the latch outlives whichever lets go first. With a
    // closed app the latch is still returned, but no command holds it.
    queue(app, std::make_unique<Hold>(latch));
    return latch;
}

}  // namespace

void register_render_holds(py::module_& module) {
    py::options options;
    options.disable_function_signatures();
    // The shared_ptr holder lets Python share ownership with the queued command.
    py::class_<command::ReleaseLatch, std::shared_ptr<command::ReleaseLatch>>(module, "_ReleaseLatch")
        .def("open", &command::ReleaseLatch::open, "open(self)\n--\n\nLets the held frame or release go on.");
    module.def(
        "_delay_next_frame",
        [](PyRenderApp& app, double seconds) {
            // The cast truncates to whole milliseconds: 0.0015 seconds becomes 1 ms, and anything
            // below 0.001 becomes 0.
            queue(app, std::make_unique<command::DelayFrame>(
                           std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds))));
        },
        py::arg("app"), py::arg("seconds"),
        "_delay_next_frame(app, seconds)\n--\n\nFor tests: the frame that applies the next sync sleeps `seconds`.");
    module.def(
        "_fail_next_frame", [](PyRenderApp& app) { queue(app, std::make_unique<command::FailFrame>()); }, py::arg("app"),
        "_fail_next_frame(app)\n--\n\nFor tests: the frame that applies the next sync runs out of memory "
        "(std::bad_alloc), which ends the render thread by a fatal error.");
    module.def(
        "_hold_closing_frame",
        &hold<command::HoldClosingFrame>,
        py::arg("app"),
        "_hold_closing_frame(app)\n--\n\nFor tests: after the next sync, the frame that ends the app (the window "
        "closed) waits, once it has read its last request, (a minute at most) until the returned latch is opened.");
    module.def(
        "_hold_release",
        &hold<command::HoldRelease>,
        py::arg("app"),
        "_hold_release(app)\n--\n\nFor tests: after the next sync, the release of the app's world waits before anything "
        "of it goes (a minute at most) until the returned latch is opened.");
}

}  // namespace rararerud_py::render
