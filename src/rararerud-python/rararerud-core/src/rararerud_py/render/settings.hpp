#pragma once

// `RenderSettings` and `Color` of `rararerud.render`: plain values with no
// link to a render app.

#include <pybind11/pybind11.h>

namespace rararerud_py::render {

/// The six switches of a model launch, in the order the launch hands them on;
/// the member defaults are what a launch without settings uses.
struct RenderSettings {
    bool simplify_render_mesh = false;
    bool enable_shadow = true;
    bool enable_ssao = true;
    bool enable_ssgi = false;
    bool enable_oit = true;
    bool share_lights_between_envs = true;

    static RenderSettings quality() { return {false, true, true, true, true, false}; }
    static RenderSettings performance() { return {true, false, false, false, false, true}; }
};

/// Linear RGBA; the [0, 1] range is the callers' convention and is not checked.
struct Color {
    float r = 1.0F;
    float g = 1.0F;
    float b = 1.0F;
    float a = 1.0F;
};

void register_color(pybind11::module_& module);
void register_render_settings(pybind11::module_& module);

}  // namespace rararerud_py::render
