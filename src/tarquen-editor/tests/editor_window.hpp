#pragma once

// The editor in a real window on the test process's own X server: the
// window shell, the GUI and the editor plug-in with one test view, drawn
// for real so screenshots and synthetic input reach it.

#include "test_support/editor/test_views.hpp"

#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/editor_plugin.hpp>
#include <tarquen_editor/view/registry.hpp>

#include <render_platform/window/window_plugin.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/render_device.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace tarquen_editor::testing {

using Rgb = std::array<std::uint8_t, 3>;
inline Rgb rgb(const std::uint8_t* p) { return {p[0], p[1], p[2]}; }

/// The play-control events the application saw, in order.
struct PlayEvents {
    std::vector<std::string> seen;
};

class EditorInWindow : public ::testing::Test {
protected:
    static constexpr std::uint32_t kWidth = 128;
    static constexpr std::uint32_t kHeight = 96;

    /// The editor around `layout`, starting in `state`, in a window of
    /// `width` x `height`.
    void open(layout::ViewerLayout layout, PlayState state = PlayState::Playing, std::uint32_t width = kWidth,
              std::uint32_t height = kHeight) {
        namespace rp = render_platform::app;
        namespace window = render_platform::window;
        namespace render = render_platform::render;
        test_support::x11::process_display();
        x11 = std::make_unique<test_support::x11::X11Session>();
        app.add_plugins(rp::TransformPlugin(), rp::VisibilityPlugin());
        window::WindowPlugin shell;
        shell.window.width = width;
        shell.window.height = height;
        shell.context.validation = true;
        app.add_plugins(std::move(shell));
        // The stand-in log, unless the test registered the real one.
        if (!app.world().init_resource<view::ViewRegistry>().contains(TableView<1>::kIdentity))
            view::register_view<TableView<1>>(app);
        TarquenEditorPlugin editor;
        editor.layout = std::move(layout);
        editor.initial_play_state = state;
        app.add_plugins(std::move(editor));
        render::Camera camera;
        camera.target = render::WindowTarget{};
        app.world().spawn(std::move(camera), render::Camera3d{}, rp::Transform::from_xyz(0, 0, 3));
        app.world().init_resource<PlayEvents>();
        app.add_observer(rp::observer("test::play", [](rp::Trigger<event::PlayStateChanged>, rp::ResMut<PlayEvents> events) {
            events->seen.push_back("play");
        }));
        app.add_observer(rp::observer("test::pause", [](rp::Trigger<event::PauseStateChanged>, rp::ResMut<PlayEvents> events) {
            events->seen.push_back("pause");
        }));
        app.add_observer(rp::observer("test::step", [](rp::Trigger<event::StepNextFrame>, rp::ResMut<PlayEvents> events) {
            events->seen.push_back("step");
        }));
        app.finish();
    }

    void TearDown() override {
        if (!app.world().contains_resource<render_platform::render::RenderDevice>()) return;
        const auto& context = app.world().resource<render_platform::render::RenderDevice>().context;
        context->poll(true);
        EXPECT_EQ(context->validation_messages(), std::vector<std::string>{});
    }

    /// A round trip on the window's connection, then one frame.
    void frame();
    /// Gives the keyboard focus to the root window.
    void take_focus_away();
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }
    /// Focuses the window and rests the pointer on (x, y), with frames before and after.
    void focus_and_point_at(int x, int y) {
        frames(3);
        x11->focus(x11_window());
        x11->move_pointer(x, y);
        frames(3);
    }
    /// Frames until the screen shows `done`, or many frames passed.
    template <class F>
    test_support::x11::RootCapture frames_until(F&& done) {
        test_support::x11::RootCapture screen;
        for (int attempt = 0; attempt < 200; ++attempt) {
            frame();
            screen = x11->capture(0, 0, kWidth, kHeight);
            if (done(screen)) break;
        }
        return screen;
    }
    unsigned long x11_window() {
        return app.world().resource<render_platform::window::PrimaryWindow>().window().x11_window();
    }
    const std::vector<std::string>& events() { return app.world().resource<PlayEvents>().seen; }

    render_platform::app::App app;
    std::unique_ptr<test_support::x11::X11Session> x11;
};

}  // namespace tarquen_editor::testing
