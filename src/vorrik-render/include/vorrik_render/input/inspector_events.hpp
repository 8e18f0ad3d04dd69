#pragma once

// What the render window's inspector controls reported: clicked buttons
// and changed toggles, and the client's copy of the toggles' values.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace vorrik_render::input {

struct InspectorEvents {
    std::unordered_set<std::uint64_t> clicked;
    /// Control id → the toggle's new value.
    std::unordered_map<std::uint64_t, bool> toggled;

    void clear() {
        clicked.clear();
        toggled.clear();
    }
};

/// The controls' state as the received events left it.
struct InspectorState {
    /// Control id → the toggle's value.
    std::unordered_map<std::uint64_t, bool> toggles;

    void apply_events(const InspectorEvents& events);
};

}  // namespace vorrik_render::input
