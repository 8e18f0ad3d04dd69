/*
 * Fills the Python `Input` snapshot from the render client's input state and answers queries on
 * it. `refresh` turns key and button codes into names once, so each query is a set lookup on a
 * lower-cased name. Between refreshes the answers do not change, however often a script asks.
 */
#include "rararerud_py/render/input.hpp"

#include <pybind11/stl.h>

namespace py = pybind11;

namespace rararerud_py::render {

namespace {

/// Python's full Unicode lower-casing, as `str.lower` does it.
std::string lower(const std::string& text) { return py::str(text).attr("lower")().cast<std::string>(); }

constexpr const char* kKeyArgs =
    "\n\nPass the lower-case form of the key, such as 'a' 's' 'w' 'd' 'f5' and 'esc'; see the \"Supported Keyboard "
    "Keys Table\" in the IO input events section of the render page of the user guide "
    "(/user_guide/main_function/render).\n\nArgs:\n    key (str): the key name.\n\nReturns:\n    bool: True if the "
    "key is pressed, False otherwise.";

}  // namespace

// Everything is emptied first, so a key released or a control clicked before the previous refresh
// does not linger.
void PyInput::refresh(const vorrik_render::input::Input& state) {
    just_pressed_keys_.clear();
    pressed_keys_.clear();
    just_pressed_mouse_.clear();
    clicked_ctrls_.clear();
    mouse_ray_.fill(0.0F);
    // "Just pressed" and "pressed" are kept apart: a held key can stay in the second set after it
    // has left the first. Being sets, they also absorb repeated names.
    for (const auto& key : state.keyboard.just_pressed()) just_pressed_keys_.emplace(keycode_to_str(key.key));
    for (const auto& key : state.keyboard.pressed()) pressed_keys_.emplace(keycode_to_str(key.key));
    for (const auto& button : state.mouse.just_pressed()) just_pressed_mouse_.emplace(mouse_button_to_str(button.kind));
    clicked_ctrls_.insert(state.ctrl_events.clicked.begin(), state.ctrl_events.clicked.end());
    // Without a ray the six zeros set above remain, which is how a script can tell that there was
    // none.
    if (state.mouse_ray) {
        const auto& [origin, direction] = *state.mouse_ray;
        mouse_ray_ = {origin[0], origin[1], origin[2], direction[0], direction[1], direction[2]};
    }
}

// Only the query is lowered, so "F5" is looked up as "f5"; the names `keycode_to_str` gives must
// already be lower-case to be found.
bool PyInput::is_key_pressed(const std::string& key) const { return pressed_keys_.contains(lower(key)); }
bool PyInput::is_key_just_pressed(const std::string& key) const { return just_pressed_keys_.contains(lower(key)); }
bool PyInput::is_mouse_just_pressed(const std::string& mouse) const {
    return just_pressed_mouse_.contains(lower(mouse));
}

// Automatic signatures are switched off because each docstring starts with its own, ended by the
// "--" line that Python reads as the text signature.
void register_input(py::module_& module) {
    py::options options;
    options.disable_function_signatures();
    // No constructor is bound, so scripts cannot create an `Input` themselves.
    py::class_<PyInput> cls(module, "Input",
                            "The Input object represents the input events of the render app.\n\nIt gives access to "
                            "the input events of the render app and allows checking whether a key or mouse button "
                            "is pressed and getting the mouse ray.");
    const std::string pressed = std::string("is_key_pressed(self, key)\n--\n\nCheck if a key is pressed.") + kKeyArgs;
    const std::string just =
        std::string("is_key_just_pressed(self, key)\n--\n\nCheck if a key is just pressed.") + kKeyArgs;
    // pybind11 copies the docstring, so the local strings may go away when this function returns.
    cls.def("is_key_pressed", &PyInput::is_key_pressed, py::arg("key"), pressed.c_str());
    cls.def("is_key_just_pressed", &PyInput::is_key_just_pressed, py::arg("key"), just.c_str());
    cls.def("is_mouse_just_pressed", &PyInput::is_mouse_just_pressed, py::arg("mouse"),
            "is_mouse_just_pressed(self, mouse)\n--\n\nCheck if a mouse button is just pressed.\n\nArgs:\n    mouse "
            "(str): the button name, 'left', 'right' or 'middle'.\n\nReturns:\n    bool: True if the mouse button is "
            "pressed, False otherwise.");
    cls.def("is_ctrl_clicked", &PyInput::is_ctrl_clicked, py::arg("ctrl_id"),
            "is_ctrl_clicked(self, ctrl_id)\n--\n\nCheck whether a control with the given ID is clicked.\n\nArgs:\n"
            "    ctrl_id (int): the control's id.\n\nReturns:\n    bool: True if the control is clicked, False "
            "otherwise.");
    // The lambda returns the array by value, and pybind11/stl.h turns it into a new list, so a
    // script that edits the list does not alter the snapshot.
    cls.def(
        "mouse_ray", [](const PyInput& input) { return input.mouse_ray(); },
        "mouse_ray(self)\n--\n\nReturns a ray from camera to mouse click position.\n\nReturns:\n    list[float]: six "
        "values, the origin (array[0], array[1], array[2]) and the direction (array[3], array[4], array[5]); six "
        "zeros when the last sync had no left click.");
}

}  // namespace rararerud_py::render
