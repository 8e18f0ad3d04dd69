#pragma once

// The window's input as systems read it: the window's entity with its size,
// scale factor and cursor, the frame's keys and mouse buttons (resources),
// one wheel event per scroll, and what the GUI claimed of the pointer and
// the keyboard. The window shell fills them every frame in `First`; a
// headless application, or a test, fills them by hand.

#include "render_platform/window/window_input.hpp"

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <optional>

namespace render_platform::window {

/// Marks the entity of the primary window; at most one carries it while the
/// viewer runs.
struct PrimaryWindowMarker {};

/// A window's size, scale and cursor (a component of the window's entity).
struct WindowState {
    std::uint32_t physical_width = 0;
    std::uint32_t physical_height = 0;
    float base_scale_factor = 1.0f;
    std::optional<float> scale_factor_override;
    /// Physical pixels from the top left; none while the cursor is outside.
    std::optional<std::array<double, 2>> physical_cursor;

    float scale_factor() const noexcept { return scale_factor_override.value_or(base_scale_factor); }
    /// The cursor when it lies in [0, width) x [0, height): the right and
    /// bottom edges are outside.
    std::optional<Eigen::Vector2f> cursor_inside() const noexcept {
        if (!physical_cursor) return std::nullopt;
        const double x = (*physical_cursor)[0];
        const double y = (*physical_cursor)[1];
        if (!(x >= 0.0 && y >= 0.0 && x < physical_width && y < physical_height)) return std::nullopt;
        return Eigen::Vector2f(static_cast<float>(x), static_cast<float>(y));
    }
    /// Logical pixels per physical one inverted: the window's size in logical pixels.
    Eigen::Vector2f logical_size() const noexcept {
        return Eigen::Vector2f(static_cast<float>(physical_width), static_cast<float>(physical_height)) / scale_factor();
    }
};

/// Whether either of two keys is held, as the left and right modifiers.
inline bool either_held(const KeyboardInput& keys, Key a, Key b) {
    return keys.pressed().contains(KeyCode::named(a)) || keys.pressed().contains(KeyCode::named(b));
}

/// One scroll of the mouse wheel (an event); positive `y` scrolls up.
struct MouseWheel {
    float x = 0.0f;
    float y = 0.0f;
};

/// What the GUI claimed this frame (a resource, present while the GUI context is).
struct GuiInputClaims {
    /// The GUI wants pointer input (over a panel, or holding a widget).
    bool wants_pointer = false;
    /// A widget holds the pointer, as during a slider drag.
    bool using_pointer = false;
    /// The pointer is over a GUI area.
    bool pointer_over_area = false;
    bool wants_keyboard = false;
    /// The pointer in logical pixels, when the GUI knows it.
    std::optional<Eigen::Vector2f> pointer;
};

}  // namespace render_platform::window
