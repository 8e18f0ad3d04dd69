/*
 * Adds buttons and toggles to a render app and ties each to a Python callback. The two adders
 * check their arguments, build the control and hand it to one helper, which adds it to the
 * client's interface and files the callback under the id it gets back. That id is also returned to
 * Python, and it is the key by which `UiCallbacks` later finds what to call.
 */
#include "rararerud_py/render/render_ui.hpp"

#include "rararerud_py/binding/args.hpp"
#include "rararerud_py/render/render_app.hpp"

#include <vorrik_render/gui/gui_command.hpp>

#include <cstdint>
#include <string>

namespace py = pybind11;

namespace rararerud_py::render {

namespace {

namespace inspector = tarquen_editor::inspector;

// `toggle` picks the map and must match the kind of `control`: click events are looked up in
// `clicks` and changes in `toggles`, so a callback in the wrong map would not be found.
std::uint64_t add_control(const PyRenderUi& ui, inspector::UIType control, const py::object& callback, bool toggle) {
    return with_open_app(ui.app, [&](PyRenderApp& app) {
        RenderAppReady& ready = app.require_ready();
        // The control goes first because its id is the callback's key.
        const std::uint64_t id = vorrik_render::gui::UiOperator(ready.client.states()).add(std::move(control));
        (toggle ? ready.callbacks.toggles : ready.callbacks.clicks).insert_or_assign(id, callback);
        return id;
    });
}

std::string label_arg(const py::object& label) { return instance_arg<py::str>(label, "label", "str").cast<std::string>(); }

// The label is converted while the control is built, before the app is entered, so a bad label
// adds nothing.
std::uint64_t add_button(const PyRenderUi& ui, const py::object& label, const py::object& on_click) {
    return add_control(ui, inspector::Button{label_arg(label)}, on_click, false);
}

std::uint64_t add_toggle(const PyRenderUi& ui, const py::object& label, const py::object& default_value,
                         const py::object& on_changed) {
    // Read before the default, so of two bad arguments the label is the one reported.
    std::string text = label_arg(label);
    const bool initial = instance_arg<py::bool_>(default_value, "default", "bool").cast<bool>();
    return add_control(ui, inspector::Toggle{std::move(text), initial}, on_changed, true);
}

}  // namespace

void register_render_ui(py::module_& module) {
    py::options options;
    options.disable_function_signatures();
    py::class_<PyRenderUi> cls(module, "RenderUI", "The RenderUI object represents the user interface of the render app.");
    cls.def("add_button", &add_button, py::arg("label"), py::arg("on_click"),
            "add_button(self, label, on_click)\n--\n\nAdd a button to the user interface.\n\nArgs:\n    label (str): "
            "the text on the button.\n    on_click (Callable[[], None]): called with no arguments at the sync after a "
            "click.\n\nReturns:\n    int: the button's control id.");
    cls.def("add_toggle", &add_toggle, py::arg("label"), py::arg("default"), py::arg("on_changed"),
            "add_toggle(self, label, default, on_changed)\n--\n\nAdd a toggle to the user interface.\n\nArgs:\n    "
            "label (str): the text beside the toggle.\n    default (bool): the toggle's initial state.\n    on_changed "
            "(Callable[[bool], None]): called with the new state at the sync after a change.\n\nReturns:\n    int: the "
            "toggle's control id.");
}

}  // namespace rararerud_py::render
