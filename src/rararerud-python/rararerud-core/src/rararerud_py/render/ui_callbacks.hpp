#pragma once

// The Python callbacks of a render app's buttons and toggles, and their
// dispatch at every sync.

#include <vorrik_render/input/input.hpp>

#include <pybind11/pybind11.h>

#include <cstdint>
#include <unordered_map>

namespace rararerud_py::render {

struct UiCallbacks {
    std::unordered_map<std::uint64_t, pybind11::object> clicks;
    std::unordered_map<std::uint64_t, pybind11::object> toggles;

    void invoke_click(std::uint64_t id) const;
    void invoke_toggle_changed(std::uint64_t id, bool value) const;

    /// The click callback of every control clicked since the previous sync,
    /// then the toggle callback of every toggle changed since then with its
    /// new state. An id without a callback is logged and skipped; the first
    /// callback that raises ends the dispatch with its exception.
    void dispatch(const vorrik_render::input::Input& input) const;
};

}  // namespace rararerud_py::render
