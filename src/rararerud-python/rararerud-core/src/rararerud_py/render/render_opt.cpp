/*
 * Binds a render app's options to Python as small functions over the app object. The two panel and
 * point switches are booleans in one options record kept in the client's states; a shared reader
 * and a shared writer pick the switch by member pointer, so another boolean needs just a new pair
 * of bindings. Group visibility skips that record and is a call on the client itself. Each path
 * enters through `with_open_client`.
 */
#include "rararerud_py/render/render_app.hpp"
#include "rararerud_py/render/render_errors.hpp"

#include <vorrik_render/options.hpp>

#include <fmt/format.h>

namespace py = pybind11;

namespace rararerud_py::render {

namespace {

/// The geometry groups are 0 to this.
constexpr std::uint32_t kLastGeomGroup = 7;

using TrackedOptions = vorrik_render::command::Tracked<vorrik_render::options::AppOptions>;

// The lambda copies the flag out, so nothing that refers into the client's states outlives the
// call.
bool read_option(const PyRenderOpt& opt, bool vorrik_render::options::AppOptions::*field) {
    bool value = false;
    with_open_client(opt.app, [&](vorrik_render::client::RenderApp& client) {
        value = client.states().expect_mut<TrackedOptions>().get().*field;
    });
    return value;
}

void write_option(const PyRenderOpt& opt, bool vorrik_render::options::AppOptions::*field, bool value) {
    with_open_client(opt.app, [&](vorrik_render::client::RenderApp& client) {
        client.states().expect_mut<TrackedOptions>().get_mut().*field = value;
    });
}

void set_group_vis(const PyRenderOpt& opt, std::uint32_t group, bool visible) {
    // Tested before the client is reached: 7 passes, 8 raises a plain `Exception`. A negative
    // index never arrives here, because pybind11 refuses it for an unsigned parameter.
    if (group > kLastGeomGroup)
        raise(PyExc_Exception, fmt::format("Geometry group index must be in range 0-{}, got {}", kLastGeomGroup, group));
    with_open_client(opt.app, [&](vorrik_render::client::RenderApp& client) { client.set_group_visibility(group, visible); });
}

}  // namespace

void register_render_opt(py::module_& module) {
    using vorrik_render::options::AppOptions;
    // Each docstring carries its own signature line ended by `--`, which Python reads as the text
    // signature; pybind11's generated one would come before it. The setting lasts as long as this
    // object.
    py::options options;
    options.disable_function_signatures();
    py::class_<PyRenderOpt> cls(module, "RenderOpt", "The options of the render app.");
    cls.def(
        "is_left_panel_vis", [](const PyRenderOpt& o) { return read_option(o, &AppOptions::left_panel_vis); },
        "is_left_panel_vis(self)\n--\n\nWhether the left panel (the \"Scenes\" and \"Gizmos\" views) is shown.");
    // With `noconvert` an int or None is a `TypeError` instead of being taken by its truth value.
    cls.def(
        "set_left_panel_vis",
        [](const PyRenderOpt& o, bool enabled) { write_option(o, &AppOptions::left_panel_vis, enabled); },
        py::arg("enabled").noconvert(), "set_left_panel_vis(self, enabled)\n--\n\nShow or hide the left panel.");
    cls.def(
        "is_lidar_point_vis", [](const PyRenderOpt& o) { return read_option(o, &AppOptions::lidar_point_vis); },
        "is_lidar_point_vis(self)\n--\n\nWhether the lidar and ray-cast sensor points are shown.");
    cls.def(
        "set_lidar_point_vis",
        [](const PyRenderOpt& o, bool visible) { write_option(o, &AppOptions::lidar_point_vis, visible); },
        py::arg("visible").noconvert(),
        "set_lidar_point_vis(self, visible)\n--\n\nShow or hide the lidar and ray-cast sensor points of the first "
        "selected world, streamed at each sync.");
    cls.def("set_group_vis", &set_group_vis, py::arg("group"), py::arg("visible").noconvert(),
            "set_group_vis(self, group, visible)\n--\n\nShow or hide geometry group `group` (0 to 7).");
}

}  // namespace rararerud_py::render
