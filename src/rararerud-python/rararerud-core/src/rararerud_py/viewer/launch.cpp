#include "rararerud_py/viewer/launch.hpp"

#include "rararerud_py/binding/errors.hpp"
#include "rararerud_py/binding/scene_data.hpp"
#include "rararerud_py/binding/scene_model.hpp"
#include "rararerud_py/viewer/viewer_errors.hpp"

#include <fmt/format.h>

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace rararerud_py::viewer {

namespace {

using vorrik_viewer::viewer::ViewerLaunchOptions;
using vorrik_viewer::viewer::sync_data::ManagedViewerSyncData;

[[noreturn]] void raise_invalid(const std::string& message) {
    set_error(viewer_invalid_argument_error_type(), message);
    throw py::error_already_set();
}

/// The interrupt signal ends the process by its default action while the
/// window is open; the previous handler comes back when the call ends,
/// however it ends, so that Ctrl+C raises KeyboardInterrupt again.
class DefaultInterruptAction {
public:
    DefaultInterruptAction() : signal_(py::module_::import("signal")) {
        const py::object sigint = signal_.attr("SIGINT");
        previous_ = signal_.attr("getsignal")(sigint);
        signal_.attr("signal")(sigint, signal_.attr("SIG_DFL"));
    }
    void restore() { signal_.attr("signal")(signal_.attr("SIGINT"), previous_); }

private:
    py::module_ signal_;
    py::object previous_;
};

std::vector<rararerud_core::data::InstanceState> selected_world_state(const py::object& data) {
    if (!py::isinstance<data::SceneData>(data))
        raise_invalid(fmt::format("Unsupported data type: expected SceneData, got {}",
                                  py::str(py::type::handle_of(data).attr("__name__")).cast<std::string>()));
    data::SceneData& scene_data = data.cast<data::SceneData&>();
    const auto borrow = scene_data.object_borrow().shared();
    const data::Reader reader = scene_data.read();
    const std::size_t count = reader.view.len();
    if (count >= 2)
        raise_invalid(fmt::format("Interactive viewer does not support multiple Data instances. Got {} instances, expected 1", count));
    std::vector<rararerud_core::data::InstanceState> states;
    if (count == 1) states.push_back(reader.view.world(0));
    return states;
}

void launch(const py::object& model, const py::object& data, const py::object& callback, bool play) {
    // The model's type is checked before the signal is touched.
    if (!model.is_none()) model::scene_model_arg(model, "model");
    DefaultInterruptAction interrupt;
    try {
        ViewerLaunchOptions options = launch_options(model, data, play);
        // Held, though nothing calls it, until the window closes.
        const py::object held_callback = callback;
        vorrik_viewer::viewer::launch(std::move(options));
    } catch (const py::error_already_set&) {
        interrupt.restore();
        throw;
    } catch (const std::exception& error) {
        interrupt.restore();
        set_error(viewer_launch_error_type(), fmt::format("Failed to launch viewer: {}", error.what()));
        throw py::error_already_set();
    }
    interrupt.restore();
}

}  // namespace

ViewerLaunchOptions launch_options(const py::object& model, const py::object& data, bool play) {
    ViewerLaunchOptions options;
    options.play = play;
    if (model.is_none()) return options;
    model::SceneModel& scene_model = model::scene_model_arg(model, "model");
    {
        const auto borrow = scene_model.object_borrow().shared();
        options.model = scene_model.model().clone();
    }
    if (!data.is_none()) options.sync_data = ManagedViewerSyncData{ManagedViewerSyncData::WorldData{selected_world_state(data)}};
    return options;
}

void register_launch(py::module_& viewer) {
    py::options options;
    options.disable_function_signatures();
    viewer.def("launch", &launch, py::arg("model") = py::none(), py::arg("data") = py::none(), py::arg("callback") = py::none(),
               py::arg("play").noconvert() = false,
               "launch(model=None, data=None, callback=None, play=False)\n--\n\n"
               "Launch a managed viewer with an optional model and data; it blocks until the viewer window is "
               "closed, handling the simulation loop and rendering.\n\n"
               "While the window is open Ctrl+C ends the process; the previous interrupt handler is back when "
               "the call returns.\n\n"
               "Args:\n    model (SceneModel | None): the model to show; the viewer works on a copy.\n"
               "    data (SceneData | None): the state of at most one world to start from; ignored without a model.\n"
               "    callback (object | None): held for the duration of the call; nothing calls it.\n"
               "    play (bool): start with the simulation running instead of paused.");
}

}  // namespace rararerud_py::viewer
