#pragma once

// What the inspector controls report: the buttons clicked and the toggles
// changed in one frame, and the toggles' current values. The editor keeps
// both; the render service keeps its own copies for the Python client.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace tarquen_editor {

struct InspectorEvents {
    std::unordered_set<std::uint64_t> clicked;
    /// Control id → the toggle's new value.
    std::unordered_map<std::uint64_t, bool> toggled;

    /// Empties both, keeping their storage.
    void clear() {
        clicked.clear();
        toggled.clear();
    }
};

struct InspectorState {
    /// Control id → the toggle's value; a toggle without one shows its default.
    std::unordered_map<std::uint64_t, bool> toggles;

    /// Takes the value of every toggle in `events.toggled`.
    void apply_events(const InspectorEvents& events);
};

}  // namespace tarquen_editor
