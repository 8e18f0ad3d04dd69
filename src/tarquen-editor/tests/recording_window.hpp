#pragma once

// A native window that writes down what the editor asks of it, for the
// frame logic of the chrome, the title bar and the resize handles.

#include <tarquen_editor/window_chrome.hpp>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

namespace tarquen_editor::testing {

class RecordingWindow final : public NativeWindowOps {
public:
    std::string window_title = "Editor";
    bool is_focused = true;
    bool is_windowed = true;
    bool is_resizable = true;
    bool is_maximized = false;
    std::vector<std::string> requests;

    std::string_view title() const override { return window_title; }
    bool focused() const override { return is_focused; }
    bool windowed() const override { return is_windowed; }
    bool resizable() const override { return is_resizable; }
    bool maximized() const override { return is_maximized; }
    void set_decorated(bool decorated) override { requests.push_back(fmt::format("decorated({})", decorated)); }
    void set_maximized(bool maximized) override { requests.push_back(fmt::format("maximized({})", maximized)); }
    void minimize() override { requests.push_back("minimize"); }
    void close() override { requests.push_back("close"); }
    void start_move() override { requests.push_back("move"); }
    void start_resize(ResizeDirection direction) override {
        requests.push_back(fmt::format("resize({})", static_cast<int>(direction)));
    }
    void release_left_button() override { requests.push_back("release"); }
};

/// Installs a recording window as the world's native window.
inline std::shared_ptr<RecordingWindow> install_recording_window(render_platform::app::World& world) {
    auto window = std::make_shared<RecordingWindow>();
    world.insert_resource(NativeWindow{window});
    world.insert_resource(WindowChrome{});
    world.insert_resource(NativeWindowChromeState{});
    return window;
}

}  // namespace tarquen_editor::testing
