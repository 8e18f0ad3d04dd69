#pragma once

// How often the application runs a frame: continuously, or reactively, when
// an event arrives or the wait bound passes. The focused and unfocused
// window each have a mode of their own.

#include <chrono>
#include <variant>

namespace render_platform::window {

struct Continuous {
    friend bool operator==(const Continuous&, const Continuous&) = default;
};

struct Reactive {
    std::chrono::duration<double> wait{5.0};
    friend bool operator==(const Reactive&, const Reactive&) = default;
};

using UpdateMode = std::variant<Continuous, Reactive>;

struct UpdateModes {
    UpdateMode focused = Continuous{};
    UpdateMode unfocused = Continuous{};

    const UpdateMode& current(bool window_focused) const noexcept { return window_focused ? focused : unfocused; }
    friend bool operator==(const UpdateModes&, const UpdateModes&) = default;
};

}  // namespace render_platform::window
