#pragma once

// The native window operations on GLFW under X11. Maximize, restore,
// minimize, close and decorations go through GLFW; a move or an
// interactive resize is handed to the window manager with the EWMH
// `_NET_WM_MOVERESIZE` client message on the window of `glfwGetX11Window`.
// Without a window manager (a bare Xvfb) the requests change nothing.

#include <tarquen_editor/window_chrome.hpp>

#include <render_platform/window/window.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace tarquen_editor {

/// `_NET_WM_MOVERESIZE`'s direction: the EWMH number of a resize edge or
/// corner, 8 for a move.
long move_resize_direction(std::optional<ResizeDirection> direction) noexcept;

/// The five data words of the client message: the pointer on the root,
/// the direction, button 1 and a normal application as the source.
std::array<long, 5> move_resize_data(std::optional<ResizeDirection> direction, int root_x, int root_y) noexcept;

class X11WindowOps final : public NativeWindowOps {
public:
    /// Reads the window's title once: the window keeps the one it was
    /// made with.
    explicit X11WindowOps(std::shared_ptr<render_platform::window::Window> window);

    std::string_view title() const override { return title_; }
    bool focused() const override;
    bool windowed() const override;
    bool resizable() const override;
    bool maximized() const override;
    void set_decorated(bool decorated) override;
    void set_maximized(bool maximized) override;
    void minimize() override;
    void close() override;
    void start_move() override;
    void start_resize(ResizeDirection direction) override;
    void release_left_button() override;

private:
    void send_move_resize(std::optional<ResizeDirection> direction);

    std::shared_ptr<render_platform::window::Window> window_;
    std::string title_;
};

}  // namespace tarquen_editor
