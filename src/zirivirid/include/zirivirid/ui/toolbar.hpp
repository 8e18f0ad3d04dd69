#pragma once

// The simulator's item on the editor toolbar: reset every scene (Ctrl+E)
// and reload the model file (Ctrl+R).

#include <tarquen_editor/editor_toolbar.hpp>

#include <string_view>

namespace zirivirid::ui::toolbar {

/// Shortcuts count with the left Control key only, on the frame the letter
/// goes down, and not while a text field has the keyboard. Both firing in
/// one frame reset before they reload. Stops with "scene control system
/// params should be valid" without the primary window's keyboard.
class SceneControlButtons final : public tarquen_editor::toolbar::EditorToolbarItem {
public:
    std::string_view id() const override { return "scene_controls"; }
    std::string_view group() const override { return "simulation"; }
    void draw(render_platform::app::World& world) const override;
};

}  // namespace zirivirid::ui::toolbar
