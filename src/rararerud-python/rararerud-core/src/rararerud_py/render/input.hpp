#pragma once

// The Python `Input` of `rararerud.render`: a snapshot of the render window's
// input, refreshed at every successful sync of its render app and read by
// key and button names.

#include "rararerud_py/render/key_names.hpp"

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>

namespace rararerud_py::render {

/// What one sync hands over of the client's input state.
struct InputEvents {
    std::span<const KeyCode> just_pressed_keys;
    std::span<const KeyCode> pressed_keys;
    std::span<const MouseButton> just_pressed_mouse;
    std::span<const std::uint64_t> clicked_ctrls;
    /// Origin then direction, when the last left click cast a ray.
    std::optional<std::array<float, 6>> mouse_ray;
};

class PyInput {
public:
    /// Replaces the whole snapshot with `events`.
    void refresh(const InputEvents& events);

    bool is_key_pressed(const std::string& key) const;
    bool is_key_just_pressed(const std::string& key) const;
    bool is_mouse_just_pressed(const std::string& mouse) const;
    bool is_ctrl_clicked(std::uint64_t ctrl_id) const { return clicked_ctrls_.contains(ctrl_id); }
    const std::array<float, 6>& mouse_ray() const noexcept { return mouse_ray_; }

private:
    std::unordered_set<std::string> just_pressed_keys_;
    std::unordered_set<std::string> just_pressed_mouse_;
    std::unordered_set<std::string> pressed_keys_;
    std::unordered_set<std::uint64_t> clicked_ctrls_;
    std::array<float, 6> mouse_ray_{};
};

void register_input(pybind11::module_& module);

}  // namespace rararerud_py::render
