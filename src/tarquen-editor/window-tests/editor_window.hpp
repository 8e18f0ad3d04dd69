#pragma once

// The workspace drawn in a real window on the test process's own X server:
// input arrives through XTest, what is shown is read back from the root
// window. The window's top-left corner is the root's (0, 0).

#include "test_support/editor/workspace_fixture.hpp"

#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/workspace/draw.hpp>

#include <render_platform/app/app.hpp>

#include <test_support/x11/x11_session.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tarquen_editor::testing {

using Rgb = std::array<std::uint8_t, 3>;

inline Rgb rgb(const test_support::x11::RootCapture& shot, float x, float y) {
    const std::uint8_t* p = shot.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    return {p[0], p[1], p[2]};
}

/// The workspace a system draws into the whole window each frame.
struct ShownWorkspace {
    std::optional<workspace::ViewerWorkspace> workspace;
    render_platform::app::Entity window;
    workspace::Rect region;
};

class EditorWindowTest : public ::testing::Test {
protected:
    /// Opens a window of the size with the stand-in views (and the real
    /// viewport view when `real_viewport`), the editor style and a scene
    /// camera clearing to `kSceneColour`. With `editor_look` the style's
    /// plug-in also installs the editor's fonts and GUI style, and its clear
    /// colour replaces `kSceneColour`.
    void open(std::uint32_t width, std::uint32_t height, bool real_viewport = true, bool editor_look = false);
    void TearDown() override;

    /// Materializes the layout and shows it.
    void show(const layout::ViewerLayout& layout);
    workspace::ViewerWorkspace& workspace();
    render_platform::app::World& world() { return app->world(); }

    /// One frame that sees all input sent before it.
    void frame();
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }
    /// Frames until `done` holds, at most many.
    bool frames_until(const std::function<bool()>& done);
    test_support::x11::RootCapture capture() const { return x11->capture(0, 0, width_, height_); }

    void move(float x, float y) { x11->move_pointer(static_cast<int>(x), static_cast<int>(y)); }
    /// X buttons: 1 left, 2 middle.
    void click(float x, float y, unsigned button = 1);
    /// Presses at `from`, moves to `to` in steps and releases.
    void drag(float from_x, float from_y, float to_x, float to_y);

    static constexpr Rgb kSceneColour{0, 0, 255};

    std::unique_ptr<WorkspaceApp> app;
    std::unique_ptr<test_support::x11::X11Session> x11;

private:
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

}  // namespace tarquen_editor::testing
