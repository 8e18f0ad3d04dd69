/*
 * Runs the Python callbacks for the events of one input snapshot: clicks first, then toggle
 * changes. Each event is matched by control id in the map for its kind. The callbacks are called
 * directly, so the caller must hold the GIL.
 */
#include "rararerud_py/render/ui_callbacks.hpp"

#include <vorrik_log/log.hpp>

namespace py = pybind11;

namespace rararerud_py::render {

namespace {

constexpr std::string_view kLogTarget = "rararerud_py::render_app::ui";

}  // namespace

void UiCallbacks::invoke_click(std::uint64_t id) const {
    const auto found = clicks.find(id);
    if (found == clicks.end()) {
        vorrik_log::warn(kLogTarget, "Click callback not found for ctrl_id: {}", id);
        return;
    }
    // Held here: the call may drop the map's reference.
    const py::object callback = found->second;
    callback();
}

void UiCallbacks::invoke_toggle_changed(std::uint64_t id, bool value) const {
    const auto found = toggles.find(id);
    if (found == toggles.end()) {
        vorrik_log::warn(kLogTarget, "Toggle changed callback not found for ctrl_id: {}", id);
        return;
    }
    // Own reference, for the same reason as in `invoke_click`.
    const py::object callback = found->second;
    callback(py::bool_(value));
}

void UiCallbacks::dispatch(const vorrik_render::input::Input& input) const {
    for (const std::uint64_t id : input.ctrl_events.clicked) invoke_click(id);
    const auto& state = input.inspector_state.toggles;
    for (const auto& [id, changed] : input.ctrl_events.toggled) {
        // The panel's present state wins over the value in the event: if the event says true but
        // the state already holds false, the callback gets false. The event's value serves when
        // the id has no state.
        const auto current = state.find(id);
        invoke_toggle_changed(id, current == state.end() ? changed : current->second);
    }
}

}  // namespace rararerud_py::render
