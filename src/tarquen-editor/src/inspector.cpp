/*
 * Keeps the lists of buttons and toggles declared for each view, draws them, and records what the
 * user did. Declared controls live in InspectorControls; toggle values and the frame's events live
 * in Editor. A change is written to both the lasting state and the events, which draw_gui() clears
 * at the start of the next frame's drawing.
 */
#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/inspector.hpp>
#include <tarquen_editor/stop.hpp>

#include <vorrik_utils/overloaded.hpp>

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace tarquen_editor {

void InspectorState::apply_events(const InspectorEvents& events) {
    // A value in the events wins over a stored one, and toggles without an event keep theirs.
    for (const auto& [id, value] : events.toggled) toggles.insert_or_assign(id, value);
}

}  // namespace tarquen_editor

namespace tarquen_editor::inspector {

void ControlList::insert(UIControl control) {
    // Ids are unique within a list. Inserting a held id replaces that control where it stands, so
    // the drawing order does not shift.
    const auto held = std::find_if(controls_.begin(), controls_.end(),
                                   [&](const UIControl& other) { return other.id == control.id; });
    if (held != controls_.end()) {
        *held = std::move(control);
    } else {
        controls_.push_back(std::move(control));
    }
}

bool ControlList::remove(std::uint64_t id) {
    const auto held =
        std::find_if(controls_.begin(), controls_.end(), [&](const UIControl& control) { return control.id == id; });
    // An unknown id is reported as false and the list is left alone.
    if (held == controls_.end()) return false;
    controls_.erase(held);
    return true;
}

void draw_controls(const view::ViewIdentity& identity, render_platform::app::World& world) {
    const InspectorControls* declared = world.get_resource<InspectorControls>();
    // No declarations for this view means nothing to draw, and the Editor is not fetched.
    if (declared == nullptr) return;
    const auto found = declared->controls.find(identity.text());
    if (found == declared->controls.end() || found->second.empty()) return;
    render_platform::app::Mut<Editor> editor = expect_resource<Editor>(world);

    for (const UIControl& control : found->second.controls()) {
        // Widget ids come from labels: the control id keeps two controls
        // with one label apart.
        ImGui::PushID(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(control.id)));
        std::visit(vorrik_utils::Overloaded{
                       [&](const Button& button) {
                           if (ImGui::Button(button.label.c_str())) editor->inspector_events.clicked.insert(control.id);
                       },
                       [&](const Toggle& toggle) {
                           const auto& toggles = editor.read().inspector_state.toggles;
                           const auto value_of = toggles.find(control.id);
                           // Until the user first changes a toggle nothing is stored, so a new
                           // `default_value` still shows; after that the stored value wins. Values
                           // are keyed by control id alone, so equal ids under two views share
                           // one.
                           bool value = value_of == toggles.end() ? toggle.default_value : value_of->second;
                           if (ImGui::Checkbox(toggle.label.c_str(), &value)) {
                               editor->inspector_state.toggles.insert_or_assign(control.id, value);
                               editor->inspector_events.toggled.insert_or_assign(control.id, value);
                           }
                       },
                   },
                   control.kind);
        ImGui::PopID();
    }
}

}  // namespace tarquen_editor::inspector
