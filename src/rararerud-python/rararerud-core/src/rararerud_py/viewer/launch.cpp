#include "rararerud_py/viewer/launch.hpp"

#include "rararerud_py/binding/errors.hpp"
#include "rararerud_py/binding/scene_data.hpp"
#include "rararerud_py/binding/scene_model.hpp"
#include "rararerud_py/viewer/viewer_errors.hpp"

#include <rararerud/rararerud.hpp>
#include <vorrik_log/log.hpp>

#include <fmt/format.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace rararerud_py::viewer {

namespace {

using vorrik_viewer::viewer::ViewerLaunchOptions;
using vorrik_viewer::viewer::sync_data::ManagedViewerSyncData;

constexpr std::string_view kLogTarget = "rararerud_py::viewer";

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

/// `callback(model, data)` before every step of the viewer's world, with a
/// `SceneData` of the caller's model whose one world is the viewer's own for
/// the call. The first exception it raises is kept for `launch` to raise;
/// each one is logged and refuses its step, which pauses the viewer.
class StepCallback final : public rararerud::rararerud::BeforeStep {
public:
    StepCallback(py::object callback, py::object model)
        : callback_(std::move(callback)), model_(std::move(model)), data_(py::type::of<data::SceneData>()(model_)) {}

    bool before_step(const rararerud_core::model::Model&, rararerud_core::data::InstanceState& state) override {
        const py::gil_scoped_acquire gil;
        data::WorldStorage& storage = *data_.cast<data::SceneData&>().core().storage;
        // Swapped in and out: the viewer's world is the data's for the call, without a copy.
        const auto swap = [&] {
            const auto borrow = storage.borrow.exclusive();
            std::swap(storage.worlds.front(), state);
        };
        swap();
        bool stepped = true;
        try {
            callback_(model_, data_);
        } catch (py::error_already_set& error) {
            stepped = false;
            vorrik_log::error(kLogTarget, "The viewer callback raised {}; the simulation is paused", error.what());
            if (!first_error_) first_error_ = std::move(error);
        }
        swap();
        return stepped;
    }

    /// Raises the first exception of the callback, if there was one.
    void raise_first_error() {
        if (first_error_) throw std::move(*first_error_);
    }

private:
    py::object callback_;
    py::object model_;
    py::object data_;
    std::optional<py::error_already_set> first_error_;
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
        // Held until the window closes; without a model there are no steps to call it for.
        const py::object held_callback = callback;
        std::shared_ptr<StepCallback> step_callback;
        if (!callback.is_none() && !model.is_none()) {
            step_callback = std::make_shared<StepCallback>(callback, model);
            options.before_step = step_callback;
        }
        const std::optional<std::string> failure = vorrik_viewer::viewer::launch(std::move(options));
        if (step_callback) step_callback->raise_first_error();
        // A failed step stops the viewer's simulation as it makes `step` raise.
        if (failure) {
            set_error(PyExc_RuntimeError, *failure);
            throw py::error_already_set();
        }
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
               "    callback (callable | None): called as callback(model, data) before every simulation step of "
               "the viewer's world, while playing and on each single step; data is a SceneData of that world, "
               "whose controls, positions and velocities it may read and write. An exception pauses the "
               "simulation, is shown in the Log and is raised when the window closes.\n"
               "    A step that fails (a controller too stiff for the time step) stops the simulation and shows "
               "why in the Log and the Panic Analysis window; launch raises it as RuntimeError when the window "
               "closes.\n"
               "    play (bool): start with the simulation running instead of paused.");
}

}  // namespace rararerud_py::viewer
