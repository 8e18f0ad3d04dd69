#include <vorrik_render/input/input.hpp>

#include <vorrik_render/input/service_events.hpp>

namespace vorrik_render::input {

namespace {

// A button tapped within one service frame is in the update's "just" sets
// only; pressing those first and releasing after keeps the tap, and what
// the update holds at its end is held.
template <class T, class Hash>
void record_buttons(ButtonInput<T, Hash>& mine, const ButtonInput<T, Hash>& update) {
    for (const T& button : update.just_pressed()) mine.press(button);
    for (const T& button : update.just_released()) mine.release(button);
    for (const T& button : update.pressed()) mine.press(button);
}

}  // namespace

void Input::record_keyboard(KeyboardInput update) { record_buttons(keyboard, update); }

void Input::record_mouse(MouseInput update) { record_buttons(mouse, update); }

void Input::record_ctrl_events(tarquen_editor::InspectorEvents events) {
    inspector_state.apply_events(events);
    ctrl_events.clicked.insert(events.clicked.begin(), events.clicked.end());
    for (const auto& [id, value] : events.toggled) ctrl_events.toggled.insert_or_assign(id, value);
}

void Input::clear() {
    keyboard.clear_just();
    mouse.clear_just();
    mouse_ray.reset();
    ctrl_events.clear();
}

}  // namespace vorrik_render::input

namespace vorrik_render::service {

void KeyboardInputUpdate::apply(command::ClientStateRegistry& states) {
    states.expect_mut<input::Input>().record_keyboard(std::move(keys));
}

void MouseButtonInputUpdate::apply(command::ClientStateRegistry& states) {
    auto& input = states.expect_mut<input::Input>();
    input.record_mouse(std::move(buttons));
    if (ray) input.mouse_ray = ray;
}

void InspectorUpdate::apply(command::ClientStateRegistry& states) {
    states.expect_mut<input::Input>().record_ctrl_events(std::move(events));
}

}  // namespace vorrik_render::service
