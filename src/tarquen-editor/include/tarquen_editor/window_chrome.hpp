#pragma once

// The window chrome: the editor draws its own title bar instead of the
// windowing system's decorations. The plug-in turns the decorations off,
// keeps a record of whether the native window is maximized, and offers the
// title bar `snapshot` (what it shows) and `request_action` (close,
// maximize, restore, minimize, move). Every native request goes through
// `NativeWindowOps`: GLFW and X11 for the real window, a recording fake in
// tests.

#include <render_platform/app/plugin.hpp>
#include <render_platform/app/world.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tarquen_editor {

/// The compass directions of an interactive resize.
enum class ResizeDirection : std::uint8_t { NorthWest, NorthEast, SouthWest, SouthEast, North, South, West, East };

/// What the editor asks of the native window.
class NativeWindowOps {
public:
    virtual ~NativeWindowOps() = default;
    /// Valid while the window lives.
    virtual std::string_view title() const = 0;
    virtual bool focused() const = 0;
    /// Neither fullscreen nor borderless fullscreen.
    virtual bool windowed() const = 0;
    virtual bool resizable() const = 0;
    /// As the window manager last reported it.
    virtual bool maximized() const = 0;
    virtual void set_decorated(bool decorated) = 0;
    virtual void set_maximized(bool maximized) = 0;
    virtual void minimize() = 0;
    virtual void close() = 0;
    /// Hands a move with the pointer to the window manager.
    virtual void start_move() = 0;
    /// Hands an interactive resize in `direction` to the window manager.
    virtual void start_resize(ResizeDirection direction) = 0;
    /// A left-button release for the window: the window manager keeps the
    /// real one while it moves or resizes the window.
    virtual void release_left_button() = 0;
};

/// The primary window's native operations (a resource).
struct NativeWindow {
    std::shared_ptr<NativeWindowOps> ops;
};

/// How the window frame is drawn (a resource).
struct WindowChrome {
    /// Content under a transparent native title bar without a title.
    bool unified_title_bar = false;
    /// No native decorations: the editor's title bar takes their place.
    bool client_decorations = true;
};

/// The last known maximized state of the primary window (a resource).
struct NativeWindowChromeState {
    bool maximized = false;
};

struct WindowChromeAction {
    struct Close {};
    struct SetMaximized {
        bool maximized = false;
    };
    struct Minimize {};
    struct StartDrag {};
    std::variant<Close, SetMaximized, Minimize, StartDrag> action;
};

/// What the title bar needs each frame.
struct WindowChromeSnapshot {
    /// The native window's, valid while it lives.
    std::string_view title;
    bool maximized = false;
    bool focused = false;
    bool client_decorations = false;
    bool windowed = false;
};

/// Absent without `WindowChrome`, with both of its switches off, or
/// without a native window.
std::optional<WindowChromeSnapshot> snapshot(const render_platform::app::World& world);

/// Asks the native window for the action. `SetMaximized` and `StartDrag`
/// update `NativeWindowChromeState` at once, so a snapshot of the same
/// frame already shows the change; `StartDrag` restores a maximized window
/// first and always queues one left-button release.
void request_action(render_platform::app::World& world, WindowChromeAction action);

/// Before each frame: the native maximized state into `NativeWindowChromeState`.
void sync_native_window_state(render_platform::app::World& world);

/// Inserts the chrome's resources, syncs the native state before each
/// frame and, at finish, turns the native decorations off for client
/// decorations. Adds the resize handles' plug-in.
class WindowChromePlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
    void finish(render_platform::app::App& app) override;
};

}  // namespace tarquen_editor
