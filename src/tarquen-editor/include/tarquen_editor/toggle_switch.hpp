#pragma once

// Two small widgets beside Dear ImGui's own: an on/off switch (a rounded
// track with a sliding knob) bound to a boolean, and one slider per
// component of a fixed-size float array.

#include <imgui.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace tarquen_editor {

/// Where the switch's parts go for a track rectangle and an animation
/// state `t` (0 off, 1 on).
struct ToggleGeometry {
    /// Half the track's height: its corner radius.
    float radius;
    float knob_radius;
    ImVec2 knob_centre;
};
ToggleGeometry toggle_geometry(ImVec2 min, ImVec2 max, float t) noexcept;

/// Draws the switch in Dear ImGui's current window, twice as wide as the
/// interaction height; flips `on` on a click. True when it flipped. Inert
/// while the GUI is disabled. Its id is the boolean's address.
bool toggle_ui(bool& on);

/// The switch's knob animation state for `on`, 0 off to 1 on, as the last
/// frame drew it: inside the window and id scope that drew it.
float toggle_animation(const bool& on);

/// One slider over -20..20 per component, labelled by `names` or
/// "element{i}"; the array is written back, all at once, only in a frame
/// where a slider changed.
template <std::size_t N>
struct FloatArraySlider {
    std::optional<std::array<std::string, N>> names;
    std::array<float, N>& value;

    static std::array<std::string, 3> default_name() requires(N == 3) { return {"X", "Y", "Z"}; }

    /// True when the array was written.
    bool show();
};

namespace detail {
/// The slider of one component; true when it changed.
bool array_component_slider(const std::string* name, std::size_t index, float& value);
}  // namespace detail

template <std::size_t N>
bool FloatArraySlider<N>::show() {
    std::array<float, N> local = value;
    bool changed = false;
    for (std::size_t i = 0; i < N; ++i) {
        changed |= detail::array_component_slider(names ? &(*names)[i] : nullptr, i, local[i]);
    }
    if (changed) value = local;
    return changed;
}

}  // namespace tarquen_editor
