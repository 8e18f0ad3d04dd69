#pragma once

// A horizontal bar showing where a float lies in a range; dragging moves the
// value, a double click turns the bar into a text field for typing one.

#include <imgui.h>

#include <optional>
#include <string_view>

namespace render_toolkit::ui::draggable_progress_bar {

/// The fill of a bar that takes no input and has no colour of its own.
inline constexpr ImU32 kInertFill = IM_COL32(80, 80, 80, 255);

/// What the caller hands in for one frame; drawn by `show`.
struct DraggableProgressBar {
    /// Drawn centred on the bar; absent: no text.
    std::optional<std::string_view> text;
    /// Absent: the available width, at most 100.
    std::optional<float> width;
    /// Absent: the selection colour, or `kInertFill` when not interactive.
    std::optional<ImU32> fill_color;
    float& value;
    /// Absent: derived from the value's address.
    std::optional<ImGuiID> id;
    /// Either may be infinite; the caller keeps min <= max and neither NaN.
    float min = 0.0f;
    float max = 1.0f;
    float speed = 1.0f;
    /// False: displays only, no input, no tooltip.
    bool interactive = true;

    /// Draws the bar (or its text field) in the current window; true when
    /// `value` was given a new value this frame, or editing started.
    bool show();
};

/// The text a user typed as a finite float ("1.5", "-2e3", "+4"); none for
/// anything else, infinities and NaN included.
std::optional<float> parse_typed_value(std::string_view text) noexcept;

/// The bar's filled fraction for `value` in [min, max], 0 to 1. With an
/// infinite bound it shows [-1, 1]; equal finite bounds fill nothing.
float fill_fraction(float value, float min, float max) noexcept;

}  // namespace render_toolkit::ui::draggable_progress_bar
