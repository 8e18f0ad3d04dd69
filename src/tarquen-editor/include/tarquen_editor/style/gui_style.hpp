#pragma once

// The Dear ImGui style derived from the editor style. Dear ImGui has no
// weak backgrounds, shadows or per-widget strokes; what it has is set from
// the matching fields, the rest keeps its defaults.

#include <tarquen_editor/editor_style.hpp>

#include <imgui.h>

namespace tarquen_editor::style {

/// The default widget size, in points (Dear ImGui has none of its own).
inline constexpr float kInteractionWidth = 40.0f;
inline constexpr float kInteractionHeight = 20.0f;

/// The current default widget size of this thread's GUI: the style's,
/// unless an `InteractionSizeScope` set another.
ImVec2 interaction_size() noexcept;

/// Sets the default widget size for its lifetime (the toolbar's buttons).
class InteractionSizeScope {
public:
    explicit InteractionSizeScope(ImVec2 size) noexcept;
    ~InteractionSizeScope();
    InteractionSizeScope(const InteractionSizeScope&) = delete;
    InteractionSizeScope& operator=(const InteractionSizeScope&) = delete;

private:
    ImVec2 previous_;
};

/// An editor colour as Dear ImGui's unmultiplied one.
ImVec4 gui_color(Color32 color) noexcept;
/// An editor colour as Dear ImGui's packed one.
ImU32 packed(Color32 color) noexcept;

/// Dear ImGui's dark style with the editor's colours and metrics.
ImGuiStyle gui_style(const EditorStyle& style);

}  // namespace tarquen_editor::style
