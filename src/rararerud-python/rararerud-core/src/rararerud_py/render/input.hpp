#pragma once

// The Python `Input` of `rararerud.render`: a snapshot of the render window's
// input, refreshed at every successful sync of its render app and read by
// key and button names.

#include "rararerud_py/render/key_names.hpp"

#include <vorrik_render/input/input.hpp>

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>

namespace rararerud_py::render {

class PyInput {
public:
    /// Replaces the whole snapshot with what the client's input state holds.
    void refresh(const vorrik_render::input::Input& state);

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
