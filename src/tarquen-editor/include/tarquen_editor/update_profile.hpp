#pragma once

// How often the window updates, as values the window shell applies: the
// editor's play controls choose the desktop profile while editing and the
// game profile while playing.

#include <chrono>
#include <cstdint>

namespace tarquen_editor {

struct UpdateMode {
    enum class Kind : std::uint8_t {
        /// Every frame.
        Continuous,
        /// On device, user or window events, or after `wait`.
        Reactive,
        /// On user or window events (device events ignored), or after `wait`.
        ReactiveLowPower,
    };
    Kind kind = Kind::Continuous;
    std::chrono::nanoseconds wait{0};
    friend bool operator==(const UpdateMode&, const UpdateMode&) = default;
};

/// The window's update modes (a resource).
struct WindowUpdateSettings {
    UpdateMode focused_mode;
    UpdateMode unfocused_mode;

    /// Focused: reactive, at most 5 s; unfocused: low power, at most 60 s.
    static WindowUpdateSettings desktop_app() noexcept {
        return {{UpdateMode::Kind::Reactive, std::chrono::seconds(5)},
                {UpdateMode::Kind::ReactiveLowPower, std::chrono::seconds(60)}};
    }
    /// Focused: continuous; unfocused: low power, at most 1/60 s.
    static WindowUpdateSettings game() noexcept {
        return {{UpdateMode::Kind::Continuous, std::chrono::nanoseconds(0)},
                {UpdateMode::Kind::ReactiveLowPower, std::chrono::nanoseconds(16'666'667)}};
    }
    friend bool operator==(const WindowUpdateSettings&, const WindowUpdateSettings&) = default;
};

}  // namespace tarquen_editor
